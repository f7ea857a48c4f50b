#include "areafill.h"

#include <QPolygonF>

#include <cmath>

namespace areafill {

namespace {

// Polygons with fewer vertices are drawn whole.
constexpr qsizetype kFewVertices = 256;
// How far beyond clip a run of edges must lie: wider than any pen that
// frames a figure, and than the pixel the anti-aliased outline may touch.
constexpr int kMargin = 8;
// Coordinates within this are never clipped by the rasteriser (its 24.8
// fixed-point numbers reach twice as far).
constexpr qint64 kExact = qint64(1) << 22;

QPolygonF wholePolygon(const QList<int> &fig, qreal offset)
{
    QPolygonF poly;
    poly.reserve(fig.size() / 2);
    for (int k = 1; 2 * k <= fig.size(); ++k)
        poly << QPointF(fig[2 * k - 2] + offset, fig[2 * k - 1] + offset);
    return poly;
}

} // namespace

namespace {

// The core of polygonWithin over n vertices, vertex i being at(i): kept
// ones are appended to poly, moved by offset.
template <typename At>
void appendWithin(qsizetype n, const At &at, const QRect &clip, qreal offset, QPolygonF &poly)
{
    // The sides of the widened clip a vertex lies beyond, one bit each.
    const qreal left = qreal(clip.left()) - kMargin, right = qreal(clip.right()) + 1 + kMargin;
    const qreal top = qreal(clip.top()) - kMargin, bottom = qreal(clip.bottom()) + 1 + kMargin;
    const auto beyond = [&](qsizetype i) {
        const QPointF v = at(i);
        return unsigned(v.x() <= left) | unsigned(v.x() >= right) << 1 | unsigned(v.y() <= top) << 2
               | unsigned(v.y() >= bottom) << 3;
    };
    const auto point = [&](qsizetype i) { return at(i) + QPointF(offset, offset); };
    poly << point(0);
    // run: the sides that every edge of the present run lies beyond; 0
    // while edges are kept as they are. Edge i goes from vertex i - 1 to
    // vertex i (vertex n being vertex 0 again).
    unsigned run = 0;
    unsigned previous = beyond(0);
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype end = i == n ? 0 : i;
        const unsigned sides = beyond(end);
        const unsigned edge = previous & sides;
        previous = sides;
        if (run & edge) {
            run &= edge;
            continue;
        }
        if (run)
            poly << point(i - 1);   // the run ends at this edge's start
        run = edge;
        if (!run && end != 0)
            poly << point(end);
    }
}

} // namespace

QPolygonF polygonWithin(const QList<int> &fig, const QRect &clip, qreal offset)
{
    const qsizetype n = fig.size() / 2;
    if (n < kFewVertices || clip.isEmpty())
        return wholePolygon(fig, offset);
    const int *v = fig.constData();
    for (qsizetype i = 0; i < 2 * n; ++i)
        if (v[i] <= -kExact || v[i] >= kExact)
            return wholePolygon(fig, offset);
    QPolygonF poly;
    appendWithin(n, [v](qsizetype i) { return QPointF(v[2 * i], v[2 * i + 1]); }, clip, offset, poly);
    return poly;
}

QPolygonF polygonWithin(const QPolygonF &polygon, const QRect &clip)
{
    if (polygon.size() < kFewVertices || clip.isEmpty())
        return polygon;
    for (const QPointF &v : polygon)
        if (std::abs(v.x()) >= kExact || std::abs(v.y()) >= kExact)
            return polygon;
    QPolygonF poly;
    appendWithin(polygon.size(), [&polygon](qsizetype i) { return polygon[i]; }, clip, 0, poly);
    return poly;
}

QPainterPath path(const QString &shape, const QList<int> &fig, const QRect &clip)
{
    if (shape.compare(u"poly", Qt::CaseInsensitive) != 0)
        return path(shape, fig);
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    const QPolygonF poly = polygonWithin(fig, clip, 0);
    if (!poly.isEmpty()) {
        p.addPolygon(poly);
        p.closeSubpath();
    }
    return p;
}

QPainterPath path(const QString &shape, const QList<int> &fig)
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    if (shape.compare(u"rect", Qt::CaseInsensitive) == 0 && fig.size() >= 4) {
        p.addRect(fig[0], fig[1], fig[2], fig[3]);
    } else if (shape.compare(u"circle", Qt::CaseInsensitive) == 0 && fig.size() >= 4) {
        p.addEllipse(fig[0], fig[1], fig[2], fig[3]);
    } else if (shape.compare(u"poly", Qt::CaseInsensitive) == 0) {
        const QPolygonF poly = wholePolygon(fig, 0);
        if (!poly.isEmpty()) {
            p.addPolygon(poly);
            p.closeSubpath();
        }
    }
    return p;
}

bool fills(const QString &shape, const QList<int> &fig)
{
    // A rectangle or ellipse of no width and no height adds nothing, nor
    // does a polygon of one vertex.
    if (shape.compare(u"rect", Qt::CaseInsensitive) == 0 || shape.compare(u"circle", Qt::CaseInsensitive) == 0)
        return fig.size() >= 4 && (fig[2] != 0 || fig[3] != 0);
    if (shape.compare(u"poly", Qt::CaseInsensitive) == 0)
        return fig.size() >= 4;
    return false;
}

} // namespace areafill
