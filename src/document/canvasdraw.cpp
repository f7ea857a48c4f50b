/*
 * Draws a document's areas over its picture, marks the selected ones, and makes the tool icons.
 * For each area, SHAPE and COORDS go through getTivCoords into a figure whose values are read from
 * index 1: left, top, width and height for a rectangle or circle, x and y pairs for a polygon. The
 * backdrop tints and thinly frames that figure, while the live layer frames it with a thicker pen
 * and adds handles. Both go from the last area to the first, so the first ends up on top. The
 * icons share none of this.
 */
#include "canvasdraw.h"

#include "app/resources.h"
#include "document/model/mapdocument.h"
#include "platform/numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

namespace canvasdraw {

namespace {

// Backdrops beyond this many bytes are not attempted.
constexpr qint64 kMaxBackdropBytes = qint64(1) << 31;

bool isShape(const QString &shape, const char *name)
{
    return shape.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QPolygonF polygonOf(const QList<int> &fig, qreal offset)
{
    QPolygonF poly;
    // Point k sits at indexes 2k-1 and 2k: a list of 7 values gives three points from indexes 1 to
    // 6. A trailing x without its y is dropped, and an empty list gives an empty polygon.
    for (int k = 1; 2 * k < fig.size(); ++k)
        poly << QPointF(fig[2 * k - 1] + offset, fig[2 * k] + offset);
    return poly;
}

// Frames the figure with the painter's pen. A 1-pixel frame lies on the
// figure's outermost pixels, with or without anti-aliasing.
void frameFigure(QPainter &p, const QString &shape, const QList<int> &fig, bool thin)
{
    const bool aa = p.testRenderHint(QPainter::Antialiasing);
    // An anti-aliased 1-pixel line on a whole coordinate would smear over two pixel rows; half a
    // pixel more centres it on one.
    const qreal off = thin && aa ? 0.5 : 0.0;
    // A frame of width w touches w + 1 columns, so a thin one is made one smaller: left 20 and
    // width 10 then mark columns 20 to 29. Polygons get only the offset.
    const qreal shrink = thin ? 1.0 : 0.0;
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 5) {
        const QRectF r(fig[1] + off, fig[2] + off, fig[3] - shrink, fig[4] - shrink);
        if (isShape(shape, "rect"))
            p.drawRect(r);
        else
            p.drawEllipse(r);
    } else if (isShape(shape, "poly")) {
        p.drawPolygon(polygonOf(fig, off));
    }
}

} // namespace

QPainterPath areaPath(const QString &shape, const QList<int> &fig)
{
    QPainterPath path;
    // Where a polygon crosses itself, parts enclosed an even number of times stay unfilled.
    path.setFillRule(Qt::OddEvenFill);
    if (isShape(shape, "rect") && fig.size() >= 5)
        path.addRect(fig[1], fig[2], fig[3], fig[4]);
    else if (isShape(shape, "circle") && fig.size() >= 5)
        path.addEllipse(fig[1], fig[2], fig[3], fig[4]);
    else if (isShape(shape, "poly")) {
        const QPolygonF poly = polygonOf(fig, 0);
        if (!poly.isEmpty()) {
            path.addPolygon(poly);
            path.closeSubpath();
        }
    }
    return path;
}

bool backdropFits(QSize canvas)
{
    // An empty canvas passes, because composeBackdrop makes at least one pixel.
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return true;
    // The product is taken in 64 bits, as it can overflow an int. At 4 bytes a pixel, a square of
    // 23170 fits and one of 23171 does not.
    return qint64(canvas.width()) * canvas.height() * 4 <= kMaxBackdropBytes;
}

QImage composeBackdrop(const MapDocument &doc, const QImage &picture, QSize canvas,
                       const Look &look)
{
    if (!backdropFits(canvas))
        return QImage();
    QImage out(canvas.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    out.fill(Qt::white);

    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!picture.isNull())
        p.drawImage(QRect(QPoint(0, 0), canvas), picture,
                    QRect(0, 0, doc.imageW, doc.imageH));

    const int dim = look.dimObjectsVal;
    const bool tinting = dim <= 254;
    p.setRenderHint(QPainter::Antialiasing, dim != 255);
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics plainMetrics(QGuiApplication::font());
    QColor tint = look.dimObjectsColor;
    // The higher the value, the fainter the tint: 0 gives an opaque one, 50 an alpha of 205, 254
    // an alpha of 1. At 255 no tint is filled and the outlines lose their anti-aliasing.
    tint.setAlpha(255 - dim);

    for (qsizetype i = doc.attributes.size() - 1; i >= 0; --i) {
        const CaseDict &area = doc.attributes[i];
        const QString shape = area.value(QStringLiteral("SHAPE"));
        const QList<int> fig = doc.getTivCoords(area.value(QStringLiteral("COORDS")), shape);
        if (tinting) {
            const QPainterPath path = areaPath(shape, fig);
            if (!path.isEmpty())
                p.fillPath(path, tint);
        }
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        frameFigure(p, shape, fig, true);
        // The number is drawn along with its area, so areas drawn later can cover it.
        if (doc.showObjectOrder) {
            const QString text = QString::number(i + 1);
            const int cx = doc.getRectPoint(int(i), 5, true);
            const int cy = doc.getRectPoint(int(i), 6, true);
            const int half = num::roundInt(plainMetrics.horizontalAdvance(text) / 2.0);
            p.setPen(QColor(255, 0, 0));
            p.drawText(QPoint(cx - half, cy + 5), text);
        }
    }
    // The painter must let go of the picture before it is returned.
    p.end();
    return out;
}

void paintLiveLayer(QPainter &p, const MapDocument &doc, const Look &look)
{
    const QColor grey(127, 127, 127);
    p.save();
    // At other values the caller's own anti-aliasing setting stays in force.
    if (look.dimObjectsVal == 255)
        p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    if (doc.currTool == 4) {
        p.setPen(QPen(look.focusColor, 3));
        p.drawRect(doc.selRectPts[1], doc.selRectPts[2], doc.selRectPts[3], doc.selRectPts[4]);
    }
    p.setPen(QPen(grey, 3));
    // Handles are collected first and filled after the loop, so that no frame of another selected
    // area covers them.
    QList<QPoint> handles;
    for (qsizetype i = doc.attributes.size() - 1; i >= 0; --i) {
        if (!doc.selectedItems.contains(int(i)))
            continue;
        const CaseDict &area = doc.attributes[i];
        const QString shape = area.value(QStringLiteral("SHAPE"));
        const QList<int> fig = doc.getTivCoords(area.value(QStringLiteral("COORDS")), shape);
        frameFigure(p, shape, fig, false);
        if (!doc.showSelSpots)
            continue;
        if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 5) {
            // A circle gets its handles at the corners of its box, not on its curve.
            const int l = fig[1], t = fig[2], r = fig[1] + fig[3], b = fig[2] + fig[4];
            handles << QPoint(l, t) << QPoint(r, t) << QPoint(l, b) << QPoint(r, b);
        } else if (isShape(shape, "poly")) {
            for (int k = 1; 2 * k < fig.size(); ++k)
                handles << QPoint(fig[2 * k - 1], fig[2 * k]);
        }
    }
    for (const QPoint &h : handles)
        p.fillRect(h.x() - 2, h.y() - 2, 5, 5, Qt::black);
    p.restore();
}

QImage toolIcon(int index, bool selected, bool locked)
{
    // Tools lie side by side in cells of 32 pixels, at the same places in the picture and in its
    // mask. The locked flag counts only for a selected tool.
    const QRect cell(32 * index, 0, 32, 32);
    QImage icon = withMask(tools().copy(cell), toolsm().copy(cell));
    if (!selected)
        return icon;

    // A translucent dark rounded square with a darker edge and a hole in the
    // shape of the tool.
    QImage backdrop(32, 32, QImage::Format_ARGB32);
    backdrop.fill(Qt::transparent);
    {
        QPainter p(&backdrop);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255 - 0xC8));
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 255 - 0x86), 1));
        // The half-pixel inset puts the 1-pixel edge on the outermost pixels of the filled square,
        // 2 to 29.
        p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 5, 5);
    }
    const QImage toolMask = withMask(toolsm().copy(cell), toolsm().copy(cell));
    for (int y = 0; y < 32; ++y) {
        auto *line = reinterpret_cast<QRgb *>(backdrop.scanLine(y));
        const auto *m = reinterpret_cast<const QRgb *>(toolMask.constScanLine(y));
        for (int x = 0; x < 32; ++x) {
            // The mask's alpha cuts the hole: a backdrop alpha of 55 becomes 0 where the mask is
            // 255, 27 where it is 128, and stays 55 where it is 0.
            const int a = qAlpha(line[x]) * (255 - qAlpha(m[x])) / 255;
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&icon);
    // The backdrop goes over the tool, which shows undarkened through the hole; the lock comes
    // last, so that it is not darkened either.
    p.drawImage(0, 0, backdrop);
    if (locked)
        p.drawImage(20, 16, lock());
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace canvasdraw
