// Align and the stacking-order commands.

#include "common/notices.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

namespace {

// Each area can carry a name in its ALT value, which lets the stacking tests recognise it after
// its index has changed.
struct Doc : MapDocument {
    Doc(int w = 400, int h = 400) { imageW = w; imageH = h; lastZoomVal = 100; }
    int add(const char *shape, const char *coords, const char *name = "")
    {
        attributes.append(CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                                   {QStringLiteral("COORDS"), QString::fromUtf8(coords)},
                                   {QStringLiteral("ALT"), QString::fromUtf8(name)}});
        return int(attributes.size()) - 1;
    }
    QString coords(int i) const { return attributes[i].value(u"COORDS"); }
    // Lists the names in index order. Index 0 is the front of the stack, so the leftmost name is
    // the frontmost area.
    QString order() const
    {
        QStringList names;
        for (const CaseDict &r : attributes)
            names << r.value(u"ALT");
        return names.join(u' ');
    }
};

// The left edges are 40, 10 and 25, so the target is 10. The rectangle moves by 30, the circle not
// at all, and the polygon by 15 as a whole: its x values 25, 45 and 30 become 10, 30 and 15. The
// unselected rectangle reaches further left, at 0, but must not affect the target.
TEST(AlignObjects, LeftEdgesToTheLeastAndCentresToTheMiddle)
{
    Doc d;
    d.add("rect", "40,0,60,10");
    d.add("circle", "20,50,10");              // left edge 10
    d.add("poly", "25,5,45,90,30,30");
    d.add("rect", "0,0,5,5");                 // not selected
    d.selectedItems = {0, 1, 2};
    NoticeLog log(d);
    d.alignObjects(1);
    EXPECT_EQ(d.coords(0), QStringLiteral("10,0,30,10"));
    EXPECT_EQ(d.coords(1), QStringLiteral("20,50,10"));
    EXPECT_EQ(d.coords(2), QStringLiteral("10,5,30,90,15,30"));
    EXPECT_EQ(d.coords(3), QStringLiteral("0,0,5,5"));
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Align Left Edges"));
    EXPECT_TRUE(d.winModified);
    // One notice for the whole command, however many areas moved.
    EXPECT_EQ(log.notices, (QList<MapDocument::Changes>{MapDocument::Change::Areas | MapDocument::Change::Modified}));

    // Horizontal centres 10, 30 and 14 meet at 20.
    Doc c;
    c.add("rect", "0,0,20,10");
    c.add("rect", "20,40,40,60");
    c.add("circle", "14,100,4");
    c.selectedItems = {0, 1, 2};
    // The meeting point is halfway between the least and the greatest centre, (10 + 30) / 2 = 20,
    // not the average of the three, which would be 18.
    c.alignObjects(5);
    EXPECT_EQ(c.coords(0), QStringLiteral("10,0,30,10"));
    EXPECT_EQ(c.coords(1), QStringLiteral("10,40,30,60"));
    EXPECT_EQ(c.coords(2), QStringLiteral("20,100,4"));
    // One undo covers the whole command, not one area at a time.
    c.winUC.undo();
    EXPECT_EQ(c.coords(0), QStringLiteral("0,0,20,10"));
}

// Odd indexes align horizontally and even ones vertically. Edges go to the extreme one: left 10,
// top 0, right 90, bottom 140. Centres go midway between the outermost two: (20 + 70) / 2 = 45
// across and (10 + 120) / 2 = 65 down. The selection is unsorted on purpose, as its order must not
// matter.
TEST(AlignObjects, EveryMeasureReachesItsTargetOnItsOwnAxis)
{
    struct Case { int index; int target; };
    // Boxes x 10..30, 50..90, 20..40 (centres 20, 70, 30) and
    // y 100..140, 0..20, 60..80 (centres 120, 10, 70).
    const Case cases[] = {{1, 10}, {2, 0}, {3, 90}, {4, 140}, {5, 45}, {6, 65}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Doc d;
        d.add("rect", "10,100,30,140");
        d.add("poly", "50,0,90,20,70,10");
        d.add("circle", "30,70,10");
        d.selectedItems = {2, 0, 1};
        QList<int> other;
        const bool horizontal = c.index % 2 != 0;
        // Records an edge on the axis that must not move: the top for a horizontal alignment, the
        // left for a vertical one. It has to be read before aligning.
        for (int i = 0; i < 3; ++i)
            other << d.getRectPoint(i, horizontal ? Measure::Top : Measure::Left, false);
        d.alignObjects(c.index);
        for (int i = 0; i < 3; ++i) {
            // The cast relies on the command index and the Measure value being the same number, so
            // renumbering either one breaks this link.
            EXPECT_EQ(d.getRectPoint(i, static_cast<Measure>(c.index), false), c.target) << "area " << i;
            EXPECT_EQ(d.getRectPoint(i, horizontal ? Measure::Top : Measure::Left, false), other[i]) << "area " << i;
        }
        EXPECT_EQ(d.winUC.undoRedoWhat, MapDocument::alignCaption(c.index));
    }
}

// The least left edge here is 150. A search that started from the picture's width would stop at
// 100 and pull both areas there. Likewise the greatest right edge is -20, and a search starting
// from 0 would push the areas to the picture's edge.
TEST(AlignObjects, RangeComesFromTheAreasNotThePicture)
{
    // Areas wholly right of a 100 x 100 picture line up with the leftmost of
    // them, and areas left of it with the rightmost of them.
    Doc d(100, 100);
    d.add("rect", "200,0,220,10");
    d.add("rect", "150,20,160,30");
    d.add("rect", "-80,40,-50,50");
    d.add("rect", "-40,60,-20,70");
    d.selectedItems = {0, 1};
    d.alignObjects(1);
    EXPECT_EQ(d.coords(0), QStringLiteral("150,0,170,10"));
    d.selectedItems = {2, 3};
    d.alignObjects(3);
    EXPECT_EQ(d.coords(2), QStringLiteral("-50,40,-20,50"));
    EXPECT_EQ(d.coords(3), QStringLiteral("-40,60,-20,70"));
}

// The snapshot is taken whether or not an area moves, but the modified flag waits for a real
// change. Both left edges are already 10, so undo becomes enabled while the document stays
// unmodified.
TEST(AlignObjects, AlreadyAlignedTakesASnapshotButStaysUnmodified)
{
    Doc d;
    d.add("rect", "10,0,20,10");
    d.add("rect", "10,50,40,60");
    d.selectedItems = {0, 1};
    d.alignObjects(1);
    EXPECT_TRUE(d.winUC.enabled);
    EXPECT_FALSE(d.winModified);
    EXPECT_EQ(d.coords(1), QStringLiteral("10,50,40,60"));
}

// Index 1 moves one place forward, 2 to the front, 3 one place back and 4 to the back. Selected
// areas keep their order among themselves and do not pass each other: with 0 and 2 selected, a
// forward move leaves a0 in place and swaps a2 with a1. The selection afterwards holds the new
// indexes in ascending order, even where it began as 3, 1.
TEST(OrderMove, MovesTheSelectionAndKeepsItOnTheMovedAreas)
{
    struct Case { QList<int> selection; int index; const char *order; QList<int> after; };
    const Case cases[] = {
        {{1, 3}, 1, "a1 a0 a3 a2 a4", {0, 2}},
        {{3, 1}, 3, "a0 a2 a1 a4 a3", {2, 4}},
        {{3, 1}, 2, "a1 a3 a0 a2 a4", {0, 1}},
        {{1, 3}, 4, "a0 a2 a4 a1 a3", {3, 4}},
        {{0, 1}, 1, "a0 a1 a2 a3 a4", {0, 1}},     // already in front: no place changes
        {{0, 2}, 1, "a0 a2 a1 a3 a4", {0, 1}},
        {{3, 4}, 3, "a0 a1 a2 a3 a4", {3, 4}},
        {{0, 4}, 4, "a1 a2 a3 a0 a4", {3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << MapDocument::orderMoveCaption(c.index).toStdString()
                                        << " with " << c.selection.size() << " selected");
        Doc d;
        for (int i = 0; i < 5; ++i)
            d.add("rect", "0,0,10,10", qPrintable(QStringLiteral("a%1").arg(i)));
        d.selectedItems = c.selection;
        EXPECT_TRUE(d.orderMove(c.index));
        EXPECT_EQ(d.order(), QString::fromUtf8(c.order));
        EXPECT_EQ(d.selectedItems, c.after);
        // This holds even for the rows where no area changes place: the command still returns
        // true, sets the flag and names its undo step.
        EXPECT_TRUE(d.winModified);
        EXPECT_EQ(d.winUC.undoRedoWhat, MapDocument::orderMoveCaption(c.index));
        d.winUC.undo();
        EXPECT_EQ(d.order(), QStringLiteral("a0 a1 a2 a3 a4"));
    }
}

// With none or all selected there is nothing to move past, so the command returns false before it
// touches anything. No undo step or notice results, and the selection is not even sorted: 2, 0, 1
// stays as it was.
TEST(OrderMove, NothingAtAllWithNoneOrEverySelected)
{
    for (const QList<int> &sel : {QList<int>{}, QList<int>{2, 0, 1}}) {
        Doc d;
        for (int i = 0; i < 3; ++i)
            d.add("rect", "0,0,10,10", qPrintable(QStringLiteral("a%1").arg(i)));
        d.selectedItems = sel;
        NoticeLog log(d);
        // The four moves run on the same document, so the checks below show that none of them left
        // a trace.
        for (int index = 1; index <= 4; ++index)
            EXPECT_FALSE(d.orderMove(index));
        EXPECT_EQ(d.order(), QStringLiteral("a0 a1 a2"));
        EXPECT_EQ(d.selectedItems, sel);
        EXPECT_FALSE(d.winUC.enabled);
        EXPECT_FALSE(d.winModified);
        EXPECT_TRUE(log.notices.isEmpty());
    }
}

} // namespace

namespace {

// A circle is measured by its box, twice the radius: 15 gives 30 and 4 gives 8. For areas 0 and 1
// the widths are 20 and 30 and the heights 40 and 30, so the least width and the least height come
// from different areas.
TEST(BoundsSummary, MeasuresTheSelectedBoxes)
{
    Doc d(100, 100);
    d.add("rect", "0,0,20,40");
    d.add("circle", "50,50,15");
    d.add("rect", "0,0,500,30");          // wider than the picture
    d.add("circle", "10,10,4");

    d.selectedItems = {2};
    MapDocument::BoundsSummary b = d.boundsSummary();
    // A single area supplies both the least and the greatest value, and its width of 500 is not
    // cut to the picture's 100.
    EXPECT_EQ((QList<int>{b.minW, b.maxW, b.minH, b.maxH}), (QList<int>{500, 500, 30, 30}));
    EXPECT_FALSE(b.multiple);
    EXPECT_TRUE(b.askHeight);

    d.selectedItems = {0, 1};
    b = d.boundsSummary();
    EXPECT_EQ((QList<int>{b.minW, b.maxW, b.minH, b.maxH}), (QList<int>{20, 30, 30, 40}));
    EXPECT_TRUE(b.multiple);
    // One rectangle among the selected areas is enough for the height to be asked, even with a
    // circle beside it.
    EXPECT_TRUE(b.askHeight);

    d.selectedItems = {3, 1};               // only circles: the width alone is asked
    b = d.boundsSummary();
    EXPECT_EQ((QList<int>{b.minW, b.maxW}), (QList<int>{8, 30}));
    EXPECT_FALSE(b.askHeight);
}

} // namespace
