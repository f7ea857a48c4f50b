// Tools, arrow-key nudges, the end of a polygon by key, and the dispatch of
// the document's keys.

#include "keyboard.h"

#include "coordfields.h"
#include "mapdocument.h"

#include "platform/seams.h"

#include <cmath>

// The cast relies on the order of Tool's enumerators, so reordering them changes what a number key
// chooses. xKeyDown passes the digit less '1': key 3 asks for index 2.
std::optional<Tool> toolAt(int index)
{
    if (index < 0 || index > 3)
        return std::nullopt;
    return static_cast<Tool>(index);
}

bool MapDocument::setTool(Tool t)
{
    if (isMakingPoly || t == Tool::Marquee)
        return false;
    // Must run before currTool is overwritten, since it compares with the tool in use until now.
    // Choosing the current tool again toggles its lock, and choosing another tool clears it; Move
    // never locks.
    toolLocked = t == currTool && t != Tool::Move && !toolLocked;
    currTool = t;
    announce(Change::Tools);
    return true;
}

// Returns false, with nothing moved or recorded, for a code that is no arrow or for an empty
// selection; xKeyDown then beeps.
bool MapDocument::nudge(int code, bool shift)
{
    using namespace keyboard;
    if (code != Left && code != Right && code != Up && code != Down)
        return false;
    if (selectedItems.isEmpty())
        return false;
    const bool horizontal = code == Left || code == Right;
    // Areas in percentages move by whole hundredths of the picture, and so
    // do all the others with them.
    double step = 1;
    for (int i : selectedItems) {
        if (i >= 0 && i < attributes.size() && attributes[i].value(u"COORDS").contains(u'%')) {
            step = (horizontal ? imageW : imageH) / 100.0;
            break;
        }
    }
    // Multiplied before rounding up, so the larger step stays exact: with a picture 250 wide, a
    // step of 2.5 moves 3 pixels, but with Shift 25, not 30.
    if (shift)
        step *= 10;
    const int d = int(std::ceil(step));
    // Holds the notices of the steps below until the method returns, so that listeners get them as
    // one.
    Batch batch(*this);
    // Only the first nudge of a run takes an undo snapshot, and does so before anything moves;
    // later ones join it until endNudgeRun.
    if (!m_nudgeRun) {
        winUC.dump(true, QStringLiteral("Move"));
        m_nudgeRun = true;
    }
    switch (code) {
    case Left: moveObjects(-d, 0, selectedItems); break;
    case Right: moveObjects(d, 0, selectedItems); break;
    case Up: moveObjects(0, -d, selectedItems); break;
    default: moveObjects(0, d, selectedItems); break;
    }
    return true;
}

void MapDocument::endNudgeRun()
{
    if (!m_nudgeRun)
        return;
    // The run is closed first because settle() returns early while a gesture is under way. It then
    // announces the area and selection changes held back until now.
    m_nudgeRun = false;
    settle();
}

void MapDocument::endPolyByKey()
{
    Batch batch(*this);
    if (!attributes.isEmpty()) {
        // The last point follows the mouse; the ones before it were clicked.
        QStringList f = coordfields::split(attributes[0].value(u"COORDS"));
        // At least two points are needed, so one always remains: "10,10,50,10,60,40" becomes
        // "10,10,50,10", while a lone point is kept.
        if (f.size() >= 4) {
            f.resize(f.size() - 2);
            attributes[0].setValue(QStringLiteral("COORDS"), f.join(u','));
        }
    }
    currTool = Tool::Polygon;
    isMakingPoly = false;
    finishGesture();
}

namespace keyboard {

int keyCode(int qtKey, const QString &text)
{
    switch (qtKey) {
    case Qt::Key_Enter: return Enter;
    case Qt::Key_Return: return Return;
    case Qt::Key_Backspace: return Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Left: return Left;
    case Qt::Key_Right: return Right;
    case Qt::Key_Up: return Up;
    case Qt::Key_Down: return Down;
    // Delete and Escape have no case in xKeyDown, so their codes end in its default branch and are
    // refused.
    case Qt::Key_Delete: return 127;
    case Qt::Key_Escape: return 27;
    default: return text.isEmpty() ? 0 : text.at(0).unicode();
    }
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool optionHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::AltModifier | Qt::MetaModifier);
}

Outcome xKeyDown(MapDocument &doc, int code, Qt::KeyboardModifiers modifiers, bool paletteOpen)
{
    // Tested before any key, so that Ctrl with a digit or an arrow neither changes the document
    // nor beeps.
    if (modifiers.testFlag(Qt::ControlModifier))
        return Outcome::NotHandled;
    auto refuse = [] {
        seams::system().beep();
        return Outcome::Refused;
    };
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    // The range keeps the index within 0 to 3, so toolAt always has a value to dereference. While
    // a polygon is being drawn, digits fall through to the default branch and beep.
    if (code >= '1' && code <= '4' && !doc.isMakingPoly) {
        doc.setTool(*toolAt(code - '1'));
        return Outcome::ToolChosen;
    }
    switch (code) {
    case Enter:
    case Return:
        if (!doc.isMakingPoly)
            return refuse();
        doc.endPolyByKey();
        return Outcome::PolygonEnded;
    case Left:
    case Right:
    case Up:
    case Down:
        return doc.nudge(code, shift) ? Outcome::Nudged : refuse();
    case Backspace:
        if (doc.selectedItems.isEmpty() || doc.isMakingPoly)
            return refuse();
        doc.deleteSelectedObjects();
        return Outcome::Deleted;
    case Tab:
        return paletteOpen ? Outcome::FocusPalette : refuse();
    default:
        return refuse();
    }
}

} // namespace keyboard
