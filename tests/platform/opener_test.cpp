// The system's opener as the program runs it: xdg-open found on PATH, heard
// of when it ends, whenever that is, without the program waiting for it; a
// failure status reported, every other end not; its process reaped and its
// descriptor closed; run apart from the program, with no input of the
// program's. Both ways of hearing of its end: the process's descriptor, and
// looking from time to time.

#include "common/descriptors.h"
#include "common/fakeopener.h"
#include "platform/opener.h"
#include "platform/seams.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The program's input is a pipe for the life of the guard, as when it is
// started from a pipeline, and not /dev/null, as a test's usually is.
class PipeAsInput {
public:
    PipeAsInput()
    {
        m_saved = ::dup(STDIN_FILENO);
        if (m_saved >= 0 && ::pipe2(m_pipe, O_CLOEXEC) == 0)
            m_active = ::dup2(m_pipe[0], STDIN_FILENO) == STDIN_FILENO;
    }
    ~PipeAsInput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDIN_FILENO);
            ::close(m_saved);
        }
        for (const int fd : m_pipe)
            if (fd >= 0)
                ::close(fd);
    }
    PipeAsInput(const PipeAsInput &) = delete;
    PipeAsInput &operator=(const PipeAsInput &) = delete;
    bool active() const { return m_active; }

private:
    int m_saved = -1;
    int m_pipe[2] = {-1, -1};
    bool m_active = false;
};

class Opener : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { opener::setPollingForTests(GetParam()); }
    void TearDown() override { opener::setPollingForTests(false); }
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/nowhere/My Maps #1/.ztrpreview.html"));
};

TEST_P(Opener, AFailureStatusIsHeardOfWithoutWaitingAndNothingElseIs)
{
    const struct {
        const char *name;
        int status;           // the exit status, or -1 to end by a signal
        bool failed;
    } cases[] = {
        {"a command line it did not take", 1, true},
        {"an address it found no file for", 2, true},
        {"no browser set up", 3, true},
        {"a browser that refused to start", 4, true},
        {"a browser shown", 0, false},
        {"ended by a signal", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener fake(c.status < 0 ? 0 : c.status);
        int failures = 0;
        const int descriptors = openDescriptors();
        {
            // A process of its own session, reading nothing, not even what
            // the program was given to read.
            const PipeAsInput input;
            ASSERT_TRUE(input.active());
            ASSERT_EQ(opener::start(url, [&failures] { ++failures; }), opener::Start::Started);
            EXPECT_EQ(opener::running(), 1);
            ASSERT_TRUE(fake.waitStarted(1));
            ASSERT_TRUE(fake.running());
            EXPECT_NE(::getsid(fake.pid()), ::getsid(0));
            EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(fake.pid())).toStdString(), "/dev/null");
        }

        // The opener waits for a word that only the event loop gives.
        int turns = 0;
        QTimer loop;
        QObject::connect(&loop, &QTimer::timeout, [&] {
            if (++turns != 5)
                return;
            if (c.status < 0)
                ::kill(fake.pid(), SIGTERM);
            else
                fake.go();
        });
        loop.start(10);
        ASSERT_TRUE(fake.waitReaped());
        EXPECT_GE(turns, 5);
        EXPECT_EQ(failures, c.failed ? 1 : 0);
        EXPECT_EQ(opener::running(), 0);
        EXPECT_EQ(fake.opened(), QStringList{QString::fromUtf8(url.toEncoded())});
        // Nothing of it is kept open once it has been heard of.
        const QDeadlineTimer deadline(2000);
        while (openDescriptors() != descriptors && !deadline.hasExpired())
            QTest::qWait(10);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

// Several at once, each heard of by itself; a new one ends none of them.
TEST_P(Opener, OpenersAtOnceAreHeardOfOneByOne)
{
    FakeOpener fake(0);
    fake.setStatus(2, 4);
    QList<int> failed;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(opener::start(url, [&failed, n] { failed << n; }), opener::Start::Started);
        ASSERT_TRUE(fake.waitStarted(n));
    }
    EXPECT_EQ(opener::running(), 3);
    for (const pid_t pid : fake.pids()) {
        const char state = FakeOpener::state(pid);
        EXPECT_TRUE(state != 0 && state != 'Z') << pid;
    }
    fake.go();
    ASSERT_TRUE(fake.waitReaped(3));
    EXPECT_EQ(failed, QList<int>{2});
    EXPECT_EQ(opener::running(), 0);
}

TEST_P(Opener, WithoutOneOnThePathOrOneThatCannotRunNothingStarts)
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    qputenv("PATH", QFile::encodeName(bin.path()));
    bool called = false;
    EXPECT_EQ(opener::start(url, [&called] { called = true; }), opener::Start::NotFound);

    // One whose interpreter is not there.
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/nonexistent/interpreter\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(opener::start(url, [&called] { called = true; }), opener::Start::Failed);
    // And through the seam.
    EXPECT_FALSE(seams::defaultSystem().openUrl(url, [&called] { called = true; }));
    qputenv("PATH", path);
    QTest::qWait(50);
    EXPECT_FALSE(called);
    EXPECT_EQ(opener::running(), 0);
}

INSTANTIATE_TEST_SUITE_P(Watching, Opener, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return std::string(p.param ? "ByLooking" : "ByDescriptor");
                         });

} // namespace
