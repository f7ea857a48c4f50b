// Tools, nudges, ending a polygon and the document's keys.

#include "common/fakeseams.h"
#include "common/notices.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"

#include <gtest/gtest.h>

using keyboard::Outcome;

namespace {

// A document filled in directly, with no picture loaded: the size and zoom are plain assignments.
// The default 455 by 300 matters to the nudge tests, where one percent is 4.55 pixels across and 3
// down.
struct Doc : MapDocument {
    Doc(int w = 455, int h = 300) { imageW = w; imageH = h; lastZoomVal = 100; }
    int add(const char *shape, const char *coords)
    {
        attributes.append(CaseDict{{QStringLiteral("SHAPE"), QString::fromUtf8(shape)},
                                   {QStringLiteral("COORDS"), QString::fromUtf8(coords)}});
        return int(attributes.size()) - 1;
    }
    QString coords(int i) const { return attributes[i].value(u"COORDS"); }
    // Sends a key code through keyboard::xKeyDown, so a test sees both the Outcome and what the
    // press did to the document. The palette argument matters to the Tab checks, which depend on
    // it.
    Outcome key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier, bool palette = false)
    {
        return keyboard::xKeyDown(*this, code, mods, palette);
    }
};

// The steps share one document, so each row starts from the state the row before it left, and
// reordering them changes what is tested. After the fourth press of '2' the tool is locked; '3'
// then selects Circle and clears that lock. The last row does the same with a locked Polygon tool
// and '1'.
TEST(SetTool, ChoosingTheCurrentDrawingToolAgainTogglesItsLock)
{
    ScopedSystem sys;
    Doc d;
    struct Step { int key; Tool tool; bool locked; };
    const Step steps[] = {
        {'2', Tool::Rectangle, false}, {'2', Tool::Rectangle, true},
        {'2', Tool::Rectangle, false}, {'2', Tool::Rectangle, true},
        {'3', Tool::Circle, false},                        // another tool: unlocked
        {'1', Tool::Move, false}, {'1', Tool::Move, false}, // the Move tool never locks
        {'4', Tool::Polygon, false}, {'4', Tool::Polygon, true}, {'1', Tool::Move, false},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(d.key(s.key), Outcome::ToolChosen);
        EXPECT_EQ(d.currTool, s.tool);
        EXPECT_EQ(d.toolLocked, s.locked);
    }
    // Locking and unlocking a tool are accepted presses too, so none of the ten steps may beep.
    EXPECT_EQ(sys.fake.beeps, 0);
}

TEST(SetTool, RefusedWhileDrawingAPolygonAndWithCommand)
{
    ScopedSystem sys;
    Doc d;
    d.setTool(Tool::Polygon);
    d.isMakingPoly = true;
    // Calling setTool directly reports the refusal as false, while the key press reports it as
    // Outcome::Refused. Between them they leave a single beep.
    EXPECT_FALSE(d.setTool(Tool::Rectangle));
    EXPECT_EQ(d.key('3'), Outcome::Refused);
    EXPECT_EQ(d.currTool, Tool::Polygon);
    EXPECT_EQ(sys.fake.beeps, 1);

    d.isMakingPoly = false;
    // With the Control modifier the digit comes back as NotHandled rather than Refused, so the
    // press stays free for a menu shortcut and the tool does not change.
    EXPECT_EQ(d.key('2', Qt::ControlModifier), Outcome::NotHandled);
    EXPECT_EQ(d.currTool, Tool::Polygon);
    EXPECT_EQ(sys.fake.beeps, 1);   // no beep with Command
}

// A coordinate written in percent moves by whole points: 10% becomes 11%, or 20% with Shift. A
// pixel coordinate moves by 1 or 10 pixels if the area has no percentages, and otherwise by that
// many hundredths of the picture. In the last row the y values are pixels beside percentage x
// values, so they go down by 30, from 10 to 40.
TEST(Nudge, StepsArePixelsOrWholeHundredthsOfThePicture)
{
    struct Case { const char *coords; int code; bool shift; const char *after; };
    const Case cases[] = {
        {"10,10,20,20", keyboard::Right, false, "11,10,21,20"},
        {"10,10,20,20", keyboard::Right, true, "20,10,30,20"},
        {"10,10,20,20", keyboard::Up, false, "10,9,20,19"},
        {"10%,10,30%,20", keyboard::Right, false, "11%,10,31%,20"},
        {"10%,10,30%,20", keyboard::Left, false, "9%,10,29%,20"},
        {"10%,10,30%,20", keyboard::Right, true, "20%,10,40%,20"},
        {"10%,10,30%,20", keyboard::Down, true, "10%,40,30%,50"},   // 300 / 100 * 10
    };
    // A fresh document for each row keeps one nudge from joining the run begun by another.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.coords << " key " << c.code << " shift " << c.shift);
        Doc d;
        d.add("rect", c.coords);
        d.selectedItems = {0};
        EXPECT_TRUE(d.nudge(c.code, c.shift));
        EXPECT_EQ(d.coords(0), QString::fromUtf8(c.after));
    }
}

// The rectangle is all pixels, yet it moves by the percentage step because the polygon selected
// with it has one vertex in percent. Rounding comes after the multiplication: ten steps are 45.5,
// rounded to 46, which takes 15 to 61. Multiplying the rounded 5 by ten would give 65.
TEST(Nudge, OneAreaInPercentagesSetsTheStepForAll)
{
    Doc d;   // 455 wide: a step of 4.55 becomes 5, ten steps 46
    d.add("rect", "10,10,20,20");
    d.add("poly", "1%,1%,50,50,20,90");
    d.selectedItems = {0, 1};
    d.nudge(keyboard::Right, false);
    EXPECT_EQ(d.coords(0), QStringLiteral("15,10,25,20"));
    d.nudge(keyboard::Right, true);
    EXPECT_EQ(d.coords(0), QStringLiteral("61,10,71,20"));
}

// Several presses in a row share the undo snapshot from before the first one. Two to the right and
// one down turn 10,10 into 12,11, and a single undo goes all the way back to 10,10.
TEST(Nudge, ARunIsOneUndoStep)
{
    ScopedSystem sys;
    Doc d;
    d.add("rect", "10,10,20,20");
    d.selectedItems = {0};
    NoticeLog log(d);
    EXPECT_EQ(d.key(keyboard::Right), Outcome::Nudged);
    EXPECT_EQ(d.key(keyboard::Right), Outcome::Nudged);
    EXPECT_EQ(d.key(keyboard::Down), Outcome::Nudged);
    EXPECT_EQ(d.coords(0), QStringLiteral("12,11,22,21"));
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Move"));
    // While the run lasts its moves are live; its end announces them settled, once.
    EXPECT_TRUE(d.nudgeRunUnderWay());
    EXPECT_EQ(log.count(MapDocument::Change::Live), 3);
    EXPECT_EQ(log.count(MapDocument::Change::Areas), 0);
    // Ends the run by hand, so the test need not wait for the timer.
    d.endNudgeRun();
    EXPECT_EQ(log.notices.last(), MapDocument::Changes(MapDocument::Change::Areas));
    EXPECT_EQ(log.count(MapDocument::Change::Areas), 1);
    d.winUC.undo();
    EXPECT_EQ(d.coords(0), QStringLiteral("10,10,20,20"));

    // The timer ran out: the next nudge starts a new step.
    d.winUC.undo();   // redo
    // The redo has put the area back at 12,11. This press moves it to 11,11 under a new snapshot,
    // so the undo stops at 12,11; had the old run still been open, it would have gone back to
    // 10,10.
    d.key(keyboard::Left);
    d.winUC.undo();
    EXPECT_EQ(d.coords(0), QStringLiteral("12,11,22,21"));

    d.selectedItems.clear();
    EXPECT_EQ(d.key(keyboard::Left), Outcome::Refused);
    EXPECT_EQ(sys.fake.beeps, 1);
}

// The last coordinate pair is the point that follows the mouse, not one the user placed, so ending
// the polygon removes it: 52,41 goes in the first row. In the second row a single placed point
// remains, and the polygon is kept even so.
TEST(EndPolyByKey, DropsTheRubberBandPointAndLeavesPolygonMode)
{
    ScopedSystem sys;
    struct Case { const char *coords; const char *after; bool locked; Tool tool; };
    const Case cases[] = {{"10,10,50,10,50,40,52,41", "10,10,50,10,50,40", false, Tool::Move},
                          {"10,10,10,10", "10,10", false, Tool::Move},
                          {"10,10,50,10,50,40,52,41", "10,10,50,10,50,40", true, Tool::Polygon}};
    for (const Case &c : cases) {
        Doc d;
        d.add("poly", c.coords);
        // With a rectangle after it, the polygon is not the last area in the list, so the
        // shortened area cannot be found merely by taking the last one.
        d.add("rect", "0,0,5,5");
        d.selectedItems = {0};
        d.currTool = Tool::Polygon;
        d.toolLocked = c.locked;
        d.isMakingPoly = true;
        // Drag entries are filled in beforehand so that finding the three lists empty afterwards
        // proves they were cleared.
        d.editObjects = {0};
        d.editX = {1};
        d.editY = {1};
        EXPECT_EQ(d.key(keyboard::Return), Outcome::PolygonEnded);
        EXPECT_EQ(d.coords(0), QString::fromUtf8(c.after));
        EXPECT_FALSE(d.isMakingPoly);
        EXPECT_EQ(d.currTool, c.tool);   // the Move tool again unless the Polygon tool is locked
        EXPECT_TRUE(d.showSelSpots);
        EXPECT_TRUE(d.editObjects.isEmpty() && d.editX.isEmpty() && d.editY.isEmpty());
    }
    // With no polygon being drawn, both keys are refused. The beep counter spans the loop above as
    // well, so a total of 2 also shows that the three successful endings were silent.
    Doc idle;
    EXPECT_EQ(idle.key(keyboard::Enter), Outcome::Refused);
    EXPECT_EQ(idle.key(keyboard::Return), Outcome::Refused);
    EXPECT_EQ(sys.fake.beeps, 2);
}

// The beep count is cumulative. The two refused Backspaces make 2, the Tab that moves the focus
// adds none, the refused Tab makes 3, and the five codes in the loop bring it to 8.
TEST(XKeyDown, BackspaceTabAndOtherKeys)
{
    ScopedSystem sys;
    Doc d;
    d.add("poly", "1,1,20,1,20,20,5,5");
    d.add("rect", "0,0,5,5");
    d.selectedItems = {0};
    d.isMakingPoly = true;
    EXPECT_EQ(d.key(keyboard::Backspace), Outcome::Refused);   // the polygon stays
    EXPECT_EQ(d.attributes.size(), 2);
    d.isMakingPoly = false;
    EXPECT_EQ(d.key(keyboard::Backspace), Outcome::Deleted);
    EXPECT_EQ(d.attributes.size(), 1);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Delete"));
    // Deleting leaves the selection empty, so the rectangle that remains is not deleted by a
    // repeated press.
    EXPECT_EQ(d.key(keyboard::Backspace), Outcome::Refused);   // nothing selected
    EXPECT_EQ(sys.fake.beeps, 2);

    // The last argument decides Tab: with true it hands the focus to the palette, with false it is
    // refused like an unknown key.
    EXPECT_EQ(d.key(keyboard::Tab, Qt::NoModifier, true), Outcome::FocusPalette);
    EXPECT_EQ(d.key(keyboard::Tab, Qt::NoModifier, false), Outcome::Refused);
    for (int code : {127, 27, int('a'), int('5'), int('0')})
        EXPECT_EQ(d.key(code), Outcome::Refused) << code;
    EXPECT_EQ(sys.fake.beeps, 8);
}

// Enter and Return carry the same text, "\r", yet must give 3 and 13, so the Qt key has to be
// considered before the text. Letters need the text: Key_A with "a" gives the lowercase code.
// Backtab shares code 9 with Tab although its text is empty, and a key with neither a table entry
// nor text, such as Shift, gives 0.
TEST(KeyCode, QtKeysMapOntoTheKeyTable)
{
    struct Case { int qtKey; const char *text; int code; };
    const Case cases[] = {
        {Qt::Key_Enter, "\r", 3},      {Qt::Key_Return, "\r", 13},   {Qt::Key_Backspace, "\b", 8},
        {Qt::Key_Tab, "\t", 9},        {Qt::Key_Backtab, "", 9},     {Qt::Key_Left, "", 28},
        {Qt::Key_Right, "", 29},       {Qt::Key_Up, "", 30},         {Qt::Key_Down, "", 31},
        {Qt::Key_Delete, "\x7f", 127}, {Qt::Key_2, "2", '2'},        {Qt::Key_A, "a", 'a'},
        {Qt::Key_Shift, "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyboard::keyCode(c.qtKey, QString::fromLatin1(c.text)), c.code) << c.qtKey;
}

} // namespace
