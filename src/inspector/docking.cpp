#include "docking.h"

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
            // The new width counts in the clamp below.
            const int grow = document.content.width() - pal.content.width();
            pal.content.setWidth(document.content.width());
            pal.outer.setWidth(pal.outer.width() + grow);
            p.width = document.content.width();
        }
    } else {
        return p;
    }
    const int maxTop = available.height() - winRect(pal, QStringLiteral("height")) + kAllowance + available.y();
    if (maxTop < top)
        top = maxTop;
    const int maxLeft = available.width() - winRect(pal, QStringLiteral("width")) + kAllowance + available.x();
    if (maxLeft < left)
        left = maxLeft;
    p.moves = true;
    p.content = QPoint(left, top);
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
