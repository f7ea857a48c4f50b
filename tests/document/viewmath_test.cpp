#include "document/viewmath.h"
#include "platform/showntext.h"

#include <gtest/gtest.h>

using namespace viewmath;

TEST(ViewMath, ZoomInAndOutSteps)
{
    struct Case {
        int v, in;
        std::optional<int> out;
    };
    const Case cases[] = {
        {10, 20, std::nullopt}, {11, 20, 10}, {20, 30, 10}, {100, 110, 90}, {105, 110, 100},
        {985, 990, 980},        {990, 999, 980}, {999, 999, 990},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zoomInValue(c.v), c.in) << c.v;
        EXPECT_EQ(zoomOutValue(c.v), c.out) << c.v;
    }
}

TEST(ViewMath, ZoomText)
{
    EXPECT_EQ(zoomOfText(QStringLiteral("250%")), 250);
    EXPECT_EQ(zoomOfText(QStringLiteral("050")), 50);
    EXPECT_EQ(zoomOfText(QString()), 0);
    EXPECT_EQ(zoomText(75), QStringLiteral("75%"));
}

TEST(ViewMath, ScrollBarRangesAndSteps)
{
    struct Case {
        QSize canvas, content;
        int zoom;
        int hMax, vMax, line, page;
    };
    const Case cases[] = {
        {{200, 100}, {300, 115}, 100, 0, 0, 1, 10},
        {{1000, 800}, {600, 400}, 100, 415, 415, 1, 10},
        {{2500, 2000}, {600, 400}, 250, 1915, 1615, 3, 25},
        {{285, 85}, {300, 100}, 25, 0, 0, 1, 3},
        {{286, 86}, {300, 100}, 100, 1, 1, 1, 10},
        // A window larger than its canvas allows never gives a negative maximum.
        {{400, 300}, {900, 900}, 100, 0, 0, 1, 10},
    };
    for (const Case &c : cases) {
        const ScrollSetup s = scrollSetup(c.canvas, c.content, c.zoom);
        EXPECT_EQ(s.hMax, c.hMax) << c.canvas.width();
        EXPECT_EQ(s.vMax, c.vMax) << c.canvas.height();
        EXPECT_EQ(s.lineStep, c.line);
        EXPECT_EQ(s.pageStep, c.page);
    }
}

TEST(ViewMath, NewWindowsCascadeWithinTheFreeArea)
{
    const QSize smallest(320, 260);
    struct Case {
        QRect available;
        std::optional<QPoint> previous;
        QPoint place;
    };
    const Case cases[] = {
        // The first document: the free area's corner, wherever the panels are.
        {QRect(0, 0, 1024, 768), std::nullopt, QPoint(0, 0)},
        {QRect(64, 32, 960, 736), std::nullopt, QPoint(64, 32)},
        {QRect(1100, 200, 800, 600), std::nullopt, QPoint(1100, 200)},
        // The others 20 pixels right of and below the frame in front.
        {QRect(64, 32, 960, 736), QPoint(64, 32), QPoint(84, 52)},
        {QRect(1100, 200, 800, 600), QPoint(1500, 300), QPoint(1520, 320)},
        // Up to where the smallest frame still fits, edge to edge ...
        {QRect(0, 0, 1024, 768), QPoint(684, 488), QPoint(704, 508)},
        // ... then the cascade starts again at the corner.
        {QRect(0, 0, 1024, 768), QPoint(685, 100), QPoint(0, 0)},
        {QRect(0, 0, 1024, 768), QPoint(100, 489), QPoint(0, 0)},
        // A frame the user pulled partly off the free area.
        {QRect(64, 32, 960, 736), QPoint(20, 100), QPoint(64, 32)},
        {QRect(64, 32, 960, 736), QPoint(100, -40), QPoint(64, 32)},
    };
    for (const Case &c : cases) {
        const QPoint at = newWindowPlace(c.previous, smallest, c.available);
        EXPECT_EQ(at, c.place) << c.available.x() << "," << c.available.y() << " after "
                               << (c.previous ? c.previous->x() : -1) << "," << (c.previous ? c.previous->y() : -1);
        EXPECT_TRUE(c.available.contains(QRect(at, smallest)));
    }
}

TEST(ViewMath, WindowFitsZoomedPictureAndScreen)
{
    // Small picture: the window keeps its minimum size, and may not grow.
    WindowFit f = fitWindow({100, 50}, {20, 40}, QRect(0, 0, 1280, 1024));
    EXPECT_EQ(f.size, QSize(300, 100));
    EXPECT_EQ(f.maximum, QSize(300, 100));
    // Too wide for the room right of the window.
    f = fitWindow({2000, 1500}, {20, 40}, QRect(0, 0, 1280, 1024));
    EXPECT_EQ(f.size.width(), 1280 - 20 - 335);
    EXPECT_EQ(f.size.height(), 1024 - 40 - 45);
    EXPECT_EQ(f.maximum, QSize(2015, 1515));
    // Fits: the picture plus the scroll bars' strips.
    f = fitWindow({500, 300}, {20, 40}, QRect(0, 0, 1280, 1024));
    EXPECT_EQ(f.size, QSize(515, 315));
    // A window far right on the screen keeps its minimum size.
    f = fitWindow({2000, 1500}, {1200, 900}, QRect(0, 0, 1280, 1024));
    EXPECT_EQ(f.size, QSize(300, 100));
}

TEST(ViewMath, AutoScrollNearEdges)
{
    const QSize content(400, 300);
    const QPoint max(500, 500);
    struct Case {
        QPoint pointer, scroll, expected;
    };
    const Case cases[] = {
        {{3, 100}, {0, 0}, {0, 0}},          // clamped at 0
        {{53, 100}, {50, 0}, {45, 0}},       // within 10 of the left edge
        {{100, 105}, {0, 100}, {0, 100}},    // 5 below the top edge: nothing
        {{100, 99}, {0, 100}, {0, 95}},      // 1 above it
        {{390, 100}, {0, 0}, {5, 0}},        // over the vertical scroll bar
        {{100, 290}, {0, 0}, {0, 5}},        // past the bottom
        {{900, 100}, {498, 0}, {500, 0}},    // stops at the maximum
    };
    for (const Case &c : cases)
        EXPECT_EQ(autoScroll(c.pointer, c.scroll, max, content), c.expected)
            << c.pointer.x() << "," << c.pointer.y();
}

TEST(ViewMath, ControlsFollowTheWindowSize)
{
    Layout l = layoutFor({411, 325});
    EXPECT_EQ(l.hScroll, QRect(50, 310, 346, 16));
    EXPECT_EQ(l.vScroll, QRect(396, 0, 16, 311));
    EXPECT_EQ(l.zoomVal, QRect(0, 310, 50, 15));
    l = layoutFor({600, 200});
    EXPECT_EQ(l.hScroll, QRect(50, 185, 535, 16));
    EXPECT_EQ(l.vScroll, QRect(585, 0, 16, 186));
    EXPECT_EQ(l.zoomVal, QRect(0, 185, 50, 15));
}

TEST(ViewMath, TitlesAndMapNames)
{
    const QString u = QStringLiteral("untitled");
    EXPECT_EQ(windowTitle("nav", "", "/x/index.html", u), QStringLiteral("nav (index.html)"));
    EXPECT_EQ(windowTitle("nav", "", "", u), QStringLiteral("nav"));
    EXPECT_EQ(windowTitle("", "", "", u), QStringLiteral("[untitled]"));
    EXPECT_EQ(windowTitle("", " 2", "", u), QStringLiteral("[untitled 2]"));
    EXPECT_EQ(windowTitle("", "", "/p/page.html", u), QStringLiteral("[untitled] (page.html)"));
    // A name of millions of characters, read from a page, and a file name
    // beyond the most a title shows: their heads and tails.
    const QString name(8'000'000, u'n'), file = QString(300, u'f') + QStringLiteral(".html");
    EXPECT_EQ(windowTitle(name, "", "/p/" + file, u),
              showntext::shortened(name) + " (" + showntext::shortened(file) + ")");

    EXPECT_EQ(mapNameFromFile("photo.large.jpg"), QStringLiteral("photo.large"));
    EXPECT_EQ(mapNameFromFile("photo.png"), QStringLiteral("photo"));
    EXPECT_EQ(mapNameFromFile("gif"), QString());
    EXPECT_EQ(mapNameFromFile(".png"), QString());
}
