#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/smalldisk.h"
#include "common/testapp.h"
#include "info/oldoswin.h"
#include "info/welcomewin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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
    // Check for Updates waits while a check runs.
    EXPECT_TRUE(FileCheckforUpdates()->enabled());
    application->isCheckingUpdate = true;
    defaultMenubar::instance().enableMenuItems();
    EXPECT_FALSE(FileCheckforUpdates()->enabled());
}

TEST_F(AppTest, MenuItemsWithNothingToDoAreDisabled)
{
    ScopedClipboard clipboard;
    application->Event_Open();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<welcomeWin *>(w))
            delete w;
    MenuModel &bar = defaultMenubar::instance();
    auto *appWindow = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *a = qobject_cast<ApplicationMenuWindow *>(w))
                return a;
        return static_cast<ApplicationMenuWindow *>(nullptr);
    }();
    ASSERT_NE(appWindow, nullptr);

    // Each row: the item's state with no document, with one hidden document
    // window (a document being opened) and with one visible document ("+"
    // enabled). A hidden window takes no commands, so only the menus that
    // the application keeps for documents come back with it.
    struct Row { const char *name; int index; const char *states; };
    const Row rows[] = {
        {"FileNewMapfromGraphic", -1, "+++"}, {"FileOpenMap", -1, "+++"},
        {"FileClose", -1, "--+"}, {"FileSave", -1, "---"}, {"FileSaveas", -1, "--+"},
        {"FileSaveinto", -1, "--+"}, {"FileRevert", -1, "---"},
        {"ImportHTML", -1, "--+"}, {"ImportCERNNCSA", 1, "--+"}, {"ImportCERNNCSA", 2, "--+"},
        {"ExportCERN", -1, "--+"}, {"ExportNCSA", -1, "--+"},
        {"FileCopycode", -1, "--+"}, {"FileCopyWithImage", -1, "--+"},
        {"FileCheckforUpdates", -1, "+++"}, {"FileQuit", -1, "+++"}, {"FilePreferences", -1, "+++"},
        {"EditUndo", -1, "---"}, {"EditCut", -1, "---"}, {"EditCopy", -1, "---"},
        {"EditPaste", -1, "---"}, {"EditClear", -1, "---"}, {"EditSelectAll", -1, "---"},
        {"EditDelete", -1, "---"}, {"EditDuplicate", -1, "---"}, {"EditPreview", -1, "--+"},
        {"OrderMove", 1, "---"}, {"ObjectShowObjectOrder", -1, "--+"}, {"ObjectSetBounds", -1, "---"},
        {"AlignMenu", 1, "--+"},
        {"WindowsMinimizewindow", -1, "--+"}, {"WindowsBringAlltoFront", -1, "--+"},
        {"WindowsShowTagswindow", -1, "--+"}, {"WindowTips", -1, "+++"},
        {"WindowActualSize", -1, "---"}, {"WindowZoomIn", -1, "--+"}, {"WindowZoomOut", -1, "--+"},
        {"AppleAboutzentar", -1, "+++"},
        {"FileMenu", -1, "+++"}, {"EditMenu", -1, "-++"}, {"ObjectMenu", -1, "-++"},
        {"WindowsMenu", -1, "+++"}, {"FileImport", -1, "-++"}, {"FileExport", -1, "-++"},
        {"mapsMenu", -1, "-++"},
    };
    // Opening a menu runs the pass; stale states from before must not count.
    auto openFileMenu = [&](QMenuBar *menuBar, int column) {
        for (const Row &r : rows)
            bar.item(r.name, r.index)->setEnabled(r.states[column] != '+');
        QAction *file = MenuModel::actionFor(menuBar, FileMenu());
        ASSERT_TRUE(file && file->menu());
        Q_EMIT file->menu()->aboutToShow();
        for (const Row &r : rows) {
            MenuItem *it = bar.item(r.name, r.index);
            EXPECT_EQ(it->enabled() ? '+' : '-', r.states[column])
                << r.name << " " << r.index << " in state " << column;
            EXPECT_EQ(MenuModel::actionFor(menuBar, it)->isEnabled(), it->enabled()) << r.name;
        }
    };

    openFileMenu(appWindow->menuBar(), 0);

    auto *opening = new mainWin;
    ASSERT_FALSE(opening->isVisible());
    openFileMenu(appWindow->menuBar(), 1);
    opening->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QImage img(QSize(40, 30), QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(img.save(path, "PNG"));
    application->Event_OpenDocument(path);
    mainWin *doc = qobject_cast<mainWin *>(WindowRegister::instance().frontmost(WindowRegister::Kind::Document));
    ASSERT_NE(doc, nullptr);
    openFileMenu(doc->menuBar(), 2);
    // The document's Window-menu entry shows it by itself: usable, handler or not.
    ASSERT_NE(doc->menuRef, nullptr);
    EXPECT_TRUE(doc->menuRef->enabled());
    // Hidden again, the document leaves the commands, not its entry.
    doc->hide();
    bar.enableMenuItems();
    EXPECT_FALSE(bar.item(QStringLiteral("FileClose"))->enabled());
    EXPECT_TRUE(doc->menuRef->enabled());
    doc->close();
}

TEST_F(AppTest, WithoutDocumentsF10AndTheArrowKeysReachEveryUsableMenu)
{
    application->Event_Open();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<welcomeWin *>(w))
            delete w;
    ApplicationMenuWindow *appWindow = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *a = qobject_cast<ApplicationMenuWindow *>(w))
            appWindow = a;
    ASSERT_NE(appWindow, nullptr);
    appWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(appWindow));
    QMenuBar *menuBar = appWindow->menuBar();
    QMenu *file = MenuModel::actionFor(menuBar, FileMenu())->menu();
    QMenu *window = MenuModel::actionFor(menuBar, WindowsMenu())->menu();

    // Keys as typed: to the open menu, else to the window.
    auto typed = [&](Qt::Key key) {
        QWidget *to = QApplication::activePopupWidget();
        QTest::keyClick(to ? to : appWindow, key);
    };
    typed(Qt::Key_F10);
    ASSERT_EQ(QApplication::activePopupWidget(), file);
    // Edit and Object are off without a document: the arrows pass over
    // them to the Window menu, either way round, and back to File.
    struct Step {
        Qt::Key key;
        QMenu *opens;
    };
    for (const Step &s : {Step{Qt::Key_Right, window}, Step{Qt::Key_Right, file}, Step{Qt::Key_Left, window},
                          Step{Qt::Key_Left, file}}) {
        typed(s.key);
        EXPECT_EQ(QApplication::activePopupWidget(), s.opens) << (s.key == Qt::Key_Left ? "Left" : "Right");
    }
    // So Tips, the Window menu's first usable item, and About, the next
    // one, are reached from the keyboard.
    typed(Qt::Key_Left);
    ASSERT_EQ(QApplication::activePopupWidget(), window);
    QAction *tips = MenuModel::actionFor(menuBar, defaultMenubar::instance().item(QStringLiteral("WindowTips")));
    EXPECT_EQ(window->activeAction(), tips);
    typed(Qt::Key_Down);
    EXPECT_EQ(window->activeAction(), MenuModel::actionFor(menuBar, AppleAboutzentar()));
    while (QWidget *open = QApplication::activePopupWidget())
        QTest::keyClick(open, Qt::Key_Escape);
}

TEST_F(AppTest, PreviewPagesGoOnceTheUserCameBackOrAtQuit)
{
    application->Event_Open();
    ASSERT_TRUE(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
    const QString first = dir.filePath("a/.ztrpreview.html");
    const QString second = dir.filePath("b/.ztrpreview.html");
    auto write = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("<HTML></HTML>") > 0;
    };
    // The program's activation as the system reports it.
    auto setState = [](Qt::ApplicationState s) { Q_EMIT qApp->applicationStateChanged(s); };

    ASSERT_TRUE(sendPreview(*application, first));
    EXPECT_EQ(application->previewFile, first);
    // Becoming active again without having been left: the browser may not
    // have read the page yet.
    setState(Qt::ApplicationActive);
    EXPECT_TRUE(QFile::exists(first));
    setState(Qt::ApplicationInactive);
    EXPECT_TRUE(QFile::exists(first));
    setState(Qt::ApplicationActive);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(application->previewFile, first);

    // A file of that name that the program did not send stays.
    ASSERT_TRUE(write(first));
    setState(Qt::ApplicationInactive);
    setState(Qt::ApplicationActive);
    EXPECT_TRUE(QFile::exists(first));

    // Two previews in different folders before the user left: both go.
    ASSERT_TRUE(sendPreview(*application, first));
    ASSERT_TRUE(sendPreview(*application, second));
    EXPECT_EQ(application->previewFile, second);
    setState(Qt::ApplicationHidden);
    setState(Qt::ApplicationActive);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));

    // Leaving before the preview was sent does not count.
    setState(Qt::ApplicationInactive);
    ASSERT_TRUE(sendPreview(*application, first));
    setState(Qt::ApplicationActive);
    EXPECT_TRUE(QFile::exists(first));

    // Quit takes what is left, whether or not the user went away.
    application->Event_Close();
    EXPECT_FALSE(QFile::exists(first));
}

TEST_F(AppTest, QuitTellsWhenTheSettingsFileCannotBeWritten)
{
    ScopedAlerts alerts;
    // A folder where the settings file belongs: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(settingsClass::filePath()));
    application->Event_Open();
    EXPECT_TRUE(welcomeWindows().isEmpty());
    const QString preview = dir.filePath(".ztrpreview.html");
    ASSERT_TRUE(sendPreview(*application, preview));

    application->Event_Close();
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    const QString text = alerts.fake.lastText();
    EXPECT_TRUE(text.startsWith("Could not save the preferences\n\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"" + settingsClass::filePath() + "\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("(Is a directory)")) << text.toStdString();
    EXPECT_TRUE(QFileInfo(settingsClass::filePath()).isDir());
    EXPECT_FALSE(QFile::exists(preview));

    // Quitting where the file can be written says nothing.
    ASSERT_TRUE(QDir(settingsClass::filePath()).removeRecursively());
    application->Event_Close();
    EXPECT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_TRUE(QFileInfo(settingsClass::filePath()).isFile());
}

// Quitting with the disk full keeps the settings file as it was, every
// byte, and says that the disk is full.
TEST_F(AppTest, QuitOnAFullDiskKeepsTheSettingsFile)
{
    SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << "cannot mount a small disk here (needs root)";
    settingsClass::setFolderOverride(disk.folder());
    ScopedAlerts alerts;
    application->Event_Open();
    closeAll();
    application->settings->writeSettings();
    const QString path = settingsClass::filePath();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();
    ASSERT_FALSE(old.isEmpty());
    ASSERT_TRUE(disk.fill());

    application->Event_Close();
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(), "Could not save the preferences\n\nThe settings file \"" + path
                                          + "\" could not be written (The disk is full). Changes made to the "
                                            "preferences in this session are lost.");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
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
