// Area geometry: zoom conversions, the view figure of an area and the
// measures of its bounding box.

#include "coordfields.h"
#include "mapdocument.h"

#include "platform/numbers.h"

#include <QStringTokenizer>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// The zoom the view is drawn at. Before the first zoom is applied the view
// shows the picture at 100%.
double zoomFactor(int lastZoomVal)
{
    return (lastZoomVal > 0 ? lastZoomVal : 100) / 100.0;
}

bool isShape(const QString &shape, const char16_t *name)
{
    return shape.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// a + round((b - a) / 2), without overflow.
int midpoint(int a, int b)
{
    return num::roundInt(double(a) + num::roundHalfAway((double(b) - double(a)) / 2.0));
}

} // namespace

int MapDocument::z(int v) const
{
    return num::roundInt(double(v) * zoomFactor(lastZoomVal));
}

int MapDocument::unz(int v) const
{
    return num::roundInt(double(v) / zoomFactor(lastZoomVal));
}

QList<int> MapDocument::getTivCoords(const QString &coords, const QString &shape) const
{
    QList<int> r;
    // The fields as views of the text: this runs for every area on every
    // paint of the selection.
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
        const int rad = z(g(3, 0));
        r << num::subSat(z(g(1, 1)), rad) << num::subSat(z(g(2, 2)), rad)
          << num::mulSat(rad, 2) << num::mulSat(rad, 2);
    } else if (isShape(shape, u"poly")) {
        const int count = int(f.size()) - int(f.size() % 2);
        r.reserve(count);
        for (int i = 1; i <= count; ++i)
            r << z(g(i, i));
    }
    return r;
}

int MapDocument::getRectPoint(int index, Measure what, bool zoomed) const
{
    if (index < 0 || index >= attributes.size())
        return 0;
    const CaseDict &rec = attributes[index];
    const QString shape = rec.value(u"SHAPE");
    const QStringList f = coordfields::split(rec.value(u"COORDS"));
    const bool circle = isShape(shape, u"circle");

    // Value i in picture pixels (the circle's radius read as position 0), or
    // in view pixels when zoomed.
    auto v = [&](int i) {
        const int px = getHTMLVal(coordfields::at(f, i), circle && i == 3 ? 0 : i);
        return zoomed ? z(px) : px;
    };

    if (isShape(shape, u"rect")) {
        switch (what) {
        case Measure::Left: return v(1);
        case Measure::Top: return v(2);
        case Measure::Right: return v(3);
        case Measure::Bottom: return v(4);
        case Measure::CenterX: return midpoint(v(1), v(3));
        case Measure::CenterY: return midpoint(v(2), v(4));
        default: return 0;
        }
    }
    if (circle) {
        const int x = v(1), y = v(2), rad = v(3);
        switch (what) {
        case Measure::Left: return num::subSat(x, rad);
        case Measure::Top: return num::subSat(y, rad);
        case Measure::Right: return num::addSat(x, rad);
        case Measure::Bottom: return num::addSat(y, rad);
        case Measure::CenterX: return x;
        case Measure::CenterY: return y;
        default: return 0;
        }
    }
    if (isShape(shape, u"poly")) {
        int minX = v(1), maxX = minX, minY = v(2), maxY = minY;
        const int count = int(f.size()) - int(f.size() % 2);
        for (int i = 3; i <= count; ++i) {
            const int p = v(i);
            int &lo = (i % 2 != 0) ? minX : minY;
            int &hi = (i % 2 != 0) ? maxX : maxY;
            if (p < lo)
                lo = p;
            if (p > hi)
                hi = p;
        }
        switch (what) {
        case Measure::Left: return minX;
        case Measure::Top: return minY;
        case Measure::Right: return maxX;
        case Measure::Bottom: return maxY;
        case Measure::CenterX: return midpoint(minX, maxX);
        case Measure::CenterY: return midpoint(minY, maxY);
        }
    }
    return 0;
}
