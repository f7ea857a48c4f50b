// File > Save As… and Edit > Preview through the document window's menus:
// the title, modified mark and menus that follow the page the map gets, and
// the preview page's name beside the pages and pictures of open documents.

#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/docdialog.h"
#include "platform/menumodel.h"
#include "platform/windowregister.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class SaveAsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        QImage img(QSize(200, 100), QImage::Format_RGB32);
        img.fill(Qt::blue);
        picture = dir.filePath(QStringLiteral("pic.png"));
        ASSERT_TRUE(img.save(picture, "PNG"));
        w = openDocument(*application, picture);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        w->doc().attributes << CaseDict{{"SHAPE", "rect"}, {"COORDS", "1,2,30,40"}, {"HREF", "a.html"}};
        w->doc().setModified(true);
    }
    void TearDown() override
    {
        // Leftover documents close without the save question.
        application->inWork = true;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t))
                m->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application.reset();
    }
    bool enabled(const char *name)
    {
        mainWin::menus().enableMenuItems();
        return mainWin::menus().item(QString::fromLatin1(name))->enabled();
    }
    void command(const char *name)
    {
        mainWin::menus().enableMenuItems();
        mainWin::menus().dispatch(QString::fromLatin1(name));
    }
    // Edit > Preview of the document in window d, brought to the front.
    void previewOf(mainWin *d)
    {
        WindowRegister::instance().bringToFront(d);
        command("EditPreview");
    }
    // A page of one map on the fixture's picture, opened as a document.
    mainWin *openPage(const QString &path, const QString &opened)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return nullptr;
        f.write("<html><body><img src=\"pic.png\" usemap=\"#m\">\n"
                "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n"
                "</body></html>\n");
        f.close();
        return openDocument(*application, opened);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString picture;
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedFiles files;
    std::unique_ptr<App> application;
    mainWin *w = nullptr;
};

TEST_F(SaveAsWindow, SaveAsGivesTheWindowItsPageAndClearsTheModifiedMark)
{
    // Save's own state is the one to watch here, not what it does.
    mainWin::menus().addHandler(w, QStringLiteral("FileSave"), [] { return false; });
    w->doc().winUC.dump(true, QStringLiteral("Delete"));
    ASSERT_TRUE(enabled("FileSaveas"));
    ASSERT_TRUE(enabled("FileSave"));
    ASSERT_TRUE(enabled("EditUndo"));
    EXPECT_EQ(w->winTitle(), QStringLiteral("pic"));

    // Cancelled: nothing changes.
    files.fake.answers.push_back(QString());
    command("FileSaveas");
    EXPECT_EQ(files.fake.requests.size(), 1);
    EXPECT_EQ(files.fake.requests.last().parent, w);
    EXPECT_EQ(w->winTitle(), QStringLiteral("pic"));
    EXPECT_TRUE(w->isWindowModified());

    const QString page = dir.filePath(QStringLiteral("map page.html"));
    files.fake.answers.push_back(page);
    command("FileSaveas");
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_EQ(w->doc().page.codeSrc, page);
    EXPECT_EQ(w->winTitle(), QStringLiteral("pic (map page.html)"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("pic (map page.html)")));
    ASSERT_NE(w->menuRef, nullptr);
    EXPECT_EQ(w->menuRef->text(), QStringLiteral("pic (map page.html)"));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(enabled("FileSave"));
    EXPECT_FALSE(enabled("EditUndo"));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(SaveAsWindow, PreviewSendsThePageBesideThePictureAndLeavesTheDocument)
{
    ASSERT_TRUE(enabled("EditPreview"));
    command("EditPreview");
    const QString preview = dir.filePath(QStringLiteral(".ztrpreview.html"));
    EXPECT_TRUE(QFile::exists(preview));
    ASSERT_EQ(system.fake.openedUrls.size(), 1);
    EXPECT_EQ(system.fake.openedUrls.first(), QUrl::fromLocalFile(preview));
    EXPECT_EQ(application->previewFile, preview);
    EXPECT_TRUE(files.fake.requests.isEmpty());
    EXPECT_TRUE(w->doc().page.codeSrc.isEmpty());
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_EQ(w->winTitle(), QStringLiteral("pic"));

    // While a polygon is being drawn the Edit menu, Preview with it, is off.
    w->doc().isMakingPoly = true;
    EXPECT_FALSE(enabled("EditMenu"));
    EXPECT_FALSE(enabled("FileMenu"));
    w->doc().isMakingPoly = false;
}

// Two documents whose pages in one folder are named as the preview and as
// its second name: previewing the first writes the third name, and neither
// page is written over, then or when Quit deletes the preview.
TEST_F(SaveAsWindow, PreviewTakesANameNoOpenDocumentsPageHas)
{
    const QString first = dir.filePath(QStringLiteral(".ztrpreview.html"));
    const QString second = dir.filePath(QStringLiteral(".ztrpreview2.html"));
    mainWin *one = openPage(first, first);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(openPage(second, second), nullptr);
    const QByteArray firstBytes = read(first), secondBytes = read(second);
    ASSERT_FALSE(firstBytes.isEmpty());
    ASSERT_EQ(secondBytes, firstBytes);

    previewOf(one);
    const QString preview = dir.filePath(QStringLiteral(".ztrpreview3.html"));
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
    ASSERT_EQ(system.fake.openedUrls.size(), 1);
    EXPECT_EQ(system.fake.openedUrls.first().toLocalFile().toStdString(), preview.toStdString());
    EXPECT_TRUE(read(preview).contains("<TITLE>Preview</TITLE>"));
    EXPECT_EQ(read(first), firstBytes);
    EXPECT_EQ(read(second), secondBytes);

    application->Event_Close();
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_EQ(read(first), firstBytes);
    EXPECT_EQ(read(second), secondBytes);
}

// Another open document's page or picture of the preview's name, in the
// folder where a map's preview goes (directly, or the same file opened
// through a link to its folder): the preview takes the next name, and the
// other document's file stays as it was.
TEST_F(SaveAsWindow, PreviewBesideAnotherOpenDocumentsFileOfItsNameTakesTheNext)
{
    const QString taken = dir.filePath(QStringLiteral(".ztrpreview.html"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(dir.path(), link));
    const struct {
        const char *what;
        std::function<mainWin *()> open;
    } cases[] = {
        {"a page", [&] { return openPage(taken, taken); }},
        {"a page opened through a link to its folder",
         [&] { return openPage(taken, link + QStringLiteral("/.ztrpreview.html")); }},
        {"a picture",
         [&]() -> mainWin * {
             if (!QFile::copy(picture, taken))
                 return nullptr;
             const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
             files.fake.answers.push_back(taken);
             application->FileNewMapfromGraphic_Action();
             for (QWidget *d : WindowRegister::instance().windows(WindowRegister::Kind::Document))
                 if (!before.contains(d))
                     return qobject_cast<mainWin *>(d);
             return nullptr;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        mainWin *other = c.open();
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, w);
        const QByteArray bytes = read(taken);
        ASSERT_FALSE(bytes.isEmpty());
        system.fake.openedUrls.clear();

        previewOf(w);
        const QString preview = dir.filePath(QStringLiteral(".ztrpreview2.html"));
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        ASSERT_EQ(system.fake.openedUrls.size(), 1);
        EXPECT_EQ(system.fake.openedUrls.first().toLocalFile().toStdString(), preview.toStdString());
        EXPECT_EQ(read(taken), bytes);
        application->Event_Close();
        EXPECT_FALSE(QFile::exists(preview));
        EXPECT_EQ(read(taken), bytes);

        application->inWork = true;
        other->close();
        application->inWork = false;
        flushWindows();
        ASSERT_TRUE(QFile::remove(taken));
    }
}

// A preview page that the user opens as a map with File > Open Map, by its
// own path or another (a link to the page, a link to its folder), is the
// user's file from then on: it stays when the user comes back from another
// program and at quit, while its document is open and after it has closed.
// So does one opened as a picture (as any file is whose bytes are one). A
// later preview, which takes the next name, still goes.
TEST_F(SaveAsWindow, APreviewPageOpenedAsAMapStays)
{
    const QString page = dir.filePath(QStringLiteral(".ztrpreview.html"));
    const QString next = dir.filePath(QStringLiteral(".ztrpreview2.html"));
    ASSERT_TRUE(QFile::link(page, dir.filePath(QStringLiteral("linked.html"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("folder"))));
    const struct {
        const char *what;
        QString opened;
        bool asPicture = false;
    } cases[] = {
        {"its own path", page},
        {"a link to the page", dir.filePath(QStringLiteral("linked.html"))},
        {"a link to its folder", dir.filePath(QStringLiteral("folder/.ztrpreview.html"))},
        {"as a picture", page, true},
    };
    const auto comeBack = [this] {
        application->Event_Deactivate();
        application->Event_Activate();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asPicture)
            ASSERT_TRUE(sendPreview(*application, page, read(picture)));
        else
            previewOf(w);
        ASSERT_EQ(application->previewFile, page);
        const QByteArray bytes = read(page);
        ASSERT_FALSE(bytes.isEmpty());

        const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
        files.fake.answers.push_back(c.opened);
        if (c.asPicture)
            application->FileNewMapfromGraphic_Action();
        else
            application->FileOpenMap_Action();
        mainWin *opened = nullptr;
        for (QWidget *d : WindowRegister::instance().windows(WindowRegister::Kind::Document))
            if (!before.contains(d))
                opened = qobject_cast<mainWin *>(d);
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(opened->isVisible());
        EXPECT_EQ(c.asPicture ? opened->doc().graphicSrc : opened->doc().page.codeSrc, c.opened);
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        // Nor does its opener failing now take it away.
        if (!c.asPicture) {
            system.fake.openerFailures.last()();
            EXPECT_EQ(alerts.fake.lastText(),
                      QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page."));
            EXPECT_EQ(read(page), bytes);
            alerts.fake.shown.clear();
        }

        // Its name is taken now: the next preview takes another, and goes.
        previewOf(w);
        ASSERT_EQ(application->previewFile, next);
        comeBack();
        EXPECT_FALSE(QFile::exists(next));
        EXPECT_EQ(read(page), bytes);
        application->Event_Close();
        EXPECT_EQ(read(page), bytes);

        application->inWork = true;
        opened->close();
        application->inWork = false;
        flushWindows();
        comeBack();
        application->Event_Close();
        EXPECT_EQ(read(page), bytes);
        ASSERT_TRUE(QFile::remove(page));
    }
}

// The folder of a preview page renamed before the page goes: the page
// still goes from it, when the user comes back, at quit and when the
// browser's opener fails, as it was written. A file of the page's name at
// the folder's old path is someone else's and stays.
TEST_F(SaveAsWindow, APreviewPageGoesFromItsRenamedFolder)
{
    const struct {
        const char *what;
        std::function<void()> end;
        bool alert = false; // the no-browser alert
    } cases[] = {
        {"coming back",
         [this] {
             application->Event_Deactivate();
             application->Event_Activate();
         }},
        {"quit", [this] { application->Event_Close(); }},
        {"the opener failing", [this] { system.fake.openerFailures.last()(); }, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QStringLiteral("site%1").arg(++n));
        const QString moved = folder + QStringLiteral(" moved");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(picture, folder + QStringLiteral("/pic.png")));
        mainWin *d = openPage(folder + QStringLiteral("/index.html"), folder + QStringLiteral("/index.html"));
        ASSERT_NE(d, nullptr);
        previewOf(d);
        ASSERT_EQ(application->previewFile, folder + QStringLiteral("/.ztrpreview.html"));
        alerts.fake.shown.clear();

        ASSERT_TRUE(QDir().rename(folder, moved));
        ASSERT_TRUE(QFile::exists(moved + QStringLiteral("/.ztrpreview.html")));
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile other(folder + QStringLiteral("/.ztrpreview.html"));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("someone's\n");
        }
        c.end();
        EXPECT_FALSE(QFileInfo::exists(moved + QStringLiteral("/.ztrpreview.html")));
        EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/index.html")));
        EXPECT_EQ(read(folder + QStringLiteral("/.ztrpreview.html")), "someone's\n");
        if (c.alert)
            EXPECT_EQ(alerts.fake.lastText(),
                      QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page."));
        else
            EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();

        application->inWork = true;
        d->close();
        application->inWork = false;
        flushWindows();
    }
}

} // namespace
