// Pages whose areas reach far beyond any canvas: coordinates at the largest
// numbers there are, of either sign, as pixels and as percentages. The
// document window opens them and is edited and painted at every zoom
// without any arithmetic leaving the numbers it works in.

#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/canvas/canvasdraw.h"
#include "document/mainwin.h"
#include "model/mapdocument.h"
#include "platform/numbers.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

namespace {

struct Hostile {
    const char *name;
    const char *shape;
    QString coords;
};

// Digit runs longer than any double holds: they read as the largest one.
const QString kPastAny = QString(400, u'9');
const QString kJustPastAny = QString(309, u'9');
const QString kTenToThe400 = QStringLiteral("1") + QString(400, u'0');

// Each beside an ordinary area, which the drags below take hold of.
const Hostile kHostile[] = {
    {"rectangle reaching to the largest number", "rect", "10,10,99999999999,100"},
    {"rectangle at the far corner", "rect", "99999999999,99999999999,99999999999,99999999999"},
    {"rectangle from the least number", "rect", "-99999999999,-99999999999,100,100"},
    {"rectangle over the whole range", "rect", "-99999999999,-99999999999,99999999999,99999999999"},
    {"rectangle at the least corner", "rect", "-99999999999,-99999999999,-99999999998,-99999999998"},
    {"circle of a huge radius", "circle", "100,80,1999999900"},
    {"circle far off", "circle", "2147483000,2147483000,2000000000"},
    {"circle far off the other way", "circle", "-2147483000,-2147483000,5"},
    {"circle of a negative huge radius", "circle", "100,80,-1999999900"},
    {"polygon with a huge vertex", "poly", "10,10,99999999999,50,60,90"},
    {"polygon across the whole range", "poly", "-99999999999,-99999999999,99999999999,10,10,99999999999"},
    {"polygon at the far corner", "poly", "99999999999,99999999999,99999999998,99999999999,99999999999,99999999998"},
    {"huge percentages", "rect", "-99999999999%,0,99999999999%,100%"},
    {"circle in huge percentages", "circle", "50%,50%,99999999%"},
    {"rectangle reaching past any number", "rect", "10,10," + kPastAny + ",100"},
    {"rectangle from below any number", "rect", "-" + kJustPastAny + ",-" + kJustPastAny + ",100,100"},
    {"circle of a radius past any number", "circle", "100,80," + kJustPastAny},
    {"polygon with a vertex past any number", "poly", "10,10," + kPastAny + ",50,60,-" + kPastAny},
    {"percentages past any number", "rect", "-" + kPastAny + "%,0," + kJustPastAny + "%,100%"},
    {"rectangle to ten to the 400th", "rect", "10,-" + kTenToThe400 + "," + kTenToThe400 + ",100"},
};

// Every coordinate a number: none written as an infinity or not a number.
void expectNumbers(const MapDocument &d)
{
    for (const CaseDict &a : d.attributes) {
        const QString coords = a.value(u"COORDS");
        EXPECT_FALSE(coords.contains(u"inf", Qt::CaseInsensitive) || coords.contains(u"nan", Qt::CaseInsensitive))
            << qPrintable(coords.left(80));
    }
}

class HostileCoords : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        system.fake.screen = QRect(0, 0, 1600, 1200);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(qRgb(40, 120, 200));
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("pic.png")), "PNG"));
    }
    void TearDown() override
    {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t))
                m->doc().setModified(false);
        closeDocuments(*application);
        application.reset();
    }
    // The page's picture is coded at size, whatever its own.
    mainWin *openPage(const Hostile &h, QSize size = QSize(300, 200))
    {
        const QString path = dir.filePath(QStringLiteral("page.html"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("<html><body><img src=\"pic.png\" width=\"%3\" height=\"%4\" usemap=\"#m\">\n"
                               "<map name=\"m\"><area shape=\"%1\" coords=\"%2\" href=\"a.html\">\n"
                               "<area shape=\"rect\" coords=\"150,100,190,140\" href=\"b.html\"></map>\n"
                               "</body></html>\n")
                    .arg(QLatin1String(h.shape), h.coords)
                    .arg(size.width())
                    .arg(size.height())
                    .toUtf8());
        f.close();
        return openDocument(*application, path);
    }
    static void setZoom(mainWin *w, int zoom)
    {
        w->zoomVal_MouseEnter();
        w->zoomVal->setText(QString::number(zoom));
        QTest::keyClick(w->zoomVal, Qt::Key_Return);
        ASSERT_EQ(w->doc().lastZoomVal, zoom);
    }
    // Paints the whole window, the canvas's visible part with it, and the
    // live layer with a painter too.
    static void paint(mainWin *w)
    {
        QCoreApplication::processEvents();
        (void)w->grab();
        QImage layer(64, 64, QImage::Format_RGB32);
        QPainter p(&layer);
        canvasdraw::Look look;
        canvasdraw::paintLiveLayer(p, w->doc(), look);
        canvasdraw::paintLiveLayer(p, w->doc(), look, QRect(0, 0, 64, 64));
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    std::unique_ptr<App> application;
};

} // namespace

// Opened, then at each zoom numbered, selected, nudged, dragged, resized,
// aligned, marqueed, hit, scrolled, undone and painted between every step.
TEST_F(HostileCoords, OpenEditAndPaintAtEveryZoom)
{
    for (const Hostile &h : kHostile) {
        SCOPED_TRACE(h.name);
        mainWin *w = openPage(h);
        ASSERT_NE(w, nullptr);
        MapDocument &d = w->doc();
        ASSERT_EQ(d.attributes.size(), 2);
        expectNumbers(d);
        paint(w);
        for (int zoom : {10, 100, 999}) {
            SCOPED_TRACE(::testing::Message() << zoom << "%");
            setZoom(w, zoom);
            paint(w);
            w->ObjectShowObjectOrder_Action();
            paint(w);

            w->EditSelectAll_Action();
            paint(w);
            QTest::keyClick(w, Qt::Key_Right);
            QTest::keyClick(w, Qt::Key_Down, Qt::ShiftModifier);
            paint(w);
            w->moveTimer_Action();
            paint(w);

            // Hit tests all over the canvas and beyond it.
            for (const QPoint &at : {QPoint(0, 0), QPoint(d.z(170), d.z(120)), QPoint(d.z(299), d.z(199)),
                                     QPoint(d.z(100), d.z(80)), QPoint(-5, -5), QPoint(INT_MAX, INT_MAX)}) {
                (void)d.findSelShape(at.x(), at.y(), true);
                (void)d.findSelShape(at.x(), at.y(), false);
            }

            // A drag of the ordinary area moves both, and one of its corner.
            const QPoint c(d.getRectPoint(1, Measure::CenterX, true), d.getRectPoint(1, Measure::CenterY, true));
            d.selectAll();
            if (d.pointerDown(c.x(), c.y(), Qt::NoModifier, false, false) == MapDocument::Press::Drag) {
                d.pointerDrag(c.x() + 7, c.y() + 3, Qt::NoModifier);
                paint(w);
                d.pointerDrag(c.x() - 20, c.y() - 9, Qt::NoModifier);
                d.pointerUp();
            }
            paint(w);
            d.selectAll();
            const QPoint corner(d.getRectPoint(1, Measure::Right, true), d.getRectPoint(1, Measure::Bottom, true));
            if (d.pointerDown(corner.x(), corner.y(), Qt::AltModifier, false, false) == MapDocument::Press::Drag) {
                d.pointerDrag(corner.x() + 9, corner.y() + 4, Qt::AltModifier);
                paint(w);
                d.pointerUp();
            }
            paint(w);

            // A marquee over everything.
            d.selectedItems.clear();
            if (d.pointerDown(d.z(299), 1, Qt::NoModifier, false, false) == MapDocument::Press::Drag) {
                d.pointerDrag(0, d.z(199), Qt::NoModifier);
                paint(w);
                d.pointerUp();
            }
            paint(w);

            for (int align = 1; align <= 6; ++align) {
                d.selectAll();
                w->AlignMenu_Action(align);
                paint(w);
                w->EditUndo_Action();
            }
            d.selectAll();
            (void)d.boundsSummary();
            d.setBounds(120, 0);
            paint(w);
            w->EditUndo_Action();
            paint(w);

            w->hScroll->setValue(w->hScroll->maximum());
            w->vScroll->setValue(w->vScroll->maximum());
            paint(w);
            w->EditUndo_Action();
            paint(w);
            expectNumbers(d);
        }
        d.setModified(false);
        closeDocuments(*application);
    }
}

// A number past any double is stored and written as the largest one, and
// moves as any number beyond the 32-bit range does: it stays at the
// range's end, as a number of eleven digits does.
TEST(HostileCoordText, NumbersPastAnyDoubleAreKeptAsTheLargest)
{
    const QString largest = num::numberText(std::numeric_limits<double>::max());
    struct Case {
        const char *shape;
        QString coords;
        QString stored;
        QString moved;   // one to the right and one down
    };
    const Case cases[] = {
        {"rect", "10,10,99999999999,100", "10,10,99999999999,100", "11,11,2147483647,101"},
        {"rect", "10,10," + kPastAny + ",100", "10,10," + largest + ",100", "11,11,2147483647,101"},
        {"rect", "-" + kJustPastAny + ",0,10,10", "-" + largest + ",0,10,10", "-2147483647,1,11,11"},
        {"circle", "10,10," + kPastAny, "10,10," + largest, "11,11," + largest},
        {"rect", "10,-" + kTenToThe400 + "," + kTenToThe400 + ",100", "10,-" + largest + "," + largest + ",100",
         "11,-2147483647,2147483647,101"},
        {"poly", "10,10," + kJustPastAny + ",5,7," + kPastAny, "10,10," + largest + ",5,7," + largest,
         "11,11,2147483647,6,8,2147483647"},
        // The largest pixel position as a percentage of the width.
        {"rect", "0,0,99999999999%,10", "0,0,99999999999%,10", "1,1,715827882%,11"},
        {"rect", "0,0," + kPastAny + "%,10", "0,0," + largest + "%,10", "1,1,715827882%,11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << " " << qPrintable(c.coords.left(40)));
        MapDocument doc;
        doc.imageW = 300;
        doc.imageH = 200;
        doc.lastZoomVal = 100;
        const QString stored = doc.getHTMLCoords(c.coords, QLatin1String(c.shape));
        EXPECT_EQ(stored.toStdString(), c.stored.toStdString());
        CaseDict a;
        a.setValue(QStringLiteral("SHAPE"), QLatin1String(c.shape));
        a.setValue(QStringLiteral("COORDS"), stored);
        doc.attributes << a;
        doc.moveObjects(1, 1, {0});
        EXPECT_EQ(doc.attributes[0].value(u"COORDS").toStdString(), c.moved.toStdString());
    }
}

// A picture coded as large as a canvas may be: the window opens it, paints
// it where it is scrolled to, nudges and undoes, and zooms out, while a
// zoom in is refused.
TEST_F(HostileCoords, LargestCanvasOpensAndPaints)
{
    const Hostile whole{"a rectangle over the whole picture", "rect", "0,0,16000000,12000000"};
    application->settings->imgSizeWarning = false;
    mainWin *w = openPage(whole, QSize(16000000, 12000000));
    ASSERT_NE(w, nullptr);
    MapDocument &d = w->doc();
    EXPECT_EQ(w->imageLayer->size(), QSize(16000000, 12000000));
    paint(w);
    w->EditSelectAll_Action();
    QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
    paint(w);
    w->moveTimer_Action();
    w->hScroll->setValue(w->hScroll->maximum());
    w->vScroll->setValue(w->vScroll->maximum() / 2);
    paint(w);
    setZoom(w, 10);
    paint(w);
    w->zoomVal_MouseEnter();
    w->zoomVal->setText(QStringLiteral("200"));
    QTest::keyClick(w->zoomVal, Qt::Key_Return);
    EXPECT_EQ(d.lastZoomVal, 10);
    w->EditUndo_Action();
    paint(w);
    d.setModified(false);
}

// The canvas's drawing, without a window, of every hostile area at once,
// selected with handles and tinted, anti-aliased and not: the backdrop
// composed whole and tile by tile, mended after a move, and the live layer
// painted and stamped.
TEST(HostileCanvas, ScenesAndLiveLayerOfHugeFigures)
{
    for (int zoom : {10, 100, 999}) {
        for (int dim : {50, 255}) {
            SCOPED_TRACE(::testing::Message() << zoom << "%, opacity " << dim);
            MapDocument doc;
            doc.imageW = 300;
            doc.imageH = 200;
            doc.lastZoomVal = zoom;
            doc.showObjectOrder = true;
            doc.showSelSpots = true;
            for (const Hostile &h : kHostile) {
                CaseDict a;
                a.setValue(QStringLiteral("SHAPE"), QLatin1String(h.shape));
                a.setValue(QStringLiteral("COORDS"), h.coords);
                doc.attributes << a;
            }
            doc.selectAll();
            canvasdraw::Look look;
            look.dimObjectsVal = dim;
            const QSize canvas(doc.z(300), doc.z(200));
            QImage picture(30, 20, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            EXPECT_FALSE(canvasdraw::composeBackdrop(doc, picture, canvas, look).isNull());
            canvasdraw::TiledBackdrop tiles;
            tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
            (void)tiles.render(QRect(QPoint(0, 0), canvas));
            const QList<canvasdraw::LiveMark> before = canvasdraw::liveMarks(doc, &tiles.scene());
            doc.moveObjects(3, -2, doc.selectedItems);
            const canvasdraw::DirtyParts dirty =
                tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
            (void)dirty.rects();
            const QList<canvasdraw::LiveMark> after = canvasdraw::liveMarks(doc, &tiles.scene());
            (void)canvasdraw::liveChanges(before, after);
            canvasdraw::LiveStamps stamps;
            for (const QPoint &origin : {QPoint(0, 0), QPoint(-40, -40), QPoint(canvas.width() - 30, 10)}) {
                QImage frame(120, 90, QImage::Format_RGB32);
                frame.fill(Qt::white);
                canvasdraw::paintLiveLayer(frame, origin, after, look, stamps);
                QPainter p(&frame);
                p.translate(-origin);
                canvasdraw::paintLiveLayer(p, doc, look);
            }
        }
    }
}

// Areas that reach far beyond the canvas show, tinted, outlined and
// framed, where they cross it, and nothing where they do not.
TEST(HostileCanvas, HugeAreasShowWhereTheyCrossTheCanvas)
{
    struct Case {
        const char *shape;
        const char *coords;
        QList<QPoint> tinted;     // 100% view pixels inside the area
        QList<QPoint> framed;     // on the selection frame's bands
        QList<QPoint> clear;      // outside the area and its frame
    };
    const Case cases[] = {
        {"rect", "10,10,99999999999,100", {{150, 50}, {299, 99}}, {{150, 10}, {10, 50}, {150, 100}, {299, 11}},
         {{150, 150}, {5, 50}}},
        {"poly", "-99999999999,50,250,10,250,90", {{200, 50}, {249, 80}}, {}, {{260, 50}, {200, 5}}},
        {"poly", "10,10,99999999999,50,60,90", {{100, 40}, {290, 30}}, {}, {{5, 5}, {20, 80}}},
        {"rect", "99999999999,99999999999,99999999999,99999999999", {}, {}, {{0, 0}, {150, 100}, {299, 199}}},
    };
    const QImage picture = [] {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(qRgb(40, 120, 200));
        return img;
    }();
    const QRgb plain = picture.pixel(0, 0);
    const QRgb grey = qRgb(127, 127, 127);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << " " << c.coords);
        MapDocument doc;
        doc.imageW = 300;
        doc.imageH = 200;
        doc.lastZoomVal = 100;
        CaseDict a;
        a.setValue(QStringLiteral("SHAPE"), QLatin1String(c.shape));
        a.setValue(QStringLiteral("COORDS"), QLatin1String(c.coords));
        doc.attributes << a;
        canvasdraw::Look look;
        look.dimObjectsColor = Qt::white;
        const QSize canvas(300, 200);
        const QImage composed = canvasdraw::composeBackdrop(doc, picture, canvas, look);
        QImage painted(canvas, QImage::Format_RGB32);
        {
            QPainter p(&painted);
            canvasdraw::paintScene(p, canvasdraw::makeScene(doc, picture, canvas, look), QRect(QPoint(0, 0), canvas));
        }
        for (const QImage &backdrop : {composed, painted}) {
            for (const QPoint &at : c.tinted)
                EXPECT_NE(backdrop.pixel(at), plain) << at.x() << "," << at.y();
            for (const QPoint &at : c.clear)
                EXPECT_EQ(backdrop.pixel(at), plain) << at.x() << "," << at.y();
        }

        doc.selectAll();
        QImage stamped = picture;
        canvasdraw::LiveStamps stamps;
        canvasdraw::paintLiveLayer(stamped, QPoint(0, 0), doc, look, stamps);
        QImage framed = picture;
        {
            QPainter p(&framed);
            canvasdraw::paintLiveLayer(p, doc, look);
        }
        for (const QImage &layer : {stamped, framed}) {
            for (const QPoint &at : c.framed)
                EXPECT_EQ(layer.pixel(at), grey) << at.x() << "," << at.y();
            for (const QPoint &at : c.clear)
                EXPECT_EQ(layer.pixel(at), plain) << at.x() << "," << at.y();
        }
    }
}

// On a canvas as large as a canvas may be, the parts an edit changes and
// the tiles drawn stay within what is asked for: everything changed is
// given back as one part within the limit, and a moved area is drawn, with
// its tint, wherever it is looked at.
TEST(HostileCanvas, LargestCanvasIsDrawnPartByPart)
{
    const QSize canvas(16000000, 12000000);
    const QRect whole(QPoint(0, 0), canvas);
    canvasdraw::DirtyParts all(canvas);
    all.add(whole);
    EXPECT_FALSE(all.isEmpty());
    EXPECT_EQ(all.rects(), QList<QRect>{whole});
    EXPECT_EQ(all.rects(QRect(9000000, 5000000, 800, 600)), QList<QRect>{QRect(9000000, 5000000, 800, 600)});
    EXPECT_EQ(all.rectsInTile(QPoint(62499, 0)), QList<QRect>{QRect(15999744, 0, 256, 256)});
    canvasdraw::DirtyParts some(canvas);
    some.add(QRect(100, 100, 10, 10));
    EXPECT_EQ(some.rects(), QList<QRect>{QRect(96, 96, 32, 32)});

    MapDocument doc;
    doc.imageW = canvas.width();
    doc.imageH = canvas.height();
    doc.lastZoomVal = 100;
    CaseDict a;
    a.setValue(QStringLiteral("SHAPE"), QStringLiteral("rect"));
    a.setValue(QStringLiteral("COORDS"), QStringLiteral("1000,1000,15000000,11000000"));
    doc.attributes << a;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(40, 120, 200));
    const canvasdraw::Look look;
    canvasdraw::TiledBackdrop tiles;
    tiles.setScene(canvasdraw::makeScene(doc, picture, canvas, look));
    const QRect far(14999900, 10999900, 200, 200);
    const QImage before = tiles.render(far);
    EXPECT_NE(before.pixel(50, 50), before.pixel(150, 150));    // tinted inside only
    doc.moveObjects(-45, -45, {0});
    const canvasdraw::DirtyParts moved = tiles.update(canvasdraw::makeScene(doc, picture, canvas, look, &tiles.scene()));
    EXPECT_EQ(moved.rects(far), QList<QRect>{far});
    const QImage after = tiles.render(far);
    EXPECT_EQ(after.pixel(50, 50), before.pixel(50, 50));
    EXPECT_EQ(after.pixel(150, 150), before.pixel(150, 150));
    EXPECT_EQ(after.pixel(60, 50), before.pixel(150, 150));      // the right edge moved left
    EXPECT_EQ(after.pixel(50, 60), before.pixel(150, 150));      // and the bottom up
    EXPECT_LE(tiles.tilesKept(), canvasdraw::TiledBackdrop::kMaxTiles);
}
