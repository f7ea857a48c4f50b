#pragma once
// The document's key commands, without a window: which command a key stands
// for, and what it does to the model. The window turns the outcome into
// beeps, redraws, the nudge timer and the palette's focus.

#include <QString>
#include <Qt>

class MapDocument;

namespace keyboard {

// The character codes the key table goes by.
enum Code {
    Enter = 3,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
};

// The code of a key press: the special keys above by their Qt key (Shift+Tab
// is Tab), others by the first character of their text (0 for none).
int keyCode(int qtKey, const QString &text);

// Whether the Qt key is a modifier (Shift, Control, Alt, Command, a lock
// key) pressed on its own: such a press is no key of the document's.
bool isModifierKey(int qtKey);

// Whether the canvas's Option key is held: Alt, or Super (which Qt reports
// as Meta) for desktops whose window manager keeps Alt with the mouse to
// move windows. Every canvas gesture asks here; menu shortcuts and the
// palette keep Alt alone.
bool optionHeld(Qt::KeyboardModifiers modifiers);

enum class Outcome {
    NotHandled,   // Command (Ctrl) was held: left to the menu shortcuts, no beep
    Refused,      // not usable now: the system beep has sounded
    ToolChosen,   // the tool (and its lock) changed: redraw the tool bar, cursor
    Nudged,       // the selection moved: (re)start the 500 ms timer that ends the run
    PolygonEnded, // the polygon being drawn was ended (MapDocument::endPolyByKey)
    Deleted,      // the selection was deleted
    FocusPalette, // give the palette the keyboard focus (its last field with Shift)
};

// The document's answer to one key; a nudge joins the undo step of the run
// under way. paletteOpen: the attributes palette exists. The key was used
// unless the outcome is NotHandled or Refused. What changed reaches the
// document's listeners; the outcome says what else the window does.
Outcome xKeyDown(MapDocument &doc, int code, Qt::KeyboardModifiers modifiers, bool paletteOpen);

} // namespace keyboard
