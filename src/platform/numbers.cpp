#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace num {

namespace {

// A number outside what a double holds: one too large (a whole part of
// hundreds of digits) reads as the largest value of its sign, never as an
// infinity; one too small (a fraction of hundreds of zeros) as 0.
double beyondRange(QStringView whole, bool negative)
{
    const bool large = std::any_of(whole.begin(), whole.end(), [](QChar c) { return c != u'0'; });
    const double v = large ? std::numeric_limits<double>::max() : 0.0;
    return negative ? -v : v;
}

} // namespace

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype digitsStart = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    const qsizetype digitsEnd = i;
    bool anyDigit = i > digitsStart;
    if (i < n && text[i] == u'.') {
        qsizetype j = i + 1;
        while (j < n && text[j] >= u'0' && text[j] <= u'9')
            ++j;
        if (j > i + 1) {
            anyDigit = true;
            i = j;
        }
    }
    if (!anyDigit)
        return 0.0;
    // Whole numbers of up to 15 digits, the usual coordinate, are exact in
    // a double: added up here, they give what the parse below gives.
    const qsizetype len = i - start;
    if (i == digitsEnd && i - digitsStart <= 15) {
        qint64 v = 0;
        for (qsizetype k = digitsStart; k < i; ++k)
            v = v * 10 + (text[k].unicode() - u'0');
        return text[start] == u'-' ? -double(v) : double(v);
    }
    // The span is plain ASCII; parse it without building a string.
    char buf[128] = {};
    if (len < qsizetype(sizeof buf)) {
        const QChar *p = text.data() + start;
        qsizetype k = 0;
        if (p[0] == u'+')
            ++k; // from_chars takes no plus sign
        qsizetype n = 0;
        for (; k < len; ++k)
            buf[n++] = char(p[k].unicode());
        double v = 0.0;
        const auto r = std::from_chars(buf, buf + n, v);
        if (r.ec == std::errc::result_out_of_range)
            return beyondRange(text.sliced(digitsStart, digitsEnd - digitsStart), text[start] == u'-');
        return r.ec == std::errc() ? v : 0.0;
    }
    bool ok = false;
    const double v = text.mid(start, len).toString().toDouble(&ok);
    if (!ok || std::isinf(v))
        return beyondRange(text.sliced(digitsStart, digitsEnd - digitsStart), text[start] == u'-');
    return v;
}

QString numberText(double v)
{
    if (std::isnan(v))
        return QStringLiteral("0");
    // A sum or product of the largest numbers is written as the largest.
    if (std::isinf(v))
        v = std::copysign(std::numeric_limits<double>::max(), v);
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    QString s = QString::number(v, 'f', 10);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

double roundHalfAway(double v)
{
    return std::round(v); // std::round already rounds halves away from zero
}

int32_t saturate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t roundInt(double v)
{
    return saturate(roundHalfAway(v));
}

int32_t addSat(int32_t a, int32_t b)
{
    return saturate(double(a) + double(b));
}

int32_t subSat(int32_t a, int32_t b)
{
    return saturate(double(a) - double(b));
}

int32_t mulSat(int32_t a, int32_t b)
{
    return saturate(double(a) * double(b));
}

} // namespace num
