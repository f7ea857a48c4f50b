// A test program that stops half-way through its tests with status 0, as a
// stray _Exit(0) would end it. The runner must report it as failed.
//
// Before it stops, it runs a child of itself, as the tests of the file
// writer and of save failures do: the child's GoogleTest must not take the
// runner's marker away from the parent, or the parent's early end would
// pass unseen.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(CutShort, First)
{
    SUCCEED();
}

TEST(CutShort, RunsAChildOfItself)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CutShort.First")});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

TEST(CutShort, Second)
{
    std::_Exit(0);
}

TEST(CutShort, Third)
{
    SUCCEED();
}
