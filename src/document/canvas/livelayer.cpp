// The live layer over the backdrop: the marquee, the frames of the
// selected areas and their handles, drawn with a painter or filled into a
// frame from the marks (LiveMark) and the frames' kept runs (LiveStamps).
//
// Threads: everything runs on the caller's thread (the window's), which
// owns the LiveStamps, except that paintLiveLayer fills a frame's bands of
// rows side by side in threads of the global pool, each band its own.

#include "internal.h"

#include "model/mapdocument.h"

#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <array>

namespace canvasdraw {

namespace {

// The four bands of a rectangle's 3-pixel frame, centred on its outermost
// pixels: top, bottom, left, right.
std::array<QRect, 4> rectBands(const QList<int> &fig)
{
    const qint64 l = fig[0], t = fig[1], r = l + fig[2], b = t + fig[3];
    return {farBox(l - 1, t - 1, r + 2, t + 2), farBox(l - 1, b - 1, r + 2, b + 2),
            farBox(l - 1, t - 1, l + 2, b + 2), farBox(r - 1, t - 1, r + 2, b + 2)};
}

// Appends the places of the handles of a figure of the kind (shapeKind):
// the corners of a rectangle's or circle's box, a polygon's vertices.
void appendHandles(QList<QPoint> &out, int kind, const QList<int> &fig)
{
    if ((kind == 1 || kind == 2) && fig.size() >= 4) {
        const int l = clampFar(fig[0]), t = clampFar(fig[1]);
        const int r = clampFar(qint64(fig[0]) + fig[2]), b = clampFar(qint64(fig[1]) + fig[3]);
        out << QPoint(l, t) << QPoint(r, t) << QPoint(l, b) << QPoint(r, b);
    } else if (kind == 3) {
        for (int k = 1; 2 * k <= fig.size(); ++k)
            out << QPoint(clampFar(fig[2 * k - 2]), clampFar(fig[2 * k - 1]));
    }
}

// Whether a polygon of many vertices is dense (denseIn) within its box's
// part of clip (the whole box, when clip is empty), such as a star of many
// long edges round its centre.
bool denseFrame(const QPolygonF &poly, const QRect &clip)
{
    QRect within = poly.boundingRect().toAlignedRect();
    if (!clip.isEmpty())
        within &= clip;
    return denseIn(poly, within);
}

// Frames the closed polygon with the painter's pen (3 pixels wide, without
// anti-aliasing), chain by chain of its edges. The stroker makes a pen's
// outline of the whole polygon at once, and the rasteriser fills it with
// the winding rule, going over every crossing of a row for each one: the
// outline of a dense polygon (denseFrame) takes it minutes. Each chain is
// stroked and filled alone, a few edges at a time. With flat caps, which
// add nothing beyond a chain's ends, and each chain running one edge into
// the next one (the last one round to vertex 1), every vertex is joined
// within some chain as in the whole polygon, so the chains cover the
// pixels its outline covers. (With anti-aliasing, which the live layer's
// frames are drawn without, the pixels where chains meet would blend
// twice.) Drawn so, a dense frame's runs cost about what painting it once
// does, and are kept like any other's (LiveStamps).
void frameChains(QPainter &p, const QPolygonF &poly)
{
    constexpr qsizetype kChain = 16;
    QPen pen = p.pen();
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const qsizetype n = poly.size();
    QPolygonF chain;
    for (qsizetype first = 0; first < n; first += kChain) {
        const qsizetype last = std::min(first + kChain + 1, n + 1);
        chain.clear();
        for (qsizetype i = first; i <= last; ++i)
            chain << poly[i % n];
        p.drawPolyline(chain);
    }
}

// Frames the figure with a 3-pixel line centred on it, in colour. Rectangles
// and circles are filled as bands and rings, which is much cheaper than
// stroking them with a wide pen. Of a polygon of many vertices, only the
// edges near clip (canvas coordinates) are drawn; a dense one's in chains.
void frameWide(QPainter &p, const QString &shape, const QList<int> &fig, const QColor &colour, const QRect &clip)
{
    if ((isShape(shape, "rect") || isShape(shape, "circle")) && fig.size() >= 4) {
        const int l = fig[0], t = fig[1], w = fig[2], h = fig[3];
        if (isShape(shape, "rect")) {
            for (const QRect &band : rectBands(fig))
                p.fillRect(band, colour);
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
        const QPolygonF near = areafill::polygonWithin(fig, clip, 0);
        if (denseFrame(near, clip))
            frameChains(p, near);
        else
            p.drawPolygon(near);
        p.restore();
    }
}

// How far the boxes of the live layer's marks reach beyond their figures:
// what the frames (3 pixels wide) and the handles (5 by 5 about a corner)
// add, and a little more.
constexpr int kLiveReach = 5;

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

bool markLess(const LiveMark &a, const LiveMark &b)
{
    // By the box's top, left, bottom and right, the kind, then the figure.
    if (a.box.top() != b.box.top())
        return a.box.top() < b.box.top();
    if (a.box.left() != b.box.left())
        return a.box.left() < b.box.left();
    if (a.box.bottom() != b.box.bottom())
        return a.box.bottom() < b.box.bottom();
    if (a.box.right() != b.box.right())
        return a.box.right() < b.box.right();
    if (a.kind != b.kind)
        return a.kind < b.kind;
    return std::lexicographical_compare(a.figure.cbegin(), a.figure.cend(), b.figure.cbegin(), b.figure.cend());
}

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
        if (doc.showSelSpots)
            appendHandles(handles, shapeKind(shape), fig);
    }
    return handles;
}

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
        fillPixels(line + r.left(), line + r.right() + 1, colour);
    }
}

constexpr int kFramePad = 6;

// The pixels of a polygon's handles, 5 by 5 about each vertex, as spans row
// by row from the corner of box, where fig's vertices lie; false when one
// lies outside it.
bool handleSpans(const QList<int> &fig, const QRect &box, QList<Span> &out)
{
    const qsizetype n = fig.size() / 2;
    const int w = box.width(), h = box.height();
    // The vertices' columns, row by row.
    QList<qsizetype> start(qsizetype(h) + 1, 0);
    for (qsizetype k = 0; k < n; ++k) {
        const qint64 x = qint64(fig[2 * k]) - box.left(), y = qint64(fig[2 * k + 1]) - box.top();
        if (x < 0 || x >= w || y < 0 || y >= h)
            return false;
        ++start[y + 1];
    }
    for (int y = 0; y < h; ++y)
        start[y + 1] += start[y];
    QList<int> columns(n);
    {
        QList<qsizetype> next(start.cbegin(), start.cend() - 1);
        for (qsizetype k = 0; k < n; ++k)
            columns[next[fig[2 * k + 1] - box.top()]++] = fig[2 * k] - box.left();
    }
    // Each row's own runs: its handles' columns, merged where they touch.
    QList<Span> own;
    QList<qsizetype> ownStart(qsizetype(h) + 1, 0);
    for (int y = 0; y < h; ++y) {
        ownStart[y] = own.size();
        int *first = columns.data() + start[y], *last = columns.data() + start[y + 1];
        std::sort(first, last);
        for (; first != last; ++first) {
            if (own.size() > ownStart[y] && *first - 2 <= own.constLast().x1 + 1)
                own.last().x1 = *first + 2;
            else
                own.append(Span{y, *first - 2, *first + 2});
        }
    }
    ownStart[h] = own.size();
    // A row of pixels has the handles of the five rows about it.
    QList<Span> row;
    for (int y = -2; y < h + 2; ++y) {
        row.clear();
        const int from = std::max(0, y - 2), to = std::min(h - 1, y + 2);
        for (int r = from; r <= to; ++r)
            row.append(own.cbegin() + ownStart[r], own.cbegin() + ownStart[r + 1]);
        std::sort(row.begin(), row.end(), [](const Span &a, const Span &b) { return a.x0 < b.x0; });
        const qsizetype rowStart = out.size();
        for (const Span &r : std::as_const(row)) {
            if (out.size() > rowStart && r.x0 <= out.constLast().x1 + 1)
                out.last().x1 = std::max(out.constLast().x1, r.x1);
            else
                out.append(Span{y, r.x0, r.x1});
        }
    }
    return true;
}

const char *shapeName(int kind)
{
    static const char *const names[] = {"", "rect", "circle", "poly"};
    return kind >= 0 && kind <= 3 ? names[kind] : "";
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
        frameWide(p, shape, fig, grey, visible);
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
    QList<qsizetype> chosen;
    for (qsizetype i = 0; i < selected.size(); ++i)
        if (selected[i])
            chosen.append(i);
    // Each selected area's mark, side by side in threads when there are
    // many; a mark of kind -1 is none.
    const qsizetype first = out.size();
    out.resize(first + chosen.size());
    LiveMark *made = out.data() + first;
    const auto mark = [&](qsizetype k) {
        const qsizetype i = chosen[k];
        const CaseDict &area = doc.attributes[i];
        const QString &shape = area.valueRef(u"SHAPE");
        const int kind = shapeKind(shape);
        made[k].kind = -1;
        if (kind == 0)
            return;
        const QString &coords = area.valueRef(u"COORDS");
        const Scene::Item *item = scene ? &scene->items[scene->items.size() - 1 - i] : nullptr;
        QList<int> fig = item && sameText(item->shape, shape) && sameText(item->coords, coords)
                             ? item->figure
                             : doc.getTivCoords(coords, shape);
        const QRect box = frameBox(shape, fig);
        if (box.isEmpty())
            return;
        made[k] = LiveMark{box.adjusted(-kLiveReach, -kLiveReach, kLiveReach, kLiveReach),
                           2 * kind + (doc.showSelSpots ? 1 : 0), std::move(fig)};
    };
    constexpr qsizetype kChunk = 256;
    inParallelIfWorth((chosen.size() + kChunk - 1) / kChunk, [&](qsizetype chunk) {
        for (qsizetype k = chunk * kChunk; k < std::min(chosen.size(), (chunk + 1) * kChunk); ++k)
            mark(k);
    });
    out.erase(std::remove_if(out.begin() + first, out.end(), [](const LiveMark &m) { return m.kind < 0; }), out.end());
    std::sort(out.begin(), out.end(), [](const LiveMark &a, const LiveMark &b) { return markLess(a, b); });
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

bool LiveStamps::spansFor(int kind, const QList<int> &fig, const QRect &box, bool handles, Stamp &out)
{
    // Stamps of larger boxes than this many pixels are not kept.
    constexpr qint64 kMaxStampPixels = qint64(1) << 22;
    if (kind < 2 || box.isEmpty() || (kind == 2 && fig.size() < 4)
        || qint64(box.width() + 2 * kFramePad) * (box.height() + 2 * kFramePad) > kMaxStampPixels)
        return false;
    const QList<int> key = shapeKey(kind, fig, box);
    auto it = m_stamps.find(key);
    if (it == m_stamps.end()) {
        QList<Span> runs;
        const auto draw = [&](QPainter &q, const QRect &clip) {
            frameWide(q, QLatin1String(shapeName(kind)), fig, Qt::black, clip);
        };
        if (!drawnSpans(box, kFramePad, draw, runs, nullptr, true))
            return false;
        const qint64 bytes = qint64(runs.size()) * qint64(sizeof(Span)) + qint64(key.size()) * 4 + 64;
        if (m_bytes + bytes > kMaxBytes) {
            m_stamps.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        it = m_stamps.insert(key, Stamp{std::move(runs), {}, false});
    }
    if (handles && kind == 3 && !it->handlesFound) {
        QList<Span> runs;
        if (handleSpans(fig, box, runs)) {
            m_bytes += qint64(runs.size()) * qint64(sizeof(Span));
            it->handles = std::move(runs);
            it->handlesFound = true;
        }
    }
    out.frame = it->frame;
    out.handlesFound = handles && it->handlesFound;
    out.handles = out.handlesFound ? it->handles : QList<Span>();
    return true;
}

void paintLiveLayer(QImage &frame, QPoint origin, const MapDocument &doc, const Look &look, LiveStamps &stamps)
{
    paintLiveLayer(frame, origin, liveMarks(doc), look, stamps);
}

void paintLiveLayer(QImage &frame, QPoint origin, const QList<LiveMark> &marks, const Look &look, LiveStamps &stamps,
                    const BackdropCopy &underlay)
{
    const QRect visible(origin, frame.size());
    // The marquee is drawn before the frames, with the painter: the whole
    // backdrop goes under it first.
    const bool marquee = std::any_of(marks.cbegin(), marks.cend(), [](const LiveMark &m) { return m.kind == 0; });
    const BackdropCopy *under = underlay ? &underlay : nullptr;
    if (under && (marquee || frame.format() != QImage::Format_RGB32)) {
        (*under)(visible);
        under = nullptr;
    }
    if (frame.format() != QImage::Format_RGB32)
        return;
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
    // Stamps are placed at their figure's box's corner; the handles of a
    // polygon come stamped too, the others as points.
    struct Placed {
        QList<Span> spans;
        QPoint at;
    };
    QList<Placed> stamped, stampedHandles;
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
            for (const QRect &band : rectBands(fig))
                bands << band;
        } else if (LiveStamps::Stamp stamp; stamps.spansFor(kind, fig, box, m.kind & 1, stamp)) {
            stamped << Placed{std::move(stamp.frame), box.topLeft()};
            if (stamp.handlesFound) {
                stampedHandles << Placed{std::move(stamp.handles), box.topLeft()};
                continue;
            }
        } else {
            painted << &m;
        }
        if (m.kind & 1)
            appendHandles(handles, kind, fig);
    }
    const QRgb grey = qRgb(127, 127, 127);
    uchar *bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    const int rows = frame.height();
    if (rows <= 0 || frame.width() <= 0)
        return;
    // Bands of rows for the threads. With the backdrop to copy, bands small
    // enough that a band's pixels are still in the processor's cache when
    // its marks go over them, which several times each thread takes.
    constexpr int kRowsPerBand = 64;
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    const int parts = qint64(rows) * frame.width() < kPixelsWorthThreads ? 1
                      : under                                          ? std::max(1, rows / kRowsPerBand)
                                                                       : std::clamp(rows / kRowsPerBand, 1, threads);
    // The handles of each band, those of a polygon of many vertices being
    // many. partOf(y) is the band of row y, or the one before it; a
    // handle's five rows may reach into the next band.
    const auto partOf = [&](int y) {
        return int(std::clamp<qint64>(qint64(y - origin.y()) * parts / rows, 0, parts - 1));
    };
    QList<QList<QPoint>> bandHandles(parts);
    for (const QPoint &h : std::as_const(handles)) {
        if (h.y() + 2 < origin.y() || h.y() - 2 >= origin.y() + rows || h.x() + 2 < origin.x()
            || h.x() - 2 > visible.right())
            continue;
        const int first = partOf(h.y() - 2), last = std::min(partOf(h.y() + 2) + 1, parts - 1);
        for (int part = first; part <= last; ++part)
            bandHandles[part].append(h);
    }
    // Likewise the rectangles' bands and the stamps that reach into each
    // band of rows, by their places in their lists.
    QList<QList<int>> bandRects(parts), bandStamps(parts), bandStampedHandles(parts);
    const auto sortInto = [&](QList<QList<int>> &lists, int index, qint64 top, qint64 bottom) {
        if (bottom < origin.y() || top >= origin.y() + rows)
            return;
        const int first = partOf(int(std::max<qint64>(top, origin.y())));
        const int last = std::min(partOf(int(std::min<qint64>(bottom, origin.y() + rows - 1))) + 1, parts - 1);
        for (int part = first; part <= last; ++part)
            lists[part].append(index);
    };
    for (qsizetype i = 0; i < bands.size(); ++i)
        if (!bands[i].isEmpty())
            sortInto(bandRects, int(i), bands[i].top(), bands[i].bottom());
    const auto sortStamps = [&](QList<QList<int>> &lists, const QList<Placed> &placed) {
        for (qsizetype i = 0; i < placed.size(); ++i) {
            const Placed &st = placed[i];
            if (!st.spans.isEmpty())
                sortInto(lists, int(i), qint64(st.at.y()) + st.spans.constFirst().y,
                         qint64(st.at.y()) + st.spans.constLast().y);
        }
    };
    sortStamps(bandStamps, stamped);
    sortStamps(bandStampedHandles, stampedHandles);
    const int right = visible.right();
    // Fills a stamp's pixels in rows top to bottom (canvas coordinates).
    const auto fillStamp = [&](const Placed &st, int top, int bottom, QRgb colour) {
        // The spans go row by row, top to bottom.
        const int first = top - st.at.y(), last = bottom - st.at.y();
        if (st.spans.isEmpty() || st.spans.constLast().y < first || st.spans.constFirst().y > last)
            return;
        auto run = std::lower_bound(st.spans.cbegin(), st.spans.cend(), first,
                                    [](const Span &r, int y) { return r.y < y; });
        for (; run != st.spans.cend() && run->y <= last; ++run) {
            const int x0 = std::max(st.at.x() + run->x0, origin.x());
            const int x1 = std::min(st.at.x() + run->x1, right);
            if (x0 > x1)
                continue;
            auto *line = reinterpret_cast<QRgb *>(bits + (st.at.y() + run->y - origin.y()) * stride);
            fillPixels(line + (x0 - origin.x()), line + (x1 - origin.x()) + 1, colour);
        }
    };
    constexpr QRgb black = 0xff000000u;
    inParallel(parts, [&](qsizetype part) {
        // Rows top to bottom of the frame, in canvas coordinates.
        const int top = origin.y() + int(rows * part / parts);
        const int bottom = origin.y() + int(rows * (part + 1) / parts) - 1;
        const QRect band(origin.x(), top, frame.width(), bottom - top + 1);
        if (under)
            (*under)(band);
        for (int i : std::as_const(bandRects[part])) {
            const QRect c = bands[i] & band;
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride);
                fillPixels(line + (c.left() - origin.x()), line + (c.right() - origin.x()) + 1, grey);
            }
        }
        for (int i : std::as_const(bandStamps[part]))
            fillStamp(stamped[i], top, bottom, grey);
        // The handles go over the frames.
        for (int i : std::as_const(bandStampedHandles[part]))
            fillStamp(stampedHandles[i], top, bottom, black);
        for (const QPoint &h : bandHandles[part]) {
            const QRect c = QRect(h.x() - 2, h.y() - 2, 5, 5) & band;
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride);
                fillPixels(line + (c.left() - origin.x()), line + (c.right() - origin.x()) + 1, black);
            }
        }
    });
    if (!painted.isEmpty()) {
        QPainter p(&frame);
        p.translate(-origin);
        for (const LiveMark *m : painted)
            frameWide(p, QLatin1String(shapeName(m->kind / 2)), m->figure, QColor::fromRgb(grey), visible);
        p.end();
        // Their handles go over them again.
        for (const QPoint &h : handles)
            fillInto(frame, origin, QRect(h.x() - 2, h.y() - 2, 5, 5), black);
        for (const Placed &st : std::as_const(stampedHandles))
            fillStamp(st, origin.y(), origin.y() + rows - 1, black);
    }
}

} // namespace canvasdraw
