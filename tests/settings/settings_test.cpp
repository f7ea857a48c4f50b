#include "settings/settingsclass.h"
#include "common/fakeseams.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsClass::setFolderOverride(dir.path());
        system.fake.networkAddress = true;
        s.showOrderMark = [this] { return mark; };
        s.setShowOrderMark = [this](bool b) { mark = b; };
        s.onFirstStart = [this] { ++welcomes; };
    }
    void TearDown() override { settingsClass::setFolderOverride(QString()); }

    void writeFile(const QByteArray &text)
    {
        QFile f(settingsClass::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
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
    settingsClass s;
    bool mark = true;
    int welcomes = 0;
};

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

    settingsClass again;
    again.onFirstStart = [this] { ++welcomes; };
    again.readSettings();
    EXPECT_EQ(welcomes, 1); // a file exists now
}

TEST_F(SettingsTest, DefaultUpdateCheckFollowsNetworkAddress)
{
    system.fake.networkAddress = false;
    s.setDefaultSettings();
    EXPECT_FALSE(s.checkForUpdatesAtStartup);
}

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
    bool mark2 = false;
    r.setShowOrderMark = [&](bool b) { mark2 = b; };
    r.showOrderMark = [&] { return mark2; };
    r.readSettings();
    EXPECT_TRUE(mark2);
    EXPECT_EQ(r.settingsText(), written);
    EXPECT_FALSE(r.caseAttrsUppercase);
}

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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        readLines(c.file);
        c.check(s);
    }
}

TEST_F(SettingsTest, OtherLineEndsReadAsOneLine)
{
    QByteArray crlf = kDefaultFile;
    crlf.replace("true", "false").replace("\n", "\r");
    readLines(crlf);
    EXPECT_TRUE(s.compareCode); // only "version" was seen
    EXPECT_TRUE(s.caseTagsUppercase);
}

TEST_F(SettingsTest, UnwritableFolderWritesNothingSilently)
{
    settingsClass::setFolderOverride("/proc/zentar-no-such-folder");
    s.setDefaultSettings();
    s.writeSettings();
    EXPECT_FALSE(QFile::exists(settingsClass::filePath()));
}

} // namespace
