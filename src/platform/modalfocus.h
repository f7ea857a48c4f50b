#pragma once
// The keyboard goes to the modal window that is up (an alert, a notice, a
// sheet), whatever window the window system activates meanwhile.
//
// A modal window blocks the windows below it: a sheet its document and the
// windows that float above that document (the attributes palette), an
// application-modal window every other window. A window manager may still
// activate one of them as the modal window opens, and Qt hands the
// activation of a blocked window on only once the modal window is exposed,
// and then, for a window that floats above a sheet's document, to that
// document rather than to the sheet: the blocked window keeps the keys,
// and Return and Escape do nothing. Watched here, a blocked window that is
// activated hands the activation on to the modal window that blocks it.

class QWindow;

namespace modalfocus {

// Starts the watch for the whole application; once is enough, and a second
// call does nothing.
void install();

// The visible modal window that blocks window, the one shown last first;
// none when no modal window blocks it.
QWindow *blockerOf(QWindow *window);

} // namespace modalfocus
