// The document window and the attributes palette: making the palette,
// binding it to the window that comes forward, moving it along with its
// document, hiding it around dialogs and closing it with the last document.

#include "mainwin.h"

#include "app/app.h"
#include "inspector/attrwin.h"
#include "settings/settingsclass.h"
#include "platform/windowregister.h"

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
        p->show();
}

void mainWin::attrHideShow(bool visible)
{
    if (attrWin *p = app().attributes)
        p->setVisible(visible);
}

void mainWin::paletteFollowActivation()
{
    attrWin *p = app().attributes;
    if (!p)
        return;
    app().placeAttrWin(this, p->snapped);
    p->setInfo(false);
    p->show();
}

void mainWin::paletteFollowWindow()
{
    // Only the palette's own document takes it along; a window moved in
    // the background leaves it where it is, bound to its document.
    attrWin *p = app().attributes;
    if (!p || p->wRef() != this || !isVisible() || app().inWork)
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
