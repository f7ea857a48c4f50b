// A save that fails at any point leaves the old page whole: a write that
// fails part way (a full disk), a folder where no file can be made, a page
// replaced by another program while a sheet is open or while the new page
// is written, and the program killed while it writes a 32 MiB page.

#include "common/fileaccess.h"
#include "files/comparecodewin.h"
#include "files/pagesaving.h"
#include "saving_helpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHint = QStringLiteral(" Choose Copy Code to Clipboard from the File-menu instead.");
QString changedText(const QString &page)
{
    return "Could not save \"" + page + "\"\n\nThe file has been changed since it was opened." + kHint;
}

// A page of about size bytes, its one map "big" in the middle.
QByteArray bigPage(qsizetype size)
{
    const QByteArray filler = "<p class=\"x\">Lorem ipsum dolor sit amet, \xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac, "
                              "<a href=\"l.html\">link</a>.</p>\r\n";
    QByteArray half;
    half.reserve(size / 2 + filler.size());
    while (half.size() < size / 2)
        half += filler;
    return "<html><head><meta charset=\"utf-8\"></head><body>\n" + half
           + "<map name=\"big\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n" + half
           + "</body></html>\n";
}

class SaveFailures : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        settings->compareCode = false;
    }
    void expectNothingChanged(const PageState &page, const QStringList &folder, const DocState &doc)
    {
        EXPECT_EQ(pageState(path), page);
        EXPECT_EQ(files(), folder);
        expectSameDoc(doc, *this->doc);
    }
    QString path;
    std::unique_ptr<MapDocument> doc;
};

// A write that fails at any step (here for a full disk): the alert that
// says so; the page, the folder and the document as they were. The next save, once the disk has
// room again, goes through.
TEST_F(SaveFailures, WriteFailingAtAnyStepLeavesThePageWhole)
{
    using S = atomicfile::Step;
    struct Case {
        const char *what;
        S step;
        qint64 minWritten; // the first step of this kind with at least this many bytes written
    } cases[] = {
        {"opening the new file", S::Open, 0},
        {"the first block", S::Data, 1},
        {"the last block", S::Data, 2 * atomicfile::kBlockSize + 1},
        {"replacing the page", S::Replace, 0},
    };
    path = write(QStringLiteral("big.html"), bigPage(2 * atomicfile::kBlockSize + 1000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u00e4"));
        const PageState page = pageState(path);
        const QStringList folder = files();
        const DocState before = docState(*doc);
        bool failed = false;
        atomicfile::setStepHook([&](S step, qint64 written) {
            if (failed || step != c.step || written < c.minWritten)
                return 0;
            failed = true;
            return ENOSPC;
        });
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_TRUE(failed);
        EXPECT_EQ(alerts.fake.lastText(), "Could not save \"" + path + "\"\n\nThe disk is full." + kHint);
        expectNothingChanged(page, folder, before);

        atomicfile::setStepHook({});
        EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_FALSE(doc->winModified);
    }
}

// The new page is made beside the old one; in a folder where no file can
// be made, the page stays as it is.
TEST_F(SaveFailures, FolderWithoutRoomForANewFileLeavesThePageWhole)
{
    path = write(QStringLiteral("p.html"), bigPage(4000));
    doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    const PageState page = pageState(path);
    const QStringList folder = files();
    const DocState before = docState(*doc);
    {
        ReadOnlyGuard readOnly(dir.path());
        if (!readOnly.active())
            GTEST_SKIP() << "cannot make a folder unwritable here";
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    }
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_TRUE(alerts.fake.lastText().startsWith("Could not save \"" + path + "\"\n\nThe file could not be written ("))
        << qPrintable(alerts.fake.lastText());
    expectNothingChanged(page, folder, before);
}

// Another user's page, writable by everyone, in a folder open to everyone
// whose sticky bit keeps each user's files their own (as /tmp is): the new
// page is made beside it, but the system refuses to put it in the old
// one's place. Save says why and leaves the page, the folder and the
// document as they were.
TEST_F(SaveFailures, RenameRefusedInAStickyFolderLeavesThePageWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the page to another user";
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    path = write(QStringLiteral("p.html"), bigPage(4000));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1234, 2345), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    const PageState page = pageState(path);
    const QStringList folder = files();
    const DocState before = docState(*doc);
    {
        FileAccessAs nobody(65534, 65534);
        if (!nobody.canWriteIn(dir.path()))
            GTEST_SKIP() << "cannot act as the user nobody in the temporary folder here";
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    }
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(),
              "Could not save \"" + path + "\"\n\nThe file could not be written (Operation not permitted)." + kHint);
    expectNothingChanged(page, folder, before);
}

// Another program's page, put in place while the compare-code sheet was
// open or while the new page was being written, is never overwritten, even
// when it has the old page's size and date.
TEST_F(SaveFailures, PageReplacedMeanwhileIsNotOverwritten)
{
    struct Case {
        const char *what;
        bool whileWriting;
        bool inPlace; // rewritten in place rather than replaced by a rename
    } cases[] = {
        {"replaced while the sheet is open", false, false},
        {"rewritten while the sheet is open", false, true},
        {"replaced while the new page is written", true, false},
        {"rewritten while the new page is written", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        path = write(QStringLiteral("p.html"), bigPage(2 * atomicfile::kBlockSize));
        doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
        const DocState before = docState(*doc);

        // The other program's page: as long as ours, with our page's date.
        QByteArray theirs = readBytes(path);
        theirs.replace("Lorem", "LOREM");
        const QDateTime date = QFileInfo(path).lastModified();
        PageState replaced;
        const auto replace = [&] {
            if (c.inPlace) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(theirs);
            } else {
                const QString other = dir.filePath(QStringLiteral("other.tmp"));
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(theirs);
                f.close();
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            }
            ASSERT_TRUE(setFileDate(path, date));
            replaced = pageState(path);
        };

        settings->compareCode = !c.whileWriting;
        ScopedDialogRunner runner([&](QDialog &d) {
            replace();
            static_cast<compareCodeWin &>(d).saveBtn->click();
        });
        bool done = false;
        atomicfile::setStepHook([&](atomicfile::Step step, qint64) {
            if (c.whileWriting && !done && step == atomicfile::Step::Data) {
                done = true;
                replace();
            }
            return 0;
        });
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
        atomicfile::setStepHook({});
        EXPECT_EQ(alerts.fake.lastText(), changedText(path));
        EXPECT_EQ(replaced.bytes, theirs);
        EXPECT_EQ(pageState(path), replaced);
        expectSameDoc(before, *doc);
        EXPECT_EQ(files(), QStringList({"p.html"}));
    }
}

// ---- Killed while writing

const char *const kChildPage = "ZENTAR_SAVE_CHILD_PAGE";
constexpr qsizetype kBigPage = qsizetype(32) * 1024 * 1024;

// Run only as the child of the test below: saves the page named in the
// environment and, half way through writing the new page, says so and
// waits to be killed.
TEST_F(SavingTest, DISABLED_SaveChildWaitsHalfWayToBeKilled)
{
    const QString page = qEnvironmentVariable(kChildPage);
    ASSERT_FALSE(page.isEmpty());
    settings->compareCode = false;
    auto doc = open(page);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    atomicfile::setStepHook([](atomicfile::Step step, qint64 written) {
        if (step == atomicfile::Step::Data && written >= kBigPage / 2) {
            std::fputs("writing\n", stdout);
            std::fflush(stdout);
            QThread::sleep(60);
        }
        return 0;
    });
    pageSaving::save(*doc, *settings, false, nullptr);
    ADD_FAILURE() << "the child was not killed";
}

// The program killed while it writes a 32 MiB page leaves the page as it
// was, byte for byte, with its date; a later save of it goes through.
TEST_F(SavingTest, ProcessKilledWhileWritingLeavesThePageWhole)
{
    const QString path = write(QStringLiteral("big.html"), bigPage(kBigPage));
    const PageState before = pageState(path);
    ASSERT_GE(before.bytes.size(), kBigPage);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildPage), path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SavingTest.DISABLED_SaveChildWaitsHalfWayToBeKilled"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            said += child.readAllStandardOutput();
            return said.contains("writing\n") || child.state() == QProcess::NotRunning;
        },
        120000));
    ASSERT_TRUE(said.contains("writing\n")) << said.constData() << child.readAllStandardError().constData();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const PageState after = pageState(path);
    EXPECT_EQ(after.modified, before.modified);
    ASSERT_EQ(after.bytes.size(), before.bytes.size());
    EXPECT_TRUE(after.bytes == before.bytes);

    settings->compareCode = false;
    auto doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
}

} // namespace
