// Area geometry: zoom conversions, the view figure of an area and the
// measures of its bounding box.

#include "coordfields.h"
#include "mapdocument.h"

#include "platform/hugepages.h"
#include "platform/numbers.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// The zoom the view is drawn at. Before the first zoom is applied the view
// shows the picture at 100%.
double zoomFactor(int lastZoomVal)
{
    return (lastZoomVal > 0 ? lastZoomVal : 100) / 100.0;
}

bool isShape(QStringView shape, const char16_t *name)
{
    return shape.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// A circle's radius may be written negative; the circle spans its
// magnitude about the centre.
int magnitude(int radius)
{
    return radius < 0 ? num::subSat(0, radius) : radius;
}

// a + round((b - a) / 2), without overflow.
int midpoint(int a, int b)
{
    return num::roundInt(double(a) + num::roundHalfAway((double(b) - double(a)) / 2.0));
}

} // namespace

int MapDocument::z(int v) const
{
    if (lastZoomVal == 100 || lastZoomVal <= 0)
        return v;   // at 100% every value is its own view pixel
    return num::roundInt(double(v) * zoomFactor(lastZoomVal));
}

int MapDocument::unz(int v) const
{
    return num::roundInt(double(v) / zoomFactor(lastZoomVal));
}

QList<int> MapDocument::getTivCoords(const QString &coords, const QString &shape) const
{
    QList<int> r;
    if (isShape(shape, u"poly")) {
        // Every value in view pixels, an odd last one left out. This runs
        // for every area on every paint of the selection, and polygons may
        // have a great many values: they are read in one pass.
        const qsizetype fields = coordfields::count(coords);
        const qsizetype count = fields - fields % 2;
        r.reserve(count);
        hugepages::advise(r.constData(), size_t(count) * sizeof(int));
        r.resize(count);
        int *out = r.data();
        int i = 0;
        coordfields::forEach(coords, [&](QStringView field) {
            if (++i > count)
                return false;
            *out++ = z(getHTMLVal(field, i));
            return true;
        });
        return r;
    }
    // The fields as views of the text.
    QVarLengthArray<QStringView, 16> f;
    coordfields::views(coords, f);
    auto g = [&](int i, int n) { return getHTMLVal(i >= 1 && i <= f.size() ? f[i - 1] : QStringView(), n); };

    if (isShape(shape, u"rect")) {
        const int left = z(g(1, 1));
        const int top = z(g(2, 2));
        const int width = num::subSat(z(g(3, 3)), left);
        const int height = num::subSat(z(g(4, 4)), top);
        r << left << top << std::max(width, 1) << std::max(height, 1);
    } else if (isShape(shape, u"circle")) {
        const int rad = z(magnitude(g(3, 0)));
        r << num::subSat(z(g(1, 1)), rad) << num::subSat(z(g(2, 2)), rad)
          << num::mulSat(rad, 2) << num::mulSat(rad, 2);
    }
    return r;
}

int MapDocument::getRectPoint(int index, Measure what, bool zoomed) const
{
    if (index < 0 || index >= attributes.size())
        return 0;
    // A circle's centre is its first two values.
    if ((what == Measure::CenterX || what == Measure::CenterY) && isShape(attributes[index].value(u"SHAPE"), u"circle")) {
        const QString coords = attributes[index].value(u"COORDS");
        QVarLengthArray<QStringView, 16> f;
        coordfields::views(coords, f);
        const int n = what == Measure::CenterX ? 1 : 2;
        const int px = getHTMLVal(n <= f.size() ? f[n - 1] : QStringView(), n);
        return zoomed ? z(px) : px;
    }
    const Box box = getRectBox(index, zoomed);
    switch (what) {
    case Measure::Left: return box.left;
    case Measure::Top: return box.top;
    case Measure::Right: return box.right;
    case Measure::Bottom: return box.bottom;
    case Measure::CenterX: return midpoint(box.left, box.right);
    case Measure::CenterY: return midpoint(box.top, box.bottom);
    }
    return 0;
}

MapDocument::Box MapDocument::getRectBox(int index, bool zoomed) const
{
    if (index < 0 || index >= attributes.size())
        return Box();
    const CaseDict &rec = attributes[index];
    return measureBox(rec.value(u"SHAPE"), rec.value(u"COORDS"), zoomed);
}

MapDocument::Box MapDocument::getExtentBox(QStringView shape, QStringView coords) const
{
    return measureBox(shape, coords, false);
}

MapDocument::Box MapDocument::measureBox(QStringView shape, QStringView coords, bool zoomed) const
{
    Box box;
    const bool circle = isShape(shape, u"circle");

    // Value i (from 1) in picture pixels (the circle's radius read as
    // position 0), or in view pixels when zoomed.
    auto v = [&](QStringView field, int i) {
        const int px = getHTMLVal(field, circle && i == 3 ? 0 : i);
        return zoomed ? z(px) : px;
    };

    if (isShape(shape, u"poly")) {
        // The box of the vertices, an odd last value left out, read in one
        // pass: polygons may have a great many values. Without a vertex the
        // box is the point of the first two values, a missing one read as 0.
        int i = 0, x = 0;
        coordfields::forEach(coords, [&](QStringView field) {
            const int p = v(field, ++i);
            if (i % 2 != 0) {
                x = p;
                if (i == 1)
                    box.left = box.right = p;
                return true;
            }
            if (i == 2) {
                box.top = box.bottom = p;
                return true;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, p);
            box.bottom = std::max(box.bottom, p);
            return true;
        });
        return box;
    }

    QVarLengthArray<QStringView, 16> f;
    coordfields::views(coords, f);
    const auto value = [&](int i) { return v(i >= 1 && i <= f.size() ? f[i - 1] : QStringView(), i); };
    if (isShape(shape, u"rect")) {
        box.left = value(1);
        box.top = value(2);
        box.right = value(3);
        box.bottom = value(4);
    } else if (circle) {
        const int x = value(1), y = value(2), rad = magnitude(value(3));
        box.left = num::subSat(x, rad);
        box.top = num::subSat(y, rad);
        box.right = num::addSat(x, rad);
        box.bottom = num::addSat(y, rad);
    }
    return box;
}
