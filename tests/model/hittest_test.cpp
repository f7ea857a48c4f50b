// Hit testing: the areas under a press and the selection handles.

#include "model/areafill.h"
#include "common/notices.h"
#include "model/mapdocument.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct Doc : MapDocument {
    Doc(int w = 200, int h = 200, int zoom = 100) { imageW = w; imageH = h; lastZoomVal = zoom; }
    int add(const char *shape, const char *coords)
    {
        attributes.append(CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                                   {QStringLiteral("COORDS"), QString::fromUtf8(coords)}});
        return int(attributes.size()) - 1;
    }
    QString coords(int i) const { return attributes[i].value(u"COORDS"); }
    QList<int> entries() const
    {
        QList<int> out;
        for (int j = 0; j < editObjects.size(); ++j)
            out << editObjects[j] << editX[j] << editY[j];
        return out;
    }
};

TEST(FindSelShape, SelectedAreaWinsOnlyAmongThoseUnderThePoint)
{
    Doc d;
    for (int i = 0; i < 6; ++i)
        d.add("rect", i == 2 || i == 5 ? "10,10,50,50" : "100,100,120,120");
    struct Case { QList<int> selection; int single; };
    const Case cases[] = {
        {{}, 2}, {{5}, 5}, {{5, 2}, 2}, {{0, 1, 3}, 2},
    };
    for (const Case &c : cases) {
        d.selectedItems = c.selection;
        SCOPED_TRACE(testing::Message() << "selection size " << c.selection.size());
        EXPECT_EQ(d.findSelShape(20, 20, false), QList<int>{c.single});
        EXPECT_EQ(d.findSelShape(20, 20, true), (QList<int>{2, 5}));
    }
    EXPECT_EQ(d.findSelShape(70, 70, false), QList<int>{-1});
    EXPECT_TRUE(d.findSelShape(70, 70, true).isEmpty());
}

// Polygons of a great many vertices, which the hit test rasterises only
// near the pressed pixel: a jagged outline, and one whose long edges cross
// each other and reach beyond the picture.
QList<QPair<QString, QString>> manyVertices()
{
    QString jagged, crossing;
    for (int k = 0; k < 600; ++k) {
        const double a = 2 * M_PI * k / 600;
        const double r = 22 + 6 * std::sin(17 * a) + (k * 7919) % 5 - 2;
        jagged += QStringLiteral("%1,%2,").arg(std::lround(32 + r * std::cos(a))).arg(std::lround(32 + r * std::sin(a)));
        crossing += QStringLiteral("%1,%2,").arg((k * 7919) % 120 - 30).arg((k * 104729) % 110 - 25);
    }
    jagged.chop(1);
    crossing.chop(1);
    return {{QStringLiteral("poly"), jagged}, {QStringLiteral("poly"), crossing}};
}

// Every pixel of a region answers as the canvas tints it: the same figure,
// the same fill and the same fill rule, at several zooms.
TEST(FindSelShape, HitsExactlyThePixelsTheFillCovers)
{
    QList<QPair<QString, QString>> shapes = {
        {"circle", "30,30,17"},
        {"poly", "5,5,60,10,20,60,55,55,10,30"},          // self-crossing: holes under even-odd
        {"poly", "10,10,50,10,30,50,30,20"},              // concave
        {"rect", "12,14,13,40"},                          // one pixel wide
        {"circle", "20%,20%,10%"},
        {"circle", "30,30,-17"},                          // a negative radius, as its magnitude
    };
    shapes << manyVertices();
    for (int zoom : {100, 250, 30}) {
        for (const auto &[shape, coords] : std::as_const(shapes)) {
            SCOPED_TRACE(testing::Message() << shape.toStdString() << " " << coords.left(40).toStdString() << " at "
                                            << zoom << "%");
            Doc d(64, 64, zoom);
            d.attributes.append(CaseDict{{QStringLiteral("SHAPE"), shape}, {QStringLiteral("COORDS"), coords}});
            const QList<int> fig = d.getTivCoords(d.coords(0), shape);
            QImage full(d.z(64), d.z(64), QImage::Format_RGB32);
            full.fill(Qt::white);
            {
                QPainter p(&full);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.fillPath(areafill::path(shape, fig), Qt::black);
            }
            int differ = 0, covered = 0;
            for (int y = 0; y < full.height(); ++y) {
                for (int x = 0; x < full.width(); ++x) {
                    const bool drawn = full.pixel(x, y) == qRgb(0, 0, 0);
                    covered += drawn;
                    differ += drawn != !d.findSelShape(x, y, true).isEmpty();
                }
            }
            EXPECT_GT(covered, 0);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST(FindSelShape, FiguresThatCoverNothingAndPointsOffTheCanvas)
{
    Doc d(100, 100);
    d.add("circle", "50,50,0");           // radius 0: never hit
    d.add("default", "0,0,100,100");      // not a figure
    d.add("poly", "10,10,90,90");         // two vertices enclose nothing
    d.add("rect", "60,60,60,90");         // zero width still fills one column
    d.add("rect", "80,0,300,20");         // reaches past the picture
    EXPECT_TRUE(d.findSelShape(50, 50, true).isEmpty());
    EXPECT_TRUE(d.findSelShape(30, 30, true).isEmpty());
    EXPECT_EQ(d.findSelShape(60, 70, true), QList<int>{3});
    EXPECT_TRUE(d.findSelShape(61, 70, true).isEmpty());
    EXPECT_EQ(d.findSelShape(99, 10, true), QList<int>{4});
    EXPECT_TRUE(d.findSelShape(100, 10, true).isEmpty());   // beyond the canvas
    EXPECT_TRUE(d.findSelShape(-1, 10, true).isEmpty());
}

TEST(FindSelShape, SelfCrossingPolygonHasAnEvenOddHole)
{
    Doc d(100, 100);
    d.add("poly", "30,0,48,57,0,21,60,21,12,57");   // a five-pointed star drawn in one stroke
    EXPECT_TRUE(d.findSelShape(30, 30, true).isEmpty());
    EXPECT_EQ(d.findSelShape(30, 8, true), QList<int>{0});
}

TEST(FindSelShape, WorksInViewPixelsAtTheZoom)
{
    Doc d(100, 100, 400);
    d.add("rect", "10,10,20,20");
    EXPECT_EQ(d.findSelShape(40, 40, false), QList<int>{0});
    EXPECT_EQ(d.findSelShape(79, 79, false), QList<int>{0});
    EXPECT_EQ(d.findSelShape(80, 79, false), QList<int>{-1});
    EXPECT_EQ(d.findSelShape(39, 40, false), QList<int>{-1});
}

TEST(FindResizeShape, HandleToleranceIsTwoPixelsOnBothAxes)
{
    struct Case { int dx, dy; bool hit; };
    const Case cases[] = {{0, 0, true}, {2, 2, true}, {-2, 2, true}, {-2, -2, true},
                          {3, 0, false}, {0, 3, false}, {-3, -2, false}, {2, -3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Doc d;
        d.add("rect", "50,50,100,100");
        d.selectedItems = {0};
        EXPECT_EQ(d.findResizeShape(50 + c.dx, 50 + c.dy, false), c.hit ? 1 : 0);
    }
}

TEST(FindResizeShape, CornerDragPreparesAnchorUndoAndModified)
{
    Doc d(200, 200, 200);
    d.add("circle", "150,150,5");          // not selected: its handles do not count
    d.add("rect", "10,10,50,50");
    d.selectedItems = {1};
    d.showSelSpots = true;
    EXPECT_EQ(d.findResizeShape(99, 101, false), 1);
    EXPECT_EQ(d.entries(), (QList<int>{1, 10, 10}));     // only the right-bottom corner
    EXPECT_TRUE(d.winUC.enabled);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Resize"));
    EXPECT_TRUE(d.winModified);
    EXPECT_FALSE(d.showSelSpots);
    EXPECT_TRUE(d.doRepaint);
    EXPECT_EQ(d.coords(1), QStringLiteral("10,10,50,50"));

    // With Option the anchor is the centre of the box.
    d.optionWasPressed = true;
    EXPECT_EQ(d.findResizeShape(20, 100, false), 1);
    EXPECT_EQ(d.entries(), (QList<int>{1, 30, 30}));

    // A circle's handles are its box's corners.
    d.optionWasPressed = false;
    d.selectedItems = {0};
    EXPECT_EQ(d.findResizeShape(290, 310, false), 1);
    EXPECT_EQ(d.entries(), (QList<int>{0, 155, 145}));
}

TEST(FindResizeShape, EveryHandleHitGetsItsOwnEntry)
{
    Doc d;
    d.add("rect", "10,10,13,40");          // 3 pixels wide
    d.selectedItems = {0};
    EXPECT_EQ(d.findResizeShape(11, 9, false), 1);
    // left-top then right-top, anchored at right-bottom and left-bottom
    EXPECT_EQ(d.entries(), (QList<int>{0, 13, 40, 0, 10, 40}));
}

TEST(FindResizeShape, NoHandleChangesNothingButSortsTheSelection)
{
    Doc d;
    d.add("rect", "0,0,10,10");
    d.add("rect", "20,20,30,30");
    d.add("rect", "40,40,50,50");
    d.selectedItems = {2, 0, 1};
    d.editObjects = {7};
    d.editX = {7};
    d.editY = {7};
    EXPECT_EQ(d.findResizeShape(15, 15, false), 0);
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(d.entries().isEmpty());
    EXPECT_FALSE(d.winUC.enabled);
    EXPECT_FALSE(d.winModified);
    EXPECT_FALSE(d.doRepaint);
}

TEST(FindResizeShape, OptionRemovesAVertexOfFourOrMore)
{
    Doc d;
    d.add("poly", "0,0,10,0,10,10,0,10");
    d.selectedItems = {0};
    d.optionWasPressed = true;
    NoticeLog log(d);
    EXPECT_EQ(d.findResizeShape(10, 0, false), 2);
    EXPECT_EQ(d.coords(0), QStringLiteral("0,0,10,10,0,10"));
    EXPECT_TRUE(d.entries().isEmpty());
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Resize"));
    EXPECT_TRUE(d.winModified);
    EXPECT_TRUE(d.doRepaint);
    EXPECT_TRUE(log.all().testFlag(MapDocument::Change::Areas));
    d.winUC.undo();
    EXPECT_EQ(d.coords(0), QStringLiteral("0,0,10,0,10,10,0,10"));

    // A triangle keeps its vertices: the press drags the vertex instead.
    Doc t;
    t.add("poly", "0,0,10,0,10,10");
    t.selectedItems = {0};
    t.optionWasPressed = true;
    EXPECT_EQ(t.findResizeShape(10, 0, false), 1);
    EXPECT_EQ(t.coords(0), QStringLiteral("0,0,10,0,10,10"));
    EXPECT_EQ(t.entries(), (QList<int>{0, 2, 3}));
}

TEST(FindResizeShape, ShiftInsertsAVertexInPicturePixelsThatTheDragMoves)
{
    struct Case { int zoom, x, y; const char *coords; };
    const Case cases[] = {
        {100, 11, 1, "0,0,11,1,10,0,10,10"},
        {50, 5, 0, "0,0,10,0,10,0,10,10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        Doc d(200, 200, c.zoom);
        d.add("poly", "0,0,10,0,10,10");
        d.selectedItems = {0};
        EXPECT_EQ(d.findResizeShape(c.x, c.y, true), 1);
        EXPECT_EQ(d.coords(0), QString::fromUtf8(c.coords));
        EXPECT_EQ(d.entries(), (QList<int>{0, 2, 3}));
        d.winUC.undo();
        EXPECT_EQ(d.coords(0), QStringLiteral("0,0,10,0,10,10"));
    }
}

TEST(FindResizeShape, SeveralVerticesHitInOnePressStayWithinTheList)
{
    // Shift: the first vertex hit gets the new vertex; the next one hit is
    // dragged at its shifted place.
    Doc d;
    d.add("poly", "0,0,1,0,10,10");
    d.selectedItems = {0};
    EXPECT_EQ(d.findResizeShape(0, 0, true), 1);
    EXPECT_EQ(d.coords(0), QStringLiteral("0,0,0,0,1,0,10,10"));
    EXPECT_EQ(d.entries(), (QList<int>{0, 0, 1, 0, 4, 5}));

    // Option: one vertex goes; nothing is dragged.
    Doc o;
    o.add("poly", "0,0,1,0,10,10,0,10");
    o.add("rect", "0,0,20,20");
    o.selectedItems = {1, 0};
    o.optionWasPressed = true;
    EXPECT_EQ(o.findResizeShape(0, 0, false), 2);
    EXPECT_EQ(o.coords(0), QStringLiteral("1,0,10,10,0,10"));
    EXPECT_EQ(o.entries(), (QList<int>{1, 10, 10}));   // the rectangle's corner still counts
}

} // namespace

// Whether an area fills anything is known without making its figure, and
// agrees with the figure made.
TEST(AreaFill, FillsWhereTheFigureIsNotEmpty)
{
    const struct {
        const char *shape;
        QList<int> figure;
    } cases[] = {
        {"rect", {5, 5, 10, 10}}, {"RECT", {5, 5, 0, 0}}, {"rect", {5, 5, 1, 0}}, {"rect", {5, 5}},
        {"circle", {5, 5, 0, 0}}, {"circle", {5, 5, 1, 1}}, {"circle", {5, 5, 1, 0}},
        {"poly", {}}, {"poly", {1, 1}}, {"poly", {1, 1, 1, 1}}, {"Poly", {0, 0, 9, 0, 0, 9}},
        {"default", {0, 0, 9, 9}},
    };
    for (const auto &c : cases) {
        const QString shape = QString::fromLatin1(c.shape);
        EXPECT_EQ(areafill::fills(shape, c.figure), !areafill::path(shape, c.figure).isEmpty())
            << c.shape << " " << c.figure.size();
    }
}
