// The kept pixels of figures: the spans of each tint and outline, found by
// drawing the figure alone, kept by shape for every canvas (SpanCache) and
// handed to the scene items that have that shape.
//
// Threads: the cache is shared by every canvas and guarded by its mutex.
// findSpans writes the items' spans and runs on the thread that owns the
// scene, before threads compose it; spans once made never change, so any
// thread may read them.

#include "internal.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace canvasdraw {

namespace {

// What of an area the spans are kept for.
enum class Drawn {
    Tint,                        // the tint's fill
    Outline,                     // the 1-pixel outline, without anti-aliasing
    SmoothOutline,               // and with it
};

// The spans of a figure's tint and outline by the figure at the origin, for
// every canvas. Spans are shared with the scene items that use them, so
// dropping all of them when too many are kept takes nothing from a scene.
class SpanCache {
public:
    static constexpr qint64 kMaxBytes = qint64(48) << 20;
    // Outlines of figures whose box has more pixels than this are drawn by
    // the painter: an outline is drawn in one picture, as large as its box.
    static constexpr qint64 kMaxPixels = qint64(1) << 20;
    // Tints are drawn in bands of rows, which take little memory whatever
    // the box: the tints of figures up to this many pixels are kept, so
    // that a large figure moved is not filled again tile by tile.
    static constexpr qint64 kMaxTintPixels = qint64(1) << 22;
    // Nor are those of dense polygons (denseIn), such as a star of many
    // long edges round its centre: their runs are found in bands as wide
    // as the figure, where the rasteriser, given the edges in the
    // polygon's order, spends on each of their many crossings a time that
    // grows with the band's width (see evenOddPath), many times what the
    // painter takes to fill the figure tile by tile.

    std::shared_ptr<const FigureSpans> spans(Drawn what, const QString &shape, const QList<int> &fig)
    {
        const int kind = shapeKind(shape);
        const QRect box = figureBounds(shape, fig);
        if (kind == 0 || box.isEmpty()
            || qint64(box.width()) * box.height() > (what == Drawn::Tint ? kMaxTintPixels : kMaxPixels))
            return byPainter();
        if (what == Drawn::Tint && kind == 3) {
            const int *v = fig.constData();
            const qint64 crossings = rowCrossings(
                fig.size() / 2, [v](qsizetype i) { return QPointF(v[2 * i], v[2 * i + 1]); }, box.top(),
                qreal(box.top()) + box.height());
            if (denseIn(crossings, box))
                return byPainter();
        }
        QList<int> key = shapeKey(kind, fig, box);
        key.append(int(what));
        QMutexLocker lock(&m_mutex);
        if (auto it = m_kept.constFind(key); it != m_kept.cend())
            return *it;
        auto made = std::make_shared<FigureSpans>();
        // The figure is drawn as paintScene draws it.
        const auto draw = [&](QPainter &q, const QRect &clip) {
            if (what == Drawn::Tint) {
                q.fillPath(areafill::path(shape, fig, clip), Qt::black);
            } else {
                q.setRenderHint(QPainter::Antialiasing, what == Drawn::SmoothOutline);
                q.setPen(outlinePen());
                q.setBrush(Qt::NoBrush);
                frameFigure(q, shape, fig, true, clip);
            }
        };
        // Tints, which the painter fills, are drawn in bands.
        if (!drawnSpans(box, 2, draw, made->spans, what == Drawn::SmoothOutline ? &made->cover : nullptr,
                        what == Drawn::Tint))
            return byPainter();
        const qint64 bytes = made->spans.size() * qint64(sizeof(Span)) + made->cover.size() + key.size() * 4 + 64;
        if (m_bytes + bytes > kMaxBytes) {
            m_kept.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        m_kept.insert(key, made);
        return made;
    }

private:
    static std::shared_ptr<const FigureSpans> byPainter()
    {
        static const auto painter = [] {
            auto t = std::make_shared<FigureSpans>();
            t->byPainter = true;
            return std::shared_ptr<const FigureSpans>(t);
        }();
        return painter;
    }
    QMutex m_mutex;
    QHash<QList<int>, std::shared_ptr<const FigureSpans>> m_kept;
    qint64 m_bytes = 0;
};

SpanCache &spanCache()
{
    static SpanCache cache;
    return cache;
}

// Finds the item's spans, unless it has them or draws without them:
// rectangles' tints are filled straight from their corners.
void findSpans(const Scene::Item &item, bool smooth)
{
    if (item.tinted && !item.tintSpans && !isShape(item.shape, "rect"))
        item.tintSpans = spanCache().spans(Drawn::Tint, item.shape, item.figure);
    if (!item.outlineSpans)
        item.outlineSpans = spanCache().spans(smooth ? Drawn::SmoothOutline : Drawn::Outline, item.shape, item.figure);
}

} // namespace

bool Scene::Item::tintKept() const
{
    return tintSpans && !tintSpans->byPainter;
}

// Finds the spans of the items that draw in region.
void findSpans(const Scene &s, const QRect &region)
{
    const bool smooth = s.look.dimObjectsVal != 255;
    for (int index : itemsAt(s, region)) {
        const Scene::Item &item = s.items[index];
        if (item.bounds.intersects(region))
            findSpans(item, smooth);
    }
}

} // namespace canvasdraw
