// Canvas gestures on the model alone: presses, drags and releases in canvas
// pixels, as the document window hands them over, and the change notices
// they give.

#include "common/fakeseams.h"
#include "common/lists.h"
#include "common/notices.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using C = MapDocument::Change;

// A 200 x 100 picture at 100 %, and the pointer as the window hands it over:
// the drags and the release of a press follow only when it answered Drag.
class Gestures : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.imageW = 200;
        d.imageH = 100;
        d.lastZoomVal = 100;
    }
    void addArea(const char *shape, const char *coords)
    {
        d.attributes << CaseDict{{QStringLiteral("SHAPE"), QString::fromLatin1(shape)},
                                 {QStringLiteral("COORDS"), QString::fromLatin1(coords)}};
    }
    QString coords(int i) const { return d.attributes.value(i).value(QStringLiteral("COORDS")); }

    void press(QPoint at, Qt::KeyboardModifiers m = {}, bool contextual = false)
    {
        // The pointer gets there first: a polygon's rubber band follows it.
        d.pointerHover(at.x(), at.y());
        mods = m;
        claimed = d.pointerDown(at.x(), at.y(), mods, contextual, autoAddLink) == MapDocument::Press::Drag;
    }
    void moveTo(QPoint at)
    {
        if (claimed)
            d.pointerDrag(at.x(), at.y(), mods, [this] { copyTheSelection(); });
        else
            d.pointerHover(at.x(), at.y());
    }
    void release()
    {
        if (claimed)
            d.pointerUp();
        claimed = false;
        mods = {};
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        press(from, m);
        moveTo(to);
        release();
    }
    void click(QPoint at, Qt::KeyboardModifiers m = {})
    {
        press(at, m);
        release();
    }
    // What the window's copy does, without the round trip through code.
    void copyTheSelection()
    {
        ++copies;
        d.winUC.dump(true, QStringLiteral("Duplicate"));
        QList<CaseDict> added;
        for (int i : d.selectedItems)
            added << d.attributes[i];
        const int n = int(added.size());
        d.attributes = added + d.attributes;
        d.selectedItems.clear();
        for (int i = 0; i < n; ++i)
            d.selectedItems << i;
    }

    MapDocument d;
    bool autoAddLink = false;
    bool claimed = false;
    Qt::KeyboardModifiers mods;
    int copies = 0;
};

} // namespace

// ---- Drawing

TEST_F(Gestures, NewRectanglesAndCirclesFollowTheDrag)
{
    struct Case {
        Tool tool;
        int zoom;
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        const char *coords;
    };
    const Case cases[] = {
        {Tool::Rectangle, 100, {10, 10}, {4, 30}, {}, "4,10,10,30"},
        {Tool::Rectangle, 100, {10, 10}, {4, 30}, Qt::AltModifier, "4,-10,16,30"},   // about the centre
        {Tool::Rectangle, 100, {10, 10}, {500, 400}, {}, "10,10,200,100"},          // clamped to the picture
        {Tool::Rectangle, 200, {20, 20}, {60, 41}, {}, "10,10,30,21"},              // canvas pixels at 200%
        {Tool::Circle, 100, {10, 10}, {16, 30}, {}, "13,13,3"},
        {Tool::Circle, 100, {10, 10}, {4, 30}, {}, "7,13,3"},
        {Tool::Circle, 100, {10, 10}, {16, 30}, Qt::AltModifier, "10,10,6"},
        {Tool::Circle, 50, {5, 5}, {8, 15}, {}, "13,13,3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coords);
        d.attributes.clear();
        d.setModified(false);
        d.lastZoomVal = c.zoom;
        d.setTool(c.tool);
        drag(c.from, c.to, c.mods);
        ASSERT_EQ(d.attributes.size(), 1);
        EXPECT_EQ(d.attributes[0].value(QStringLiteral("SHAPE")), c.tool == Tool::Rectangle ? "rect" : "circle");
        EXPECT_EQ(coords(0), QString::fromLatin1(c.coords));
        EXPECT_EQ(d.selectedItems, QList<int>{0});
        EXPECT_EQ(d.currTool, Tool::Move); // back to the Move tool
        EXPECT_TRUE(d.winModified);
        EXPECT_EQ(d.winUC.text, QStringLiteral("Undo New Area"));
    }
}

TEST_F(Gestures, PressWithoutDragGivesTheStartingSizeAndUndoRemovesTheArea)
{
    autoAddLink = true;
    addArea("rect", "100,50,150,90");
    d.setTool(Tool::Rectangle);
    click({30, 40});
    ASSERT_EQ(d.attributes.size(), 2);
    EXPECT_EQ(coords(0), QStringLiteral("30,40,32,42"));
    EXPECT_EQ(d.attributes[0].keys(),
              (QStringList{QStringLiteral("SHAPE"), QStringLiteral("COORDS"), QStringLiteral("HREF")}));
    // Handles and areas count only for the Move tool: a press on an area
    // with the Circle tool draws a new circle on top.
    d.setTool(Tool::Circle);
    click({120, 60});
    EXPECT_EQ(coords(0), QStringLiteral("120,60,1"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes.size(), 2);
    EXPECT_EQ(coords(0), QStringLiteral("30,40,32,42"));
}

TEST_F(Gestures, ALockedToolKeepsDrawing)
{
    d.setTool(Tool::Rectangle);
    d.setTool(Tool::Rectangle);
    ASSERT_TRUE(d.toolLocked);
    drag({10, 10}, {30, 30});
    drag({50, 10}, {70, 30});
    EXPECT_EQ(d.attributes.size(), 2);
    EXPECT_EQ(d.currTool, Tool::Rectangle);
}

TEST_F(Gestures, PolygonsAreDrawnClickByClick)
{
    ScopedSystem sys;
    d.setTool(Tool::Polygon);
    NoticeLog log(d);
    click({10, 10});
    EXPECT_TRUE(d.isMakingPoly);
    EXPECT_TRUE(d.gestureUnderWay());
    // The rubber-band point follows the pointer; each click fixes a vertex.
    moveTo({30, 30});
    EXPECT_EQ(coords(0), QStringLiteral("10,10,30,30"));
    click({50, 10});
    click({50, 40});
    EXPECT_EQ(d.currTool, Tool::Polygon);
    // Until the polygon is ended, its changes are live only.
    EXPECT_EQ(log.count(C::Areas), 0);
    EXPECT_TRUE(log.all().testFlag(C::Tools));
    // A second press on the last point closes it.
    click({50, 40});
    EXPECT_FALSE(d.isMakingPoly);
    EXPECT_EQ(coords(0), QStringLiteral("10,10,50,10,50,40"));
    EXPECT_EQ(d.currTool, Tool::Move);
    EXPECT_TRUE(d.showSelSpots);
    EXPECT_EQ(log.notices.last() & (C::Areas | C::Selection | C::Tools), C::Areas | C::Selection | C::Tools);
    EXPECT_EQ(log.count(C::Areas), 1);

    // Return ends one too; the rubber-band point goes. A locked Polygon tool stays.
    d.setTool(Tool::Polygon);
    d.setTool(Tool::Polygon);
    d.lastZoomVal = 200;
    click({20, 20});
    click({100, 20});
    moveTo({100, 60});
    EXPECT_EQ(keyboard::xKeyDown(d, keyboard::Return, {}, false), keyboard::Outcome::PolygonEnded);
    EXPECT_FALSE(d.isMakingPoly);
    EXPECT_EQ(coords(0), QStringLiteral("10,10,50,10"));
    EXPECT_EQ(d.currTool, Tool::Polygon);
    EXPECT_EQ(d.attributes.size(), 2);
}

// ---- Selecting

TEST_F(Gestures, ClicksSelectAndShiftToggles)
{
    addArea("rect", "20,20,40,40");
    addArea("rect", "60,20,80,40");
    d.lastZoomVal = 200;
    NoticeLog log(d);
    click({60, 60}); // picture 30,30
    EXPECT_EQ(d.selectedItems, QList<int>{0});
    EXPECT_FALSE(d.winModified);
    EXPECT_EQ(log.count(C::Selection), 1);   // settled at the release
    click({140, 60}, Qt::ShiftModifier);
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    // A click on a selected area keeps the whole selection.
    click({140, 60});
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    log.clear();
    click({60, 60}, Qt::ShiftModifier);
    EXPECT_EQ(d.selectedItems, QList<int>{1});
    EXPECT_FALSE(claimed);                    // a Shift click that deselects is over at once
    EXPECT_EQ(log.count(C::Selection), 1);
    // Shift on empty canvas keeps it; a plain click empties it.
    click({300, 150}, Qt::ShiftModifier);
    EXPECT_EQ(d.selectedItems, QList<int>{1});
    EXPECT_EQ(d.currTool, Tool::Move);
    click({300, 150});
    EXPECT_TRUE(d.selectedItems.isEmpty());
    EXPECT_FALSE(d.winModified);
    EXPECT_FALSE(d.winUC.enabled);
}

TEST_F(Gestures, MarqueeSelectsOnlyAreasStrictlyInside)
{
    addArea("rect", "20,20,40,40");
    addArea("circle", "70,30,10");   // box 60,20 .. 80,40
    addArea("rect", "100,20,120,40");
    struct Case {
        QPoint from, to;
        QList<int> selected;
    };
    const Case cases[] = {
        {{10, 10}, {50, 50}, {0}},
        {{50, 50}, {10, 10}, {0}},          // dragged up and left
        {{20, 10}, {50, 50}, {}},           // edge on the box: not inside
        {{10, 10}, {90, 45}, {0, 1}},
        {{15, 15}, {30, 50}, {}},           // cuts the area
    };
    for (const Case &c : cases) {
        d.selectedItems = {2};
        drag(c.from, c.to);
        EXPECT_EQ(items(d.selectedItems), items(c.selected)) << c.from.x() << "," << c.from.y();
        EXPECT_EQ(d.currTool, Tool::Move);
        EXPECT_TRUE(d.marquee.isNull());
    }
    // Started with Shift, the kept selection goes as soon as the pointer moves.
    d.selectedItems = {2};
    press({10, 10}, Qt::ShiftModifier);
    EXPECT_EQ(d.selectedItems, QList<int>{2});
    EXPECT_EQ(d.currTool, Tool::Marquee);
    moveTo({50, 50});
    EXPECT_EQ(d.marquee, QRect(10, 10, 40, 40));
    release();
    EXPECT_EQ(d.selectedItems, QList<int>{0});
    EXPECT_FALSE(d.winModified);
}

TEST_F(Gestures, TheContextualClickOffersTheAreasUnderThePointer)
{
    addArea("rect", "0,0,100,100");
    addArea("rect", "150,0,200,50");
    addArea("poly", "10,10,90,10,50,90");
    d.selectedItems = {2};
    EXPECT_EQ(d.pointerDown(50, 30, {}, true, false), MapDocument::Press::AreaMenu);
    EXPECT_EQ(d.areasUnder(50, 30), (QList<int>{0, 2}));
    EXPECT_EQ(d.pointerDown(120, 90, {}, true, false), MapDocument::Press::Ignored);   // no area there
    struct Step {
        int index;
        bool shift;
        QList<int> selected;
    };
    const Step steps[] = {{0, true, {2, 0}}, {2, true, {0}}, {2, false, {2}}, {-1, false, {}}, {7, false, {}}};
    for (const Step &s : steps) {
        d.chooseFromAreaMenu(s.index, s.shift);
        EXPECT_EQ(items(d.selectedItems), items(s.selected)) << s.index;
    }
    EXPECT_FALSE(d.winModified);
}

// ---- Moving and reshaping

TEST_F(Gestures, MoveDragsTheSelectionWithAxisLockAndCopies)
{
    addArea("rect", "20,20,40,40");
    addArea("rect", "60,20,80,40");
    d.selectedItems = {0, 1};
    NoticeLog log(d);
    press({30, 30});
    moveTo({33, 31});
    moveTo({35, 33});
    // Live while the pointer is down; settled once, at the release.
    EXPECT_EQ(log.count(C::Areas), 0);
    EXPECT_GE(log.count(C::Live), 2);
    release();
    EXPECT_EQ(log.count(C::Areas), 1);
    EXPECT_EQ(coords(0), QStringLiteral("25,23,45,43"));
    EXPECT_EQ(coords(1), QStringLiteral("65,23,85,43"));
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Move"));
    EXPECT_TRUE(d.showSelSpots);

    struct Case {
        QPoint firstStep;
        const char *coords;
    };
    // Shift: the first step decides the axis; a tie locks to vertical.
    const Case cases[] = {{{3, 3}, "25,33,45,53"}, {{4, 3}, "35,23,55,43"}};
    for (const Case &c : cases) {
        d.attributes[0].setValue(QStringLiteral("COORDS"), QStringLiteral("25,23,45,43"));
        d.selectedItems.clear(); // Shift adds the area, then the drag moves it
        press({30, 30}, Qt::ShiftModifier);
        moveTo(QPoint(30, 30) + c.firstStep);
        moveTo({40, 40});
        release();
        EXPECT_EQ(coords(0), QString::fromLatin1(c.coords));
    }

    // Alt: the copies move, the originals stay; the copy is made once.
    d.attributes[0].setValue(QStringLiteral("COORDS"), QStringLiteral("20,20,40,40"));
    d.selectedItems = {0};
    press({30, 30}, Qt::AltModifier);
    moveTo({35, 30});
    moveTo({40, 35});
    release();
    EXPECT_EQ(copies, 1);
    ASSERT_EQ(d.attributes.size(), 3);
    EXPECT_EQ(coords(0), QStringLiteral("30,25,50,45"));
    EXPECT_EQ(coords(1), QStringLiteral("20,20,40,40"));
    EXPECT_EQ(d.selectedItems, QList<int>{0});
}

TEST_F(Gestures, MovesSnapToWholePercentsAndStopAtThePictureEdge)
{
    addArea("rect", "10%,20,30%,60");  // 20 .. 60 pixels on a 200-pixel picture
    addArea("rect", "100,20,120,40");
    d.selectedItems = {0, 1};
    // 37 goes up to 38, the next whole percent: both move by 8.
    drag({30, 30}, {37, 30});
    EXPECT_EQ(coords(0), QStringLiteral("14%,20,34%,60"));
    EXPECT_EQ(coords(1), QStringLiteral("108,20,128,40"));

    // A pointer beyond the picture counts as its edge.
    d.attributes.removeFirst();
    d.attributes[0].setValue(QStringLiteral("COORDS"), QStringLiteral("100,20,120,40"));
    d.selectedItems = {0};
    drag({110, 30}, {400, 30});
    EXPECT_EQ(coords(0), QStringLiteral("190,20,210,40"));
}

TEST_F(Gestures, PressAndReleaseOnAnAreaChangesNothing)
{
    addArea("rect", "20,20,40,40");
    NoticeLog log(d);
    click({30, 30});
    EXPECT_EQ(d.selectedItems, QList<int>{0});
    EXPECT_FALSE(d.winModified);
    EXPECT_FALSE(d.winUC.enabled);
    // The selection changed, the areas did not: no backdrop to rebuild.
    EXPECT_EQ(log.count(C::Selection), 1);
    EXPECT_EQ(log.count(C::Areas), 0);
}

TEST_F(Gestures, HandlesResizeRectanglesAndCircles)
{
    struct Case {
        const char *shape;
        const char *before;
        int zoom;
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        const char *after;
    };
    const Case cases[] = {
        {"rect", "20,20,60,60", 100, {60, 60}, {80, 70}, {}, "20,20,80,70"},
        {"rect", "20,20,60,60", 100, {21, 19}, {10, 10}, {}, "10,10,60,60"},   // within 2 pixels
        {"rect", "20,20,60,60", 100, {60, 60}, {10, 70}, {}, "10,20,20,70"},   // turned over
        {"rect", "20,20,60,60", 100, {60, 60}, {70, 70}, Qt::AltModifier, "10,10,70,70"},
        {"rect", "20,20,60,60", 200, {119, 121}, {160, 140}, {}, "20,20,80,70"},
        {"circle", "50,50,10", 100, {60, 60}, {80, 80}, {}, "60,60,20"},
        {"rect", "10%,20,30%,60", 100, {60, 60}, {80, 70}, {}, "10%,20,40%,70"}, // keeps percent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.after);
        d.attributes.clear();
        // An unselected area in front does not hide the handle.
        addArea("rect", "0,0,200,100");
        addArea(c.shape, c.before);
        d.selectedItems = {1};
        d.setModified(false);
        d.lastZoomVal = c.zoom;
        drag(c.from, c.to, c.mods);
        EXPECT_EQ(coords(1), QString::fromLatin1(c.after));
        EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Resize"));
        EXPECT_EQ(d.selectedItems, QList<int>{1});
    }
    // The press alone takes the step and marks the document modified.
    d.lastZoomVal = 100;
    d.setModified(false);
    d.attributes[1].setValue(QStringLiteral("COORDS"), QStringLiteral("20,20,60,60"));
    click({20, 20});
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Resize"));
    EXPECT_EQ(coords(1), QStringLiteral("20,20,60,60"));
}

TEST_F(Gestures, PolygonVerticesAreDraggedInsertedAndRemoved)
{
    addArea("poly", "0,0,100,0,100,50,0,50");
    d.selectedItems = {0};
    drag({100, 50}, {120, 70});
    EXPECT_EQ(coords(0), QStringLiteral("0,0,100,0,120,70,0,50"));
    // Shift inserts a vertex at the press and drags the new one.
    press({101, 1}, Qt::ShiftModifier);
    EXPECT_EQ(coords(0), QStringLiteral("0,0,101,1,100,0,120,70,0,50"));
    moveTo({90, 10});
    release();
    EXPECT_EQ(coords(0), QStringLiteral("0,0,90,10,100,0,120,70,0,50"));
    // Alt removes a vertex of a polygon of four or more: nothing follows
    // the press, and the change is announced settled at once.
    NoticeLog log(d);
    press({90, 10}, Qt::AltModifier);
    EXPECT_FALSE(claimed);
    EXPECT_EQ(coords(0), QStringLiteral("0,0,100,0,120,70,0,50"));
    EXPECT_EQ(log.count(C::Areas), 1);
    release();
    EXPECT_EQ(d.winUC.text, QStringLiteral("Undo Resize"));
    click({0, 50}, Qt::AltModifier);
    EXPECT_EQ(coords(0), QStringLiteral("0,0,100,0,120,70"));
    // A triangle keeps its vertices: the Alt press drags instead.
    drag({120, 70}, {110, 60}, Qt::AltModifier);
    EXPECT_EQ(coords(0), QStringLiteral("0,0,100,0,110,60"));
}

// ---- A circle of negative radius

// A page's circle may have its radius written negative. It covers the
// magnitude of its radius about its centre: beside the rectangle
// 10,10..50,50, the circle about 100,70 of radius 20 or -20 spans
// 80,50..120,90 for every measure, and keeps its radius as written until
// a new size is given.
TEST_F(Gestures, ACircleOfNegativeRadiusMeasuresAsItsMagnitude)
{
    const auto list = [](const QList<int> &l) {
        QStringList out;
        for (int i : l)
            out << QString::number(i);
        return out.join(u',');
    };
    const auto both = [this] { return coords(0) + u' ' + coords(1); };
    const auto align = [&](int index) {
        d.selectAll();
        d.alignObjects(index);
        return both();
    };
    struct Row {
        const char *what;
        std::function<QString()> result;
        const char *expected;   // %1: the radius as written
    };
    const Row rows[] = {
        {"a click on its centre", [&] { click({100, 70}); return list(d.selectedItems); }, "1"},
        {"the areas under its centre", [&] { return list(d.areasUnder(100, 70)); }, "1"},
        {"a marquee about it", [&] { drag({78, 48}, {122, 92}); return list(d.selectedItems); }, "1"},
        {"a marquee across it", [&] { drag({82, 48}, {122, 92}); return list(d.selectedItems); }, ""},
        {"Align Left Edges", [&] { return align(1); }, "10,10,50,50 30,70,%1"},
        {"Align Top Edges", [&] { return align(2); }, "10,10,50,50 100,30,%1"},
        {"Align Right Edges", [&] { return align(3); }, "80,10,120,50 100,70,%1"},
        {"Align Bottom Edges", [&] { return align(4); }, "10,50,50,90 100,70,%1"},
        {"Align Center Horizontally", [&] { return align(5); }, "45,10,85,50 65,70,%1"},
        {"the sizes Set Bounds offers",
         [&] {
             d.selectAll();
             const MapDocument::BoundsSummary b = d.boundsSummary();
             return list({b.minW, b.maxW, b.minH, b.maxH});
         },
         "40,40,40,40"},
        {"Set Bounds to 60", [&] { d.selectedItems = {1}; d.setBounds(60, 0); return both(); },
         "10,10,50,50 100,70,30"},
        {"a drag of its top left handle", [&] { d.selectedItems = {1}; drag({80, 50}, {70, 40}); return both(); },
         "10,10,50,50 95,65,25"},
        {"its figure on the canvas", [&] { return list(d.getTivCoords(coords(1), QStringLiteral("circle"))); },
         "80,50,40,40"},
    };
    for (const char *radius : {"20", "-20"}) {
        for (const Row &row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << ", radius " << radius);
            d.attributes.clear();
            d.selectedItems.clear();
            d.setModified(false);
            addArea("rect", "10,10,50,50");
            addArea("circle", qPrintable(QStringLiteral("100,70,%1").arg(QLatin1String(radius))));
            const QString expected = QString::fromLatin1(row.expected).replace(QLatin1String("%1"), QLatin1String(radius));
            EXPECT_EQ(row.result().toStdString(), expected.toStdString());
        }
    }
}

// ---- Notices

TEST(ChangeNotices, OneNoticeReachesEveryListener)
{
    MapDocument d;
    d.imageW = d.imageH = 100;
    d.attributes << CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                             {QStringLiteral("COORDS"), QStringLiteral("0,0,10,10")}};
    d.selectedItems = {0};
    NoticeLog window(d);
    NoticeLog palette(d);
    d.deleteSelectedObjects();
    const QList<MapDocument::Changes> expected{C::Areas | C::Selection | C::Modified};
    EXPECT_EQ(window.notices, expected);
    EXPECT_EQ(palette.notices, expected);
    // A listener that goes away hears nothing more; the others still do.
    {
        QObject gone;
        int heard = 0;
        QObject::connect(&d, &MapDocument::changed, &gone, [&] { ++heard; });
        d.setShowObjectOrder(true);
        EXPECT_EQ(heard, 1);
    }
    d.setShowObjectOrder(false);
    EXPECT_EQ(window.notices.size(), 3);
}

TEST(ChangeNotices, NestedCommandsAnnounceOnce)
{
    // Duplicate-like: a snapshot, new areas in front, an offset move, the
    // modified mark: one notice.
    MapDocument d;
    d.imageW = d.imageH = 100;
    for (int i = 0; i < 3; ++i)
        d.attributes << CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                                 {QStringLiteral("COORDS"), QStringLiteral("0,0,10,10")}};
    NoticeLog log(d);
    d.finalOpenImport(0, true);
    EXPECT_EQ(log.notices, (QList<MapDocument::Changes>{C::Areas | C::Selection | C::Modified}));
    EXPECT_EQ(d.selectedItems, (QList<int>{0, 1}));
    log.clear();
    d.alignObjects(1);
    d.orderMove(2);
    EXPECT_EQ(log.notices.size(), 2);
}
