#include "casekey.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <algorithm>
#include <type_traits>

namespace casekey {

namespace {

// A key's units with the ASCII letters in lower case: what a comparison compares.
using Folded = QVarLengthArray<char16_t, 64>;

uint32_t hashOf(const Folded &f)
{
    const size_t h = qHashBits(f.constData(), size_t(f.size()) * sizeof(char16_t), QHashSeed::globalSeed());
    return uint32_t(h ^ (h >> 32));
}

template <class Unit>
uint32_t hashUnits(const Unit *p, qsizetype n)
{
    Folded f;
    f.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        f.append(lower(char16_t(std::make_unsigned_t<Unit>(p[i]))));
    return hashOf(f);
}

// The text with change applied to each unit.
template <char16_t (*change)(char16_t)>
QString changed(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *p = s.utf16();
    for (qsizetype i = 0, n = s.size(); i < n; ++i)
        d[i] = change(p[i]);
    return out;
}

} // namespace

bool contains(const QStringList &names, QStringView name)
{
    return std::any_of(names.begin(), names.end(), [name](const QString &n) { return same(n, name); });
}

QString toUpper(QStringView s)
{
    return changed<upper>(s);
}

QString toLower(QStringView s)
{
    return changed<lower>(s);
}

bool hasUpper(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            return true;
    return false;
}

bool hasLower(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            return true;
    return false;
}

uint32_t hash(QStringView key)
{
    return hashUnits(key.utf16(), key.size());
}

uint32_t hash(QLatin1StringView key)
{
    return hashUnits(key.data(), key.size());
}

void Index::clear()
{
    m_hashes.clear();
    m_slots.clear();
}

void Index::reserve(int n)
{
    m_hashes.reserve(size_t(n));
    size_t want = 16;
    while (want < size_t(n) * 2)
        want *= 2;
    if (want > m_slots.size())
        rehash(want);
}

void Index::append(uint32_t h)
{
    m_hashes.push_back(h);
    if (m_hashes.size() * 2 > m_slots.size())
        rehash(std::max<size_t>(16, m_slots.size() * 2));
    else
        place(int32_t(m_hashes.size() - 1));
}

void Index::erase(int pos)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = m_hashes[size_t(pos)] & mask;
    while (m_slots[i] != pos)
        i = (i + 1) & mask;
    // Backward-shift deletion: each later slot of the run moves into the
    // hole when its home slot does not lie between the hole and itself.
    size_t hole = i;
    for (size_t j = (hole + 1) & mask; m_slots[j] >= 0; j = (j + 1) & mask) {
        const size_t home = m_hashes[size_t(m_slots[j])] & mask;
        const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!between) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = -1;
    m_hashes.erase(m_hashes.begin() + pos);
    for (int32_t &s : m_slots)
        if (s > pos)
            --s;
}

void Index::rehash(size_t capacity)
{
    m_slots.assign(capacity, -1);
    for (size_t p = 0; p < m_hashes.size(); ++p)
        place(int32_t(p));
}

void Index::place(int32_t pos)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = m_hashes[size_t(pos)] & mask;
    while (m_slots[i] >= 0)
        i = (i + 1) & mask;
    m_slots[i] = pos;
}

} // namespace casekey
