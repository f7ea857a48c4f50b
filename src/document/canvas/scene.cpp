// The scene: the areas' figures as a full paint fixes them, the grid of
// the canvas that finds the items in a part of it, and the parts where two
// scenes differ.
//
// Threads: makeScene makes the items side by side in threads of the global
// pool, which only read the document and the previous scene, and places the
// order numbers on the caller's thread. A scene made belongs to the thread
// that made it; threads that compose tiles only read it.

#include "internal.h"

#include "model/areafill.h"
#include "model/mapdocument.h"
#include "platform/numbers.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>

namespace canvasdraw {

namespace {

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

// Lists each item in the cells its box crosses. A canvas of more cells
// than kMaxCells has no grid: every item is looked at for every part.
void indexItems(Scene &s)
{
    // Items crossing more squares than this go in the wide list.
    constexpr int kMaxCellsPerItem = 16;
    constexpr qint64 kMaxCells = qint64(1) << 16;
    s.cells.clear();
    s.wide.clear();
    s.gridColumns = 0;
    if (s.canvas.isEmpty())
        return;
    const int columns = (s.canvas.width() + Scene::kCell - 1) / Scene::kCell;
    const int rows = (s.canvas.height() + Scene::kCell - 1) / Scene::kCell;
    if (qint64(columns) * rows > kMaxCells)
        return;
    s.gridColumns = columns;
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

// Whether b is figure a moved by whole pixels (same kind of shape; sized:
// a rectangle or circle, whose figure is a corner and a size).
bool movedCopy(const QList<int> &a, const QList<int> &b, bool sized)
{
    if (a.size() != b.size() || a.size() < 2)
        return false;
    if (sized)
        return a.size() >= 4 && a[2] == b[2] && a[3] == b[3];
    const qint64 dx = qint64(b[0]) - a[0], dy = qint64(b[1]) - a[1];
    for (qsizetype i = 2; i + 1 < a.size(); i += 2)
        if (qint64(b[i]) - a[i] != dx || qint64(b[i + 1]) - a[i + 1] != dy)
            return false;
    return true;
}

} // namespace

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
        const QString &shape = area.valueRef(u"SHAPE");
        const QString &coords = area.valueRef(u"COORDS");
        if (reuse) {
            const Scene::Item &before = previous->items[k];
            if (sameText(before.shape, shape) && sameText(before.coords, coords)) {
                item = before;
                return;
            }
        }
        item.shape = shape;
        item.coords = coords;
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
        item.kind = shapeKind(item.shape);
        item.box = figureBounds(item.shape, item.figure);
        if (!item.box.isNull())
            item.bounds = item.box.adjusted(-2, -2, 2, 2);
    };
    constexpr qsizetype kChunk = 512;
    inParallelIfWorth((count + kChunk - 1) / kChunk, [&](qsizetype chunk) {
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
            // A centre far off the canvas is put where it stays off it.
            const int cx = clampFar(doc.getRectPoint(int(i), Measure::CenterX, true));
            const int cy = clampFar(doc.getRectPoint(int(i), Measure::CenterY, true));
            const int half = num::roundInt(plainMetrics.horizontalAdvance(item.label) / 2.0);
            item.labelAt = QPoint(cx - half, cy + 5);
            item.bounds |= boldMetrics.boundingRect(item.label).translated(item.labelAt).adjusted(-2, -2, 2, 2);
        }
    }
    indexItems(s);
    return s;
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

} // namespace canvasdraw
