#pragma once
// The system's opener of addresses, xdg-open, run by the program itself so
// that it hears how the opener ended: an opener finds no browser set up, or
// one that will not start (Chromium refuses to run as root), and says so
// only by its exit status, which an opener started detached takes with it.
//
// The program never waits for the opener, which may end at once, much
// later, or only when the browser it started does. The event loop hears
// when it ends and reaps it, so no process is left behind. Nothing the
// program does ends it: not a new opener, not the quit, not the program's
// end, after which the system reaps it.

#include <QUrl>
#include <functional>

namespace opener {

enum class Start {
    Started,   // running; failed is called should it end with a failure status
    NotFound,  // no xdg-open on PATH
    Failed,    // it could not be started
};

// Runs xdg-open, as found on PATH, on url: in a session of its own (a
// hang-up or a Ctrl+C meant for the program does not reach it or the
// browser it starts), with no input, with the program's environment. When
// it ends with an exit status other than 0, failed (when given) is called
// from the event loop; not when it ends well or is ended by a signal.
Start start(const QUrl &url, std::function<void()> failed);

// How many openers are running, or have ended and not been heard of yet.
int running();

// For tests: watches the openers started from now on by looking at them
// from time to time, as on a system without process descriptors.
void setPollingForTests(bool on);

} // namespace opener
