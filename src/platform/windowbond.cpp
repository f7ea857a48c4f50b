#include "windowbond.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace windowbond {

bool rebindInPlace(QWindow *window, QWindow *parent)
{
#if QT_CONFIG(xcb)
    if (!window || !parent || !window->handle() || !parent->handle())
        return false;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Qt's own record, which it writes again whenever it maps the window.
    window->setTransientParent(parent);
    const auto to = static_cast<xcb_window_t>(parent->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &to);
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(parent);
    return false;
#endif
}

} // namespace windowbond
