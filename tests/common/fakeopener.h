#pragma once
// A stand-in for the system's opener, xdg-open, found first on PATH for the
// life of the guard, for tests of the program's real way of opening an
// address. It records its process and the address it was given, waits until
// the test gives the word (go()), and then ends with the status it was made
// with. Should the word never come it ends by itself after some seconds with
// status 99, so that a program that waited for it fails the test instead of
// hanging it.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <signal.h>
#include <sys/types.h>

class FakeOpener {
public:
    explicit FakeOpener(int status)
    {
        m_oldPath = qgetenv("PATH");
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString script = bin + QStringLiteral("/xdg-open");
        QFile f(script);
        if (f.open(QIODevice::WriteOnly)) {
            const QByteArray here = QFile::encodeName(m_dir.path());
            // Each start takes the next number, and appends its address
            // and then its process to lists of their own; the n-th start
            // ends with the status in the file "status<n>" when there is
            // one. Starts made at once number in any order: a test that
            // tells them apart waits for each (waitStarted).
            f.write("#!/bin/sh\n"
                    "cd '" + here + "' || exit 98\n"
                    "n=1\n"
                    "while ! mkdir start$n 2>/dev/null; do n=$((n + 1)); done\n"
                    "printf '%s\\n' \"$*\" >>opened\n"
                    "echo $$ >>pids\n"
                    "i=0\n"
                    "while [ ! -e go ]; do\n"
                    "  i=$((i + 1)); [ \"$i\" -gt 500 ] && exit 99\n"
                    "  sleep 0.02\n"
                    "done\n"
                    "[ -e status$n ] && exit $(cat status$n)\n"
                    "exit " + QByteArray::number(status) + "\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin) + (m_oldPath.isEmpty() ? QByteArray() : ":" + m_oldPath));
    }
    ~FakeOpener()
    {
        // An opener still waiting ends now, whatever the test did, and is
        // heard of before the test's fakes go.
        go();
        if (!pids().isEmpty())
            waitReaped();
        qputenv("PATH", m_oldPath);
    }
    FakeOpener(const FakeOpener &) = delete;
    FakeOpener &operator=(const FakeOpener &) = delete;

    // Lets the opener end.
    void go() const
    {
        QFile f(m_dir.filePath(QStringLiteral("go")));
        f.open(QIODevice::WriteOnly);
    }
    // The addresses it was given, one per start.
    QStringList opened() const
    {
        QFile f(m_dir.filePath(QStringLiteral("opened")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The n-th start (from 1) ends with status instead.
    void setStatus(int n, int status) const
    {
        QFile f(m_dir.filePath(QStringLiteral("status%1").arg(n)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(status));
    }
    // The openers' processes, one per start that has got that far.
    QList<pid_t> pids() const
    {
        QList<pid_t> out;
        QFile f(m_dir.filePath(QStringLiteral("pids")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << pid_t(line.trimmed().toLong());
        return out;
    }
    // The last start's process, else 0.
    pid_t pid() const { return pids().isEmpty() ? 0 : pids().last(); }
    // Whether the last start's process is still there, running: not ended,
    // nor ended and waiting to be reaped.
    bool running() const
    {
        const char s = state(pid());
        return s != 0 && s != 'Z';
    }
    // Runs the event loop until starts openers have recorded their
    // process; false when that did not happen in time.
    bool waitStarted(int starts, int ms = 15000) const
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (pids().size() >= starts)
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // Runs the event loop until the openers of starts (all when 0) have
    // ended and their processes have been reaped, so that no trace of them
    // is left; false when that did not happen in time.
    bool waitReaped(int starts = 0, int ms = 15000) const
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            const QList<pid_t> all = pids();
            const bool allThere = starts == 0 ? !all.isEmpty() : all.size() >= starts;
            const auto gone = [](pid_t p) { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(p)); };
            if (allThere && std::all_of(all.begin(), all.end(), gone))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // A process's state letter as the system shows it ('Z' for one that
    // ended and was not reaped), 0 when there is no such process.
    static char state(pid_t pid)
    {
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray stat = f.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};
