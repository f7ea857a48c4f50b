#include "quitsignals.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <sys/socket.h>
#include <unistd.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The end the handler writes to; -1 while nobody watches.
volatile sig_atomic_t g_writeEnd = -1;

// ---- The display

// The watcher that reports the display's loss, and the message handler
// that was in place before its own.
QuitSignals *g_displayWatcher = nullptr;
QtMessageHandler g_previousHandler = nullptr;

#if QT_CONFIG(xcb)
xcb_connection_t *g_display = nullptr;
#endif

bool displayBroken()
{
#if QT_CONFIG(xcb)
    return g_display && xcb_connection_has_error(g_display) != 0;
#else
    return false;
#endif
}

// Qt warns that the X11 connection broke just before it ends the process.
// Any message on the main thread while the connection is broken will do:
// the end follows it, whatever its words.
void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_previousHandler)
        g_previousHandler(type, context, text);
    if (!g_displayWatcher || !displayBroken() || QThread::currentThread() != g_displayWatcher->thread())
        return;
    QuitSignals *watcher = std::exchange(g_displayWatcher, nullptr);
    Q_EMIT watcher->displayLost();
    // Nothing more can be shown, and the threads Qt's windows left behind
    // must not see the program's objects go: the end is immediate.
    std::fflush(nullptr);
    std::_Exit(0);
}

extern "C" void onQuitSignal(int signalNumber)
{
    // Nothing but write() is safe here. A full socket drops the byte: the
    // ones already there end the program all the same.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const int fd = g_writeEnd;
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    static_assert(std::size(kSignals) == kCount);
    int fds[2];
    if (g_writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_readEnd = fds[0];
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onReadable);
    for (int i = 0; i < kCount; ++i) {
        struct sigaction before = {};
        if (::sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction mine = {};
        mine.sa_handler = onQuitSignal;
        sigemptyset(&mine.sa_mask);
        mine.sa_flags = SA_RESTART;
        m_installed[i] = ::sigaction(kSignals[i], &mine, &m_before[i]) == 0;
    }
#if QT_CONFIG(xcb)
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        g_display = x11->connection();
#endif
    g_displayWatcher = this;
    g_previousHandler = qInstallMessageHandler(onMessage);
}

QuitSignals::~QuitSignals()
{
    if (m_readEnd < 0)
        return;
    if (g_displayWatcher == this) {
        g_displayWatcher = nullptr;
        // Another handler put in place since is left where it is.
        const QtMessageHandler current = qInstallMessageHandler(g_previousHandler);
        if (current != onMessage)
            qInstallMessageHandler(current);
#if QT_CONFIG(xcb)
        g_display = nullptr;
#endif
    }
    for (int i = 0; i < kCount; ++i)
        if (m_installed[i])
            ::sigaction(kSignals[i], &m_before[i], nullptr);
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    ::close(writeEnd);
    delete m_notifier;
    ::close(m_readEnd);
}

void QuitSignals::onReadable()
{
    unsigned char bytes[16];
    const ssize_t n = ::read(m_readEnd, bytes, sizeof bytes);
    for (ssize_t i = 0; i < n; ++i)
        Q_EMIT received(int(bytes[i]));
}
