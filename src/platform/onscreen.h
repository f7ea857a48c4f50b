#pragma once
// Whether a top-level window is on the screen, decided from what the
// program knows of it and from what the window manager says of it now.
//
// Qt hears of the window manager's changes only a moment after they are
// made, and in the order they were made: while the manager minimizes
// several windows in a burst, Qt still takes the later ones for windows on
// view. A window brought forward then is brought back by the manager,
// which takes an activation of a minimized window for a restore. The
// manager's own word (read from the window's properties when the decision
// is made) comes first; the program's own state covers what the manager
// has not yet heard of (a window the program has just minimized).

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace onscreen {

// What the window manager says of a window.
struct ManagerView {
    enum class State {
        Unknown,    // no window system to ask, or no native window yet
        Withdrawn,  // not managed (yet): no WM_STATE, or WM_STATE Withdrawn
        Normal,
        Iconic,
    };
    State state = State::Unknown;    // WM_STATE
    bool hidden = false;             // _NET_WM_STATE_HIDDEN: minimized, by the window manager's newer word
    std::optional<quint32> desktop;  // _NET_WM_DESKTOP; none when on every workspace or not named
    bool minimizeAsked = false;      // a minimize asked of the manager that it has not dealt with yet
};

// One window, as the program and the window manager have it.
struct Facts {
    bool open = true;        // not closed
    bool shown = true;       // shown by the program, not hidden
    bool minimized = false;  // minimized as the program has it (its own requests at once)
    ManagerView manager;
};

// Open, shown, and minimized neither by the program nor by the window
// manager. A window the manager has not taken on yet counts as on view:
// the program has just shown it.
bool onView(const Facts &w);

// On view, and on the workspace shown (current), where both are named.
bool onWorkspace(const Facts &w, std::optional<quint32> current);

// The first window of frontToBack that is on view on the workspace shown,
// passing over the one at index skip; -1 when there is none.
int firstOnWorkspace(const QList<Facts> &frontToBack, std::optional<quint32> current, int skip = -1);

// What the window manager says now, asked only when a decision needs it:
// of the window at an index of the list decided on, and of the workspace
// it shows (none where it names none).
class Manager {
public:
    virtual ~Manager() = default;
    virtual ManagerView view(int window) const = 0;
    virtual std::optional<quint32> currentDesktop() const = 0;
};

// The first window of frontToBack, as the program knows them (no word of
// the manager's in them), that is on view on the workspace the manager
// shows; -1 when there is none. The manager is asked about each window
// that the program has on view, and only about those.
int firstOnScreen(QList<Facts> frontToBack, const Manager &manager);

// The hand-over from the window in front that the window manager takes
// down: it waits until the manager has done with the minimizes of a burst
// ("minimize all", quick clicks on a task bar), which Qt hears of only a
// moment after each is made. A window that goes down starts the hand-over
// when it is the window in front, and puts off one that waits whatever
// window it is: the burst goes on.
bool handsOver(bool inFront, bool handOverWaits);

// Whether a window back from minimized comes forward on its own: none
// while a hand-over waits, for the window may be on its way down again in
// the burst, and the manager takes its activation for a restore; else one
// on view. The window is looked at (facts) only when no hand-over waits.
bool comesForward(bool handOverWaits, const std::function<Facts()> &facts);

// The requests to minimize or activate a window that reach the window
// manager, in the order they reach it, and what it has dealt with. A
// window may be asked to go down (a task bar's "minimize all") an instant
// after the program took the manager's view of it to bring it forward on
// its own; the manager, which takes the activation of a minimized window
// for a restore, then brings it back. While a minimize waits for the
// manager the window counts as down; a minimize that reached the manager
// after the program's view of the window and before the program's own
// activation is undone by that activation, and is asked again.
class ManagerRequests {
public:
    // Times are milliseconds on a clock that only goes forward. A request
    // the manager has not dealt with after so long is taken as refused.
    static constexpr qint64 kPatience = 5000;
    // Somebody asked the manager to minimize window (WM_CHANGE_STATE).
    void minimizeAsked(quint64 window, qint64 now);
    // Somebody asked the manager to activate window (_NET_ACTIVE_WINDOW):
    // a minimize asked before it is undone. True when this is the program's
    // own activation (expectOwnActivation) and a minimize reached the
    // manager between the program's view of the window and it: the manager
    // brings back a window that was to go down.
    bool activationAsked(quint64 window, qint64 now);
    // The manager wrote the window's WM_STATE: it has dealt with what it
    // was asked of the window before.
    void stateWritten(quint64 window);
    bool minimizePending(quint64 window, qint64 now) const;
    // The program takes the manager's view of window now, after every
    // request seen so far.
    void viewTaken(quint64 window);
    // A minimize of window reached the manager after the program's last
    // view of it, and nobody has asked to activate it since: what the
    // program did on that view may have brought it back.
    bool minimizedSinceView(quint64 window) const;
    // The program is about to activate window on its own account.
    void expectOwnActivation(quint64 window, qint64 now);

private:
    quint64 m_seen = 0;                    // requests seen, in order
    QHash<quint64, qint64> m_pending;      // window: when its minimize, not yet dealt with, was asked
    QHash<quint64, quint64> m_minimized;   // window: the place of its last minimize
    QHash<quint64, quint64> m_activated;   // window: the place of its last activation
    QHash<quint64, quint64> m_viewed;      // window: the place of the program's last view of it
    quint64 m_own = 0;
    qint64 m_ownSince = 0;
};

} // namespace onscreen
