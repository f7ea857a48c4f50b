// The saving commands of a document window: File > Save, Save Into… and
// Revert… reach the open map through the menu, their sheets belong to the
// window, and the window's modified mark, title and menus follow.

#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/comparecodewin.h"
#include "files/files_helpers.h"
#include "files/revertwin.h"
#include "platform/menumodel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QByteArray kPage = "<html><head><meta charset=\"utf-8\"></head><body>\n"
                         "<img src=\"pic.png\" width=\"200\" height=\"100\" usemap=\"#nav\">\n"
                         "<map name=\"nav\"><area shape=\"rect\" coords=\"1,2,30,40\" href=\"a.html\"></map>\n"
                         "</body></html>\n";

class SavingCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        ASSERT_TRUE(savePicture(dir.filePath(QStringLiteral("pic.png")), 200, 100));
        page = write(QStringLiteral("page.html"), kPage);
        application->Event_OpenDocument(page);
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t); m && m->isVisible())
                w = m;
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->doc().mapName, QStringLiteral("nav"));
    }
    void TearDown() override
    {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t)) {
                m->doc().setModified(false);
                m->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        application.reset();
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A new area, as drawing one leaves the document: modified.
    void draw()
    {
        w->doc().attributes.prepend(CaseDict{{QStringLiteral("SHAPE"), QStringLiteral("rect")},
                                             {QStringLiteral("COORDS"), QStringLiteral("50,50,60,60")},
                                             {QStringLiteral("HREF"), QStringLiteral("new.html")}});
        w->doc().setModified(true);
    }
    static bool enabled(const char *item)
    {
        mainWin::menus().enableMenuItems();
        return mainWin::menus().item(QString::fromLatin1(item))->enabled();
    }

    QTemporaryDir dir;
    ScopedAlerts alerts;
    ScopedFiles chooser;
    ScopedSystem system;
    std::unique_ptr<App> application;
    QString page;
    mainWin *w = nullptr;
};

// File > Save, offered while the document is modified, asks with a sheet
// of the window and writes the page; the modified mark goes and Save is
// offered no more; the title stays.
TEST_F(SavingCommands, SaveWritesThePageAndClearsTheModifiedMark)
{
    EXPECT_FALSE(enabled("FileSave"));
    draw();
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_TRUE(enabled("FileSave"));
    const QString title = w->winTitle();
    ScopedDialogRunner runner([&](QDialog &d) {
        auto *c = dynamic_cast<compareCodeWin *>(&d);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->parentWidget(), w);
        EXPECT_EQ(c->windowModality(), Qt::WindowModal);
        c->saveBtn->click();
    });
    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSave")));
    EXPECT_EQ(runner.shown, 1);
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    EXPECT_TRUE(read(page).contains("<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"50,50,60,60\" HREF=\"new.html\">"));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(enabled("FileSave"));
    EXPECT_EQ(w->winTitle(), title);
}

// Save Into points the document at the chosen page: the title and the
// Window > Maps entry name that page from then on.
TEST_F(SavingCommands, SaveIntoRetitlesTheWindowAfterTheWrite)
{
    EXPECT_TRUE(enabled("FileSaveinto"));
    const QString other = write(QStringLiteral("other.html"), "<html><body>\n</body></html>\n");
    chooser.fake.answers.push_back(other);
    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSaveinto")));
    EXPECT_TRUE(read(other).startsWith("<html><body>\n<MAP NAME=\"nav\">"));
    EXPECT_EQ(read(page), kPage);
    EXPECT_EQ(w->winTitle(), QStringLiteral("nav (other.html)"));
    ASSERT_NE(w->menuRef, nullptr);
    EXPECT_EQ(w->menuRef->text(), QStringLiteral("nav (other.html)"));

    // Cancelled, it changes nothing.
    chooser.fake.answers.push_back(QString());
    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSaveinto")));
    EXPECT_EQ(w->winTitle(), QStringLiteral("nav (other.html)"));
}

// Revert…, offered while the document is modified, brings back the saved
// map and name after its sheet; the title follows the name.
TEST_F(SavingCommands, RevertBringsBackTheSavedMap)
{
    EXPECT_FALSE(enabled("FileRevert"));
    draw();
    w->doc().mapName = QStringLiteral("menu");
    w->doc().announce(MapDocument::Change::MapName);
    EXPECT_EQ(w->winTitle(), QStringLiteral("menu (page.html)"));
    EXPECT_TRUE(enabled("FileRevert"));
    ScopedDialogRunner runner([&](QDialog &d) {
        auto *r = dynamic_cast<revertWin *>(&d);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->parentWidget(), w);
        r->okBtn->click();
    });
    mainWin::menus().dispatch(QStringLiteral("FileRevert"));
    EXPECT_EQ(runner.shown, 1);
    EXPECT_EQ(w->doc().attributes.size(), 1);
    EXPECT_EQ(w->winTitle(), QStringLiteral("nav (page.html)"));
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_FALSE(enabled("FileRevert"));
}

// A circle whose radius is written negative covers the magnitude of its
// radius about its centre: nudging another area and saving keeps it in
// the page, among the canvas's areas and in Copy Code, with its radius as
// written.
TEST_F(SavingCommands, ACircleWithANegativeRadiusOutlivesASaveOfAnotherArea)
{
    const QByteArray head = "<html><body>\n<img src=\"pic.png\" width=\"200\" height=\"100\" usemap=\"#keep\">\n";
    const QByteArray tail = "\n</body></html>\n";
    const QString keep = write(QStringLiteral("keep.html"),
                               head + "<map name=\"keep\">"
                                      "<area shape=\"circle\" coords=\"50,50,-60\" href=\"KEEPME.html\" alt=\"important\">"
                                      "<area shape=\"rect\" coords=\"150,10,190,40\" href=\"b.html\">"
                                      "</map>"
                                   + tail);
    application->Event_OpenDocument(keep);
    mainWin *k = nullptr;
    for (QWidget *t : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<mainWin *>(t); m && m->isVisible() && m->doc().mapName == u"keep")
            k = m;
    ASSERT_NE(k, nullptr);
    const CaseDict circle{{"SHAPE", "circle"}, {"COORDS", "50,50,-60"}, {"HREF", "KEEPME.html"}, {"ALT", "important"}};
    // Opening leaves it where it is: it is not wholly outside the picture.
    ASSERT_EQ(k->doc().attributes.size(), 2);
    EXPECT_EQ(k->doc().attributes[0].value(u"COORDS"), QStringLiteral("50,50,-60"));
    EXPECT_EQ(k->doc().attributes[0], circle);
    EXPECT_FALSE(k->isWindowModified());

    k->doc().selectedItems = {1};
    QTest::keyClick(k, Qt::Key_Right);
    k->moveTimer_Action();
    ASSERT_EQ(k->doc().attributes[1].value(u"COORDS"), QStringLiteral("151,10,191,40"));
    ScopedDialogRunner runner([&](QDialog &d) {
        auto *c = dynamic_cast<compareCodeWin *>(&d);
        ASSERT_NE(c, nullptr);
        c->saveBtn->click();
    });
    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileSave")));
    EXPECT_EQ(runner.shown, 1);
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
    const QByteArray code = "<MAP NAME=\"keep\">"
                            "<AREA SHAPE=\"circle\" COORDS=\"50,50,-60\" HREF=\"KEEPME.html\" ALT=\"important\">"
                            "<AREA SHAPE=\"rect\" COORDS=\"151,10,191,40\" HREF=\"b.html\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,200,100\" NOHREF></MAP>";
    EXPECT_EQ(read(keep), head + code + tail);
    EXPECT_FALSE(k->isWindowModified());
    // The areas the canvas draws still hold it.
    ASSERT_EQ(k->doc().attributes.size(), 2);
    EXPECT_EQ(k->doc().attributes[0].value(u"COORDS"), QStringLiteral("50,50,-60"));
    EXPECT_EQ(k->doc().attributes[0], circle);

    ScopedClipboard clipboard;
    EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileCopycode")));
    EXPECT_TRUE(clipboard.fake.content.contains(QString::fromLatin1(code))) << qPrintable(clipboard.fake.content);
}

} // namespace
