#pragma once
// What the files of the canvas's drawing share, not for callers: the
// figures' shapes, bounds and frames, the spans of a figure drawn alone,
// the spans kept with a scene's items, and inParallel.
//
// Threads: inParallel hands jobs to threads of the global pool; the other
// helpers here change nothing but what they are given, so any thread may
// call them on figures and pictures of its own.

#include "canvasdraw.h"

#include "model/areafill.h"
#include "platform/hugepages.h"

#include <QByteArray>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace canvasdraw {

// Sets the pixels from first up to end (excluded) to colour: four at a
// time where the processor can, the last four over those before them when
// the run is not a multiple of four, which sets them to the same again.
inline void fillPixels(QRgb *first, QRgb *end, QRgb colour)
{
#ifdef __SSE2__
    if (end - first >= 4) {
        const __m128i c = _mm_set1_epi32(int(colour));
        for (QRgb *p = first; end - p >= 4; p += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p), c);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(end - 4), c);
        return;
    }
#endif
    for (; first < end; ++first)
        *first = colour;
}

inline bool isShape(const QString &shape, const char *name)
{
    return shape.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The pen of the areas' outlines.
inline QPen outlinePen()
{
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    return pen;
}

// Frames the figure with the painter's pen. A 1-pixel frame lies on the
// figure's outermost pixels, with or without anti-aliasing. Only what falls
// within clip (canvas coordinates) need be drawn: of a polygon of many
// vertices, only the edges near it are (areafill::polygonWithin).
inline void frameFigure(QPainter &p, const QString &shape, const QList<int> &fig, bool thin, const QRect &clip)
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
        p.drawPolygon(areafill::polygonWithin(fig, clip, off));
    }
}

// How far from the canvas's origin the boxes made for figures reach: far
// beyond any canvas that fits (canvasFits), and far enough within int that
// the room drawn about a box and its width and height stay numbers. A
// figure may lie anywhere an int reaches; the boxes, bands and handles made
// for it are computed in 64 bits and clamped here, which changes nothing
// they show on a canvas.
constexpr qint64 kFar = qint64(1) << 28;

inline int clampFar(qint64 v)
{
    return int(std::clamp(v, -kFar, kFar));
}

// The box from left and top to right and bottom (excluded), the edges
// clamped to kFar; a box that is not empty stays so.
inline QRect farBox(qint64 left, qint64 top, qint64 right, qint64 bottom)
{
    const int l = clampFar(left), t = clampFar(top);
    int r = clampFar(right), b = clampFar(bottom);
    if (right > left && r == l)
        ++r;
    if (bottom > top && b == t)
        ++b;
    return QRect(l, t, std::max(r - l, 0), std::max(b - t, 0));
}

// The bounding box of a view figure; empty for a shape that draws nothing.
inline QRect figureBounds(const QString &shape, const QList<int> &fig)
{
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4) {
        // The corner and size taken as QRect::normalized() takes them.
        const qint64 x = fig[0], y = fig[1], xw = x + fig[2], yh = y + fig[3];
        return farBox(std::min(x, xw), std::min(y, yh), std::max(x, xw), std::max(y, yh));
    }
    if (isShape(shape, "poly") && fig.size() >= 2) {
        int l = fig[0], r = fig[0], t = fig[1], b = fig[1];
        for (int k = 1; 2 * k <= fig.size(); ++k) {
            l = std::min(l, fig[2 * k - 2]);
            r = std::max(r, fig[2 * k - 2]);
            t = std::min(t, fig[2 * k - 1]);
            b = std::max(b, fig[2 * k - 1]);
        }
        return farBox(l, t, qint64(r) + 1, qint64(b) + 1);
    }
    return QRect();
}

// Equal texts; those that share their characters at once.
inline bool sameText(const QString &a, const QString &b)
{
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

inline int shapeKind(const QString &shape)
{
    if (isShape(shape, "rect"))
        return 1;
    if (isShape(shape, "circle"))
        return 2;
    if (isShape(shape, "poly"))
        return 3;
    return 0;
}

// Below this many pixels to fill, copy or compose, waking threads costs
// more than it saves.
constexpr qint64 kPixelsWorthThreads = qint64(256) * 256;

// Runs job(0) to job(count - 1), some in threads of the global pool and
// the rest in this one; returns when all are done. Jobs go to whichever
// thread asks first, so a helper the system starts late finds them all
// taken and is not waited for: on a busy machine with few cores, small
// jobs take no longer than they do in this thread alone.
template <typename Job>
void inParallel(qsizetype count, const Job &job)
{
    // What the helpers share with this call. It outlives the call, for a
    // helper may start after the call has returned; such a helper finds
    // no job and never reads job.
    struct Shared {
        std::atomic<qsizetype> next{0};
        std::atomic<int> busy{0};
        std::mutex mutex;
        std::condition_variable idle;
    };
    const auto shared = std::make_shared<Shared>();
    const auto work = [&job, count](Shared &s) {
        for (qsizetype i = s.next.fetch_add(1); i < count; i = s.next.fetch_add(1))
            job(i);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    for (qsizetype k = 1; k < count && k < pool->maxThreadCount(); ++k) {
        const bool started = pool->tryStart([shared, work] {
            Shared &s = *shared;
            // Counted busy before it takes a job, so that the caller waits
            // for every job a helper took.
            s.busy.fetch_add(1);
            work(s);
            std::lock_guard lock(s.mutex);
            if (s.busy.fetch_sub(1) == 1)
                s.idle.notify_all();
        });
        if (!started)
            break;
    }
    work(*shared);
    std::unique_lock lock(shared->mutex);
    shared->idle.wait(lock, [&] { return shared->busy.load() == 0; });
}

// As inParallel, for jobs alike that may be too small to be worth waking
// threads for: the first runs here and is timed, and the others go to
// threads only when they would keep this one busy longer than waking
// threads costs.
template <typename Job>
void inParallelIfWorth(qsizetype count, const Job &job)
{
    if (count <= 0)
        return;
    const auto start = std::chrono::steady_clock::now();
    job(0);
    const auto first = std::chrono::steady_clock::now() - start;
    constexpr auto kWorthThreads = std::chrono::milliseconds(1);
    if (first * (count - 1) < kWorthThreads) {
        for (qsizetype i = 1; i < count; ++i)
            job(i);
        return;
    }
    inParallel(count - 1, [&job](qsizetype i) { job(i + 1); });
}

// What draw(painter, clip) draws of a figure whose box is box, drawn alone
// in a transparent picture with pad pixels of room about it, as spans from
// the box's corner, with each pixel's coverage when cover is given; the
// painter draws in canvas coordinates, and need draw only within clip.
// False when a picture cannot be made, or when the drawing reaches its
// edge, where the figure may have gone beyond it.
//
// banded: the picture is made in bands of rows, side by side in threads of
// the global pool, so that a large figure takes little memory and time.
// Only for drawings that the painter fills (tints, and frames of pens wider
// than a pixel), whose pixels are the same drawn in parts: a cosmetic pen's
// line cut at a picture's edge may step differently.
template <typename Draw>
bool drawnSpans(const QRect &box, int pad, const Draw &draw, QList<Span> &out, QByteArray *cover = nullptr,
                bool banded = false)
{
    // The pixels of each band's picture: few enough that what the painter
    // holds for the edges within a band stays small, however many threads
    // draw bands side by side.
    constexpr qint64 kBandPixels = qint64(1) << 15;
    const QRect area = box.adjusted(-pad, -pad, pad, pad);
    const int rows = banded ? int(std::clamp<qint64>(kBandPixels / area.width(), 16, area.height())) : area.height();
    const int bands = (area.height() + rows - 1) / rows;
    struct Band {
        QList<Span> spans;
        QByteArray cover;
        bool ok = false;
    };
    QList<Band> parts(bands);
    const auto drawBand = [&](qsizetype index) {
        Band &band = parts[index];
        const QRect part(area.left(), area.top() + int(index) * rows, area.width(),
                         std::min(rows, area.bottom() + 1 - (area.top() + int(index) * rows)));
        QImage img(part.size(), QImage::Format_ARGB32_Premultiplied);
        if (img.isNull())
            return;
        img.fill(Qt::transparent);
        {
            QPainter q(&img);
            q.translate(-part.topLeft());
            draw(q, part);
        }
        for (int y = 0; y < img.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
            const int row = part.top() + y;
            for (int x = 0; x < img.width();) {
                if (qAlpha(line[x]) == 0) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 < img.width() && qAlpha(line[end + 1]) != 0)
                    ++end;
                if (x == 0 || end == img.width() - 1 || row == area.top() || row == area.bottom())
                    return;
                band.spans.append(Span{row - box.top(), x - pad, end - pad});
                if (cover)
                    for (int k = x; k <= end; ++k)
                        band.cover.append(char(qAlpha(line[k])));
                x = end + 1;
            }
        }
        band.ok = true;
    };
    if (bands == 1)
        drawBand(0);
    else
        inParallel(bands, drawBand);
    for (Band &band : parts) {
        if (!band.ok)
            return false;
        out.append(band.spans);
        if (cover)
            cover->append(band.cover);
    }
    return true;
}

// How many times the rows of pixels from top up to bottom (excluded) cross
// the edges of the polygon whose count vertices are at(0) to at(count - 1),
// the closing edge included: the sum of the edges' heights within those
// rows. The rasteriser goes over each crossing, whichever part of the
// polygon it is asked to draw.
template <typename At>
qint64 rowCrossings(qsizetype count, const At &at, qreal top, qreal bottom)
{
    qreal sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF a = at(i), b = at(i + 1 == count ? 0 : i + 1);
        const qreal from = std::max(std::min(a.y(), b.y()), top);
        const qreal to = std::min(std::max(a.y(), b.y()), bottom);
        if (to > from)
            sum += to - from;
    }
    return qint64(sum);
}

// Whether a polygon whose edges cross the rows of rect that many times is
// dense there: crossed more times than rect has pixels, so that the
// rasteriser has far more crossings to go over than pixels to fill.
inline bool denseIn(qint64 crossings, const QRect &rect)
{
    return crossings > qint64(rect.width()) * rect.height();
}

// Whether a polygon of many vertices (a few hundred at least: fewer cost
// the rasteriser little however they cross) is dense in rect.
inline bool denseIn(const QPolygonF &poly, const QRect &rect)
{
    constexpr qsizetype kFewVertices = 256;
    return poly.size() >= kFewVertices
           && denseIn(rowCrossings(poly.size(), [&poly](qsizetype i) { return poly[i]; }, rect.top(),
                                   qreal(rect.top()) + rect.height()),
                      rect);
}

// The polygon as a path for an even-odd fill without anti-aliasing, drawn
// within clip. The rasteriser gathers the crossings of each row in a tree,
// in the order the edges come: edges in the polygon's order, whose
// crossings of a row may come one after the other across it (those of a
// star going round do), make the tree a list as long as the row is wide,
// gone through for every crossing. So a dense polygon (denseIn) of many
// vertices comes in chains of edges in a scattered order, each closed by
// the chord from its last vertex back to its first, and then a path
// through the chains' first vertices, whose edges are those chords again:
// the rasteriser finds each chord where it finds the edge that retraces
// it, the two cancel out, and the fill has the polygon's pixels exactly.
QPainterPath evenOddPath(const QPolygonF &poly, const QRect &clip);

// The figure moved to the origin: its kind, then a circle's corner and
// size, or a polygon's vertices, from the corner of box. The key under which
// the pixels of its tint or frame are kept.
inline QList<int> shapeKey(int kind, const QList<int> &fig, const QRect &box)
{
    QList<int> key;
    key.reserve(fig.size() + 1);
    hugepages::advise(key.constData(), size_t(fig.size() + 1) * sizeof(int));
    key.append(kind);
    if (kind == 2) {
        if (fig.size() >= 4)
            key << fig[0] - box.left() << fig[1] - box.top() << fig[2] << fig[3];
    } else {
        // Written in place: polygons may have a great many vertices.
        const qsizetype values = fig.size() - fig.size() % 2;
        key.resize(values + 1);
        int *to = key.data() + 1;
        const int *from = fig.constData();
        for (qsizetype i = 0; i < values; i += 2) {
            to[i] = from[i] - box.left();
            to[i + 1] = from[i + 1] - box.top();
        }
    }
    return key;
}

struct FigureSpans {
    QList<Span> spans;           // from the figure's box's corner
    QByteArray cover;            // the coverage of each pixel of the spans in turn; empty: all full
    bool byPainter = false;      // not kept (too large): the painter draws the figure
};

// The items of the scene that may draw in rect, ascending (back-most
// first), from the scene's grid (scene.cpp).
QList<int> itemsAt(const Scene &s, const QRect &rect);

// Finds the spans of the scene's items that draw in region, on the thread
// that owns the scene, before any thread composes it (spans.cpp).
void findSpans(const Scene &s, const QRect &region);

} // namespace canvasdraw
