/*
 * Computes zoom steps, scroll ranges, window sizes, control positions and titles from plain
 * values, with no state kept between calls. Scroll ranges, window fitting, auto-scrolling and
 * control positions all reserve the same kBarRoom strip for a bar, so they must change together.
 */
#include "viewmath.h"

#include "platform/numbers.h"
#include "platform/showntext.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace viewmath {

int zoomInValue(int v)
{
    if (v >= 990)
        return kMaxZoom;
    return (v / 10 + 1) * 10;
}

std::optional<int> zoomOutValue(int v)
{
    // Rounding up first makes both cases step down: 255 gives 26 - 1, so 250, and 250 gives 25 -
    // 1, so 240. A value of 10 gives 0 and thus no result.
    const int w = (int(std::ceil(v / 10.0)) - 1) * 10;
    if (w < kMinZoom)
        return std::nullopt;
    return w;
}

int zoomOfText(const QString &text)
{
    return num::saturate(num::leadingNumber(text));
}

QString zoomText(int zoom)
{
    return QString::number(zoom) + QLatin1Char('%');
}

ScrollSetup scrollSetup(QSize canvas, QSize content, int zoom)
{
    ScrollSetup s;
    // A canvas up to 285 wide fits the 300-pixel minimum window with its bar strip, so its maximum
    // stays 0. A canvas of 600 in a content of 400 gives 215.
    if (canvas.width() >= kMinWindowW - kBarRoom + 1)
        s.hMax = std::max(0, canvas.width() - content.width() + kBarRoom);
    if (canvas.height() >= kMinWindowH - kBarRoom + 1)
        s.vMax = std::max(0, canvas.height() - content.height() + kBarRoom);
    s.lineStep = int(std::ceil(zoom / 100.0));
    s.pageStep = int(std::ceil(zoom / 10.0));
    return s;
}

QPoint newWindowPlace(const std::optional<QPoint> &previousFrame, QSize smallestFrame, const QRect &available)
{
    if (previousFrame) {
        const QPoint next = *previousFrame + QPoint(kCascade, kCascade);
        if (available.contains(QRect(next, smallestFrame)))
            return next;
    }
    return available.topLeft();
}

WindowFit fitWindow(QSize canvas, QPoint topLeft, const QRect &screen)
{
    WindowFit f;
    int maxW = num::addSat(canvas.width(), kBarRoom);
    int maxH = num::addSat(canvas.height(), kBarRoom);
    int w, h;
    if (maxW < kMinWindowW) {
        w = maxW = kMinWindowW;
    } else {
        const int room = screen.x() + screen.width() - topLeft.x() - 335;
        w = room < canvas.width() ? room : maxW;
    }
    if (maxH < kMinWindowH) {
        h = maxH = kMinWindowH;
    } else {
        const int room = screen.y() + screen.height() - topLeft.y() - 45;
        h = room < canvas.height() ? room : maxH;
    }
    // A screen too small for the room keeps the window at its minimum size.
    f.size = QSize(std::max(w, kMinWindowW), std::max(h, kMinWindowH));
    f.maximum = QSize(maxW, maxH);
    return f;
}

QPoint autoScroll(QPoint p, QPoint scroll, QPoint scrollMax, QSize content)
{
    int h = scroll.x();
    int v = scroll.y();
    if (p.x() - h < 10)
        h -= 5;
    if (p.x() - h > content.width() - kBarRoom)
        h += 5;
    if (p.y() - v < 0)
        v -= 5;
    if (p.y() - v > content.height() - kBarRoom)
        v += 5;
    // std::clamp needs an upper bound not below the lower one, hence the max with 0. At scroll 2,
    // a step left gives -3 and ends at 0.
    return QPoint(std::clamp(h, 0, std::max(0, scrollMax.x())),
                  std::clamp(v, 0, std::max(0, scrollMax.y())));
}

Layout layoutFor(QSize c)
{
    Layout l;
    // The 65 is the zoom field's 50 plus the vertical bar's 15: at a width of 400 this bar runs
    // from 50 to 385, where the vertical one starts.
    l.hScroll = QRect(50, c.height() - kBarRoom, c.width() - 65, 16);
    l.vScroll = QRect(c.width() - kBarRoom, 0, 16, c.height() - 14);
    l.zoomVal = QRect(0, c.height() - kBarRoom, 50, 15);
    return l;
}

QString windowTitle(const QString &mapName, const QString &newNum, const QString &codeSrc,
                    const QString &untitledText)
{
    QString name = showntext::shortened(mapName);
    if (name.isEmpty())
        name = QLatin1Char('[') + untitledText + newNum + QLatin1Char(']');
    if (!codeSrc.isEmpty())
        name += QStringLiteral(" (") + showntext::shortened(QFileInfo(codeSrc).fileName()) + QLatin1Char(')');
    return name;
}

QString mapNameFromFile(const QString &fileName)
{
    // The last dot decides: "a.b.png" gives "a.b", and ".png" gives an empty name.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return fileName.left(dot);
}

} // namespace viewmath
