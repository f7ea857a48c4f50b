// Every dialog of the program in each of its layouts, with the system font
// and with a larger one: its texts fit their controls, no two controls
// overlap, nothing runs past the window's edge, and its title bar names the
// dialog or the command that opened it, never "Untitled".
//
// With ZENTAR_DIALOG_SHOTS naming a folder, each dialog is also saved there
// as a picture, for looking at under a real X server.

#include "app/app.h"
#include "common/dialogchecks.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "document/setboundswin.h"
#include "files/comparecodewin.h"
#include "files/getnetwin.h"
#include "files/imgsizewin.h"
#include "files/namechangedwin.h"
#include "files/replaceintowin.h"
#include "files/revertwin.h"
#include "files/reviewchangeswin.h"
#include "files/savewin.h"
#include "files/selectmapwin.h"
#include "files/styledtextwin.h"
#include "info/aboutwin.h"
#include "info/checkforupdatewin.h"
#include "inspector/addattrwin.h"
#include "inspector/attrwin.h"
#include "inspector/editvaluewin.h"
#include "info/oldoswin.h"
#include "info/welcomewin.h"
#include "preferences/settingswin.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A fixture with a running application and one document, opened from a picture it makes itself.
// cases() describes every dialog layout as a title and a function that opens it, and the test
// below opens, checks and deletes them one after another. The helpers in between put the document,
// the settings or the dialog into the state a layout needs.
class DialogLook : public ::testing::Test {
protected:
    // Leaves doc pointing at an open document window and the server listening. An ASSERT that
    // fails here ends SetUp at once, and the test body is then skipped, so cases() may rely on
    // both.
    void SetUp() override
    {
        application = makeTestApp();
        QImage img(QSize(200, 100), QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString path = dir.filePath(QStringLiteral("pic.png"));
        ASSERT_TRUE(img.save(path, "PNG"));
        application->Event_OpenDocument(path);
        // The document is found among the application's top-level windows. One that has already
        // closed but is not deleted yet can still be listed there, so it is passed over.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t); m && !m->hasClosed())
                doc = m;
        ASSERT_NE(doc, nullptr);
        // Port 0 lets the system choose a free port, which cases() then asks for with
        // serverPort().
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    // The font belongs to the whole process, so it is put back even when the test stopped half way
    // through the large one.
    void TearDown() override
    {
        QApplication::setFont(systemFont);
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(t))
                m->close();
        // No event loop runs here, so windows waiting for deleteLater() would otherwise stay. They
        // have to go while the application object still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        application.reset();
    }

    // Opens Set Bounds on the document with these areas selected.
    QDialog *setBounds(const QList<QPair<const char *, const char *>> &areas)
    {
        // The old areas and the old selection are dropped together, since the selection holds
        // indexes into attributes.
        MapDocument &d = doc->doc();
        d.attributes.clear();
        d.selectedItems.clear();
        for (const auto &a : areas) {
            CaseDict area;
            area.setValue(QStringLiteral("SHAPE"), QString::fromLatin1(a.first));
            area.setValue(QStringLiteral("COORDS"), QString::fromLatin1(a.second));
            // The size is read before the append, so it is the index the new record will get: 0
            // for the first area, 1 for the second.
            d.selectedItems << int(d.attributes.size());
            d.attributes << area;
        }
        doc->showSetBounds();
        // The dialog is looked up as a child of the document. This finds the right one only
        // because the test deletes each dialog before it opens the next. With none found the
        // result is null, which the test's ASSERT_TRUE reports.
        return doc->findChild<setBoundsWin *>();
    }

    // The attributes palette of the document, filled for these records:
    // the default attributes when areas is empty, else those areas, all
    // selected.
    QWidget *palette(const CaseDict &defaults, const QList<CaseDict> &areas)
    {
        MapDocument &d = doc->doc();
        d.defaultAttributes = defaults;
        d.attributes = areas;
        d.selectedItems.clear();
        for (int i = 0; i < areas.size(); ++i)
            d.selectedItems << i;
        // An open palette is used again; a new one is made only when there is none, which is the
        // usual case here because the test deletes the palette after each layout.
        if (!application->attributes)
            doc->showAttributes();
        // This comes last, so that a new palette and a kept one are both filled from the records
        // and the selection set above.
        application->attributes->setInfo(false);
        return application->attributes;
    }
    // Makes a rectangle record with SHAPE and COORDS first, followed by the further attributes in
    // the order given.
    static CaseDict area(const char *coords, std::initializer_list<CaseDict::Entry> more)
    {
        CaseDict a{{QStringLiteral("SHAPE"), QStringLiteral("rect")}, {QStringLiteral("COORDS"), QString::fromLatin1(coords)}};
        for (const auto &e : more)
            a.setValue(e.first, e.second);
        return a;
    }

    // The dialog is made only when open() is called, so it gets the font and the document state of
    // that moment and not those in force when the list was built.
    struct Case {
        const char *name;
        QString title;
        std::function<QWidget *()> open;
    };

    // The returned functions outlive this call. They therefore hold copies of the helper lambdas
    // and of the address, while d and settings are references to objects of the document and the
    // application, which stay until TearDown.
    std::vector<Case> cases()
    {
        MapDocument &d = doc->doc();
        settingsClass &settings = *application->settings;
        // An address on this machine that never answers, so a download
        // stays under way.
        const QString address = QStringLiteral("http://127.0.0.1:%1/pictures/map.gif").arg(server.serverPort());
        // The states build on one another: 0 only asks for the address, 1 also connects and
        // reports progress, and 2 goes through both before it reports a 404. The handlers are
        // called directly, so no layout depends on network timing. Progress of 512 out of 2048
        // stands at a quarter.
        auto download = [this, &d, address](int state) {
            auto *g = new getNetWin;
            g->init(address, d);
            if (state >= 1) {
                g->connectBtn_Action();
                g->myTCP_ReceiveProgress(512, 2048);
            }
            if (state == 2)
                g->myTCP_DownloadComplete(address, 404, QString());
            return g;
        };
        // The flag matters only while saveWin is being constructed, and that decides between the
        // titles "Close" and "Quit". It is cleared before the dialog is shown, so the rest of the
        // run does not take the application to be quitting.
        auto saveChanges = [this, &d](bool quitting) {
            application->isQuitting = quitting;
            auto *s = new saveWin(d, nullptr, doc);
            application->isQuitting = false;
            // As the closing document words it.
            s->saveTxt->setText(quitting ? QStringLiteral("Save imagemap before quitting?")
                                         : QStringLiteral("Save imagemap before closing?"));
            return s;
        };
        auto preferences = [&settings](int page) {
            auto *p = new settingsWin(settings);
            p->TabPanel1->setCurrentIndex(page);
            return p;
        };
        // The setting has to be in place before the window is constructed. It stays changed
        // afterwards, which does no harm because each of the two layouts sets it for itself.
        auto compareCode = [this, &d, &settings](bool open) {
            settings.compareCodeShowCode = open;
            auto *c = new compareCodeWin(d, settings, doc);
            c->oldCode->setPlainText(QStringLiteral("<map name=\"nav\">\n<area shape=\"rect\" coords=\"0,0,9,9\">\n</map>"));
            c->newCode->setPlainText(QStringLiteral("<map name=\"nav\">\n</map>"));
            return c;
        };
        // The answer picks the layout: an empty text means up to date, "error" means the check
        // failed, and other text is shown as news.
        auto updateResult = [](const QString &answer) {
            auto *w = new checkForUpdateWin;
            w->showResult(answer);
            return w;
        };
        // Dialogs that belong to a command carry that command's name, so several of them share a
        // title such as "Save". The first column is for failure messages and picture names, and
        // has to be unique or one picture would replace another.
        return {
            {"set bounds, one rectangle", "Set Bounds", [this] { return setBounds({{"rect", "0,0,40,25"}}); }},
            {"set bounds, one circle", "Set Bounds", [this] { return setBounds({{"circle", "50,50,10"}}); }},
            {"set bounds, circles", "Set Bounds",
             [this] { return setBounds({{"circle", "50,50,10"}, {"circle", "20,20,5"}}); }},
            {"set bounds, circle and rectangle", "Set Bounds",
             [this] { return setBounds({{"circle", "50,50,10"}, {"rect", "0,0,85,30"}}); }},
            {"select map", "Select Map",
             [&d] {
                 auto *s = new selectMapWin(d);
                 s->mapList->addItems({QStringLiteral("navigation"), QStringLiteral("footer")});
                 s->mapList->setCurrentRow(0);
                 return s;
             }},
            {"download, asking", "Connect", [download] { return download(0); }},
            {"download, under way", "Connect", [download] { return download(1); }},
            {"download, failed", "Connect", [download] { return download(2); }},
            {"image size", "Open Map", [&settings] { return new imgSizeWin(settings); }},
            {"compare code, closed", "Save", [compareCode] { return compareCode(false); }},
            {"compare code, open", "Save", [compareCode] { return compareCode(true); }},
            {"styled text", "Save", [this, &d] { return new styledTextWin(d, doc); }},
            {"name changed", "Save", [this, &settings] { return new nameChangedWin(settings, doc); }},
            {"revert", "Revert", [this, &d] { return new revertWin(d, doc); }},
            {"replace into", "Save Into",
             [&d] {
                 auto *r = new replaceIntoWin(d);
                 r->init(QStringLiteral("navigation"));
                 return r;
             }},
            {"save changes, closing", "Close", [saveChanges] { return saveChanges(false); }},
            {"save changes, quitting", "Quit", [saveChanges] { return saveChanges(true); }},
            {"review changes", "Quit", [] { return new reviewChangesWin(3); }},
            {"welcome", "Welcome to Zentar!", [] { return new welcomeWin; }},
            {"attributes, map defaults", "Default Attributes",
             [this] {
                 return palette({{"HREF", "index.html"}, {"TARGET", "_blank"}, {"HIDEFOCUS", "\t"}}, {});
             }},
            {"attributes, one area", "Attributes",
             [this] {
                 return palette({}, {area("10,10,80,40", {{"HREF", "a.html"}, {"ALT", "Start"},
                                                          {"TITLE", "Back to the start page"},
                                                          {"ACCESSKEY", "s"}, {"onMouseOver", "hi()"}})});
             }},
            {"attributes, three areas", "Attributes",
             [this] {
                 // A mixed selection: the coordinates all differ, HREF differs only by its capital
                 // letter in the third area, and TABINDEX and ID are each present in just one.
                 return palette({}, {area("0,0,5,5", {{"HREF", "a.html"}, {"TABINDEX", "1"}}),
                                     area("5,5,9,9", {{"HREF", "a.html"}, {"ID", "b"}}),
                                     area("1,1,8,8", {{"HREF", "A.html"}})});
             }},
            {"attributes, more than twenty", "Attributes",
             [this] {
                 CaseDict a = area("0,0,50,50", {});
                 // These are 21 names, which together with SHAPE and COORDS make a record of 23
                 // attributes.
                 for (const char *n : {"HREF", "ALT", "TARGET", "TITLE", "ACCESSKEY", "TABINDEX", "ID", "HIDEFOCUS",
                                       "onMouseOver", "onMouseOut", "onMouseMove", "onClick", "onDblClick",
                                       "onFocus", "onBlur", "onKeyPress", "onKeyDown", "onKeyUp",
                                       "onContextMenu", "lang", "dir"})
                     a.setValue(QString::fromLatin1(n), QStringLiteral("x"));
                 return palette({}, {a});
             }},
            {"long-value editor", "Link",
             [this]() -> QWidget * {
                 palette({}, {area("10,10,80,40", {{"HREF", "https://example.org/a/rather/long/address/that/goes/on?"
                                                           "and=on&with=a&query=string"}})});
                 application->attributes->editLongValue(1);
                 // The palette goes, as after its own rows, so the next one
                 // is made with the font in use then.
                 delete application->attributes.data();
                 // The editor is a child of the document and not of the palette, so it is still
                 // there after the palette has been deleted.
                 return doc->findChild<editValueWin *>();
             }},
            {"new attribute", "New Attribute", [] { return new addAttrWin; }},
            {"new attribute, named", "New Attribute",
             [] {
                 auto *a = new addAttrWin;
                 a->attrTxt->setText(QStringLiteral("data-long-name-here"));
                 a->emptyValue->setChecked(true);
                 return a;
             }},
            {"old system", "Zentar", [] { return new oldOSWin; }},
            {"preferences, appearance", "Preferences", [preferences] { return preferences(0); }},
            {"preferences, encoding", "Preferences", [preferences] { return preferences(1); }},
            {"preferences, output", "Preferences", [preferences] { return preferences(2); }},
            {"preferences, miscellaneous", "Preferences", [preferences] { return preferences(3); }},
            {"about", "About Zentar", [] { return new aboutWin; }},
            {"update, up to date", "Check for Updates", [updateResult] { return updateResult(QString()); }},
            {"update, failed", "Check for Updates", [updateResult] { return updateResult(QStringLiteral("error")); }},
            {"update, news", "Check for Updates",
             [updateResult] { return updateResult(QStringLiteral("Zentar 9.1 draws faster.\nIt reads pages in any charset, "
                                                     "and it comes with a new manual.\n\nSee the download page.")); }},
        };
    }

    // Members are destroyed in reverse order, so the folder with the document's picture outlives
    // the application.
    QTemporaryDir dir;
    ScopedSystem system;
    std::unique_ptr<App> application;
    // Not owned here: the application opens this window and TearDown closes it.
    mainWin *doc = nullptr;
    QTcpServer server;
    // Read when the fixture is constructed, before the test sets the larger font, so TearDown has
    // the true original to return to.
    const QFont systemFont = QApplication::font();
};

TEST_F(DialogLook, EveryDialogFitsItsTextsAndNamesItself)
{
    QFont large = systemFont;
    // pointSizeF() is -1 for a font whose size was set in pixels, and 15 points are used then.
    // Otherwise the size grows by 1.6, for example from 10 to 16 points.
    large.setPointSizeF(systemFont.pointSizeF() > 0 ? systemFont.pointSizeF() * 1.6 : 15);
    const QString shots = qEnvironmentVariable("ZENTAR_DIALOG_SHOTS");
    for (const QFont &font : {systemFont, large}) {
        QApplication::setFont(font);
        // The list is built anew for each font, and each dialog is opened after setFont(), so it
        // lays itself out with the font being tested.
        for (const Case &c : cases()) {
            SCOPED_TRACE(std::string(c.name) + ", " + font.toString().toStdString());
            // The pointer turns null if the dialog deletes itself in the meantime, and the delete
            // at the end of the loop then does nothing.
            QPointer<QWidget> dialog = c.open();
            ASSERT_TRUE(dialog);
            dialog->show();
            // Showing a window posts layout and font events that would normally wait for the event
            // loop. They are delivered now, and activate() below finishes the layout, so that the
            // sizes compared are the settled ones.
            QCoreApplication::sendPostedEvents();
            if (QLayout *layout = dialog->layout()) {
                layout->activate();
                // The window keeps the size its contents ask for.
                EXPECT_EQ(dialog->size(), layout->totalSizeHint());
            }

            EXPECT_EQ(dialog->windowTitle(), c.title);
            dialogchecks::expectLayoutFits(*dialog);

            // The font size is part of the file name, as in "about 16pt.png", so the second round
            // does not overwrite the pictures of the first.
            if (!shots.isEmpty())
                dialog->grab().save(QDir(shots).filePath(QStringLiteral("%1 %2pt.png")
                                                             .arg(QString::fromLatin1(c.name))
                                                             .arg(font.pointSizeF())));
            // Deleted before the next layout opens, so that lookups by findChild() and the check
            // for an open palette do not meet a leftover.
            delete dialog;
        }
    }
}

} // namespace
