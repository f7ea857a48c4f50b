#include "app/app.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "info/oldoswin.h"
#include "info/welcomewin.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A started application object with its settings in a temporary folder.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsClass::setFolderOverride(dir.path());
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application = std::make_unique<App>();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
    }
    void TearDown() override
    {
        closeAll();
        application.reset();
        settingsClass::setFolderOverride(QString());
    }
    static void closeAll()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<welcomeWin *>(w) || qobject_cast<oldOSWin *>(w))
                delete w;
            else
                w->close();
        QApplication::processEvents();
    }
    static QList<welcomeWin *> welcomeWindows()
    {
        QList<welcomeWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *ww = qobject_cast<welcomeWin *>(w); ww && ww->isVisible())
                out << ww;
        return out;
    }

    QTemporaryDir dir;
    ScopedSystem system;
    std::unique_ptr<App> application;
};

TEST_F(AppTest, WelcomeOnFirstStartOnlyAndReturnClosesIt)
{
    application->Event_Open();
    ASSERT_EQ(welcomeWindows().size(), 1);
    // A second request gives the same window.
    EXPECT_EQ(welcomeWinInstance(), welcomeWindows().first());
    welcomeWin *w = welcomeWindows().first();
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(welcomeWindows().isEmpty());

    application->Event_Close();
    EXPECT_TRUE(QFile::exists(settingsClass::filePath()));

    closeAll();
    application = std::make_unique<App>();
    application->Event_Open();
    EXPECT_TRUE(welcomeWindows().isEmpty());
}

TEST_F(AppTest, OldSystemShowsOnlyTheNoticeAndWritesNoSettings)
{
    struct Case { int32_t version; bool notice; };
    for (const Case c : {Case{0x1015, true}, Case{0, true}, Case{0x1019, true}, Case{0x1020, false}, Case{0x1039, false}}) {
        SCOPED_TRACE(c.version);
        closeAll();
        application = std::make_unique<App>();
        system.fake.version = c.version;
        application->Event_Open();
        EXPECT_EQ(application->stoppedAtOldSystem(), c.notice);
        EXPECT_EQ(application->settings == nullptr, c.notice);
        if (c.notice) {
            EXPECT_TRUE(welcomeWindows().isEmpty());
            oldOSWin *n = oldOSWinInstance();
            EXPECT_EQ(n->StaticText2->text(),
                      "Contact your nearest Apple reseller to upgrade,\nor live without Zentar. Sorry.");
            application->Event_Close();
            EXPECT_FALSE(QFile::exists(settingsClass::filePath()));
        }
    }
}

TEST_F(AppTest, WithoutDocumentsTheDocumentMenusAreDisabled)
{
    application->Event_Open();
    defaultMenubar::instance().enableMenuItems();
    for (MenuItem *i : {EditMenu(), ObjectMenu(), FileImport(), FileExport(), mapsMenu()}) {
        ASSERT_TRUE(i);
        EXPECT_FALSE(i->enabled()) << i->name().toStdString();
    }
    EXPECT_TRUE(FileCheckforUpdates()->enabled());
    application->isCheckingUpdate = true;
    defaultMenubar::instance().enableMenuItems();
    EXPECT_FALSE(FileCheckforUpdates()->enabled());
}

TEST_F(AppTest, ActivationDeletesThePreviewPage)
{
    application->Event_Open();
    const QString preview = dir.filePath(".ztrpreview.html");
    QFile f(preview);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    application->previewFile = preview;
    application->Event_Activate();
    EXPECT_FALSE(QFile::exists(preview));
    application->Event_Activate(); // nothing left to delete
    EXPECT_EQ(application->previewFile, preview);
}

TEST(AppStatic, DocumentKindByLastExtension)
{
    using K = App::DocumentKind;
    struct Case { const char *name; K kind; };
    const Case cases[] = {
        {"Map.HTML", K::Page}, {"index.htm", K::Page}, {"photo.JPEG", K::Picture},
        {"page.shtml", K::None}, {"areas.map", K::None}, {"archive.tar.gz", K::None},
        {"gif", K::Picture}, {"README", K::None}, {"dot.", K::None},
        {"photo.jpeg.html", K::Page}, {"/some/folder.png/file", K::None}, {"a.jfif", K::Picture},
    };
    for (const auto &c : cases)
        EXPECT_EQ(App::documentKindFor(c.name), c.kind) << c.name;
}

TEST(AppStatic, RelativePathsOnPosixPaths)
{
    struct Case { const char *base; const char *target; const char *result; };
    const Case cases[] = {
        {"/site/index.html", "/site/img/a.gif", "img/a.gif"},
        {"/site/index.html", "/site/a.gif", "a.gif"},
        {"/site/pages/index.html", "/site/img/a.gif", "../img/a.gif"},
        // Folder names compare exactly: Site and site are two folders here.
        {"/Site/index.html", "/site/img/a.gif", "../site/img/a.gif"},
        {"/site/a.gif", "/site/a.gif", "a.gif"},
        {"/home/u/site/index.html", "/media/pics/a.gif", "../../../media/pics/a.gif"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(App::getRelPath(c.target, c.base), c.result) << c.base << " " << c.target;
}

TEST(AppStatic, IsInArray)
{
    const QList<int> empty;
    const QList<int> values = {4, 7, 9};
    EXPECT_FALSE(App::isInArray<QList<int>>(nullptr, 4));
    EXPECT_FALSE(App::isInArray(&empty, 4));
    EXPECT_TRUE(App::isInArray(&values, 4));
    EXPECT_TRUE(App::isInArray(&values, 9));
    EXPECT_FALSE(App::isInArray(&values, 5));
}

} // namespace
