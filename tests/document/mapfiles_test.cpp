// File > Export as CERN or NCSA map and File > Import CERN or NCSA map
// through the document window's menus: the items, the file dialogs on the
// window, and the title, modified mark and Undo item that follow.

#include "app/app.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/mapfiles.h"
#include "platform/menumodel.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MapFilesWindow : public ::testing::Test {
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
    }
    void TearDown() override
    {
        closeDocuments(*application);
        application.reset();
    }
    bool enabled(const char *name, int index = MenuItem::NoIndex)
    {
        mainWin::menus().enableMenuItems();
        return mainWin::menus().item(QString::fromLatin1(name), index)->enabled();
    }
    void command(const char *name, int index = MenuItem::NoIndex)
    {
        mainWin::menus().enableMenuItems();
        mainWin::menus().dispatch(QString::fromLatin1(name), index);
    }

    QTemporaryDir dir;
    QString picture;
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedFiles files;
    std::unique_ptr<App> application;
    mainWin *w = nullptr;
};

TEST_F(MapFilesWindow, ExportWritesTheFileAndLeavesTheWindowAsItWas)
{
    struct Case {
        const char *item;
        const char *file;
        mapFiles::Format format;
    } cases[] = {
        {"ExportCERN", "pic.conf", mapFiles::Format::CERN},
        {"ExportNCSA", "pic.map", mapFiles::Format::NCSA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(enabled(c.item));
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        files.fake.answers.push_back(file);
        command(c.item);
        ASSERT_FALSE(files.fake.requests.isEmpty());
        EXPECT_EQ(files.fake.requests.last().parent, w);
        EXPECT_EQ(files.fake.requests.last().suggestedName, QString::fromLatin1(c.file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), mapFiles::mapFileText(w->doc(), c.format));
        EXPECT_FALSE(w->isWindowModified());
        EXPECT_FALSE(w->doc().winUC.enabled);
        EXPECT_EQ(w->winTitle(), QStringLiteral("pic"));
    }
}

TEST_F(MapFilesWindow, ImportAddsTheAreasAndUndoNamesTheStep)
{
    struct Case {
        int index;
        const char *file;
        QByteArray text;
        const char *type;
    } cases[] = {
        {1, "in.conf", "circle (50,40) 25 c.html\n", "text/cern"},
        {2, "in.map", "poly p.html 0,0 10,0 5,8\r\n", "text/ncsa"},
    };
    int areas = int(w->doc().attributes.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(enabled("ImportCERNNCSA", c.index));
        const QString file = dir.filePath(QString::fromLatin1(c.file));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        files.fake.answers.push_back(file);
        command("ImportCERNNCSA", c.index);
        ASSERT_FALSE(files.fake.requests.isEmpty());
        EXPECT_EQ(files.fake.requests.last().parent, w);
        EXPECT_EQ(files.fake.requests.last().fileTypes, QStringList{QString::fromLatin1(c.type)});
        ASSERT_EQ(w->doc().attributes.size(), ++areas);
        EXPECT_EQ(w->doc().selectedItems, QList<int>{0});
        EXPECT_TRUE(w->isWindowModified());
        ASSERT_TRUE(enabled("EditUndo"));
        EXPECT_EQ(mainWin::menus().item(QStringLiteral("EditUndo"))->text(), QStringLiteral("Undo Import"));
    }
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
    command("EditUndo");
    EXPECT_EQ(w->doc().attributes.size(), areas - 1);
}

TEST_F(MapFilesWindow, TheItemsAreOffWhileAPolygonIsBeingDrawn)
{
    for (const char *item : {"ExportCERN", "ExportNCSA"})
        EXPECT_TRUE(enabled(item)) << item;
    EXPECT_TRUE(enabled("ImportCERNNCSA", 1));
    EXPECT_TRUE(enabled("ImportCERNNCSA", 2));
    w->doc().isMakingPoly = true;
    EXPECT_FALSE(enabled("FileMenu"));
    EXPECT_FALSE(enabled("FileImport"));
    EXPECT_FALSE(enabled("FileExport"));
    w->doc().isMakingPoly = false;
}

} // namespace
