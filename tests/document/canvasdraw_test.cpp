#include "document/canvas/canvasdraw.h"
#include "document/canvas/internal.h"
#include "model/mapdocument.h"

#include <QPainter>
#include <QThreadPool>

#include <atomic>
#include <vector>
#include <gtest/gtest.h>

namespace {

CaseDict area(const char *shape, const char *coords)
{
    CaseDict d;
    d.setValue(QStringLiteral("SHAPE"), QString::fromLatin1(shape));
    d.setValue(QStringLiteral("COORDS"), QString::fromLatin1(coords));
    return d;
}

QImage solid(int w, int h, QColor c)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

struct Canvas : ::testing::Test {
    MapDocument doc;
    QImage picture = solid(100, 100, QColor(0, 0, 255));
    canvasdraw::Look look; // default tint: 50, white

    void SetUp() override
    {
        doc.imageW = 100;
        doc.imageH = 100;
        doc.lastZoomVal = 100;
    }
    QImage backdrop() const
    {
        return canvasdraw::composeBackdrop(doc, picture, QSize(doc.z(100), doc.z(100)), look);
    }
    QImage live(const QImage &under) const
    {
        QImage out = under.convertToFormat(QImage::Format_RGB32);
        QPainter p(&out);
        canvasdraw::paintLiveLayer(p, doc, look);
        return out;
    }
};

// White at opacity (255 - 50) / 255 over blue.
const QColor kTintedBlue(205, 205, 255);

bool near(QColor a, QColor b, int tol = 2)
{
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol
           && std::abs(a.blue() - b.blue()) <= tol;
}

} // namespace

TEST_F(Canvas, BackdropWithoutAreasIsThePictureAtTheZoom)
{
    doc.lastZoomVal = 200;
    QImage pic(100, 100, QImage::Format_RGB32);
    pic.fill(Qt::red);
    pic.setPixelColor(0, 0, Qt::green);
    picture = pic;
    const QImage b = backdrop();
    ASSERT_EQ(b.size(), QSize(200, 200));
    // One picture pixel becomes a 2 x 2 block, unsmoothed.
    EXPECT_EQ(b.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(b.pixelColor(2, 2), QColor(Qt::red));
}

TEST_F(Canvas, AreasAreTintedAndOutlined)
{
    doc.attributes << area("rect", "10,10,50,50") << area("CIRCLE", "80,80,10") << area("Poly", "0,60,30,60,0,90");
    const QImage b = backdrop();
    EXPECT_TRUE(near(b.pixelColor(30, 30), kTintedBlue));       // rect interior
    EXPECT_EQ(b.pixelColor(10, 30), QColor(Qt::black));         // its left edge
    EXPECT_EQ(b.pixelColor(49, 30), QColor(Qt::black));         // its right edge, inside the box
    EXPECT_EQ(b.pixelColor(9, 30), QColor(0, 0, 255));          // outside
    EXPECT_EQ(b.pixelColor(50, 30), QColor(0, 0, 255));
    EXPECT_TRUE(near(b.pixelColor(80, 80), kTintedBlue));       // circle, any letter case
    EXPECT_EQ(b.pixelColor(70, 70), QColor(0, 0, 255));         // bounding box corner, outside the circle
    EXPECT_TRUE(near(b.pixelColor(5, 70), kTintedBlue));        // polygon
    EXPECT_EQ(b.pixelColor(25, 85), QColor(0, 0, 255));
}

TEST_F(Canvas, TintOpacityFollowsTheSetting)
{
    doc.attributes << area("rect", "10,10,50,50");
    struct Case {
        int dim;
        QColor inside;
    };
    const Case cases[] = {
        {0, QColor(255, 255, 255)},       // opaque tint
        {50, kTintedBlue},
        {255, QColor(0, 0, 255)},         // no tint at all
    };
    for (const Case &c : cases) {
        look.dimObjectsVal = c.dim;
        const QImage b = backdrop();
        EXPECT_TRUE(near(b.pixelColor(30, 30), c.inside)) << c.dim;
        EXPECT_EQ(b.pixelColor(10, 30), QColor(Qt::black)) << c.dim;
    }
    // Without anti-aliasing the outline is exact.
    look.dimObjectsVal = 255;
    const QImage b = backdrop();
    EXPECT_EQ(b.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(b.pixelColor(11, 11), QColor(0, 0, 255));
}

// The canvas blends tints itself, with the painter's arithmetic: over
// every value of every channel, at every opacity, in a few colours, a
// tinted rectangle is what the painter's fill makes of it.
TEST_F(Canvas, TintsBlendAsThePainterFills)
{
    doc.imageW = doc.imageH = 256;
    QImage pic(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            pic.setPixel(x, y, qRgb(x, y, (x * 3 + y) & 255));
    picture = pic;
    doc.attributes << area("rect", "0,0,256,256");
    const QRect inside(2, 2, 252, 252);   // the outline left out
    for (const QColor colour : {QColor(255, 255, 255), QColor(0, 0, 0), QColor(12, 200, 77)}) {
        for (int dim = 0; dim <= 254; ++dim) {
            look.dimObjectsVal = dim;
            look.dimObjectsColor = colour;
            QImage painted = pic;
            QColor tint = colour;
            tint.setAlpha(255 - dim);
            QPainter(&painted).fillRect(QRect(0, 0, 256, 256), tint);
            const QImage composed = canvasdraw::composeBackdrop(doc, picture, QSize(256, 256), look);
            ASSERT_EQ(composed.copy(inside), painted.copy(inside)) << dim << " " << colour.name().toStdString();
        }
    }
}

TEST_F(Canvas, FrontAreaIsDrawnLastAndTintsAccumulate)
{
    // Index 0 in front: its tint covers the back area's outline.
    doc.attributes << area("rect", "20,20,60,60") << area("rect", "10,10,40,40");
    look.dimObjectsVal = 0;
    look.dimObjectsColor = QColor(0, 255, 0);
    const QImage b = backdrop();
    EXPECT_EQ(b.pixelColor(39, 30), QColor(0, 255, 0)); // back outline under the front tint
    EXPECT_EQ(b.pixelColor(20, 30), QColor(Qt::black)); // front outline
    look.dimObjectsVal = 128;
    const QImage half = backdrop();
    // Where both cover, two layers of tint: greener than where one does.
    EXPECT_GT(half.pixelColor(30, 30).green(), half.pixelColor(15, 15).green());
}

TEST_F(Canvas, OrderNumbersOnlyWhenShown)
{
    doc.attributes << area("rect", "0,0,50,50") << area("rect", "50,50,100,100");
    look.dimObjectsVal = 255;
    auto redAround = [](const QImage &b, QPoint c) {
        int n = 0;
        for (int y = c.y() - 15; y <= c.y() + 6; ++y)
            for (int x = c.x() - 12; x <= c.x() + 12; ++x) {
                const QColor px = b.pixelColor(x, y);
                n += px.red() > 200 && px.blue() < 100;
            }
        return n;
    };
    EXPECT_EQ(redAround(backdrop(), {25, 25}), 0);
    doc.showObjectOrder = true;
    const QImage b = backdrop();
    EXPECT_GT(redAround(b, {25, 25}), 0);
    EXPECT_GT(redAround(b, {75, 75}), 0);
    // Baseline 5 below the centre: nothing red well below it.
    for (int x = 0; x < 50; ++x)
        EXPECT_FALSE(b.pixelColor(x, 33).red() > 200 && b.pixelColor(x, 33).blue() < 100) << x;
}

TEST_F(Canvas, LiveLayerDrawsSelectionAndHandles)
{
    doc.attributes << area("rect", "10,10,50,50") << area("circle", "80,30,10") << area("poly", "5,70,40,70,20,95");
    const QImage base = solid(100, 100, Qt::white);
    // Nothing selected: nothing drawn.
    EXPECT_EQ(live(base), base);

    doc.selectedItems = {0, 1, 2};
    doc.showSelSpots = false;
    QImage out = live(base);
    EXPECT_EQ(out.pixelColor(30, 10), QColor(127, 127, 127));  // grey 3-pixel outline
    EXPECT_EQ(out.pixelColor(30, 11), QColor(127, 127, 127));
    EXPECT_EQ(out.pixelColor(8, 8), QColor(Qt::white));        // no handles

    doc.showSelSpots = true;
    out = live(base);
    for (QPoint corner : {QPoint(10, 10), QPoint(50, 10), QPoint(10, 50), QPoint(50, 50),
                          QPoint(70, 20), QPoint(90, 40), // circle: on its bounding box
                          QPoint(5, 70), QPoint(40, 70), QPoint(20, 95)}) {
        EXPECT_EQ(out.pixelColor(corner - QPoint(2, 2)), QColor(Qt::black)) << corner.x() << "," << corner.y();
        EXPECT_EQ(out.pixelColor(corner + QPoint(2, 2)), QColor(Qt::black));
    }
    EXPECT_EQ(out.pixelColor(30, 30), QColor(Qt::white));
}

// A circle whose radius is written negative is tinted, outlined, framed
// and given its handles as the circle of the radius's magnitude.
TEST_F(Canvas, ACircleOfNegativeRadiusIsDrawnAsItsMagnitude)
{
    const auto drawn = [this](const char *coords) {
        doc.attributes = {area("circle", coords)};
        doc.selectedItems = {0};
        doc.showSelSpots = true;
        return live(backdrop());
    };
    for (int zoom : {100, 250}) {
        SCOPED_TRACE(zoom);
        doc.lastZoomVal = zoom;
        const QImage positive = drawn("50,40,20");
        EXPECT_TRUE(near(positive.pixelColor(doc.z(50), doc.z(40)), kTintedBlue));
        EXPECT_TRUE(drawn("50,40,-20") == positive);
    }
}

TEST_F(Canvas, MarqueeUnderTheOutlines)
{
    doc.currTool = Tool::Marquee;
    doc.marquee = QRect(20, 20, 40, 30);
    look.focusColor = QColor(255, 0, 255);
    const QImage out = live(solid(100, 100, Qt::white));
    EXPECT_EQ(out.pixelColor(40, 20), QColor(255, 0, 255));
    EXPECT_EQ(out.pixelColor(60, 35), QColor(255, 0, 255));
    EXPECT_EQ(out.pixelColor(40, 35), QColor(Qt::white));
}

TEST_F(Canvas, BackdropTooLargeIsRefused)
{
    EXPECT_TRUE(canvasdraw::backdropFits(QSize(4000, 4000)));
    EXPECT_FALSE(canvasdraw::backdropFits(QSize(60000, 60000)));
    EXPECT_TRUE(canvasdraw::composeBackdrop(doc, picture, QSize(60000, 60000), look).isNull());
}

TEST_F(Canvas, FillRuleOfAreasIsEvenOdd)
{
    // A self-crossing star: its centre is outside under the even-odd rule.
    const QPainterPath star = canvasdraw::areaPath(
        QStringLiteral("poly"), {50, 0, 79, 90, 2, 35, 98, 35, 21, 90});
    EXPECT_TRUE(star.contains(QPointF(50, 10)));
    EXPECT_FALSE(star.contains(QPointF(50, 50)));
}

TEST_F(Canvas, TilesShowTheSameBackdropAsOnePicture)
{
    doc.lastZoomVal = 250;
    QImage pic(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            pic.setPixelColor(x, y, QColor(x * 2, y * 2, (x * y) % 256));
    picture = pic;
    doc.showObjectOrder = true;
    doc.attributes << area("rect", "10,10,50,50") << area("circle", "80,80,15") << area("poly", "0,60,99,60,40,99");
    const QSize canvas(250, 250);
    const QImage whole = canvasdraw::composeBackdrop(doc, picture, canvas, look);
    canvasdraw::TiledBackdrop tiles;
    tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
    // Parts that straddle tile borders, and the whole canvas.
    for (const QRect &r : {QRect(200, 180, 50, 70), QRect(0, 0, 250, 250), QRect(3, 240, 247, 10)})
        EXPECT_EQ(tiles.render(r), whole.copy(r)) << r.x() << "," << r.y();
    // The scene is what the document was at the full paint.
    doc.attributes.clear();
    EXPECT_EQ(tiles.render(QRect(0, 0, 250, 250)), whole);
}

TEST_F(Canvas, TilesKeptStayBoundedAtAnyZoom)
{
    // 3000 x 2000 pixels at 999%: a canvas of about 600 million pixels.
    doc.imageW = 3000;
    doc.imageH = 2000;
    doc.lastZoomVal = 999;
    doc.attributes << area("rect", "0,0,3000,2000");
    const QSize canvas(doc.z(3000), doc.z(2000));
    ASSERT_EQ(canvas, QSize(29970, 19980));
    EXPECT_TRUE(canvasdraw::canvasFits(canvas));
    EXPECT_FALSE(canvasdraw::canvasFits(QSize(20000000, 10)));
    canvasdraw::TiledBackdrop tiles;
    tiles.setScene(canvasdraw::makeScene(doc, solid(3000, 2000, Qt::blue), canvas, look));
    QImage window(1585, 1185, QImage::Format_RGB32);
    for (int step = 0; step < 40; ++step) {
        const QRect visible(QPoint(step * 700, step * 480), window.size());
        QPainter p(&window);
        p.translate(-visible.topLeft());
        tiles.draw(p, visible);
        p.end();
        EXPECT_LE(tiles.tilesKept(), canvasdraw::TiledBackdrop::kMaxTiles);
    }
    // The last part drawn shows the tinted picture.
    EXPECT_TRUE(near(window.pixelColor(800, 600), kTintedBlue));
}

// The canvas's jobs run each exactly once, on few or many threads, and a
// call returns as soon as they are done: helpers that start after that
// find nothing to do and touch nothing of the call's.
TEST(CanvasThreads, InParallelRunsEveryJobOnce)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (int limit : {1, 2, threads}) {
        pool->setMaxThreadCount(limit);
        for (int round = 0; round < 300; ++round) {
            const qsizetype count = round % 17;
            std::vector<std::atomic<int>> runs(size_t(count) + 1);
            canvasdraw::inParallel(count, [&runs](qsizetype i) { runs[size_t(i)].fetch_add(1); });
            for (qsizetype i = 0; i < count; ++i)
                ASSERT_EQ(runs[size_t(i)].load(), 1) << "job " << i << " of " << count << " on " << limit;
            ASSERT_EQ(runs[size_t(count)].load(), 0);
        }
    }
    pool->setMaxThreadCount(threads);
    pool->waitForDone();
}
