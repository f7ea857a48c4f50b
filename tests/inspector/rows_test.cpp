// Adding, removing and rearranging the palette's rows: the add-attribute
// menu, a new row below a given one, the remove buttons, and dragging a row
// by its label; what each does to the records, their key order and so the
// generated code, and the one undo step each takes.

#include "menutext.h"
#include "palette_fixture.h"

#include "dialog_runner.h"

#include "app/resources.h"
#include "mapcode/codegen.h"
#include "settings/settingsclass.h"

#include <QFile>

namespace {

// Helpers that drive the palette as a user would: one presses an add button and captures the menu
// as text, the others send mouse events by hand and move the fake clock forward for the hold that
// starts a drag. Rows are named by their index, with 0 for the coordinates or the map's name.
class Rows : public PaletteTest {
protected:
    // The add menu as text: "Link [32]", a check mark as " *", "-" for a
    // separator, a submenu by its text and ">" with its items indented.
    static QStringList describe(const MenuItem &menu, const QString &indent = QString())
    {
        QStringList out;
        for (int i = 0; i < menu.count(); ++i) {
            const MenuItem *it = menu.child(i);
            if (it->isSeparator()) {
                out << indent + u'-';
                continue;
            }
            if (it->isMenu()) {
                out << indent + it->text() + QStringLiteral(" >");
                out << describe(*it, indent + QStringLiteral("  "));
                continue;
            }
            QString s = indent + it->text();
            // QImage compares the pixel format along with the pixels, so the icon is brought to
            // one known format before it is matched. A picture that fits none of the three is
            // marked [?] and so fails the comparison of the lists.
            const QImage icon = it->icon().toImage().convertToFormat(QImage::Format_ARGB32);
            if (!icon.isNull()) {
                if (icon == p32())
                    s += QStringLiteral(" [32]");
                else if (icon == p40())
                    s += QStringLiteral(" [40]");
                else if (icon == pIE())
                    s += QStringLiteral(" [IE]");
                else
                    s += QStringLiteral(" [?]");
            }
            if (it->checked())
                s += QStringLiteral(" *");
            out << s;
        }
        return out;
    }

    // Presses the add button of row, records the menu it pops up and
    // chooses the item tagged choice (none for an empty text).
    QStringList addMenu(int row, const QString &choice = QString())
    {
        QStringList shown;
        bool pressedFace = false;
        // The hook stands in for the real menu: it sees the menu at the moment it would open and
        // returns the item to choose, or null for a dismissal. The button's face is read here
        // because it shows plus1 just while the menu is up.
        MenuItem::setPopUpHook([&](MenuItem &menu, const QPoint &) -> MenuItem * {
            shown = describe(menu);
            pressedFace = p->add[size_t(row)]->backdrop == p->plus1;
            return choice.isEmpty() ? nullptr : menutext::findTag(menu, choice);
        });
        QTest::mouseClick(p->add[size_t(row)], Qt::LeftButton, {}, QPoint(7, 7));
        // The hook refers to local variables of this function, so it must be gone before they are.
        MenuItem::setPopUpHook(nullptr);
        // An empty list means that no menu opened, as with a disabled button or during a polygon;
        // the pressed face was then not recorded and cannot be checked.
        if (!shown.isEmpty()) {
            EXPECT_TRUE(pressedFace);
        }
        // A disabled button wears plusd instead, which the callers check themselves.
        if (p->add[size_t(row)]->isEnabled()) {
            EXPECT_EQ(p->add[size_t(row)]->backdrop, p->plus0);
        }
        return shown;
    }

    // One area selected, with these attributes after its shape and coordinates.
    void oneArea(std::initializer_list<std::pair<const char *, const char *>> attributes)
    {
        // Shape and coordinates go in first, so the given attributes follow them in the record in
        // the order listed. The tests on key order count on this.
        CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
        for (const auto &e : attributes)
            a.setValue(QString::fromUtf8(e.first), QString::fromUtf8(e.second));
        setAreas({a}, {0});
    }

    QString code() { return mapcode::getHTML(d(), *application->settings, true, false, true, false, false); }

    // Sends one event to w, with its place given in the palette's coordinates. The widget that was
    // pressed gets the moves and the release as well, even when the point lies outside it, just as
    // Qt delivers them while a button is held. buttons is the state after the event: left for a
    // press or a move, none for a release.
    void mouse(QWidget *w, QEvent::Type type, QPoint paletteAt, Qt::MouseButtons buttons)
    {
        const QPoint at = w->mapFrom(p, paletteAt);
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The middle of a row's label, in the palette.
    QPoint labelMiddle(int row) const { return p->label[size_t(row)]->geometry().center(); }
    // Presses row's label, holds it still for half a second.
    void pickUp(int row)
    {
        mouse(p->label[size_t(row)], QEvent::MouseButtonPress, labelMiddle(row), Qt::LeftButton);
        // Thirty ticks are the half second of the hold on the fake clock. The real wait of 40
        // milliseconds is there just to let the palette's timer fire and read that clock, so the
        // test need not sleep for the full time.
        system.fake.tickCount += 30;
        QTest::qWait(40);
        // The hold is decided on the palette's timer, which is due by now;
        // a loaded machine may have spent the whole wait asleep.
        QCoreApplication::processEvents();
    }
    // pressed stays the row where the drag began. The row's contents wander from label to label,
    // but the mouse events keep going to the label that was pressed.
    void dragTo(int pressed, QPoint at) { mouse(p->label[size_t(pressed)], QEvent::MouseMove, at, Qt::LeftButton); }
    void drop(int pressed, QPoint at) { mouse(p->label[size_t(pressed)], QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // A label turns grey while its row is being dragged. The grey belongs to the row's present
    // place, so it moves from one label to the next along with the contents.
    bool grey(int row) const
    {
        return p->label[size_t(row)]->palette().color(QPalette::WindowText) == QColor(127, 127, 127);
    }
};

TEST_F(Rows, TheAddMenuOffersWhatNoRowShows)
{
    // The whole menu, with a single area selected and no rows shown. Every case further down is
    // this list less the items already shown as rows, with the separators adjusted.
    const QStringList full = {
        "Link [32]", "Alternate Text [32]", "Target [40]", "Title (Tooltip) [40]", "Access Key [40]",
        "Tab Index [40]", "Unique ID [40]", "-", "Hide Focus [IE]", "-", "Script Events >",
        "  onMouseOver [40]", "  onMouseOut [40]", "  onMouseMove [40]", "  -", "  onClick [40]",
        "  onDblClick [40]", "  -", "  onFocus [40]", "  onBlur [40]", "  -", "  onKeyPress [40]",
        "  onKeyDown [40]", "  onKeyUp [40]", "  -", "  onContextMenu [IE]", "-", "Other…"};
    oneArea({});
    EXPECT_EQ(addMenu(0), full);

    // The default attributes: the links are HTML 4.0's there.
    setDefaults({});
    QStringList defaults = full;
    defaults[0] = QStringLiteral("Link [40]");
    defaults[1] = QStringLiteral("Alternate Text [40]");
    EXPECT_EQ(addMenu(0), defaults);

    struct Case {
        const char *name;
        std::initializer_list<std::pair<const char *, const char *>> rows;
        QStringList expected;
    };
    const QStringList events = {"Script Events >", "  onMouseOver [40]", "  onMouseOut [40]", "  onMouseMove [40]",
                                "  -", "  onClick [40]", "  onDblClick [40]", "  -", "  onFocus [40]",
                                "  onBlur [40]", "  -", "  onKeyPress [40]", "  onKeyDown [40]", "  onKeyUp [40]",
                                "  -", "  onContextMenu [IE]"};
    // Drops items by their full text, icon mark included. Leaving out a separator this way would
    // remove all of them, so cases that change the separators spell out their lists instead.
    auto allBut = [](QStringList l, std::initializer_list<const char *> gone) {
        for (const char *g : gone)
            l.removeAll(QString::fromUtf8(g));
        return l;
    };
    // The cases pin down how separators behave when groups run empty: a group with nothing to
    // offer brings no separator of its own. With Hide Focus shown as a row, the two separators
    // around it become one; with every event shown, the submenu goes as well; with everything
    // shown, Other… stands without a separator above it.
    const Case cases[] = {
        {"a row named href in lower case keeps Link out", {{"href", "a"}, {"ALT", "b"}},
         allBut(full, {"Link [32]", "Alternate Text [32]"})},
        {"rows whose names differ beyond ASCII letters keep nothing out",
         {{"acce\u017F\u017Fkey", "a"}, {"on\u212AeyUp", "b"}}, full},
        {"Hide Focus first when every other HTML attribute is a row",
         {{"HREF", ""}, {"ALT", ""}, {"TARGET", ""}, {"TITLE", ""}, {"ACCESSKEY", ""}, {"TABINDEX", ""}, {"ID", ""}},
         QStringList{"Hide Focus [IE]", "-"} + events + QStringList{"-", "Other…"}},
        {"one separator before the events when Hide Focus is a row", {{"HIDEFOCUS", "\t"}},
         QStringList{"Link [32]", "Alternate Text [32]", "Target [40]", "Title (Tooltip) [40]", "Access Key [40]",
                     "Tab Index [40]", "Unique ID [40]", "-"}
             + events + QStringList{"-", "Other…"}},
        {"every event a row: no submenu",
         {{"onMouseOver", ""}, {"onMouseOut", ""}, {"onMouseMove", ""}, {"onClick", ""}, {"onDblClick", ""},
          {"onFocus", ""}, {"onBlur", ""}, {"onKeyPress", ""}, {"onKeyDown", ""}, {"onKeyUp", ""},
          {"onContextMenu", ""}},
         QStringList{"Link [32]", "Alternate Text [32]", "Target [40]", "Title (Tooltip) [40]", "Access Key [40]",
                     "Tab Index [40]", "Unique ID [40]", "-", "Hide Focus [IE]", "-", "Other…"}},
        {"everything a row: Other… alone",
         {{"HREF", ""}, {"ALT", ""}, {"TARGET", ""}, {"TITLE", ""}, {"ACCESSKEY", ""}, {"TABINDEX", ""}, {"ID", ""},
          {"HIDEFOCUS", "\t"}, {"onMouseOver", ""}, {"onMouseOut", ""}, {"onMouseMove", ""}, {"onClick", ""},
          {"onDblClick", ""}, {"onFocus", ""}, {"onBlur", ""}, {"onKeyPress", ""}, {"onKeyDown", ""},
          {"onKeyUp", ""}, {"onContextMenu", ""}},
         QStringList{"Other…"}},
        {"onContextMenu a row: the submenu ends with a separator",
         {{"HREF", ""}, {"ALT", ""}, {"TARGET", ""}, {"TITLE", ""}, {"ACCESSKEY", ""}, {"TABINDEX", ""}, {"ID", ""},
          {"HIDEFOCUS", "\t"}, {"onMouseOver", ""}, {"onMouseOut", ""}, {"onMouseMove", ""}, {"onDblClick", ""},
          {"onFocus", ""}, {"onBlur", ""}, {"onKeyPress", ""}, {"onKeyDown", ""}, {"onKeyUp", ""},
          {"onContextMenu", ""}},
         QStringList{"Script Events >", "  onClick [40]", "  -", "-", "Other…"}},
        {"only onContextMenu offered: no separator in the submenu",
         {{"HREF", ""}, {"ALT", ""}, {"TARGET", ""}, {"TITLE", ""}, {"ACCESSKEY", ""}, {"TABINDEX", ""}, {"ID", ""},
          {"HIDEFOCUS", "\t"}, {"onMouseOver", ""}, {"onMouseOut", ""}, {"onMouseMove", ""}, {"onClick", ""},
          {"onDblClick", ""}, {"onFocus", ""}, {"onBlur", ""}, {"onKeyPress", ""}, {"onKeyDown", ""},
          {"onKeyUp", ""}},
         QStringList{"Script Events >", "  onContextMenu [IE]", "-", "Other…"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        oneArea(c.rows);
        EXPECT_EQ(addMenu(0), c.expected);
    }
}

TEST_F(Rows, TheAddMenuChecksWhatSomeShownAreaHolds)
{
    // HREF differs between the first two areas and is missing from the third, so it has no row and
    // the menu still offers it, checked. TITLE is held by one area with an empty value, which
    // counts as holding it.
    setAreas({record({{"SHAPE", "rect"}, {"HREF", "a.html"}}), record({{"SHAPE", "rect"}, {"HREF", "b.html"}}),
              record({{"SHAPE", "rect"}, {"TITLE", ""}})},
             {0, 1, 2});
    const QStringList menu = addMenu(0);
    // value() gives an empty text for an index past the end, so a menu that is too short fails the
    // check instead of stopping the program.
    EXPECT_EQ(menu.value(0), QStringLiteral("Link [32] *"));
    EXPECT_EQ(menu.value(1), QStringLiteral("Alternate Text [32]"));
    EXPECT_EQ(menu.value(3), QStringLiteral("Title (Tooltip) [40] *"));
}

TEST_F(Rows, ChoosingFromTheAddMenuAddsARowBelowThePressedOne)
{
    oneArea({{"HREF", "a.html"}, {"ALT", "x"}});
    // Empties the undo step first, so that the text found in undoRedoWhat below can come from this
    // addition alone.
    d().winUC.dump(false, QString());
    // Pressed in row 1, so the new row is row 2. In the record the key must land between HREF and
    // ALT too, not at the end, because the order of the keys is the order in the code.
    addMenu(1, QStringLiteral("onClick"));
    EXPECT_EQ(rowLabels(), names({"Link:", "onClick:", "Alternate Text:"}));
    EXPECT_EQ(rowTags(), names({"HREF", "onClick", "ALT"}));
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HREF", "onClick", "ALT"}));
    EXPECT_EQ(p->hasTxtFocus, 2);
    EXPECT_TRUE(p->txt[2]->hasFocus());
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Add Attribute"));
    EXPECT_TRUE(d().winModified);
    // Typed into the new field, and in that place in the code.
    type(2, QStringLiteral("go()"));
    const QString c = code();
    // The event's name is looked for in any case, since its spelling in the code is not the point
    // here. If it were missing, indexOf would give -1 and this comparison would fail.
    EXPECT_LT(c.indexOf(QStringLiteral("HREF=")), c.indexOf(QStringLiteral("onClick=\"go()\""), 0, Qt::CaseInsensitive));
    EXPECT_LT(c.indexOf(QStringLiteral("onClick="), 0, Qt::CaseInsensitive), c.indexOf(QStringLiteral("ALT=")));

    // Hide Focus has no value.
    addMenu(0, QStringLiteral("HIDEFOCUS"));
    EXPECT_EQ(rowLabels(), names({"Hide Focus", "Link:", "onClick:", "Alternate Text:"}));
    EXPECT_TRUE(p->txt[1]->isHidden());
    EXPECT_EQ(d().attributes[0].value(u"HIDEFOCUS"), QStringLiteral("\t"));
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HIDEFOCUS", "HREF", "onClick", "ALT"}));

    // Other… opens the add-attribute dialog; cancelling it, or dismissing
    // the menu, adds nothing.
    const QList<CaseDict> before = d().attributes;
    d().winUC.dump(false, QString());
    {
        QString title;
        // Counts the dialogs opened while it lives and looks at each one. Choosing Other… must
        // raise the count to 1; the second menu is dismissed and must leave it there.
        ScopedDialogAnswer answer([&](QDialog &dialog) { title = dialog.windowTitle(); });
        addMenu(0, QStringLiteral("other"));
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(title, QStringLiteral("New Attribute"));
        addMenu(0);
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(d().attributes, before);
    EXPECT_FALSE(d().winUC.enabled);
}

TEST_F(Rows, NoAddMenuWhileAPolygonIsDrawnOrWithTwentyRows)
{
    oneArea({{"HREF", "a.html"}});
    d().isMakingPoly = true;
    EXPECT_TRUE(addMenu(1).isEmpty());
    d().isMakingPoly = false;

    CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
    for (int i = 1; i <= 20; ++i)
        a.setValue(QStringLiteral("data%1").arg(i), QString());
    // Twenty rows is the limit, so the button of row 5 is disabled and the click opens no menu.
    // Its face stays plusd, where a working button would be back at plus0.
    setAreas({a}, {0});
    EXPECT_TRUE(addMenu(5).isEmpty());
    EXPECT_EQ(p->add[5]->backdrop, p->plusd);
}

TEST_F(Rows, AddingGivesEveryShownRecordTheAttribute)
{
    // Three records that hold TITLE and HIDEFOCUS differently: set, set otherwise or not at all.
    // Neither can be a common row, so HREF alone is shown.
    setAreas({record({{"SHAPE", "rect"}, {"HREF", "h"}, {"TITLE", "kept"}, {"HIDEFOCUS", "1"}}),
              record({{"SHAPE", "rect"}, {"HREF", "h"}, {"HIDEFOCUS", "\t"}}),
              record({{"SHAPE", "rect"}, {"HREF", "h"}})},
             {0, 1, 2});
    ASSERT_EQ(rowTags(), names({"HREF"}));
    const int height = p->height();
    // Below row 0, hidden while several areas are shown: the new row is row 1.
    p->addAttr(0, QStringLiteral("Title (Tooltip)"), QStringLiteral("TITLE"), true);
    EXPECT_EQ(rowTags(), names({"TITLE", "HREF"}));
    // Adding an attribute with a value does not overwrite one that is there: the first record
    // keeps its text and the other two get an empty one. The new row still starts with an empty
    // field.
    EXPECT_EQ(d().attributes[0].value(u"TITLE"), QStringLiteral("kept"));
    EXPECT_EQ(d().attributes[1].value(u"TITLE"), QString());
    EXPECT_EQ(d().attributes[2].value(u"TITLE"), QString());
    EXPECT_TRUE(p->txt[1]->text().isEmpty());
    // Adding one row makes the palette one pitch taller, 22 pixels in the drawing's numbers.
    EXPECT_EQ(p->height(), height + p->geometryInUse().pitch());
    EXPECT_TRUE(p->label[1]->toolTip().startsWith(QStringLiteral("TITLE\n")));
    // The row below moved down with everything it shows.
    EXPECT_EQ(p->label[2]->text(), QStringLiteral("Link:"));
    EXPECT_EQ(p->txt[2]->text(), QStringLiteral("h"));
    EXPECT_FALSE(p->remove[2]->isHidden());

    // Without a value: every record's value becomes TAB.
    p->addAttr(2, QStringLiteral("Hide Focus"), QStringLiteral("HIDEFOCUS"), false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d().attributes[i].value(u"HIDEFOCUS"), QStringLiteral("\t")) << i;
    EXPECT_EQ(p->label[3]->text(), QStringLiteral("Hide Focus"));
    EXPECT_TRUE(p->txt[3]->isHidden());

    // Undo takes the addition back, and the palette shows it: TITLE is no
    // common attribute of the three.
    d().winUC.undo();
    EXPECT_EQ(d().attributes[1].value(u"HIDEFOCUS"), QStringLiteral("\t"));
    EXPECT_EQ(d().attributes[0].value(u"HIDEFOCUS"), QStringLiteral("1"));
    EXPECT_EQ(rowTags(), names({"HREF"}));
}

TEST_F(Rows, AddingEndsTheVisitOfAnotherField)
{
    oneArea({{"HREF", "a"}, {"ALT", "b"}});
    // The field of row 2 holds b; typing makes it b, c and a space. Adding a row above must first
    // finish this visit, which stores the text without the trailing space, or the typed text would
    // be lost when the rows move down.
    focusField(2);
    type(2, QStringLiteral("c "));
    p->addAttr(1, QStringLiteral("Title (Tooltip)"), QStringLiteral("TITLE"), true);
    EXPECT_EQ(d().attributes[0].value(u"ALT"), QStringLiteral("bc"));
    EXPECT_EQ(p->txt[3]->text(), QStringLiteral("bc"));
    // The focus ends up in the new row 2, while the text that was being edited is now in row 3.
    EXPECT_EQ(p->hasTxtFocus, 2);
    EXPECT_EQ(p->txt[2]->tag, QStringLiteral("TITLE"));
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HREF", "TITLE", "ALT"}));
}

TEST_F(Rows, TheTwentiethRowDisablesTheAddButtons)
{
    CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
    for (int i = 1; i <= 19; ++i)
        a.setValue(QStringLiteral("data%1").arg(i), QString());
    // Nineteen attributes leave room for one more, so adding is still on. The addition below row
    // 19 then fills row 20 without the sentinel height, because nothing is left out.
    setAreas({a}, {0});
    EXPECT_TRUE(p->add[0]->isEnabled());
    p->addAttr(19, QStringLiteral("ID"), QStringLiteral("ID"), true);
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(20));
    for (attrButton *b : p->add) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->backdrop, p->plusd);
    }
    // Removing one enables them again.
    QTest::mouseClick(p->remove[3], Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(rowTags().size(), 19);
    for (attrButton *b : p->add) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->backdrop, p->plus0);
    }
}

TEST_F(Rows, RemovingTakesTheAttributeOutOfEveryShownRecord)
{
    // The two records hold the same attributes in a different order, and ID differs in value, so
    // it has no row. After the removal each record must keep its own order and its own ID.
    setAreas({record({{"SHAPE", "rect"}, {"HREF", "h"}, {"ALT", "a"}, {"ID", "1"}, {"TITLE", "t"}}),
              record({{"SHAPE", "rect"}, {"HREF", "h"}, {"ALT", "a"}, {"TITLE", "t"}, {"ID", "2"}})},
             {0, 1});
    ASSERT_EQ(rowTags(), names({"HREF", "ALT", "TITLE"}));
    const QList<CaseDict> before = d().attributes;
    // The focused field is in row 3, which moves up to row 2 when ALT goes. The removal ends the
    // visit, so no field counts as focused afterwards and the index cannot point at the wrong row.
    focusField(3);
    d().setModified(false);
    QTest::mouseClick(p->remove[2], Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "HREF", "ID", "TITLE"}));
    EXPECT_EQ(d().attributes[1].keys(), names({"SHAPE", "HREF", "TITLE", "ID"}));
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE"}));
    EXPECT_EQ(p->txt[2]->text(), QStringLiteral("t"));
    EXPECT_EQ(p->hasTxtFocus, -1);
    EXPECT_TRUE(d().winModified);
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Remove Attribute"));
    // Undo brings back both records with their separate key orders, which is why whole records are
    // compared and not just the rows.
    d().winUC.undo();
    EXPECT_EQ(d().attributes, before);
    EXPECT_EQ(rowTags(), names({"HREF", "ALT", "TITLE"}));
}

TEST_F(Rows, ARemoveButtonActsOnlyWhenReleasedOverIt)
{
    oneArea({{"HREF", "h"}, {"ALT", "a"}});
    attrButton *b = p->remove[1];
    const QPoint inside = b->geometry().topLeft() + QPoint(7, 7);
    // A button is 14 pixels wide, so 30 to the right is well past it. In the drawing's layout this
    // is 285 + 30 = 315, over the add button at 305, which must not react either: the press
    // belongs to the remove button.
    const QPoint outside = b->geometry().topLeft() + QPoint(30, 7);
    d().setModified(false);
    d().winUC.dump(false, QString());

    // Off the button and released there: nothing.
    mouse(b, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    EXPECT_EQ(b->backdrop, p->minus1);
    mouse(b, QEvent::MouseMove, outside, Qt::LeftButton);
    // The face follows the mouse during the press: minus0 off the button, minus1 on it. It tells
    // the user whether a release would remove the row.
    EXPECT_EQ(b->backdrop, p->minus0);
    mouse(b, QEvent::MouseButtonRelease, outside, Qt::NoButton);
    EXPECT_EQ(b->backdrop, p->minus0);
    EXPECT_EQ(rowTags(), names({"HREF", "ALT"}));
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_FALSE(d().winModified);

    // The button's own left column and top row count as outside.
    for (QPoint edge : {b->geometry().topLeft() + QPoint(0, 7), b->geometry().topLeft() + QPoint(7, 0)}) {
        mouse(b, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        mouse(b, QEvent::MouseButtonRelease, edge, Qt::NoButton);
        EXPECT_EQ(rowTags(), names({"HREF", "ALT"}));
    }

    // Off and back on: removed.
    mouse(b, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    mouse(b, QEvent::MouseMove, outside, Qt::LeftButton);
    mouse(b, QEvent::MouseMove, inside, Qt::LeftButton);
    EXPECT_EQ(b->backdrop, p->minus1);
    mouse(b, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_EQ(b->backdrop, p->minus0);
    EXPECT_EQ(rowTags(), names({"ALT"}));

    // While a polygon is drawn the buttons do not react.
    d().isMakingPoly = true;
    mouse(b, QEvent::MouseButtonPress, inside, Qt::LeftButton);
    EXPECT_EQ(b->backdrop, p->minus0);
    mouse(b, QEvent::MouseButtonRelease, inside, Qt::NoButton);
    EXPECT_EQ(rowTags(), names({"ALT"}));
    d().isMakingPoly = false;
}

TEST_F(Rows, RemovingBeyondTwentyBringsTheNextAttributeIn)
{
    // With 21 attributes the last one has no row. Removing data1 leaves 20: each moves up one,
    // data21 takes row 20, and the palette goes from the sentinel height with the notice down to
    // the height of twenty rows.
    CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
    for (int i = 1; i <= 21; ++i)
        a.setValue(QStringLiteral("data%1").arg(i), QString());
    setAreas({a}, {0});
    EXPECT_EQ(p->txt[20]->tag, QStringLiteral("data20"));
    QTest::mouseClick(p->remove[1], Qt::LeftButton, {}, QPoint(7, 7));
    EXPECT_EQ(p->txt[20]->tag, QStringLiteral("data21"));
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(20));
}

TEST_F(Rows, DraggingARowRearrangesTheRecordsAndTheCode)
{
    oneArea({{"HREF", "h"}, {"ALT", "a"}, {"TITLE", "t"}, {"ID", "i"}, {"HIDEFOCUS", "\t"}});
    ASSERT_EQ(rowTags(), names({"HREF", "ALT", "TITLE", "ID", "HIDEFOCUS"}));
    d().setModified(false);
    d().winUC.dump(false, QString());

    pickUp(2);
    EXPECT_TRUE(grey(2));
    // Row 2 goes to row 4 and the rows passed move up by one each: ALT, TITLE, ID becomes TITLE,
    // ID, ALT. This happens during the drag, before the button is released.
    dragTo(2, labelMiddle(4));
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE", "ID", "ALT", "HIDEFOCUS"}));
    EXPECT_TRUE(grey(4));
    EXPECT_FALSE(grey(2));
    // Sideways out of the palette: only the height counts.
    dragTo(2, QPoint(-500, labelMiddle(5).y()));
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE", "ID", "HIDEFOCUS", "ALT"}));
    // Between two labels, or below the last row: it stays.
    dragTo(2, QPoint(40, p->label[3]->geometry().bottom() + 3));
    dragTo(2, QPoint(40, p->height() + 50));
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE", "ID", "HIDEFOCUS", "ALT"}));
    // Above row 1: never into row 0.
    dragTo(2, labelMiddle(0));
    dragTo(2, QPoint(40, -40));
    EXPECT_EQ(p->txt[0]->tag, QStringLiteral("COORDS"));
    // The release counts as a last move: the row goes to the label under the mouse, here row 3,
    // wherever the moves before had left it.
    drop(2, labelMiddle(3));
    EXPECT_FALSE(grey(3));
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE", "ALT", "ID", "HIDEFOCUS"}));
    // The value-less row moved with its hidden field.
    EXPECT_TRUE(p->txt[5]->isHidden());
    EXPECT_EQ(p->txt[3]->text(), QStringLiteral("a"));

    // The record takes over the order of the rows, while SHAPE and COORDS, which have no row below
    // row 0, keep their places in front.
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HREF", "TITLE", "ALT", "ID", "HIDEFOCUS"}));
    const QString c = code();
    EXPECT_LT(c.indexOf(QStringLiteral("TITLE=")), c.indexOf(QStringLiteral("ALT=")));
    EXPECT_TRUE(d().winModified);
    EXPECT_EQ(d().winUC.undoRedoWhat, QStringLiteral("Arrange Attributes"));
    d().winUC.undo();
    EXPECT_EQ(d().attributes[0].keys(), names({"SHAPE", "COORDS", "HREF", "ALT", "TITLE", "ID", "HIDEFOCUS"}));
    EXPECT_EQ(rowTags(), names({"HREF", "ALT", "TITLE", "ID", "HIDEFOCUS"}));
    // There is one undo step, and using it twice redoes it: the second call brings the rearranged
    // order back.
    d().winUC.undo();
    EXPECT_EQ(rowTags(), names({"HREF", "TITLE", "ALT", "ID", "HIDEFOCUS"}));

    // Row 5 up to row 2: the rows between move down.
    pickUp(5);
    // No move comes between here, so the release by itself must carry the row three places up and
    // shift the rows in between down.
    drop(5, labelMiddle(2));
    EXPECT_EQ(rowTags(), names({"HREF", "HIDEFOCUS", "TITLE", "ALT", "ID"}));
}

TEST_F(Rows, ARowBroughtBackOrClickedTakesNoUndoStep)
{
    // The same two attributes in opposite orders. The rows follow the first record, so the second
    // one shows whether the records are brought into the rows' order.
    setAreas({record({{"SHAPE", "rect"}, {"ALT", "a"}, {"HREF", "h"}}),
              record({{"SHAPE", "rect"}, {"HREF", "h"}, {"ALT", "a"}})},
             {0, 1});
    focusField(1);
    d().setModified(false);
    d().winUC.dump(false, QString());

    // Held still, then away and back.
    pickUp(1);
    // Picking a row up ends the visit of the focused field. Moving rows under a field still in use
    // would leave its index pointing at another attribute.
    EXPECT_EQ(p->hasTxtFocus, -1);
    dragTo(1, labelMiddle(2));
    dragTo(1, labelMiddle(1));
    drop(1, labelMiddle(1));
    EXPECT_FALSE(grey(1));
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_FALSE(d().winModified);
    // ... but the records now follow the rows, the second one included.
    EXPECT_EQ(d().attributes[1].keys(), names({"SHAPE", "ALT", "HREF"}));

    // A short click on a label ends the field's visit and changes no order.
    setAreas({record({{"SHAPE", "rect"}, {"ALT", "a"}, {"HREF", "h"}}),
              record({{"SHAPE", "rect"}, {"HREF", "h"}, {"ALT", "a"}})},
             {0, 1});
    focusField(2);
    mouse(p->label[2], QEvent::MouseButtonPress, labelMiddle(2), Qt::LeftButton);
    mouse(p->label[2], QEvent::MouseButtonRelease, labelMiddle(2), Qt::NoButton);
    EXPECT_EQ(p->hasTxtFocus, -1);
    // The order that does not change is that of the rows. The second record was just set as SHAPE,
    // HREF, ALT, so even a short click lays its keys in the rows' order, again without an undo
    // step.
    EXPECT_EQ(d().attributes[1].keys(), names({"SHAPE", "ALT", "HREF"}));
    EXPECT_FALSE(d().winUC.enabled);
}

TEST_F(Rows, AMovementDuringTheHoldCancelsThePress)
{
    oneArea({{"HREF", "h"}, {"ALT", "a"}});
    focusField(2);
    mouse(p->label[1], QEvent::MouseButtonPress, labelMiddle(1), Qt::LeftButton);
    // One pixel is enough, and it comes before the clock moves on. The press is then dead: the
    // hold that follows does not pick the row up, later moves and the release do nothing, and the
    // field keeps its focus.
    mouse(p->label[1], QEvent::MouseMove, labelMiddle(1) + QPoint(1, 0), Qt::LeftButton);
    system.fake.tickCount += 30;
    QTest::qWait(40);
    EXPECT_FALSE(grey(1));
    dragTo(1, labelMiddle(2));
    drop(1, labelMiddle(2));
    EXPECT_EQ(rowTags(), names({"HREF", "ALT"}));
    EXPECT_EQ(p->hasTxtFocus, 2);

    // Row 0's label, and any label while a polygon is drawn, do nothing.
    for (int row : {0, 1}) {
        // The first pass presses row 0 with no polygon under way, the second presses row 1 during
        // one, so each reason for ignoring the press is tested by itself.
        d().isMakingPoly = row == 1;
        pickUp(row);
        EXPECT_FALSE(grey(row));
        drop(row, labelMiddle(2));
        EXPECT_EQ(rowTags(), names({"HREF", "ALT"}));
        EXPECT_EQ(p->hasTxtFocus, 2);
    }
    d().isMakingPoly = false;
}

TEST_F(Rows, TheDefaultAttributesAreRearrangedToo)
{
    setDefaults(record({{"HREF", "h"}, {"TARGET", "_top"}}));
    pickUp(2);
    drop(2, labelMiddle(1));
    // Row 0 shows the map's name at this time, but the record has no NAME of its own and must not
    // gain one from the reordering.
    EXPECT_EQ(d().defaultAttributes.keys(), names({"TARGET", "HREF"}));
    // Twenty rows at most take part; the others keep their places.
    CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
    for (int i = 1; i <= 22; ++i)
        a.setValue(QStringLiteral("data%1").arg(i), QString());
    setAreas({a}, {0});
    pickUp(1);
    // In the record data1 starts at index 2, after SHAPE and COORDS. Moved to row 20 it lands at
    // index 21, as data2 to data20 each move one forward; data21 and data22 have no row and stay
    // at 22 and 23.
    drop(1, labelMiddle(20));
    const QStringList keys = d().attributes[0].keys();
    EXPECT_EQ(keys.indexOf(QStringLiteral("data1")), 21);
    EXPECT_EQ(keys.indexOf(QStringLiteral("data21")), 22);
    EXPECT_EQ(keys.indexOf(QStringLiteral("data22")), 23);
}

// The map's name shows in row 0 while the default attributes are shown; a
// default area that holds a NAME of its own shows it again in a row below.
// Ordering the default record by these rows takes each name once, at its
// first row: the record keeps its link and its name, and Save writes both.
TEST_F(Rows, ADefaultAreaWithItsOwnNameKeepsItsLinkWhenRearranged)
{
    const QString page = dir.filePath(QStringLiteral("named.html"));
    {
        // The inner block closes the file, and so writes it out in full, before the document is
        // opened from it.
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>\n<img src=\"pic.png\" width=\"200\" height=\"100\" usemap=\"#m\">\n"
                "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,30,40\" href=\"a.html\">"
                "<area shape=\"default\" href=\"b.html\" name=\"x\"></map>\n</body></html>\n");
    }
    application->settings->compareCode = false;
    // Replaces the fixture's document, so that d() and the helpers that use it now work on the
    // page just written.
    doc = openDocument(*application, page);
    ASSERT_NE(doc, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(d().selectedItems.isEmpty());
    // Names are compared without regard to case, because the page spells its attributes in lower
    // case.
    ASSERT_TRUE(casekey::same(p->txt[0]->tag, u"NAME"));
    ASSERT_EQ(p->txt[0]->text(), QStringLiteral("m"));
    // Row 0 holds the map's name m, rows 1 and 2 the default area's link and its own name x. NAME
    // thus stands in two rows, which is the case under test.
    ASSERT_EQ(rowTags().size(), 2);
    ASSERT_TRUE(casekey::same(rowTags().at(0), u"HREF"));
    ASSERT_TRUE(casekey::same(rowTags().at(1), u"NAME"));

    // The link's row picked up and put back: the record takes the rows' order.
    pickUp(1);
    drop(1, labelMiddle(1));
    const CaseDict &defaults = d().defaultAttributes;
    ASSERT_EQ(defaults.count(), 2);
    // Taken from the rows, the order is NAME, HREF, NAME. The second NAME is skipped, so the
    // record ends as NAME, HREF. The value stays x: row 0 gives the name its place, not the map's
    // text m.
    EXPECT_TRUE(casekey::same(defaults.keyAt(0), u"NAME"));
    EXPECT_TRUE(casekey::same(defaults.keyAt(1), u"HREF"));
    EXPECT_EQ(defaults.value(u"NAME"), QStringLiteral("x"));
    EXPECT_EQ(defaults.value(u"HREF"), QStringLiteral("b.html"));

    ASSERT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSave")));
    // Saving must go through without a message to the user, so that the file read below is the one
    // just written.
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The coordinates of the default area are those of the whole picture, 200 by 100 as given in
    // the IMG tag. NAME stands ahead of HREF, as in the rearranged record.
    EXPECT_TRUE(saved.contains(R"(<AREA SHAPE="default" COORDS="0,0,200,100" NAME="x" HREF="b.html">)"))
        << saved.toStdString();
}

} // namespace
