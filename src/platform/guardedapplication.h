#pragma once
// Qt's application object with a last resort for run-time errors. Qt
// delivers every event through notify(); an exception that leaves an event
// handler (a slot run from the event loop, a timer, a widget's event) is
// caught there and handed to the error handler the program installs. The
// handler answers whether the program goes on; when it does not, the
// program ends at once, without closing windows or writing anything.
// Qt's widget code is not built for exceptions: what an exception passes
// through on its way here may be left behind, which is why this is only
// the last resort.
//
// Without a handler the exception goes on as if it had not been caught.

#include <QApplication>
#include <exception>
#include <functional>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Answers true to go on, false to end the program.
    using ErrorHandler = std::function<bool(std::exception_ptr error)>;
    // Installs a handler (an empty one removes it); answers the one before.
    static ErrorHandler setErrorHandler(ErrorHandler handler);

    // How the program ends when the handler says so. The default leaves the
    // process with status 1 at once; tests install their own to watch it.
    // An empty one restores the default; answers the one before.
    using Ending = std::function<void()>;
    static Ending setEnding(Ending ending);
};
