#include "regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

bool open(QFile &file, const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Without O_NONBLOCK the open of a FIFO waits for a writer, for good
    // if none comes; the kind of file is asked of what was opened, so that
    // nothing can take the name's place in between.
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(qt_error_string(errno));
    const auto refuse = [&](const QString &why) {
        ::close(fd);
        return fail(why);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refuse(qt_error_string(errno));
    if (S_ISDIR(st.st_mode))
        return refuse(qt_error_string(EISDIR));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("The file is not a regular file"));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refuse(qt_error_string(errno));
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

} // namespace regularfile
