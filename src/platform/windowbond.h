#pragma once
// The bond of a top-level window to the one it floats above (its transient
// parent), changed while the window is on view.

class QWindow;

namespace windowbond {

// Binds window to parent without taking it off the screen, where the window
// system lets the bond change on a window in view: on X11 window managers
// follow a changed WM_TRANSIENT_FOR while the window is mapped. Qt writes
// the bond only when it maps a window, and a window unmapped and mapped
// again at once can be lost: the window manager may still be letting go of
// it when the new map arrives, and then manages it no more. Answers false
// where the bond cannot change in place (no X11 display, or either window
// not made yet); the window's transient parent is then left as it was.
bool rebindInPlace(QWindow *window, QWindow *parent);

} // namespace windowbond
