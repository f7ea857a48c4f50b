// File > Save As… and Edit > Preview through the document window's menus:
// the title, modified mark and menus that follow the page the map gets.

#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/docdialog.h"
#include "platform/menumodel.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
