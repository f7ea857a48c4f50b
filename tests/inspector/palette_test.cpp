// The palette as it is built and filled: its rows and layout, the button
// pictures, the attribute table's names and help tags, and what a fill shows
// for each kind of selection.

#include "palette_fixture.h"

#include "app/resources.h"
#include "inspector/attrtable.h"
#include "platform/stringstable.h"

namespace {

// With a pitch of 22, row 3 starts 66 pixels below row 0: 8 + 66 = 74. The pop button sits 5
// pixels lower than the row's top, at 79, while the other buttons share the row's top.
TEST(PaletteGeometryTest, TheDrawingsNumbers)
{
    const PaletteGeometry g = PaletteGeometry::design();
    EXPECT_EQ(g.width(), 330);
    EXPECT_EQ(g.minWidth(), 250);
    EXPECT_EQ(g.txtLeft(), 106);
    EXPECT_EQ(g.rowTop(3), 74);
    EXPECT_EQ(g.popTop(3), 79);
    EXPECT_EQ(g.buttonTop(3), 74);
    // 27 + 22 n for rows up to n, 499 with the sentinel row.
    for (int n = 0; n <= 20; ++n)
        EXPECT_EQ(g.heightFor(n), 27 + 22 * n) << n;
    EXPECT_EQ(g.heightFor(20), 467);
    // Row 21 is the sentinel and breaks the formula: 27 + 22 * 21 would give 489, but the height
    // is 499. The ten extra pixels are what lets the notice, which ends at 469 + 25 = 494, fit
    // inside.
    EXPECT_EQ(g.heightFor(21), 499);
    // The notice lies below row 20 and is wholly inside only at 499.
    EXPECT_EQ(g.noticeTop(), 469);
    EXPECT_EQ(g.noticeTop() + g.noticeH(), 494);
    EXPECT_EQ(g.sentinelTop(), 481);
    EXPECT_EQ(g.sentinelH(), 11);

    struct Width { int w, txt, pop, remove, add; };
    // Everything right of the label column hangs on the right edge, so each value is the width
    // less a constant: the field is w - 170 wide, and the buttons start at w - 61, w - 45 and w -
    // 25. At 330 the field ends at 106 + 160 = 266, three pixels before the pop button at 269.
    for (const Width c : {Width{330, 160, 269, 285, 305}, Width{250, 80, 189, 205, 225}, Width{430, 260, 369, 385, 405}}) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(g.txtWidth(c.w), c.txt);
        EXPECT_EQ(g.popLeft(c.w), c.pop);
        EXPECT_EQ(g.removeLeft(c.w), c.remove);
        EXPECT_EQ(g.addLeft(c.w), c.add);
    }
}

TEST(PaletteGeometryTest, TheSystemFontSetsTheLinesAndTheLabelColumn)
{
    // A font far larger than the drawing's forces the measured parts to grow. The checks are
    // mostly lower bounds, because the metrics differ between systems; the pitch alone is exact,
    // as it is the line height plus the fixed gap of 10.
    QFont big = QApplication::font();
    big.setPixelSize(30);
    QFont bold = big;
    bold.setBold(true);
    const PaletteGeometry g = PaletteGeometry::forFonts(big, bold);
    EXPECT_GE(g.lineH, QFontMetrics(big).height() + 2);
    EXPECT_GE(g.labelW, QFontMetrics(bold).horizontalAdvance(QStringLiteral("Alternate Text:")));
    EXPECT_EQ(g.pitch(), g.lineH + 10);
    // The notice fits at the least width.
    EXPECT_GE(g.minWidth() - 20, QFontMetrics(big).horizontalAdvance(QStringLiteral("A maximum of 20 attributes can be displayed")));
}

TEST_F(PaletteTest, ANewPaletteBeforeItsFirstFill)
{
    // Without an open document there is nothing to fill from, so a palette made here keeps the
    // state its constructor gave it. That is why the test builds its own window instead of using
    // the fixture's p.
    closeDocuments(*application);
    ASSERT_EQ(application->attributes, nullptr);
    attrWin fresh;
    const PaletteGeometry &g = fresh.geometryInUse();
    EXPECT_FALSE(fresh.isVisible());
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Attributes"));
    // The height starts one pixel above that of the sentinel row, a size no fill in these tests
    // produces.
    EXPECT_EQ(fresh.size(), QSize(g.width(), g.heightFor(21) + 1));
    EXPECT_EQ(fresh.hasTxtFocus, -1);
    EXPECT_EQ(fresh.wRef(), nullptr);
    EXPECT_EQ(fresh.label[0]->text(), QStringLiteral("Name:"));
    // Placeholder labels, numbered from 1 because row 0 is the special row for a name or
    // coordinates. A fill replaces them with the names of attributes.
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(fresh.label[size_t(i)]->text(), QStringLiteral("Tag %1:").arg(i));
    for (attrTxt *t : fresh.txt)
        EXPECT_TRUE(t->text().isEmpty());
    // isHidden() tells a widget's own state, so it works although the window was not shown;
    // isVisible() would be false for every child here. Row 0 cannot be removed and starts without
    // a pop button, but it keeps its add button so that an attribute can be put first.
    EXPECT_TRUE(fresh.remove[0]->isHidden());
    EXPECT_TRUE(fresh.invokePop[0]->isHidden());
    EXPECT_FALSE(fresh.add[0]->isHidden());
    for (int i = 1; i <= 20; ++i) {
        EXPECT_FALSE(fresh.remove[size_t(i)]->isHidden());
        EXPECT_FALSE(fresh.txt[size_t(i)]->isHidden());
    }
    // Index 21 is the sentinel row: its widgets exist, yet they show no attribute.
    EXPECT_TRUE(fresh.label[21]->isHidden());
    EXPECT_TRUE(fresh.txt[21]->isHidden());
    EXPECT_EQ(fresh.remove[3]->toolTip(), QStringLiteral("Remove this attribute"));
    EXPECT_EQ(fresh.add[3]->toolTip(), QStringLiteral("Add new attribute"));
    EXPECT_EQ(fresh.invokePop[3]->toolTip(), QStringLiteral("Shortcuts"));
    // A floating tool window that does not take the activation when shown.
    EXPECT_EQ(fresh.windowType(), Qt::Tool);
    EXPECT_TRUE(fresh.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(fresh.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(PaletteTest, WideningMovesTheButtonsAndStretchesTheFields)
{
    const PaletteGeometry &g = p->geometryInUse();
    const int w = p->width();
    p->resize(w + 100, p->height());
    // Lets the events that follow the resize run, so that the children have their new places
    // before they are measured.
    QApplication::processEvents();
    // The first, a middle and the last row stand for all. Expected values are taken at the old
    // width w plus 100, so the test fails if a field moves instead of stretching, or if a button
    // stretches the gap to its right. The labels must not change at all.
    for (int i : {0, 7, 20}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p->txt[size_t(i)]->geometry(), QRect(g.txtLeft(), g.rowTop(i), g.txtWidth(w) + 100, g.lineH));
        EXPECT_EQ(p->invokePop[size_t(i)]->x(), g.popLeft(w) + 100);
        EXPECT_EQ(p->remove[size_t(i)]->x(), g.removeLeft(w) + 100);
        EXPECT_EQ(p->add[size_t(i)]->x(), g.addLeft(w) + 100);
        EXPECT_EQ(p->label[size_t(i)]->geometry(), QRect(10, g.rowTop(i), g.labelW, g.lineH));
    }
    EXPECT_EQ(p->multiSelLabel->width(), w + 100 - 124);
    EXPECT_EQ(p->TooManyFld->width(), w + 100 - 20);
}

TEST_F(PaletteTest, TheButtonFacesAreCutFromTheStrip)
{
    const QImage &strip = pm();
    // The strip is a row of cells 14 pixels wide: five faces at 0, 14, 28, 42 and 56, then at 70
    // the one shape that all five share as their mask.
    const QImage mask = strip.copy(70, 0, 14, 14);
    struct Face { const QImage *picture; int cell; };
    for (const Face f : {Face{&p->plus0, 0}, Face{&p->minus0, 14}, Face{&p->plus1, 28}, Face{&p->minus1, 42},
                         Face{&p->plusd, 56}}) {
        SCOPED_TRACE(f.cell);
        ASSERT_EQ(f.picture->size(), QSize(14, 14));
        const QImage cell = strip.copy(f.cell, 0, 14, 14);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) {
                // The alpha is the mask's grey turned round: black (0) gives 255, white (255)
                // gives 0, and a soft edge of grey 85 gives 170.
                const QRgb got = f.picture->pixel(x, y);
                // Black in the shape cell is opaque, white transparent.
                EXPECT_EQ(qAlpha(got), 255 - qGray(mask.pixel(x, y))) << x << "," << y;
                // Colours are compared at opaque pixels alone, since the colour under a
                // transparent pixel does not show. The mask 0xFFFFFF drops the alpha byte, which
                // was checked above.
                if (qAlpha(got) == 255) {
                    EXPECT_EQ(got & 0xFFFFFF, cell.pixel(x, y) & 0xFFFFFF) << x << "," << y;
                }
            }
    }
    EXPECT_EQ(p->add[0]->backdrop, p->plus0);
    // Row 0 has a remove button object, but it stays hidden and is not given the minus face.
    EXPECT_NE(p->remove[0]->backdrop, p->minus0);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(p->add[size_t(i)]->backdrop, p->plus0);
        EXPECT_EQ(p->remove[size_t(i)]->backdrop, p->minus0);
    }
    // QFontInfo gives the font the system really picked, so two requests that resolve to the same
    // family count as equal.
    EXPECT_EQ(QFontInfo(p->strHelper).family(), QFontInfo(p->txt[0]->font()).family());
}

TEST(AttributeTable, DisplayNamesAndHelpTags)
{
    const QString le = QStringLiteral("\n");
    struct Human { const char *tag; const char *name; };
    // A known name is found in any ASCII case and yields the table's own wording, so ONCLICK
    // becomes onClick. An unknown name, a dash or an empty text comes back unchanged. Unicode case
    // rules would fold the Kelvin sign to k and the long s to S, which must not make a match.
    for (const Human c : {Human{"HREF", "Link"}, Human{"href", "Link"}, Human{"Href", "Link"},
                          Human{"ONCLICK", "onClick"}, Human{"coords", "Coordinates"}, Human{"NAME", "NAME"},
                          Human{"REL", "REL"}, Human{"-", "-"}, Human{"", ""},
                          Human{"HIDEFOCUS", "Hide Focus"}, Human{"onContextMenu", "onContextMenu"},
                          // Names match by their ASCII letters only (Kelvin sign, long s).
                          Human{"on\u212AeyUp", "on\u212AeyUp"}, Human{"coord\u017F", "coord\u017F"}}) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(attrtable::humanTag(QString::fromUtf8(c.tag)), QString::fromUtf8(c.name));
    }

    struct Help { const char *tag; bool isMap; const char *shape; QString expected; };
    const QString hrefHelp = QStringLiteral("Relative path or URL to the target of the link. If HREF is omitted or if "
                                            "you leave it empty, NOHREF will be used instead.");
    const QString circleHelp = QStringLiteral("The coordinates for the area, representing its center spot and radius. "
                                              "Updates automatically when you resize the area.");
    const QString rectHelp = QStringLiteral("The coordinates for the area, representing its left, top, right and "
                                            "bottom edges. Updates automatically when you resize the area.");
    const QString mapHelp = QStringLiteral("The case-sensitive one-word name of the map. To use an image as a map, "
                                           "place USEMAP=\"#name\" in the IMG-tag.");
    // Help is the tag, a line break and the text, or the tag alone when there is no text. The
    // heading repeats the tag as asked for, so href stays in lower case, except that the map's
    // name is headed NAME in either spelling. For COORDS the shape picks the text, whatever its
    // case, and the map flag makes no difference; the shape default has none.
    const Help cases[] = {
        {"href", false, "", "href" + le + hrefHelp},
        {"NAME", true, "", "NAME" + le + mapHelp},
        {"name", true, "", "NAME" + le + mapHelp},
        {"NAME", false, "", "NAME"},
        {"COORDS", false, "circle", "COORDS" + le + circleHelp},
        {"COORDS", true, "circle", "COORDS" + le + circleHelp},
        {"COORDS", false, "RECT", "COORDS" + le + rectHelp},
        {"COORDS", false, "default", "COORDS"},
        {"TITLE", true, "",
         "TITLE" + le + "A short description of the link. Most browsers will display the text as a tooltip, like this one."},
        {"-", false, "", "-" + le + "-"},
        {"REL", false, "", "REL"},
        {"coord\u017F", false, "rect", "coord\u017F"},
        {"acce\u017F\u017Fkey", false, "", "acce\u017F\u017Fkey"},
        {"", false, "", ""},
    };
    for (const Help &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.isMap ? " map" : ""));
        EXPECT_EQ(attrtable::getHelpTag(QString::fromUtf8(c.tag), c.isMap, QString::fromUtf8(c.shape)), c.expected);
    }
}

TEST(AttributeTable, KnownNamesAreLocalizedOthersNever)
{
    // REL has a translation here on purpose: it is not in the attribute table, so it must come
    // back as it is even though the strings table could translate it.
    stringstable::install({{QStringLiteral("Link"), QStringLiteral("Verweis")},
                           {QStringLiteral("REL"), QStringLiteral("Beziehung")}});
    EXPECT_EQ(attrtable::humanTag(QStringLiteral("HREF")), QStringLiteral("Verweis"));
    EXPECT_EQ(attrtable::humanTag(QStringLiteral("REL")), QStringLiteral("REL"));
    // The strings table is shared by the whole program. Emptying it again keeps the German words
    // out of later tests, and it is reached even when a check above fails, because EXPECT does not
    // leave the function.
    stringstable::install({});
}

TEST_F(PaletteTest, NothingSelectedShowsTheMapNameAndDefaultAttributes)
{
    d().mapName = QStringLiteral("Nav");
    // The three values cover the three cases of a row: a text, a lone TAB, which marks an
    // attribute without a value, and an empty text, which is still a value.
    setDefaults(record({{"HREF", "index.html"}, {"HIDEFOCUS", "\t"}, {"TARGET", ""}}));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));
    EXPECT_EQ(p->label[0]->text(), QStringLiteral("Map Name:"));
    EXPECT_EQ(p->txt[0]->tag, QStringLiteral("NAME"));
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("Nav"));
    EXPECT_TRUE(p->label[0]->toolTip().startsWith(QStringLiteral("NAME\nThe case-sensitive")));
    EXPECT_FALSE(p->txt[0]->isHidden());
    EXPECT_TRUE(p->multiSelLabel->isHidden());
    EXPECT_EQ(rowLabels(), names({"Link:", "Hide Focus", "Target:"}));
    EXPECT_EQ(rowTags(), names({"HREF", "HIDEFOCUS", "TARGET"}));
    // A value-less attribute: no colon, no field; an empty value: an empty field.
    EXPECT_TRUE(p->txt[2]->isHidden());
    EXPECT_FALSE(p->txt[3]->isHidden());
    EXPECT_TRUE(p->txt[3]->text().isEmpty());
    // Hidden fields still take up a row, so three attributes give the height for three: 27 + 66 =
    // 93 in the drawing's numbers.
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(3));
    EXPECT_TRUE(p->targets.isDefaults());

    setDefaults({});
    EXPECT_TRUE(rowLabels().isEmpty());
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(0));
}

TEST_F(PaletteTest, OneAreaShowsItsCoordinatesAndAttributes)
{
    // The second area is the selected one, so a fill that took the first record would show the
    // wrong shape's help, coordinates and rows. SHAPE gets no row at all, and COORDS goes to row
    // 0.
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,2,3,4"}}),
              record({{"SHAPE", "circle"}, {"COORDS", "50,50,9"}, {"ALT", "Round"}, {"HREF", "r.html"}})},
             {1});
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Attributes"));
    EXPECT_EQ(p->label[0]->text(), QStringLiteral("Coordinates:"));
    EXPECT_EQ(p->txt[0]->tag, QStringLiteral("COORDS"));
    EXPECT_EQ(p->txt[0]->text(), QStringLiteral("50,50,9"));
    EXPECT_TRUE(p->label[0]->toolTip().contains(QStringLiteral("center spot and radius")));
    EXPECT_EQ(rowLabels(), names({"Alternate Text:", "Link:"}));
    EXPECT_TRUE(p->label[1]->toolTip().startsWith(QStringLiteral("ALT\nA short description")));
    EXPECT_EQ(p->txt[2]->text(), QStringLiteral("r.html"));
    EXPECT_EQ(p->targets.areas, QList<int>({1}));
    // Rows in use have their buttons; the rest lie beyond the palette's edge.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(p->remove[size_t(i)]->isHidden(), i > 2) << i;
        EXPECT_EQ(p->label[size_t(i)]->isHidden(), i > 2) << i;
    }
    EXPECT_TRUE(p->remove[0]->isHidden());
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(2));
}

TEST_F(PaletteTest, SeveralAreasShowTheirCountAndWhatTheyShare)
{
    // An attribute gets a row when every selected area has it with the same value, both compared
    // without regard to case: a.html and A.html agree, as do ALT and alt. ID drops out, because x
    // and y differ and the third area has none.
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "1,1,5,5"}, {"ALT", "a"}, {"HREF", "a.html"}, {"ID", "x"}}),
              record({{"SHAPE", "circle"}, {"COORDS", "9,9,2"}, {"HREF", "A.html"}, {"ALT", "a"}, {"ID", "y"}}),
              record({{"SHAPE", "rect"}, {"COORDS", "2,2,6,6"}, {"alt", "A"}, {"HREF", "a.html"}})},
             {0, 1, 2});
    EXPECT_EQ(p->multiSelLabel->text(), QStringLiteral("3 areas selected"));
    EXPECT_FALSE(p->multiSelLabel->isHidden());
    EXPECT_TRUE(p->label[0]->isHidden());
    EXPECT_TRUE(p->txt[0]->isHidden());
    EXPECT_TRUE(p->invokePop[0]->isHidden());
    EXPECT_FALSE(p->add[0]->isHidden());
    // In the first area's order, with its values.
    EXPECT_EQ(rowLabels(), names({"Alternate Text:", "Link:"}));
    EXPECT_EQ(p->txt[2]->text(), QStringLiteral("a.html"));

    // Nothing in common: the count line and row 0's add button only.
    setAreas({record({{"SHAPE", "rect"}, {"HREF", "a"}}), record({{"SHAPE", "rect"}, {"ALT", "b"}})}, {0, 1});
    EXPECT_TRUE(rowLabels().isEmpty());
    EXPECT_EQ(p->multiSelLabel->text(), QStringLiteral("2 areas selected"));
    EXPECT_EQ(p->height(), p->geometryInUse().heightFor(0));
    // No row has a field to show now, so this call has nowhere to put the focus and must leave
    // hasTxtFocus at -1.
    p->setInfo(true);
    EXPECT_EQ(p->hasTxtFocus, -1);
}

TEST_F(PaletteTest, TwentyRowsAtMostThenTheNotice)
{
    auto withAttributes = [](int n) {
        CaseDict a = record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}});
        for (int i = 1; i <= n; ++i)
            a.setValue(QStringLiteral("data%1").arg(i), QString::number(i));
        return a;
    };
    const PaletteGeometry &g = p->geometryInUse();
    // Exactly twenty is the limit case: every row is used and adding is off, but nothing is left
    // out, so the notice stays hidden and the height is that of row 20, not of the sentinel.
    setAreas({withAttributes(20)}, {0});
    EXPECT_EQ(rowLabels().size(), 20);
    EXPECT_EQ(p->height(), g.heightFor(20));
    EXPECT_TRUE(p->TooManyFld->isHidden());
    for (attrButton *b : p->add) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_EQ(b->backdrop, p->plusd);
    }

    setAreas({withAttributes(23)}, {0});
    EXPECT_EQ(rowLabels().size(), 20);
    EXPECT_EQ(p->txt[20]->tag, QStringLiteral("data20"));
    EXPECT_EQ(p->height(), g.heightFor(21));
    EXPECT_FALSE(p->TooManyFld->isHidden());
    EXPECT_LE(p->TooManyFld->geometry().bottom(), p->height());
    EXPECT_FALSE(p->add[0]->isEnabled());

    // Going back from 23 to 3 checks that a fill also undoes the crowded state: notice, height,
    // button faces and enabling are set anew each time.
    setAreas({withAttributes(3)}, {0});
    EXPECT_EQ(p->height(), g.heightFor(3));
    EXPECT_TRUE(p->TooManyFld->isHidden());
    for (attrButton *b : p->add) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->backdrop, p->plus0);
    }
    // The user changes only the width.
    EXPECT_EQ(p->minimumHeight(), p->height());
    EXPECT_EQ(p->maximumHeight(), p->height());
}

TEST_F(PaletteTest, RefillsFollowSettledChangesOfItsOwnDocumentOnly)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"HREF", "a.html"}})}, {0});
    ASSERT_EQ(rowLabels(), names({"Link:"}));

    // A change while a gesture is under way waits for its end.
    d().isMakingPoly = true;
    d().attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("x"));
    d().announce(C::Areas);
    EXPECT_EQ(rowLabels(), names({"Link:"}));
    d().isMakingPoly = false;
    // The change made during the gesture is not remembered for later. It takes this second
    // announcement, after the flag is cleared, to bring the new row in.
    d().announce(C::Areas);
    EXPECT_EQ(rowLabels(), names({"Link:", "Alternate Text:"}));

    // Another document's changes are none of the palette's.
    mainWin *other = openPicture(QStringLiteral("other.png"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(p->wRef(), other);
    const QStringList shown = rowLabels();
    // d() is still the first document, while the palette now belongs to the other one. Had the
    // announcement caused a refill from the wrong document, the rows or the title would show it.
    d().selectedItems.clear();
    d().announce(C::Selection);
    EXPECT_EQ(rowLabels(), shown);
    EXPECT_EQ(p->windowTitle(), QStringLiteral("Default Attributes"));
}

TEST_F(PaletteTest, AFillNeitherWritesNorMarksNorTakesAnUndoStep)
{
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ALT", "a  b"}})}, {0});
    // The order matters: focus first, then clear the modified mark and the undo step, so that
    // whatever the focusing did cannot hide or fake an effect of the fill below.
    focusField(1);
    d().setModified(false);
    d().winUC.dump(false, QString());
    const QList<CaseDict> before = d().attributes;
    // A fill while a field has the focus: the field's text goes nowhere.
    setAreas({record({{"SHAPE", "rect"}, {"COORDS", "0,0,9,9"}, {"ALT", "other"}}), before[0]}, {1});
    EXPECT_EQ(d().attributes[0].value(u"ALT"), QStringLiteral("other"));
    EXPECT_EQ(d().attributes[1], before[0]);
    EXPECT_FALSE(d().winModified);
    EXPECT_FALSE(d().winUC.enabled);
    EXPECT_EQ(p->hasTxtFocus, -1);
}

} // namespace
