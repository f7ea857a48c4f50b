#include "app/app.h"
#include "app/menubar.h"
#include "platform/guardedapplication.h"
#include "platform/stringstable.h"

#include <QApplication>
#include <QIcon>

#include "app/resources.h"

int main(int argc, char **argv)
{
    GuardedApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentar"));
    QApplication::setOrganizationName(QStringLiteral("Zentar"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(ZENTAR_VERSION_MAJOR)
                                            .arg(ZENTAR_VERSION_MINOR)
                                            .arg(ZENTAR_VERSION_FIX));
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(withMask(zIcon(), zIconMask()))));
    // Quit is a command of its own; the last window closing does not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    stringstable::loadForSystemLocale();

    App::InitFileTypes();
    App application;
    defaultMenubar &bar = defaultMenubar::instance();
    MenuModel::setApplicationMenuBar(&bar);
    application.ApplicationAddMenuHandlers(bar);

    // Paths on the command line are documents handed to the program.
    QStringList documents = QApplication::arguments().mid(1);
    application.start(documents);

    // App.Event_Close when the event loop ends; the end of the session and
    // SIGTERM, SIGHUP and SIGINT quit without asking.
    application.watchProgramEnd();
    return QApplication::exec();
}
