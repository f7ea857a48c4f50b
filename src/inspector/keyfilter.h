#pragma once
// Which keys a palette value field takes. Every key typed into a value
// field is decided here before the field sees it, by the rules of the
// field's attribute: a map name or ID is a name token, a tab index digits,
// coordinates numbers (a percent sign only at the end of one) separated by
// commas, an access key a single character, and every other value whatever
// its cleaning would leave as it is.

#include <QString>

class QEvent;
class QKeyEvent;

namespace keyfilter {

// Character codes with rules of their own (the document's key codes, with
// the navigation keys as the Mac's keyboard gave them).
enum Code {
    Home = 1,
    Enter = 3,
    End = 4,
    Backspace = 8,
    Tab = 9,
    PageUp = 11,
    PageDown = 12,
    LineFeed = 10,
    Return = 13,
    Left = 28,
    Right = 29,
    Up = 30,
    Down = 31,
    Delete = 127,
};

enum class Verdict {
    Swallow,     // the key is refused: nothing happens
    Navigate,    // the field moves its caret; nothing changes
    Erase,       // the field deletes (Backspace, Delete), after the visit's undo step
    Accept,      // the field inserts the key, after the visit's undo step
    Tab,         // the focus moves to the next field (the previous one with Shift)
    Enter,       // the editing ends: a palette field loses the focus, the
                 // long-value editor closes
    InsertComma, // the filter puts "," in place of the selection, after the undo step
    ReplaceAll,  // the filter makes the key the whole text, selected, after the undo step
};

// What a decision reads of the field and its palette.
struct Field {
    QString tag;           // the row's attribute name ("NAME", "COORDS", ...)
    QString text;
    int selStart = 0;      // characters before the selection
    int selLength = 0;
    QString shape;         // SHAPE of the first shown area (coordinates row)
    bool makingPoly = false;
};

// The code a typed key goes by here: its character code, with the
// navigation keys as the Mac's keyboard gave them.
int keyCodeOf(const QKeyEvent *e);

// e as a press of Tab or Shift+Tab without Ctrl or Alt, which a value
// field handles itself; none for any other event.
QKeyEvent *plainTab(QEvent *e);

// The text the field would hold with key in place of its selection.
QString newText(const Field &f, const QString &key);

// The verdict on one key: its character code and its text (one character).
Verdict decide(const Field &f, int code, const QString &key);

// The verdict of the long-value editor, whose field differs from the
// palette's in three ways: Enter, Return and line feed close it (Enter),
// Tab is a blank there (code and key come back as the blank the verdict is
// about), and no polygon being drawn stops it, since the editor keeps the
// user from the document while it is open.
Verdict decideInEditor(const Field &f, int &code, QString &key);

} // namespace keyfilter
