// Test entry: the program's application object on the offscreen platform,
// English locale.
#include "platform/guardedapplication.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The test runner names a file that GoogleTest keeps while the tests run,
// to tell a program that stopped half-way from one that finished. Once the
// tests have started, the name is taken out of the environment: a test
// that starts this program again as a child must not delete it early.
class ForgetRunningFile : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest &) override { qunsetenv("TEST_PREMATURE_EXIT_FILE"); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetRunningFile);

    // A modal dialog that a test did not answer would wait for a user who
    // never comes: after a while it fails the test and is dismissed.
    QTimer watchdog;
    QPointer<QWidget> seen;
    int seconds = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal != seen) {
            seen = modal;
            seconds = 0;
            return;
        }
        if (++seconds < 20)
            return;
        ADD_FAILURE() << "a modal window nobody answered: " << qPrintable(modal->windowTitle());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        seconds = 0;
    });
    watchdog.start(1000);
    return RUN_ALL_TESTS();
}
