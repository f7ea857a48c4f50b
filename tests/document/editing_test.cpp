// Editing in the document window: mouse gestures on the canvas, keys, the
// contextual menu, the menu states of the enable pass, and the Edit and
// Object commands end to end.

#include "app/app.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"
#include "common/dialogchecks.h"
#include "common/fakeseams.h"
#include "common/lists.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "document/setboundswin.h"
#include "inspector/attrwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests act through real Qt events and menu commands, then read the result from the document
// model. The fakes are declared before the App, so they outlive it.
class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        QImage img(QSize(200, 100), QImage::Format_RGB32);
        // A QImage made from a size starts with undefined pixels, so it is filled before it is
        // saved.
        img.fill(Qt::blue);
        const QString path = dir.filePath(QStringLiteral("pic.png"));
        ASSERT_TRUE(img.save(path, "PNG"));
        w = openDocument(*application, path);
        ASSERT_NE(w, nullptr);
        // Checks that the picture itself was loaded and not merely that a window opened.
        ASSERT_EQ(d().imageW, 200);
        // What the palette will listen to: settled changes of what it shows.
        QObject::connect(&d(), &MapDocument::changed, w, [this](MapDocument::Changes what) {
            using C = MapDocument::Change;
            // One signal may carry several changes as flags. It counts once if at least one of
            // these four is among them, and other changes are ignored.
            if (what & (C::Areas | C::Selection | C::DefaultAttributes | C::MapName))
                ++paletteRefills;
        });
    }
    void TearDown() override
    {
        // The contextual menu test installs a hook that refers to its local variables. They are
        // gone by now, so the hook has to go before another menu could open.
        MenuItem::setPopUpHook(nullptr);
        // What a test left modified closes without the save question.
        application->inWork = true;
        // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t))
                m->close();
        // No event loop runs here and processEvents leaves deferred deletions alone, so they are
        // sent by hand. The second round catches what handling the events in between released. The
        // App is destroyed last, after its windows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application.reset();
    }

    // The reference is good for as long as the window lives, so do not use it after a test has
    // closed w.
    MapDocument &d() { return w->doc(); }
    // Appends straight to the model: no undo step is made and the document does not count as
    // modified. The first area added has index 0 and is the frontmost, each later one lies behind
    // it.
    void addArea(const char *shape, const char *coords)
    {
        CaseDict a;
        a.setValue(QStringLiteral("SHAPE"), QString::fromLatin1(shape));
        a.setValue(QStringLiteral("COORDS"), QString::fromLatin1(coords));
        d().attributes << a;
    }
    // An index out of range gives an empty string, so a missing area shows up as a failed
    // comparison and not as a crash.
    QString coords(int i) { return d().attributes.value(i).value(QStringLiteral("COORDS")); }
    void zoom(int percent)
    {
        // Goes through the zoom field as a user would. A failed ASSERT leaves this helper alone,
        // and the test that called it carries on.
        w->zoomVal->setText(QString::number(percent) + u'%');
        ASSERT_TRUE(w->setZoom());
    }

    // Mouse gestures on the canvas in view pixels; the modifiers are held
    // from the press to the release.
    void press(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton)
    {
        // The modifiers are set both in the fake system and in the event, so the two agree
        // whichever the code under test reads.
        system.fake.mods = mods;
        // The pointer is brought to the place first, so a press never seems to jump there from the
        // last gesture.
        moveTo(at);
        QTest::mousePress(w->imageLayer, b, mods, at);
    }
    void moveTo(QPoint at) { QTest::mouseMove(w->imageLayer, at); }
    void release(QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // The release carries the modifiers set by the press, and they are cleared afterwards so
        // that the next gesture starts without them.
        QTest::mouseRelease(w->imageLayer, b, system.fake.mods, at);
        system.fake.mods = {};
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        press(from, mods);
        moveTo(to);
        release(to);
    }
    void click(QPoint at, Qt::KeyboardModifiers mods = {})
    {
        press(at, mods);
        release(at);
    }
    // Sent to the window, not to the canvas. A Qt::Key value picks this overload and a character
    // literal such as '2' the one below, which takes no modifiers.
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(w, Qt::Key(k), mods); }
    void key(char c) { QTest::keyClick(w, c); }
    void pass() { mainWin::menus().enableMenuItems(); }
    MenuItem *item(const char *name, int index = MenuItem::NoIndex)
    {
        return mainWin::menus().item(QString::fromLatin1(name), index);
    }
    // Runs the enable pass before dispatching, so that the menu states fit the document as the
    // test has just set it up. The result says whether the command was carried out; a paste with
    // nothing to paste gives false.
    bool command(const char *name, int index = MenuItem::NoIndex)
    {
        pass();
        return mainWin::menus().dispatch(QString::fromLatin1(name), index);
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedClipboard clipboard;
    std::unique_ptr<App> application;
    // Not owned here: TearDown closes it together with the other document windows.
    mainWin *w = nullptr;
    int paletteRefills = 0;
};

} // namespace

// ---- Drawing

TEST_F(Editing, NewRectanglesAndCirclesFollowTheDrag)
{
    // At 200% the view points 20,20 and 60,41 halve to 10,10 and 30,20.5, and the half rounds up
    // to 21. From the centre, a drag by 6 and 20 gives a circle the smaller distance, 6, as its
    // radius. The rectangle takes both distances to either side: 10-6, 10-20, 10+6 and 10+20 make
    // 4,-10,16,30.
    struct Case {
        int tool;
        int zoom;
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        const char *coords;
    };
    // The gestures themselves are tested on the model; these show that real
    // mouse events reach it in canvas pixels with the modifiers held. Super
    // (Meta to Qt) draws from the centre as Alt does: many window managers
    // take an Alt-drag to move the window.
    const Case cases[] = {
        {1, 200, {20, 20}, {60, 41}, {}, "10,10,30,21"},                   // view pixels at 200%
        {2, 100, {10, 10}, {16, 30}, Qt::AltModifier, "10,10,6"},
        {2, 100, {10, 10}, {16, 30}, Qt::MetaModifier, "10,10,6"},
        {1, 100, {10, 10}, {4, 30}, Qt::MetaModifier, "4,-10,16,30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coords);
        d().attributes.clear();
        d().setModified(false);
        zoom(c.zoom);
        // The tool is chosen anew for each case because drawing one area goes back to Move. These
        // numbers are one lower than the keys: 1 is the rectangle here, while the key for it is 2.
        w->setTool(c.tool);
        drag(c.from, c.to, c.mods);
        ASSERT_EQ(d().attributes.size(), 1);
        EXPECT_EQ(d().attributes[0].value(QStringLiteral("SHAPE")), c.tool == 1 ? "rect" : "circle");
        EXPECT_EQ(coords(0), QString::fromLatin1(c.coords));
        EXPECT_EQ(d().selectedItems, QList<int>{0});
        EXPECT_EQ(d().currTool, Tool::Move); // back to the Move tool
        EXPECT_TRUE(d().winModified);
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo New Area"));
    }
}

TEST_F(Editing, ToolKeysChooseAndLockTools)
{
    // The first press chooses the tool and a second press of the same key locks it. An unlocked
    // tool serves for one area.
    key('2');
    EXPECT_EQ(d().currTool, Tool::Rectangle);
    EXPECT_FALSE(d().toolLocked);
    key('2');
    EXPECT_TRUE(d().toolLocked);
    drag({10, 10}, {30, 30});
    drag({50, 10}, {70, 30});
    EXPECT_EQ(d().attributes.size(), 2);
    EXPECT_EQ(d().currTool, Tool::Rectangle); // locked: still drawing rectangles
    key('3');
    EXPECT_EQ(d().currTool, Tool::Circle);
    // Choosing another tool drops the lock, so Circle has to be locked by a press of its own.
    EXPECT_FALSE(d().toolLocked);
    key('1');
    EXPECT_EQ(d().currTool, Tool::Move);
    // With Ctrl the key belongs to the menus: no tool, no beep.
    key(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(d().currTool, Tool::Move);
    EXPECT_EQ(system.fake.beeps, 0);
    // A key that means nothing to the document is refused with a beep, unlike the Ctrl combination
    // above, which passes silently.
    key('x');
    EXPECT_EQ(system.fake.beeps, 1);
}

TEST_F(Editing, PolygonsAreDrawnClickByClickAndLockTheMenus)
{
    key('4');
    // Each click adds one corner and the polygon stays open between clicks. That is the state in
    // which the menus must be off.
    click({10, 10});
    EXPECT_TRUE(d().isMakingPoly);
    pass();
    for (MenuItem *m : {FileMenu(), EditMenu(), ObjectMenu(), WindowsMenu(), AppleAboutzentar(), item("FileQuit")})
        EXPECT_FALSE(m->enabled()) << m->text().toStdString();
    click({50, 10});
    click({50, 40});
    // The tool keys and Backspace are refused meanwhile.
    key('2');
    key(Qt::Key_Backspace);
    // One beep for each of the two refused keys. The corners drawn so far survive both, as the
    // finished coordinates show.
    EXPECT_EQ(system.fake.beeps, 2);
    EXPECT_EQ(d().currTool, Tool::Polygon);
    // A second press on the last point closes the polygon.
    click({50, 40});
    EXPECT_FALSE(d().isMakingPoly);
    // Three corners for four clicks: the repeated point closes the shape and is not stored a
    // second time.
    EXPECT_EQ(coords(0), QStringLiteral("10,10,50,10,50,40"));
    EXPECT_EQ(d().currTool, Tool::Move);
    EXPECT_TRUE(d().showSelSpots);
    pass();
    EXPECT_TRUE(EditMenu()->enabled());
    EXPECT_TRUE(item("FileQuit")->enabled());

    // Return (or Enter) ends one too; the rubber-band point goes. A locked
    // Polygon tool stays.
    key('4');
    // The second press of the key locks the tool, which is why Polygon is still current after
    // Return.
    key('4');
    zoom(200);
    click({20, 20});
    click({100, 20});
    // At 200% this places the rubber-band point at 50,30. It must not be in the result, which
    // holds just the two clicked points, 10,10 and 50,10.
    moveTo({100, 60});
    key(Qt::Key_Return);
    EXPECT_FALSE(d().isMakingPoly);
    EXPECT_EQ(coords(0), QStringLiteral("10,10,50,10"));
    EXPECT_EQ(d().currTool, Tool::Polygon);
    // The new polygon went in front at index 0, so the first one has moved to index 1.
    EXPECT_EQ(d().attributes.size(), 2);
    // Return with no polygon under way is refused.
    const int beeps = system.fake.beeps;
    key(Qt::Key_Enter);
    EXPECT_EQ(system.fake.beeps, beeps + 1);
}

// ---- Selecting

TEST_F(Editing, ContextualMenuListsTheAreasUnderThePointer)
{
    // The point 50,30 used below lies in the first rectangle and in the triangle, but in neither
    // the second rectangle nor the circle. The menu numbers areas by their place in the whole map,
    // counted from 1, so its two entries are 1 and 4.
    addArea("rect", "0,0,100,100");
    addArea("rect", "150,0,200,50");
    addArea("circle", "160,80,5");
    addArea("poly", "10,10,90,10,50,90");
    d().selectedItems = {3};
    QStringList texts;
    QList<bool> checks;
    int chosen = -1; // the entry to choose; -1 dismisses
    Qt::KeyboardModifiers modsAtClose;
    int shown = 0;
    // Stands in for showing the menu: it notes the entries and returns the one to choose, or null
    // for a menu that was dismissed. It refers to the locals above, so a test step steers it by
    // changing them.
    MenuItem::setPopUpHook([&](MenuItem &menu, const QPoint &) -> MenuItem * {
        ++shown;
        system.fake.mods = modsAtClose; // Shift counts as it is when the menu closes
        texts.clear();
        checks.clear();
        for (int i = 0; i < menu.count(); ++i) {
            texts << menu.child(i)->text();
            checks << menu.child(i)->checked();
        }
        return chosen >= 0 ? menu.child(chosen) : nullptr;
    });
    const QPoint onBoth(50, 30);
    press(onBoth, {}, Qt::RightButton);
    release(onBoth, Qt::RightButton);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1 Rectangle"), QStringLiteral("4 Polygon"),
                                  QStringLiteral("-"), QStringLiteral("Deselect all")}));
    // The check mark belongs to the polygon, the one area selected at the start.
    EXPECT_EQ(checks, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(d().selectedItems, QList<int>{3}); // dismissed: nothing changes

    // The steps build on one another, beginning with area 3 selected. Shift on entry 0 adds area
    // 0, and Shift on entry 1 takes area 3 out again. Without Shift, entry 1 makes area 3 the
    // whole selection. Entry 3 is "Deselect all", as entry 2 is the separator.
    struct Step {
        int entry;
        Qt::KeyboardModifiers mods;
        QList<int> selected;
    };
    const Step steps[] = {
        {0, Qt::ShiftModifier, {3, 0}},
        {1, Qt::ShiftModifier, {0}},
        {1, {}, {3}},
        {3, {}, {}},
        {3, {}, {}}, // Deselect all with nothing selected
    };
    for (const Step &s : steps) {
        chosen = s.entry;
        modsAtClose = s.mods;
        press(onBoth, {}, Qt::RightButton);
        release(onBoth, Qt::RightButton);
        EXPECT_EQ(items(d().selectedItems), items(s.selected)) << s.entry;
    }

    // No area under the pointer: no menu. A drawing tool draws nothing.
    shown = 0;
    modsAtClose = {};
    // This point is right of the first rectangle, which ends at 100, and left of the second, which
    // starts at 150. The circle and the triangle do not reach it either.
    press({120, 90}, {}, Qt::RightButton);
    release({120, 90}, Qt::RightButton);
    EXPECT_EQ(shown, 0);
    // With the Rectangle tool in hand a right press still opens the menu, and it must not start a
    // new area.
    w->setTool(1);
    chosen = -1;
    press(onBoth, {}, Qt::RightButton);
    release(onBoth, Qt::RightButton);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(d().attributes.size(), 4);
    // Selecting is no change to the map, so none of the steps above marked the document.
    EXPECT_FALSE(d().winModified);
}

// ---- Moving and reshaping

TEST_F(Editing, AltOrSuperDragMovesCopiesAsOneUndoStep)
{
    addArea("rect", "20,20,40,40");
    addArea("rect", "60,20,80,40");
    // The press on an unselected area selects it and the same drag moves it, here by 5 and 3.
    drag({30, 30}, {35, 33});   // selects and moves the first
    EXPECT_EQ(coords(0), QStringLiteral("25,23,45,43"));
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Move"));
    // A lower bound, as the number of settled signals during a drag does not matter here, just
    // that the listener hears of the move.
    EXPECT_GE(paletteRefills, 1);

    // Alt, or Super: copies of the selection move, the originals stay; one
    // undo step.
    for (Qt::KeyboardModifier option : {Qt::AltModifier, Qt::MetaModifier}) {
        SCOPED_TRACE(option);
        d().attributes.resize(2);
        // Puts the first area back where the drag expects it: the earlier move had left it at
        // 25,23.
        d().attributes[0].setValue(QStringLiteral("COORDS"), QStringLiteral("20,20,40,40"));
        d().selectedItems = {0};
        const QList<CaseDict> before = d().attributes;
        // The moved copy takes index 0, at 20+10 and 20+5, and stays selected. The untouched
        // original follows at index 1.
        drag({30, 30}, {40, 35}, option);
        ASSERT_EQ(d().attributes.size(), 3);
        EXPECT_EQ(coords(0), QStringLiteral("30,25,50,45"));
        EXPECT_EQ(coords(1), QStringLiteral("20,20,40,40"));
        EXPECT_EQ(d().selectedItems, QList<int>{0});
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Duplicate"));
        command("EditUndo");
        // One undo must bring back the whole list, so copying and moving may not leave two steps
        // behind.
        EXPECT_EQ(d().attributes, before);
    }
}

TEST_F(Editing, AltOrSuperClickOnAVertexRemovesIt)
{
    for (Qt::KeyboardModifier option : {Qt::AltModifier, Qt::MetaModifier}) {
        SCOPED_TRACE(option);
        d().attributes.clear();
        addArea("poly", "10,10,90,10,90,90,10,90");
        d().selectedItems = {0};
        // The press lands on the third of the four corners. Its pair 90,90 disappears and the
        // others keep their order.
        click({90, 90}, option);
        EXPECT_EQ(coords(0), QStringLiteral("10,10,90,10,10,90"));
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Resize"));
        // Without it the press drags the vertex.
        drag({90, 10}, {95, 15});
        EXPECT_EQ(coords(0), QStringLiteral("10,10,95,15,10,90"));
    }
}

// ---- Keys

TEST_F(Editing, ArrowKeysNudgeTheSelectionAsOneUndoStepPerRun)
{
    addArea("rect", "20,20,40,40");
    addArea("rect", "10%,20,30%,60");
    // The width is changed in the model alone, so that one percent becomes 4.55 pixels and the
    // rounding shows.
    d().imageW = 455;
    d().selectedItems = {0};
    // An arrow moves by 1 and with Shift by 10. Right, Shift+Down and Left add up to 0 and 10,
    // which turns 20,20 into 20,30.
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Left);
    EXPECT_EQ(coords(0), QStringLiteral("20,30,40,50"));
    // While this timer runs, further nudges join the same undo step. The tests call its action
    // directly to end a run without waiting.
    EXPECT_TRUE(w->moveTimer->isActive());
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Move"));
    command("EditUndo");
    EXPECT_EQ(coords(0), QStringLiteral("20,20,40,40")); // the whole run
    // The second undo is a redo, so the area is at 20,30 again for the next part.
    command("EditUndo");
    // Percent steps: 4.55 pixels make 5, ten of them 46 (45.5 up).
    w->moveTimer_Action();
    d().selectedItems = {0, 1};
    key(Qt::Key_Right);
    // With a percent area in the selection, the pixel area takes the same step in whole pixels:
    // 4.55 rounds to 5, and 20 becomes 25. The percent area itself moves by one percent.
    EXPECT_EQ(coords(0), QStringLiteral("25,30,45,50"));
    EXPECT_EQ(coords(1), QStringLiteral("11%,20,31%,60"));
    key(Qt::Key_Right, Qt::ShiftModifier);
    // The larger step is rounded once as a whole, 45.5 to 46, and not as ten steps of 5. So 25
    // becomes 71 and 45 becomes 91.
    EXPECT_EQ(coords(0), QStringLiteral("71,30,91,50"));
    // A nudge after the run ended starts a new step.
    w->moveTimer_Action();
    key(Qt::Key_Left, Qt::ShiftModifier);
    // Goes back to 71 and not to 20, which shows that the step made after the timer's action
    // stands alone.
    command("EditUndo");
    EXPECT_EQ(coords(0), QStringLiteral("71,30,91,50"));
    // Nothing selected: refused.
    d().selectedItems.clear();
    // Earlier beeps are not the point here, so the count is compared with its value just before
    // the key.
    const int beeps = system.fake.beeps;
    key(Qt::Key_Up);
    EXPECT_EQ(system.fake.beeps, beeps + 1);
}

TEST_F(Editing, BackspaceDeletesTheSelection)
{
    // The areas get the left edges 0, 10, 20, 30 and 40, which tells them apart after the
    // deletion.
    for (int i = 0; i < 5; ++i)
        addArea("rect", QByteArray::number(i * 10).append(",0,5,5").constData());
    // Out of order on purpose: removing index 1 before index 2 would shift the rest if the indices
    // were used as they come. What must remain are the former areas 0 and 3.
    d().selectedItems = {4, 1, 2};
    key(Qt::Key_Backspace);
    ASSERT_EQ(d().attributes.size(), 2);
    EXPECT_EQ(coords(0), QStringLiteral("0,0,5,5"));
    EXPECT_EQ(coords(1), QStringLiteral("30,0,5,5"));
    EXPECT_TRUE(d().selectedItems.isEmpty());
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Delete"));
    // The selection is empty now, so the key is refused with a beep.
    key(Qt::Key_Backspace);
    EXPECT_EQ(system.fake.beeps, 1);
}

// ---- Menus

TEST_F(Editing, EnablePassFollowsTheDocument)
{
    // Each case sets the areas, the selection, the modified flag and the clipboard, then names the
    // items to be on and off after one pass. The paste column is the wording of the Paste item,
    // which follows the number of areas on the clipboard.
    struct Case {
        const char *what;
        int areas;
        QList<int> selected;
        bool modified;
        const char *clipboard;
        QStringList enabled;
        QStringList disabled;
        const char *paste;
    };
    // These commands need at least one selected area, so the list is expected off in the first
    // case and on in the other two.
    const QStringList one{"EditDelete", "EditDuplicate", "ObjectSetBounds", "EditCut", "EditCopy"};
    // Save, Revert and About come with windows of their own; until then
    // nobody takes them and the pass leaves them disabled. Stand-ins let
    // the document's own states show.
    MenuModel &bar = mainWin::menus();
    // The handlers return false and do nothing. Being registered is enough for the pass to have
    // somebody to offer the command to.
    for (const char *name : {"FileSave", "FileRevert"})
        bar.addHandler(w, QString::fromLatin1(name), [] { return false; });
    bar.addApplicationHandler(QStringLiteral("AppleAboutzentar"), [] { return false; }, application.get());
    // Align needs two selected areas, so it is off with one and on with two. Save and Revert
    // follow the modified flag, while Preview is on even for an empty map.
    const Case cases[] = {
        {"empty map", 0, {}, false, "",
         {"AppleAboutzentar", "FileQuit", "EditPreview", "FileSaveas"},
         one + QStringList{"EditSelectAll", "ObjectAlign", "FileSave", "FileRevert", "EditPaste"},
         "Paste"},
        {"one selected", 2, {1}, true, "<area shape=rect coords=1,2,3,4>",
         one + QStringList{"EditSelectAll", "FileSave", "FileRevert", "EditPaste", "EditPreview"},
         {"ObjectAlign"},
         "Paste Area"},
        {"two selected", 3, {0, 2}, false, "<AREA x><AREA y>",
         one + QStringList{"ObjectAlign"},
         {"FileSave"},
         "Paste Areas"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d().attributes.clear();
        for (int i = 0; i < c.areas; ++i)
            addArea("rect", "1,1,5,5");
        d().selectedItems = c.selected;
        d().setModified(c.modified);
        clipboard.fake.content = QString::fromLatin1(c.clipboard);
        pass();
        for (const QString &n : c.enabled)
            EXPECT_TRUE(mainWin::menus().item(n)->enabled()) << n.toStdString();
        for (const QString &n : c.disabled)
            EXPECT_FALSE(mainWin::menus().item(n)->enabled()) << n.toStdString();
        // The four stacking commands depend on the selection alone, so they are checked the same
        // way in every case.
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(item("OrderMove", i)->enabled(), !c.selected.isEmpty());
        EXPECT_EQ(item("EditPaste")->text(), QString::fromLatin1(c.paste));
    }
    // Undo shows the step's name and is usable only with a snapshot.
    EXPECT_FALSE(item("EditUndo")->enabled());
    // Works on what the last case left behind, three areas with the first and third selected.
    command("EditDelete");
    pass();
    EXPECT_TRUE(item("EditUndo")->enabled());
    EXPECT_EQ(item("EditUndo")->text(), QStringLiteral("Undo Delete"));
    command("EditUndo");
    pass();
    // Undo and redo share one menu item: after an undo it offers the same step under the name
    // Redo.
    EXPECT_EQ(item("EditUndo")->text(), QStringLiteral("Redo Delete"));
}

TEST_F(Editing, CopyPasteDuplicateCutAndUndoEndToEnd)
{
    addArea("rect", "10,10,20,20");
    addArea("circle", "50,50,5");
    d().selectedItems = {1};
    command("EditCopy");
    EXPECT_TRUE(clipboard.fake.content.contains(QStringLiteral("COORDS=\"50,50,5\"")));
    // Copying changes the clipboard and leaves the document unmodified.
    EXPECT_FALSE(d().winModified);
    EXPECT_TRUE(command("EditPaste"));
    ASSERT_EQ(d().attributes.size(), 3);
    EXPECT_EQ(coords(0), QStringLiteral("50,50,5")); // in front, no offset
    EXPECT_EQ(d().selectedItems, QList<int>{0});
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Paste Area"));

    // Acts on the pasted circle, which is selected. The copy goes in front, 5 pixels right and
    // down, and takes over the selection.
    command("EditDuplicate");
    ASSERT_EQ(d().attributes.size(), 4);
    EXPECT_EQ(coords(0), QStringLiteral("55,55,5"));
    EXPECT_EQ(coords(1), QStringLiteral("50,50,5"));
    EXPECT_EQ(d().selectedItems, QList<int>{0});
    command("EditUndo");
    EXPECT_EQ(d().attributes.size(), 3);
    // There is one level of undo here: a second Undo puts back what the first took away.
    command("EditUndo"); // redo
    EXPECT_EQ(d().attributes.size(), 4);

    command("EditCut");
    EXPECT_EQ(d().attributes.size(), 3);
    EXPECT_TRUE(clipboard.fake.content.contains(QStringLiteral("COORDS=\"55,55,5\"")));
    // Cut is a copy followed by a delete, and its undo step carries the name of the delete.
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Delete"));
    command("EditUndo");
    EXPECT_EQ(d().attributes.size(), 4);
    // Undoing the cut does not clear the flag, as the paste and the duplicate are still in the
    // map.
    EXPECT_TRUE(d().winModified);

    command("EditSelectAll");
    EXPECT_EQ(d().selectedItems, (QList<int>{0, 1, 2, 3}));

    // Text without area code pastes nothing.
    clipboard.fake.content = QStringLiteral("<AREA>");
    EXPECT_FALSE(command("EditPaste"));
    EXPECT_EQ(d().attributes.size(), 4);
}

TEST_F(Editing, StackingOrderCommands)
{
    // Command 1 moves the selection one place forward, 3 one place back, 2 to the front and 4 to
    // the back. Selected areas keep their order among themselves, even when selected as 3 and 1.
    // In the last case area 0 is already in front and stays, while area 2 passes area 1.
    struct Case {
        int index;
        QList<int> selected;
        QList<int> order;      // former indices, front to back
        QList<int> selection;
    };
    const Case cases[] = {
        {1, {1, 3}, {1, 0, 3, 2, 4}, {0, 2}},
        {3, {3, 1}, {0, 2, 1, 4, 3}, {2, 4}},
        {2, {1, 3}, {1, 3, 0, 2, 4}, {0, 1}},
        {4, {1, 3}, {0, 2, 4, 1, 3}, {3, 4}},
        {1, {0, 2}, {0, 2, 1, 3, 4}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        d().attributes.clear();
        for (int i = 0; i < 5; ++i)
            addArea("rect", QByteArray::number(i).append(",0,9,9").constData());
        d().selectedItems = c.selected;
        command("OrderMove", c.index);
        // The first coordinate of each area is its former index, so reading it from front to back
        // gives the new order.
        QList<int> order;
        for (int i = 0; i < 5; ++i)
            order << coords(i).section(u',', 0, 0).toInt();
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(d().selectedItems, c.selection);
        // The step is named after the menu entry itself, so the expected text is read from the
        // menu.
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo ") + item("OrderMove", c.index)->text());
    }
}

TEST_F(Editing, AlignCommands)
{
    // Sides go to the outermost one: left to 10, right to 55, top to 0, bottom to 40. Centres go
    // midway between the lowest and the highest, not to the average of all three: vertically 5, 10
    // and 35 give 20. Sizes never change.
    struct Case {
        int index;
        QStringList after;
    };
    // Left edges 40, 10, 25; widths 10, 20, 30; tops 0, 5, 30.
    const Case cases[] = {
        {1, {"10,0,20,10", "10,5,30,15", "10,30,40,40"}},
        {3, {"45,0,55,10", "35,5,55,15", "25,30,55,40"}},
        {2, {"40,0,50,10", "10,0,30,10", "25,0,55,10"}},
        {4, {"40,30,50,40", "10,30,30,40", "25,30,55,40"}},
        {5, {"28,0,38,10", "23,5,43,15", "18,30,48,40"}},   // centres 45, 20, 40 to 33 (20 + round(12.5))
        {6, {"40,15,50,25", "10,15,30,25", "25,15,55,25"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        // The areas are built anew for each command, since the one before has moved them.
        d().attributes.clear();
        addArea("rect", "40,0,50,10");
        addArea("rect", "10,5,30,15");
        addArea("rect", "25,30,55,40");
        d().selectedItems = {0, 1, 2};
        command("AlignMenu", c.index);
        EXPECT_EQ((QStringList{coords(0), coords(1), coords(2)}), c.after);
        EXPECT_EQ(d().winUC.text, QStringLiteral("Undo ") + item("AlignMenu", c.index)->text());
    }
}

TEST_F(Editing, ShowOrderTogglesTheDocumentsNumbering)
{
    EXPECT_FALSE(d().showObjectOrder);
    command("ObjectShowObjectOrder");
    EXPECT_TRUE(d().showObjectOrder);
    EXPECT_TRUE(ObjectShowObjectOrder()->checked());
    // The numbering is a matter of display, so switching it does not count as a change to the map.
    EXPECT_FALSE(d().winModified);
    command("ObjectShowObjectOrder");
    EXPECT_FALSE(ObjectShowObjectOrder()->checked());
}

// ---- Set Bounds

TEST_F(Editing, SetBoundsDialogShowsTheSelectionsSizes)
{
    // The texts are expected for more than one area, the fields in every case. An empty field
    // stands for sizes that differ within the selection.
    struct Case {
        const char *what;
        QList<QPair<const char *, const char *>> areas;
        bool heightRow;
        QString widthText, heightText;
        QString widthField, heightField;
    };
    // A circle counts with its diameter, so the radii 10 and 5 give 20 and 10, and a radius of -10
    // is measured as 10. In the mixed case the widths differ and leave their field empty, while
    // the shared height of 30 is filled in.
    const Case cases[] = {
        {"one rectangle", {{"rect", "0,0,40,25"}}, true, {}, {}, "40", "25"},
        {"circles only", {{"circle", "50,50,10"}, {"circle", "20,20,5"}}, false,
         "The width of each area currently varies between 10 and 20 pixels.", {}, "", ""},
        {"circles, one of a radius written negative", {{"circle", "50,50,-10"}, {"circle", "20,20,5"}}, false,
         "The width of each area currently varies between 10 and 20 pixels.", {}, "", ""},
        {"mixed", {{"rect", "0,0,20,30"}, {"rect", "0,0,85,30"}}, true,
         "The width of each area currently varies between 20 and 85 pixels.",
         "The heigth of each area is currently 30 pixels.", "", "30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d().attributes.clear();
        d().selectedItems.clear();
        for (const auto &a : c.areas) {
            // The size before the area is added is the index it is about to get, so this line has
            // to come first.
            d().selectedItems << int(d().attributes.size());
            addArea(a.first, a.second);
        }
        command("ObjectSetBounds");
        auto *dlg = w->findChild<setBoundsWin *>();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dlg->isVisible());
        const bool multiple = c.areas.size() > 1;
        EXPECT_EQ(dlg->cChk[0]->text(), multiple ? QStringLiteral("Change the widths of the selected areas to")
                                                 : QStringLiteral("Change the width of the selected area to"));
        // isVisibleTo asks whether the control itself was hidden within the dialog, whatever the
        // state of the window around it.
        EXPECT_EQ(dlg->cChk[1]->isVisibleTo(dlg), c.heightRow);
        EXPECT_EQ(dlg->cLbl[0]->isVisibleTo(dlg), multiple);
        EXPECT_EQ(dlg->cLbl[1]->isVisibleTo(dlg), multiple && c.heightRow);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Set Bounds"));
        // The buttons keep their distance from the bottom edge.
        EXPECT_EQ(dlg->height() - dlg->okBtn->geometry().bottom() - 1, 20);
        if (multiple) {
            EXPECT_EQ(dlg->cLbl[0]->text(), c.widthText);
        }
        if (multiple && c.heightRow) {
            EXPECT_EQ(dlg->cLbl[1]->text(), c.heightText);
        }
        EXPECT_EQ(dlg->cFld[0]->text(), c.widthField);
        EXPECT_EQ(dlg->cFld[1]->text(), c.heightField);
        // The fields start disabled, even where they show a size, until their box is ticked. With
        // no box ticked there is nothing to change, so the button is off too.
        EXPECT_FALSE(dlg->cFld[0]->isEnabled());
        EXPECT_FALSE(dlg->okBtn->isEnabled());
        // findChild gives a bare pointer. The guard turns null on deletion, which proves that
        // Escape removes the dialog and does not just hide it.
        QPointer<setBoundsWin> guard(dlg);
        QTest::keyClick(dlg, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
        // Dismissing the dialog must not leave an undo step.
        EXPECT_FALSE(d().winUC.enabled);
    }
}

TEST_F(Editing, SetBoundsOneAreaLayoutsLeaveNoEmptyBand)
{
    // One area shows no explanations, and a circle no height row: the
    // window closes up over what it does not show, so no gap between its
    // controls is as tall as a line of text.
    const QPair<const char *, const char *> areas[] = {
        {"rect", "0,0,40,25"}, {"circle", "50,50,10"}, {"poly", "0,0,30,0,15,20"}};
    for (const auto &a : areas) {
        SCOPED_TRACE(a.first);
        d().attributes.clear();
        addArea(a.first, a.second);
        d().selectedItems = {0};
        command("ObjectSetBounds");
        QPointer<setBoundsWin> dlg = w->findChild<setBoundsWin *>();
        ASSERT_TRUE(dlg);
        // The limit is taken from the dialog's own font, so the check holds whatever font the test
        // machine uses.
        const int line = QFontMetrics(dlg->cLbl[0]->font()).lineSpacing();
        QList<QPair<int, int>> spans;
        for (QWidget *c : dialogchecks::visibleControls(*dlg))
            spans << qMakePair(c->geometry().top(), c->geometry().bottom());
        // Pairs sort by their top edge first, so one pass from top to bottom can find the gaps.
        std::sort(spans.begin(), spans.end());
        ASSERT_FALSE(spans.isEmpty());
        int covered = spans.first().second;
        for (const auto &s : spans) {
            // The number of empty rows between the lowest row covered so far and the next control.
            // With 29 covered and a control starting at 40, that is 10.
            EXPECT_LT(s.first - covered - 1, line) << "empty band above " << s.first;
            // Controls may stand side by side, and a shorter one coming later must not pull the
            // covered edge up again.
            covered = qMax(covered, s.second);
        }
        EXPECT_EQ(covered, dlg->okBtn->geometry().bottom());
        EXPECT_EQ(dlg->height() - covered - 1, 20);
        // Deleted at once, so that findChild in the next round cannot return this dialog.
        delete dlg;
    }
}

TEST_F(Editing, SetBoundsChangeResizesTheSelection)
{
    addArea("rect", "0,0,40,20");
    d().selectedItems = {0};
    command("ObjectSetBounds");
    auto *dlg = w->findChild<setBoundsWin *>();
    ASSERT_NE(dlg, nullptr);
    // Ticking a box enables its field, selects its text and Change.
    dlg->cChk[0]->click();
    EXPECT_TRUE(dlg->cFld[0]->isEnabled());
    EXPECT_EQ(dlg->cFld[0]->selectedText(), QStringLiteral("40"));
    EXPECT_TRUE(dlg->okBtn->isEnabled());
    // Ticked and unticked again: the field is disabled but keeps its 20, and the height must stay
    // out of the change below.
    dlg->cChk[1]->click();
    dlg->cChk[1]->click();
    EXPECT_FALSE(dlg->cFld[1]->isEnabled());
    EXPECT_EQ(dlg->cFld[1]->text(), QStringLiteral("20"));
    // Only digits, three at most.
    dlg->cFld[0]->clear();
    // The letters are dropped and the digits 6, 0, 1 fill the three places, so the final 2 is
    // refused.
    QTest::keyClicks(dlg->cFld[0], "6x0a12");
    EXPECT_EQ(dlg->cFld[0]->text(), QStringLiteral("601"));
    dlg->cFld[0]->setText(QStringLiteral("60"));
    QTest::keyClick(dlg->cFld[0], Qt::Key_Return); // the default button
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rectangle grows about its centre: the middle of 0 and 40 is 20, and half of 60 to either
    // side gives -10 and 50. The height keeps its 20.
    EXPECT_EQ(coords(0), QStringLiteral("-10,0,50,20"));
    EXPECT_EQ(d().winUC.text, QStringLiteral("Undo Set Bounds"));
    EXPECT_EQ(w->findChild<setBoundsWin *>(), nullptr);

    // The dialog goes with its document.
    command("ObjectSetBounds");
    QPointer<setBoundsWin> guard(w->findChild<setBoundsWin *>());
    ASSERT_TRUE(guard);
    // Saved in the meantime: the document closes without a question.
    d().setModified(false);
    // The dialog is a child of the window and is deleted with it. After this neither w nor d() may
    // be used.
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}
TEST_F(Editing, KeysReachTheDocumentOnceItIsActive)
{
    addArea("rect", "20,20,40,40");
    d().selectedItems = {0};
    // Qt gives the keyboard focus to a widget of the active window, so the document is made active
    // and the events are handled before the focus is read.
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    // Not a scroll bar: it would take the arrows for itself.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The key goes to the widget that has the focus, not to the window as the key helper does.
    // This shows that an arrow typed by a user gets through to the document.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(coords(0), QStringLiteral("21,20,41,40"));
}

TEST_F(Editing, ModifiersAloneAreNoKeysAndTabStaysWithTheDocument)
{
    addArea("rect", "20,20,40,40");
    d().selectedItems = {0};
    // The Shift press before the arrow is no key of its own: no beep.
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    // Shift makes the step 10, and Alt held with it changes nothing: 20 becomes 30.
    EXPECT_EQ(coords(0), QStringLiteral("30,20,50,40"));
    EXPECT_EQ(system.fake.beeps, 0);

    // Tab without a palette is refused and leaves the focus where it was,
    // so the arrows still move the selection.
    ASSERT_NE(application->attributes, nullptr);
    // Closing the palette clears the App's pointer to it, which the next line relies on to be sure
    // that none is left.
    application->attributes->close();
    ASSERT_EQ(application->attributes, nullptr);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QApplication::processEvents();
    // The widget is remembered so that the check after Tab can tell that the focus did not move
    // on, as it would by Qt's own handling of the key.
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Tab);
    EXPECT_EQ(system.fake.beeps, 1);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // One more pixel to the right from 30, so the refused Tab left both the focus and the
    // selection as they were.
    EXPECT_EQ(coords(0), QStringLiteral("31,20,51,40"));
}
