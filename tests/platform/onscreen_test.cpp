// Whether a window is on the screen, from what the program knows of it and
// what the window manager says of it now, and which window comes forward
// when the one in front leaves: the manager's word counts over the
// program's older knowledge, a window the program has just minimized is
// down before the manager says so, a window on another workspace does not
// come forward, and none does while the manager takes windows down in a
// burst.

#include "platform/onscreen.h"

#include <gtest/gtest.h>

namespace {

using onscreen::Facts;
using State = onscreen::ManagerView::State;

Facts window(State state, bool hidden = false, std::optional<quint32> desktop = std::nullopt)
{
    Facts f;
    f.manager.state = state;
    f.manager.hidden = hidden;
    f.manager.desktop = desktop;
    return f;
}

TEST(OnScreen, TheWindowManagersWordAndTheProgramsOwnState)
{
    struct Case {
        const char *what;
        Facts facts;
        bool onView;
    };
    Facts closed = window(State::Normal);
    closed.open = false;
    Facts hidden = window(State::Normal);
    hidden.shown = false;
    Facts goingDown = window(State::Normal);
    goingDown.minimized = true;
    const Case cases[] = {
        {"shown, Normal", window(State::Normal), true},
        {"no window system to ask", window(State::Unknown), true},
        {"not taken on by the manager yet", window(State::Withdrawn), true},
        {"minimized by the manager before the program heard of it", window(State::Iconic), false},
        {"marked hidden by the manager", window(State::Normal, true), false},
        {"minimized by the program, the manager not yet", goingDown, false},
        {"hidden by the program", hidden, false},
        {"closed", closed, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(onscreen::onView(c.facts), c.onView);
    }
}

TEST(OnScreen, OnTheWorkspaceShown)
{
    EXPECT_TRUE(onscreen::onWorkspace(window(State::Normal, false, 1), 1u));
    EXPECT_FALSE(onscreen::onWorkspace(window(State::Normal, false, 0), 1u));
    // On every workspace, or where the manager names none.
    EXPECT_TRUE(onscreen::onWorkspace(window(State::Normal), 1u));
    EXPECT_TRUE(onscreen::onWorkspace(window(State::Normal, false, 0), std::nullopt));
    // Down is down on any workspace.
    EXPECT_FALSE(onscreen::onWorkspace(window(State::Iconic, false, 1), 1u));
}

TEST(OnScreen, TheFirstWindowOnTheScreenComesForward)
{
    // Front to back: the one leaving, one the manager minimized a moment
    // ago, one on another workspace, then two on view.
    const QList<Facts> maps = {window(State::Normal, false, 0), window(State::Iconic, true, 0),
                               window(State::Normal, false, 1), window(State::Normal, false, 0),
                               window(State::Normal, false, 0)};
    EXPECT_EQ(onscreen::firstOnWorkspace(maps, 0u, 0), 3);
    EXPECT_EQ(onscreen::firstOnWorkspace(maps, 0u), 0);
    EXPECT_EQ(onscreen::firstOnWorkspace(maps, 1u, 0), 2);
    // Every one down, or none at all: none comes forward.
    EXPECT_EQ(onscreen::firstOnWorkspace({window(State::Iconic), window(State::Normal, true)}, 0u), -1);
    EXPECT_EQ(onscreen::firstOnWorkspace({}, 0u), -1);
}

// The window manager as a test has it: its word on each window, and the
// windows it was asked about.
class FakeManager : public onscreen::Manager {
public:
    FakeManager(QList<onscreen::ManagerView> views, std::optional<quint32> current)
        : m_views(std::move(views)), m_current(current)
    {
    }
    onscreen::ManagerView view(int window) const override
    {
        asked << window;
        return m_views.at(window);
    }
    std::optional<quint32> currentDesktop() const override { return m_current; }
    mutable QList<int> asked;

private:
    QList<onscreen::ManagerView> m_views;
    std::optional<quint32> m_current;
};

TEST(OnScreen, TheMapThatComesForwardIsOnTheScreenAsTheWindowManagerHasIt)
{
    // What the program knows of the maps, front to back: the second it
    // minimized itself; the others it takes for on view, the manager's word
    // not yet in.
    QList<Facts> known(4);
    known[1].minimized = true;
    const auto view = [](State state, std::optional<quint32> desktop) {
        onscreen::ManagerView v;
        v.state = state;
        v.desktop = desktop;
        return v;
    };
    struct Case {
        const char *what;
        QList<onscreen::ManagerView> views;
        std::optional<quint32> current;
        int comes;
    };
    const Case cases[] = {
        {"the front one is on another workspace",
         {view(State::Normal, 1), view(State::Normal, 0), view(State::Normal, 0), view(State::Normal, 0)}, 0u, 2},
        {"the front one is on every workspace",
         {view(State::Normal, std::nullopt), view(State::Normal, 0), view(State::Normal, 0), view(State::Normal, 0)},
         0u, 0},
        {"the manager names no workspace shown",
         {view(State::Normal, 1), view(State::Normal, 0), view(State::Normal, 0), view(State::Normal, 0)},
         std::nullopt, 0},
        {"the manager took one down before Qt heard of it",
         {view(State::Normal, 1), view(State::Normal, 0), view(State::Iconic, 0), view(State::Normal, 0)}, 0u, 3},
        {"every one on view is on another workspace",
         {view(State::Normal, 1), view(State::Normal, 0), view(State::Normal, 2), view(State::Normal, 1)}, 0u, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FakeManager manager(c.views, c.current);
        EXPECT_EQ(onscreen::firstOnScreen(known, manager), c.comes);
        // Each map on view is asked about (the manager keeps the program's
        // look at a window), and only those.
        EXPECT_EQ(manager.asked, QList<int>({0, 2, 3}));
    }
}

// A "minimize all", or quick clicks on a task bar, takes the maps down one
// after another, and Qt hears of each a moment after it is made. The map
// in front going down starts the hand-over; every map that goes down while
// it waits puts it off; none comes forward on its own meanwhile, not even
// one Qt takes for back on view: it may be on its way down in the burst.
TEST(OnScreen, AHandOverWaitsUntilTheBurstOfMinimizesIsOver)
{
    struct Down {
        const char *what;
        bool inFront;
        bool waits;
        bool handsOver;
    };
    for (const Down &c : {
             Down{"the map in front", true, false, true},
             Down{"a map behind, nothing to hand over", false, false, false},
             Down{"a map behind while a hand-over waits", false, true, true},
             Down{"the map in front while a hand-over waits", true, true, true},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(onscreen::handsOver(c.inFront, c.waits), c.handsOver);
    }

    Facts down = window(State::Iconic);
    down.minimized = true;
    struct Back {
        const char *what;
        bool waits;
        Facts facts;
        bool comes;
    };
    for (const Back &c : {
             Back{"back on view", false, window(State::Normal), true},
             Back{"back on view as Qt has it, down as the manager has it", false, window(State::Iconic), false},
             Back{"back on view while a hand-over waits", true, window(State::Normal), false},
             Back{"down again while a hand-over waits", true, down, false},
         }) {
        SCOPED_TRACE(c.what);
        int looks = 0;
        EXPECT_EQ(onscreen::comesForward(c.waits, [&] {
                      ++looks;
                      return c.facts;
                  }),
                  c.comes);
        // Nothing is asked of the manager while the hand-over waits.
        EXPECT_EQ(looks, c.waits ? 0 : 1);
    }
}

} // namespace

// The requests that reach the window manager, in its order: a minimize it
// has not dealt with keeps a window down, and the program's own activation
// that a minimize came before, after the program's view of the window, is
// told apart from every other.
TEST(OnScreen, MinimizesThatReachTheWindowManager)
{
    enum Step { View, Minimize, Activate, OwnActivation, StateWritten, Later };
    struct Case {
        const char *what;
        QList<Step> steps;
        bool pendingAtEnd;
        bool restoredByOwnActivation;
        bool minimizedSinceViewAtEnd;
    };
    const Case cases[] = {
        {"a minimize the manager has not dealt with", {Minimize}, true, false, false},
        {"dealt with: it wrote WM_STATE", {Minimize, StateWritten}, false, false, false},
        {"taken back by an activation from a task bar", {Minimize, Activate}, false, false, false},
        {"refused, and long ago", {Minimize, Later}, false, false, false},
        {"after the view, not yet dealt with, before the program's activation", {View, Minimize, OwnActivation}, false,
         true, false},
        {"after the view, dealt with, before the program's activation",
         {View, Minimize, StateWritten, OwnActivation}, false, true, false},
        {"after the program's activation", {View, OwnActivation, Minimize}, true, false, true},
        {"after the view, dealt with, with no activation", {View, Minimize, StateWritten}, false, false, true},
        {"before the view", {Minimize, StateWritten, View, OwnActivation}, false, false, false},
        {"a task bar's activation between", {View, Minimize, Activate, OwnActivation}, false, false, false},
        {"a task bar's activation after", {View, Minimize, Activate}, false, false, false},
        {"no view taken", {Minimize, OwnActivation}, false, false, false},
    };
    const quint64 map = 0x400011, other = 0x400013;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        onscreen::ManagerRequests requests;
        qint64 now = 1000;
        bool restored = false;
        for (Step step : c.steps) {
            // Another window's requests between each step change nothing.
            requests.minimizeAsked(other, now);
            switch (step) {
            case View: requests.viewTaken(map); break;
            case Minimize: requests.minimizeAsked(map, now); break;
            case Activate: restored |= requests.activationAsked(map, now); break;
            case OwnActivation:
                requests.expectOwnActivation(map, now);
                restored |= requests.activationAsked(map, now);
                break;
            case StateWritten: requests.stateWritten(map); break;
            case Later: now += onscreen::ManagerRequests::kPatience + 1; break;
            }
            requests.stateWritten(other);
            now += 3;
        }
        EXPECT_EQ(requests.minimizePending(map, now), c.pendingAtEnd);
        EXPECT_EQ(restored, c.restoredByOwnActivation);
        EXPECT_EQ(requests.minimizedSinceView(map), c.minimizedSinceViewAtEnd);
    }
    // Only the activation the program expects is its own: one of another
    // window, or a task bar's of this one after the program's.
    onscreen::ManagerRequests requests;
    requests.viewTaken(map);
    requests.minimizeAsked(map, 0);
    requests.expectOwnActivation(map, 0);
    EXPECT_FALSE(requests.activationAsked(other, 1));
    EXPECT_TRUE(requests.activationAsked(map, 2));
    EXPECT_FALSE(requests.activationAsked(map, 3));
    // A window asked to go down counts as off the screen meanwhile.
    onscreen::Facts f;
    f.manager.state = State::Normal;
    f.manager.minimizeAsked = true;
    EXPECT_FALSE(onscreen::onView(f));
}
