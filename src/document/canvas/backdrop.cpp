#include "canvasdraw.h"

#include "app/resources.h"
#include "model/areafill.h"
#include "model/mapdocument.h"
#include "platform/numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMutex>
#include <QPainter>
#include <QRgba64>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    for (int k = 1; 2 * k <= fig.size(); ++k)
        poly << QPointF(fig[2 * k - 2] + offset, fig[2 * k - 1] + offset);
    return poly;
}

// The pen of the areas' outlines.
QPen outlinePen()
{
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    return pen;
}

// Frames the figure with the painter's pen. A 1-pixel frame lies on the
// figure's outermost pixels, with or without anti-aliasing.
void frameFigure(QPainter &p, const QString &shape, const QList<int> &fig, bool thin)
{
    const bool aa = p.testRenderHint(QPainter::Antialiasing);
    const qreal off = thin && aa ? 0.5 : 0.0;
    const qreal shrink = thin ? 1.0 : 0.0;
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4) {
        const QRectF r(fig[0] + off, fig[1] + off, fig[2] - shrink, fig[3] - shrink);
        if (isShape(shape, "rect"))
            p.drawRect(r);
        else
            p.drawEllipse(r);
    } else if (isShape(shape, "poly")) {
        p.drawPolygon(polygonOf(fig, off));
    }
}

// Frames the figure with a 3-pixel line centred on it, in colour. Rectangles
// and circles are filled as bands and rings, which is much cheaper than
// stroking them with a wide pen.
void frameWide(QPainter &p, const QString &shape, const QList<int> &fig, const QColor &colour)
{
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4) {
        const int l = fig[0], t = fig[1], w = fig[2], h = fig[3];
        if (isShape(shape, "rect")) {
            p.fillRect(l - 1, t - 1, w + 3, 3, colour);
            p.fillRect(l - 1, t + h - 1, w + 3, 3, colour);
            p.fillRect(l - 1, t - 1, 3, h + 3, colour);
            p.fillRect(l + w - 1, t - 1, 3, h + 3, colour);
        } else {
            const QRectF r(l, t, w, h);
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addEllipse(r.adjusted(-1.5, -1.5, 1.5, 1.5));
            if (w > 3 && h > 3)
                ring.addEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
            p.fillPath(ring, colour);
        }
    } else if (isShape(shape, "poly")) {
        p.save();
        p.setPen(QPen(colour, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(polygonOf(fig, 0));
        p.restore();
    }
}

// The bounding box of a view figure; empty for a shape that draws nothing.
QRect figureBounds(const QString &shape, const QList<int> &fig)
{
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4)
        return QRect(fig[0], fig[1], fig[2], fig[3]).normalized();
    if (isShape(shape, "poly") && fig.size() >= 2) {
        int l = fig[0], r = fig[0], t = fig[1], b = fig[1];
        for (int k = 1; 2 * k <= fig.size(); ++k) {
            l = std::min(l, fig[2 * k - 2]);
            r = std::max(r, fig[2 * k - 2]);
            t = std::min(t, fig[2 * k - 1]);
            b = std::max(b, fig[2 * k - 1]);
        }
        return QRect(QPoint(l, t), QPoint(r, b));
    }
    return QRect();
}

// The squares of the scene's grid that rect crosses, clamped to the grid.
struct CellSpan {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    int count() const { return x1 < x0 || y1 < y0 ? 0 : (x1 - x0 + 1) * (y1 - y0 + 1); }
};

CellSpan cellSpan(const Scene &s, const QRect &rect)
{
    CellSpan c;
    const int rows = s.gridColumns > 0 ? int(s.cells.size() / s.gridColumns) : 0;
    const QRect r = rect & QRect(QPoint(0, 0), s.canvas);
    if (r.isEmpty() || rows == 0)
        return c;
    c.x0 = r.left() / Scene::kCell;
    c.x1 = std::min(r.right() / Scene::kCell, s.gridColumns - 1);
    c.y0 = r.top() / Scene::kCell;
    c.y1 = std::min(r.bottom() / Scene::kCell, rows - 1);
    return c;
}

// Lists each item in the cells its box crosses.
void indexItems(Scene &s)
{
    // Items crossing more squares than this go in the wide list.
    constexpr int kMaxCellsPerItem = 16;
    s.cells.clear();
    s.wide.clear();
    s.gridColumns = 0;
    if (s.canvas.isEmpty())
        return;
    s.gridColumns = (s.canvas.width() + Scene::kCell - 1) / Scene::kCell;
    const int rows = (s.canvas.height() + Scene::kCell - 1) / Scene::kCell;
    s.cells.resize(qsizetype(s.gridColumns) * rows);
    for (int i = 0; i < s.items.size(); ++i) {
        const CellSpan c = cellSpan(s, s.items[i].bounds);
        if (c.count() == 0)
            continue;
        if (c.count() > kMaxCellsPerItem) {
            s.wide.append(i);
            continue;
        }
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                s.cells[qsizetype(y) * s.gridColumns + x].append(i);
    }
}

// The items that may draw in rect, ascending (back-most first).
QList<int> itemsAt(const Scene &s, const QRect &rect)
{
    QList<int> out;
    if (s.gridColumns == 0) {
        out.reserve(s.items.size());
        for (int i = 0; i < s.items.size(); ++i)
            out.append(i);
        return out;
    }
    const CellSpan c = cellSpan(s, rect);
    out = s.wide;
    for (int y = c.y0; y <= c.y1; ++y)
        for (int x = c.x0; x <= c.x1; ++x)
            out.append(s.cells[qsizetype(y) * s.gridColumns + x]);
    if (c.count() > 1 || !s.wide.isEmpty()) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

// Runs job(0) to job(count - 1), some in threads of the global pool that
// are free now and the rest in this one; returns when all are done.
template <typename Job>
void inParallel(qsizetype count, const Job &job)
{
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            job(i);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore done;
    int helpers = 0;
    for (qsizetype k = 1; k < count && k < pool->maxThreadCount(); ++k) {
        if (!pool->tryStart([&] {
                work();
                done.release();
            }))
            break;
        ++helpers;
    }
    work();
    done.acquire(helpers);
}

bool sameLook(const Look &a, const Look &b)
{
    return a.dimObjectsVal == b.dimObjectsVal && a.dimObjectsColor == b.dimObjectsColor;
}

constexpr int kPart = 32;                   // the squares DirtyParts gathers in
// How far the boxes of the live layer's marks reach beyond their figures:
// what the frames (3 pixels wide) and the handles (5 by 5 about a corner)
// add, and a little more.
constexpr int kLiveReach = 5;
constexpr int kPartsPerTile = Scene::kCell / kPart;
static_assert(kPartsPerTile * kPartsPerTile == 64, "one bit per square of a tile");
static_assert(TiledBackdrop::kTile == Scene::kCell, "tiles are the cells of the grid");

// The box a selected area's frame is drawn about: its figure's, at least a
// pixel wide and high (a circle of no radius still gets a ring); empty for
// a figure too short to draw.
QRect frameBox(const QString &shape, const QList<int> &fig)
{
    const QRect box = figureBounds(shape, fig);
    if (box.isNull() && !(isShape(shape, "circle") && fig.size() >= 4))
        return box;
    return QRect(box.topLeft(), box.size().expandedTo(QSize(1, 1)));
}

int shapeKind(const QString &shape)
{
    if (isShape(shape, "rect"))
        return 1;
    if (isShape(shape, "circle"))
        return 2;
    if (isShape(shape, "poly"))
        return 3;
    return 0;
}

bool markLess(const LiveMark &a, const LiveMark &b)
{
    const auto key = [](const LiveMark &m) {
        return std::tuple(m.box.top(), m.box.left(), m.box.bottom(), m.box.right(), m.kind);
    };
    if (key(a) != key(b))
        return key(a) < key(b);
    return std::lexicographical_compare(a.figure.cbegin(), a.figure.cend(), b.figure.cbegin(), b.figure.cend());
}

// What draw(painter) draws of a figure whose box is box, drawn alone in a
// transparent picture with pad pixels of room about it, as spans from the
// box's corner, with each pixel's coverage when cover is given. False when
// the picture cannot be made, or when the drawing reaches its edge, where
// the figure may have gone beyond it.
template <typename Draw>
bool drawnSpans(const QRect &box, int pad, const Draw &draw, QList<Span> &out, QByteArray *cover = nullptr)
{
    QImage img(box.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return false;
    img.fill(Qt::transparent);
    {
        QPainter q(&img);
        q.translate(pad - box.left(), pad - box.top());
        draw(q);
    }
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width();) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < img.width() && qAlpha(line[end + 1]) != 0)
                ++end;
            if (x == 0 || end == img.width() - 1 || y == 0 || y == img.height() - 1)
                return false;
            out.append(Span{y - pad, x - pad, end - pad});
            if (cover)
                for (int k = x; k <= end; ++k)
                    cover->append(char(qAlpha(line[k])));
            x = end + 1;
        }
    }
    return true;
}

// The figure moved to the origin: its kind, then a circle's corner and
// size, or a polygon's vertices, from the corner of box. The key under which
// the pixels of its tint or frame are kept.
QList<int> shapeKey(int kind, const QList<int> &fig, const QRect &box)
{
    QList<int> key;
    key.reserve(fig.size() + 1);
    key.append(kind);
    if (kind == 2) {
        if (fig.size() >= 4)
            key << fig[0] - box.left() << fig[1] - box.top() << fig[2] << fig[3];
    } else {
        for (qsizetype i = 0; i + 1 < fig.size(); i += 2)
            key << fig[i] - box.left() << fig[i + 1] - box.top();
    }
    return key;
}

} // namespace

struct FigureSpans {
    QList<Span> spans;           // from the figure's box's corner
    QByteArray cover;            // the coverage of each pixel of the spans in turn; empty: all full
    bool byPainter = false;      // not kept (too large): the painter draws the figure
};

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
    // Figures whose box has more pixels than this are drawn by the painter.
    static constexpr qint64 kMaxPixels = qint64(1) << 20;

    std::shared_ptr<const FigureSpans> spans(Drawn what, const QString &shape, const QList<int> &fig)
    {
        const int kind = shapeKind(shape);
        const QRect box = figureBounds(shape, fig);
        if (kind == 0 || box.isEmpty() || qint64(box.width()) * box.height() > kMaxPixels)
            return byPainter();
        QList<int> key = shapeKey(kind, fig, box);
        key.append(int(what));
        QMutexLocker lock(&m_mutex);
        if (auto it = m_kept.constFind(key); it != m_kept.cend())
            return *it;
        auto made = std::make_shared<FigureSpans>();
        // The figure is drawn as paintScene draws it.
        const auto draw = [&](QPainter &q) {
            if (what == Drawn::Tint) {
                q.fillPath(areaPath(shape, fig), Qt::black);
            } else {
                q.setRenderHint(QPainter::Antialiasing, what == Drawn::SmoothOutline);
                q.setPen(outlinePen());
                q.setBrush(Qt::NoBrush);
                frameFigure(q, shape, fig, true);
            }
        };
        if (!drawnSpans(box, 2, draw, made->spans, what == Drawn::SmoothOutline ? &made->cover : nullptr))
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

// Whether b is figure a moved by whole pixels (same kind of shape; sized:
// a rectangle or circle, whose figure is a corner and a size).
bool movedCopy(const QList<int> &a, const QList<int> &b, bool sized)
{
    if (a.size() != b.size() || a.size() < 2)
        return false;
    if (sized)
        return a.size() >= 4 && a[2] == b[2] && a[3] == b[3];
    const int dx = b[0] - a[0], dy = b[1] - a[1];
    for (qsizetype i = 2; i + 1 < a.size(); i += 2)
        if (b[i] - a[i] != dx || b[i + 1] - a[i + 1] != dy)
            return false;
    return true;
}

// A colour with some transparency over opaque pixels, with the painter's
// arithmetic: colour is premultiplied, inverse is 255 minus its alpha, and
// each channel becomes colour + channel * inverse / 255, rounded the
// painter's way.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

struct Tint {
    quint32 colour = 0;
    quint32 inverse = 0;
};

Tint tintOf(const Look &look)
{
    QColor c = look.dimObjectsColor;
    c.setAlpha(255 - std::clamp(look.dimObjectsVal, 0, 255));
    Tint t;
    t.colour = qPremultiply(c.rgba64()).toArgb32();
    t.inverse = qAlpha(~t.colour);
    return t;
}

void blendRun(QRgb *line, int x0, int x1, const Tint &tint)
{
    int x = x0;
    if (tint.inverse == 0) {
        std::fill(line + x0, line + x1 + 1, tint.colour);
        return;
    }
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i inv = _mm_set1_epi16(short(tint.inverse));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i colour = _mm_set1_epi32(int(tint.colour));
    const auto mul = [&](__m128i v) {
        v = _mm_mullo_epi16(v, inv);
        v = _mm_add_epi16(v, _mm_srli_epi16(v, 8));
        return _mm_srli_epi16(_mm_add_epi16(v, half), 8);
    };
    for (; x + 3 <= x1; x += 4) {
        auto *at = reinterpret_cast<__m128i *>(line + x);
        const __m128i d = _mm_loadu_si128(at);
        const __m128i lo = mul(_mm_unpacklo_epi8(d, zero));
        const __m128i hi = mul(_mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(at, _mm_add_epi32(_mm_packus_epi16(lo, hi), colour));
    }
#endif
    for (; x <= x1; ++x)
        line[x] = tint.colour + byteMul(line[x], tint.inverse);
}

} // namespace

bool Scene::Item::drawsLike(const Item &o) const
{
    return figure == o.figure && shape == o.shape && label == o.label && labelAt == o.labelAt
           && tinted == o.tinted;
}

QPainterPath areaPath(const QString &shape, const QList<int> &fig)
{
    // The same figure a click is tested against.
    return areafill::path(shape, fig);
}

bool backdropFits(QSize canvas)
{
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return true;
    return qint64(canvas.width()) * canvas.height() * 4 <= kMaxBackdropBytes;
}

bool canvasFits(QSize canvas)
{
    return canvas.width() <= QWIDGETSIZE_MAX && canvas.height() <= QWIDGETSIZE_MAX;
}

Scene makeScene(const MapDocument &doc, const QImage &picture, QSize canvas, const Look &look,
                const Scene *previous)
{
    Scene s;
    s.picture = picture;
    s.pictureSize = picture.size();
    s.canvas = canvas;
    s.look = look;
    s.zoom = doc.lastZoomVal;
    s.coded = QSize(doc.imageW, doc.imageH);
    s.numbered = doc.showObjectOrder;
    const bool tinting = look.dimObjectsVal <= 254;
    const QFont plain = QGuiApplication::font();
    QFont bold = plain;
    bold.setBold(true);
    s.labelFont = bold;
    // An item depends on its area's index (its order number) too: items of
    // the previous scene are taken only where the areas are as many.
    const bool reuse = previous && previous->items.size() == doc.attributes.size() && previous->zoom == s.zoom
                       && previous->coded == s.coded && previous->numbered == s.numbered
                       && (previous->look.dimObjectsVal <= 254) == tinting && previous->labelFont == s.labelFont;
    // Items are made side by side in several threads, which only read the
    // document and the previous scene; the order numbers, which measure
    // text, are placed afterwards in this one.
    const qsizetype count = doc.attributes.size();
    s.items.resize(count);
    Scene::Item *items = s.items.data();
    const auto make = [&](qsizetype k) {
        const qsizetype i = count - 1 - k;    // back-most first
        const CaseDict &area = doc.attributes[i];
        Scene::Item &item = items[k];
        item.shape = area.value(QStringLiteral("SHAPE"));
        item.coords = area.value(QStringLiteral("COORDS"));
        if (reuse) {
            const Scene::Item &before = previous->items[k];
            if (before.shape == item.shape && before.coords == item.coords) {
                item = before;
                return;
            }
        }
        item.figure = doc.getTivCoords(item.coords, item.shape);
        item.tinted = tinting && areafill::fills(item.shape, item.figure);
        if (reuse) {
            // The same figure elsewhere: its pixels move with it.
            const Scene::Item &before = previous->items[k];
            if (before.shape == item.shape && before.tinted == item.tinted
                && movedCopy(before.figure, item.figure, !isShape(item.shape, "poly"))) {
                item.tintSpans = before.tintSpans;
                item.outlineSpans = before.outlineSpans;
            }
        }
        const QRect box = figureBounds(item.shape, item.figure);
        if (!box.isNull())
            item.bounds = box.adjusted(-2, -2, 2, 2);
    };
    constexpr qsizetype kChunk = 512;
    inParallel((count + kChunk - 1) / kChunk, [&](qsizetype chunk) {
        for (qsizetype k = chunk * kChunk; k < std::min(count, (chunk + 1) * kChunk); ++k)
            make(k);
    });
    if (doc.showObjectOrder) {
        const QFontMetrics plainMetrics(plain);
        const QFontMetrics boldMetrics(bold);
        for (qsizetype k = 0; k < count; ++k) {
            Scene::Item &item = items[k];
            if (!item.label.isEmpty())
                continue;   // taken from the previous scene with its number
            const qsizetype i = count - 1 - k;
            item.label = QString::number(i + 1);
            const int cx = doc.getRectPoint(int(i), Measure::CenterX, true);
            const int cy = doc.getRectPoint(int(i), Measure::CenterY, true);
            const int half = num::roundInt(plainMetrics.horizontalAdvance(item.label) / 2.0);
            item.labelAt = QPoint(cx - half, cy + 5);
            item.bounds |= boldMetrics.boundingRect(item.label).translated(item.labelAt).adjusted(-2, -2, 2, 2);
        }
    }
    indexItems(s);
    return s;
}

namespace {

// Fills an item's tint with the painter. The figure is made here rather
// than kept in the scene: a painter reading a figure fills caches in it, so
// painters in several threads at once each use figures of their own.
void paintTint(QPainter &p, const Scene::Item &item, const QColor &colour)
{
    const QPainterPath fill = areaPath(item.shape, item.figure);
    if (isShape(item.shape, "rect"))
        p.fillRect(fill.boundingRect(), colour);
    else
        p.fillPath(fill, colour);
}

// Draws the part region of the scene with p. blend.tint(item) and
// blend.outline(item) draw an item's tint and outline without the painter,
// when they can, and answer whether they did.
template <typename Blend>
void paintSceneWith(QPainter &p, const Scene &s, const QRect &region, const QFont &font, const Blend &blend)
{
    const QRect r = region & QRect(QPoint(0, 0), s.canvas);
    if (r.isEmpty())
        return;
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (s.picture.isNull() || s.pictureSize.isEmpty())
        p.fillRect(r, Qt::white);
    else
        p.drawImage(QRect(QPoint(0, 0), s.canvas), s.picture, QRect(QPoint(0, 0), s.pictureSize));

    const int dim = s.look.dimObjectsVal;
    const bool outlineAa = dim != 255;
    p.setFont(font);
    QColor tint = s.look.dimObjectsColor;
    tint.setAlpha(255 - std::clamp(dim, 0, 255));
    const QPen outline = outlinePen();
    const QPen red(QColor(255, 0, 0));
    p.setBrush(Qt::NoBrush);
    // The painter's state is changed only when it must: each change costs.
    bool aa = false, penIsOutline = false;
    const auto antialias = [&](bool on) {
        if (aa != on)
            p.setRenderHint(QPainter::Antialiasing, aa = on);
    };
    for (int index : itemsAt(s, r)) {
        const Scene::Item &item = s.items[index];
        if (!item.bounds.intersects(r))
            continue;
        // Tints are filled the way a click tests them: no anti-aliasing.
        if (item.tinted && !blend.tint(item)) {
            antialias(false);
            paintTint(p, item, tint);
        }
        if (!blend.outline(item)) {
            antialias(outlineAa);
            if (!penIsOutline) {
                p.setPen(outline);
                penIsOutline = true;
            }
            frameFigure(p, item.shape, item.figure, true);
        }
        if (!item.label.isEmpty()) {
            antialias(outlineAa);
            p.setPen(red);
            penIsOutline = false;
            p.drawText(item.labelAt, item.label);
        }
    }
    p.restore();
}

// Everything drawn with the painter.
struct PainterOnly {
    bool tint(const Scene::Item &) const { return false; }
    bool outline(const Scene::Item &) const { return false; }
};

// Draws tints and outlines straight into a picture, whose pixel (0, 0) is
// canvas point at, within clip (canvas coordinates), from the items' spans.
class DirectBlend {
public:
    DirectBlend(QImage &img, QPoint at, const QRect &clip, const Look &look)
        : m_bits(img.bits()), m_stride(img.bytesPerLine()), m_at(at), m_clip(clip), m_tint(tintOf(look))
    {
    }
    bool tint(const Scene::Item &item) const
    {
        const QList<int> &fig = item.figure;
        if (isShape(item.shape, "rect")) {
            if (fig.size() >= 4) {
                const int l = std::min(fig[0], fig[0] + fig[2]), r = std::max(fig[0], fig[0] + fig[2]);
                const int t = std::min(fig[1], fig[1] + fig[3]), b = std::max(fig[1], fig[1] + fig[3]);
                const QRect part = QRect(l, t, r - l, b - t) & m_clip;
                for (int y = part.top(); y <= part.bottom(); ++y)
                    blendRun(line(y), part.left() - m_at.x(), part.right() - m_at.x(), m_tint);
            }
            return true;
        }
        const FigureSpans *spans = item.tintSpans.get();
        if (!spans || spans->byPainter)
            return false;
        eachRun(item, *spans, [this](QRgb *line, int x0, int x1, qsizetype) { blendRun(line, x0, x1, m_tint); });
        return true;
    }
    bool outline(const Scene::Item &item) const
    {
        const FigureSpans *spans = item.outlineSpans.get();
        if (!spans || spans->byPainter)
            return false;
        if (spans->cover.isEmpty()) {
            eachRun(item, *spans, [](QRgb *line, int x0, int x1, qsizetype) {
                std::fill(line + x0, line + x1 + 1, kBlack);
            });
            return true;
        }
        // Black at each pixel's coverage, as the painter blends it.
        const auto *cover = reinterpret_cast<const uchar *>(spans->cover.constData());
        eachRun(item, *spans, [cover](QRgb *line, int x0, int x1, qsizetype k) {
            for (int x = x0; x <= x1; ++x, ++k) {
                const quint32 c = cover[k];
                line[x] = c == 255 ? kBlack : (c << 24) + byteMul(line[x], 255 - c);
            }
        });
        return true;
    }

private:
    static constexpr QRgb kBlack = 0xff000000u;
    QRgb *line(int y) const { return reinterpret_cast<QRgb *>(m_bits + (y - m_at.y()) * m_stride); }
    // Hands each part of the spans within the clip to put(line, first,
    // last, index of first's coverage), first and last in the picture's
    // columns.
    template <typename Put>
    void eachRun(const Scene::Item &item, const FigureSpans &spans, const Put &put) const
    {
        const QPoint corner = figureBounds(item.shape, item.figure).topLeft();
        qsizetype offset = 0;
        for (const Span &span : spans.spans) {
            const qsizetype start = offset;
            offset += span.x1 - span.x0 + 1;
            const int y = corner.y() + span.y;
            if (y < m_clip.top() || y > m_clip.bottom())
                continue;
            const int x0 = std::max(corner.x() + span.x0, m_clip.left());
            const int x1 = std::min(corner.x() + span.x1, m_clip.right());
            if (x0 <= x1)
                put(line(y), x0 - m_at.x(), x1 - m_at.x(), start + (x0 - corner.x() - span.x0));
        }
    }
    uchar *m_bits;
    qsizetype m_stride;
    QPoint m_at;
    QRect m_clip;
    Tint m_tint;
};

// Composes the part region (canvas coordinates) of the scene into img,
// whose pixel (0, 0) is canvas point at: what paintScene draws, with the
// tints and outlines of the items whose spans were found (findSpans) put
// straight into img. Other threads may do the same with other pictures.
void composeInto(QImage &img, QPoint at, const Scene &s, const QRect &region, const QFont &font)
{
    const QRect clip = region & QRect(QPoint(0, 0), s.canvas) & QRect(at, img.size());
    if (clip.isEmpty() || img.format() != QImage::Format_RGB32)
        return;
    // The blend takes bits() before the painter starts, so that both write
    // the same pixels.
    const DirectBlend blend(img, at, clip, s.look);
    QPainter p(&img);
    p.translate(-at);
    paintSceneWith(p, s, clip, font, blend);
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

// The order numbers' font.
QFont labelFont()
{
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    return bold;
}

} // namespace

void paintScene(QPainter &p, const Scene &s, const QRect &region)
{
    paintSceneWith(p, s, region, labelFont(), PainterOnly());
}

QList<QRect> sceneChanges(const Scene &before, const Scene &after)
{
    // Where the same items are drawn alike in the same order, the backdrop
    // is the same. Outside the first and last runs of items the scenes
    // share, items are paired by position when both have as many, else all
    // of them count as changed.
    const QList<Scene::Item> &a = before.items;
    const QList<Scene::Item> &b = after.items;
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype head = 0;
    while (head < common && a[head].drawsLike(b[head]))
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && a[a.size() - 1 - tail].drawsLike(b[b.size() - 1 - tail]))
        ++tail;
    QList<QRect> out;
    const qsizetype aEnd = a.size() - tail, bEnd = b.size() - tail;
    const auto add = [&out](const QRect &r) {
        if (!r.isEmpty())
            out.append(r);
    };
    if (aEnd - head == bEnd - head) {
        for (qsizetype i = head; i < aEnd; ++i) {
            if (!a[i].drawsLike(b[i])) {
                add(a[i].bounds);
                add(b[i].bounds);
            }
        }
    } else {
        for (qsizetype i = head; i < aEnd; ++i)
            add(a[i].bounds);
        for (qsizetype i = head; i < bEnd; ++i)
            add(b[i].bounds);
    }
    return out;
}

void DirtyParts::add(const QRect &rect)
{
    const QRect r = rect & QRect(QPoint(0, 0), m_canvas);
    if (r.isEmpty())
        return;
    for (int ty = r.top() / Scene::kCell; ty <= r.bottom() / Scene::kCell; ++ty) {
        for (int tx = r.left() / Scene::kCell; tx <= r.right() / Scene::kCell; ++tx) {
            const QPoint origin(tx * Scene::kCell, ty * Scene::kCell);
            const QRect local = (r & QRect(origin, QSize(Scene::kCell, Scene::kCell))).translated(-origin);
            quint64 bits = 0;
            for (int y = local.top() / kPart; y <= local.bottom() / kPart; ++y)
                for (int x = local.left() / kPart; x <= local.right() / kPart; ++x)
                    bits |= quint64(1) << (y * kPartsPerTile + x);
            m_masks[QPoint(tx, ty)] |= bits;
        }
    }
}

QList<QRect> DirtyParts::rectsInTile(QPoint tile) const
{
    const quint64 mask = m_masks.value(tile);
    QList<QRect> out;
    if (mask == 0)
        return out;
    // Runs of squares along each row, joined with the same run of the rows
    // below.
    struct Run {
        int x0, x1, y0, y1;
    };
    QList<Run> runs;
    for (int y = 0; y < kPartsPerTile; ++y) {
        const unsigned row = unsigned(mask >> (y * kPartsPerTile)) & 0xffu;
        for (int x = 0; x < kPartsPerTile;) {
            if (!(row & (1u << x))) {
                ++x;
                continue;
            }
            int end = x;
            while (end + 1 < kPartsPerTile && (row & (1u << (end + 1))))
                ++end;
            auto open = std::find_if(runs.begin(), runs.end(), [&](const Run &r) {
                return r.x0 == x && r.x1 == end && r.y1 == y - 1;
            });
            if (open != runs.end())
                open->y1 = y;
            else
                runs.append(Run{x, end, y, y});
            x = end + 1;
        }
    }
    const QPoint origin = tile * Scene::kCell;
    const QRect canvas(QPoint(0, 0), m_canvas);
    for (const Run &r : runs)
        out.append(QRect(origin + QPoint(r.x0 * kPart, r.y0 * kPart),
                         QSize((r.x1 - r.x0 + 1) * kPart, (r.y1 - r.y0 + 1) * kPart)) & canvas);
    return out;
}

QList<QRect> DirtyParts::rects(const QRect &limit) const
{
    QList<QRect> out;
    for (auto it = m_masks.cbegin(); it != m_masks.cend(); ++it) {
        const QRect tile(it.key() * Scene::kCell, QSize(Scene::kCell, Scene::kCell));
        if (limit.isValid() && !tile.intersects(limit))
            continue;
        for (const QRect &r : rectsInTile(it.key())) {
            const QRect part = limit.isValid() ? r & limit : r;
            if (!part.isEmpty())
                out.append(part);
        }
    }
    return out;
}

DirtyParts TiledBackdrop::update(Scene scene)
{
    DirtyParts dirty(scene.canvas);
    const bool same = scene.canvas == m_scene.canvas && scene.pictureSize == m_scene.pictureSize
                      && scene.picture.cacheKey() == m_scene.picture.cacheKey()
                      && sameLook(scene.look, m_scene.look);
    if (!same) {
        setScene(std::move(scene));
        dirty.add(QRect(QPoint(0, 0), m_scene.canvas));
        return dirty;
    }
    for (const QRect &r : sceneChanges(m_scene, scene))
        dirty.add(r);
    m_scene = std::move(scene);
    // Tiles kept are mended where the scene changed; the others are
    // composed from the new scene when they are needed. Each tile is a
    // picture of its own, so they are mended side by side in several
    // threads, which only read the scene.
    struct Mend {
        QImage *tile;
        QPoint at;
        QList<QRect> parts;
    };
    QList<Mend> mends;
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        QList<QRect> parts = dirty.rectsInTile(it.key());
        if (parts.isEmpty() || it->isNull())
            continue;
        // Most of the time goes into the items drawn: the parts one by
        // one, or all at once within their bounds, whichever draws fewer.
        if (parts.size() > 1) {
            QRect bounds;
            for (const QRect &r : parts)
                bounds |= r;
            qsizetype oneByOne = 0, together = 0;
            for (int index : itemsAt(m_scene, bounds)) {
                const QRect &box = m_scene.items[index].bounds;
                together += box.intersects(bounds) ? 1 : 0;
                for (const QRect &r : parts)
                    oneByOne += box.intersects(r) ? 1 : 0;
            }
            if (together <= oneByOne)
                parts = {bounds};
        }
        // Made the tile's own here, before any thread writes to it.
        it->detach();
        mends.append(Mend{&*it, it.key() * kTile, std::move(parts)});
    }
    // The spans of the tints are found here, before the threads read them.
    for (const Mend &m : mends)
        for (const QRect &r : m.parts)
            findSpans(m_scene, r);
    // Each painter takes a font of its own from this one.
    const QFont font = labelFont();
    inParallel(mends.size(), [&](qsizetype i) {
        const Mend &m = mends[i];
        for (const QRect &r : m.parts)
            composeInto(*m.tile, m.at, m_scene, r, font);
    });
    return dirty;
}

void TiledBackdrop::setScene(Scene scene)
{
    m_scene = std::move(scene);
    m_tiles.clear();
}

const QImage &TiledBackdrop::tile(QPoint index)
{
    auto it = m_tiles.find(index);
    if (it != m_tiles.end())
        return *it;
    const QRect rect(index * kTile, QSize(kTile, kTile));
    QImage img(rect.intersected(QRect(QPoint(0, 0), m_scene.canvas)).size(), QImage::Format_RGB32);
    if (!img.isNull()) {
        findSpans(m_scene, rect);
        composeInto(img, rect.topLeft(), m_scene, rect, labelFont());
    }
    return *m_tiles.insert(index, img);
}

void TiledBackdrop::makeTiles(int x0, int x1, int y0, int y1)
{
    struct Made {
        QPoint index;
        QImage img;
    };
    QList<Made> made;
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx)
            if (!m_tiles.contains(QPoint(tx, ty)))
                made.append(Made{QPoint(tx, ty), QImage()});
    if (made.size() < 2)
        return;
    const QRect canvas(QPoint(0, 0), m_scene.canvas);
    for (Made &m : made) {
        const QRect rect(m.index * kTile, QSize(kTile, kTile));
        m.img = QImage((rect & canvas).size(), QImage::Format_RGB32);
        findSpans(m_scene, rect);
    }
    const QFont font = labelFont();
    inParallel(made.size(), [&](qsizetype i) {
        Made &m = made[i];
        if (!m.img.isNull())
            composeInto(m.img, m.index * kTile, m_scene, QRect(m.index * kTile, QSize(kTile, kTile)), font);
    });
    for (Made &m : made)
        m_tiles.insert(m.index, std::move(m.img));
}

void TiledBackdrop::draw(QPainter &p, const QRect &region)
{
    const QRect r = region & QRect(QPoint(0, 0), m_scene.canvas);
    if (r.isEmpty())
        return;
    const int x0 = r.left() / kTile, x1 = r.right() / kTile;
    const int y0 = r.top() / kTile, y1 = r.bottom() / kTile;
    makeRoom(x0, x1, y0, y1);
    makeTiles(x0, x1, y0, y1);
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const QPoint origin(tx * kTile, ty * kTile);
            const QImage &img = tile(QPoint(tx, ty));
            const QRect part = r & QRect(origin, img.size());
            p.drawImage(part.topLeft(), img, part.translated(-origin));
        }
    }
}

void TiledBackdrop::makeRoom(int x0, int x1, int y0, int y1)
{
    // Tiles outside this draw go when too many are kept.
    const qsizetype needed = qsizetype(x1 - x0 + 1) * (y1 - y0 + 1);
    if (m_tiles.size() + needed <= kMaxTiles)
        return;
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const QPoint k = it.key();
        if (k.x() < x0 || k.x() > x1 || k.y() < y0 || k.y() > y1)
            it = m_tiles.erase(it);
        else
            ++it;
    }
}

void TiledBackdrop::copyInto(QImage &frame, QPoint origin, const QRect &region)
{
    const QRect r = region & QRect(QPoint(0, 0), m_scene.canvas) & QRect(origin, frame.size());
    if (r.isEmpty() || frame.format() != QImage::Format_RGB32)
        return;
    const int x0 = r.left() / kTile, x1 = r.right() / kTile;
    const int y0 = r.top() / kTile, y1 = r.bottom() / kTile;
    makeRoom(x0, x1, y0, y1);
    makeTiles(x0, x1, y0, y1);
    uchar *bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    // The tiles' parts are copied side by side in several threads.
    struct Copy {
        const QImage *img;
        QPoint at;
        QRect part;
    };
    QList<Copy> copies;
    // Waking threads costs more than copying a few small parts.
    constexpr qint64 kWorthThreads = qint64(TiledBackdrop::kTile) * TiledBackdrop::kTile;
    const bool threads = qint64(r.width()) * r.height() >= kWorthThreads;
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const QPoint at(tx * kTile, ty * kTile);
            const QRect part = r & QRect(at, QSize(kTile, kTile));
            if (!part.isEmpty())
                copies.append(Copy{&tile(QPoint(tx, ty)), at, part});
        }
    }
    const auto copy = [&](qsizetype i) {
        const QImage &img = *copies[i].img;
        const QPoint at = copies[i].at;
        const QRect part = copies[i].part;
        if (img.format() != QImage::Format_RGB32 || !QRect(at, img.size()).contains(part)) {
            // A tile that could not be made shows white.
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto *to = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride) + (part.left() - origin.x());
                std::fill(to, to + part.width(), qRgb(255, 255, 255));
            }
            return;
        }
        // Tiles and frame are both RGB32: their lines are copied as they are.
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto *from = reinterpret_cast<const QRgb *>(img.constScanLine(y - at.y())) + (part.left() - at.x());
            auto *to = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride) + (part.left() - origin.x());
            std::copy(from, from + part.width(), to);
        }
    };
    if (threads) {
        inParallel(copies.size(), copy);
    } else {
        for (qsizetype i = 0; i < copies.size(); ++i)
            copy(i);
    }
}

QImage TiledBackdrop::render(const QRect &region)
{
    QImage out(region.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.translate(-region.topLeft());
    draw(p, region);
    p.end();
    return out;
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
    // Composed as the tiles are, in one piece.
    const Scene scene = makeScene(doc, picture, canvas, look);
    const QRect whole(QPoint(0, 0), canvas);
    findSpans(scene, whole);
    composeInto(out, QPoint(0, 0), scene, whole, labelFont());
    return out;
}

namespace {

// Hands each selected area's figure that reaches into visible (every one
// when visible is not valid) to frame, back to front, and answers the
// places of their handles when the document shows them.
template <typename Frame>
QList<QPoint> forSelectedFigures(const MapDocument &doc, const QRect &visible, Frame frame)
{
    QList<bool> selected(doc.attributes.size(), false);
    for (int i : doc.selectedItems)
        if (i >= 0 && i < selected.size())
            selected[i] = true;
    QList<QPoint> handles;
    for (qsizetype i = doc.attributes.size() - 1; i >= 0; --i) {
        if (!selected[i])
            continue;
        const CaseDict &area = doc.attributes[i];
        const QString shape = area.value(QStringLiteral("SHAPE"));
        const QList<int> fig = doc.getTivCoords(area.value(QStringLiteral("COORDS")), shape);
        if (visible.isValid() && !figureBounds(shape, fig).adjusted(-4, -4, 4, 4).intersects(visible))
            continue;
        frame(shape, fig);
        if (!doc.showSelSpots)
            continue;
        if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4) {
            const int l = fig[0], t = fig[1], r = fig[0] + fig[2], b = fig[1] + fig[3];
            handles << QPoint(l, t) << QPoint(r, t) << QPoint(l, b) << QPoint(r, b);
        } else if (isShape(shape, "poly")) {
            for (int k = 1; 2 * k <= fig.size(); ++k)
                handles << QPoint(fig[2 * k - 2], fig[2 * k - 1]);
        }
    }
    return handles;
}

} // namespace

void paintLiveLayer(QPainter &p, const MapDocument &doc, const Look &look, const QRect &visible)
{
    const QColor grey(127, 127, 127);
    p.save();
    if (look.dimObjectsVal == 255)
        p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    if (doc.currTool == Tool::Marquee) {
        p.setPen(QPen(look.focusColor, 3));
        p.drawRect(doc.marquee);
    }
    const QList<QPoint> handles = forSelectedFigures(doc, visible, [&](const QString &shape, const QList<int> &fig) {
        frameWide(p, shape, fig, grey);
    });
    for (const QPoint &h : handles)
        p.fillRect(h.x() - 2, h.y() - 2, 5, 5, Qt::black);
    p.restore();
}

QList<LiveMark> liveMarks(const MapDocument &doc, const Scene *scene)
{
    // The scene's figures, where they are the areas' as they are now.
    if (scene && (scene->items.size() != doc.attributes.size() || scene->zoom != doc.lastZoomVal
                  || scene->coded != QSize(doc.imageW, doc.imageH)))
        scene = nullptr;
    QList<LiveMark> out;
    if (doc.currTool == Tool::Marquee) {
        const QRect m = doc.marquee;
        out.append(LiveMark{m.normalized().adjusted(-kLiveReach, -kLiveReach, kLiveReach, kLiveReach), 0,
                            {m.left(), m.top(), m.right(), m.bottom()}});
    }
    QList<bool> selected(doc.attributes.size(), false);
    for (int i : doc.selectedItems)
        if (i >= 0 && i < selected.size())
            selected[i] = true;
    for (qsizetype i = 0; i < doc.attributes.size(); ++i) {
        if (!selected[i])
            continue;
        const CaseDict &area = doc.attributes[i];
        const QString shape = area.value(QStringLiteral("SHAPE"));
        const int kind = shapeKind(shape);
        if (kind == 0)
            continue;
        const QString coords = area.value(QStringLiteral("COORDS"));
        const Scene::Item *item = scene ? &scene->items[scene->items.size() - 1 - i] : nullptr;
        QList<int> fig = item && item->shape == shape && item->coords == coords ? item->figure
                                                                               : doc.getTivCoords(coords, shape);
        const QRect box = frameBox(shape, fig);
        if (box.isEmpty())
            continue;
        out.append(LiveMark{box.adjusted(-kLiveReach, -kLiveReach, kLiveReach, kLiveReach), 2 * kind + (doc.showSelSpots ? 1 : 0),
                            std::move(fig)});
    }
    std::sort(out.begin(), out.end(), markLess);
    return out;
}

QList<QRect> liveChanges(const QList<LiveMark> &before, const QList<LiveMark> &after)
{
    QList<QRect> out;
    qsizetype i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (j == after.size() || (i < before.size() && markLess(before[i], after[j]))) {
            out.append(before[i++].box);
        } else if (i == before.size() || markLess(after[j], before[i])) {
            out.append(after[j++].box);
        } else {
            ++i;
            ++j;
        }
    }
    return out;
}

namespace {

// Fills rect (canvas coordinates) of frame, whose pixel (0, 0) is canvas
// point origin, with an opaque colour, as QPainter::fillRect does.
void fillInto(QImage &frame, QPoint origin, const QRect &rect, QRgb colour)
{
    const QRect r = rect.translated(-origin) & frame.rect();
    if (r.isEmpty())
        return;
    // bits() once: each scanLine() of a picture that may be shared asks.
    uchar *bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
        std::fill(line + r.left(), line + r.right() + 1, colour);
    }
}

} // namespace

namespace {

constexpr int kFramePad = 6;

const char *shapeName(int kind)
{
    static const char *const names[] = {"", "rect", "circle", "poly"};
    return kind >= 0 && kind <= 3 ? names[kind] : "";
}

} // namespace

bool LiveStamps::spansFor(int kind, const QList<int> &fig, const QRect &box, QList<Span> &spans)
{
    // Stamps of larger boxes than this many pixels are not kept.
    constexpr qint64 kMaxStampPixels = qint64(1) << 22;
    if (kind < 2 || box.isEmpty() || (kind == 2 && fig.size() < 4)
        || qint64(box.width() + 2 * kFramePad) * (box.height() + 2 * kFramePad) > kMaxStampPixels)
        return false;
    const QList<int> key = shapeKey(kind, fig, box);
    auto it = m_stamps.constFind(key);
    if (it == m_stamps.cend()) {
        QList<Span> runs;
        const auto draw = [&](QPainter &q) { frameWide(q, QLatin1String(shapeName(kind)), fig, Qt::black); };
        if (!drawnSpans(box, kFramePad, draw, runs))
            return false;
        const qint64 bytes = qint64(runs.size()) * qint64(sizeof(Span)) + qint64(key.size()) * 4 + 64;
        if (m_bytes + bytes > kMaxBytes) {
            m_stamps.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        it = m_stamps.insert(key, std::move(runs));
    }
    spans = *it;
    return true;
}

void paintLiveLayer(QImage &frame, QPoint origin, const MapDocument &doc, const Look &look, LiveStamps &stamps)
{
    paintLiveLayer(frame, origin, liveMarks(doc), look, stamps);
}

void paintLiveLayer(QImage &frame, QPoint origin, const QList<LiveMark> &marks, const Look &look, LiveStamps &stamps)
{
    if (frame.format() != QImage::Format_RGB32)
        return;
    const QRect visible(origin, frame.size());
    for (const LiveMark &m : marks) {
        if (m.kind != 0 || m.figure.size() < 4)
            continue;
        QPainter p(&frame);
        p.translate(-origin);
        if (look.dimObjectsVal == 255)
            p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.focusColor, 3));
        p.drawRect(QRect(QPoint(m.figure[0], m.figure[1]), QPoint(m.figure[2], m.figure[3])));
    }
    // The frames are all of one opaque colour, so they may be filled in any
    // order: their pixels are found here, and filled by several threads,
    // each in a band of rows of its own, with the handles over them. The
    // few frames the painter draws come last, and the handles again.
    struct Stamp {
        QList<Span> spans;
        QPoint at;               // the figure's box's corner
    };
    QList<Stamp> stamped;
    QList<QRect> bands;
    QList<const LiveMark *> painted;
    QList<QPoint> handles;
    for (const LiveMark &m : marks) {
        if (m.kind == 0 || !m.box.intersects(visible))
            continue;
        const int kind = m.kind / 2;
        const QList<int> &fig = m.figure;
        const QRect box = m.box.adjusted(kLiveReach, kLiveReach, -kLiveReach, -kLiveReach);
        if (kind == 1) {
            // Rectangles are four bands, as frameWide fills them.
            const int l = fig[0], t = fig[1], w = fig[2], h = fig[3];
            if (w + 3 > 0 && h + 3 > 0)
                bands << QRect(l - 1, t - 1, w + 3, 3) << QRect(l - 1, t + h - 1, w + 3, 3)
                      << QRect(l - 1, t - 1, 3, h + 3) << QRect(l + w - 1, t - 1, 3, h + 3);
            else
                painted << &m;
        } else if (QList<Span> spans; stamps.spansFor(kind, fig, box, spans)) {
            stamped << Stamp{std::move(spans), box.topLeft()};
        } else {
            painted << &m;
        }
        if (!(m.kind & 1))
            continue;
        if (kind != 3) {
            const int l = fig[0], t = fig[1], r = fig[0] + fig[2], b = fig[1] + fig[3];
            handles << QPoint(l, t) << QPoint(r, t) << QPoint(l, b) << QPoint(r, b);
        } else {
            for (int k = 1; 2 * k <= fig.size(); ++k)
                handles << QPoint(fig[2 * k - 2], fig[2 * k - 1]);
        }
    }
    const QRgb grey = qRgb(127, 127, 127);
    uchar *bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    const int rows = frame.height();
    const int parts = std::clamp(rows / 64, 1, QThreadPool::globalInstance()->maxThreadCount());
    inParallel(parts, [&](qsizetype part) {
        // Rows top to bottom of the frame, in canvas coordinates.
        const int top = origin.y() + int(rows * part / parts);
        const int bottom = origin.y() + int(rows * (part + 1) / parts) - 1;
        const QRect band(origin.x(), top, frame.width(), bottom - top + 1);
        for (const QRect &r : bands) {
            const QRect c = r & band;
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride);
                std::fill(line + (c.left() - origin.x()), line + (c.right() - origin.x()) + 1, grey);
            }
        }
        const int right = visible.right();
        for (const Stamp &st : stamped) {
            // The spans go row by row, top to bottom.
            const int first = top - st.at.y(), last = bottom - st.at.y();
            if (st.spans.isEmpty() || st.spans.constLast().y < first || st.spans.constFirst().y > last)
                continue;
            auto run = std::lower_bound(st.spans.cbegin(), st.spans.cend(), first,
                                        [](const Span &r, int y) { return r.y < y; });
            for (; run != st.spans.cend() && run->y <= last; ++run) {
                const int x0 = std::max(st.at.x() + run->x0, origin.x());
                const int x1 = std::min(st.at.x() + run->x1, right);
                if (x0 > x1)
                    continue;
                auto *line = reinterpret_cast<QRgb *>(bits + (st.at.y() + run->y - origin.y()) * stride);
                std::fill(line + (x0 - origin.x()), line + (x1 - origin.x()) + 1, grey);
            }
        }
        // The handles go over the frames.
        constexpr QRgb black = 0xff000000u;
        for (const QPoint &h : handles) {
            const QRect c = QRect(h.x() - 2, h.y() - 2, 5, 5) & band;
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride);
                std::fill(line + (c.left() - origin.x()), line + (c.right() - origin.x()) + 1, black);
            }
        }
    });
    if (!painted.isEmpty()) {
        QPainter p(&frame);
        p.translate(-origin);
        for (const LiveMark *m : painted)
            frameWide(p, QLatin1String(shapeName(m->kind / 2)), m->figure, QColor::fromRgb(grey));
        p.end();
        // Their handles go over them again.
        for (const QPoint &h : handles)
            fillInto(frame, origin, QRect(h.x() - 2, h.y() - 2, 5, 5), qRgb(0, 0, 0));
    }
}

QImage toolIcon(int index, bool selected, bool locked)
{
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
        p.drawRoundedRect(QRectF(2.5, 2.5, 27, 27), 5, 5);
    }
    const QImage toolMask = withMask(toolsm().copy(cell), toolsm().copy(cell));
    for (int y = 0; y < 32; ++y) {
        auto *line = reinterpret_cast<QRgb *>(backdrop.scanLine(y));
        const auto *m = reinterpret_cast<const QRgb *>(toolMask.constScanLine(y));
        for (int x = 0; x < 32; ++x) {
            const int a = qAlpha(line[x]) * (255 - qAlpha(m[x])) / 255;
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&icon);
    p.drawImage(0, 0, backdrop);
    if (locked)
        p.drawImage(20, 16, lock());
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

} // namespace canvasdraw
