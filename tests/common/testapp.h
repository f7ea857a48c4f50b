#pragma once
// The application object as window tests need it: the program's menu bar
// installed, default settings in memory (no file read or written), Show
// Order unchecked; and the tidying up after window tests.

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "platform/atomicfile.h"
#include "platform/menumodel.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QWidget>

#include <memory>

inline std::unique_ptr<App> makeTestApp()
{
    MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
    auto application = std::make_unique<App>();
    application->settings = std::make_unique<settingsClass>();
    application->settings->setDefaultSettings();
    ObjectShowObjectOrder()->setChecked(false);
    return application;
}

// Opens a file as the system hands it over; answers the document window
// that came with it, or nullptr when none did (the opening failed).
inline mainWin *openDocument(App &application, const QString &path)
{
    const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
    application.Event_OpenDocument(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (!before.contains(w))
            if (auto *m = qobject_cast<mainWin *>(w); m && !m->hasClosed())
                return m;
    return nullptr;
}

// Lets closed windows go and posted events run, and the menus catch up.
inline void flushWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    if (MenuModel *bar = MenuModel::applicationMenuBar())
        bar->enableMenuItems();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every document window a test left open, without the save
// question, and lets them go.
inline void closeDocuments(App &application)
{
    application.inWork = true;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        w->close();
    flushWindows();
    application.inWork = false;
}

// A page written at path as Preview writes one (bytes, replacing whatever
// has the name) and handed to the application as a preview page sent to
// the browser. False when it could not be written.
inline bool sendPreview(App &application, const QString &path, const QByteArray &bytes = "<HTML></HTML>")
{
    auto written = std::make_shared<atomicfile::HeldFile>();
    atomicfile::Options options;
    options.replaceName = true;
    options.held = written.get();
    if (!atomicfile::write(path, {QByteArrayView(bytes)}, nullptr, options))
        return false;
    application.previewSent(path, std::move(written));
    return true;
}
