// Test entry: the program's application object on the offscreen platform,
// English locale.
#include "platform/guardedapplication.h"

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);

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
