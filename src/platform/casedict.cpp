#include "casedict.h"

#include <QUtf8StringView>
#include <type_traits>

CaseDict::CaseDict(std::initializer_list<Entry> init)
{
    for (const auto &e : init)
        setValue(e.first, e.second);
}

int CaseDict::indexOf(QAnyStringView key) const
{
    // Case-blind comparison folds unit by unit, so keys of another length
    // cannot match; UTF-8 keys count bytes, so only they need the full compare.
    const bool sameUnits = key.visit([](auto v) {
        return !std::is_same_v<decltype(v), QUtf8StringView>;
    });
    const qsizetype n = key.size();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const QString &k = m_entries[i].first;
        if (sameUnits && k.size() != n)
            continue;
        // Keys are mostly looked up as they are spelled: the exact match is
        // the quicker test.
        if (QAnyStringView::equal(k, key) || QAnyStringView::compare(k, key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString CaseDict::value(QAnyStringView key, const QString &fallback) const
{
    const int i = indexOf(key);
    return i < 0 ? fallback : m_entries[size_t(i)].second;
}

const QString &CaseDict::valueRef(QAnyStringView key) const
{
    static const QString none;
    const int i = indexOf(key);
    return i < 0 ? none : m_entries[size_t(i)].second;
}

void CaseDict::setValue(const QString &key, const QString &value)
{
    const int i = indexOf(key);
    if (i < 0)
        m_entries.emplace_back(key, value);
    else
        m_entries[size_t(i)].second = value;
}

bool CaseDict::remove(QAnyStringView key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    return true;
}

QStringList CaseDict::keys() const
{
    QStringList r;
    r.reserve(qsizetype(m_entries.size()));
    for (const auto &e : m_entries)
        r << e.first;
    return r;
}

QStringList CaseDict::values() const
{
    QStringList r;
    r.reserve(qsizetype(m_entries.size()));
    for (const auto &e : m_entries)
        r << e.second;
    return r;
}
