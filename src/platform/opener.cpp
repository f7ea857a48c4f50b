#include "opener.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace opener {
namespace {

bool g_polling = false;

// Watches one opener until it has ended and reaps it. Its own object, no
// one's child: nothing that goes away takes it along.
class Watcher : public QObject {
public:
    Watcher(pid_t pid, std::function<void()> failed);
    ~Watcher() override;

private:
    void look();

    pid_t m_pid;
    std::function<void()> m_failed;
    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    int m_interval = 20;   // milliseconds until the next look, when looking from time to time
};

// The openers being watched. Never freed: one running at the program's end
// stays with it, and is still reachable then.
QList<Watcher *> &watchers()
{
    static auto *list = new QList<Watcher *>;
    return *list;
}

Watcher::Watcher(pid_t pid, std::function<void()> failed)
    : m_pid(pid), m_failed(std::move(failed))
{
    watchers().append(this);
#ifdef SYS_pidfd_open
    // The process's descriptor turns readable when it ends.
    if (!g_polling)
        m_descriptor = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
    if (m_descriptor >= 0) {
        m_notifier = new QSocketNotifier(m_descriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Watcher::look);
        return;
    }
    // Without one: a look now and then, less often as the opener lasts.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Watcher::look);
    m_timer->start(m_interval);
}

Watcher::~Watcher()
{
    watchers().removeOne(this);
    delete m_notifier;
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void Watcher::look()
{
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        if (m_timer) {
            m_interval = std::min(m_interval * 2, 1000);
            m_timer->start(m_interval);
        }
        return;
    }
    // Ended and reaped; or reaped by someone else (ECHILD), and then how it
    // ended is not known.
    if (m_notifier)
        m_notifier->setEnabled(false);
    watchers().removeOne(this);
    const bool failed = reaped == m_pid && WIFEXITED(status) && WEXITSTATUS(status) != 0;
    const std::function<void()> report = std::exchange(m_failed, {});
    deleteLater();
    if (failed && report)
        report();
}

} // namespace

Start start(const QUrl &url, std::function<void()> failed)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return Start::NotFound;
    const QByteArray path = QFile::encodeName(program);
    // As the desktop services hand it over.
    const QByteArray address = url.toEncoded();
    char *const argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(address.constData()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return Start::Failed;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return Start::Failed;
    }
    // No input: the browser must not read the terminal the program was
    // started from. No signal blocked, and SIGPIPE as a new program has it.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    pid_t pid = -1;
    int error = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&attributes, &none);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&attributes, &defaults);
    if (error == 0)
        error = posix_spawnattr_setflags(&attributes,
                                         POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error == 0)
        error = posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return Start::Failed;
    new Watcher(pid, std::move(failed));
    return Start::Started;
}

int running()
{
    return int(watchers().size());
}

void setPollingForTests(bool on)
{
    g_polling = on;
}

} // namespace opener
