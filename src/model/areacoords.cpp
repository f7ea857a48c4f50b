// Coordinate text: single values between picture pixels and their text, and
// the normalized text of each shape.

#include "coordfields.h"
#include "mapdocument.h"

#include "platform/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace {

// The picture side a percentage at position n refers to. A document whose
// picture has not been opened yet has sizes of 0; its percentages are taken
// of 1 pixel rather than dividing by zero.
double percentBase(int imageW, int imageH, int n)
{
    int base;
    if (n == 0)
        base = std::min(imageW, imageH);
    else if (n % 2 == 0)
        base = imageH;
    else
        base = imageW;
    return double(std::max(base, 1));
}

// Appends a whole number without making a text of it first.
void appendInt(QString &out, qint64 v)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    char16_t units[24];
    std::copy(digits, end, units);
    out.append(QStringView(units, end - digits));
}

// The number text of a field's leading number, with its "%" kept.
void appendCleanValue(QString &out, QStringView field)
{
    const double v = num::leadingNumber(field);
    // numberText writes whole numbers like this.
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        appendInt(out, qint64(v));
    else
        out += num::numberText(v);
    if (coordfields::isPercent(field))
        out += u'%';
}

QString cleanValue(QStringView field)
{
    QString t;
    appendCleanValue(t, field);
    return t;
}

// The fields of coords, or of coords with its blanks read as commas when
// that gives exactly `count` fields where the commas give fewer.
QStringList sourceFields(const QString &coords, int count)
{
    QStringList fields = coordfields::split(coords);
    if (fields.size() < count) {
        QString spaced = coords;
        spaced.replace(u' ', u',');
        QStringList alt = coordfields::split(spaced);
        if (alt.size() == count)
            return alt;
    }
    return fields;
}

} // namespace

int MapDocument::getHTMLVal(QStringView value, int n) const
{
    if (int whole = 0; coordfields::wholeNumber(value, whole))
        return whole;
    const double v = num::leadingNumber(value);
    if (coordfields::isPercent(value))
        return num::roundInt(percentBase(imageW, imageH, n) * (v / 100.0));
    return num::saturate(v);
}

QString MapDocument::setHTMLVal(const QString &oldValue, int n, int pixels) const
{
    QString out;
    appendHTMLVal(out, oldValue, n, pixels);
    return out;
}

void MapDocument::appendHTMLVal(QString &out, QStringView oldValue, int n, int pixels) const
{
    if (coordfields::isPercent(oldValue)) {
        out += QString::number(num::roundInt(double(pixels) / percentBase(imageW, imageH, n) * 100.0));
        out += u'%';
        return;
    }
    appendInt(out, pixels);
}

QString MapDocument::convertCoords(const QString &coords, const QString &shape, bool toPercent) const
{
    const bool circle = shape.compare(u"circle", Qt::CaseInsensitive) == 0;
    QStringList values = coords.split(u',');
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString &v = values[i];
        if (coordfields::isPercent(v) == toPercent)
            continue;
        // Positions count from 1 here; the circle's radius is position 0.
        const int n = circle && i == 2 ? 0 : int(i) + 1;
        if (toPercent)
            v = num::numberText(num::roundInt(num::leadingNumber(v) / percentBase(imageW, imageH, n) * 100.0)) + u'%';
        else
            v = num::numberText(getHTMLVal(v, n));
    }
    return values.join(u',');
}

QString MapDocument::getHTMLCoords(const QString &coords, const QString &shape) const
{
    if (shape.compare(u"rect", Qt::CaseInsensitive) == 0) {
        std::array<QString, 4> text = {QStringLiteral("1"), QStringLiteral("1"),
                                       QStringLiteral("2"), QStringLiteral("2")};
        std::array<int, 4> px = {1, 1, 2, 2};
        const QStringList src = sourceFields(coords, 4);
        for (int i = 1; i <= 4 && i <= src.size(); ++i) {
            text[size_t(i - 1)] = cleanValue(src[i - 1]);
            px[size_t(i - 1)] = getHTMLVal(src[i - 1], i);
        }
        // Put the sides in order by their pixel positions; each text keeps its form.
        if (px[2] < px[0])
            std::swap(text[0], text[2]);
        if (px[3] < px[1])
            std::swap(text[1], text[3]);
        // Equal texts would make an empty rectangle: widen it by one.
        for (size_t lo : {size_t(0), size_t(1)}) {
            QString &hi = text[lo + 2];
            if (text[lo] == hi) {
                const bool pct = coordfields::isPercent(hi);
                hi = num::numberText(num::leadingNumber(hi) + 1);
                if (pct)
                    hi += u'%';
            }
        }
        return QStringList(text.begin(), text.end()).join(u',');
    }

    if (shape.compare(u"circle", Qt::CaseInsensitive) == 0) {
        std::array<QString, 3> text = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")};
        const QStringList src = sourceFields(coords, 3);
        for (int i = 1; i <= 3 && i <= src.size(); ++i) {
            const QString &f = src[i - 1];
            QString t = num::numberText(num::leadingNumber(f));
            if (i == 3 && t == u"0")
                t = QStringLiteral("1");
            if (coordfields::isPercent(f))
                t += u'%';
            text[size_t(i - 1)] = t;
        }
        return QStringList(text.begin(), text.end()).join(u',');
    }

    if (shape.compare(u"poly", Qt::CaseInsensitive) == 0) {
        // The values in pairs, an odd last one left out, written in one
        // pass: polygons may have a great many.
        const qsizetype fields = coordfields::count(coords);
        const qsizetype count = fields - fields % 2;
        if (count < 3)
            return QStringLiteral("1,1");
        // A text in order already is kept as it is, not copied: polygons
        // may have a great many values.
        bool clean = count == fields;
        if (clean) {
            coordfields::forEach(coords, [&clean](QStringView field) {
                int whole = 0;
                // A plain whole number is written back as it is unless it
                // has leading zeros or is "-0".
                clean = coordfields::wholeNumber(field, whole)
                        && (field.size() == 1 || (field[0] != u'0' && !(field[0] == u'-' && field[1] == u'0')));
                return clean;
            });
        }
        if (clean)
            return coords;
        QString out;
        out.reserve(coords.size());
        qsizetype i = 0;
        coordfields::forEach(coords, [&](QStringView field) {
            if (++i > count)
                return false;
            if (i > 1)
                out += u',';
            appendCleanValue(out, field);
            return true;
        });
        return out;
    }

    return coords;
}
