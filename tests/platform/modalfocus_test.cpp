// The keyboard goes to the modal window that is up: an alert shown over a
// document while a window floating above that document has the keys takes
// them, whatever window the window system activates meanwhile, so Return
// and Escape answer it; a window the modal window does not block keeps the
// activation it is given.

#include "platform/modalfocus.h"
#include "platform/seams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class ModalFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        modalfocus::install();
        document = std::make_unique<QWidget>();
        document->setWindowTitle(QStringLiteral("document"));
        document->resize(300, 200);
        document->show();
        // A palette: a window of its own that floats above the document.
        palette = std::make_unique<QWidget>();
        palette->setWindowTitle(QStringLiteral("palette"));
        palette->resize(120, 200);
        palette->winId();
        palette->windowHandle()->setTransientParent(document->windowHandle());
        palette->show();
        other = std::make_unique<QWidget>();
        other->setWindowTitle(QStringLiteral("other"));
        other->show();
        for (QWidget *w : {document.get(), palette.get(), other.get()})
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        activate(palette.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == palette.get(); }, 2000));
    }
    // The window system activates w.
    static void activate(QWidget *w)
    {
        w->windowHandle()->requestActivate();
        QApplication::processEvents();
    }
    // A key as the keyboard sends it, to whichever window has the focus.
    static void typed(Qt::Key key)
    {
        QWindow *to = QGuiApplication::focusWindow();
        ASSERT_NE(to, nullptr);
        QTest::keyClick(to, key);
    }
    // Shows an alert with OK and Cancel over parent (a sheet; none: modal
    // to the whole program) through the alert seam, runs during while it
    // is up, and answers the button chosen.
    static int alertWhile(QWidget *parent, const std::function<void(QWidget *alert)> &during)
    {
        seams::Alert a;
        a.text = QStringLiteral("Could not save\n\nThe file has been changed since it was opened.");
        a.buttons = {QStringLiteral("Cancel"), QStringLiteral("OK")};
        a.defaultButton = 1;
        a.cancelButton = 0;
        a.parent = parent;
        QTimer::singleShot(0, [during] {
            QWidget *alert = QApplication::activeModalWidget();
            if (!alert) {
                ADD_FAILURE() << "no alert";
                return;
            }
            QTest::qWaitForWindowExposed(alert);
            during(alert);
            // Whatever happened, the alert does not wait for a user.
            QTimer::singleShot(0, alert, [alert] {
                if (alert->isVisible()) {
                    ADD_FAILURE() << "the alert is still up";
                    alert->close();
                }
            });
        });
        return seams::defaultAlerts().show(a);
    }
    std::unique_ptr<QWidget> document, palette, other;
};

TEST_F(ModalFocus, AnAlertOverTheDocumentTakesTheKeysFromTheWindowsItBlocks)
{
    // The window system hands the activation to the palette or the
    // document, both blocked by the alert: the alert takes it back, and
    // Return and Escape answer it.
    struct Case {
        const char *given;
        QWidget *window;
        Qt::Key key;
        int answer;
    };
    for (const Case &c : {Case{"the palette", palette.get(), Qt::Key_Return, 1},
                          Case{"the document", document.get(), Qt::Key_Escape, 0}}) {
        SCOPED_TRACE(c.given);
        const int answer = alertWhile(document.get(), [&](QWidget *alert) {
            activate(c.window);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == alert; }, 2000));
            typed(c.key);
        });
        EXPECT_EQ(answer, c.answer);
        activate(palette.get());
    }
}

TEST_F(ModalFocus, AWindowTheAlertDoesNotBlockKeepsTheActivation)
{
    const int answer = alertWhile(document.get(), [&](QWidget *alert) {
        activate(other.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == other.get(); }, 2000));
        QTest::qWait(100);
        EXPECT_EQ(QApplication::activeWindow(), other.get());
        EXPECT_EQ(modalfocus::blockerOf(other->windowHandle()), nullptr);
        EXPECT_EQ(modalfocus::blockerOf(palette->windowHandle()), alert->windowHandle());
        activate(alert);
        typed(Qt::Key_Return);
    });
    EXPECT_EQ(answer, 1);
}

TEST_F(ModalFocus, AnAlertOfTheWholeProgramBlocksEveryOtherWindow)
{
    const int answer = alertWhile(nullptr, [&](QWidget *alert) {
        activate(other.get());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == alert; }, 2000));
        typed(Qt::Key_Return);
    });
    EXPECT_EQ(answer, 1);
}

} // namespace
