#include "quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The end the handler writes to; -1 while nobody watches.
volatile sig_atomic_t g_writeEnd = -1;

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
}

QuitSignals::~QuitSignals()
{
    if (m_readEnd < 0)
        return;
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
