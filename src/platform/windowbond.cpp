#include "windowbond.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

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
    // Atoms stay what they are for the connection's life: each is asked
    // for once.
    static xcb_connection_t *known = nullptr;
    static QHash<QByteArray, xcb_atom_t> atoms;
    if (known != c) {
        atoms.clear();
        known = c;
    }
    const QByteArray key(name);
    if (const auto it = atoms.constFind(key); it != atoms.constEnd())
        return *it;
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    if (a != XCB_ATOM_NONE)
        atoms.insert(key, a);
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

// The window manager's check window, on which it names itself; none when
// no manager runs. The check window names itself too while its manager
// runs (one left by a manager that has ended does not).
xcb_window_t managerCheckWindow(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = windowIn(property(c, screen->root, check, XCB_ATOM_WINDOW));
    if (wm == XCB_WINDOW_NONE || windowIn(property(c, wm, check, XCB_ATOM_WINDOW)) != wm)
        return XCB_WINDOW_NONE;
    return wm;
}

const xcb_screen_t *firstScreen(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// A request to the window manager about window, sent as the window
// manager's conventions ask: a message to the root window.
void askManager(xcb_connection_t *c, const xcb_screen_t *screen, xcb_window_t window, xcb_atom_t type,
                std::initializer_list<quint32> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int at = 0;
    for (quint32 value : data)
        message.data.data32[at++] = value;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

// A small window of our own that is never shown, to ask the window manager
// a request it answers in turn: an estimate of the frame a window would
// get (_NET_REQUEST_FRAME_EXTENTS), which it writes on the window as it
// comes to the request, after every request before it. The estimate is
// taken away as the request goes, so that the answer is a change.
xcb_window_t makeProbe(xcb_connection_t *c, const xcb_screen_t *screen)
{
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    return probe;
}

void askForAnswer(xcb_connection_t *c, const xcb_screen_t *screen, xcb_window_t probe)
{
    xcb_delete_property(c, probe, atom(c, "_NET_FRAME_EXTENTS"));
    askManager(c, screen, probe, atom(c, "_NET_REQUEST_FRAME_EXTENTS"), {});
}

// A CARDINAL property's first value; none when unset.
std::optional<quint32> cardinal(xcb_connection_t *c, xcb_window_t w, const char *name)
{
    const QByteArray value = property(c, w, atom(c, name), XCB_ATOM_CARDINAL);
    if (value.size() < 4)
        return std::nullopt;
    quint32 n = 0;
    std::memcpy(&n, value.constData(), 4);
    return n;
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
    const xcb_screen_t *screen = firstScreen(c);
    if (!screen)
        return true;
    const xcb_window_t wm = managerCheckWindow(c, screen);
    if (wm == XCB_WINDOW_NONE)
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

void waitUntilShown(const QList<QWindow *> &windows)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) {
        const bool shown = std::all_of(windows.begin(), windows.end(), [c](QWindow *w) {
            return !w || !w->handle() || wmStateOf(c, w) == 1;
        });
        if (shown)
            return;
        QThread::msleep(5);
    }
#else
    Q_UNUSED(windows);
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
    const std::optional<quint32> desktop =
        cardinal(c, static_cast<xcb_window_t>(window->winId()), "_NET_WM_DESKTOP");
    // 0xFFFFFFFF: on every workspace.
    if (desktop == 0xFFFFFFFFu)
        return std::nullopt;
    return desktop;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

#if QT_CONFIG(xcb)
namespace {

// Reads the requests to minimize and to activate windows that reach the
// window manager, on a connection of its own: such a request is a message
// to the root window, which every client that listens there gets along
// with the manager, in the order the manager gets them. The program's own
// windows are watched for the manager writing their WM_STATE.
class RequestWatch {
public:
    static RequestWatch *instance(xcb_connection_t *qtConnection)
    {
        static RequestWatch *watch = nullptr; // lives until exit
        static bool tried = false;
        if (!tried && qtConnection) {
            tried = true;
            auto *made = new RequestWatch;
            if (made->open(qtConnection))
                watch = made;
            else
                delete made;
        }
        return watch;
    }

    // Takes in every request that reached the server before this call.
    void catchUp()
    {
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        read();
    }

    void watch(xcb_window_t window)
    {
        if (m_watched.contains(window))
            return;
        m_watched.insert(window);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
    }

    onscreen::ManagerRequests requests;
    std::function<void(quint64)> restored;  // a window the program's own activation brought back
    QElapsedTimer clock;

private:
    ~RequestWatch()
    {
        delete m_notifier;
        if (m_c)
            xcb_disconnect(m_c);
    }

    bool open(xcb_connection_t *qtConnection)
    {
        // The same server as Qt's: the display Qt was started on.
        const QByteArray display = qgetenv("DISPLAY");
        m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        const xcb_screen_t *ours = m_c && !xcb_connection_has_error(m_c) ? firstScreen(m_c) : nullptr;
        const xcb_screen_t *qts = firstScreen(qtConnection);
        if (!ours || !qts || ours->root != qts->root)
            return false;
        const quint32 mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, ours->root, XCB_CW_EVENT_MASK, &mask);
        // Atoms are the server's: the same on every connection.
        m_changeState = atom(qtConnection, "WM_CHANGE_STATE");
        m_activate = atom(qtConnection, "_NET_ACTIVE_WINDOW");
        m_wmState = atom(qtConnection, "WM_STATE");
        clock.start();
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier, [this] { read(); });
        xcb_flush(m_c);
        return true;
    }

    void read()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
            take(event);
            std::free(event);
        }
        // The display has gone: nothing more comes.
        if (xcb_connection_has_error(m_c))
            m_notifier->setEnabled(false);
    }

    void take(const xcb_generic_event_t *event)
    {
        const qint64 now = clock.elapsed();
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (message->format != 32)
                break;
            if (message->type == m_changeState && message->data.data32[0] == 3 /* IconicState */)
                requests.minimizeAsked(message->window, now);
            else if (message->type == m_activate && requests.activationAsked(message->window, now) && restored)
                restored(message->window);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->atom == m_wmState)
                requests.stateWritten(change->window);
            break;
        }
        default:
            break;
        }
    }

    RequestWatch() = default;
    xcb_connection_t *m_c = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QSet<xcb_window_t> m_watched;
    xcb_atom_t m_changeState = XCB_ATOM_NONE;
    xcb_atom_t m_activate = XCB_ATOM_NONE;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
};

} // namespace
#endif

namespace {
ManagerWord *g_managerWord = nullptr;
} // namespace

ManagerWord *setManagerWord(ManagerWord *word)
{
    return std::exchange(g_managerWord, word);
}

onscreen::ManagerView managerView(QWindow *window)
{
    if (g_managerWord)
        return g_managerWord->view(window);
    onscreen::ManagerView view;
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return view;
    // The requests that reached the manager so far are taken in first: a
    // minimize that comes after the view below is one the view cannot show.
    RequestWatch *watch = RequestWatch::instance(c);
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (watch) {
        watch->watch(id);
        watch->catchUp();
        watch->requests.viewTaken(id);
    }
    using State = onscreen::ManagerView::State;
    switch (wmStateOf(c, window)) {
    case 1: view.state = State::Normal; break;
    case 3: view.state = State::Iconic; break;
    default: view.state = State::Withdrawn; break;
    }
    const QByteArray states =
        property(c, static_cast<xcb_window_t>(window->winId()), atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM);
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    for (qsizetype at = 0; at + 4 <= states.size(); at += 4) {
        xcb_atom_t a = XCB_ATOM_NONE;
        std::memcpy(&a, states.constData() + at, 4);
        if (a == hidden && a != XCB_ATOM_NONE)
            view.hidden = true;
    }
    view.desktop = desktopOf(window);
    if (watch) {
        watch->catchUp();
        view.minimizeAsked = watch->requests.minimizePending(id, watch->clock.elapsed());
    }
#else
    Q_UNUSED(window);
#endif
    return view;
}

std::optional<quint32> currentDesktop()
{
    if (g_managerWord)
        return g_managerWord->currentDesktop();
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c)
        return std::nullopt;
    const xcb_screen_t *screen = firstScreen(c);
    if (!screen)
        return std::nullopt;
    return cardinal(c, screen->root, "_NET_CURRENT_DESKTOP");
#else
    return std::nullopt;
#endif
}

void syncWithManager()
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    const xcb_screen_t *screen = firstScreen(c);
    if (!screen)
        return;
    const xcb_window_t wm = managerCheckWindow(c, screen);
    if (wm == XCB_WINDOW_NONE)
        return;
    // Asked of a probe window (askForAnswer).
    enum class Answers { NotKnown, Doubtful, Yes, No };
    static xcb_connection_t *probeConnection = nullptr;
    static xcb_window_t probe = XCB_WINDOW_NONE;
    static xcb_window_t askedOf = XCB_WINDOW_NONE;
    static Answers answers = Answers::NotKnown;
    if (probeConnection != c) {
        probeConnection = c;
        probe = makeProbe(c, screen);
        askedOf = XCB_WINDOW_NONE;
    }
    if (askedOf != wm) {
        askedOf = wm;
        answers = Answers::NotKnown;
    }
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (answers == Answers::Doubtful) {
        // The last request went unanswered in time: a manager that answers
        // has answered it since.
        answers = property(c, probe, extents, XCB_ATOM_CARDINAL).isEmpty() ? Answers::No : Answers::Yes;
    }
    if (answers == Answers::No)
        return;
    askForAnswer(c, screen, probe);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 250) {
        if (!property(c, probe, extents, XCB_ATOM_CARDINAL).isEmpty()) {
            answers = Answers::Yes;
            return;
        }
        QThread::msleep(2);
    }
    if (answers == Answers::NotKnown)
        answers = Answers::Doubtful;
#endif
}

DesktopWatch::DesktopWatch(std::function<void(WId)> moved)
    : m_moved(std::move(moved))
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !qApp)
        return;
    m_atom = atom(c, "_NET_WM_DESKTOP");
    qApp->installNativeEventFilter(this);
#endif
}

bool DesktopWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#if QT_CONFIG(xcb)
    if (m_atom == XCB_ATOM_NONE || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->atom == m_atom && change->state == XCB_PROPERTY_NEW_VALUE && m_moved)
        m_moved(WId(change->window));
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}

void activateOnOwn(QWindow *window, std::function<void()> undone)
{
    if (!window)
        return;
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    RequestWatch *watch = window->handle() ? RequestWatch::instance(c) : nullptr;
    if (!watch) {
        window->requestActivate();
        return;
    }
    const auto id = quint64(window->winId());
    watch->requests.expectOwnActivation(id, watch->clock.elapsed());
    watch->restored = [id, undone = std::move(undone)](quint64 window) {
        if (window == id && undone)
            QTimer::singleShot(0, qApp, undone);
    };
    // Qt's activation is on the server when this returns; where it had a
    // minimize before it, the watch has it now.
    window->requestActivate();
    xcb_flush(c);
    watch->catchUp();
#else
    Q_UNUSED(undone);
    window->requestActivate();
#endif
}

bool minimizedSinceLook(QWindow *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    RequestWatch *watch = window && window->handle() ? RequestWatch::instance(c) : nullptr;
    if (!watch)
        return false;
    // A round trip on Qt's connection: what the program asked of the
    // manager is on the server before the watch takes in what came before.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    watch->catchUp();
    return watch->requests.minimizedSinceView(quint64(window->winId()));
#else
    Q_UNUSED(window);
    return false;
#endif
}

void askToMinimize(QWindow *window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->handle())
        return;
    const xcb_screen_t *screen = firstScreen(c);
    if (!screen)
        return;
    askManager(c, screen, static_cast<xcb_window_t>(window->winId()), atom(c, "WM_CHANGE_STATE"),
               {3 /* IconicState */});
#else
    Q_UNUSED(window);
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
    const xcb_screen_t *screen = firstScreen(c);
    if (!screen)
        return;
    askManager(c, screen, w, name, {desktop, 1 /* asked for by the program */});
#else
    Q_UNUSED(window);
    Q_UNUSED(desktop);
#endif
}

} // namespace windowbond
