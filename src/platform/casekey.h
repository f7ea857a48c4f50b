#pragma once
// Names in markup without regard to letter case, as HTML has them: an ASCII
// letter matches itself in either case, every other character matches only
// itself, unit by unit, so keys that match have the same length. Changing
// the letter case of a name changes its ASCII letters only. A key's hash is
// taken over its units with the ASCII letters in lower case, so keys that
// match have the same hash; an index over the hashes of a list's keys finds
// a key among n of them in about constant time, where a walk through the
// list takes n comparisons.

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace casekey {

constexpr char16_t lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}
constexpr char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Whether the keys match without regard to the letter case of ASCII letters.
template <class Unit>
inline bool sameUnits(const char16_t *x, const Unit *y, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = char16_t(std::make_unsigned_t<Unit>(y[i]));
        if (x[i] != c && lower(x[i]) != lower(c))
            return false;
    }
    return true;
}
inline bool same(QStringView a, QStringView b)
{
    return a.size() == b.size() && sameUnits(a.utf16(), b.utf16(), a.size());
}
inline bool same(QStringView a, QLatin1StringView b)
{
    return a.size() == b.size() && sameUnits(a.utf16(), b.data(), a.size());
}

// Whether names holds name.
bool contains(const QStringList &names, QStringView name);

// The text with its ASCII letters in upper or in lower case; every other
// character stays as it is.
QString toUpper(QStringView s);
QString toLower(QStringView s);
// Whether the text holds an ASCII letter in upper or in lower case.
bool hasUpper(QStringView s);
bool hasLower(QStringView s);

// The hash of a key with its ASCII letters in lower case.
uint32_t hash(QStringView key);
uint32_t hash(QLatin1StringView key);

// How many keys the lookups of this thread have looked at so far: a walk
// counts each key it passes, an index each slot it probes, so that tests
// can tell how the work grows with the number of keys.
namespace detail {
inline thread_local quint64 comparisons = 0;
}
inline quint64 comparisons()
{
    return detail::comparisons;
}
inline void countComparisons(quint64 n)
{
    detail::comparisons += n;
}

// The positions 0 to size() - 1 of a list's keys, by the keys' hashes.
class Index {
public:
    int size() const { return int(m_hashes.size()); }
    void clear();
    void reserve(int n);
    // The key at the next position, size(), has hash h.
    void append(uint32_t h);
    // The key at pos leaves the list; those after it move up one place.
    void erase(int pos);
    // The first position whose key has hash h and for which matches(pos)
    // is true; -1 when there is none.
    template <class Matches>
    int find(uint32_t h, Matches &&matches) const
    {
        if (m_slots.empty())
            return -1;
        int found = -1;
        quint64 probes = 1;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask, ++probes) {
            const int32_t pos = m_slots[i];
            if (pos < 0) {
                countComparisons(probes);
                return found;
            }
            if (m_hashes[size_t(pos)] == h && (found < 0 || pos < found) && matches(int(pos)))
                found = int(pos);
        }
    }

private:
    void rehash(size_t capacity);
    void place(int32_t pos);

    std::vector<uint32_t> m_hashes;  // by position
    std::vector<int32_t> m_slots;    // open addressing, -1 for a free slot; at most half full
};

} // namespace casekey
