#include "docking.h"

#include <algorithm>

namespace docking {

namespace {

bool is(const QString &a, const char16_t *b)
{
    return a.compare(QStringView(b), Qt::CaseInsensitive) == 0;
}

// QRect's right and bottom are the last pixel inside; the outer edges here
// are the first pixel outside, as a window system's bounds give them.
int outerRight(const Frame &w) { return w.outer.x() + w.outer.width(); }
int outerBottom(const Frame &w) { return w.outer.y() + w.outer.height(); }

} // namespace

int winRect(const Frame &w, const QString &which)
{
    if (is(which, u"top"))
        return w.outer.y();
    if (is(which, u"bottom"))
        return w.visible ? outerBottom(w) : w.content.y() + w.content.height();
    if (is(which, u"left"))
        return w.outer.x();
    if (is(which, u"right"))
        return outerRight(w);
    if (is(which, u"width"))
        return w.outer.width();
    if (is(which, u"height"))
        return w.visible ? w.outer.height() : w.content.y() + w.content.height() - w.outer.y();
    if (is(which, u"titlebar"))
        return w.content.y() - w.outer.y();
    return 0;
}

Placement place(const Frame &document, const Frame &palette, const QString &side, bool followWidth,
                const QRect &available)
{
    Placement p;
    Frame pal = palette;
    int top = 0;
    int left = 0;
    if (is(side, u"right")) {
        top = winRect(document, QStringLiteral("top")) + winRect(pal, QStringLiteral("titlebar")) + kOffset;
        left = winRect(document, QStringLiteral("right")) + kGap;
    } else if (is(side, u"bottom")) {
        top = winRect(document, QStringLiteral("bottom")) + winRect(pal, QStringLiteral("titlebar")) + kGap;
        left = document.content.x();
        if (followWidth) {
            // The new width counts in the fitting below.
            const int grow = document.content.width() - pal.content.width();
            pal.content.setWidth(document.content.width());
            pal.outer.setWidth(pal.outer.width() + grow);
            p.width = document.content.width();
        }
    } else {
        return p;
    }
    // Pulled back onto the document where the screen's free area ends:
    // the content's top-left at most 10 pixels past where the palette's
    // outer size would end at that area's bottom and right edges. With the
    // title bar (and the left border) taking those 10 pixels, the frame
    // lies on the area as it is.
    const int clampTop = available.y() + available.height() - winRect(pal, QStringLiteral("height")) + kAllowance;
    if (clampTop < top)
        top = clampTop;
    const int clampLeft = available.x() + available.width() - winRect(pal, QStringLiteral("width")) + kAllowance;
    if (clampLeft < left)
        left = clampLeft;
    // Whatever of the frame still lies off the free area is pulled onto
    // it; where the palette is larger than the area, its own title bar
    // stays on it.
    const QPoint corner(pal.content.x() - pal.outer.x(), winRect(pal, QStringLiteral("titlebar")));
    QRect frame(QPoint(left, top) - corner,
                QSize(winRect(pal, QStringLiteral("width")), winRect(pal, QStringLiteral("height"))));
    const int maxLeft = available.x() + available.width() - frame.width();
    const int maxTop = available.y() + available.height() - frame.height();
    frame.moveLeft(std::max(std::min(frame.left(), maxLeft), available.x()));
    frame.moveTop(std::max(std::min(frame.top(), maxTop), available.y()));
    // Pulled onto the document, it must leave the document's title bar
    // free, with its buttons: it goes just below that bar, or, where it
    // would run off the screen there, just above it.
    const QRect titleBar(document.outer.topLeft(),
                         QSize(document.outer.width(), winRect(document, QStringLiteral("titlebar"))));
    if (frame.intersects(titleBar)) {
        if (titleBar.y() + titleBar.height() <= maxTop)
            frame.moveTop(titleBar.y() + titleBar.height());
        else if (titleBar.y() - frame.height() >= available.y())
            frame.moveTop(titleBar.y() - frame.height());
    }
    p.moves = true;
    p.content = frame.topLeft() + corner;
    return p;
}

Snap decide(const Frame &document, const Frame &palette)
{
    const int T = kTolerance;
    const int O = kOffset;
    const int pTop = palette.outer.y();
    const int pLeft = palette.outer.x();
    const int dTop = winRect(document, QStringLiteral("top"));
    const int dRight = winRect(document, QStringLiteral("right"));
    const int dBottom = winRect(document, QStringLiteral("bottom"));
    const int dLeft = winRect(document, QStringLiteral("left"));
    Snap s;
    if (dTop - T + O < pTop && pTop < dTop + T + O && dRight - T + kGap < pLeft && pLeft < dRight + T + kGap) {
        s.side = QStringLiteral("right");
    } else if (dBottom - T + kGap + O < pTop && pTop < dBottom + T + kGap + O && dLeft - T < pLeft
               && pLeft < dLeft + T) {
        s.side = QStringLiteral("bottom");
        const int pRight = winRect(palette, QStringLiteral("right"));
        s.followWidth = dRight - T < pRight && pRight < dRight + T;
    } else {
        s.side = QStringLiteral("false");
    }
    return s;
}

} // namespace docking
