/*
 * Checks how the preferences are read from and written to a line-based text file, and what the
 * user is told when writing fails. Each test works in its own temporary folder, which the fixture
 * sets as the settings folder for the whole process and takes back afterwards. Tests either put
 * bytes at the settings path and look at the fields after readSettings(), or set fields, call
 * writeSettings() and look at the file and the recorded alerts. Helpers measure peak memory and
 * make permission bits count for root, so that the limits on reading and the failures on writing
 * can be observed.
 */
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/fifo.h"
#include "platform/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// While it lives, the calling thread is held to the file permission bits
// even when it runs as root: the capabilities that override them leave its
// effective set, and come back afterwards. Other threads keep theirs.
class PermissionBitsApply {
public:
    PermissionBitsApply()
    {
        // Any other user is taken to be bound by the permission bits already: the object is
        // active, but has nothing to restore.
        if (geteuid() != 0) {
            m_active = true;
            return;
        }
        // Version 3 passes the capability sets as two 32-bit halves, hence the arrays of two. A
        // pid of 0 means the calling thread.
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, m_saved, sizeof lowered);
        // These three capabilities have numbers below 32, so their bits lie in the first half. The
        // permitted set is left alone, and that is what lets the destructor raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &m_header, lowered) == 0;
        m_active = m_dropped;
    }
    ~PermissionBitsApply()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    // A copy would restore the capabilities when it is destroyed, while the first object still
    // counts on their absence.
    PermissionBitsApply(const PermissionBitsApply &) = delete;
    PermissionBitsApply &operator=(const PermissionBitsApply &) = delete;
    bool active() const { return m_active; }

private:
    __user_cap_header_struct m_header {};
    __user_cap_data_struct m_saved[2] {};
    // True when the permission bits bind this thread, whether by nature or by the drop; m_dropped
    // is true only after a successful drop, and it alone makes the destructor act.
    bool m_active = false;
    bool m_dropped = false;
};

// The process's peak resident memory in KiB since the last reset, -1 when
// the system does not tell.
qint64 residentPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   5120 kB" gives 5120: the six characters of the label are cut off,
    // the blanks trimmed, and the part before the unit is converted.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs makes Linux set the peak back to the present resident size. Without
// this, an earlier and higher peak in the same process could hide the growth a test wants to
// measure. False means the old peak still stands.
bool resetResidentPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

class SettingsTest : public ::testing::Test {
protected:
    // The network address is set because the default for the update check follows it, and
    // kDefaultFile expects checkforupdate=true. The mark starts as true, so a test can see the
    // defaults turn it off.
    void SetUp() override
    {
        settingsClass::setFolderOverride(dir.path());
        system.fake.networkAddress = true;
        s.showOrderMark = [this] { return mark; };
        s.setShowOrderMark = [this](bool b) { mark = b; };
        s.onFirstStart = [this] { ++welcomes; };
    }
    void TearDown() override { settingsClass::setFolderOverride(QString()); }

    // Replaces whatever the file held, and closes it on return, so that the text is on disk before
    // a read. A failed assertion leaves only this helper, not the test that called it.
    void writeFile(const QByteArray &text)
    {
        QFile f(settingsClass::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened gives the same empty result as an empty file.
    QByteArray readFile()
    {
        QFile f(settingsClass::filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads a file made of the given lines.
    void readLines(const QByteArray &lines)
    {
        writeFile(lines);
        s.readSettings();
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    settingsClass s;
    bool mark = true;
    int welcomes = 0;
};

// The exact bytes written for the default values, in the order of writing: 23 lines, each with its
// line end. Tests compare against it byte for byte, so a new setting or another order has to be
// entered here too.
const QByteArray kDefaultFile =
    "version=100\ncomparecode=true\ncomparecodeshowcode=false\nattributeswindowsnap=right\n"
    "objecttransparency=50\nobjectcolorred=255\nobjectcolorgreen=255\nobjectcolorblue=255\n"
    "checkforupdate=true\nshowobjectorder=false\nsafarisavvy=true\ndefaultencoding=iso-8859-1\n"
    "alwaysconvertentities=false\nalwayscreatedefaulttag=true\nautoaddlink=true\ntrimcode=0\n"
    "trimindent=2\ncasetagsuppercase=true\ncaseattrsuppercase=true\ncasescriptkeep=true\n"
    "newxhtml=false\nimgsizewarning=true\nnamechangedwarning=true\n";

TEST_F(SettingsTest, FirstStartUsesDefaultsShowsWelcomeAndWritesExactFile)
{
    s.readSettings();
    EXPECT_EQ(welcomes, 1);
    EXPECT_FALSE(mark);
    EXPECT_EQ(s.snap, "right");
    EXPECT_EQ(s.trimIndent, 2);
    EXPECT_EQ(s.defaultEncoding, "iso-8859-1");
    s.writeSettings();
    EXPECT_EQ(readFile(), kDefaultFile);
    EXPECT_EQ(readFile().count('\n'), 23);
    EXPECT_TRUE(alerts.fake.shown.isEmpty());

    // A second object stands for the next start of the program: it finds the file just written, so
    // the count of welcomes must stay at 1.
    settingsClass again;
    again.onFirstStart = [this] { ++welcomes; };
    again.readSettings();
    EXPECT_EQ(welcomes, 1); // a file exists now
}

// A FIFO at the settings file's path is not waited on: it reads as a file
// that cannot be read, and the defaults stay.
TEST_F(SettingsTest, AFifoAtThePathIsNotWaitedOn)
{
    const FifoGuard fifo(settingsClass::filePath());
    ASSERT_TRUE(fifo.made());
    s.readSettings();
    EXPECT_FALSE(fifo.fired());
    EXPECT_EQ(s.snap, "right");
    EXPECT_EQ(s.trimIndent, 2);
    // Something exists at the path, so this does not count as a first start, even though nothing
    // could be read from it.
    EXPECT_EQ(welcomes, 0);
}

TEST_F(SettingsTest, DefaultUpdateCheckFollowsNetworkAddress)
{
    system.fake.networkAddress = false;
    s.setDefaultSettings();
    EXPECT_FALSE(s.checkForUpdatesAtStartup);
}

// Every field gets a value other than its default, so a field that is not written or not read back
// shows up as a difference in the text.
TEST_F(SettingsTest, RoundTripRestoresEveryField)
{
    s.setDefaultSettings();
    s.compareCode = false;
    s.snap = "bottom";
    s.compareCodeShowCode = true;
    s.dimObjectsVal = 120;
    s.dimObjectsColor = QColor(10, 20, 30);
    s.checkForUpdatesAtStartup = false;
    s.safariSavvy = false;
    s.defaultEncoding = "";
    s.alwaysConvertEntities = true;
    s.alwaysCreateDefault = false;
    s.autoAddLink = false;
    s.trimCode = 2;
    s.trimIndent = 5;
    s.caseTagsUppercase = false;
    s.caseAttrsUppercase = false;
    s.caseScriptKeep = false;
    s.newXhtml = true;
    s.imgSizeWarning = false;
    s.nameChangedWarning = false;
    mark = true;
    s.writeSettings();
    const QString written = s.settingsText();

    settingsClass r;
    // Starts as the opposite of the stored value, so that only reading the file can make it true.
    bool mark2 = false;
    r.setShowOrderMark = [&](bool b) { mark2 = b; };
    r.showOrderMark = [&] { return mark2; };
    r.readSettings();
    EXPECT_TRUE(mark2);
    EXPECT_EQ(r.settingsText(), written);
    // The comparison of texts would miss a field that is left out of the text altogether; this one
    // is therefore checked directly.
    EXPECT_FALSE(r.caseAttrsUppercase);
}

// Keys match in any case but not with blanks around them, and a switch is on only for the word
// true. A choice or number outside its range leaves the default: trimcode=3 gives 0, trimindent=7
// gives 2. Text that is no number reads as 0, the colour changes only once all three parts are
// there, and the last of two equal keys wins.
TEST_F(SettingsTest, OddLines)
{
    struct Case { const char *file; std::function<void(const settingsClass &)> check; };
    const Case cases[] = {
        {"comparecode=TRUE\n", [](const settingsClass &x) { EXPECT_TRUE(x.compareCode); }},
        {"comparecode=yes\n", [](const settingsClass &x) { EXPECT_FALSE(x.compareCode); }},
        {"comparecode=1\n", [](const settingsClass &x) { EXPECT_FALSE(x.compareCode); }},
        {"comparecode\n", [](const settingsClass &x) { EXPECT_FALSE(x.compareCode); }},
        {"COMPARECODE=false\n", [](const settingsClass &x) { EXPECT_FALSE(x.compareCode); }},
        {"comparecode = false\n", [](const settingsClass &x) { EXPECT_TRUE(x.compareCode); }},
        {"attributeswindowsnap=BOTTOM\n", [](const settingsClass &x) { EXPECT_EQ(x.snap, "bottom"); }},
        {"attributeswindowsnap=left\n", [](const settingsClass &x) { EXPECT_EQ(x.snap, "right"); }},
        {"trimcode=3\n", [](const settingsClass &x) { EXPECT_EQ(x.trimCode, 0); }},
        {"trimcode=-1\n", [](const settingsClass &x) { EXPECT_EQ(x.trimCode, -1); }},
        {"trimcode=2\n", [](const settingsClass &x) { EXPECT_EQ(x.trimCode, 2); }},
        {"trimindent=7\n", [](const settingsClass &x) { EXPECT_EQ(x.trimIndent, 2); }},
        {"trimindent=0\n", [](const settingsClass &x) { EXPECT_EQ(x.trimIndent, 0); }},
        {"trimindent=abc\n", [](const settingsClass &x) { EXPECT_EQ(x.trimIndent, 0); }},
        {"objecttransparency=300\n", [](const settingsClass &x) { EXPECT_EQ(x.dimObjectsVal, 300); }},
        {"objectcolorred=1\nobjectcolorgreen=2\n", [](const settingsClass &x) { EXPECT_EQ(x.dimObjectsColor, QColor(255, 255, 255)); }},
        {"objectcolorred=1\nobjectcolorgreen=2\nobjectcolorblue=3\n", [](const settingsClass &x) { EXPECT_EQ(x.dimObjectsColor, QColor(1, 2, 3)); }},
        {"defaultencoding=\n", [](const settingsClass &x) { EXPECT_EQ(x.defaultEncoding, ""); }},
        {"defaultencoding=utf-8=x\n", [](const settingsClass &x) { EXPECT_EQ(x.defaultEncoding, "utf-8"); }},
        {"newxhtml=true\nnewxhtml=false\n", [](const settingsClass &x) { EXPECT_FALSE(x.newXhtml); }},
        {"version=garbage\n", [](const settingsClass &x) { EXPECT_EQ(x.settingsText().toUtf8(), kDefaultFile); }},
    };
    // All cases share one object, so each read has to begin from the defaults: COMPARECODE=false
    // leaves the field false, and the next case, whose key is not recognised, expects true again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        readLines(c.file);
        c.check(s);
    }
}

TEST_F(SettingsTest, OtherLineEndsReadAsOneLine)
{
    QByteArray crlf = kDefaultFile;
    // With CR alone there is no line end to split at. Turning each true into false makes the test
    // tell: had the lines been recognised, compareCode and caseTagsUppercase would now be false.
    crlf.replace("true", "false").replace("\n", "\r");
    readLines(crlf);
    EXPECT_TRUE(s.compareCode); // only "version" was seen
    EXPECT_TRUE(s.caseTagsUppercase);
}

// Only the first 64 KiB of the file count: whole lines that end there, or
// where the file ends.
TEST_F(SettingsTest, ReadStopsAfterTheFirst64KiB)
{
    const qsizetype limit = 64 * 1024;
    // A line that pads the file so that the next one starts at offset 'at'.
    auto padTo = [](QByteArray &file, qsizetype at) {
        // The five bytes of "pad=" and its line end are part of the padding. To reach 65523 from
        // the 14 bytes of the first line, 65504 x's are needed.
        const qsizetype n = at - file.size() - QByteArray("pad=\n").size();
        ASSERT_GE(n, 0);
        file += "pad=" + QByteArray(n, 'x') + '\n';
    };
    // The starts follow from the 13 bytes of "trimindent=5" with its line end: begun at limit - 13
    // it fills the last byte, begun at limit - 12 only its line end falls outside, and that is
    // enough for it not to count.
    struct Case { const char *what; qsizetype start; const char *line; bool read; };
    const Case cases[] = {
        {"ends on the last byte", limit - 13, "trimindent=5\n", true},
        {"without a line end, ends the file on the last byte", limit - 12, "trimindent=5", true},
        {"without a line end, ends the file before the last byte", limit - 20, "trimindent=5", true},
        // Cut, it would read as trimindent=0.
        {"crosses the limit", limit - 11, "trimindent=5\n", false},
        {"crosses the limit by its line end", limit - 12, "trimindent=5\n", false},
        {"starts on the limit", limit, "trimindent=5\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray file = "newxhtml=true\n";
        padTo(file, c.start);
        file += c.line;
        readLines(file);
        // The first line must count in every case, which shows that a cut last line does not cost
        // the lines before it.
        EXPECT_TRUE(s.newXhtml);
        EXPECT_EQ(s.trimIndent, c.read ? 5 : 2);
    }
}

// A huge file, hand-made or damaged, costs no more memory than the lines
// that count.
TEST_F(SettingsTest, HugeFileIsReadOnlyAtItsStart)
{
    {
        QFile f(settingsClass::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("trimindent=5\nattributeswindowsnap=bottom\n");
        QByteArray chunk;
        // Lines of 108 bytes are added until the chunk reaches 1 MiB, so it ends on a whole line,
        // and the settings written after a chunk start on a line of their own.
        while (chunk.size() < 1024 * 1024)
            chunk += "filler=" + QByteArray(100, 'x') + '\n';
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(f.write(chunk), chunk.size());
            // This line lies just past the first MiB and the one after the loop at the very end,
            // both beyond the 64 KiB that count, so neither may change a default.
            if (i == 0)
                f.write("newxhtml=true\n");
        }
        f.write("objecttransparency=7\n");
    }
    // The reset has to come after the file is made, or the memory used for building the chunk
    // could already have raised the peak.
    const bool resetPeak = resetResidentPeak();
    const qint64 before = residentPeakKiB();
    s.readSettings();
    const qint64 after = residentPeakKiB();

    EXPECT_EQ(s.trimIndent, 5);
    EXPECT_EQ(s.snap, "bottom");
    EXPECT_FALSE(s.newXhtml);
    EXPECT_EQ(s.dimObjectsVal, 50);
    if (before < 0 || after < 0)
        GTEST_SKIP() << "the system reports no peak memory; only the values were checked";
    if (!resetPeak)
        std::fprintf(stderr, "The peak memory could not be reset: the growth is measured from the "
                             "highest peak so far.\n");
    // The file is over 50 MiB, so reading it whole would go far past 16 MiB, while the first 64
    // KiB leave ample room for other allocations.
    EXPECT_LT(after - before, 16 * 1024) << "KiB more at the peak while reading";
}

// A settings file that cannot be written is reported with its path and the
// writer's reason; whatever stood at the path stays as it was.
class SettingsWriteFailure : public SettingsTest {
protected:
    // The alert that writing at the current path should give: the reason is
    // the one the writer gives for that path.
    void expectOneAlertForCurrentPath(const QString &reason)
    {
        const QString path = settingsClass::filePath();
        // Stops here when there is no alert, since first() needs an element.
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        const seams::Alert &a = alerts.fake.shown.first();
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(a.text, QStringLiteral("Could not save the preferences\n\nThe settings file \"") + path
                              + QStringLiteral("\" could not be written (") + reason
                              + QStringLiteral("). Changes made to the preferences in this session are lost."));
        EXPECT_TRUE(a.buttons.isEmpty());
    }
    // Tries the same write directly, without the settings object, to learn the reason. As an
    // argument it runs before the alerts are counted, so the path must still be unwritable at that
    // moment.
    QString writerReason()
    {
        QString reason;
        EXPECT_FALSE(atomicfile::write(settingsClass::filePath(), s.settingsText().toUtf8(), &reason));
        return reason;
    }
};

TEST_F(SettingsWriteFailure, FolderAtThePath)
{
    // The folder's name holds characters that the text lookup would take as
    // a line end or a place for the reason, had the path gone through it.
    const QString folder = dir.filePath(QStringLiteral("prefs * %2 %1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    settingsClass::setFolderOverride(folder);
    // Makes a folder where the settings file would go, so the folder around it is writable and
    // only the target itself stands in the way.
    ASSERT_TRUE(QDir().mkpath(settingsClass::filePath()));
    QFile inside(settingsClass::filePath() + QStringLiteral("/kept"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("kept");
    inside.close();

    s.setDefaultSettings();
    s.writeSettings();
    expectOneAlertForCurrentPath(writerReason());
    EXPECT_TRUE(QFileInfo(settingsClass::filePath()).isDir());
    // The file inside must survive: a writer that cleared the path to make room would have removed
    // it.
    EXPECT_EQ(QDir(settingsClass::filePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("kept")});
}

TEST_F(SettingsWriteFailure, FolderThatCannotBeCreated)
{
    // Not even root can create a folder in /proc, so this case needs no change of permissions.
    settingsClass::setFolderOverride(QStringLiteral("/proc/zentar-no-such-folder"));
    s.setDefaultSettings();
    s.writeSettings();
    EXPECT_FALSE(QFile::exists(settingsClass::filePath()));
    expectOneAlertForCurrentPath(writerReason());
}

TEST_F(SettingsWriteFailure, ReadOnlyFolderKeepsTheOldFile)
{
    const QByteArray old = "version=100\ntrimindent=4\nnewxhtml=true\n";
    writeFile(old);
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Covers the early exits below, the skip among them: without write permission the temporary
    // folder could not be emptied at the end.
    auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), writable); });
    {
        // The block ends the drop of capabilities before the folder is made writable again. Both
        // write attempts, that of the settings and that of writerReason(), have to happen inside
        // it.
        PermissionBitsApply bits;
        if (!bits.active())
            GTEST_SKIP() << "running as root and the permission override cannot be set aside here, "
                            "so a read-only folder does not stop writes; the folder-at-the-path case "
                            "covers the alert";
        s.setDefaultSettings();
        s.writeSettings();
        expectOneAlertForCurrentPath(writerReason());
    }
    // From here the permissions are put back by hand, so that a failure to do so is reported,
    // which the guard would not do.
    restore.dismiss();
    ASSERT_TRUE(QFile::setPermissions(dir.path(), writable));
    EXPECT_EQ(readFile(), old);
    // No temporary file was left behind either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{QString::fromLatin1(settingsClass::fileName())});
}

} // namespace
