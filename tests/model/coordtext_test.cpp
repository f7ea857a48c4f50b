// Coordinate text: single values in pixels and percentages, and the
// normalized text of each shape.

#include "model/mapdocument.h"

#include <gtest/gtest.h>

namespace {

struct Doc : MapDocument {
    Doc(int w, int h) { imageW = w; imageH = h; }
};

TEST(CoordText, GetHTMLVal)
{
    struct Case { int w, h; const char *value; int n; int expected; };
    const Case cases[] = {
        {400, 300, "25%", 0, 75},        // radius: the smaller side
        {400, 300, "10%", 2, 30},        // y: the height
        {301, 300, "50%", 1, 151},       // 150.5 rounds away from zero
        {300, 300, "33.3%", 1, 100},     // divided by 100 first: 99.9 -> 100
        {400, 300, "-50%", 1, -200},
        {400, 300, "10 %", 1, 40},       // a blank before "%" still makes a percentage
        {400, 300, "10% ", 1, 10},       // a blank after it makes a pixel value
        {400, 300, "10.7", 1, 10},       // fraction dropped toward zero
        {400, 300, "-3.9", 1, -3},
        {400, 300, "12px", 1, 12},
        {400, 300, "abc", 2, 0},
        {400, 300, "", 3, 0},
        {400, 300, " 7", 1, 7},
        {400, 300, "99999999999", 1, 2147483647},   // saturates instead of overflowing
        {400, 300, "-99999999999", 2, -2147483647 - 1},
        {400, 300, "99999999999%", 1, 2147483647},
        // Whole numbers, which are read directly
        {400, 300, "007", 1, 7},
        {400, 300, "-0", 2, 0},
        {400, 300, "-", 1, 0},
        {400, 300, "+5", 1, 5},
        {400, 300, "999999999", 1, 999999999},
        {400, 300, "-2147483648", 1, -2147483647 - 1},
        {400, 300, "2147483648", 1, 2147483647},
        {400, 300, "1e3", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " n=" << c.n);
        EXPECT_EQ(Doc(c.w, c.h).getHTMLVal(QString::fromUtf8(c.value), c.n), c.expected);
    }
}

TEST(CoordText, SetHTMLValKeepsTheForm)
{
    struct Case { int w, h; const char *old; int n; int pixels; const char *expected; };
    const Case cases[] = {
        {500, 300, "10%", 1, 55, "11%"},
        {400, 300, "12", 2, 40, "40"},
        {400, 300, "12.5", 2, -7, "-7"},
        {300, 400, "5%", 0, 30, "10%"},       // radius base is the width here, the smaller side
        {8, 300, "0%", 1, 1, "13%"},          // 12.5 rounds up
        {8, 300, "0%", 1, -1, "-13%"},        // and -12.5 down
        {1000, 300, "10%", 1, 101, "10%"},    // a one-pixel step can vanish
        {400, 300, "33.3%", 2, 100, "33%"},   // always a whole percentage
        {400, 1, "1%", 2, 2147483647, "2147483647%"},  // saturates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.old << " n=" << c.n << " px=" << c.pixels);
        EXPECT_EQ(Doc(c.w, c.h).setHTMLVal(QString::fromUtf8(c.old), c.n, c.pixels),
                  QString::fromUtf8(c.expected));
    }
}

TEST(CoordText, PercentOfAnUnopenedPictureStaysANumber)
{
    // Sizes of 0 (no picture yet) must not divide by zero.
    Doc d(0, 0);
    EXPECT_EQ(d.getHTMLVal(QStringLiteral("50%"), 1), 1);
    EXPECT_EQ(d.setHTMLVal(QStringLiteral("5%"), 0, 3), QStringLiteral("300%"));
    EXPECT_EQ(d.setHTMLVal(QStringLiteral("5%"), 2, 0), QStringLiteral("0%"));
}

TEST(CoordText, GetHTMLCoords)
{
    struct Case { const char *coords; const char *shape; const char *expected; };
    const Case cases[] = {
        // rect
        {"30,40,10,20", "rect", "10,20,30,40"},
        {"10 20 30 40", "rect", "10,20,30,40"},
        {"10,20", "rect", "2,2,10,20"},            // start values take part in the ordering
        {"", "rect", "1,1,2,2"},
        {"5,5,5,5", "rect", "5,5,6,6"},
        {"10%,5,10%,9", "rect", "10%,5,11%,9"},
        {"10.50,20,30,40", "rect", "10.5,20,30,40"},
        {"60%,0,100,50", "rect", "100,0,60%,50"},   // 60% is 240 pixels: the texts change places
        {"10%,5,10,9", "rect", "10,5,10%,9"},       // "10" and "10%" are different texts
        {"10, 20, 30", "rect", "10,2,30,20"},       // blanks as commas would give 5 fields
        {"1,2,3,4,5,6", "rect", "1,2,3,4"},
        {"a,b,c,d", "rect", "0,0,1,1"},
        {"1,2,3,4", "RECT", "1,2,3,4"},
        {"3,4,1,2", "Rect", "1,2,3,4"},
        // circle
        {"50,50,0", "circle", "50,50,1"},
        {"50 50 20", "circle", "50,50,20"},
        {"", "circle", "0,0,1"},
        {"1,2,0%", "circle", "1,2,1%"},
        {"7,8", "circle", "7,8,1"},
        {"1,2,3,4", "circle", "1,2,3"},
        {"50,50,-5", "circle", "50,50,-5"},
        {"10%,20.0,3", "CIRCLE", "10%,20,3"},
        // poly
        {"1,2,3,4,5", "poly", "1,2,3,4"},
        {"1,2,3", "poly", "1,1"},
        {"5,7", "poly", "1,1"},
        {"", "poly", "1,1"},
        {"1 2 3 4", "poly", "1,1"},                // no blank fallback for polygons
        {"10%,20%,30,40", "poly", "10%,20%,30,40"},
        {"0,0,10,0,5,10", "poly", "0,0,10,0,5,10"},
        {" 1.50,2x,3,4%", "Poly", "1.5,2,3,4%"},
        {"-5,0,30,-40,7,8", "poly", "-5,0,30,-40,7,8"},     // whole numbers stay as they are
        {"007,-0,3,+4", "poly", "7,0,3,4"},                 // unless written otherwise
        {"1,2,,4", "poly", "1,2,0,4"},
        {"1,2,3,4 ", "poly", "1,2,3,4"},
        {"9999999999,1,2,3", "poly", "9999999999,1,2,3"},
        // anything else passes through
        {"1 ,2, x", "default", "1 ,2, x"},
        {"", "polygon", ""},
    };
    const Doc d(400, 300);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.shape << " " << c.coords);
        EXPECT_EQ(d.getHTMLCoords(QString::fromUtf8(c.coords), QString::fromUtf8(c.shape)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(CoordText, NormalizedTextIsStable)
{
    // What getHTMLCoords stores reads back to itself.
    const Doc d(400, 300);
    const char *shapes[] = {"rect", "circle", "poly"};
    const char *inputs[] = {"30,40,10,20", "5,5,5,5", "60%,0,100,50", "1,2,0%", "1,2,3,4,5", ""};
    for (const char *s : shapes)
        for (const char *in : inputs) {
            const QString once = d.getHTMLCoords(QString::fromUtf8(in), QString::fromUtf8(s));
            EXPECT_EQ(d.getHTMLCoords(once, QString::fromUtf8(s)), once) << s << " " << in;
        }
}

} // namespace
