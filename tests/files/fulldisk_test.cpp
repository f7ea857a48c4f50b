// Every command that writes a file, on a real disk that is full or has too
// little room left: Save, Save As, Save Into, Preview and Export each leave
// the file that was there byte for byte (and put no new one in place), say
// that the disk is full and which file they meant, and leave the document
// modified.

#include "common/smalldisk.h"
#include "files/mapfiles.h"
#include "files/pagesaving.h"
#include "files/saveaspage.h"
#include "saving_helpers.h"

#include <functional>

namespace {

const QString kHint = QStringLiteral(" Choose Copy Code to Clipboard from the File-menu instead.");

// A page of about 19 KB: map "nav" with 200 areas, each with a long link.
QByteArray largePage()
{
    QByteArray areas;
    for (int i = 0; i < 200; ++i)
        areas += "<area shape=\"rect\" coords=\"" + QByteArray::number(i) + ",1,9,9\" href=\"section-"
                 + QByteArray::number(i) + "/a-rather-long-page-name-for-this-area.html\">\n";
    return "<html><head><meta charset=\"utf-8\"></head><body>\n<map name=\"nav\">\n" + areas
           + "</map>\n</body></html>\n";
}

class FullDisk : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        settings->compareCode = false;
    }
    static QString put(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return path;
    }
};

TEST_F(FullDisk, EveryWriteKeepsTheOldFileAndSaysTheDiskIsFull)
{
    struct Command {
        const char *what;
        const char *target;  // the file the command writes, in the disk's folder
        bool existing;       // the target is there before
        bool hint;           // the alert ends with the hint to copy the code
        std::function<bool(settingsClass &, MapDocument &)> run;
    };
    const Command commands[] = {
        {"Save", "page.html", true, true,
         [](settingsClass &s, MapDocument &doc) { return pageSaving::save(doc, s, false, nullptr); }},
        {"Save As over another page", "copy.html", true, false,
         [](settingsClass &s, MapDocument &doc) { return saveAsPage::saveAs(doc, s, nullptr); }},
        {"Save As a new page", "new.html", false, false,
         [](settingsClass &s, MapDocument &doc) { return saveAsPage::saveAs(doc, s, nullptr); }},
        {"Save Into", "into.html", true, true,
         [](settingsClass &s, MapDocument &doc) { return pageSaving::saveInto(doc, s, nullptr); }},
        {"Preview", ".ztrpreview.html", false, false,
         [](settingsClass &s, MapDocument &doc) { return saveAsPage::preview(doc, s, nullptr); }},
        {"Export", "nav.map", true, false,
         [](settingsClass &, MapDocument &doc) { return mapFiles::exportMap(doc, mapFiles::Format::NCSA, nullptr); }},
    };
    const qint64 rooms[] = {0, 8192};
    const QByteArray page = largePage();
    const QByteArray other = "<html><body>\n<p>another page</p>\n</body></html>\n";
    for (const Command &c : commands) {
        for (const qint64 room : rooms) {
            SCOPED_TRACE(std::string(c.what) + ", room " + std::to_string(room));
            SmallDisk disk;
            if (!disk.ok())
                GTEST_SKIP() << "cannot mount a small disk here (needs root)";
            const QString path = put(disk.filePath(QStringLiteral("page.html")), page);
            const QString target = disk.filePath(QString::fromLatin1(c.target));
            if (c.existing && target != path)
                put(target, other);
            auto doc = open(path);
            addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("new"));
            const DocState before = docState(*doc);
            const QByteArray targetBytes = readBytes(target);
            const QStringList folder = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            ASSERT_TRUE(disk.fill(room));
            alerts.fake.shown.clear();
            chooser.fake.answers = {target};

            EXPECT_FALSE(c.run(*settings, *doc));
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(),
                      "Could not save \"" + target + "\"\n\nThe disk is full." + (c.hint ? kHint : QString()));
            EXPECT_EQ(readBytes(target), targetBytes);
            EXPECT_EQ(readBytes(path), page);
            EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name), folder);
            expectSameDoc(before, *doc);
            EXPECT_TRUE(doc->winModified);
        }
    }
}

} // namespace
