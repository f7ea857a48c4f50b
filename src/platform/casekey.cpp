#include "casekey.h"

#include <QByteArray>
#include <QChar>
#include <QHashFunctions>
#include <QString>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <type_traits>

namespace casekey {

namespace {

// Folded code points: what a case-blind comparison compares.
using Folded = QVarLengthArray<char32_t, 64>;

inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// UTF-16 as the comparison reads it: a surrogate pair is one code point, a
// lone surrogate stands for itself. (The comparison folds a pair's low
// surrogate and keeps its high one; simple case folding never takes a
// letter beyond the BMP into another block of 1,024, so the two agree.)
void foldInto(QStringView s, Folded &out)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        out.append(fold(c));
    }
}

uint32_t hashOf(const Folded &f)
{
    const size_t h = qHashBits(f.constData(), size_t(f.size()) * sizeof(char32_t), QHashSeed::globalSeed());
    return uint32_t(h ^ (h >> 32));
}

} // namespace

uint32_t hash(QStringView key)
{
    Folded f;
    foldInto(key, f);
    return hashOf(f);
}

std::optional<uint32_t> hash(QAnyStringView key)
{
    return key.visit([](auto v) -> std::optional<uint32_t> {
        using V = decltype(v);
        if constexpr (std::is_same_v<V, QStringView>) {
            return hash(v);
        } else if constexpr (std::is_same_v<V, QLatin1StringView>) {
            Folded f;
            f.reserve(v.size());
            for (char c : v)
                f.append(fold(uchar(c)));
            return hashOf(f);
        } else {
            // UTF-8 is compared code point by code point; an invalid
            // sequence compares by rules of its own.
            const QByteArrayView bytes(v.data(), v.size());
            bool ascii = true;
            for (char c : bytes)
                ascii = ascii && uchar(c) < 0x80;
            if (ascii) {
                Folded f;
                f.reserve(bytes.size());
                for (char c : bytes)
                    f.append(fold(uchar(c)));
                return hashOf(f);
            }
            const QString text = QString::fromUtf8(bytes);
            if (text.toUtf8() != bytes)
                return std::nullopt;
            return hash(QStringView(text));
        }
    });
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
