#pragma once
// Finding text keys without regard to letter case in long lists of them.
// Keys match as QAnyStringView::compare with Qt::CaseInsensitive has them
// match: unit by unit (code point by code point for UTF-8), each folded by
// Unicode's simple case folding, so a match has the same length and
// "Straße" never matches "STRASSE". A key's hash is taken over its folded
// code points, so keys that match have the same hash; an index over the
// hashes of a list's keys finds a key among n of them in about constant
// time, where a walk through the list takes n comparisons.

#include <QAnyStringView>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace casekey {

// Whether the keys match without regard to letter case. Keys are mostly
// looked up as they are spelled: the exact match is the quicker test.
inline bool same(QStringView a, QAnyStringView b)
{
    return QAnyStringView::equal(a, b) || QAnyStringView::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The hash of a key's folded form. nullopt for a UTF-8 key that is not
// valid UTF-8, which compares by rules of its own: look for it by walking.
uint32_t hash(QStringView key);
std::optional<uint32_t> hash(QAnyStringView key);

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
