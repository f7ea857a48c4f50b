#include "atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomicfile {

bool canWrite(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists() && !(file.isFile() && file.isWritable()))
        return false;
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool canReplace(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() && folder.isWritable();
}

QString diskFullText()
{
    return QStringLiteral("The disk is full");
}

namespace {

// The reason for a system error: a full disk and an exceeded quota alike
// say that there is no room.
QString reasonFor(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return diskFullText();
    return qt_error_string(error);
}

StepHook &hookSlot()
{
    static StepHook hook;
    return hook;
}

// The error the test hook makes this step fail with; 0: go on.
int fault(Step step, qint64 written)
{
    return hookSlot() ? hookSlot()(step, written) : 0;
}

// The error a step that the system has done ended with: the test hook's
// in place of the system's, when it names one.
int outcome(Step step, qint64 written, int systemError)
{
    const int e = fault(step, written);
    return e != 0 ? e : systemError;
}

// The file a write replaces: a symbolic link is followed to the file it
// names, so that the link stays a link. Empty for a loop of links.
QString resolvedTarget(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; file.isSymLink(); ++depth) {
        if (depth == 40)
            return QString();
        file.setFile(file.symLinkTarget());
    }
    return file.absoluteFilePath();
}

// Writes all of data to fd; 0, or the error that stopped it.
int writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// The new file, before it takes the old one's place: the old one's owner,
// group and whole mode where the process may set them. A user who cannot
// give the file the old owner keeps it, then without the set-user-ID bit,
// which would run the program as someone the old owner never chose; a
// group that cannot be kept loses the set-group-ID bit likewise, and the
// new group gets no more than everyone else had. Returns 0 or an error.
int takeOwnerAndMode(int fd, const struct stat &old)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return errno;
    bool ownerKept = now.st_uid == old.st_uid;
    bool groupKept = now.st_gid == old.st_gid;
    if (!ownerKept || !groupKept) {
        // Root may set both; a user may give the file a group of their own.
        if (::fchown(fd, old.st_uid, old.st_gid) == 0) {
            ownerKept = groupKept = true;
        } else if (errno != EPERM) {
            return errno;
        } else if (!groupKept) {
            if (::fchown(fd, uid_t(-1), old.st_gid) == 0)
                groupKept = true;
            else if (errno != EPERM)
                return errno;
        }
    }
    mode_t mode = old.st_mode & 07777;
    if (!ownerKept)
        mode &= ~mode_t(S_ISUID);
    if (!groupKept)
        mode = (mode & ~mode_t(S_ISGID | S_IRWXG)) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    // After the change of owner, which clears the set-ID bits. A file
    // system without modes (FAT) refuses; the file then stays private to
    // its owner, which is safe, and the write goes on.
    if (::fchmod(fd, mode) == 0 || errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP)
        return 0;
    return errno;
}

// The folder a write goes into, open for as long as the write lasts (and
// then for as long as a HeldFile of the file written lives). The new file
// is made, renamed and, on failure, deleted by its name within this
// folder, so that only the name's length counts, never the folder's path:
// a page at a path as long as the system takes is written as any.
struct Folder {
    int fd = -1;
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // 0, or the error that kept the folder of target from opening.
    int open(const QByteArray &target)
    {
        const qsizetype slash = target.lastIndexOf('/');
        const QByteArray path = slash > 0 ? target.left(slash) : QByteArray(slash == 0 ? "/" : ".");
        do
            fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        return fd >= 0 ? 0 : errno;
    }
};

// The file name of a path: what follows its last slash.
QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The temporary file beside the target, created for this write alone.
struct TempFile {
    int folder = -1;
    QByteArray name; // within folder
    int fd = -1;
    bool replaced = false;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!replaced && !name.isEmpty())
            ::unlinkat(folder, name.constData(), 0);
    }
    // Closes the file, reporting the error a delayed write gives there.
    int close()
    {
        const int rc = ::close(std::exchange(fd, -1));
        return rc == 0 || errno == EINTR ? 0 : errno;
    }
};

// The longest file name, in bytes, that the folder takes; 255, the usual
// limit, when the system does not say.
qsizetype longestName(int folder)
{
    const long n = ::fpathconf(folder, _PC_NAME_MAX);
    return n > 0 ? qsizetype(n) : 255;
}

// What a temporary file's name starts with: as much of the target's name
// as leaves room for the seven characters that follow, cut between UTF-8
// characters, never inside one.
QByteArray tempPrefix(const QByteArray &name, int folder)
{
    constexpr qsizetype kSuffix = 7; // "." and six letters
    qsizetype keep = name.size();
    const qsizetype room = std::max<qsizetype>(longestName(folder) - kSuffix, 0);
    if (keep > room) {
        keep = room;
        // Back off continuation bytes (10xxxxxx) to the start of a character.
        while (keep > 0 && (uchar(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return name.left(keep);
}

int createBeside(const QByteArray &name, int folder, mode_t mode, TempFile &temp)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QByteArray prefix = tempPrefix(name, folder);
    temp.folder = folder;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray tempName = prefix + '.';
        for (int i = 0; i < 6; ++i)
            tempName += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            temp.name = std::move(tempName);
            temp.fd = fd;
            return 0;
        }
        if (errno != EEXIST && errno != EINTR)
            return errno;
    }
    return EEXIST;
}

Stamp stampFrom(const struct stat &st)
{
    Stamp s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + qint64(st.st_ctim.tv_nsec);
    return s;
}

// The stamp of the file we wrote (ours) under its new name, target: as it
// stands there, since the rename changed its status-change time. When
// something else has taken the name already, the file's own identity,
// which whatever has the name does not match.
Stamp writtenStamp(int folder, const QByteArray &name, const struct stat &ours)
{
    struct stat now;
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == ours.st_dev
        && now.st_ino == ours.st_ino)
        return stampFrom(now);
    return stampFrom(ours);
}

} // namespace

StepHook setStepHook(StepHook hook)
{
    StepHook old = std::move(hookSlot());
    hookSlot() = std::move(hook);
    return old;
}

bool write(const QString &path, const QByteArray &data, QString *error)
{
    return write(path, QList<QByteArrayView>{QByteArrayView(data)}, error);
}

bool write(const QString &path, const QList<QByteArrayView> &pieces, QString *error, const Options &options)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Replacing the name itself, no link is followed and nothing is taken
    // from what has the name now.
    const QString resolved = options.replaceName ? QFileInfo(path).absoluteFilePath() : resolvedTarget(path);
    if (resolved.isEmpty())
        return fail(reasonFor(ELOOP));
    const QByteArray target = QFile::encodeName(resolved);
    struct stat old;
    const bool existed = !options.replaceName && ::stat(target.constData(), &old) == 0;
    if (!existed && !options.replaceName && errno != ENOENT)
        return fail(reasonFor(errno));
    if (existed && S_ISDIR(old.st_mode))
        return fail(reasonFor(EISDIR));
    if (existed && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("The file is not a regular file"));
    if (existed && !QFileInfo(resolved).isWritable())
        return fail(QStringLiteral("The file is not writable"));

    // Never written into the target itself. A new file is made as any new
    // file is; one that replaces a file is private until it has the old
    // one's owner and mode.
    Folder folder;
    if (const int e = folder.open(target))
        return fail(reasonFor(e));
    const QByteArray name = nameOf(target);
    TempFile temp;
    if (const int e = createBeside(name, folder.fd, existed ? 0600 : 0666, temp))
        return fail(reasonFor(e));
    if (const int e = fault(Step::Open, 0))
        return fail(reasonFor(e));

    qint64 written = 0;
    for (const QByteArrayView piece : pieces) {
        for (qint64 at = 0; at < piece.size();) {
            const qint64 n = std::min(kBlockSize, qint64(piece.size()) - at);
            if (const int e = writeAll(temp.fd, piece.data() + at, n))
                return fail(reasonFor(e));
            at += n;
            written += n;
            if (const int e = fault(Step::Data, written))
                return fail(reasonFor(e));
        }
    }
    if (existed) {
        if (const int e = takeOwnerAndMode(temp.fd, old))
            return fail(reasonFor(e));
    }
    // Whatever the file system kept back for later (a full disk, an
    // exceeded quota, a failing device) shows here at the latest.
    const int synced = outcome(Step::Sync, written, ::fsync(temp.fd) == 0 ? 0 : errno);
    if (synced != 0 && synced != EINVAL)
        return fail(reasonFor(synced));
    struct stat ours;
    if ((options.written || options.held) && ::fstat(temp.fd, &ours) != 0)
        return fail(reasonFor(errno));
    if (const int e = outcome(Step::Close, written, temp.close()))
        return fail(reasonFor(e));

    if (options.beforeReplace) {
        QString why;
        if (!options.beforeReplace(&why))
            return fail(why);
    }
    if (const int e = fault(Step::Replace, written))
        return fail(reasonFor(e));
    if (::renameat(folder.fd, temp.name.constData(), folder.fd, name.constData()) != 0)
        return fail(reasonFor(errno));
    temp.replaced = true;
    if (options.written || options.held) {
        const Stamp stamp = writtenStamp(folder.fd, name, ours);
        if (options.written)
            *options.written = stamp;
        if (options.held) {
            // The very folder written into, whatever becomes of its path.
            HeldFile held;
            held.m_folder = std::exchange(folder.fd, -1);
            held.m_name = name;
            held.m_stamp = stamp;
            *options.held = std::move(held);
        }
    }
    return true;
}

Stamp stampOf(const QString &path, bool followLink)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if ((followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return Stamp();
    return stampFrom(st);
}

HeldFile::~HeldFile()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

HeldFile::HeldFile(HeldFile &&other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)), m_name(std::move(other.m_name)), m_stamp(other.m_stamp)
{
}

HeldFile &HeldFile::operator=(HeldFile &&other) noexcept
{
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::move(other.m_name);
        m_stamp = other.m_stamp;
    }
    return *this;
}

bool HeldFile::removeIfSame() const
{
    if (m_folder < 0)
        return false;
    // The device and inode alone do not tell: a file deleted frees its
    // inode for the next one made, a link put in its place among them. Its
    // status-change time, which no program can set back, does.
    struct stat st;
    if (::fstatat(m_folder, m_name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || stampFrom(st) != m_stamp)
        return false;
    return ::unlinkat(m_folder, m_name.constData(), 0) == 0;
}

} // namespace atomicfile
