// The value shortcut menus in the palette: which rows show an arrow, the
// menu a click on it pops up (with the other open documents), and what a
// choice does to the field, the records and the undo step; the coordinates'
// conversion between pixels and percentages.

#include "menutext.h"
#include "palette_fixture.h"

#include "document/setboundswin.h"
#include "inspector/editvaluewin.h"
#include "inspector/valuemenu.h"

#include <QDir>

namespace {

class ValuePop : public PaletteTest {
protected:
    // The menu of row as "caption|tag" lines ("-" a separator, "Title >" a
    // submenu with its items indented), choosing the item tagged choice
    // (none for an empty text). Answers valPopHandler's result in *result.
    QStringList pop(int row, const QString &choice = QString(), bool *result = nullptr)
    {
        QStringList shown;
        MenuItem::setPopUpHook([&](MenuItem &menu, const QPoint &) -> MenuItem * {
            shown = menutext::describe(menu);
            return choice.isEmpty() ? nullptr : menutext::findTag(menu, choice);
        });
        const bool r = p->valPopHandler(row, true);
        MenuItem::setPopUpHook(nullptr);
        if (result)
            *result = r;
        return shown;
    }
    bool arrow(int row) const { return !p->invokePop[size_t(row)]->isHidden(); }
    attrTxt *field(int row) const { return p->txt[size_t(row)]; }
    // The palette shows doc's areas again (after another window was opened).
    void showOwn()
    {
        doc->showAttributes();
        ASSERT_EQ(p->wRef(), doc);
    }
    static CaseDict area(std::initializer_list<std::pair<const char *, const char *>> attributes)
    {
        CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
        for (const auto &e : attributes)
            a.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
        return a;
    }
};

TEST_F(ValuePop, ArrowsShowWhereARowHasAMenu)
{
    setAreas({area({{"HREF", ""}, {"TARGET", ""}, {"ALT", "short"}, {"NOHREF", "\t"}, {"TITLE", "one"}}),
              area({{"TITLE", "two"}})},
             {0});
    EXPECT_TRUE(arrow(0));                                    // coordinates
    EXPECT_TRUE(arrow(rowOf(QStringLiteral("HREF"))));        // always, also empty
    EXPECT_TRUE(arrow(rowOf(QStringLiteral("TARGET"))));
    EXPECT_FALSE(arrow(rowOf(QStringLiteral("ALT"))));        // nothing else to offer, fits
    EXPECT_FALSE(arrow(rowOf(QStringLiteral("NOHREF"))));     // no field
    EXPECT_TRUE(arrow(rowOf(QStringLiteral("TITLE"))));       // another area's value
    for (int r = rowOf(QStringLiteral("TITLE")) + 1; r < attrWin::kRows; ++r)
        EXPECT_FALSE(arrow(r)) << r;

    // Several areas: row 0 has no field and no arrow.
    setAreas(d().attributes, {0, 1});
    EXPECT_TRUE(p->txt[0]->isHidden());
    EXPECT_FALSE(arrow(0));
    EXPECT_FALSE(p->valPopHandler(0, true));

    // A text that outgrows its field gets an arrow, typed or by narrowing
    // the palette, and loses it when the palette widens again.
    setAreas(d().attributes, {0});
    const int alt = rowOf(QStringLiteral("ALT"));
    focusField(alt);
    field(alt)->end(false);
    while (QFontMetrics(p->strHelper).horizontalAdvance(field(alt)->text()) <= field(alt)->width())
        type(alt, QStringLiteral("mmmm"));
    EXPECT_TRUE(arrow(alt));
    EXPECT_EQ(pop(alt), QStringList{QStringLiteral("Edit…|\tedit")});
    const int fits = QFontMetrics(p->strHelper).horizontalAdvance(field(alt)->text()) - field(alt)->width() + 40;
    p->placeContent(p->geometry().topLeft(), p->width() + fits);
    EXPECT_FALSE(arrow(alt));
    p->placeContent(p->geometry().topLeft(), p->width() - fits);
    EXPECT_TRUE(arrow(alt));
}

TEST_F(ValuePop, OtherOpenDocumentsOfferTheirValuesAndNames)
{
    const QString ownTitle = doc->winTitle();
    mainWin *other = openPicture(QStringLiteral("other.png"));
    ASSERT_NE(other, nullptr);
    other->doc().mapName = QStringLiteral("othermap");
    other->doc().attributes = {area({{"HREF", "there.html"}, {"ALT", "Other"}})};
    showOwn();
    d().mapName = QStringLiteral("ownmap");
    setAreas({area({{"HREF", "here.html"}, {"ALT", "own"}})}, {0});

    // The value another document uses shows the arrow.
    EXPECT_TRUE(arrow(rowOf(QStringLiteral("ALT"))));
    EXPECT_EQ(pop(rowOf(QStringLiteral("HREF"))),
              QStringList({other->winTitle() + QStringLiteral(" >"), QStringLiteral("  there.html|there.html"),
                           QStringLiteral("-"), QStringLiteral("E-mail…|\tmail"), QStringLiteral("Choose…|\tchoose")}));
    EXPECT_FALSE(pop(rowOf(QStringLiteral("HREF"))).join(u'\n').contains(ownTitle));

    // The map name row lists the other map's name.
    setAreas(d().attributes, {});
    EXPECT_TRUE(arrow(0));
    EXPECT_EQ(pop(0, QStringLiteral("othermap")), QStringList{QStringLiteral("othermap|othermap")});
    EXPECT_EQ(d().mapName, QStringLiteral("othermap"));
    // Now it is this map's name too: nothing left to offer.
    EXPECT_FALSE(arrow(0));

    // Once the other document has gone, so have its values.
    other->close();
    flushWindows();
    setAreas(d().attributes, {0});
    EXPECT_FALSE(arrow(rowOf(QStringLiteral("ALT"))));
}

TEST_F(ValuePop, AChosenValueGoesIntoEveryShownAreaAsOneUndoStep)
{
    setAreas({area({{"HREF", "a.html"}, {"ALT", "x"}}), area({{"HREF", "a.html"}, {"ALT", "y"}}),
              area({{"HREF", "b.html"}})},
             {0, 1});
    d().winUC.dump(false, QString());
    d().setModified(false);
    const int row = rowOf(QStringLiteral("HREF"));
    bool result = false;
    EXPECT_EQ(pop(row, QStringLiteral("b.html"), &result).first(), QStringLiteral("b.html|b.html"));
    EXPECT_TRUE(result);
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("b.html"));
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("b.html"));
    EXPECT_TRUE(d().winModified);
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Edit Attribute"));
    // The whole new text selected, in the field that has the focus.
    EXPECT_EQ(field(row)->selectedText(), QStringLiteral("b.html"));
    EXPECT_EQ(p->hasTxtFocus, row);
    EXPECT_EQ(QApplication::focusWidget(), field(row));

    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("a.html"));
    EXPECT_EQ(d().attributes[1].value(u"HREF"), QStringLiteral("a.html"));
    EXPECT_EQ(d().attributes[2].value(u"HREF"), QStringLiteral("b.html"));
}

// On a page of undeclared charset a value of this map goes in as the map
// holds it, its letters beyond ASCII the page's own bytes; one from another
// map is text brought in, and its letters of ISO-8859-1 go in as references.
TEST_F(ValuePop, OnAPageOfUndeclaredCharsetOnlyThisMapsValuesKeepTheirBytes)
{
    mainWin *other = openPicture(QStringLiteral("other.png"));
    ASSERT_NE(other, nullptr);
    other->doc().attributes = {area({{"HREF", "caf\u00e9.html"}})};
    showOwn();
    d().page.mapEncoding = QStringLiteral("iso-8859-1");
    d().page.charsetUndeclared = true;
    const QString read = QString::fromLatin1("\xf4\xee\xf2\xee.html");  // "фото.html" in windows-1251
    CaseDict second = area({});
    second.setValue(QStringLiteral("HREF"), read);
    setAreas({area({{"HREF", "a.html"}}), second}, {0});
    const int row = rowOf(QStringLiteral("HREF"));
    pop(row, read);
    EXPECT_EQ(d().attributes[0].value(u"HREF"), read);
    pop(row, QStringLiteral("caf\u00e9.html"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("caf&#233;.html"));
    EXPECT_EQ(field(row)->text(), QStringLiteral("caf&#233;.html"));
}

TEST_F(ValuePop, AFrameTargetInTheDefaultAttributes)
{
    setDefaults(record({{"TARGET", "main"}}));
    const int row = rowOf(QStringLiteral("TARGET"));
    ASSERT_GT(row, 0);
    pop(row, QStringLiteral("_parent"));
    EXPECT_EQ(d().defaultAttributes.value(u"TARGET"), QStringLiteral("_parent"));
    EXPECT_EQ(field(row)->text(), QStringLiteral("_parent"));
}

TEST_F(ValuePop, DismissingTheMenuChangesNothing)
{
    setAreas({area({{"HREF", "a.html"}})}, {0});
    d().winUC.dump(false, QString());
    d().setModified(false);
    for (int row : {0, rowOf(QStringLiteral("HREF"))}) {
        bool result = false;
        EXPECT_FALSE(pop(row, QString(), &result).isEmpty());
        EXPECT_TRUE(result);
    }
    EXPECT_EQ(d().attributes[0], area({{"HREF", "a.html"}}));
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_FALSE(d().winModified);
}

TEST_F(ValuePop, AChoiceOutlivedByItsRowIsDropped)
{
    mainWin *other = openPicture(QStringLiteral("other.png"));
    ASSERT_NE(other, nullptr);
    other->doc().attributes = {area({{"TITLE", "b"}})};
    showOwn();
    setAreas({area({{"HREF", "a.html"}, {"TITLE", "a"}}), area({{"TITLE", "c"}, {"ALT", "x"}})}, {0});
    d().winUC.dump(false, QString());
    const int row = rowOf(QStringLiteral("TITLE"));

    // The rows are filled anew while the menu is up: the row shows
    // another attribute now.
    MenuItem::setPopUpHook([&](MenuItem &menu, const QPoint &) -> MenuItem * {
        setAreas(d().attributes, {1});
        return menutext::findTag(menu, QStringLiteral("c"));
    });
    EXPECT_TRUE(p->valPopHandler(row, true));
    EXPECT_EQ(d().attributes[0].value(u"TITLE"), QStringLiteral("a"));
    EXPECT_EQ(d().attributes[1].value(u"TITLE"), QStringLiteral("c"));
    EXPECT_FALSE(d().winUC.enabled);

    // The document closes while the menu is up.
    setAreas(d().attributes, {0});
    MenuItem::setPopUpHook([&](MenuItem &menu, const QPoint &) -> MenuItem * {
        application->inWork = true;
        doc->close();
        flushWindows();
        application->inWork = false;
        return menutext::findTag(menu, QStringLiteral("b"));
    });
    EXPECT_TRUE(p->valPopHandler(row, true));
    MenuItem::setPopUpHook(nullptr);
    EXPECT_EQ(other->doc().attributes[0].value(u"TITLE"), QStringLiteral("b"));
}

TEST_F(ValuePop, EmailLeavesTheCaretAfterMailto)
{
    setAreas({area({{"HREF", "old.html"}})}, {0});
    const int row = rowOf(QStringLiteral("HREF"));
    pop(row, valuemenu::kMail);
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("mailto:"));
    EXPECT_EQ(field(row)->text(), QStringLiteral("mailto:"));
    EXPECT_FALSE(field(row)->hasSelectedText());
    EXPECT_EQ(field(row)->cursorPosition(), 7);
    EXPECT_EQ(QApplication::focusWidget(), field(row));
    // Typing goes on after it.
    type(row, QStringLiteral("me"));
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("mailto:me"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"HREF"), QStringLiteral("mailto:"));
}

TEST_F(ValuePop, EditOpensTheLongValueEditorOnTheRow)
{
    const QString longTitle = QString(u'x').repeated(400);
    setAreas({area({{"TITLE", "short"}})}, {0});
    const int row = rowOf(QStringLiteral("TITLE"));
    focusField(row);
    field(row)->end(false);
    type(row, longTitle);
    ASSERT_TRUE(arrow(row));
    flushWindows();
    pop(row, valuemenu::kEdit);
    QApplication::processEvents();
    editValueWin *editor = nullptr;
    for (editValueWin *e : doc->findChildren<editValueWin *>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->txtIndex, row);
    EXPECT_EQ(editor->editFld->toPlainText(), QStringLiteral("short") + longTitle);
    editor->closeBtn_Action();
    EXPECT_EQ(d().attributes[0].value(u"TITLE"), QStringLiteral("short") + longTitle);
}

TEST_F(ValuePop, ChooseLinksAFileRelativeToThePage)
{
    ScopedFiles files;
    const QString file = dir.filePath(QStringLiteral("site/img/pic one.png"));
    struct Case {
        const char *what;
        QString page;
        QString answer;
        QString expected;   // empty: cancelled
    };
    const Case cases[] = {
        {"no page: the bare name", QString(), file, QStringLiteral("pic one.png")},
        {"a page: the path from it", dir.filePath(QStringLiteral("site/pages/index.html")), file,
         QStringLiteral("../img/pic one.png")},
        {"cancelled", QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d().page.codeSrc = c.page;
        setAreas({area({{"HREF", "old.html"}})}, {0});
        d().winUC.dump(false, QString());
        files.fake.requests.clear();
        files.fake.answers = {c.answer};
        const int row = rowOf(QStringLiteral("HREF"));
        bool result = false;
        pop(row, valuemenu::kChoose, &result);
        ASSERT_EQ(files.fake.requests.size(), 1);
        EXPECT_EQ(files.fake.requests[0].title, QStringLiteral("Link to File…"));
        EXPECT_EQ(files.fake.requests[0].prompt, QStringLiteral("Select a file to link."));
        EXPECT_EQ(files.fake.requests[0].buttonCaption, QStringLiteral("Link"));
        EXPECT_TRUE(files.fake.requests[0].fileTypes.isEmpty());
        EXPECT_EQ(result, !c.expected.isEmpty());
        EXPECT_EQ(d().attributes[0].value(u"HREF"), c.expected.isEmpty() ? QStringLiteral("old.html") : c.expected);
        EXPECT_EQ(d().winUC.enabled, !c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(field(row)->selectedText(), c.expected);
        }
    }
}

TEST_F(ValuePop, SetBoundsOpensItsDialogAndChangesNothing)
{
    setAreas({area({{"HREF", "a.html"}})}, {0});
    d().winUC.dump(false, QString());
    d().setModified(false);
    ASSERT_EQ(doc->findChild<setBoundsWin *>(), nullptr);
    bool result = false;
    pop(0, valuemenu::kBounds, &result);
    EXPECT_TRUE(result);
    QPointer<setBoundsWin> dialog = doc->findChild<setBoundsWin *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(d().attributes[0], area({{"HREF", "a.html"}}));
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("0,0,9,9"));
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_FALSE(d().winModified);
    delete dialog.data();
}

TEST_F(ValuePop, CoordinatesChangeForm)
{
    d().imageW = 400;
    d().imageH = 300;
    struct Case {
        const char *shape;
        const char *coords;
        const char *mode;
        const char *expected;
    };
    const Case cases[] = {
        {"rect", "40,30,200,150", "percentage", "10%,10%,50%,50%"},
        {"rect", "10%,10%,50%,50%", "absolute", "40,30,200,150"},
        // The radius against the smaller side.
        {"circle", "200,150,60", "percentage", "50%,50%,20%"},
        {"CIRCLE", "50%,50%,20%", "Absolute", "200,150,60"},
        // Index 2 of a polygon is an x value.
        {"poly", "0,0,400,300,100,50", "percentage", "0%,0%,100%,100%,25%,17%"},
        // Values in the wanted form stay exactly as they are.
        {"rect", "10%,30,200,50%", "percentage", "10%,10%,50%,50%"},
        {"rect", "12.5%,30,200,150", "percentage", "12.5%,10%,50%,50%"},
        {"rect", "12.5%,30,200,150", "absolute", "50,30,200,150"},
        // Lossy both ways.
        {"rect", "13,30,200,150", "percentage", "3%,10%,50%,50%"},
        {"rect", "3%,10%,50%,50%", "absolute", "12,30,200,150"},
        // Halves round away from zero: 1/8 of 400 is 12.5%.
        {"rect", "50,30,200,150", "percentage", "13%,10%,50%,50%"},
        {"rect", "-2,30,200,150", "percentage", "-1%,10%,50%,50%"},
        {"rect", "1,1,9,9", "pixels", "1,1,9,9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.coords) + " " + c.mode);
        setAreas({record({{"SHAPE", c.shape}, {"COORDS", c.coords}})}, {0});
        EXPECT_EQ(p->setPerAbs(QString::fromUtf8(c.mode)), QString::fromUtf8(c.expected));
        EXPECT_EQ(d().attributes[0].value(u"COORDS"), QString::fromUtf8(c.coords));
    }

    // Through the menu: stored as the field's edit, one undo step.
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "40,30,200,150"}})}, {0});
    d().winUC.dump(false, QString());
    pop(0, valuemenu::kPercentage);
    EXPECT_EQ(d().attributes[0].value(u"COORDS"), QStringLiteral("10%,10%,50%,50%"));
    EXPECT_EQ(p->txt[0]->selectedText(), QStringLiteral("10%,10%,50%,50%"));
    EXPECT_EQ(pop(0).first(), QStringLiteral("Change to absolute values|absolute"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].value(u"COORDS"), QStringLiteral("40,30,200,150"));
}

} // namespace
