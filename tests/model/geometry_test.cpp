// Area geometry: zoom conversions, view figures and bounding boxes.

#include "model/mapdocument.h"

#include <gtest/gtest.h>

namespace {

// A document with just the state these calculations need: the picture size, which percent values
// are taken from, the zoom in percent, and a list of areas. Setting the fields directly means no
// window or zoom command is involved.
struct Doc : MapDocument {
    Doc(int w, int h, int zoom) { imageW = w; imageH = h; lastZoomVal = zoom; }
    // The new area goes to the end of the list, so the returned index is the one getRectPoint
    // takes for it.
    int add(const char *shape, const char *coords)
    {
        attributes.append(CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                                   {QStringLiteral("COORDS"), QString::fromUtf8(coords)}});
        return int(attributes.size()) - 1;
    }
};

// z scales picture pixels to canvas pixels, unz goes back, and each rounds to a whole number by
// itself.
TEST(Geometry, ZoomConversions)
{
    struct Case { int zoom; int v; int zv; int unzv; };
    // Halves round away from zero on both sides: at 150, 3 gives 4.5 and so 5, and -3 gives -5.
    // The last row divides the lowest int by 0.1, and unz stays at that limit instead of wrapping.
    const Case cases[] = {
        {100, 37, 37, 37},
        {100, -5, -5, -5},
        {150, 3, 5, 2},      // 4.5 rounds up; 3 / 1.5 = 2
        {150, -3, -5, -2},
        {50, 3, 2, 6},
        {50, 1, 1, 2},
        {33, 1, 0, 3},
        {999, 2147483647, 2147483647, 214963328},   // saturates
        {10, -2147483647 - 1, -214748365, -2147483647 - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " v " << c.v);
        const Doc d(400, 300, c.zoom);
        EXPECT_EQ(d.z(c.v), c.zv);
        EXPECT_EQ(d.unz(c.v), c.unzv);
    }
    // A picture pixel need not survive the round trip.
    const Doc d33(400, 300, 33);
    // At 33%, z(1) is 0.33 and rounds to 0, from which unz can only return 0.
    EXPECT_EQ(d33.unz(d33.z(1)), 0);
}

TEST(Geometry, ZoomBeforeTheFirstIsAppliedIsActualSize)
{
    // lastZoomVal is 0 until the window applies its first zoom; the view
    // then shows 100%, and nothing divides by zero.
    const Doc d(400, 300, 0);
    EXPECT_EQ(d.z(25), 25);
    EXPECT_EQ(d.unz(25), 25);
}

// Rectangles and circles give left, top, width and height in canvas pixels; a polygon gives its
// scaled points as a flat list.
TEST(Geometry, GetTivCoords)
{
    struct Case { int w, h, zoom; const char *shape; const char *coords; QList<int> expected; };
    // A circle's width is twice its zoomed radius: at 33%, radius 1 becomes 0 and so does the
    // width, though z(11) - z(9) would be 1.
    const Case cases[] = {
        {400, 300, 100, "rect", "10,20,10,20", {10, 20, 1, 1}},        // raised to 1
        {400, 300, 150, "rect", "1,1,2,2", {2, 2, 1, 1}},              // z(2) - z(1), not z(1)
        {400, 300, 150, "rect", "10,20,31,25", {15, 30, 32, 8}},
        {400, 300, 100, "RECT", "10%,10%,20%,20%", {40, 30, 40, 30}},
        {400, 300, 100, "rect", "10,20", {10, 20, 1, 1}},              // missing values read 0
        {400, 300, 200, "circle", "50,50,10", {80, 80, 40, 40}},
        {300, 200, 100, "circle", "50,50,10%", {30, 30, 40, 40}},      // 10% of the smaller side
        {400, 300, 33, "circle", "10,10,1", {3, 3, 0, 0}},             // no minimum for circles
        {400, 300, 200, "circle", "50,50,-10", {80, 80, 40, 40}},      // a negative radius spans its magnitude
        {300, 200, 100, "circle", "50,50,-10%", {30, 30, 40, 40}},
        {400, 300, 100, "poly", "1,2,3,4,5", {1, 2, 3, 4}},
        {400, 300, 50, "Poly", "10,10%,30,40", {5, 15, 15, 20}},
        {400, 300, 100, "poly", "", {}},
        {400, 300, 100, "default", "1,2,3,4", {}},
        {400, 300, 100, "rect", "-2147483648,0,2147483647,1", {-2147483647 - 1, 0, 2147483647, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.coords << " at " << c.zoom);
        const Doc d(c.w, c.h, c.zoom);
        EXPECT_EQ(d.getTivCoords(QString::fromUtf8(c.coords), QString::fromUtf8(c.shape)), c.expected);
    }
}

TEST(Geometry, GetRectPoint)
{
    // The expected figures stand in the order left, top, right, bottom, centre x, centre y.
    struct Case { int zoom; bool zoomed; const char *shape; const char *coords; int expected[6]; };
    // Zoomed circles scale centre and radius separately: at 150, centre 10 becomes 15 and radius 3
    // becomes 5, so left is 10, while z(7) would be 11. In the last row the width exceeds an int,
    // yet the centre must still come out as 0.
    const Case cases[] = {
        {100, false, "rect", "10,20,31,40", {10, 20, 31, 40, 21, 30}},     // 10 + round(10.5)
        {100, false, "circle", "50,60,10%", {30, 40, 70, 80, 50, 60}},     // radius 10% of 200
        {100, false, "poly", "0,0,10,0,5,8,99", {0, 0, 10, 8, 5, 4}},     // odd last value ignored
        {100, false, "poly", "5,5,-3,9,7,-1", {-3, -1, 7, 9, 2, 4}},
        {100, false, "default", "1,2,3,4", {0, 0, 0, 0, 0, 0}},
        {150, true, "rect", "10,10,21,21", {15, 15, 32, 32, 24, 24}},
        {150, true, "circle", "10,10,3", {10, 10, 20, 20, 15, 15}},
        {150, false, "circle", "10,10,3", {7, 7, 13, 13, 10, 10}},
        {100, false, "circle", "50,60,-10%", {30, 40, 70, 80, 50, 60}},   // a negative radius, as its magnitude
        {150, true, "circle", "10,10,-3", {10, 10, 20, 20, 15, 15}},
        {200, true, "poly", "1,2,3,4%", {2, 4, 6, 16, 4, 10}},
        {100, false, "rect", "-2147483648,0,2147483647,10", {-2147483647 - 1, 0, 2147483647, 10, 0, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.coords << (c.zoomed ? " zoomed" : ""));
        Doc d(300, 200, c.zoom);
        const int i = d.add(c.shape, c.coords);
        // Measure values run from 1 to 6, hence the minus one when indexing expected.
        for (int what = 1; what <= 6; ++what)
            EXPECT_EQ(d.getRectPoint(i, static_cast<Measure>(what), c.zoomed), c.expected[what - 1]) << "what " << what;
    }
}

TEST(Geometry, GetRectPointOutsideTheListIsZero)
{
    Doc d(300, 200, 100);
    d.add("rect", "10,20,30,40");
    // With one area in the list, 1 is the first index past its end. None of its coordinates is 0,
    // so a 0 cannot have been read from it.
    EXPECT_EQ(d.getRectPoint(1, Measure::Left, false), 0);
    EXPECT_EQ(d.getRectPoint(-1, Measure::Right, true), 0);
}

} // namespace
