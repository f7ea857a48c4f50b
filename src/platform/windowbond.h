#pragma once
// The bond of a top-level window to the one it floats above (its transient
// parent), changed while the window is on view.

#include "onscreen.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QtGlobal>
#include <qwindowdefs.h>

#include <functional>
#include <optional>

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
// On a window off the screen it writes the bond at once, which Qt would
// write only as it shows the window.
bool rebindInPlace(QWindow *window, QWindow *parent);

// Whether the window manager running follows a bond changed in place. Most
// do; IceWM reads WM_TRANSIENT_FOR only when it takes a window on, and
// leaves a window rebound in place stacked with its old parent. A window
// for such a manager is taken off the screen, rebound, and put back.
// True where there is no X11 display or no window manager says which it is.
bool followsBondInPlace();

// After window was taken off the screen (unmapped), waits until the window
// manager has let go of it: it marks a window it no longer manages
// Withdrawn, or takes its WM_STATE away. Mapped again only then, the window
// is taken on afresh, with the bond it has then. Waits at most about half a
// second, without running the event loop; returns at once where there is
// no X11 display.
void waitUntilReleased(QWindow *window);

// After windows were brought back from minimized, waits until the window
// manager shows each of them (WM_STATE Normal): a manager that brings a
// window back late raises and activates it as it does, over windows raised
// meanwhile. Waits at most about half a second, without running the event
// loop; returns at once where there is no X11 display.
void waitUntilShown(const QList<QWindow *> &windows);

// Whether the window manager has the window minimized now (its WM_STATE
// says Iconic), asked of the window system: Qt hears of a change only a
// moment later, and meanwhile takes a window that went down along with the
// window it floats above for one on view, or one brought back for one
// still minimized. None where there is no X11 display, or the window has
// not been made.
std::optional<bool> minimizedByManager(QWindow *window);

// What the window manager says of the window now: its WM_STATE, whether
// it marks it hidden (_NET_WM_STATE_HIDDEN), its workspace, and whether a
// minimize asked of it waits for the manager. State
// Unknown where there is no X11 display, or the window has not been made.
onscreen::ManagerView managerView(QWindow *window);

// The workspace the window manager shows (_NET_CURRENT_DESKTOP); none
// where there is no X11 display or the manager names none.
std::optional<quint32> currentDesktop();

// The window manager's word as managerView and currentDesktop give it. By
// default they ask the window system; a word set in its place answers
// instead, so that tests can state what a manager shows (a window
// minimized, the workspace it is on, the workspace shown) where no window
// manager runs.
class ManagerWord {
public:
    virtual ~ManagerWord() = default;
    virtual onscreen::ManagerView view(QWindow *window) const = 0;
    virtual std::optional<quint32> currentDesktop() const = 0;
};

// Puts word in the window system's place (nullptr: the window system
// again); answers the word it replaces.
ManagerWord *setManagerWord(ManagerWord *word);

// Waits until the window manager has dealt with every request that reached
// it before this call (a burst of minimizes from a task bar, say), so that
// what it says of the windows afterwards takes them in: a request the
// manager answers in turn is sent, and its answer awaited, at most about a
// quarter of a second, without running the event loop. A manager that
// leaves that request unanswered (Fluxbox) is not waited for again.
// Returns at once where there is no X11 display.
void syncWithManager();

// The workspace (virtual desktop) the window manager has the window on, as
// it names it on the window (_NET_WM_DESKTOP). None where there is no X11
// display, the window has not been made, or it is on every workspace or
// on none named yet.
std::optional<quint32> desktopOf(QWindow *window);

// Calls moved, with the window's id, whenever the window manager puts one
// of the program's windows on another workspace (it names the workspace on
// the window anew): a task bar, a key or wmctrl may move a window without
// activating it. Nothing is watched where there is no X11 display; the
// watch ends with the object.
class DesktopWatch : public QAbstractNativeEventFilter {
public:
    explicit DesktopWatch(std::function<void(WId)> moved);
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void(WId)> m_moved;
    quint32 m_atom = 0;
};

// Activates the window on the program's own account (no key or click of
// the user's asked for it), and calls undone, once, when a minimize of the
// window reached the window manager before the activation did: the manager
// brings the window back for the activation, and the minimize is to be
// asked again (onscreen::ManagerRequests). A later activation on the
// program's own account ends the watch of this one. Where there is no X11
// display the window is only activated.
void activateOnOwn(QWindow *window, std::function<void()> undone);

// Whether a minimize of the window reached the window manager since the
// program last took the manager's view of it (managerView), with no
// activation of it since: some managers take what the program did on that
// view (a transient shown over the window, a raise) for a restore. Every
// request the program has made is on the server first. False where there
// is no X11 display.
bool minimizedSinceLook(QWindow *window);

// Asks the window manager to minimize the window (WM_CHANGE_STATE), also
// where Qt takes it for minimized already. Does nothing where there is no
// X11 display or the window has not been made.
void askToMinimize(QWindow *window);

// Puts the window on the workspace given: a window on the screen through
// the window manager, one off the screen by naming the workspace it asks
// to be put on when it is shown. Does nothing where there is no X11
// display or the window has not been made.
void moveToDesktop(QWindow *window, quint32 desktop);

} // namespace windowbond
