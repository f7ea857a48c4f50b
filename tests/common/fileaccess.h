#pragma once
// The calling thread working on files as another user, for as long as the
// guard lives: its file-system user and group are that user's, so that the
// kernel checks each of its file operations as it would check that user's,
// without root's power over files. Other threads are not touched. Only
// root may do this; ok() says whether it worked, and a test skips when it
// did not.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

class FileAccessAs {
public:
    FileAccessAs(uid_t uid, gid_t gid)
    {
        if (::geteuid() != 0)
            return;
        // The group first: the change of user takes root's powers away.
        m_oldGid = gid_t(::setfsgid(gid));
        m_oldUid = uid_t(::setfsuid(uid));
        m_changed = true;
        // An ID that cannot be set answers the one in force.
        m_ok = ::setfsuid(uid_t(-1)) == int(uid) && ::setfsgid(gid_t(-1)) == int(gid);
    }
    ~FileAccessAs()
    {
        if (!m_changed)
            return;
        ::setfsuid(m_oldUid);
        ::setfsgid(m_oldGid);
    }
    FileAccessAs(const FileAccessAs &) = delete;
    FileAccessAs &operator=(const FileAccessAs &) = delete;

    bool ok() const { return m_ok; }
    // Whether the user may make and remove files in folder.
    bool canWriteIn(const QString &folder) const
    {
        return m_ok && ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    }

private:
    uid_t m_oldUid = 0;
    gid_t m_oldGid = 0;
    bool m_changed = false;
    bool m_ok = false;
};
