// The stop signals' watcher: a signal that the program was started with
// ignored stays ignored, and an ordinary warning is not the display's end.
#include "platform/quitsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <gtest/gtest.h>

#include <csignal>

namespace {

sighandler_t handlerOf(int signalNumber)
{
    struct sigaction now = {};
    ::sigaction(signalNumber, nullptr, &now);
    return now.sa_handler;
}

} // namespace

// Started by nohup, the program finds SIGHUP ignored: a hangup neither
// reaches the watcher nor ends the program, while SIGTERM is watched as
// ever; when the watcher goes, SIGHUP is still ignored.
TEST(QuitSignals, ASignalIgnoredAtStartStaysIgnored)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        QuitSignals watcher;
        ASSERT_TRUE(watcher.isWatching());
        EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
        QList<int> received;
        QObject::connect(&watcher, &QuitSignals::received, [&](int s) { received << s; });
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        const QDeadlineTimer deadline(10000);
        while (received.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        EXPECT_EQ(received, QList<int>{SIGTERM});
    }
    EXPECT_EQ(handlerOf(SIGHUP), SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
}

// Qt warns about many things while the display is there: such a warning is
// not the display's loss. The watcher reports nothing and the program goes
// on. Were the warning taken for the loss, the process would end here with
// status 0, which the test runner reports as a program stopped half-way.
TEST(QuitSignals, AnOrdinaryWarningLeavesTheProgramRunning)
{
    QuitSignals watcher;
    ASSERT_TRUE(watcher.isWatching());
    int lost = 0;
    QObject::connect(&watcher, &QuitSignals::displayLost, [&] { ++lost; });
    qWarning("QWidget::setMinimumSize: (palette/QWidget) Negative sizes (-1,-1) are not possible");
    qCritical("An ordinary critical message");
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 0);
}
