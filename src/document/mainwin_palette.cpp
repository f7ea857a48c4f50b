// The document window and the attributes palette: making the palette,
// binding it to the window that comes forward, moving it along with its
// document, handing it on when its document closes or is minimized, hiding
// it around dialogs and closing it with the last document.

#include "mainwin.h"

#include "app/app.h"
#include "inspector/attrwin.h"
#include "settings/settingsclass.h"
#include "platform/windowbond.h"
#include "platform/windowregister.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

namespace {

// Bring All to Front raises each of the program's windows, and some window
// managers (xfwm4) take every raise for an activation: the focus goes round
// the documents raised before it comes back to the one in front. Were the
// palette to follow each of those, it would be bound to documents on their
// way through, and the window manager, working through the bonds late,
// would bring such a document back up over the one in front. While the
// activations come, the palette stays with the document in front; when the
// user presses a key or a button, or once none has come for a second, it
// goes to the document that is active then.
class RaiseHold : public QObject {
public:
    static RaiseHold &instance()
    {
        static auto *hold = new RaiseHold; // lives until exit
        return *hold;
    }
    void start(mainWin *front)
    {
        m_front = front;
        m_quiet.start();
        qApp->installEventFilter(this);
    }
    bool holds(const mainWin *w) const { return m_front && m_front != w; }
    void seen() { m_quiet.start(); }
    void end()
    {
        if (!m_front)
            return;
        m_front = nullptr;
        m_quiet.stop();
        qApp->removeEventFilter(this);
        if (auto *active = qobject_cast<mainWin *>(QApplication::activeWindow())) {
            WindowRegister::instance().bringToFront(active);
            active->Event_Activate();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::ShortcutOverride:
            end();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    RaiseHold()
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(1000);
        connect(&m_quiet, &QTimer::timeout, this, [this] { end(); });
    }
    QPointer<mainWin> m_front;
    QTimer m_quiet;
};

// A window manager minimizes the windows of a "minimize all" (or of quick
// clicks on a task bar) one after another, and Qt hears of each a moment
// after it is made: as the document in front goes down, the next one may be
// on its way down too. Brought forward then, it would be brought back by
// the manager, which takes the activation of a minimized window for a
// restore. The palette leaves the screen at once, and the hand-over waits
// until no document has gone down for a moment and the manager has dealt
// with what it was asked; the document it then shows in front comes
// forward with the palette. Activations meanwhile are left to that
// decision.
class HandOver : public QObject {
public:
    static HandOver &instance()
    {
        static auto *handOver = new HandOver; // lives until exit
        return *handOver;
    }
    void start() { m_quiet.start(); }
    bool pending() const { return m_quiet.isActive(); }

private:
    HandOver()
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(150);
        connect(&m_quiet, &QTimer::timeout, this, [this] { settle(); });
    }
    void settle()
    {
        App &a = app();
        if (a.isQuitting)
            return;
        if (a.inWork) {
            m_quiet.start();
            return;
        }
        windowbond::syncWithManager();
        attrWin *p = a.attributes;
        mainWin *front = mainWin::firstOnScreen(nullptr);
        if (!front) {
            // Every document is down: the palette waits off the screen for
            // one to come back.
            a.activeMainWin = nullptr;
            if (p)
                p->hide();
            return;
        }
        a.activeMainWin = nullptr;
        front->bringForwardOnOwn();
    }
    QTimer m_quiet;
};

} // namespace

bool mainWin::handOverPending()
{
    return HandOver::instance().pending();
}

void mainWin::holdPaletteWhileRaising()
{
    RaiseHold::instance().start(this);
}

bool mainWin::activationHeld()
{
    RaiseHold &hold = RaiseHold::instance();
    if (!hold.holds(this))
        return false;
    hold.seen();
    return true;
}

void mainWin::showAttributes()
{
    App &a = app();
    if (!a.attributes) {
        auto *p = new attrWin;
        a.attributes = p;
        p->bind(this);
        // Filled first: the placing measures the palette at its height for
        // this window's selection.
        p->setInfo(false);
        const QString side = settings().snap;
        a.placeAttrWin(this, side);
        if (side.compare(u"bottom", Qt::CaseInsensitive) == 0)
            p->placeContent(p->geometry().topLeft(), width());
        // A new palette shows, also while a document is being opened.
        p->show();
        return;
    }
    // A docked palette moves beside this window. It is not hidden for the
    // move: taking a window off the screen and back makes it flicker, and
    // the window manager may place it anew.
    attrWin *p = a.attributes;
    a.placeAttrWin(this, p->snapped);
    p->setInfo(false);
    if (!a.inWork)
        p->showOnScreen();
}

void mainWin::attrHideShow(bool visible)
{
    if (attrWin *p = app().attributes) {
        if (visible)
            p->showAgain();
        else
            p->hide();
    }
}

void mainWin::paletteFollowActivation()
{
    attrWin *p = app().attributes;
    if (!p)
        return;
    app().placeAttrWin(this, p->snapped);
    p->setInfo(false);
    p->showOnScreen();
}

void mainWin::paletteFollowWindow()
{
    // Only the palette's own document takes it along; a window moved in
    // the background leaves it where it is, bound to its document. It does
    // so also while another document opens: a window manager frames a
    // window when it likes, and the palette placed beside this one before
    // then was placed beside a frame that was only guessed.
    attrWin *p = app().attributes;
    if (!p || p->wRef() != this || !isVisible())
        return;
    app().placeAttrWin(this, p->snapped);
}

void mainWin::paletteCloseWithLastDocument()
{
    attrWin *p = app().attributes;
    if (!p)
        return;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (w != this && w->isVisible())
            return;
    p->close();
}

onscreen::Facts mainWin::screenFacts(bool askManager) const
{
    onscreen::Facts f;
    f.open = !m_closed;
    f.shown = isVisible();
    f.minimized = isMinimized();
    if (askManager)
        f.manager = windowbond::managerView(windowHandle());
    return f;
}

bool mainWin::onScreen(bool thisWorkspace) const
{
    const onscreen::Facts f = screenFacts();
    return thisWorkspace ? onscreen::onWorkspace(f, windowbond::currentDesktop()) : onscreen::onView(f);
}

namespace {

// The window manager's word on the documents of a list, asked of the
// window system.
class ManagerOfMaps : public onscreen::Manager {
public:
    explicit ManagerOfMaps(const QList<mainWin *> &maps) : m_maps(maps) {}
    onscreen::ManagerView view(int window) const override
    {
        return windowbond::managerView(m_maps.at(window)->windowHandle());
    }
    std::optional<quint32> currentDesktop() const override { return windowbond::currentDesktop(); }

private:
    const QList<mainWin *> &m_maps;
};

} // namespace

mainWin *mainWin::firstOnScreen(const mainWin *skip)
{
    QList<mainWin *> maps;
    QList<onscreen::Facts> facts;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document)) {
        if (auto *d = qobject_cast<mainWin *>(w); d && d != skip) {
            maps << d;
            facts << d->screenFacts(false);
        }
    }
    const int at = onscreen::firstOnScreen(facts, ManagerOfMaps(maps));
    return at < 0 ? nullptr : maps.at(at);
}

mainWin *mainWin::nextInFront() const
{
    return firstOnScreen(this);
}

void mainWin::paletteLeaveFront()
{
    // Many window managers give the focus to no window, or to any, when the
    // window in front closes or is minimized: the program brings the next
    // document forward itself, and the palette goes over to it at once,
    // before the activation the window manager may never send. Only the
    // document in front hands it on; a quit closes every document anyway.
    App &a = app();
    attrWin *p = a.attributes;
    if (a.isQuitting || a.inWork || (a.activeMainWin != this && (!p || p->wRef() != this)))
        return;
    if (a.activeMainWin == this)
        a.activeMainWin = nullptr;
    mainWin *next = nextInFront();
    if (!next) {
        // Only minimized documents are left (a closed last one closes the
        // palette): the palette waits off the screen for one to come back.
        if (p)
            p->hide();
        return;
    }
    next->bringForwardOnOwn();
}

void mainWin::paletteWentDown()
{
    App &a = app();
    attrWin *p = a.attributes;
    if (a.isQuitting || a.inWork)
        return;
    // A document behind the one in front leaves nothing to hand over, but
    // one that goes down while a hand-over waits puts it off.
    const bool inFront = a.activeMainWin == this || (p && p->wRef() == this);
    if (!onscreen::handsOver(inFront, HandOver::instance().pending()))
        return;
    if (a.activeMainWin == this)
        a.activeMainWin = nullptr;
    if (p && p->wRef() == this)
        p->hide();
    HandOver::instance().start();
}

void mainWin::paletteBackFromMinimized()
{
    // With no document in front, the one brought back is: the window
    // manager may not activate it, and the palette comes back beside it.
    App &a = app();
    if (a.activeMainWin || a.isQuitting || a.inWork
        || !onscreen::comesForward(HandOver::instance().pending(), [this] { return screenFacts(); }))
        return;
    bringForwardOnOwn();
}

void mainWin::bringForwardOnOwn()
{
    WindowRegister::instance().bringToFront(this);
    raise();
    QPointer<mainWin> self(this);
    windowbond::activateOnOwn(windowHandle(), [self] {
        if (self)
            self->paletteSentBackDown();
    });
    Event_Activate();
}

void mainWin::paletteSentBackDown()
{
    // The window manager minimized this document as the program brought it
    // forward, and brought it back for that: it goes down again, and the
    // palette is handed on as after any minimize.
    App &a = app();
    if (a.isQuitting || m_closed || !isVisible())
        return;
    windowbond::askToMinimize(windowHandle());
    if (a.activeMainWin == this)
        a.activeMainWin = nullptr;
    if (attrWin *p = a.attributes; p && p->wRef() == this)
        p->hide();
    HandOver::instance().start();
}
