// Whether a window is on the screen, from what the program knows of it and
// what the window manager says of it now, and which window comes forward
// when the one in front leaves: the manager's word counts over the
// program's older knowledge, a window the program has just minimized is
// down before the manager says so, and a window on another workspace does
// not come forward.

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
