// One-level undo and redo, its menu captions, and the modified state.

#include "common/notices.h"
#include "model/mapdocument.h"

#include "platform/stringstable.h"

#include <gtest/gtest.h>

namespace {

CaseDict area(const char *shape, const char *coords, const char *href)
{
    return CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                    {QStringLiteral("COORDS"), QString::fromUtf8(coords)},
                    {QStringLiteral("onClick"), QStringLiteral("go()")},
                    {QStringLiteral("HREF"), QString::fromUtf8(href)},
                    {QStringLiteral("HIDEFOCUS"), QStringLiteral("\t")},
                    {QStringLiteral("ALT"), QStringLiteral("x")}};
}

// A document with three areas, one selected, a name and default attributes,
// and hooks that count what the window would be asked to do.
struct UndoTest : testing::Test {
    MapDocument d;
    std::unique_ptr<NoticeLog> log;

    void SetUp() override
    {
        d.imageW = 400;
        d.imageH = 300;
        d.lastZoomVal = 100;
        d.attributes = {area("rect", "0,0,10,10", "a.html"), area("circle", "50,50,5", "b.html"),
                        area("poly", "1,1,9,1,5,9", "c.html")};
        d.selectedItems = {2, 0};
        d.mapName = QStringLiteral("map1");
        d.defaultAttributes.setValue(QStringLiteral("HREF"), QStringLiteral("home.html"));
        log = std::make_unique<NoticeLog>(d);
    }
    void TearDown() override { stringstable::install({}); }
};

TEST_F(UndoTest, NothingToUndoUntilASnapshot)
{
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo "));
    const QList<CaseDict> before = d.attributes;
    d.winUC.undo();   // no snapshot: nothing happens
    EXPECT_EQ(d.attributes, before);
    EXPECT_FALSE(d.winModified);
    EXPECT_TRUE(log->notices.isEmpty());
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo "));
}

TEST_F(UndoTest, UndoSwapsAndASecondUndoRedoes)
{
    const QList<CaseDict> before = d.attributes;
    d.winUC.dump(true, QStringLiteral("Move"));
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Move"));
    d.moveObjects(5, 5, d.selectedItems);
    d.selectedItems = {1};
    d.mapName = QStringLiteral("renamed");
    d.defaultAttributes.setValue(QStringLiteral("TARGET"), QStringLiteral("_top"));
    const QList<CaseDict> after = d.attributes;
    const CaseDict afterDefaults = d.defaultAttributes;
    log->clear();

    d.winUC.undo();
    EXPECT_EQ(d.attributes, before);
    EXPECT_EQ(d.selectedItems, (QList<int>{2, 0}));
    EXPECT_EQ(d.mapName, QStringLiteral("map1"));
    EXPECT_EQ(d.defaultAttributes, (CaseDict{{"HREF", "home.html"}}));
    EXPECT_EQ(d.winUC.text, QStringLiteral("Redo Move"));
    EXPECT_TRUE(d.winUC.enabled);
    EXPECT_TRUE(d.winModified);
    // One notice of everything undo exchanged; already marked modified by the move.
    using C = MapDocument::Change;
    EXPECT_EQ(log->notices, (QList<MapDocument::Changes>{C::Areas | C::Selection | C::DefaultAttributes | C::MapName}));

    d.winUC.undo();
    EXPECT_EQ(d.attributes, after);
    EXPECT_EQ(d.selectedItems, QList<int>{1});
    EXPECT_EQ(d.mapName, QStringLiteral("renamed"));
    EXPECT_EQ(d.defaultAttributes, afterDefaults);
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Move"));
}

TEST_F(UndoTest, UndoMarksModifiedEvenBackToTheSavedState)
{
    d.winUC.dump(true, QStringLiteral("Delete"));
    d.attributes.clear();
    d.selectedItems.clear();
    d.winUC.undo();
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(log->count(MapDocument::Change::Modified), 1);
    // Every record is back, keys in their order, so the code written is the same.
    ASSERT_EQ(d.attributes.size(), 3);
    EXPECT_EQ(d.attributes[1].keys(),
              (QStringList{"SHAPE", "COORDS", "onClick", "HREF", "HIDEFOCUS", "ALT"}));
    EXPECT_EQ(d.attributes[1].value(u"HIDEFOCUS"), QStringLiteral("\t"));
}

TEST_F(UndoTest, SnapshotIsIndependentOfLaterEdits)
{
    d.winUC.dump(true, QStringLiteral("Resize"));
    const QList<CaseDict> snapshot = d.winUC.attributes;
    // Edits of the document's records in place leave the snapshot alone.
    d.attributes[0].setValue(QStringLiteral("COORDS"), QStringLiteral("9,9,99,99"));
    d.attributes[0].setValue(QStringLiteral("TITLE"), QStringLiteral("new"));
    d.attributes[1].remove(u"HREF");
    d.selectedItems[0] = 1;
    d.defaultAttributes.setValue(QStringLiteral("HREF"), QStringLiteral("other.html"));
    EXPECT_EQ(d.winUC.attributes, snapshot);
    EXPECT_EQ(d.winUC.selectedItems, (QList<int>{2, 0}));
    EXPECT_EQ(d.winUC.defaultAttributes.value(u"HREF"), QStringLiteral("home.html"));

    // After an undo, editing the document does not reach the snapshot: the
    // redo brings back the edited state as it was when undone.
    const QList<CaseDict> edited = d.attributes;
    d.winUC.undo();
    d.attributes[2].setValue(QStringLiteral("COORDS"), QStringLiteral("0,0,1,1"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes, edited);
}

TEST_F(UndoTest, OnlyTheLastStepCanBeUndone)
{
    d.winUC.dump(true, QStringLiteral("Move"));
    d.moveObjects(1, 0, {0});
    const QList<CaseDict> afterFirst = d.attributes;
    d.winUC.dump(true, QStringLiteral("Delete"));
    d.attributes.removeFirst();
    d.winUC.undo();
    EXPECT_EQ(d.attributes, afterFirst);
    EXPECT_EQ(d.winUC.text, QStringLiteral("Redo Delete"));
    // A new snapshot in the redo state starts over as an undo.
    d.winUC.dump(true, QStringLiteral("Set Bounds"));
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Set Bounds"));
}

TEST_F(UndoTest, EmptySelectionAndDefaultsComeBackEmpty)
{
    d.selectedItems.clear();
    d.defaultAttributes.clear();
    d.winUC.dump(true, QStringLiteral("Paste"));
    d.selectedItems = {0, 1};
    d.defaultAttributes.setValue(QStringLiteral("ALT"), QStringLiteral("a"));
    d.winUC.undo();
    EXPECT_TRUE(d.selectedItems.isEmpty());
    EXPECT_TRUE(d.defaultAttributes.isEmpty());
}

TEST_F(UndoTest, UndoLeavesWhatTheSnapshotDoesNotHold)
{
    d.mapCode = QStringLiteral(" CLASS=\"a\"");
    d.page.mapEncoding = QStringLiteral("utf-8");
    d.winUC.dump(true, QStringLiteral("Move"));
    d.mapCode = QStringLiteral(" CLASS=\"b\"");
    d.page.mapEncoding = QStringLiteral("iso-8859-1");
    d.page.isXHTML = true;
    d.winUC.undo();
    EXPECT_EQ(d.mapCode, QStringLiteral(" CLASS=\"b\""));
    EXPECT_EQ(d.page.mapEncoding, QStringLiteral("iso-8859-1"));
    EXPECT_TRUE(d.page.isXHTML);
}

TEST_F(UndoTest, SetModifiedTellsTheWindowOnlyOfChanges)
{
    d.winUC.dump(true, QStringLiteral("Move"));
    d.setModified(true);
    d.setModified(true);
    EXPECT_EQ(log->count(MapDocument::Change::Modified), 1);
    EXPECT_TRUE(d.winUC.enabled);   // true leaves the snapshot

    d.setModified(false);
    EXPECT_EQ(log->count(MapDocument::Change::Modified), 2);
    EXPECT_FALSE(d.winModified);
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_TRUE(d.winUC.attributes.isEmpty());
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo "));

    // Not modified, false again: no call to the window, the snapshot still goes.
    d.winUC.dump(true, QStringLiteral("Move"));
    d.setModified(false);
    EXPECT_EQ(log->count(MapDocument::Change::Modified), 2);
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_TRUE(d.winUC.undoRedoWhat.isEmpty());
}

TEST_F(UndoTest, CaptionsAreTranslated)
{
    struct Case { const char *lowercase; const char *label; const char *undo; const char *redo; };
    const Case cases[] = {
        {nullptr, "Move", "Rückgängig: Bewegen", "Wiederholen: Bewegen"},
        {"true", "Move", "Rückgängig: bewegen", "Wiederholen: bewegen"},
        {"TRUE", "Align Left Edges", "Rückgängig: linke kanten", "Wiederholen: linke kanten"},
        {"yes", "Move", "Rückgängig: Bewegen", "Wiederholen: Bewegen"},
        {"true", "Paste Areas", "Rückgängig: paste areas", "Wiederholen: paste areas"},  // no entry: as shown
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " lowercase=" << (c.lowercase ? c.lowercase : "-"));
        QHash<QString, QString> table{{"Undo", "Rückgängig:"}, {"Redo", "Wiederholen:"},
                                      {"Move", "Bewegen"}, {"Align Left Edges", "Linke Kanten"}};
        if (c.lowercase)
            table.insert("undo_lowercase", QString::fromUtf8(c.lowercase));
        stringstable::install(table);
        MapDocument doc;
        EXPECT_EQ(doc.winUC.text, QString::fromUtf8("Rückgängig: "));
        doc.winUC.dump(true, QString::fromUtf8(c.label));
        EXPECT_EQ(doc.winUC.text, QString::fromUtf8(c.undo));
        doc.winUC.undo();
        EXPECT_EQ(doc.winUC.text, QString::fromUtf8(c.redo));
    }
}

} // namespace
