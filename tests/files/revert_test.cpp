// File > Revert…: after the sheet's Revert the document has the areas,
// default attributes and name it had when last read or saved, from what it
// kept in memory; Cancel and Escape change nothing.

#include "files/pagereverting.h"
#include "files/pagesaving.h"
#include "files/revertwin.h"
#include "saving_helpers.h"
#include "common/notices.h"

#include <QPushButton>
#include <QTest>

namespace {

class Revert : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        path = write(QStringLiteral("p.html"),
                     "<html><head><meta charset=\"utf-8\"></head><body>\n<map name=\"nav\">"
                     "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"\xc3\xa4\">"
                     "<area shape=\"circle\" coords=\"50,50,10\" href=\"b.html\">"
                     "<area shape=\"default\" href=\"home.html\" title=\"Start\"></map>\n</body></html>\n");
        doc = open(path);
        saved = doc->attributes;
        savedDefaults = doc->defaultAttributes;
        oldPalette = documentDialog::setPaletteHook([this](bool visible) { palette << visible; });
    }
    void TearDown() override
    {
        documentDialog::setPaletteHook(oldPalette);
        SavingTest::TearDown();
    }
    // Changes of every kind since the map was read.
    void edit()
    {
        doc->winUC.dump(true, QStringLiteral("Delete"));
        doc->attributes.removeLast();
        addArea(*doc, QStringLiteral("7,7,9,9"), QStringLiteral("neu"));
        doc->moveObjects(5, 5, {1});
        doc->mapName = QStringLiteral("menu");
        doc->defaultAttributes.setValue(QStringLiteral("TITLE"), QStringLiteral("Anders"));
        doc->selectedItems = {0, 1};
        doc->setModified(true);
    }
    // Answers the sheet with answer, checking its captions.
    std::unique_ptr<ScopedDialogRunner> answer(std::function<void(revertWin &)> answer)
    {
        return std::make_unique<ScopedDialogRunner>([answer](QDialog &d) {
            auto *w = dynamic_cast<revertWin *>(&d);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->windowModality(), Qt::WindowModal);
            answer(*w);
        });
    }

    QString path;
    std::unique_ptr<MapDocument> doc;
    QList<CaseDict> saved;
    CaseDict savedDefaults;
    QList<bool> palette;
    documentDialog::PaletteHook oldPalette;
};

TEST_F(Revert, CancelAndEscapeChangeNothing)
{
    const std::function<void(revertWin &)> answers[] = {
        [](revertWin &w) { w.cancelBtn->click(); },
        [](revertWin &w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    edit();
    for (const auto &a : answers) {
        palette.clear();
        const QList<CaseDict> areas = doc->attributes;
        const CaseDict defaults = doc->defaultAttributes;
        NoticeLog log(*doc);
        auto runner = answer(a);
        QWidget parent;
        EXPECT_FALSE(pageReverting::revert(*doc, *settings, &parent));
        EXPECT_EQ(runner->shown, 1);
        EXPECT_EQ(doc->attributes, areas);
        EXPECT_EQ(doc->defaultAttributes, defaults);
        EXPECT_EQ(doc->mapName, QStringLiteral("menu"));
        EXPECT_EQ(doc->selectedItems, QList<int>({0, 1}));
        EXPECT_TRUE(doc->winModified);
        EXPECT_TRUE(doc->winUC.enabled);
        EXPECT_TRUE(log.notices.isEmpty());
        EXPECT_EQ(palette, QList<bool>({false, true}));
    }
}

// Return presses Revert: areas added, moved and deleted, the name and the
// default attributes all come back, the selection goes; the document is no
// longer modified and has nothing to undo. The page is not read: a change
// on disk does not matter, and the remembered page stays as it was.
TEST_F(Revert, RevertGoesBackToTheSavedMap)
{
    edit();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("<map name=\"nav\"></map>");
    f.close();
    const PageOrigin page = doc->page;
    NoticeLog log(*doc);
    auto runner = answer([](revertWin &w) { QTest::keyClick(&w, Qt::Key_Return); });
    QWidget parent;
    EXPECT_TRUE(pageReverting::revert(*doc, *settings, &parent));
    EXPECT_EQ(doc->attributes, saved);
    EXPECT_EQ(doc->defaultAttributes, savedDefaults);
    EXPECT_EQ(doc->defaultAttributes.value(u"TITLE"), QStringLiteral("Start"));
    EXPECT_EQ(doc->mapName, QStringLiteral("nav"));
    EXPECT_TRUE(doc->selectedItems.isEmpty());
    EXPECT_TRUE(doc->showSelSpots);
    EXPECT_FALSE(doc->winModified);
    EXPECT_FALSE(doc->winUC.enabled);
    EXPECT_TRUE(samePage(doc->page, page));
    EXPECT_EQ(palette, QList<bool>({false, true}));
    using C = MapDocument::Change;
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_EQ(log.all(), C::Areas | C::Selection | C::DefaultAttributes | C::MapName | C::Modified);
}

// After a save the saved state is what was written, not what was opened.
TEST_F(Revert, RevertAfterASaveGoesBackToWhatWasSaved)
{
    settings->compareCode = false;
    settings->nameChangedWarning = false;
    addArea(*doc, QStringLiteral("7,7,9,9"), QString::fromUtf8("\u00fc"));
    doc->mapName = QStringLiteral("menu");
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    const QList<CaseDict> written = doc->attributes;
    edit();
    auto runner = answer([](revertWin &w) { w.okBtn->click(); });
    QWidget parent;
    EXPECT_TRUE(pageReverting::revert(*doc, *settings, &parent));
    EXPECT_EQ(doc->attributes, written);
    EXPECT_EQ(doc->mapName, QStringLiteral("menu"));
    EXPECT_FALSE(doc->winModified);
}

// A map without a page has no saved state: no areas, no default
// attributes, no name, still modified, and its undo step stays.
TEST_F(Revert, MapWithoutPageIsEmptiedAndStaysModified)
{
    doc = newDoc();
    addArea(*doc, QStringLiteral("1,1,5,5"), QStringLiteral("a"));
    doc->mapName = QStringLiteral("pic");
    doc->winUC.dump(true, QStringLiteral("Move"));
    auto runner = answer([](revertWin &w) { w.okBtn->click(); });
    QWidget parent;
    EXPECT_TRUE(pageReverting::revert(*doc, *settings, &parent));
    EXPECT_TRUE(doc->attributes.isEmpty());
    EXPECT_TRUE(doc->defaultAttributes.isEmpty());
    EXPECT_TRUE(doc->mapName.isEmpty());
    EXPECT_TRUE(doc->winModified);
    EXPECT_TRUE(doc->winUC.enabled);
}

} // namespace
