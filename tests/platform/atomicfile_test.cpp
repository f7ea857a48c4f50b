// The atomic file writer: the old file or the whole new one, never a part;
// the old file's mode, owner and group kept; a full disk reported as such.
#include "platform/atomicfile.h"

#include "common/descriptors.h"
#include "common/fileaccess.h"
#include "common/smalldisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    ASSERT_TRUE(atomicfile::write(path, "old"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(atomicfile::write(path, "new content"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new content");
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
              QFile::ReadGroup);
}

TEST(AtomicFile, FailureLeavesTargetAndReportsReason)
{
    QString error;
    EXPECT_FALSE(atomicfile::write("/nonexistent-folder/x/page.html", "data", &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Installs a step hook for the life of the guard.
class ScopedStepHook {
public:
    explicit ScopedStepHook(atomicfile::StepHook hook) { m_old = atomicfile::setStepHook(std::move(hook)); }
    ~ScopedStepHook() { atomicfile::setStepHook(std::move(m_old)); }
    ScopedStepHook(const ScopedStepHook &) = delete;
    ScopedStepHook &operator=(const ScopedStepHook &) = delete;

private:
    atomicfile::StepHook m_old;
};

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Pieces go out one after the other in blocks, however their sizes fall
// against the block size; the hook hears every step with the bytes written.
TEST(AtomicFile, WritesPiecesInBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    const qsizetype block = qsizetype(atomicfile::kBlockSize);
    const QByteArray a(block + 3, 'a'), b("bbbbb"), c(block, 'c');
    QList<std::pair<atomicfile::Step, qint64>> steps;
    ScopedStepHook hook([&](atomicfile::Step step, qint64 written) {
        steps.append({step, written});
        return 0;
    });
    ASSERT_TRUE(atomicfile::write(path, {QByteArrayView(a), QByteArrayView(), QByteArrayView(b), QByteArrayView(c)}));
    EXPECT_EQ(contentOf(path), a + b + c);
    using S = atomicfile::Step;
    const QList<std::pair<S, qint64>> expected = {
        {S::Open, 0}, {S::Data, block}, {S::Data, block + 3}, {S::Data, block + 8}, {S::Data, 2 * block + 8},
        {S::Sync, 2 * block + 8}, {S::Close, 2 * block + 8}, {S::Replace, 2 * block + 8}};
    EXPECT_EQ(steps, expected);
}

// A write that fails at any step, or that its caller stops just before the
// rename, leaves the old file as it was, with its permissions, and nothing
// else in the folder. A full disk or quota says so; other errors give the
// system's text.
TEST(AtomicFile, FailureAtAnyStepLeavesTheOldFileWhole)
{
    using S = atomicfile::Step;
    struct Case {
        const char *what;
        S step;
        qint64 at; // fail at the step of this many bytes written (-1: any)
        int error; // 0: the caller's last check stops the write
        const char *reason;
    } cases[] = {
        {"opening", S::Open, -1, EIO, "Input/output error"},
        {"the first block", S::Data, atomicfile::kBlockSize, ENOSPC, "The disk is full"},
        {"the last block", S::Data, 2 * atomicfile::kBlockSize + 1, EDQUOT, "The disk is full"},
        // A failing device, or a network file system that writes back late.
        {"the flush to the disk", S::Sync, -1, EIO, "Input/output error"},
        {"the flush, for lack of room", S::Sync, -1, ENOSPC, "The disk is full"},
        {"the closing", S::Close, -1, EIO, "Input/output error"},
        {"the rename", S::Replace, -1, EACCES, "Permission denied"},
        {"the caller's last check", S::Open, -2, 0, "replaced meanwhile"},
    };
    const QByteArray big(2 * atomicfile::kBlockSize + 1, 'n');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        ASSERT_TRUE(atomicfile::write(path, "old page"));
        const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(path, perms));
        ScopedStepHook hook([&](S step, qint64 written) {
            return step == c.step && (c.at == -1 || c.at == written) ? c.error : 0;
        });
        atomicfile::Options options;
        bool asked = false;
        options.beforeReplace = [&](QString *why) {
            asked = true;
            *why = QStringLiteral("replaced meanwhile");
            return c.error != 0;
        };
        QString error;
        EXPECT_FALSE(atomicfile::write(path, {QByteArrayView(big)}, &error, options));
        EXPECT_EQ(error, QString::fromLatin1(c.reason));
        EXPECT_EQ(asked, c.error == 0 || c.step == S::Replace);
        EXPECT_EQ(contentOf(path), "old page");
        EXPECT_EQ(QFile::permissions(path) & 0x7077, perms);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"page.html"}));
    }
}

// The replacing file has the old one's permissions, the execute bits too.
TEST(AtomicFile, ReplacementKeepsEveryPermission)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    ASSERT_TRUE(atomicfile::write(path, "old"));
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    ASSERT_TRUE(atomicfile::write(path, QList<QByteArrayView>{QByteArrayView("new")}));
    EXPECT_EQ(QFile::permissions(path) & 0x7077, perms);
}

// A file's stamp changes when it is rewritten, even to the same size, and
// when another file is renamed over it; reading it changes nothing.
TEST(AtomicFile, StampTellsVersionsApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    EXPECT_FALSE(atomicfile::stampOf(path).exists);
    ASSERT_TRUE(atomicfile::write(path, "12345"));
    const atomicfile::Stamp first = atomicfile::stampOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 5);
    EXPECT_EQ(contentOf(path), "12345");
    EXPECT_EQ(atomicfile::stampOf(path), first);

    // Same size, same second, another file in its place.
    ASSERT_TRUE(atomicfile::write(path, "54321"));
    const atomicfile::Stamp second = atomicfile::stampOf(path);
    EXPECT_NE(second, first);
    EXPECT_NE(second.inode, first.inode);

    // Rewritten in place to the same size, its modification time put back.
    const QDateTime date = QFileInfo(path).lastModified();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("99999");
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    const atomicfile::Stamp third = atomicfile::stampOf(path);
    EXPECT_EQ(third.inode, second.inode);
    EXPECT_EQ(QFileInfo(path).lastModified(), date);
    EXPECT_NE(third, second);
}

namespace {

struct FileOwner {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0; // with the set-ID and sticky bits
    bool operator==(const FileOwner &) const = default;
};

void PrintTo(const FileOwner &o, std::ostream *os)
{
    *os << "uid " << o.uid << " gid " << o.gid << " mode 0" << std::oct << o.mode << std::dec;
}

FileOwner ownerOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

bool setOwner(const QString &path, const FileOwner &o)
{
    const QByteArray name = QFile::encodeName(path);
    // The mode after the owner: a change of owner clears the set-ID bits.
    return ::chown(name.constData(), o.uid, o.gid) == 0 && ::chmod(name.constData(), o.mode) == 0;
}

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 2345;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

} // namespace

// A new file gets the mode any new file gets under the user's umask (0644
// under the usual 022), not a private one, nor one that ignores the umask.
TEST(AtomicFile, ANewFileTakesTheUmask)
{
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.umask);
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        const mode_t before = ::umask(c.umask);
        const bool written = atomicfile::write(path, "new page");
        ::umask(before);
        ASSERT_TRUE(written);
        EXPECT_EQ(ownerOf(path).mode, c.mode) << std::oct << "mode 0" << ownerOf(path).mode;
    }
}

// In a folder open to everyone whose sticky bit keeps each user's files
// their own (as /tmp is), another user's page may be writable by all and
// still not be replaced: the rename is refused. The write says so, and
// leaves the page as it was and no file of its own beside it.
TEST(AtomicFile, RenameRefusedInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the page to another user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString path = dir.filePath("page.html");
    ASSERT_TRUE(atomicfile::write(path, "old page"));
    const FileOwner theirs{kOtherUser, kOtherGroup, 0666};
    ASSERT_TRUE(setOwner(path, theirs));
    QString error;
    {
        FileAccessAs nobody(kNobody, kNoGroup);
        if (!nobody.canWriteIn(dir.path()))
            GTEST_SKIP() << "cannot act as the user nobody in the temporary folder here";
        EXPECT_FALSE(atomicfile::write(path, "new page", &error));
    }
    EXPECT_EQ(error, "Operation not permitted");
    EXPECT_EQ(contentOf(path), "old page");
    EXPECT_EQ(ownerOf(path), theirs);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"page.html"}));
}

// Root writing another user's file leaves it theirs, with its whole mode:
// read-only and unreadable files, the set-user-ID, set-group-ID and sticky
// bits included.
TEST(AtomicFile, RootKeepsTheOwnerGroupAndWholeMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const mode_t modes[] = {0444, 0000, 02751, 04755, 01777, 06640};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("page.html");
        ASSERT_TRUE(atomicfile::write(path, "old"));
        const FileOwner before{kOtherUser, kOtherGroup, mode};
        ASSERT_TRUE(setOwner(path, before));
        ASSERT_TRUE(atomicfile::write(path, "new page"));
        EXPECT_EQ(contentOf(path), "new page");
        EXPECT_EQ(ownerOf(path), before);
    }
}

// A user who may not give the new file the old owner becomes its owner. It
// then loses the set-user-ID bit; the group stays where the user belongs to
// it, else the set-group-ID bit goes too, and the user's own group gets no
// more than everyone else had.
TEST(AtomicFile, UserWhoCannotKeepTheOwnerDropsTheSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    struct Case {
        const char *what;
        bool inGroup; // the writer belongs to the old file's group
        mode_t mode;
        FileOwner after;
    } cases[] = {
        {"outside the group", false, 06772, {kNobody, kNoGroup, 0722}},
        {"outside the group, group bits within the others'", false, 0646, {kNobody, kNoGroup, 0646}},
        {"in the group", true, 06772, {kNobody, kOtherGroup, 02772}},
        {"in the group, sticky", true, 01666, {kNobody, kOtherGroup, 01666}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        const QString path = dir.filePath("page.html");
        ASSERT_TRUE(atomicfile::write(path, "old"));
        ASSERT_TRUE(setOwner(path, {kOtherUser, kOtherGroup, c.mode}));

        // The write as the user nobody, in a child process of its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t groups[] = {kOtherGroup};
            if (::setgroups(c.inGroup ? 1 : 0, groups) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0)
                ::_exit(77);
            if (::access(QFile::encodeName(dir.path()).constData(), W_OK | X_OK) != 0)
                ::_exit(77);
            ::_exit(atomicfile::write(path, "new page") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77)
            GTEST_SKIP() << "cannot act as the user nobody here";
        ASSERT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(contentOf(path), "new page");
        EXPECT_EQ(ownerOf(path), c.after);
    }
}

// On a disk filled to the brim, or with less room left than the new file
// needs, the write fails with "The disk is full" and the old file keeps
// every byte; a new file is not left behind, empty or cut.
TEST(AtomicFile, FullDiskLeavesTheOldFileWhole)
{
    struct Case {
        const char *what;
        qint64 room;
        bool existing;
    } cases[] = {
        {"filled to the brim", 0, true},
        {"8 KiB left", 8192, true},
        {"a new file, 8 KiB left", 8192, false},
    };
    const QByteArray old(225, 'o');
    const QByteArray next(12800, 'n');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk;
        if (!disk.ok())
            GTEST_SKIP() << "cannot mount a small disk here (needs root)";
        const QString path = disk.filePath("page.html");
        if (c.existing)
            ASSERT_TRUE(atomicfile::write(path, old));
        ASSERT_TRUE(disk.fill(c.room));
        QString error;
        EXPECT_FALSE(atomicfile::write(path, next, &error));
        EXPECT_EQ(error, "The disk is full");
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  c.existing ? QStringList({"page.html"}) : QStringList());
        if (c.existing)
            EXPECT_EQ(contentOf(path), old);
    }
}

// A file reached through a symbolic link is replaced; the link stays a link.
TEST(AtomicFile, SymbolicLinkStaysALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    const QString link = dir.filePath("link.html");
    ASSERT_TRUE(atomicfile::write(path, "old"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(atomicfile::write(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(path), "new");
}

// A file written and held by its folder is deleted only while it is still
// the file written: not once its status has changed (as that of a new file
// given the inode the deleted one freed, which the system may hand out
// again at once, would differ), nor a link that took its name. It is found
// in its folder after the folder has been renamed, not at the folder's old
// path; the one descriptor it holds goes with it.
TEST(AtomicFile, AHeldFileIsDeletedOnlyWhileItIsTheFileWritten)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("site");
    const QString path = folder + "/preview.html";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto writeHeld = [&path](atomicfile::HeldFile &held) {
        atomicfile::Options options;
        options.replaceName = true;
        options.held = &held;
        return atomicfile::write(path, {QByteArrayView("page")}, nullptr, options);
    };
    const int before = openDescriptors();
    {
        atomicfile::HeldFile held;
        EXPECT_FALSE(held.isHeld());
        EXPECT_FALSE(held.removeIfSame());
        ASSERT_TRUE(writeHeld(held));
        ASSERT_TRUE(held.isHeld());
        EXPECT_EQ(held.stamp(), atomicfile::stampOf(path));
        EXPECT_EQ(openDescriptors(), before + 1);

        // The same inode, size and times but for the status-change time.
        const QByteArray name = QFile::encodeName(path);
        for (mode_t mode = 0600; atomicfile::stampOf(path).changedNs == held.stamp().changedNs; mode ^= 0040)
            ASSERT_EQ(::chmod(name.constData(), mode), 0);
        EXPECT_EQ(atomicfile::stampOf(path).inode, held.stamp().inode);
        EXPECT_FALSE(held.removeIfSame());
        EXPECT_TRUE(QFile::exists(path));

        // Moved: the descriptor goes with the file, and only once.
        ASSERT_TRUE(writeHeld(held));
        atomicfile::HeldFile moved = std::move(held);
        EXPECT_FALSE(held.isHeld());
        EXPECT_EQ(openDescriptors(), before + 1);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), path));
        EXPECT_FALSE(moved.removeIfSame());
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        ASSERT_TRUE(QFile::remove(path));

        // The folder renamed, and a file of the name at its old path.
        ASSERT_TRUE(writeHeld(moved));
        EXPECT_EQ(openDescriptors(), before + 1);
        ASSERT_TRUE(QDir().rename(folder, dir.filePath("renamed")));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(atomicfile::write(path, "someone's"));
        EXPECT_TRUE(moved.removeIfSame());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("renamed/preview.html")));
        EXPECT_TRUE(QFile::exists(path));
    }
    EXPECT_EQ(openDescriptors(), before);
}

namespace {

// The names in a folder, as the bytes the system keeps.
QList<QByteArray> namesIn(const QString &folder)
{
    QList<QByteArray> names;
    if (DIR *d = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(d);
    }
    return names;
}

} // namespace

// Names as long as a folder takes, in characters of one to four bytes: the
// file is written and replaced, and nothing is left beside it. The
// temporary file on the way has a name the folder takes, cut between two
// characters, never inside one.
TEST(AtomicFile, NamesAsLongAsTheFolderTakes)
{
    const QString html = QStringLiteral(".html");
    struct Case {
        const char *what;
        QString name;
        qsizetype bytes;
    } cases[] = {
        {"249 bytes", QString(244, u'p') + html, 249},
        {"255 bytes", QString(250, u'p') + html, 255},
        {"two-byte characters", QString(125, QChar(0xe9)) + html, 255},
        {"three-byte characters", QString(83, QChar(0x20ac)) + html, 254},
        {"four-byte characters", QString::fromUtf8(QByteArray(62, 'x').replace("x", "\xf0\x9f\x97\xba")) + html,
         253},
        {"one byte, then two-byte characters", u'p' + QString(124, QChar(0xe9)) + html, 254},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        const QByteArray name = QFile::encodeName(c.name);
        ASSERT_EQ(name.size(), c.bytes);
        QList<QByteArray> temps;
        ScopedStepHook hook([&](atomicfile::Step step, qint64) {
            if (step == atomicfile::Step::Open)
                for (const QByteArray &n : namesIn(dir.path()))
                    if (n != name)
                        temps << n;
            return 0;
        });
        QString error;
        ASSERT_TRUE(atomicfile::write(path, "first", &error)) << qPrintable(error);
        ASSERT_TRUE(atomicfile::write(path, "second", &error)) << qPrintable(error);
        EXPECT_EQ(contentOf(path), "second");
        EXPECT_EQ(namesIn(dir.path()), QList<QByteArray>{name});
        ASSERT_EQ(temps.size(), 2);
        for (const QByteArray &t : temps) {
            EXPECT_LE(t.size(), 255);
            EXPECT_EQ(QString::fromUtf8(t).toUtf8(), t) << "cut inside a character";
            const QByteArray kept = t.left(t.lastIndexOf('.'));
            EXPECT_TRUE(name.startsWith(kept));
            EXPECT_GE(kept.size(), name.size() - 10);
        }
    }
}

namespace {

const char *const kTracedWrite = "ZENTAR_TRACED_WRITE";

// The calls of one traced process, one a line, as strace writes them.
struct TracedCall {
    QString name;
    QString args;
    QString result;
};

QList<TracedCall> callsIn(const QString &traceFile)
{
    static const QRegularExpression line(QStringLiteral("^(\\w+)\\((.*)\\) += (-?\\w+)"));
    QList<TracedCall> calls;
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray &l : f.readAll().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            calls.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    return calls;
}

} // namespace

// Run only as the child of the test below: one write over the file named in
// the environment.
TEST(AtomicFile, DISABLED_TracedChildWritesOnce)
{
    const QString path = qEnvironmentVariable(kTracedWrite);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(atomicfile::write(path, "new page"));
}

// The new file's content reaches the disk before the file takes the old
// one's name, as the system itself sees it: the step hook answers for the
// flush whether or not it was made, so the calls are watched with strace.
// The file created under a temporary name is flushed by its descriptor,
// still open, and only then renamed over the target.
TEST(AtomicFile, TheNewFileIsFlushedToTheDiskBeforeItsRename)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.html");
    ASSERT_TRUE(atomicfile::write(path, "old page"));
    const QString tracePrefix = dir.filePath("trace");

    QProcess strace;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kTracedWrite), path);
    // The leak checker stops the process's threads with ptrace, which the
    // tracer holds already.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    strace.setProcessEnvironment(env);
    strace.setProcessChannelMode(QProcess::MergedChannels);
    // One file per thread, so that no call is split by another's.
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-ff"), QStringLiteral("-qq"), QStringLiteral("-s"), QStringLiteral("8192"),
                  QStringLiteral("-o"), tracePrefix, QStringLiteral("-e"),
                  QStringLiteral("trace=?open,openat,close,fsync,fdatasync,?rename,renameat,renameat2"),
                  QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                  QStringLiteral("--gtest_filter=AtomicFile.DISABLED_TracedChildWritesOnce"),
                  QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(strace.waitForStarted(10000)) << "strace, which the suite needs, could not be started";
    ASSERT_TRUE(strace.waitForFinished(120000));
    const QByteArray said = strace.readAll();
    ASSERT_EQ(strace.exitStatus(), QProcess::NormalExit) << said.constData();
    ASSERT_EQ(strace.exitCode(), 0) << said.constData();
    EXPECT_EQ(contentOf(path), "new page");

    // The thread that made the temporary file: its creation, with the
    // descriptor it got, its flush and its rename, in that order.
    static const QRegularExpression created(
        QStringLiteral("^(?:\\w+, )?\"(?:[^\"]*/)?(page\\.html\\.[A-Za-z0-9]{6})\", [^,]*O_CREAT"));
    // A file name as strace quotes it, alone or at the end of a path.
    const auto named = [](const QString &name) {
        return QRegularExpression(QStringLiteral("\"(?:[^\"]*/)?") + QRegularExpression::escape(name)
                                  + QStringLiteral("\""));
    };
    bool seen = false;
    const QStringList traces = QDir(dir.path()).entryList({QStringLiteral("trace.*")}, QDir::Files);
    ASSERT_FALSE(traces.isEmpty());
    for (const QString &trace : traces) {
        const QList<TracedCall> calls = callsIn(dir.filePath(trace));
        qsizetype at = 0;
        QString temp, fd;
        for (; at < calls.size(); ++at) {
            const QRegularExpressionMatch m = created.match(calls[at].args);
            if ((calls[at].name == u"openat" || calls[at].name == u"open") && m.hasMatch()) {
                temp = m.captured(1);
                fd = calls[at].result;
                break;
            }
        }
        if (temp.isEmpty())
            continue;
        ASSERT_FALSE(seen) << "more than one temporary file";
        seen = true;
        SCOPED_TRACE(qPrintable(temp));
        ASSERT_GE(fd.toInt(), 0);
        bool flushed = false;
        bool renamed = false;
        for (++at; at < calls.size() && !renamed; ++at) {
            const TracedCall &c = calls[at];
            if ((c.name == u"fsync" || c.name == u"fdatasync") && c.args == fd) {
                EXPECT_EQ(c.result, "0");
                flushed = true;
            } else if (c.name == u"close" && c.args == fd) {
                EXPECT_TRUE(flushed) << "closed before it was flushed";
                fd.clear();
            } else if (c.name.startsWith(u"rename") && c.args.contains(named(temp))) {
                EXPECT_TRUE(c.args.contains(named(QStringLiteral("page.html")))) << qPrintable(c.args);
                EXPECT_EQ(c.result, "0");
                renamed = true;
            }
        }
        EXPECT_TRUE(flushed) << "no fsync or fdatasync of the temporary file";
        EXPECT_TRUE(renamed) << "no rename of the temporary file";
    }
    EXPECT_TRUE(seen) << "no temporary file was made";
}
