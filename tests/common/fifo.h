#pragma once
// A FIFO (named pipe) where the program expects a file, for tests of code
// that must refuse one without waiting on it. Opening a FIFO for reading
// waits until a writer comes, for good if none does: the guard's watchdog
// comes as that writer after a few seconds, so that code stuck there goes
// on (and reads an empty file) and the test fails by fired() instead of
// hanging the suite.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoGuard {
public:
    explicit FifoGuard(const QString &path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0644) == 0;
        if (!m_made)
            return;
        m_watchdog = std::thread([this, patience] {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, patience, [this] { return m_stop; }))
                return;
            // Whoever still waits to read gets a writer, and then the end
            // of the file; again for as long as someone opens it anew.
            while (!m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; })) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_fired = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoGuard()
    {
        if (m_watchdog.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_wake.notify_all();
            m_watchdog.join();
        }
    }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    bool made() const { return m_made; }
    // Whether something waited on the FIFO until the watchdog came.
    bool fired() const { return m_fired; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_fired = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_watchdog;
};
