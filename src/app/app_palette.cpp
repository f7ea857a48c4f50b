// The application's part in docking the attributes palette: measuring
// windows, placing the palette beside a document window, and deciding
// where a palette the user moved docks. The rules are docking.h's; this
// file reads and sets the real windows.

#include "app.h"

#include "document/mainwin.h"
#include "inspector/attrwin.h"
#include "inspector/docking.h"
#include "platform/seams.h"

#include <QMargins>

namespace {

docking::Frame frameOf(const QWidget *w)
{
    docking::Frame f;
    f.content = w->geometry();
    f.outer = w->frameGeometry();
    // While the window manager frames a window, Qt may measure the frame
    // before it has its size (1 x 1 pixel): a frame that does not enclose
    // the window is none yet.
    if (!f.outer.contains(f.content))
        f.outer = f.content;
    f.visible = w->isVisible();
    return f;
}

// A document window's bounds. Until the window system has framed a window
// Qt knows nothing of its frame; the document placed then (a new one, shown
// a moment ago) is taken to have the frame it will get, with the frame's
// corner where the window was put, so that the palette placed beside it
// already allows for both title bars.
docking::Frame documentFrame(const mainWin *w)
{
    docking::Frame f = frameOf(w);
    if (f.outer != f.content)
        return f;
    const QMargins m = w->frameMargins();
    f.outer = QRect(w->pos(), w->size().grownBy(m));
    f.content = QRect(w->pos() + QPoint(m.left(), m.top()), w->size());
    return f;
}

// The palette's bounds. Until a window has been shown the window system
// has not framed it; a palette not yet framed is taken to get the frame its
// document has, so that its first placement already allows for its title bar.
docking::Frame paletteFrame(const QWidget *palette, const docking::Frame &document)
{
    docking::Frame f = frameOf(palette);
    if (f.outer == f.content && document.outer != document.content) {
        const QMargins m(document.content.left() - document.outer.left(),
                         document.content.top() - document.outer.top(),
                         document.outer.right() - document.content.right(),
                         document.outer.bottom() - document.content.bottom());
        f.outer = f.content.marginsAdded(m);
    }
    return f;
}

// The screen area the palette is kept in: that of the screen the document
// lies on. (Keeping it on the first screen would pull a palette away from a
// document on another screen.)
QRect availableFor(const docking::Frame &document)
{
    return seams::system().screenRect(document.outer.center());
}

} // namespace

int App::winRect(const QWidget *w, const QString &which)
{
    return w ? docking::winRect(frameOf(w), which) : 0;
}

void App::placeAttrWin(mainWin *w, const QString &side)
{
    attrWin *p = attributes;
    if (!p || !w)
        return;
    // A window manager minimizes the palette along with its document, and
    // brings back a minimized window that is moved, together with the
    // window it floats above: a palette minimized so is taken off the
    // screen before it moves, and comes back bound to this document.
    const bool comesBack = !w->isMinimized() && p->takeOffIfDown();
    const docking::Frame document = documentFrame(w);
    const docking::Placement at =
        docking::place(document, paletteFrame(p, document), side, p->snappedWidth, availableFor(document));
    if (at.moves) {
        p->placeContent(at.content, at.width);
        if (p->isVisible())
            p->show();
    }
    p->snapped = side;
    p->bind(w);
    if (comesBack)
        p->showOnScreen();
}

void App::moveAttrWin(mainWin *w)
{
    attrWin *p = attributes;
    if (!p || !w)
        return;
    const docking::Snap snap = docking::decide(documentFrame(w), frameOf(p));
    if (snap.side == u"right") {
        placeAttrWin(w, snap.side);
    } else if (snap.side == u"bottom") {
        p->snappedWidth = snap.followWidth;
        placeAttrWin(w, snap.side);
    } else {
        p->snapped = snap.side;
    }
    p->bind(w);
}
