/*
 * Keeps a list of registered windows, each with a kind, ordered by when they were last activated,
 * and works out the frame margins around a window. Registering a window installs the register as
 * its event filter, so that an activation moves its entry to the front, and showing or hiding it
 * emits changed(). Queries drop entries of destroyed windows first and then scan from the front,
 * which is why the first match is the most recent one. Margins come from Qt's geometry; a caller
 * that needs a window's own frame can have a callback wait for it.
 */
#include "windowregister.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace {

// The margins between a window's frame and its content, as far as Qt knows
// them: none for a window not framed yet.
QMargins knownFrameOf(const QWidget *w)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    // A frame measured while the window manager makes it may not enclose
    // the window yet: none is known then.
    if (!outer.contains(inner))
        return QMargins();
    // With the frame at (100,100) sized 408x634 and the content at (104,130) sized 400x600, this
    // gives left 4, top 30, right 507-503 = 4 and bottom 733-729 = 4. Equal rectangles give null
    // margins, which callers treat as no frame known.
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// Waits on a window's events for the window manager's frame around it.
class FrameWatch : public QObject {
public:
    // The window is also the parent, so a watch that never sees a frame goes with its window.
    FrameWatch(QWidget *window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            switch (event->type()) {
            // A window manager that frames a window moves its content
            // into the frame, or at least tells it where it is.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::WindowActivate:
                if (m_window->isVisible() && !knownFrameOf(m_window).isNull()) {
                    // The filter comes off before the callback runs, so events the callback causes
                    // on the window do not run it a second time. Deletion is deferred because this
                    // object is still handling the event.
                    m_window->removeEventFilter(this);
                    const std::function<void()> then = std::move(m_then);
                    deleteLater();
                    then();
                }
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    std::function<void()> m_then;
};

} // namespace

WindowRegister::WindowRegister(QObject *parent) : QObject(parent) {}

WindowRegister &WindowRegister::instance()
{
    static WindowRegister *reg = new WindowRegister; // lives until exit
    return *reg;
}

void WindowRegister::prune() const
{
    m_entries.removeIf([](const Entry &e) { return e.window.isNull(); });
}

void WindowRegister::add(QWidget *window, Kind kind)
{
    if (!window)
        return;
    prune();
    for (Entry &e : m_entries) {
        // A window already listed keeps its place and only changes kind; a second entry would
        // break the rule of one entry per window.
        if (e.window == window) {
            e.kind = kind;
            Q_EMIT changed();
            return;
        }
    }
    m_entries.prepend({window, kind});
    window->installEventFilter(this);
    // Qt clears guarded pointers before it emits destroyed, so prune() already finds this entry
    // null here.
    connect(window, &QObject::destroyed, this, [this] {
        prune();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void WindowRegister::remove(QWidget *window)
{
    prune();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].window == window) {
            m_entries.removeAt(i);
            window->removeEventFilter(this);
            // Ends the destroyed connection made in add(), so adding the window again does not
            // leave two.
            disconnect(window, nullptr, this, nullptr);
            Q_EMIT changed();
            return;
        }
    }
}

bool WindowRegister::contains(const QWidget *window) const
{
    prune();
    for (const Entry &e : m_entries)
        if (e.window == window)
            return true;
    return false;
}

int WindowRegister::count() const
{
    prune();
    return int(m_entries.size());
}

QWidget *WindowRegister::windowAt(int i) const
{
    prune();
    return i >= 0 && i < m_entries.size() ? m_entries[i].window.data() : nullptr;
}

WindowRegister::Kind WindowRegister::kindAt(int i) const
{
    prune();
    // Dialog also stands for an index out of range, as it does in kindOf() for a window not
    // listed; contains() tells the cases apart.
    return i >= 0 && i < m_entries.size() ? m_entries[i].kind : Kind::Dialog;
}

WindowRegister::Kind WindowRegister::kindOf(const QWidget *window) const
{
    prune();
    for (const Entry &e : m_entries)
        if (e.window == window)
            return e.kind;
    return Kind::Dialog;
}

QList<QWidget *> WindowRegister::windows() const
{
    prune();
    QList<QWidget *> out;
    for (const Entry &e : m_entries)
        out << e.window.data();
    return out;
}

QList<QWidget *> WindowRegister::windows(Kind kind) const
{
    prune();
    QList<QWidget *> out;
    for (const Entry &e : m_entries)
        if (e.kind == kind)
            out << e.window.data();
    return out;
}

QWidget *WindowRegister::frontmost(Kind kind, bool visibleOnly) const
{
    prune();
    // Qt counts a minimized window as visible, so one can be returned even with visibleOnly set.
    for (const Entry &e : m_entries)
        if (e.kind == kind && (!visibleOnly || e.window->isVisible()))
            return e.window.data();
    return nullptr;
}

bool WindowRegister::anyVisible(Kind kind) const
{
    return frontmost(kind, true) != nullptr;
}

void WindowRegister::bringToFront(QWidget *window)
{
    prune();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].window == window) {
            if (i != 0) {
                // Activating C in the order A, B, C gives C, A, B. A window already in front emits
                // nothing.
                m_entries.move(i, 0);
                Q_EMIT changed();
            }
            return;
        }
    }
}

bool WindowRegister::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (auto *w = qobject_cast<QWidget *>(watched))
            bringToFront(w);
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            Q_EMIT changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QMargins WindowRegister::frameMargins(const QWidget *window) const
{
    const QMargins own = knownFrameOf(window);
    if (!own.isNull())
        return own;
    const Kind kind = kindOf(window);
    // Candidates run from the likeliest match to the least: same kind, other registered windows,
    // then any top-level one. Repeats do no harm, since the first known frame is taken.
    QList<QWidget *> others = windows(kind);
    others += windows();
    for (QWidget *w : QApplication::topLevelWidgets())
        others << w;
    for (const QWidget *w : std::as_const(others)) {
        if (w == window || !w->isVisible() || w->isMinimized())
            continue;
        const QMargins frame = knownFrameOf(w);
        if (!frame.isNull())
            return frame;
    }
    // With no frame to copy, only the top margin is estimated, from the style's title bar height.
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
}

void WindowRegister::whenFramed(QWidget *window, std::function<void()> then)
{
    if (!window || !then)
        return;
    // A frame already known runs the callback before this returns; otherwise it runs later, from
    // one of the window's events.
    if (window->isVisible() && !knownFrameOf(window).isNull()) {
        then();
        return;
    }
    new FrameWatch(window, std::move(then));
}
