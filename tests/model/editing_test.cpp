// Moving areas and Set Bounds.

#include "common/notices.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks how moving and resizing rewrite the COORDS text of areas. A test adds areas straight to
// the attribute list, so setup goes through no editing command, then calls moveObjects with
// explicit indexes or setBounds on the current selection. The resulting text is compared exactly,
// because both commands work in pixels but must keep each value's form, pixel or percentage. The
// modified flag, the undo state and the logged notices show whether a call counted as an edit.
struct Doc : MapDocument {
    Doc(int w, int h) { imageW = w; imageH = h; lastZoomVal = 100; }
    int add(const char *shape, const char *coords)
    {
        attributes.append(CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                                   {QStringLiteral("COORDS"), QString::fromUtf8(coords)},
                                   {QStringLiteral("HREF"), QStringLiteral("a.html")}});
        // The index of the area just added, which the tests pass to moveObjects or put in
        // selectedItems.
        return int(attributes.size()) - 1;
    }
    QString coords(int i) const { return attributes[i].value(u"COORDS"); }
};

TEST(MoveObjects, KeepsEachValuesForm)
{
    struct Case { const char *shape; const char *coords; int dx, dy; const char *expected; };
    // The picture is 1000 by 1000, so one percent is ten pixels and small moves can vanish in
    // rounding: 10% plus 1 is 101 pixels, written as 10%, while plus 5 is 105, or 10.5%, written
    // as 11%. A value is rewritten even when its own offset is 0: 10.4% becomes 10%. Pixel values
    // lose their fraction before the offset is added, so 1.5 moved by 2 gives 3.
    const Case cases[] = {
        {"rect", "10,10.4%,20,20", 3, 0, "13,10%,23,20"},   // re-expressed as a whole percent
        {"circle", "10,10,5%", 2, 3, "12,13,5%"},            // the radius is copied as stored
        {"circle", "10,10,5.5,9", -2, 0, "8,10,5.5"},
        {"poly", "1,2,3", 1, 1, "2,3,4"},                    // an odd last value moves as an x
        {"rect", "10.7,5,20,9,99", 1, 1, "11,6,21,10"},
        {"rect", "10%,5", 1, 0, "10%,5,1,0"},                // missing values read 0
        {"rect", "10%,0,20%,10", 1, 0, "10%,0,20%,10"},      // 101 pixels is still 10%
        {"rect", "10%,0,20%,10", 5, 0, "11%,0,21%,10"},
        {"RECT", "1,2,3,4", -10, -10, "-9,-8,-7,-6"},         // no clamping to the picture
        {"poly", "10%,20%,30,40", 0, 10, "10%,21%,30,50"},
        {"poly", "007,-0,1.5,4%,x,,-3", 2, -1, "9,-1,3,4%,2,-1,-1"},
        {"poly", "2147483647,-2147483648,9999999999,-9", 1, -1, "2147483647,-2147483648,2147483647,-10"},
        {"default", "1,2,3,4", 5, 5, "1,2,3,4"},
        {"rect", "2147483647,0,10,-2147483648", 1, -1, "2147483647,-1,11,-2147483648"},   // saturates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.coords << " by " << c.dx << "," << c.dy);
        Doc d(1000, 1000);
        const int i = d.add(c.shape, c.coords);
        d.moveObjects(c.dx, c.dy, {i});
        EXPECT_EQ(d.coords(i), QString::fromUtf8(c.expected));
        // The record keeps its other keys in their order.
        EXPECT_EQ(d.attributes[i].keys(), (QStringList{"SHAPE", "COORDS", "HREF"}));
        EXPECT_TRUE(d.winModified);
    }
}

TEST(MoveObjects, LongPolygonMovesEveryValue)
{
    // Thousands of values, whole numbers with a percentage now and then.
    QStringList in, want;
    for (int k = 1; k <= 3001; ++k) {
        // Each multiple of 100 is even and so a y value: 50% is 500 pixels, and 498 after the
        // move, which rounds back to 50%. That is why the expected text is the same as the input
        // here.
        const bool percent = k % 100 == 0;
        in << (percent ? QStringLiteral("50%") : QString::number(k * 37));
        // Counting from 1, odd positions are x values and move by 1, even ones are y values and
        // move by -2: 37 becomes 38 and 74 becomes 72. The count of 3001 leaves an unpaired x at
        // the end, which must move too.
        want << (percent ? QStringLiteral("50%") : QString::number(k * 37 + (k % 2 ? 1 : -2)));
    }
    Doc d(1000, 1000);
    // The temporary UTF-8 bytes live until the end of this statement, which is long enough because
    // add makes a QString from them.
    const int i = d.add("poly", in.join(u',').toUtf8().constData());
    d.moveObjects(1, -2, {i});
    EXPECT_EQ(d.coords(i), want.join(u','));
}

TEST(MoveObjects, MovesOnlyTheListedAreas)
{
    Doc d(1000, 1000);
    d.add("rect", "0,0,10,10");
    d.add("rect", "0,0,10,10");
    d.add("circle", "5,5,5");
    // The list is unsorted and skips area 1, whose coordinates equal those of area 0, so only its
    // index can keep it in place.
    d.moveObjects(1, 2, {2, 0});
    EXPECT_EQ(d.coords(0), QStringLiteral("1,2,11,12"));
    EXPECT_EQ(d.coords(1), QStringLiteral("0,0,10,10"));
    EXPECT_EQ(d.coords(2), QStringLiteral("6,7,5"));
}

TEST(MoveObjects, ZeroOffsetDoesNothingAndEmptyListOnlyMarksModified)
{
    Doc d(1000, 1000);
    // The fraction is there to reveal any rewriting: a real move would turn 10.5 into a whole
    // number, so unchanged text shows that a zero offset leaves the value unparsed.
    const int i = d.add("rect", "10.5,0,20,10");
    NoticeLog log(d);
    d.moveObjects(0, 0, {i});
    EXPECT_EQ(d.coords(i), QStringLiteral("10.5,0,20,10"));
    EXPECT_FALSE(d.winModified);
    EXPECT_TRUE(log.notices.isEmpty());

    d.moveObjects(1, 0, {});
    EXPECT_EQ(d.coords(i), QStringLiteral("10.5,0,20,10"));
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(log.count(MapDocument::Change::Modified), 1);
}

TEST(SetBounds, ResizesEachShapeAboutItsCentre)
{
    // The wanted size w by h is in pixels, and 0 leaves that dimension alone. A circle has only
    // one size, so its radius comes from the smaller positive one.
    struct Case { const char *shape; const char *coords; int w, h; const char *expected; };
    // The centre stays and the edges move around it. For 10%,10,20%,20 in a picture 400 wide, x
    // runs from 40 to 80 with its centre at 60; a width of 80 gives 20 to 100, written as 5% and
    // 25%. Polygon points are scaled about the middle of their extent: x from 10 to 20 widened to
    // 20 becomes 5 to 25. Results may be negative, as nothing is clamped to the picture.
    const Case cases[] = {
        {"rect", "10,10,30,20", 10, 0, "15,10,25,20"},
        {"rect", "10,10,30,20", 0, 30, "10,0,30,30"},
        {"rect", "10,10,30,20", 40, 30, "0,0,40,30"},
        {"rect", "10,10,30,20", 5, 0, "17,10,22,20"},        // odd width: the extra pixel goes left
        {"rect", "10,10,30,20", 0, 5, "10,12,30,17"},        // odd height: the extra pixel goes up
        {"rect", "10%,10,20%,20", 80, 0, "5%,10,25%,20"},    // 20..100 pixels as whole percents
        {"circle", "50,50,10", 30, 20, "50,50,10"},         // half the smaller size
        {"circle", "50,50,10", 30, 0, "50,50,15"},
        {"circle", "50,50,10", 0, 40, "50,50,20"},
        {"circle", "50,50,10", 15, 0, "50,50,8"},           // 7.5 rounds up
        {"circle", "100,100,5%", 60, 0, "100,100,10%"},     // percent of the smaller side (300)
        {"poly", "10,10,20,10,20,20", 20, 0, "5,10,25,10,25,20"},
        {"poly", "10,10,20,10,20,20", 20, 40, "5,-5,25,-5,25,35"},
        {"poly", "0,0,10%,0,10%,10%", 80, 0, "-20,0,15%,0,15%,10%"},
        {"default", "1,2,3", 40, 40, "1,2,3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.coords << " to " << c.w << "x" << c.h);
        Doc d(400, 300);
        d.add("rect", "1,1,2,2");                // not selected: stays as it is
        const int i = d.add(c.shape, c.coords);
        // setBounds takes no indexes and works on the selection, so the first rectangle, left out
        // here, must keep its text.
        d.selectedItems = {i};
        d.setBounds(c.w, c.h);
        EXPECT_EQ(d.coords(i), QString::fromUtf8(c.expected));
        EXPECT_EQ(d.coords(0), QStringLiteral("1,1,2,2"));
        EXPECT_EQ(d.selectedItems, QList<int>{i});
        EXPECT_TRUE(d.winModified);
        EXPECT_TRUE(d.winUC.enabled);
        EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Set Bounds"));
    }
}

// Points that all share one x or one y have no extent to scale from, so that dimension must stay
// even when a size is given for it. In the second case y runs from 0 to 40 about 20, and a height
// of 10 scales it by a quarter to 15, 20 and 25, while every x stays 10.
TEST(SetBounds, PolygonWithoutExtentKeepsThatDimension)
{
    struct Case { const char *coords; int w, h; const char *expected; };
    const Case cases[] = {
        {"1,1", 50, 50, "1,1"},                                // the stand-in point
        {"10,0,10,20,10,40", 30, 10, "10,15,10,20,10,25"},     // no width: only the height scales
        {"0,5,20,5,40,5", 10, 30, "15,5,20,5,25,5"},           // no height: only the width scales
        {"7,7,7,7", 9, 9, "7,7,7,7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coords);
        Doc d(400, 300);
        const int i = d.add("poly", c.coords);
        d.selectedItems = {i};
        d.setBounds(c.w, c.h);
        EXPECT_EQ(d.coords(i), QString::fromUtf8(c.expected));
    }
}

TEST(SetBounds, NoSizeDoesNothing)
{
    Doc d(400, 300);
    const int i = d.add("rect", "10,10,30,20");
    d.selectedItems = {i};
    // The undo caption is remembered first, so the check needs no assumption about its initial
    // text.
    const QString caption = d.winUC.text;
    NoticeLog log(d);
    // None of these pairs has a positive size. The rounds share one document, so a change made by
    // one of them would also show in the next.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{-5, 0}, std::pair{-1, -1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        d.setBounds(w, h);
        EXPECT_EQ(d.coords(i), QStringLiteral("10,10,30,20"));
        EXPECT_FALSE(d.winUC.enabled);
        EXPECT_EQ(d.winUC.text, caption);
        EXPECT_FALSE(d.winModified);
        EXPECT_TRUE(log.notices.isEmpty());
    }
}

TEST(SetBounds, NegativeSizeKeepsThatDimension)
{
    Doc d(400, 300);
    const int r = d.add("rect", "10,10,30,20");
    const int c = d.add("circle", "50,50,10");
    d.selectedItems = {r, c};
    // The negative width must be ignored, not taken as the smaller size: the circle's radius
    // becomes 15, half of the height 30, and the rectangle grows only in height, about its middle
    // at y 15.
    d.setBounds(-8, 30);
    EXPECT_EQ(d.coords(r), QStringLiteral("10,0,30,30"));
    EXPECT_EQ(d.coords(c), QStringLiteral("50,50,15"));
}

TEST(SetBounds, MixedSelectionIsOneUndoStep)
{
    Doc d(400, 300);
    d.add("rect", "10,10,30,20");
    d.add("circle", "50,50,10");
    d.add("poly", "10,10,20,10,20,20");
    d.add("rect", "0,0,5,5");
    d.selectedItems = {2, 0, 1};
    // Made after the setup, so that the list compared below holds just what setBounds reports. The
    // expected notice has no Selection flag, because resizing leaves the selection as it was.
    NoticeLog log(d);
    d.setBounds(40, 0);
    EXPECT_EQ(d.coords(0), QStringLiteral("0,10,40,20"));
    EXPECT_EQ(d.coords(1), QStringLiteral("50,50,20"));
    EXPECT_EQ(d.coords(2), QStringLiteral("-5,10,35,10,35,20"));
    EXPECT_EQ(d.coords(3), QStringLiteral("0,0,5,5"));
    EXPECT_EQ(d.selectedItems, (QList<int>{2, 0, 1}));
    // Three areas resized and moved back to their centres: one notice.
    EXPECT_EQ(log.notices, (QList<MapDocument::Changes>{MapDocument::Change::Areas | MapDocument::Change::Modified}));

    // A single undo must restore all three shapes, though each was resized by a different rule.
    d.winUC.undo();
    EXPECT_EQ(d.coords(0), QStringLiteral("10,10,30,20"));
    EXPECT_EQ(d.coords(1), QStringLiteral("50,50,10"));
    EXPECT_EQ(d.coords(2), QStringLiteral("10,10,20,10,20,20"));
    EXPECT_EQ(d.coords(3), QStringLiteral("0,0,5,5"));
}

} // namespace
