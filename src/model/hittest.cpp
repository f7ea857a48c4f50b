// Hit testing on the canvas: which areas cover a pressed point, and which
// selection handles lie under it.
//
// An area is hit where its fill covers the pressed pixel. Only that one pixel
// is rasterised: a 1 x 1 picture that the painter looks at through a
// translation, so the cost does not grow with the canvas or the zoom, and
// of a polygon only the edges near it (areafill::polygonWithin). The
// fills are those of areafill.h, without anti-aliasing, so each pixel is
// either covered or not.

#include "areafill.h"
#include "coordfields.h"
#include "mapdocument.h"

#include "platform/seams.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

bool isShape(const QString &shape, const char16_t *name)
{
    return shape.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// Whether (x, y) can lie in the figure at all: its box, one pixel wider on
// every side. Areas outside it are never rasterised.
bool nearFigure(const QString &shape, const QList<int> &fig, int x, int y)
{
    qint64 left, top, right, bottom;
    if ((isShape(shape, u"rect") || isShape(shape, u"circle")) && fig.size() >= 4) {
        left = fig[0];
        top = fig[1];
        right = qint64(fig[0]) + fig[2];
        bottom = qint64(fig[1]) + fig[3];
    } else if (isShape(shape, u"poly") && fig.size() >= 2) {
        left = right = fig[0];
        top = bottom = fig[1];
        for (int k = 1; 2 * k <= fig.size(); ++k) {
            left = std::min<qint64>(left, fig[2 * k - 2]);
            right = std::max<qint64>(right, fig[2 * k - 2]);
            top = std::min<qint64>(top, fig[2 * k - 1]);
            bottom = std::max<qint64>(bottom, fig[2 * k - 1]);
        }
    } else {
        return false;
    }
    return x >= left - 1 && x <= right + 1 && y >= top - 1 && y <= bottom + 1;
}

// One pixel of the canvas, painted on demand.
class PixelProbe {
public:
    PixelProbe(int x, int y)
        : m_pixel(x, y, 1, 1), m_image(1, 1, QImage::Format_RGB32), m_painter(&m_image)
    {
        m_painter.setRenderHint(QPainter::Antialiasing, false);
        m_painter.setPen(Qt::NoPen);
        m_painter.translate(-x, -y);
    }
    // Whether the path's fill covers the pixel.
    bool covers(const QPainterPath &path)
    {
        if (path.isEmpty())
            return false;
        m_painter.fillRect(m_pixel, Qt::white);
        m_painter.fillPath(path, Qt::black);
        return qGray(m_image.pixel(0, 0)) < 128;
    }

private:
    QRect m_pixel;
    QImage m_image;
    QPainter m_painter;
};

} // namespace

QList<int> MapDocument::findSelShape(int x, int y, bool all) const
{
    QList<int> result;
    int firstHit = -1;
    // The canvas is the zoomed picture; a point beyond it covers nothing.
    const bool onCanvas = x >= 0 && y >= 0 && x < z(imageW) && y < z(imageH);
    if (onCanvas) {
        std::optional<PixelProbe> probe;
        for (int i = 0; i < attributes.size(); ++i) {
            const CaseDict &rec = attributes[i];
            const QString shape = rec.value(u"SHAPE");
            const QList<int> fig = getTivCoords(rec.value(u"COORDS"), shape);
            if (!nearFigure(shape, fig, x, y))
                continue;
            if (!probe)
                probe.emplace(x, y);
            if (!probe->covers(areafill::path(shape, fig, QRect(x, y, 1, 1))))
                continue;
            if (!all && selectedItems.contains(i))
                return {i};
            if (all)
                result.append(i);
            if (firstHit == -1)
                firstHit = i;
        }
    }
    if (!all)
        result.append(firstHit);
    return result;
}

int MapDocument::findResizeShape(int x, int y)
{
    return findResizeShape(x, y, seams::system().modifiers().testFlag(Qt::ShiftModifier));
}

int MapDocument::findResizeShape(int x, int y, bool shiftDown)
{
    int result = 0;
    bool snapshotTaken = false;
    auto takeSnapshot = [&] {
        if (!snapshotTaken)
            winUC.dump(true, QStringLiteral("Resize"));
        snapshotTaken = true;
    };
    auto hit = [&](int hx, int hy) { return std::abs(qint64(x) - hx) < 3 && std::abs(qint64(y) - hy) < 3; };

    editObjects.clear();
    editX.clear();
    editY.clear();
    std::sort(selectedItems.begin(), selectedItems.end());
    bool vertexRemoved = false;

    const QList<int> items = selectedItems;
    for (int idx : items) {
        if (idx < 0 || idx >= attributes.size())
            continue;
        const QString shape = attributes[idx].value(u"SHAPE");

        if (isShape(shape, u"rect") || isShape(shape, u"circle")) {
            const int l = getRectPoint(idx, Measure::Left, true);
            const int t = getRectPoint(idx, Measure::Top, true);
            const int r = getRectPoint(idx, Measure::Right, true);
            const int b = getRectPoint(idx, Measure::Bottom, true);
            // Each corner with the corner opposite it.
            const int corners[4][4] = {{l, t, r, b}, {l, b, r, t}, {r, t, l, b}, {r, b, l, t}};
            for (const auto &c : corners) {
                if (!hit(c[0], c[1]))
                    continue;
                editObjects.append(idx);
                if (optionWasPressed) {
                    editX.append(unz(getRectPoint(idx, Measure::CenterX, true)));
                    editY.append(unz(getRectPoint(idx, Measure::CenterY, true)));
                } else {
                    editX.append(unz(c[2]));
                    editY.append(unz(c[3]));
                }
                result = std::max(result, 1);
            }
        } else if (isShape(shape, u"poly")) {
            const QList<int> fig = getTivCoords(attributes[idx].value(u"COORDS"), shape);
            const int vertices = int(fig.size()) / 2;
            QStringList values = coordfields::split(attributes[idx].value(u"COORDS"));
            // One press removes or inserts at most one vertex of a polygon:
            // the first one hit. Later vertices hit in the same press shift
            // by the pair inserted; after a removal no vertex is dragged.
            bool edited = false;
            int shift = 0;
            for (int k = 1; k <= vertices; ++k) {
                if (!hit(fig[2 * k - 2], fig[2 * k - 1]))
                    continue;
                const int pos = 2 * k - 2 + shift;
                if (!edited && optionWasPressed && vertices >= 4) {
                    takeSnapshot();
                    values.remove(pos, 2);
                    attributes[idx].setValue(QStringLiteral("COORDS"), values.join(u','));
                    edited = true;
                    vertexRemoved = true;
                    result = 2;
                    shift -= 2;
                    continue;
                }
                if (!edited && shiftDown) {
                    takeSnapshot();
                    values.insert(pos, QString::number(unz(y)));
                    values.insert(pos, QString::number(unz(x)));
                    attributes[idx].setValue(QStringLiteral("COORDS"), values.join(u','));
                    edited = true;
                    shift += 2;
                }
                if (result < 2 && !vertexRemoved) {
                    result = 1;
                    editObjects.append(idx);
                    editX.append(pos);
                    editY.append(pos + 1);
                }
            }
        }
    }

    if (result == 1) {
        showSelSpots = false;
        takeSnapshot();
        setModified(true);
        announce(Change::Live);
    } else if (result == 2) {
        setModified(true);
        announce(Change::Areas);
    }
    if (result > 0)
        doRepaint = true;
    return result;
}
