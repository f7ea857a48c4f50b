#include "areafill.h"

#include <QMutex>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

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

// Vertices are grouped in blocks of this many, each with its bounding box,
// so that a run of edges may pass a block beyond clip without reading it.
constexpr qsizetype kBlock = 256;

// The bounding boxes of a figure's whole blocks of vertices, and whether
// any vertex lies beyond the rasteriser's exact range. They don't depend
// on clip, so they are made once for a figure and kept (see blocksOf).
struct Blocks
{
    struct Box
    {
        int left, right, top, bottom;   // the vertices' least and greatest x and y
    };
    QList<Box> boxes;                   // block k: vertices k * kBlock to (k + 1) * kBlock - 1
    bool far = false;
    std::once_flag made;
};

void makeBlocks(const QList<int> &fig, Blocks &blocks)
{
    const qsizetype n = fig.size() / 2;
    const int *v = fig.constData();
    blocks.boxes.reserve(n / kBlock);
    int least = 0, greatest = 0;
    for (qsizetype b = 0; b < n; b += kBlock) {
        const qsizetype end = std::min(n, b + kBlock);
        Blocks::Box box{v[2 * b], v[2 * b], v[2 * b + 1], v[2 * b + 1]};
        for (qsizetype i = b + 1; i < end; ++i) {
            box.left = std::min(box.left, v[2 * i]);
            box.right = std::max(box.right, v[2 * i]);
            box.top = std::min(box.top, v[2 * i + 1]);
            box.bottom = std::max(box.bottom, v[2 * i + 1]);
        }
        least = std::min({least, box.left, box.top});
        greatest = std::max({greatest, box.right, box.bottom});
        if (end - b == kBlock)
            blocks.boxes << box;
    }
    blocks.far = least <= -kExact || greatest >= kExact;
}

// The blocks of a figure, made once. The few figures last asked for are
// kept with a reference to their data: while it is shared no one changes
// it in place, so the same data at the same address is the same figure.
// Painters in several threads ask at once.
std::shared_ptr<Blocks> blocksOf(const QList<int> &fig)
{
    constexpr int kKept = 8;
    struct Kept
    {
        QList<int> figure;
        std::shared_ptr<Blocks> blocks;
    };
    static QMutex mutex;
    static QList<Kept> kept;   // the latest first
    std::shared_ptr<Blocks> blocks;
    {
        QMutexLocker lock(&mutex);
        for (qsizetype k = 0; k < kept.size() && !blocks; ++k) {
            if (kept[k].figure.constData() == fig.constData() && kept[k].figure.size() == fig.size()) {
                blocks = kept[k].blocks;
                kept.move(k, 0);
            }
        }
        if (!blocks) {
            blocks = std::make_shared<Blocks>();
            kept.prepend(Kept{fig, blocks});
            if (kept.size() > kKept)
                kept.removeLast();
        }
    }
    std::call_once(blocks->made, [&] { makeBlocks(fig, *blocks); });
    return blocks;
}

// The core of polygonWithin over n vertices, vertex i being at(i): kept
// ones are appended to poly, moved by offset. With blocks, the figure's
// blocks that a run of edges passes wholly beyond clip are not read.
template <typename At>
void appendWithin(qsizetype n, const At &at, const QRect &clip, qreal offset, QPolygonF &poly,
                  const Blocks *blocks = nullptr)
{
    // The sides of the widened clip a vertex lies beyond, one bit each.
    const qreal left = qreal(clip.left()) - kMargin, right = qreal(clip.right()) + 1 + kMargin;
    const qreal top = qreal(clip.top()) - kMargin, bottom = qreal(clip.bottom()) + 1 + kMargin;
    const auto beyond = [&](qsizetype i) {
        const QPointF v = at(i);
        return unsigned(v.x() <= left) | unsigned(v.x() >= right) << 1 | unsigned(v.y() <= top) << 2
               | unsigned(v.y() >= bottom) << 3;
    };
    // The sides that every vertex of a block lies beyond.
    const auto boxBeyond = [&](const Blocks::Box &b) {
        return unsigned(qreal(b.right) <= left) | unsigned(qreal(b.left) >= right) << 1
               | unsigned(qreal(b.bottom) <= top) << 2 | unsigned(qreal(b.top) >= bottom) << 3;
    };
    const qsizetype whole = blocks ? blocks->boxes.size() * kBlock : 0;
    const auto point = [&](qsizetype i) { return at(i) + QPointF(offset, offset); };
    poly << point(0);
    // run: the sides that every edge of the present run lies beyond; 0
    // while edges are kept as they are. Edge i goes from vertex i - 1 to
    // vertex i (vertex n being vertex 0 again).
    unsigned run = 0;
    unsigned previous = beyond(0);
    for (qsizetype i = 1; i <= n; ++i) {
        // Within a run, previous has every side of run, so the run goes on
        // through edge i exactly while vertex i lies beyond one of them;
        // through a block whose every vertex lies beyond one, it goes on
        // with the sides they share, keeping none of its vertices.
        if (run && i % kBlock == 0 && i < whole) {
            const unsigned shared = run & boxBeyond(blocks->boxes[i / kBlock]);
            if (shared) {
                run = shared;
                i += kBlock - 1;
                previous = beyond(i);
                continue;
            }
        }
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
    const std::shared_ptr<Blocks> blocks = blocksOf(fig);
    if (blocks->far)
        return wholePolygon(fig, offset);
    const int *v = fig.constData();
    QPolygonF poly;
    appendWithin(n, [v](qsizetype i) { return QPointF(v[2 * i], v[2 * i + 1]); }, clip, offset, poly, blocks.get());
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
