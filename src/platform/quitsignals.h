#pragma once
// The signals that ask the program to end: SIGTERM, SIGHUP and SIGINT.
// Their handler only writes the signal's number into one end of a socket
// pair; the event loop watches the other end and reports the signal, so
// whatever the program does about it runs as any other event does.
//
// A signal that was ignored when the program started (nohup ignores
// SIGHUP, a shell's background job SIGINT) stays ignored. One watcher at a
// time: a second one watches nothing.
//
// The loss of the display's X server (at logout without a session manager)
// ends a program too: Qt's X11 support ends the process with status 1 the
// moment it notices, without going back to the event loop, after warning
// that the connection broke. The watcher hears that warning, and when the
// connection has really broken reports it at once, on the main thread,
// and then ends the process with status 0, as a quit would.

#include <QObject>
#include <csignal>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    // Gives the signals back to the handlers they had before.
    ~QuitSignals() override;

    // Whether the watcher is in place.
    bool isWatching() const { return m_readEnd >= 0; }

Q_SIGNALS:
    // One of the signals arrived.
    void received(int signalNumber);
    // The display has gone. Whatever the program does about it must be done
    // by the time the connected slots return: the process ends then, and
    // the event loop does not run again.
    void displayLost();

private:
    void onReadable();

    static constexpr int kCount = 3;
    int m_readEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_before[kCount] = {};
    bool m_installed[kCount] = {};
};
