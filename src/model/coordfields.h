#pragma once
// Reading a coordinate text field by field. Fields are the pieces between
// commas, numbered from 1; an empty text has none, and a field that a text
// lacks reads as the empty text.

#include <QString>
#include <QStringList>
#include <QVarLengthArray>

namespace coordfields {

inline QStringList split(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

// Hands each field of the text, a view of it, to take(field) in turn; stops
// early when take answers false. For the walks over every area and over
// polygons of a great many values: nothing is allocated.
template <typename Take>
void forEach(QStringView text, const Take &take)
{
    if (text.isEmpty())
        return;
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    for (const char16_t *start = begin;;) {
        const char16_t *stop = start;
        while (stop != end && *stop != u',')
            ++stop;
        if (!take(QStringView(start, stop)) || stop == end)
            return;
        start = stop + 1;
    }
}

// How many fields the text has.
inline qsizetype count(QStringView text)
{
    return text.isEmpty() ? 0 : text.count(u',') + 1;
}

// The same fields as views of the text, for the walks over every area that
// must not allocate: the text must outlive them.
template <qsizetype N>
void views(QStringView text, QVarLengthArray<QStringView, N> &fields)
{
    fields.clear();
    forEach(text, [&fields](QStringView field) {
        fields.append(field);
        return true;
    });
}

// Field n (1-based), or the empty text when the list is shorter.
inline QString at(const QStringList &fields, int n)
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : QString();
}

// A value that is a plain whole number (an optional minus sign and up to
// nine digits, nothing else), read directly; such a value is its own pixel
// position. False for anything else, which is read as any value is.
inline bool wholeNumber(QStringView v, int &out)
{
    qsizetype i = 0;
    const bool negative = !v.isEmpty() && v.front() == u'-';
    if (negative)
        ++i;
    if (i == v.size() || v.size() - i > 9)
        return false;
    int n = 0;
    for (; i < v.size(); ++i) {
        const char16_t c = v[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + (c - u'0');
    }
    out = negative ? -n : n;
    return true;
}

// A value is a percentage exactly when its last character is "%".
inline bool isPercent(QStringView value)
{
    return value.endsWith(u'%');
}

} // namespace coordfields
