// Editing the geometry of areas: moving by an offset and Set Bounds.

#include "coordfields.h"
#include "mapdocument.h"

#include "platform/hugepages.h"
#include "platform/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

bool isShape(const QString &shape, const char16_t *name)
{
    return shape.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void MapDocument::moveObjects(int dx, int dy, const QList<int> &items)
{
    if (dx == 0 && dy == 0)
        return;
    // This runs for every selected area on every nudge and drag step: the
    // fields are read as views and written into one text.
    QVarLengthArray<QStringView, 16> f;
    QString out;
    // Value i moved by its axis's offset, written in its own form.
    const auto appendMoved = [&](QStringView value, int i) {
        const int d = (i % 2 != 0) ? dx : dy;
        appendHTMLVal(out, value, i, num::addSat(getHTMLVal(value, i), d));
    };
    const auto field = [&](int i) { return i >= 1 && i <= f.size() ? f[i - 1] : QStringView(); };
    for (int index : items) {
        if (index < 0 || index >= attributes.size())
            continue;
        CaseDict &rec = attributes[index];
        const QString shape = rec.value(u"SHAPE");
        const QString coords = rec.value(u"COORDS");
        out.clear();
        out.reserve(coords.size() + 8);
        // A polygon's text may take megabytes of memory never used before.
        hugepages::advise(out.constData(), size_t(out.capacity()) * sizeof(QChar));
        const bool poly = isShape(shape, u"poly");
        if (!poly)
            coordfields::views(coords, f);
        if (isShape(shape, u"rect")) {
            for (int i = 1; i <= 4; ++i) {
                if (i > 1)
                    out += u',';
                appendMoved(field(i), i);
            }
        } else if (isShape(shape, u"circle")) {
            appendMoved(field(1), 1);
            out += u',';
            appendMoved(field(2), 2);
            out += u',';
            out += field(3);
        } else if (poly) {
            // Polygons may have a great many values: each is moved as it
            // is read, and plain whole numbers, written as appendHTMLVal
            // writes them, are gathered in a buffer first.
            char16_t buffer[1024];
            qsizetype used = 0;
            const auto flush = [&] {
                out.append(QStringView(buffer, used));
                used = 0;
            };
            int i = 0;
            coordfields::forEach(coords, [&](QStringView value) {
                if (++i > 1)
                    buffer[used++] = u',';
                if (int whole = 0; coordfields::wholeNumber(value, whole)) {
                    char digits[16];
                    const char *end = std::to_chars(digits, digits + sizeof digits,
                                                    num::addSat(whole, i % 2 != 0 ? dx : dy)).ptr;
                    for (const char *c = digits; c != end; ++c)
                        buffer[used++] = char16_t(*c);
                } else {
                    flush();
                    appendMoved(value, i);
                }
                if (used > qsizetype(std::size(buffer)) - 32)
                    flush();
                return true;
            });
            flush();
        } else {
            continue;
        }
        rec.setValue(QStringLiteral("COORDS"), out);
    }
    Batch batch(*this);
    setModified(true);
    announce(Change::Areas);
}

void MapDocument::setBounds(int w, int h)
{
    // A size below 0 means nothing sensible; it keeps its dimension like 0.
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w == 0 && h == 0)
        return;
    Batch batch(*this);
    winUC.dump(true, QStringLiteral("Set Bounds"));

    // The selection as it stands now; moving areas does not change it.
    const QList<int> items = selectedItems;
    for (int index : items) {
        if (index < 0 || index >= attributes.size())
            continue;
        const QString shape = attributes[index].value(u"SHAPE");
        QStringList values = attributes[index].value(u"COORDS").split(u',');
        auto value = [&](int i) { return coordfields::at(values, i); };
        auto setValue = [&](int i, const QString &text) {
            while (values.size() < i)
                values << QString();
            values[i - 1] = text;
        };
        const int cx = getRectPoint(index, Measure::CenterX, false);
        const int cy = getRectPoint(index, Measure::CenterY, false);

        if (isShape(shape, u"rect")) {
            // The new edges about the centre; an odd size puts the extra
            // pixel on the right (bottom), which the re-centring below takes back.
            if (w > 0) {
                setValue(1, setHTMLVal(value(1), 1, num::saturate(double(cx) - std::floor(w / 2.0))));
                setValue(3, setHTMLVal(value(3), 3, num::saturate(double(cx) + std::ceil(w / 2.0))));
            }
            if (h > 0) {
                setValue(2, setHTMLVal(value(2), 2, num::saturate(double(cy) - std::floor(h / 2.0))));
                setValue(4, setHTMLVal(value(4), 4, num::saturate(double(cy) + std::ceil(h / 2.0))));
            }
        } else if (isShape(shape, u"circle")) {
            const int size = (w > 0 && h > 0) ? std::min(w, h) : std::max(w, h);
            setValue(3, setHTMLVal(value(3), 0, num::roundInt(size / 2.0)));
        } else if (isShape(shape, u"poly")) {
            // Every vertex is scaled about the picture's origin; the
            // re-centring below moves the polygon back. A polygon without
            // width (height) keeps that dimension: there is nothing to scale.
            const double bw = double(getRectPoint(index, Measure::Right, false)) - getRectPoint(index, Measure::Left, false);
            const double bh = double(getRectPoint(index, Measure::Bottom, false)) - getRectPoint(index, Measure::Top, false);
            for (int p = 1; p + 1 <= values.size(); p += 2) {
                if (w > 0 && bw != 0)
                    setValue(p, setHTMLVal(value(p), p,
                                           num::roundInt(getHTMLVal(value(p), p) / bw * w)));
                if (h > 0 && bh != 0)
                    setValue(p + 1, setHTMLVal(value(p + 1), p + 1,
                                               num::roundInt(getHTMLVal(value(p + 1), p + 1) / bh * h)));
            }
        }
        attributes[index].setValue(QStringLiteral("COORDS"), getHTMLCoords(values.join(u','), shape));

        const int ncx = getRectPoint(index, Measure::CenterX, false);
        const int ncy = getRectPoint(index, Measure::CenterY, false);
        moveObjects(num::subSat(cx, ncx), num::subSat(cy, ncy), {index});
    }

    setModified(true);
    announce(Change::Areas);
}
