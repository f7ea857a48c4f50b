// Repainting only what an edit changed must show exactly what a repaint of
// everything shows: the backdrop's tiles mended after each edit against a
// backdrop composed afresh, and the document window's frame after each
// edit against the whole canvas painted again.

#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/canvas/canvasdraw.h"
#include "document/mainwin.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

CaseDict area(const QString &shape, const QString &coords)
{
    CaseDict d;
    d.setValue(QStringLiteral("SHAPE"), shape);
    d.setValue(QStringLiteral("COORDS"), coords);
    return d;
}

// A picture with detail in every pixel, so that any shift of its scaling
// shows.
QImage detailedPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255));
    return img;
}

// Areas of every shape over a 300 x 200 picture, overlapping each other,
// some in percentages, one reaching past the picture's edge, one of a shape
// that draws nothing, a circle of no radius.
QList<CaseDict> mixedAreas()
{
    return {
        area(QStringLiteral("rect"), QStringLiteral("10,10,120,80")),
        area(QStringLiteral("circle"), QStringLiteral("100,70,45")),
        area(QStringLiteral("poly"), QStringLiteral("60,20,200,40,150,150,90,120,70,160")),
        area(QStringLiteral("RECT"), QStringLiteral("50%,40%,90%,95%")),
        area(QStringLiteral("circle"), QStringLiteral("80%,20%,10%")),
        area(QStringLiteral("poly"), QStringLiteral("250,150,330,170,280,230")),
        area(QStringLiteral("default"), QString()),
        area(QStringLiteral("rect"), QStringLiteral("140,100,141,101")),
        area(QStringLiteral("poly"), QStringLiteral("5,190,40,120,75,190,40,150")),
        area(QStringLiteral("circle"), QStringLiteral("150,20,0")),
    };
}

// Areas at the picture's corner: each shape at rounds sizes from a pixel
// to a few hundred, polygons of every turn, and the odd ones.
QList<CaseDict> shapesOfEverySize(int rounds)
{
    QList<CaseDict> shapes;
    for (int i = 0; i < rounds; ++i) {
        const int s = 1 + (i * 37) % 260, t = 1 + (i * 53) % 190;
        shapes << area(QStringLiteral("circle"), QStringLiteral("%1,%1,%1").arg(s / 2))
               << area(QStringLiteral("rect"), QStringLiteral("0,0,%1,%2").arg(s).arg(t))
               << area(QStringLiteral("poly"), QStringLiteral("0,0,%1,%2,%3,%4,%5,%6")
                                                   .arg(s).arg(t / 3).arg(s / 2).arg(t).arg(s / 5).arg(t / 2));
    }
    shapes << area(QStringLiteral("poly"), QStringLiteral("0,0,100,0,0,1"))          // a sliver
           << area(QStringLiteral("poly"), QStringLiteral("0,0,90,90,90,0,0,90"))    // crossing itself
           << area(QStringLiteral("poly"), QStringLiteral("0,0,50,50"))              // a line
           << area(QStringLiteral("poly"), QStringLiteral("7,7"))                    // a point
           << area(QStringLiteral("rect"), QStringLiteral("60,40,10,5"))             // corners swapped
           << area(QStringLiteral("circle"), QStringLiteral("40%,40%,5%"));
    return shapes;
}

struct Look {
    const char *name;
    int dim;              // 255: no tint, outlines without anti-aliasing
    bool orderNumbers;
};

struct Edit {
    const char *name;
    std::function<void(MapDocument &)> apply;
};

// Edits of every kind a command makes: moves (in pixels and percentages),
// new areas in front, removals, new stacking order, reshapes, labels.
QList<Edit> edits()
{
    return {
        {"move one", [](MapDocument &d) { d.moveObjects(3, -2, {2}); }},
        {"move several", [](MapDocument &d) { d.moveObjects(-7, 5, {0, 3, 5}); }},
        {"move in percentages", [](MapDocument &d) { d.moveObjects(6, 4, {4}); }},
        {"new area in front", [](MapDocument &d) {
             d.attributes.insert(0, area(QStringLiteral("circle"), QStringLiteral("40,40,25")));
         }},
        {"a copy in front of its original", [](MapDocument &d) { d.attributes.insert(0, d.attributes[0]); }},
        {"remove one", [](MapDocument &d) { d.attributes.removeAt(3); }},
        {"to the front", [](MapDocument &d) {
             d.selectedItems = {int(d.attributes.size()) - 1};
             d.orderMove(2);
         }},
        {"reshape", [](MapDocument &d) {
             d.attributes[1].setValue(QStringLiteral("COORDS"), QStringLiteral("10,100,90,20,170,190"));
             d.attributes[1].setValue(QStringLiteral("SHAPE"), QStringLiteral("poly"));
         }},
        {"labels toggled", [](MapDocument &d) { d.showObjectOrder = !d.showObjectOrder; }},
        {"nothing", [](MapDocument &) {}},
        {"everything moved", [](MapDocument &d) {
             QList<int> all;
             for (int i = 0; i < d.attributes.size(); ++i)
                 all << i;
             d.moveObjects(1, 1, all);
         }},
        {"all removed", [](MapDocument &d) { d.attributes.clear(); }},
    };
}

// Equal pictures; else where they first differ, and in how many pixels.
::testing::AssertionResult samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.width() << "x" << a.height() << " and "
                                             << b.width() << "x" << b.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int differ = 0;
    QPoint first(-1, -1);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row) && differ++ == 0)
                first = QPoint(col, row);
    if (differ == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, the first at " << first.x() << ","
                                         << first.y() << ": " << std::hex << x.pixel(first) << " and "
                                         << y.pixel(first);
}

// Pictures of the same size whose pixels differ by four levels at most in
// any channel, in fewer than one pixel in forty.
::testing::AssertionResult nearlySamePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes differ";
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differ = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            if (p == q)
                continue;
            ++differ;
            if (std::abs(qRed(p) - qRed(q)) > 4 || std::abs(qGreen(p) - qGreen(q)) > 4
                || std::abs(qBlue(p) - qBlue(q)) > 4)
                return ::testing::AssertionFailure() << "at " << col << "," << row << ": " << std::hex << p
                                                     << " and " << q;
        }
    }
    if (differ * 40 >= qint64(x.width()) * x.height())
        return ::testing::AssertionFailure() << differ << " pixels differ";
    return ::testing::AssertionSuccess();
}

} // namespace

// After every edit, and after going back and forth over it, the mended
// tiles hold exactly what tiles composed from scratch hold, at zooms that
// shrink and enlarge the picture, with and without tints and order
// numbers, with tiles kept only for part of the canvas before the edit.
TEST(CanvasRepaint, MendedBackdropEqualsAFreshOneAfterEveryEdit)
{
    const QImage picture = detailedPicture(300, 200);
    const Look looks[] = {{"tinted", 50, false}, {"plain", 255, false}, {"numbered", 120, true}};
    for (int zoom : {37, 100, 250}) {
        for (const Look &l : looks) {
            MapDocument doc;
            doc.imageW = 300;
            doc.imageH = 200;
            doc.lastZoomVal = zoom;
            doc.showObjectOrder = l.orderNumbers;
            doc.attributes = mixedAreas();
            canvasdraw::Look look;
            look.dimObjectsVal = l.dim;
            look.dimObjectsColor = QColor(255, 240, 0);
            const QSize canvas(doc.z(300), doc.z(200));
            const QRect whole(QPoint(0, 0), canvas);
            canvasdraw::TiledBackdrop tiles;
            tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
            // Only the top-left part has been shown so far.
            tiles.render(QRect(0, 0, canvas.width() / 2, canvas.height() / 2));
            const auto expectFresh = [&] {
                canvasdraw::TiledBackdrop freshTiles;
                freshTiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
                const QImage fresh = freshTiles.render(whole);
                return samePixels(tiles.render(whole), fresh);
            };
            for (const Edit &e : edits()) {
                SCOPED_TRACE(::testing::Message() << zoom << "% " << l.name << ", after " << e.name);
                const QList<CaseDict> before = doc.attributes;
                const bool numberedBefore = doc.showObjectOrder;
                e.apply(doc);
                tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
                ASSERT_TRUE(expectFresh());
                // Back and forth, as Undo and Redo go: the backdrop kept
                // from before the edit is taken again, and the present one.
                const QList<CaseDict> after = doc.attributes;
                const bool numberedAfter = doc.showObjectOrder;
                for (const bool back : {true, false}) {
                    SCOPED_TRACE(back ? "undone" : "redone");
                    doc.attributes = back ? before : after;
                    doc.showObjectOrder = back ? numberedBefore : numberedAfter;
                    tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
                    ASSERT_TRUE(expectFresh());
                }
            }
        }
    }
}

// Tiles draw the tints and outlines of areas from spans kept by shape and
// blend them themselves: the pixels must be the painter's, for shapes of
// every size and turn, wherever they stand (across tiles, past the
// canvas's edges), for every opacity and colour, and again after the
// shapes moved and their spans went with them. Where the painter blends
// an outline's pixel more than once, the tile blends it once with the
// coverage of all: a level apart, a few where outlines cross.
TEST(CanvasRepaint, TilesComposeWhatThePainterDraws)
{
    const QImage picture = detailedPicture(700, 500);
    const QList<CaseDict> shapes = shapesOfEverySize(40);
    struct Tinting {
        int dim;
        QColor colour;
    };
    const Tinting tintings[] = {{0, QColor(255, 255, 255)}, {1, QColor(0, 0, 0)}, {50, QColor(255, 240, 0)},
                                {128, QColor(12, 200, 77)}, {254, QColor(128, 64, 250)}};
    for (int zoom : {37, 100, 250}) {
        for (const Tinting &t : tintings) {
            SCOPED_TRACE(::testing::Message() << zoom << "%, opacity " << t.dim);
            MapDocument doc;
            doc.imageW = 700;
            doc.imageH = 500;
            doc.lastZoomVal = zoom;
            doc.attributes.clear();
            for (int i = 0; i < shapes.size(); ++i) {
                doc.attributes << shapes[i];
                doc.moveObjects(-60 + (i * 131) % 760, -50 + (i * 71) % 560, {i});
            }
            canvasdraw::Look look;
            look.dimObjectsVal = t.dim;
            look.dimObjectsColor = t.colour;
            const QSize canvas(doc.z(700), doc.z(500));
            const QRect whole(QPoint(0, 0), canvas);
            // The painter draws the whole canvas in a larger picture: where
            // a picture ends cuts lines short, which changes a little how
            // their pixels are shaded.
            const auto painted = [&] {
                constexpr int kMargin = 16;
                QImage out(canvas + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
                QPainter p(&out);
                p.translate(kMargin, kMargin);
                canvasdraw::paintScene(p, canvasdraw::makeScene(doc, picture, canvas, look), whole);
                p.end();
                return out.copy(whole.translated(kMargin, kMargin));
            };
            canvasdraw::TiledBackdrop tiles;
            tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
            ASSERT_TRUE(nearlySamePixels(tiles.render(whole), painted()));
            QList<int> all;
            for (int i = 0; i < doc.attributes.size(); ++i)
                all << i;
            doc.moveObjects(37, -11, all);
            tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
            ASSERT_TRUE(nearlySamePixels(tiles.render(whole), painted()));
        }
    }
}

// A jagged outline of thousands of vertices a pixel or so apart, over
// width by height pixels from (x, y).
QString manyVertices(int x, int y, int width, int height)
{
    QString coords;
    for (int k = 0; k < 6000; ++k) {
        const double a = 2 * M_PI * k / 6000;
        const double wave = 12 * std::sin(40 * a) + (k * 7919) % 7 - 3;
        coords += QStringLiteral("%1,%2,")
                      .arg(std::lround(x + width / 2 + (width / 2 - 16 + wave) * std::cos(a)))
                      .arg(std::lround(y + height / 2 + (height / 2 - 16 + wave) * std::sin(a)));
    }
    coords.chop(1);
    return coords;
}

// A star of thousands of vertices 100 pixels apart in turn, round the
// middle of width by height pixels from (x, y): its edges cross the rows
// of its box many more times than the box has pixels.
QString starVertices(int x, int y, int width, int height)
{
    QString coords;
    const int outer = std::min(width, height) / 2 - 4;
    for (int k = 0; k < 4000; ++k) {
        const double a = 2 * M_PI * k / 4000;
        const int r = k % 2 ? outer : outer - 100;
        coords += QStringLiteral("%1,%2,")
                      .arg(std::lround(x + width / 2 + r * std::cos(a)))
                      .arg(std::lround(y + height / 2 + r * std::sin(a)));
    }
    coords.chop(1);
    return coords;
}

// A polygon of many vertices is drawn only near each part of the canvas
// being composed, and its pixels found in bands of rows: the backdrop and
// the live layer must show exactly what drawing the whole polygon showed.
// The outline of a figure larger than a million pixels is drawn by the
// painter tile by tile; a smaller one's, and the tints of figures up to
// four million pixels, from their pixels drawn alone, which the tiles
// blend. But the tint of a star whose edges cross its rows more times
// than it has pixels is not kept: the painter fills it, tile by tile.
TEST(CanvasRepaint, PolygonOfManyVerticesDrawsAsAWhole)
{
    const QImage picture = detailedPicture(1300, 1000);
    const QSize canvas(1300, 1000);
    const QRect whole(QPoint(0, 0), canvas);
    struct Case {
        const char *name;
        QRect box;
        bool star;
        bool byPainter;          // the outline
        bool tintKept;
    };
    const Case cases[] = {
        {"larger than a million pixels", QRect(20, 10, 1260, 980), false, true, true},
        {"smaller", QRect(150, 40, 900, 900), false, false, true},
        {"a star", QRect(500, 350, 300, 300), true, false, false},
    };
    for (const Case &c : cases) {
        for (int dim : {50, 255}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", opacity " << dim);
            MapDocument doc;
            doc.imageW = canvas.width();
            doc.imageH = canvas.height();
            doc.lastZoomVal = 100;
            doc.showSelSpots = true;
            const auto vertices = c.star ? starVertices : manyVertices;
            doc.attributes << area(QStringLiteral("poly"),
                                   vertices(c.box.x(), c.box.y(), c.box.width(), c.box.height()));
            canvasdraw::Look look;
            look.dimObjectsVal = dim;
            look.dimObjectsColor = QColor(255, 240, 0);
            // What the whole polygon gives where it is now: the tint filled,
            // then the outline drawn tile by tile, or drawn alone in one
            // picture and put over the canvas at each pixel's coverage.
            const auto wholePolygon = [&] {
                const QList<int> fig = doc.getTivCoords(doc.attributes[0].value(u"COORDS"), QStringLiteral("poly"));
                QPolygonF poly;
                for (qsizetype i = 0; i + 1 < fig.size(); i += 2)
                    poly << QPointF(fig[i], fig[i + 1]) + (dim == 255 ? QPointF() : QPointF(0.5, 0.5));
                QPainterPath tint;
                tint.setFillRule(Qt::OddEvenFill);
                tint.addPolygon(poly.translated(dim == 255 ? QPointF() : QPointF(-0.5, -0.5)));
                tint.closeSubpath();
                QColor tintColour = look.dimObjectsColor;
                tintColour.setAlpha(255 - dim);
                QPen pen(Qt::black, 1);
                pen.setCosmetic(true);
                // The outline drawn into a picture whose pixel (0, 0) is
                // canvas point corner.
                const auto outlineInto = [&](QImage &img, QPoint corner) {
                    QPainter q(&img);
                    q.translate(-corner);
                    q.setRenderHint(QPainter::Antialiasing, dim != 255);
                    q.setPen(pen);
                    q.drawPolygon(poly);
                };
                QImage expected = picture;
                {
                    QPainter p(&expected);
                    if (dim != 255)
                        p.fillPath(tint, tintColour);
                    if (c.byPainter) {
                        for (int y = 0; y < canvas.height(); y += canvasdraw::TiledBackdrop::kTile) {
                            for (int x = 0; x < canvas.width(); x += canvasdraw::TiledBackdrop::kTile) {
                                const QRect t = QRect(x, y, canvasdraw::TiledBackdrop::kTile,
                                                      canvasdraw::TiledBackdrop::kTile) & whole;
                                QImage tile = expected.copy(t);
                                outlineInto(tile, t.topLeft());
                                p.setCompositionMode(QPainter::CompositionMode_Source);
                                p.drawImage(t.topLeft(), tile);
                            }
                        }
                    } else {
                        const QRect box = poly.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
                        QImage alone(box.size(), QImage::Format_ARGB32_Premultiplied);
                        alone.fill(Qt::transparent);
                        outlineInto(alone, box.topLeft());
                        p.drawImage(box.topLeft(), alone);
                    }
                }
                return expected;
            };
            canvasdraw::TiledBackdrop tiles;
            tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
            EXPECT_TRUE(samePixels(tiles.render(whole), wholePolygon()));
            EXPECT_EQ(tiles.scene().items[0].tintKept(), c.tintKept && dim != 255);
            // Moved, it is drawn from the pixels found where it was, or
            // filled by the painter again.
            doc.moveObjects(3, -2, {0});
            tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
            EXPECT_TRUE(samePixels(tiles.render(whole), wholePolygon()));
            EXPECT_EQ(tiles.scene().items[0].tintKept(), c.tintKept && dim != 255);

            // Selected, its frame is stamped in bands of rows.
            doc.selectedItems = {0};
            QImage painted = picture;
            {
                QPainter p(&painted);
                canvasdraw::paintLiveLayer(p, doc, look);
            }
            canvasdraw::LiveStamps stamps;
            QImage stamped = picture;
            canvasdraw::paintLiveLayer(stamped, QPoint(0, 0), doc, look, stamps);
            EXPECT_TRUE(samePixels(stamped, painted));
            EXPECT_EQ(stamps.count(), 1);
        }
    }
}

// A scene made from the one before takes over only the items that would
// be made the same: after a change to anything an item depends on besides
// its area's shape and coords, every item equals one made afresh.
TEST(CanvasRepaint, SceneFromThePreviousOneEqualsAFreshOne)
{
    const QImage picture = detailedPicture(300, 200);
    struct Change {
        const char *name;
        std::function<void(MapDocument &, canvasdraw::Look &)> apply;
    };
    const Change changes[] = {
        {"nothing", [](MapDocument &, canvasdraw::Look &) {}},
        {"area moved", [](MapDocument &d, canvasdraw::Look &) { d.moveObjects(4, 3, {1, 4}); }},
        {"zoom", [](MapDocument &d, canvasdraw::Look &) { d.lastZoomVal = 250; }},
        {"coded size", [](MapDocument &d, canvasdraw::Look &) { d.imageW = 200; }},
        {"order numbers", [](MapDocument &d, canvasdraw::Look &) { d.showObjectOrder = !d.showObjectOrder; }},
        {"tints off", [](MapDocument &, canvasdraw::Look &l) { l.dimObjectsVal = 255; }},
        {"area removed", [](MapDocument &d, canvasdraw::Look &) { d.attributes.removeAt(0); }},
        {"areas swapped", [](MapDocument &d, canvasdraw::Look &) { d.attributes.swapItemsAt(0, 1); }},
    };
    for (bool numbered : {false, true}) {
        for (const Change &c : changes) {
            SCOPED_TRACE(::testing::Message() << c.name << (numbered ? ", numbered" : ""));
            MapDocument doc;
            doc.imageW = 300;
            doc.imageH = 200;
            doc.lastZoomVal = 100;
            doc.showObjectOrder = numbered;
            doc.attributes = mixedAreas();
            canvasdraw::Look look;
            const canvasdraw::Scene before = canvasdraw::makeScene(doc, picture, QSize(300, 200), look);
            c.apply(doc, look);
            const QSize canvas(doc.z(300), doc.z(200));
            const canvasdraw::Scene reused = canvasdraw::makeScene(doc, picture, canvas, look, &before);
            const canvasdraw::Scene fresh = canvasdraw::makeScene(doc, picture, canvas, look);
            ASSERT_EQ(reused.items.size(), fresh.items.size());
            for (qsizetype i = 0; i < fresh.items.size(); ++i) {
                SCOPED_TRACE(i);
                const canvasdraw::Scene::Item &a = reused.items[i], &b = fresh.items[i];
                EXPECT_TRUE(a.drawsLike(b));
                EXPECT_EQ(a.bounds, b.bounds);
                EXPECT_EQ(a.tinted, b.tinted);
            }
        }
    }
}

// Scenes of many areas are made in parts, side by side: every item is still
// its own area's, back-most first, with its number, and the live layer's
// marks take the same figures from the scene as from the areas, but not
// once the areas moved on.
TEST(CanvasRepaint, ManyAreasMakeTheSameSceneAndMarks)
{
    MapDocument doc;
    doc.imageW = 1600;
    doc.imageH = 1200;
    doc.lastZoomVal = 150;
    doc.showObjectOrder = true;
    doc.showSelSpots = true;
    for (int i = 0; i < 2100; ++i) {
        const int x = (i * 7919) % 1500, y = (i * 104729) % 1100, s = 5 + i % 60;
        doc.attributes << (i % 2 ? area(QStringLiteral("circle"), QStringLiteral("%1,%2,%3").arg(x + s).arg(y + s).arg(s))
                                 : area(QStringLiteral("poly"), QStringLiteral("%1,%2,%3,%4,%5,%6")
                                                                    .arg(x).arg(y).arg(x + s).arg(y).arg(x).arg(y + s)));
        if (i % 3 == 0)
            doc.selectedItems << i;
    }
    const QImage picture = detailedPicture(16, 12);
    const canvasdraw::Look look;
    const canvasdraw::Scene scene = canvasdraw::makeScene(doc, picture, QSize(2400, 1800), look);
    ASSERT_EQ(scene.items.size(), doc.attributes.size());
    for (qsizetype k = 0; k < scene.items.size(); ++k) {
        const qsizetype i = doc.attributes.size() - 1 - k;
        const CaseDict &a = doc.attributes[i];
        const canvasdraw::Scene::Item &item = scene.items[k];
        ASSERT_EQ(item.coords, a.value(QStringLiteral("COORDS"))) << k;
        ASSERT_EQ(item.figure, doc.getTivCoords(item.coords, item.shape)) << k;
        ASSERT_EQ(item.label, QString::number(i + 1)) << k;
    }
    EXPECT_EQ(canvasdraw::liveMarks(doc, &scene), canvasdraw::liveMarks(doc));
    doc.moveObjects(3, 4, doc.selectedItems);
    EXPECT_EQ(canvasdraw::liveMarks(doc, &scene), canvasdraw::liveMarks(doc));
    doc.lastZoomVal = 200;
    EXPECT_EQ(canvasdraw::liveMarks(doc, &scene), canvasdraw::liveMarks(doc));

    // A backdrop of that many areas, mended after a move while its old
    // items are let go, holds what a fresh one holds.
    const QSize canvas(doc.z(1600), doc.z(1200));
    const QRect part(0, 0, canvas.width() / 2, canvas.height() / 2);
    canvasdraw::TiledBackdrop tiles;
    tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
    tiles.render(part);
    doc.moveObjects(-5, 2, doc.selectedItems);
    tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
    canvasdraw::TiledBackdrop fresh;
    fresh.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
    EXPECT_TRUE(samePixels(tiles.render(part), fresh.render(part)));
}

// The parts an edit reports cover what it changed and little else: nothing
// for an unchanged scene, the moved area's old and new places for a move,
// everything for a new look.
TEST(CanvasRepaint, ChangedPartsFollowTheEdit)
{
    MapDocument doc;
    doc.imageW = 1600;
    doc.imageH = 1200;
    doc.lastZoomVal = 100;
    doc.attributes = {area(QStringLiteral("rect"), QStringLiteral("100,100,140,130")),
                      area(QStringLiteral("circle"), QStringLiteral("1200,900,30"))};
    const QImage picture = detailedPicture(16, 12);
    const QSize canvas(1600, 1200);
    canvasdraw::Look look;
    canvasdraw::TiledBackdrop tiles;
    tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
    const auto covered = [](const canvasdraw::DirtyParts &d) {
        QRegion r;
        for (const QRect &part : d.rects())
            r += part;
        return r;
    };

    EXPECT_TRUE(tiles.update(canvasdraw::makeScene(doc, picture, canvas, look)).isEmpty());

    doc.moveObjects(600, 0, {0});
    const QRegion moved = covered(tiles.update(canvasdraw::makeScene(doc, picture, canvas, look)));
    EXPECT_TRUE(moved.contains(QRect(98, 98, 45, 35)));          // where it was
    EXPECT_TRUE(moved.contains(QRect(698, 98, 45, 35)));         // where it is
    EXPECT_FALSE(moved.intersects(QRect(1150, 850, 100, 100)));  // the circle
    EXPECT_LT(qint64(moved.boundingRect().height()) * 4, canvas.height());

    look.dimObjectsVal = 200;
    const QRegion relooked = covered(tiles.update(canvasdraw::makeScene(doc, picture, canvas, look)));
    EXPECT_EQ(relooked, QRegion(QRect(QPoint(0, 0), canvas)));
}

// The live layer's changes: marks compared whatever order the selection
// lists them in, with the handles and the marquee counted.
TEST(CanvasRepaint, LiveChangesFollowTheMarks)
{
    MapDocument doc;
    doc.imageW = 400;
    doc.imageH = 400;
    doc.lastZoomVal = 100;
    doc.attributes = {area(QStringLiteral("rect"), QStringLiteral("10,10,50,50")),
                      area(QStringLiteral("circle"), QStringLiteral("200,200,20")),
                      area(QStringLiteral("poly"), QStringLiteral("300,300,350,310,320,390"))};
    doc.selectedItems = {0, 2};
    const QList<canvasdraw::LiveMark> before = canvasdraw::liveMarks(doc);
    const auto changesAfter = [&](const std::function<void()> &edit) {
        edit();
        QRegion r;
        for (const QRect &box : canvasdraw::liveChanges(before, canvasdraw::liveMarks(doc)))
            r += box;
        doc.selectedItems = {0, 2};
        doc.showSelSpots = false;
        doc.currTool = Tool::Move;
        doc.attributes[1].setValue(QStringLiteral("COORDS"), QStringLiteral("200,200,20"));
        return r;
    };
    // The same selection in another order, or twice over: nothing.
    EXPECT_TRUE(changesAfter([&] { doc.selectedItems = {2, 0, 2}; }).isEmpty());
    // An area more: its box alone.
    const QRegion added = changesAfter([&] { doc.selectedItems << 1; });
    EXPECT_TRUE(added.contains(QRect(178, 178, 45, 45)));
    EXPECT_FALSE(added.intersects(QRect(10, 10, 41, 41)));
    // An area less: its box alone.
    const QRegion removed = changesAfter([&] { doc.selectedItems = {0}; });
    EXPECT_TRUE(removed.contains(QRect(298, 298, 55, 95)));
    EXPECT_FALSE(removed.intersects(QRect(10, 10, 41, 41)));
    // An unselected area that moves is not on the layer.
    EXPECT_TRUE(changesAfter([&] {
                    doc.attributes[1].setValue(QStringLiteral("COORDS"), QStringLiteral("100,100,20"));
                }).isEmpty());
    // Handles shown: every selected area.
    const QRegion handles = changesAfter([&] { doc.showSelSpots = true; });
    EXPECT_TRUE(handles.contains(QRect(8, 8, 45, 45)));
    EXPECT_TRUE(handles.contains(QRect(298, 298, 55, 95)));
    // The marquee, with its frame.
    const QRegion marquee = changesAfter([&] {
        doc.currTool = Tool::Marquee;
        doc.marquee = QRect(100, 20, 50, 30);
    });
    EXPECT_TRUE(marquee.contains(QRect(98, 18, 55, 35)));
}

namespace {

class RepaintWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        system.fake.screen = QRect(0, 0, 1600, 1200);
    }
    void TearDown() override
    {
        closeDocuments(*application);
        application.reset();
    }
    mainWin *open(QSize size)
    {
        const QString path = dir.filePath(QStringLiteral("detail.png"));
        EXPECT_TRUE(detailedPicture(size.width(), size.height()).save(path, "PNG"));
        mainWin *w = openDocument(*application, path);
        if (w) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
    canvasdraw::Look look() const
    {
        canvasdraw::Look l;
        l.dimObjectsVal = application->settings->opacityClamped();
        l.dimObjectsColor = application->settings->dimObjectsColor;
        l.focusColor = application->focusHiliteColor;
        return l;
    }
    // The canvas as the window last put it on the screen, against the whole
    // canvas composed afresh with the live layer over it, where the canvas
    // shows (not under the scroll bars).
    void expectFrameIsFresh(mainWin *w, const char *step)
    {
        SCOPED_TRACE(step);
        QCoreApplication::processEvents();
        const MapDocument &d = w->doc();
        const QSize canvas = w->imageLayer->size();
        const QRect view = QRect(QPoint(0, 0), w->content->size()).adjusted(0, 0, -20, -20)
                           & w->imageLayer->geometry();
        ASSERT_FALSE(view.isEmpty());
        // While a gesture is under way the backdrop shows the areas as they
        // were before it.
        MapDocument &doc = w->doc();
        if (!doc.gestureUnderWay())
            settled = doc.attributes;
        const QList<CaseDict> now = doc.attributes;
        doc.attributes = settled;
        // A whole canvas is composed tile by tile, as the window shows it.
        canvasdraw::TiledBackdrop fresh;
        fresh.setScene(canvasdraw::makeScene(d, w->graphicImage, canvas, look()));
        doc.attributes = now;
        QImage expected = fresh.render(QRect(QPoint(0, 0), canvas));
        {
            QPainter p(&expected);
            canvasdraw::paintLiveLayer(p, d, look());
        }
        expected = expected.copy(view.translated(-w->imageLayer->pos()));
        const QPoint at = w->content->mapTo(w, view.topLeft());
        const QImage shown = w->screen()
                                 ->grabWindow(w->winId(), at.x(), at.y(), view.width(), view.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(samePixels(shown, expected));
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    std::unique_ptr<App> application;
    QList<CaseDict> settled;      // the areas when no gesture was last under way
};

} // namespace

// Every kind of edit, as the window takes it from the document's notices,
// leaves on the screen exactly the canvas a repaint of everything shows:
// live nudges and their settling, Select All, Undo and Redo, a drag, a new
// rectangle, a marquee, deleting, order numbers, other zooms and scrolling.
TEST_F(RepaintWindow, EveryEditLeavesTheFrameAFullRepaintWouldShow)
{
    mainWin *w = open({300, 200});
    ASSERT_NE(w, nullptr);
    MapDocument &d = w->doc();
    d.attributes = mixedAreas();
    d.announce(MapDocument::Change::Areas);
    expectFrameIsFresh(w, "opened");

    const auto centre = [&](int i) {
        return QPoint(d.getRectPoint(i, Measure::CenterX, true), d.getRectPoint(i, Measure::CenterY, true));
    };
    d.selectedItems = {2};
    d.announce(MapDocument::Change::Selection);
    expectFrameIsFresh(w, "one selected");
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
    expectFrameIsFresh(w, "nudged");
    w->moveTimer_Action();
    expectFrameIsFresh(w, "nudges settled");
    d.selectAll();
    expectFrameIsFresh(w, "all selected");
    d.winUC.undo();
    expectFrameIsFresh(w, "undone");
    d.winUC.undo();
    expectFrameIsFresh(w, "redone");

    // Drag the circle with the Move tool.
    d.selectedItems.clear();
    d.announce(MapDocument::Change::Selection);
    const QPoint c = centre(1);
    ASSERT_EQ(d.pointerDown(c.x(), c.y(), Qt::NoModifier, false, false), MapDocument::Press::Drag);
    expectFrameIsFresh(w, "pressed");
    for (int step = 1; step <= 3; ++step) {
        d.pointerDrag(c.x() + 9 * step, c.y() - 4 * step, Qt::NoModifier);
        expectFrameIsFresh(w, "drag step");
    }
    d.pointerUp();
    expectFrameIsFresh(w, "dropped");

    // A new rectangle.
    w->setTool(1);
    ASSERT_EQ(d.pointerDown(20, 150, Qt::NoModifier, false, false), MapDocument::Press::Drag);
    expectFrameIsFresh(w, "rectangle begun");
    d.pointerDrag(70, 185, Qt::NoModifier);
    expectFrameIsFresh(w, "rectangle sized");
    d.pointerUp();
    expectFrameIsFresh(w, "rectangle made");

    // A marquee from an empty spot.
    ASSERT_TRUE(d.findSelShape(295, 5, true).isEmpty());
    ASSERT_EQ(d.pointerDown(295, 5, Qt::NoModifier, false, false), MapDocument::Press::Drag);
    d.pointerDrag(180, 60, Qt::NoModifier);
    expectFrameIsFresh(w, "marquee dragged");
    d.pointerUp();
    expectFrameIsFresh(w, "marquee ended");

    d.deleteSelectedObjects();
    expectFrameIsFresh(w, "deleted");
    d.setShowObjectOrder(true);
    expectFrameIsFresh(w, "numbered");

    for (const char *zoom : {"250", "37"}) {
        w->zoomVal_MouseEnter();
        w->zoomVal->setText(QString::fromLatin1(zoom));
        QTest::keyClick(w->zoomVal, Qt::Key_Return);
        expectFrameIsFresh(w, zoom);
        d.selectAll();
        QTest::keyClick(w, Qt::Key_Left);
        expectFrameIsFresh(w, "nudged at that zoom");
        w->moveTimer_Action();
        expectFrameIsFresh(w, "settled at that zoom");
    }
}

// A large canvas scrolled part way: edits in view and out of it.
TEST_F(RepaintWindow, ScrolledCanvasShowsEditsInAndOutOfView)
{
    system.fake.screen = QRect(0, 0, 800, 600);
    mainWin *w = open({1500, 1100});
    ASSERT_NE(w, nullptr);
    MapDocument &d = w->doc();
    for (int i = 0; i < 40; ++i) {
        const int x = (i * 337) % 1400, y = (i * 211) % 1000;
        d.attributes << area(i % 2 ? QStringLiteral("rect") : QStringLiteral("circle"),
                             i % 2 ? QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 90).arg(y + 60)
                                   : QStringLiteral("%1,%2,40").arg(x + 40).arg(y + 40));
    }
    d.announce(MapDocument::Change::Areas);
    ASSERT_GT(w->hScroll->maximum(), 0);
    w->hScroll->setValue(w->hScroll->maximum() / 2);
    w->vScroll->setValue(w->vScroll->maximum() / 3);
    expectFrameIsFresh(w, "scrolled");
    d.selectAll();
    expectFrameIsFresh(w, "all selected");
    QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
    w->moveTimer_Action();
    expectFrameIsFresh(w, "moved");
    // Back to where the moved areas were composed before.
    w->hScroll->setValue(0);
    w->vScroll->setValue(0);
    expectFrameIsFresh(w, "scrolled back");
    d.winUC.undo();
    w->hScroll->setValue(w->hScroll->maximum());
    w->vScroll->setValue(w->vScroll->maximum());
    expectFrameIsFresh(w, "undone, then scrolled to the far corner");
}

// The live layer composed into a picture, its frames filled from stamps,
// has exactly the pixels of the layer drawn with a painter: figures of
// every shape and size at many places (some across the picture's edges),
// drawn a first time and again elsewhere from the stamps kept, with and
// without handles, under a marquee.
TEST(CanvasRepaint, StampedLiveLayerEqualsThePaintedOne)
{
    MapDocument doc;
    doc.imageW = 2000;
    doc.imageH = 1500;
    canvasdraw::Look look;
    look.focusColor = QColor(30, 90, 200);
    canvasdraw::LiveStamps stamps;
    const QImage backdrop = detailedPicture(700, 500);
    const QList<CaseDict> shapes = shapesOfEverySize(60);
    for (int zoom : {37, 100, 250}) {
        doc.lastZoomVal = zoom;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << zoom << "%, round " << round);
            // Each round puts the same shapes elsewhere; the first draws
            // them anew, the others from the stamps.
            doc.attributes.clear();
            doc.selectedItems.clear();
            for (int i = 0; i < shapes.size(); ++i) {
                CaseDict a = shapes[i];
                doc.attributes << a;
                const int dx = -150 + (i * 131 + round * 977) % 1800, dy = -120 + (i * 71 + round * 613) % 1400;
                doc.moveObjects(dx, dy, {i});
                doc.selectedItems << i;
            }
            doc.showSelSpots = round != 1;
            doc.currTool = round == 2 ? Tool::Marquee : Tool::Move;
            doc.marquee = QRect(40, 30, 300, 200);
            const QPoint origin(round * 90 - 40, round * 60 - 30);
            QImage painted = backdrop;
            {
                QPainter p(&painted);
                p.translate(-origin);
                canvasdraw::paintLiveLayer(p, doc, look);
            }
            QImage stamped = backdrop;
            canvasdraw::paintLiveLayer(stamped, origin, doc, look, stamps);
            EXPECT_TRUE(samePixels(stamped, painted));
        }
    }
    EXPECT_GT(stamps.count(), 0);
}
