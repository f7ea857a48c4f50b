// Quitting with unsaved documents: the Quit command asks one modified
// document with its save-changes sheet and several with the review-changes
// dialog; a Cancel anywhere keeps the program running with the documents
// open, and a quit that goes on closes every document window and ends the
// event loop. The end of the session and the stop signals quit without a
// question.

#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeopener.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/files_helpers.h"
#include "files/picturedownload.h"
#include "files/saveaspage.h"
#include "files/reviewchangeswin.h"
#include "files/savewin.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// What a dialog of the quit showed: "save" (with its headline) or
// "review" (with its question), and the document a sheet belonged to.
struct Shown {
    QString kind;
    QString text;
    QString title;
    QWidget *document = nullptr;
};

using Answer = std::function<void(QDialog &)>;
const Answer dontSave = [](QDialog &d) { dynamic_cast<saveWin &>(d).dontSaveBtn->click(); };
const Answer cancelSheet = [](QDialog &d) { dynamic_cast<saveWin &>(d).cancelBtn->click(); };
// A map made from a picture saves through Save As, whose chooser is
// cancelled here: nothing is written.
const Answer saveSheet = [](QDialog &d) { dynamic_cast<saveWin &>(d).okBtn->click(); };
const Answer review = [](QDialog &d) { dynamic_cast<reviewChangesWin &>(d).reviewBtn->click(); };
const Answer discard = [](QDialog &d) { dynamic_cast<reviewChangesWin &>(d).discardBtn->click(); };
const Answer cancelReview = [](QDialog &d) { dynamic_cast<reviewChangesWin &>(d).cancelBtn->click(); };

constexpr int kStillRunning = 7;

class Quit : public ::testing::Test {
protected:
    void SetUp() override { application->ApplicationAddMenuHandlers(defaultMenubar::instance()); }
    void TearDown() override
    {
        closeDocuments(*application);
        application.reset();
    }
    static void flush() { flushWindows(); }
    // Shown documents, front to back as listed, each with a picture of its own.
    QList<QPointer<mainWin>> open(const QList<bool> &modified)
    {
        QList<QPointer<mainWin>> docs;
        for (const bool m : modified) {
            const QString path = dir.filePath(QStringLiteral("pic%1.png").arg(++opened));
            EXPECT_TRUE(savePicture(path, 40, 30));
            const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
            application->Event_OpenDocument(path);
            mainWin *added = nullptr;
            for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
                if (!before.contains(w))
                    added = qobject_cast<mainWin *>(w);
            EXPECT_TRUE(added && added->isVisible());
            if (added)
                added->doc().setModified(m);
            docs << added;
        }
        frontToBack(docs);
        return docs;
    }
    static void frontToBack(const QList<QPointer<mainWin>> &docs)
    {
        for (qsizetype i = docs.size() - 1; i >= 0; --i)
            WindowRegister::instance().bringToFront(docs[i]);
    }
    // Runs fn in the program's event loop; true when it ended the loop, as
    // a quit that goes on does. Every dialog shown meanwhile is recorded and
    // gets the next of answers.
    bool endsTheProgram(const std::function<void()> &fn, std::deque<Answer> answers)
    {
        shown.clear();
        ScopedDialogRunner runner([&](QDialog &d) {
            Shown s;
            if (auto *sheet = dynamic_cast<saveWin *>(&d)) {
                s = {QStringLiteral("save"), sheet->saveTxt->text(), sheet->windowTitle(), sheet->parentWidget()};
            } else if (auto *rw = dynamic_cast<reviewChangesWin *>(&d)) {
                s = {QStringLiteral("review"), rw->StaticText1->text(), rw->windowTitle(), nullptr};
                EXPECT_TRUE(application->rwIsOpen);
            }
            shown << s;
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected dialog: " << s.kind.toStdString();
                return;
            }
            const Answer a = answers.front();
            answers.pop_front();
            a(d);
        });
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            fn();
            // Only reached when fn did not end the loop.
            QTimer::singleShot(0, &scope, [] { QCoreApplication::exit(kStillRunning); });
        });
        const int status = QApplication::exec();
        EXPECT_TRUE(answers.empty()) << answers.size() << " answers left";
        EXPECT_FALSE(application->isQuitting);
        EXPECT_FALSE(application->rwIsOpen);
        flush();
        return status != kStillRunning;
    }
    bool quitCommand(std::deque<Answer> answers)
    {
        return endsTheProgram([] { mainWin::menus().dispatch(QStringLiteral("FileQuit")); }, std::move(answers));
    }
    static int documentWindows() { return int(WindowRegister::instance().windows(WindowRegister::Kind::Document).size()); }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedFiles files;
    std::unique_ptr<App> application = makeTestApp();
    QList<Shown> shown;
    int opened = 0;
};

const QString kQuitting = QStringLiteral("Save imagemap before quitting?");

TEST_F(Quit, NothingUnsavedInViewQuitsWithoutAQuestion)
{
    EXPECT_TRUE(quitCommand({}));
    EXPECT_TRUE(shown.isEmpty());

    // Without changes, or hidden with changes: nothing to ask.
    const QList<QPointer<mainWin>> docs = open({false, true, false});
    docs[1]->hide();
    EXPECT_TRUE(quitCommand({}));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(documentWindows(), 0);
    EXPECT_FALSE(application->abortQuit);
}

TEST_F(Quit, OneModifiedDocumentAsksWithItsOwnSheet)
{
    struct Way {
        const char *name;
        Answer answer;
        bool quits;
    };
    const Way ways[] = {{"Don't save", dontSave, true}, {"Cancel", cancelSheet, false}, {"Save, nothing written", saveSheet, false}};
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        const QList<QPointer<mainWin>> docs = open({false, true, false});
        const mainWin *const modified = docs[1];
        EXPECT_EQ(quitCommand({way.answer}), way.quits);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].kind, QStringLiteral("save"));
        EXPECT_EQ(shown[0].text, kQuitting);
        EXPECT_EQ(shown[0].title, QStringLiteral("Quit"));
        EXPECT_EQ(shown[0].document, modified);
        EXPECT_EQ(application->abortQuit, !way.quits);
        if (way.quits) {
            EXPECT_EQ(documentWindows(), 0);
            continue;
        }
        // Everything stays as it was.
        ASSERT_EQ(documentWindows(), 3);
        for (const QPointer<mainWin> &d : docs) {
            ASSERT_TRUE(d);
            EXPECT_TRUE(d->isVisible());
        }
        EXPECT_TRUE(docs[1]->doc().winModified);
        application->inWork = true;
        for (const QPointer<mainWin> &d : docs)
            d->close();
        application->inWork = false;
        flush();
    }
}

TEST_F(Quit, SeveralModifiedDocumentsAreReviewedTogether)
{
    const QString question = QStringLiteral(
        "You have 3 documents with unsaved changes. Do you want to review these changes before quitting?");

    // Cancel: nothing is touched.
    QList<QPointer<mainWin>> docs = open({true, false, true, false, true});
    EXPECT_FALSE(quitCommand({cancelReview}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].kind, QStringLiteral("review"));
    EXPECT_EQ(shown[0].text, question);
    EXPECT_TRUE(application->abortQuit);
    for (const QPointer<mainWin> &d : docs) {
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->isVisible());
    }

    // Review Changes…: every document closes front to back, the modified
    // ones after their own question.
    const mainWin *const asked[] = {docs[0], docs[2], docs[4]};
    frontToBack(docs);
    EXPECT_TRUE(quitCommand({review, dontSave, dontSave, dontSave}));
    ASSERT_EQ(shown.size(), 4);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(shown[i].kind, QStringLiteral("save"));
        EXPECT_EQ(shown[i].text, kQuitting);
        EXPECT_EQ(shown[i].document, asked[i - 1]);
    }
    EXPECT_EQ(documentWindows(), 0);
    EXPECT_FALSE(application->abortQuit);
}

TEST_F(Quit, ReviewStopsAtTheFirstCancelledQuestion)
{
    // Front to back: changed, unchanged, changed, changed.
    const QList<QPointer<mainWin>> docs = open({true, false, true, true});
    const mainWin *const second = docs[2];
    EXPECT_FALSE(quitCommand({review, dontSave, cancelSheet}));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, QStringLiteral("You have 3 documents with unsaved changes. Do you want to review "
                                            "these changes before quitting?"));
    EXPECT_EQ(shown[2].document, second);
    EXPECT_TRUE(application->abortQuit);
    // Those in front have closed; the one cancelled and those behind stay.
    EXPECT_FALSE(docs[0]);
    EXPECT_FALSE(docs[1]);
    ASSERT_TRUE(docs[2] && docs[3]);
    EXPECT_TRUE(docs[2]->isVisible());
    EXPECT_TRUE(docs[2]->doc().winModified);
    EXPECT_TRUE(docs[3]->isVisible());
    EXPECT_TRUE(docs[3]->doc().winModified);
}

TEST_F(Quit, DiscardClosesEveryDocumentAndItsDownloadedPicture)
{
    const QList<QPointer<mainWin>> docs = open({true, true, false});
    const QString picture = docs[0]->doc().graphicSrc;
    recordDownloadedPicture(docs[0]->doc(), picture);
    const QString other = docs[2]->doc().graphicSrc;
    EXPECT_TRUE(quitCommand({discard}));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(documentWindows(), 0);
    EXPECT_FALSE(QFile::exists(picture));
    // A picture the user opened is never deleted.
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(Quit, AQuestionStillOpenStopsTheQuit)
{
    // The document's close asks; meanwhile the user quits from elsewhere.
    const QList<QPointer<mainWin>> docs = open({true});
    bool quitEnded = true;
    const Answer quitWhileAsking = [&](QDialog &d) {
        mainWin::menus().dispatch(QStringLiteral("FileQuit"));
        quitEnded = !application->abortQuit;
        dontSave(d);
    };
    EXPECT_FALSE(endsTheProgram([&] { docs[0]->close(); }, {quitWhileAsking}));
    EXPECT_FALSE(quitEnded);
    // The question was answered once, and its answer closed the document.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(docs[0]);
}

// The program as it runs, watching its end, with its settings file in a
// folder of the test's own.
class EndOfProgram : public Quit {
protected:
    void SetUp() override
    {
        settingsClass::setFolderOverride(settingsDir.path());
        Quit::SetUp();
        application->watchProgramEnd();
    }
    void TearDown() override
    {
        Quit::TearDown();
        settingsClass::setFolderOverride(QString());
    }
    QString settingsText() const
    {
        QFile f(settingsClass::filePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir settingsDir;
};

TEST_F(EndOfProgram, TheSessionsEndAndTheStopSignalsQuitWithoutAQuestion)
{
    struct Way {
        const char *name;
        std::function<void()> end;
    } ways[] = {
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGHUP", [] { std::raise(SIGHUP); }},
        {"SIGINT", [] { std::raise(SIGINT); }},
        // What Qt makes of the session manager's end of the session.
        {"end of the session", [] {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &quit);
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Each way with a program of its own: only the first end counts.
        if (&way != ways) {
            application.reset();
            application = makeTestApp();
            application->ApplicationAddMenuHandlers(defaultMenubar::instance());
            application->watchProgramEnd();
        }
        QFile::remove(settingsClass::filePath());
        // Two documents with unsaved changes, which Quit would ask about;
        // one shows a downloaded picture. A preview page and a preference
        // changed in memory.
        const QList<QPointer<mainWin>> docs = open({true, true, false});
        const QString picture = docs[1]->doc().graphicSrc;
        recordDownloadedPicture(docs[1]->doc(), picture);
        const QString preview = dir.filePath(QStringLiteral(".ztrpreview.html"));
        ASSERT_TRUE(sendPreview(*application, preview));
        application->settings->caseTagsUppercase = false;

        // The loop would end by itself only after a long while.
        shown.clear();
        ScopedDialogRunner runner([&](QDialog &d) {
            ADD_FAILURE() << "a dialog: " << d.windowTitle().toStdString();
            d.reject();
        });
        QObject scope;
        QTimer::singleShot(0, &scope, way.end);
        QTimer::singleShot(60000, &scope, [] { QCoreApplication::exit(kStillRunning); });
        EXPECT_EQ(QApplication::exec(), 0);
        flush();

        EXPECT_EQ(documentWindows(), 0);
        EXPECT_FALSE(QFile::exists(picture));
        EXPECT_FALSE(QFile::exists(preview));
        EXPECT_TRUE(settingsText().contains(QStringLiteral("\ncasetagsuppercase=false\n")));
        // Nothing was asked or saved.
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
        EXPECT_TRUE(files.fake.requests.isEmpty());
    }
}

// The browser's opener, still running when the program is told to stop
// (as when it waits for the browser it started), is neither waited for nor
// ended, by the quit or by the application object going: the browser
// stays. It runs in a session of its own, so that a hang-up or Ctrl+C
// meant for the program does not reach it either.
TEST_F(EndOfProgram, AnOpenerStillRunningAtTheStopIsLeftAlone)
{
    FakeOpener opener(0);
    const QList<QPointer<mainWin>> docs = open({false});
    seams::System *fake = seams::setSystem(nullptr);
    const bool sent = saveAsPage::preview(docs[0]->doc(), *application->settings, docs[0]);
    seams::setSystem(fake);
    ASSERT_TRUE(sent);
    const QString preview = saveAsPage::previewPath(docs[0]->doc());
    ASSERT_TRUE(opener.waitStarted(1));
    ASSERT_TRUE(opener.running());
    EXPECT_NE(::getsid(opener.pid()), ::getsid(0));

    QObject scope;
    QTimer::singleShot(0, &scope, [] { std::raise(SIGTERM); });
    QTimer::singleShot(60000, &scope, [] { QCoreApplication::exit(kStillRunning); });
    EXPECT_EQ(QApplication::exec(), 0);
    flush();
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_TRUE(opener.running());
    application.reset();
    flush();
    EXPECT_TRUE(opener.running());

    // It ends in its own time, and leaves no trace.
    application = makeTestApp();
    opener.go();
    EXPECT_TRUE(opener.waitReaped());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(EndOfProgram, TheQuitCommandStillAsks)
{
    const QList<QPointer<mainWin>> docs = open({true});
    EXPECT_FALSE(quitCommand({cancelSheet}));
    ASSERT_TRUE(docs[0]);
    EXPECT_TRUE(docs[0]->isVisible());
    QFile::remove(settingsClass::filePath());
    // A quit that goes on writes the settings as the event loop ends.
    EXPECT_TRUE(quitCommand({dontSave}));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(docs[0]);
    EXPECT_TRUE(QFile::exists(settingsClass::filePath()));
}

// Quit with two preview pages: one the user has opened as a map with File >
// Open Map, which is the user's page now and stays; one whose folder was
// renamed after the preview, which goes from that folder all the same.
TEST_F(EndOfProgram, QuitKeepsAPreviewPageOpenedAsAMapAndFindsOneInARenamedFolder)
{
    const auto read = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QList<QPointer<mainWin>> docs = open({false});
    ASSERT_TRUE(saveAsPage::preview(docs[0]->doc(), *application->settings, docs[0]));
    const QString opened = application->previewFile;
    const QByteArray bytes = read(opened);
    ASSERT_TRUE(bytes.contains("<TITLE>Preview</TITLE>"));
    files.fake.answers.push_back(opened);
    application->FileOpenMap_Action();
    ASSERT_EQ(documentWindows(), 2);

    const QString folder = dir.filePath(QStringLiteral("site"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(savePicture(folder + QStringLiteral("/pic.png"), 40, 30));
    mainWin *other = openDocument(*application, folder + QStringLiteral("/pic.png"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(saveAsPage::preview(other->doc(), *application->settings, other));
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/.ztrpreview.html")));
    ASSERT_TRUE(QDir().rename(folder, moved));

    EXPECT_TRUE(quitCommand({}));
    EXPECT_EQ(documentWindows(), 0);
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
    EXPECT_EQ(read(opened), bytes);
    EXPECT_FALSE(QFileInfo::exists(moved + QStringLiteral("/.ztrpreview.html")));
    EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/pic.png")));
}

} // namespace
