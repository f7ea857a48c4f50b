#pragma once
// Reading a coordinate text field by field. Fields are the pieces between
// commas, numbered from 1; an empty text has none, and a field that a text
// lacks reads as the empty text.

#include <QString>
#include <QStringList>
#include <QStringTokenizer>
#include <QVarLengthArray>

namespace coordfields {

inline QStringList split(const QString &text)
{
    if (text.isEmpty())
        return {};
    return text.split(u',');
}

// The same fields as views of the text, for the walks over every area that
// must not allocate: the text must outlive them.
template <qsizetype N>
void views(QStringView text, QVarLengthArray<QStringView, N> &fields)
{
    fields.clear();
    if (!text.isEmpty())
        for (QStringView field : QStringTokenizer(text, u','))
            fields.append(field);
}

// Field n (1-based), or the empty text when the list is shorter.
inline QString at(const QStringList &fields, int n)
{
    return n >= 1 && n <= fields.size() ? fields[n - 1] : QString();
}

// A value is a percentage exactly when its last character is "%".
inline bool isPercent(QStringView value)
{
    return value.endsWith(u'%');
}

} // namespace coordfields
