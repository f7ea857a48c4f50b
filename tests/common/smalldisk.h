#pragma once
// A small disk of its own: a tmpfs mounted on a temporary folder for as long
// as the guard lives, with a folder for the test's files, that a test fills
// to the brim (or to a few pages short of it) so that writes there fail as
// they do on a full disk. Mounting needs root; ok() says whether it worked,
// and a test skips when it did not.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk {
public:
    explicit SmallDisk(qint64 size = qint64(2) * 1024 * 1024)
    {
        if (!m_mountPoint.isValid() || ::geteuid() != 0)
            return;
        const QByteArray options = "size=" + QByteArray::number(size);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs",
                            MS_NOSUID | MS_NODEV, options.constData())
                    == 0;
        if (m_mounted)
            QDir(m_mountPoint.path()).mkdir(QStringLiteral("files"));
    }
    ~SmallDisk()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool ok() const { return m_mounted; }
    // The folder for the test's files; the filler lies outside it.
    QString folder() const { return m_mountPoint.filePath(QStringLiteral("files")); }
    QString filePath(const QString &name) const { return QDir(folder()).filePath(name); }

    // Fills the disk, leaving room bytes free (a multiple of 4096). False
    // when the disk could not be filled.
    bool fill(qint64 room = 0)
    {
        const QByteArray name = QFile::encodeName(m_mountPoint.filePath(QStringLiteral("filler")));
        m_filler = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_filler < 0)
            return false;
        const QByteArray block(64 * 1024, 'f');
        qint64 size = 0;
        for (qsizetype chunk = block.size(); chunk > 0; chunk /= 2) {
            for (;;) {
                const ssize_t n = ::write(m_filler, block.constData(), size_t(chunk));
                if (n <= 0) {
                    if (n < 0 && errno != ENOSPC)
                        return false;
                    break;
                }
                size += n;
            }
        }
        return room == 0 || ::ftruncate(m_filler, size - room) == 0;
    }

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    int m_filler = -1;
};
