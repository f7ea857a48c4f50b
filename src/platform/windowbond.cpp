#include "windowbond.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>

namespace windowbond {

#if QT_CONFIG(xcb)
namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// A property's value as bytes (at most 4 KiB of it); empty when it is unset.
QByteArray property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr);
    QByteArray out;
    if (r && r->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(r);
        if (length > 0)
            out = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), length);
    }
    std::free(r);
    return out;
}

// The window a property names, as window managers set it; none when unset.
xcb_window_t windowIn(const QByteArray &value)
{
    xcb_window_t w = XCB_WINDOW_NONE;
    if (value.size() >= int(sizeof w))
        std::memcpy(&w, value.constData(), sizeof w);
    return w;
}

} // namespace
#endif

bool rebindInPlace(QWindow *window, QWindow *parent)
{
#if QT_CONFIG(xcb)
    if (!window || !parent || !window->handle() || !parent->handle())
        return false;
    xcb_connection_t *connection = x11Connection();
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

bool followsBondInPlace()
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c)
        return true;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return true;
    // The manager names itself on its check window, which names itself too
    // while the manager runs (a check window left by one that has ended
    // does not).
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = windowIn(property(c, screen->root, check, XCB_ATOM_WINDOW));
    if (wm == XCB_WINDOW_NONE || windowIn(property(c, wm, check, XCB_ATOM_WINDOW)) != wm)
        return true;
    const QByteArray name = property(c, wm, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
    return !name.startsWith("IceWM");
#else
    return true;
#endif
}

#if QT_CONFIG(xcb)
namespace {

// WM_STATE's first word: 0 Withdrawn (also when the window has none), 1
// Normal, 3 Iconic.
quint32 wmStateOf(xcb_connection_t *c, QWindow *window)
{
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const QByteArray state = property(c, static_cast<xcb_window_t>(window->winId()), wmState, wmState);
    quint32 value = 0;
    if (state.size() >= 4)
        std::memcpy(&value, state.constData(), 4);
    return value;
}

} // namespace
#endif

void waitUntilReleased(QWindow *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) {
        if (wmStateOf(c, window) == 0)
            return;
        QThread::msleep(5);
    }
#else
    Q_UNUSED(window);
#endif
}

std::optional<bool> minimizedByManager(QWindow *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return std::nullopt;
    return wmStateOf(c, window) == 3;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

std::optional<quint32> desktopOf(QWindow *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return std::nullopt;
    const QByteArray value =
        property(c, static_cast<xcb_window_t>(window->winId()), atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL);
    quint32 desktop = 0;
    if (value.size() < 4)
        return std::nullopt;
    std::memcpy(&desktop, value.constData(), 4);
    // 0xFFFFFFFF: on every workspace.
    if (desktop == 0xFFFFFFFFu)
        return std::nullopt;
    return desktop;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

void moveToDesktop(QWindow *window, quint32 desktop)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return;
    const auto w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t name = atom(c, "_NET_WM_DESKTOP");
    if (!window->isVisible()) {
        // Read by the window manager as it takes the window on.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, XCB_ATOM_CARDINAL, 32, 1, &desktop);
        xcb_flush(c);
        return;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = w;
    message.type = name;
    message.data.data32[0] = desktop;
    message.data.data32[1] = 1; // asked for by the program
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
#else
    Q_UNUSED(window);
    Q_UNUSED(desktop);
#endif
}

} // namespace windowbond
