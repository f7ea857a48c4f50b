#pragma once
// What the benchmarks that open pages in real windows share: opening a page
// as the system hands it over, and closing every map window again.

#include "app/app.h"
#include "document/mainwin.h"
#include "platform/windowregister.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QString>
#include <QWidget>

namespace benchwindow {

// Opens the page as the system hands it over; returns the window shown and
// painted, or null when none opened.
inline mainWin *openDocument(App &application, const QString &path)
{
    const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
    application.Event_OpenDocument(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainWin *opened = nullptr;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (!before.contains(w))
            if (auto *m = qobject_cast<mainWin *>(w); m && !m->hasClosed())
                opened = m;
    QCoreApplication::processEvents();
    return opened;
}

// Closes every map window, asking nothing.
inline void closeAllDocuments(App &application)
{
    application.inWork = true;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    application.inWork = false;
}

} // namespace benchwindow
