// The tiled backdrop: tiles composed from a scene as they come into view,
// mended where a later scene differs (DirtyParts), copied into frames, and
// the composing itself, with the painter or straight from the items' spans.
//
// Threads: a TiledBackdrop and its DirtyParts belong to one thread (the
// window's). Tiles are composed, mended and copied side by side in threads
// of the global pool, each writing a tile, or a part of a frame, of its own
// and only reading the scene, whose spans are found beforehand on the
// owning thread.

#include "internal.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRgba64>
#include <QWidget>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace canvasdraw {

namespace {

// Backdrops beyond this many bytes are not attempted.
constexpr qint64 kMaxBackdropBytes = qint64(1) << 31;

bool sameLook(const Look &a, const Look &b)
{
    return a.dimObjectsVal == b.dimObjectsVal && a.dimObjectsColor == b.dimObjectsColor;
}

constexpr int kPart = 32;                   // the squares DirtyParts gathers in
constexpr qsizetype kItemsLetGoElsewhere = 1000;
constexpr int kPartsPerTile = Scene::kCell / kPart;
static_assert(kPartsPerTile * kPartsPerTile == 64, "one bit per square of a tile");
static_assert(TiledBackdrop::kTile == Scene::kCell, "tiles are the cells of the grid");

// QRect::intersects, in line: it is asked for every item of every part.
inline bool overlaps(const QRect &a, const QRect &b)
{
    return !a.isEmpty() && !b.isEmpty() && a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom()
           && b.top() <= a.bottom();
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

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time where the processor can, with the arithmetic of
// the four-pixel steps in blendRun, in wider registers. A run's last eight
// pixels are read before any is written, and written last: those the
// steps before wrote get the same values again. Unpacking and packing keep
// to each half of the register, so the pixels come back in their order.
struct WideTint {
    __m256i zero, inv, half, colour;
};

__attribute__((target("avx2"))) inline __m256i tinted8(__m256i d, const WideTint &w)
{
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, w.zero), w.inv);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, w.zero), w.inv);
    lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), w.half), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), w.half), 8);
    return _mm256_add_epi32(_mm256_packus_epi16(lo, hi), w.colour);
}

// Answers the first pixel left for the narrower steps: runs shorter than
// eight pixels are all left.
__attribute__((target("avx2"))) int blendRunWide(QRgb *line, int x0, int x1, const Tint &tint)
{
    if (x1 - x0 < 7)
        return x0;
    const WideTint w{_mm256_setzero_si256(), _mm256_set1_epi16(short(tint.inverse)), _mm256_set1_epi16(0x80),
                     _mm256_set1_epi32(int(tint.colour))};
    auto *last = reinterpret_cast<__m256i *>(line + x1 - 7);
    const __m256i end = tinted8(_mm256_loadu_si256(last), w);
    for (int x = x0; x <= x1 - 8; x += 8) {
        auto *at = reinterpret_cast<__m256i *>(line + x);
        _mm256_storeu_si256(at, tinted8(_mm256_loadu_si256(at), w));
    }
    _mm256_storeu_si256(last, end);
    return x1 + 1;
}

// Black over eight pixels at the coverage of each (the low eight bytes of
// c): the arithmetic of the loop in DirectBlend::outline.
struct WideCover {
    __m256i zero, half, full, spreadLo, spreadHi;
};

__attribute__((target("avx2"))) inline __m256i covered8(__m256i d, __m128i c, const WideCover &w)
{
    const __m256i inv = _mm256_andnot_si256(_mm256_broadcastq_epi64(c), w.full);
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, w.zero), _mm256_shuffle_epi8(inv, w.spreadLo));
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, w.zero), _mm256_shuffle_epi8(inv, w.spreadHi));
    lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), w.half), 8);
    hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), w.half), 8);
    return _mm256_add_epi32(_mm256_packus_epi16(lo, hi), _mm256_slli_epi32(_mm256_cvtepu8_epi32(c), 24));
}

// Each pixel's byte spread over the four channels of its own, as the
// unpacking lays the pixels out: 0, 1 | 4, 5 and 2, 3 | 6, 7.
__attribute__((target("avx2"))) inline WideCover wideCover()
{
    return WideCover{_mm256_setzero_si256(), _mm256_set1_epi16(0x80), _mm256_set1_epi8(char(0xff)),
                     _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,
                                      4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1),
                     _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,
                                      6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1)};
}

// The pixels x0 to x1 of line, black at the coverage of each in turn
// (cover), as blendRunWide goes: answers the first pixel left.
__attribute__((target("avx2"))) int coverRunWide(QRgb *line, int x0, int x1, const uchar *cover)
{
    if (x1 - x0 < 7)
        return x0;
    const WideCover w = wideCover();
    const auto bytes = [&](int x) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(cover + (x - x0))); };
    auto *last = reinterpret_cast<__m256i *>(line + x1 - 7);
    const __m256i end = covered8(_mm256_loadu_si256(last), bytes(x1 - 7), w);
    for (int x = x0; x <= x1 - 8; x += 8) {
        auto *at = reinterpret_cast<__m256i *>(line + x);
        _mm256_storeu_si256(at, covered8(_mm256_loadu_si256(at), bytes(x), w));
    }
    _mm256_storeu_si256(last, end);
    return x1 + 1;
}

bool hasWideBlend()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

void blendRun(QRgb *line, int x0, int x1, const Tint &tint)
{
    int x = x0;
    if (tint.inverse == 0) {
        fillPixels(line + x0, line + x1 + 1, tint.colour);
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasWideBlend())
        x = blendRunWide(line, x, x1, tint);
#endif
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

// Fills an item's tint with the painter, within clip. The figure is made
// here rather than kept in the scene: a painter reading a figure fills
// caches in it, so painters in several threads at once each use figures of
// their own; and the figure made for clip keeps, of a polygon of many
// vertices, only the edges near it.
void paintTint(QPainter &p, const Scene::Item &item, const QColor &colour, const QRect &clip)
{
    if (isShape(item.shape, "poly")) {
        // A polygon with many edges near clip is filled in bands of rows,
        // each with the edges near it: the painter's memory for a fill
        // grows with its edges, and several threads fill at once.
        constexpr int kRows = 32;
        constexpr qsizetype kManyVertices = 4096;
        const QPolygonF near = areafill::polygonWithin(item.figure, clip, 0);
        const auto fill = [&p, &colour](const QPolygonF &poly, const QRect &within) {
            p.fillPath(evenOddPath(poly, within), colour);
        };
        if (near.size() < kManyVertices || clip.height() <= kRows) {
            fill(near, clip);
            return;
        }
        for (int y = clip.top(); y <= clip.bottom(); y += kRows) {
            const QRect band(clip.left(), y, clip.width(), std::min(kRows, clip.bottom() + 1 - y));
            p.save();
            p.setClipRect(band, Qt::IntersectClip);
            fill(areafill::polygonWithin(near, band), band);
            p.restore();
        }
        return;
    }
    const QPainterPath fill = areafill::path(item.shape, item.figure, clip);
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
        if (!overlaps(item.bounds, r))
            continue;
        // Tints are filled the way a click tests them: no anti-aliasing.
        if (item.tinted && !blend.tint(item)) {
            antialias(false);
            paintTint(p, item, tint, r);
        }
        if (!blend.outline(item)) {
            antialias(outlineAa);
            if (!penIsOutline) {
                p.setPen(outline);
                penIsOutline = true;
            }
            frameFigure(p, item.shape, item.figure, true, r);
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
        if (item.kind == 1) {
            const QRect part = item.box & m_clip;
            for (int y = part.top(); y <= part.bottom(); ++y)
                blendRun(line(y), part.left() - m_at.x(), part.right() - m_at.x(), m_tint);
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
                fillPixels(line + x0, line + x1 + 1, kBlack);
            });
            return true;
        }
        // Black at each pixel's coverage, as the painter blends it.
        const auto *cover = reinterpret_cast<const uchar *>(spans->cover.constData());
#if defined(__x86_64__) && defined(__GNUC__)
        const bool wide = hasWideBlend();
#else
        constexpr bool wide = false;
#endif
        eachRun(item, *spans, [cover, wide](QRgb *line, int x0, int x1, qsizetype k) {
            int x = x0;
#if defined(__x86_64__) && defined(__GNUC__)
            if (wide) {
                x = coverRunWide(line, x0, x1, cover + k);
                k += x - x0;
            }
#endif
            // Full coverage gives black: byteMul(pixel, 0) is 0.
            for (; x <= x1; ++x, ++k) {
                const quint32 c = cover[k];
                line[x] = (c << 24) + byteMul(line[x], 255 - c);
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
        const QPoint corner = item.box.topLeft();
        qsizetype offset = 0;
        for (const Span &span : spans.spans) {
            const qsizetype start = offset;
            offset += span.x1 - span.x0 + 1;
            const int y = corner.y() + span.y;
            // The spans go row by row, top to bottom.
            if (y > m_clip.bottom())
                break;
            if (y < m_clip.top())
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
    // The blend and the painter write the same pixels. The painter paints
    // on a picture of its own over them: a picture keeps the engine that
    // painted on it, and with it buffers as large as the largest figure it
    // filled, which kept tiles would hold on to.
    const DirectBlend blend(img, at, clip, s.look);
    QImage pixels(img.bits(), img.width(), img.height(), img.bytesPerLine(), img.format());
    QPainter p(&pixels);
    p.translate(-at);
    paintSceneWith(p, s, clip, font, blend);
}

// The order numbers' font.
QFont labelFont()
{
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    return bold;
}

} // namespace

QPainterPath evenOddPath(const QPolygonF &poly, const QRect &clip)
{
    constexpr qsizetype kChain = 16;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const qsizetype n = poly.size();
    if (!denseIn(poly, clip)) {
        if (n > 0) {
            path.addPolygon(poly);
            path.closeSubpath();
        }
        return path;
    }
    const qsizetype chains = (n + kChain - 1) / kChain;
    path.reserve(int(n + 2 * chains + 2));
    int bits = 0;
    while ((qsizetype(1) << bits) < chains)
        ++bits;
    // The chains in the order of their indices with the bits reversed:
    // those of each half before any of the next, all through.
    for (qsizetype k = 0; k < (qsizetype(1) << bits); ++k) {
        qsizetype c = 0;
        for (int b = 0; b < bits; ++b)
            c |= ((k >> b) & 1) << (bits - 1 - b);
        if (c >= chains)
            continue;
        const qsizetype first = c * kChain, last = std::min(first + kChain, n);
        path.moveTo(poly[first]);
        for (qsizetype i = first + 1; i <= last; ++i)
            path.lineTo(poly[i == n ? 0 : i]);
    }
    path.moveTo(poly[0]);
    for (qsizetype c = 1; c < chains; ++c)
        path.lineTo(poly[c * kChain]);
    return path;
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

void paintScene(QPainter &p, const Scene &s, const QRect &region)
{
    paintSceneWith(p, s, region, labelFont(), PainterOnly());
}

DirtyParts::DirtyParts(QSize canvas)
    : m_canvas(canvas)
{
    // A list of masks for a canvas of up to this many tiles: a few pages of
    // memory, and no table to look tiles up in.
    constexpr qint64 kListedTiles = 4096;
    const qint64 columns = (qint64(std::max(canvas.width(), 0)) + Scene::kCell - 1) / Scene::kCell;
    const qint64 rows = (qint64(std::max(canvas.height(), 0)) + Scene::kCell - 1) / Scene::kCell;
    if (columns > 0 && columns * rows <= kListedTiles)
        m_columns = int(columns);
}

quint64 &DirtyParts::maskAt(QPoint tile)
{
    if (m_columns == 0)
        return m_masks[tile];
    if (m_list.isEmpty()) {
        const qsizetype rows = (m_canvas.height() + Scene::kCell - 1) / Scene::kCell;
        m_list.resize(rows * m_columns, 0);
    }
    return m_list[qsizetype(tile.y()) * m_columns + tile.x()];
}

quint64 DirtyParts::maskOf(QPoint tile) const
{
    if (m_columns == 0)
        return m_masks.value(tile);
    const qsizetype at = qsizetype(tile.y()) * m_columns + tile.x();
    return tile.x() >= 0 && tile.x() < m_columns && at >= 0 && at < m_list.size() ? m_list[at] : 0;
}

void DirtyParts::add(const QRect &rect)
{
    const QRect r = rect & QRect(QPoint(0, 0), m_canvas);
    if (r.isEmpty() || m_everywhere)
        return;
    const int tx0 = r.left() / Scene::kCell, tx1 = r.right() / Scene::kCell;
    const int ty0 = r.top() / Scene::kCell, ty1 = r.bottom() / Scene::kCell;
    if (qint64(tx1 - tx0 + 1) * (ty1 - ty0 + 1) > kMaxListedTiles) {
        m_everywhere = true;
        m_masks.clear();
        m_list.clear();
        m_marked = 1;
        return;
    }
    for (int ty = ty0; ty <= ty1; ++ty) {
        for (int tx = tx0; tx <= tx1; ++tx) {
            const QPoint origin(tx * Scene::kCell, ty * Scene::kCell);
            const QRect local = (r & QRect(origin, QSize(Scene::kCell, Scene::kCell))).translated(-origin);
            quint64 bits = 0;
            for (int y = local.top() / kPart; y <= local.bottom() / kPart; ++y)
                for (int x = local.left() / kPart; x <= local.right() / kPart; ++x)
                    bits |= quint64(1) << (y * kPartsPerTile + x);
            quint64 &mask = maskAt(QPoint(tx, ty));
            m_marked += mask == 0 ? 1 : 0;
            mask |= bits;
        }
    }
}

QList<QRect> DirtyParts::rectsInTile(QPoint tile) const
{
    QList<QRect> out;
    if (m_everywhere) {
        const QRect part = QRect(tile * Scene::kCell, QSize(Scene::kCell, Scene::kCell)) & QRect(QPoint(0, 0), m_canvas);
        if (!part.isEmpty())
            out.append(part);
        return out;
    }
    const quint64 mask = maskOf(tile);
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
    if (m_everywhere) {
        const QRect canvas(QPoint(0, 0), m_canvas);
        const QRect part = limit.isValid() ? limit & canvas : canvas;
        if (!part.isEmpty())
            out.append(part);
        return out;
    }
    const auto take = [&](QPoint index) {
        const QRect tile(index * Scene::kCell, QSize(Scene::kCell, Scene::kCell));
        if (limit.isValid() && !tile.intersects(limit))
            return;
        for (const QRect &r : rectsInTile(index)) {
            const QRect part = limit.isValid() ? r & limit : r;
            if (!part.isEmpty())
                out.append(part);
        }
    };
    if (m_columns == 0) {
        for (auto it = m_masks.cbegin(); it != m_masks.cend(); ++it)
            take(it.key());
    } else {
        for (qsizetype at = 0; at < m_list.size(); ++at)
            if (m_list[at] != 0)
                take(QPoint(int(at % m_columns), int(at / m_columns)));
    }
    return out;
}

namespace {

// Whether the two scenes, of the same canvas, picture and look, draw the
// same backdrop.
bool drawAlike(const Scene &a, const Scene &b)
{
    if (a.items.size() != b.items.size())
        return false;
    for (qsizetype i = 0; i < a.items.size(); ++i)
        if (!a.items[i].drawsLike(b.items[i]))
            return false;
    return true;
}

// Lets go of the items of a scene no longer wanted. Thousands of items of
// their own take a millisecond or more: with elsewhere, a thread of the
// pool that is free does it while this one goes on to the paint. What they
// hold is shared only through counts of references, which any thread may
// drop; but items that share most of what they hold with the present
// scene are let go here, for counting down on another processor what this
// one reads costs more than it saves.
void letGo(QList<Scene::Item> &&items, bool elsewhere = true)
{
    if (!elsewhere || items.size() < kItemsLetGoElsewhere) {
        items.clear();
        return;
    }
    auto old = std::make_shared<QList<Scene::Item>>(std::move(items));
    QThreadPool::globalInstance()->tryStart([old] { old->clear(); });
}

} // namespace

void TiledBackdrop::dropBefore()
{
    m_hasBefore = false;
    letGo(std::move(m_before.items));
    m_before = Scene();
    m_beforeTiles.clear();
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
    if (dirty.isEmpty()) {
        letGo(std::move(m_scene.items), false);
        m_scene = std::move(scene);
        return dirty;
    }
    // Back to the backdrop before the last change, as Undo goes back and
    // Redo forth: its tiles are taken again, and the present ones kept in
    // their place.
    if (m_hasBefore && drawAlike(m_before, scene)) {
        std::swap(m_tiles, m_beforeTiles);
        letGo(std::move(m_before.items));
        m_before = std::move(m_scene);
        m_scene = std::move(scene);
        return dirty;
    }
    // Tiles kept are mended where the scene changed; the others are
    // composed from the new scene when they are needed. Each tile is a
    // picture of its own, so they are mended side by side in several
    // threads, which only read the scene.
    struct Mend {
        QPoint index;
        QList<QRect> parts;
        bool whole = false;      // the parts cover the tile
        QImage *tile = nullptr;
    };
    QList<Mend> mends;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        QList<QRect> parts = dirty.rectsInTile(it.key());
        if (parts.isEmpty() || it->isNull())
            continue;
        // Most of the time goes into the items drawn: the parts one by
        // one, or all at once within their bounds, whichever draws fewer.
        QRect bounds;
        for (const QRect &r : parts)
            bounds |= r;
        if (parts.size() > 1) {
            qsizetype oneByOne = 0, together = 0;
            for (int index : itemsAt(scene, bounds)) {
                const QRect &box = scene.items[index].bounds;
                together += box.intersects(bounds) ? 1 : 0;
                for (const QRect &r : parts)
                    oneByOne += box.intersects(r) ? 1 : 0;
            }
            if (together <= oneByOne)
                parts = {bounds};
        }
        const bool whole = bounds.contains(QRect(it.key() * kTile, it->size())) && parts.size() == 1;
        mends.append(Mend{it.key(), std::move(parts), whole});
    }
    // A change of most of the backdrop keeps the present one as the one
    // before, for going back to it: the changed tiles are composed in
    // pictures of their own, those of the backdrop before that when they
    // are free (they are the same size). A smaller change mends the tiles
    // where they are, and nothing is kept for going back.
    const bool keep = mends.size() * 2 >= m_tiles.size();
    // The items no longer wanted are let go once the tiles are mended.
    QList<Scene::Item> unwanted;
    if (keep) {
        const auto sizeKey = [](QSize size) { return (qint64(size.width()) << 32) | quint32(size.height()); };
        QMultiHash<qint64, QImage> spare;
        for (QImage &img : m_beforeTiles)
            if (img.isDetached() && img.format() == QImage::Format_RGB32)
                spare.insert(sizeKey(img.size()), std::move(img));
        m_beforeTiles.clear();
        QHash<QPoint, QImage> next = m_tiles;
        for (Mend &m : mends) {
            QImage &now = next[m.index];
            auto it = spare.find(sizeKey(now.size()));
            QImage img = it != spare.end() ? std::move(*it) : QImage(now.size(), QImage::Format_RGB32);
            if (it != spare.end())
                spare.erase(it);
            if (img.isNull()) {
                img = now.copy();
            } else if (!m.whole) {
                for (int y = 0; y < img.height(); ++y)
                    std::memcpy(img.scanLine(y), now.constScanLine(y), size_t(img.width()) * sizeof(QRgb));
            }
            now = std::move(img);
        }
        unwanted = std::move(m_before.items);
        m_before = std::move(m_scene);
        m_beforeTiles = std::move(m_tiles);
        m_tiles = std::move(next);
        m_hasBefore = true;
    } else {
        dropBefore();
        unwanted = std::move(m_scene.items);
    }
    m_scene = std::move(scene);
    for (Mend &m : mends) {
        QImage &img = m_tiles[m.index];
        // Made the tile's own here, before any thread writes to it.
        img.detach();
        m.tile = &img;
    }
    // The spans of the tints are found here, before the threads read them.
    for (const Mend &m : mends)
        for (const QRect &r : m.parts)
            findSpans(m_scene, r);
    // Each painter takes a font of its own from this one.
    const QFont font = labelFont();
    const auto mend = [&](qsizetype i) {
        const Mend &m = mends[i];
        for (const QRect &r : m.parts)
            composeInto(*m.tile, m.index * kTile, m_scene, r, font);
    };
    qint64 pixels = 0;
    for (const Mend &m : mends)
        for (const QRect &r : m.parts)
            pixels += qint64(r.width()) * r.height();
    if (pixels < kPixelsWorthThreads) {
        for (qsizetype i = 0; i < mends.size(); ++i)
            mend(i);
    } else {
        inParallel(mends.size(), mend);
    }
    // After a small change most of the old items share what they hold with
    // the new ones.
    letGo(std::move(unwanted), keep);
    return dirty;
}

void TiledBackdrop::setScene(Scene scene)
{
    dropBefore();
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
    // The backdrop kept for going back holds as many again.
    dropBefore();
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        const QPoint k = it.key();
        if (k.x() < x0 || k.x() > x1 || k.y() < y0 || k.y() > y1)
            it = m_tiles.erase(it);
        else
            ++it;
    }
}

BackdropCopy TiledBackdrop::copier(QImage &frame, QPoint origin, const QRect &region)
{
    const QRect r = region & QRect(QPoint(0, 0), m_scene.canvas) & QRect(origin, frame.size());
    if (r.isEmpty() || frame.format() != QImage::Format_RGB32)
        return [](const QRect &) {};
    const int x0 = r.left() / kTile, x1 = r.right() / kTile;
    const int y0 = r.top() / kTile, y1 = r.bottom() / kTile;
    makeRoom(x0, x1, y0, y1);
    makeTiles(x0, x1, y0, y1);
    // The tiles are held here, not pointed to: the table they are kept in
    // may move them as tiles are added to it.
    QList<QImage> tiles;
    tiles.reserve(qsizetype(x1 - x0 + 1) * (y1 - y0 + 1));
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx)
            tiles.append(tile(QPoint(tx, ty)));
    uchar *bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    return [tiles = std::move(tiles), r, x0, x1, y0, bits, stride, origin](const QRect &wanted) {
        const QRect want = wanted & r;
        if (want.isEmpty())
            return;
        for (int ty = want.top() / kTile; ty <= want.bottom() / kTile; ++ty) {
            for (int tx = want.left() / kTile; tx <= want.right() / kTile; ++tx) {
                const QImage &img = tiles[qsizetype(ty - y0) * (x1 - x0 + 1) + (tx - x0)];
                const QPoint at(tx * kTile, ty * kTile);
                const QRect part = want & QRect(at, QSize(kTile, kTile));
                if (part.isEmpty())
                    continue;
                if (img.format() != QImage::Format_RGB32 || !QRect(at, img.size()).contains(part)) {
                    // A tile that could not be made shows white.
                    for (int y = part.top(); y <= part.bottom(); ++y) {
                        auto *to = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride) + (part.left() - origin.x());
                        fillPixels(to, to + part.width(), qRgb(255, 255, 255));
                    }
                    continue;
                }
                // Tiles and frame are both RGB32: their lines are copied as
                // they are.
                for (int y = part.top(); y <= part.bottom(); ++y) {
                    const auto *from = reinterpret_cast<const QRgb *>(img.constScanLine(y - at.y())) + (part.left() - at.x());
                    auto *to = reinterpret_cast<QRgb *>(bits + (y - origin.y()) * stride) + (part.left() - origin.x());
                    std::memcpy(to, from, size_t(part.width()) * sizeof(QRgb));
                }
            }
        }
    };
}

void TiledBackdrop::copyInto(QImage &frame, QPoint origin, const QRect &region)
{
    const QRect r = region & QRect(QPoint(0, 0), m_scene.canvas) & QRect(origin, frame.size());
    if (r.isEmpty() || frame.format() != QImage::Format_RGB32)
        return;
    const BackdropCopy copy = copier(frame, origin, r);
    // The tiles' parts are copied side by side in several threads, when
    // there are enough of them.
    if (qint64(r.width()) * r.height() < kPixelsWorthThreads) {
        copy(r);
        return;
    }
    const int x0 = r.left() / kTile, x1 = r.right() / kTile;
    const int y0 = r.top() / kTile, y1 = r.bottom() / kTile;
    const int columns = x1 - x0 + 1;
    inParallel(qsizetype(columns) * (y1 - y0 + 1), [&](qsizetype i) {
        const QPoint at((x0 + int(i % columns)) * kTile, (y0 + int(i / columns)) * kTile);
        copy(QRect(at, QSize(kTile, kTile)));
    });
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

} // namespace canvasdraw
