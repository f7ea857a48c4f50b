#include "guardedapplication.h"

#include <cstdio>
#include <cstdlib>

namespace {

GuardedApplication::ErrorHandler &handlerSlot()
{
    static GuardedApplication::ErrorHandler h;
    return h;
}

GuardedApplication::Ending &endingSlot()
{
    static GuardedApplication::Ending e;
    return e;
}

[[noreturn]] void endNow()
{
    std::fflush(nullptr);
    // Nothing more of the program runs: whatever failed may have left its
    // objects half changed.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

GuardedApplication::ErrorHandler GuardedApplication::setErrorHandler(ErrorHandler handler)
{
    ErrorHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

GuardedApplication::Ending GuardedApplication::setEnding(Ending ending)
{
    Ending old = std::move(endingSlot());
    endingSlot() = std::move(ending);
    return old;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!handlerSlot())
            throw;
        // A copy: the handler may show a dialog, whose events may install
        // another one.
        const ErrorHandler handler = handlerSlot();
        bool goOn = false;
        try {
            goOn = handler(std::current_exception());
        } catch (...) {
            // The last resort failed as well (out of memory, say).
            goOn = false;
        }
        if (!goOn) {
            if (endingSlot())
                endingSlot()();
            else
                endNow();
        }
        return false;
    }
}
