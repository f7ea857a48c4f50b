// Closing a document window: a visible document with unsaved changes asks
// with the save-changes sheet, and its answer decides whether the window
// closes; a cancelled question keeps it and closes the documents already
// hidden on their way out.

#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/files_helpers.h"
#include "files/picturedownload.h"
#include "files/savewin.h"
#include "platform/windowregister.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a save-changes sheet showed.
struct Asked {
    QString title;
    QString headline;
    // Compare this by address and do not follow it: when the answer closes the window, the
    // document may already be deleted by the time a test reads the record.
    QWidget *document = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
};

// Members are built in the order they are declared, so the temporary folder and the scoped fakes
// exist before makeTestApp runs, and they are destroyed after the application. Keep application
// below them.
class Closing : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Documents go first, while the App is still there: closing one consults its inWork flag
        // and may set abortQuit.
        closeDocuments(*application);
        application.reset();
    }
    static void flush() { flushWindows(); }
    // A shown document of a picture of its own, with or without changes.
    mainWin *open(bool modified)
    {
        // The counter gives every document a picture file of its own, pic1.png, pic2.png and so
        // on, so a test with several windows never opens the same file twice.
        const QString path = dir.filePath(QStringLiteral("pic%1.png").arg(++opened));
        EXPECT_TRUE(savePicture(path, 40, 30));
        mainWin *m = openDocument(*application, path);
        // ADD_FAILURE records the failure but does not stop the test, so a caller can get null
        // here and has to check before it goes on.
        if (!m) {
            ADD_FAILURE() << "no document opened";
            return nullptr;
        }
        EXPECT_TRUE(m->isVisible());
        m->doc().setModified(modified);
        return m;
    }
    // Answers every save-changes sheet with answer, recording what it showed.
    std::unique_ptr<ScopedDialogRunner> answerWith(std::function<void(saveWin &)> answer)
    {
        // Records are cleared when the answer is installed, not when a sheet appears, so asked
        // counts the sheets since the latest call. Keep the returned runner in a variable, because
        // a discarded one is destroyed at the end of the statement.
        asked.clear();
        return std::make_unique<ScopedDialogRunner>([this, answer](QDialog &d) {
            // The cast is to a reference, so a dialog of another type throws std::bad_cast instead
            // of being answered as if it were the save question.
            auto &sheet = dynamic_cast<saveWin &>(d);
            // The sheet is recorded before it is answered, since the click may close both the
            // sheet and its parent document.
            asked.push_back({sheet.windowTitle(), sheet.saveTxt->text(), sheet.parentWidget(), sheet.windowModality()});
            answer(sheet);
        });
    }

    QTemporaryDir dir;
    ScopedSystem system;
    ScopedAlerts alerts;
    ScopedFiles files;     // a Save As chooser, if saving asks, is cancelled
    std::unique_ptr<App> application = makeTestApp();
    QList<Asked> asked;
    int opened = 0;
};

TEST_F(Closing, AModifiedDocumentAsksAndTheAnswerDecides)
{
    // The closes column says whether the window goes. It also fixes the expected abortQuit, which
    // must be the opposite.
    struct Way {
        const char *name;
        std::function<void(saveWin &)> answer;
        bool closes;
    };
    const Way ways[] = {
        {"Don't save", [](saveWin &s) { s.dontSaveBtn->click(); }, true},
        {"Cancel", [](saveWin &s) { s.cancelBtn->click(); }, false},
        {"close box", [](saveWin &s) { s.close(); }, false},
        // A map made from a picture has no page: saving goes to Save As,
        // whose chooser is cancelled here, so nothing is written.
        {"Save, nothing written", [](saveWin &s) { s.okBtn->click(); }, false},
    };
    // The second way ignores its argument: the command goes through the shared menus and has to
    // find the document just opened. The check of asked[0].document shows that it reached the
    // right one.
    const std::pair<const char *, std::function<void(mainWin *)>> closings[] = {
        {"close box", [](mainWin *w) { w->close(); }},
        {"File > Close", [](mainWin *) { mainWin::menus().dispatch(QStringLiteral("FileClose")); }},
    };
    for (const auto &[closing, close] : closings) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(closing) + ", " + way.name);
            // A QPointer turns null when the window is deleted, which is how the test tells a
            // closed document from a kept one.
            QPointer<mainWin> w = open(true);
            ASSERT_TRUE(w);
            // The address is kept separately because w is null after a successful close, while the
            // sheet's recorded parent still has to be compared.
            const mainWin *const document = w;
            // An earlier round that kept its document left this true. Without the reset, the next
            // "Don't save" round would fail its check for false.
            application->abortQuit = false;
            auto runner = answerWith(way.answer);
            close(w);
            flush();
            // This has to be an ASSERT, as the lines below index asked[0].
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].headline, QStringLiteral("Save imagemap before closing?"));
            EXPECT_EQ(asked[0].title, QStringLiteral("Close"));
            EXPECT_EQ(asked[0].document, document);
            EXPECT_EQ(asked[0].modality, Qt::WindowModal);
            EXPECT_EQ(w.isNull(), way.closes);
            if (w) {
                EXPECT_TRUE(w->isVisible());
                EXPECT_TRUE(w->doc().winModified);
            }
            // A kept document stops a quit, whether or not one is under way.
            EXPECT_EQ(application->abortQuit, !way.closes);
            if (w) {
                // With inWork set the close asks nothing, so the kept document goes although it is
                // still modified. Otherwise the runner would answer a second sheet with the same
                // refusal and the window would stay for the next round.
                application->inWork = true;
                w->close();
                application->inWork = false;
                flush();
            }
        }
    }
}

// Save in the question writes the map into its page, and then the window
// closes.
TEST_F(Closing, SaveWritesThePageThenCloses)
{
    // The name matches the img tag of the page written below, so the page finds its picture beside
    // it.
    ASSERT_TRUE(savePicture(dir.filePath(QStringLiteral("pic.png")), 40, 30));
    const QString page = dir.filePath(QStringLiteral("page.html"));
    {
        // The block ends the file's life here, which closes it and writes its buffer out before
        // the document reads the page.
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><img src=\"pic.png\" usemap=\"#m\">\n"
                "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n"
                "</body></html>\n");
    }
    application->settings->compareCode = false;
    application->Event_OpenDocument(page);
    QPointer<mainWin> w;
    // The loop keeps the last document registered. One page was opened, so that is the one under
    // test.
    for (QWidget *t : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        w = qobject_cast<mainWin *>(t);
    ASSERT_TRUE(w);
    // The new area exists in memory alone. The page on disk still holds just 1,2,3,4, so finding
    // 5,6,7,8 there later proves that the answer wrote the file.
    w->doc().attributes.prepend(CaseDict{{"SHAPE", "rect"}, {"COORDS", "5,6,7,8"}, {"HREF", "new.html"}});
    w->doc().setModified(true);
    auto runner = answerWith([](saveWin &s) { s.okBtn->click(); });
    w->close();
    flush();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(w.isNull());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    EXPECT_TRUE(written.contains("COORDS=\"5,6,7,8\" HREF=\"new.html\"")) << written.constData();
    // The text before the map keeps its own spelling, while the map tag is rewritten in capitals.
    // The check of the ending does the same for the text behind the map.
    EXPECT_TRUE(written.startsWith("<html><body><img src=\"pic.png\" usemap=\"#m\">\n<MAP NAME=\"m\">"))
        << written.constData();
    EXPECT_TRUE(written.endsWith("</MAP>\n</body></html>\n")) << written.constData();
}

TEST_F(Closing, OnlyAVisibleModifiedDocumentAsks)
{
    // Cancel is the answer that would show a wrong question twice: the sheet would be recorded,
    // and its window would still be there at the end.
    auto runner = answerWith([](saveWin &s) { s.cancelBtn->click(); });
    QPointer<mainWin> unchanged = open(false);
    unchanged->close();
    QPointer<mainWin> hidden = open(true);
    // Both remaining documents are modified, so what spares them the question is being hidden here
    // and the inWork flag below.
    hidden->hide();
    hidden->close();
    QPointer<mainWin> opening = open(true);
    application->inWork = true;
    opening->close();
    application->inWork = false;
    flush();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(unchanged);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(opening);
}

TEST_F(Closing, TheWordingFollowsTheQuitNotTheEventsArgument)
{
    mainWin *w = open(true);
    auto runner = answerWith([](saveWin &s) { s.cancelBtn->click(); });
    for (const bool quitting : {false, true}) {
        for (const bool argument : {false, true}) {
            application->isQuitting = quitting;
            // True means the close is called off. Cancel keeps the window, so the same document
            // can be asked four times.
            EXPECT_TRUE(w->Event_CancelClose(argument));
        }
    }
    // Reset before TearDown closes the documents, so that they do not close as part of a quit.
    application->isQuitting = false;
    ASSERT_EQ(asked.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // The outer loop runs quitting last, so records 0 and 1 belong to closing and 2 and 3 to
        // quitting, with both arguments in each pair.
        const bool quitting = i >= 2;
        EXPECT_EQ(asked[i].headline, quitting ? QStringLiteral("Save imagemap before quitting?")
                                              : QStringLiteral("Save imagemap before closing?"));
        EXPECT_EQ(asked[i].title, quitting ? QStringLiteral("Quit") : QStringLiteral("Close"));
    }
}

TEST_F(Closing, CancelClosesTheDocumentsAlreadyHiddenAndNothingElse)
{
    mainWin *asking = open(true);
    QPointer<mainWin> hiddenChanged = open(true);
    QPointer<mainWin> hiddenUnchanged = open(false);
    QPointer<mainWin> visible = open(true);
    hiddenChanged->hide();
    hiddenUnchanged->hide();
    // A document still being opened is hidden and has no Window > Maps entry yet.
    QPointer<mainWin> beingOpened = new mainWin;
    // The palette lives on the stack and is registered as a floating window, so the cleanup after
    // Cancel must pass over it.
    QWidget palette;
    WindowRegister::instance().add(&palette, WindowRegister::Kind::Floating);

    auto runner = answerWith([](saveWin &s) { s.cancelBtn->click(); });
    asking->close();
    flush();
    // One sheet for the whole run: the hidden document with changes closes without a question of
    // its own.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(asking->isVisible());
    EXPECT_FALSE(hiddenChanged);
    EXPECT_FALSE(hiddenUnchanged);
    ASSERT_TRUE(visible);
    EXPECT_TRUE(visible->isVisible());
    ASSERT_TRUE(beingOpened);
    EXPECT_FALSE(beingOpened->hasClosed());
    EXPECT_TRUE(WindowRegister::instance().contains(&palette));
    EXPECT_FALSE(application->inWork);
    EXPECT_TRUE(application->abortQuit);
    // This window never became an open document, so the test deletes it itself.
    delete beingOpened.data();
}

TEST_F(Closing, ADownloadedPictureGoesOnlyWithItsDocument)
{
    mainWin *w = open(true);
    // A copy of the path, because the document is gone when the file is checked for the last time.
    const QString picture = w->doc().graphicSrc;
    recordDownloadedPicture(w->doc(), picture);
    {
        // The block ends the first runner before the second is installed, so the two answers never
        // overlap.
        auto runner = answerWith([](saveWin &s) { s.cancelBtn->click(); });
        w->close();
    }
    EXPECT_TRUE(QFile::exists(picture));
    auto runner = answerWith([](saveWin &s) { s.dontSaveBtn->click(); });
    w->close();
    flush();
    EXPECT_FALSE(QFile::exists(picture));
}

} // namespace
