#include "casedict.h"

#include <QUtf8StringView>
#include <type_traits>

CaseDict::CaseDict(std::initializer_list<Entry> init)
{
    for (const auto &e : init)
        setValue(e.first, e.second);
}

CaseDict::CaseDict(const CaseDict &o)
    : m_entries(o.m_entries), m_index(o.m_index ? std::make_unique<casekey::Index>(*o.m_index) : nullptr)
{
}

CaseDict &CaseDict::operator=(const CaseDict &o)
{
    if (this != &o) {
        m_entries = o.m_entries;
        m_index = o.m_index ? std::make_unique<casekey::Index>(*o.m_index) : nullptr;
    }
    return *this;
}

namespace {

// Whether a UTF-8 text is ASCII, and so its own Latin-1 text.
bool isAscii(QUtf8StringView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

} // namespace

template <class Key>
Q_ALWAYS_INLINE int CaseDict::find(Key key) const
{
    if (Q_LIKELY(!m_index)) {
        size_t i = 0;
        while (i < m_entries.size() && !casekey::same(m_entries[i].first, key))
            ++i;
        casekey::countComparisons(i + 1);
        return i < m_entries.size() ? int(i) : -1;
    }
    return m_index->find(casekey::hash(key), [&](int i) { return casekey::same(m_entries[size_t(i)].first, key); });
}

int CaseDict::indexOf(QAnyStringView key) const
{
    return key.visit([this](auto v) {
        if constexpr (std::is_same_v<decltype(v), QUtf8StringView>) {
            // A UTF-8 key stands for the text QString::fromUtf8 makes of it.
            if (isAscii(v))
                return find(QLatin1StringView(v.data(), v.size()));
            const QString text = QString::fromUtf8(v.data(), v.size());
            return find(QStringView(text));
        } else {
            return find(v);
        }
    });
}

void CaseDict::indexIfLarge()
{
    if (m_index || count() <= kLinearMost)
        return;
    auto index = std::make_unique<casekey::Index>();
    index->reserve(count());
    for (const Entry &e : m_entries)
        index->append(casekey::hash(QStringView(e.first)));
    m_index = std::move(index);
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
    if (!m_index) {
        const int i = find(QStringView(key));
        if (i >= 0) {
            m_entries[size_t(i)].second = value;
            return;
        }
        m_entries.emplace_back(key, value);
        if (count() > kLinearMost)
            indexIfLarge();
        return;
    }
    const uint32_t h = casekey::hash(QStringView(key));
    const int i = m_index->find(h, [&](int at) { return casekey::same(m_entries[size_t(at)].first, key); });
    if (i >= 0) {
        m_entries[size_t(i)].second = value;
        return;
    }
    m_entries.emplace_back(key, value);
    m_index->append(h);
}

bool CaseDict::remove(QAnyStringView key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.erase(m_entries.begin() + i);
    if (m_index) {
        if (count() <= kLinearMost)
            m_index.reset();
        else
            m_index->erase(i);
    }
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
