// Opening a file that others may have put where the program reads: a
// regular file, also through a link, opens; anything else is refused at
// once with a reason, a FIFO without a writer included.
#include "platform/regularfile.h"

#include "common/fifo.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RegularFile, OnlyRegularFilesOpenAndNothingWaits)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>");
    }
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    const FifoGuard guard(fifo);
    ASSERT_TRUE(guard.made());
    const QString linkToFile = dir.filePath(QStringLiteral("link.html"));
    const QString linkToFifo = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(file, linkToFile));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));

    const struct {
        const char *what;
        QString path;
        bool opens;
    } cases[] = {
        {"a file", file, true},
        {"a link to a file", linkToFile, true},
        {"a FIFO", fifo, false},
        {"a link to a FIFO", linkToFifo, false},
        {"a folder", dir.path(), false},
        {"a device", QStringLiteral("/dev/null"), false},
        {"nothing", dir.filePath(QStringLiteral("none")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f;
        QString why;
        EXPECT_EQ(regularfile::open(f, c.path, &why), c.opens);
        EXPECT_EQ(f.isOpen(), c.opens);
        EXPECT_EQ(why.isEmpty(), c.opens) << why.toStdString();
        if (c.opens) {
            EXPECT_FALSE(f.isSequential());
            EXPECT_EQ(f.readAll(), "<html>");
        }
    }
    EXPECT_FALSE(guard.fired());
}
