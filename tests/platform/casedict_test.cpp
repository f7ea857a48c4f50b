// The case-blind dictionary behaves the same whether a record is small
// and walked or large and indexed: the same matches (names as HTML matches
// them: ASCII letters in either case, every other character only itself),
// insertion order, first spelling, removal, copies and comparison; and a
// lookup in a large record looks at a few keys, not at all of them.

#include "platform/casedict.h"

#include <QAnyStringView>
#include <QChar>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Filler keys that match none of the keys of the cases: spaces never
// occur in them.
QString filler(int i)
{
    return QStringLiteral("fill %1").arg(i);
}

// A record of keys, in front of them `before` filler keys: small (walked)
// with none, large (indexed) with many.
CaseDict recordOf(const QStringList &keys, int before)
{
    CaseDict d;
    for (int i = 0; i < before; ++i)
        d.setValue(filler(i), QString::number(i));
    for (const QString &k : keys)
        d.setValue(k, k);
    return d;
}

// Sizes on either side of where a record starts to keep an index.
const int kSizes[] = {0, CaseDict::kLinearMost - 1, CaseDict::kLinearMost, CaseDict::kLinearMost + 1, 500};

QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// A key looked up as UTF-16, as UTF-8 and, where it fits, as Latin-1: the
// same position each time.
void expectFoundAt(const CaseDict &d, const QString &key, int expected)
{
    EXPECT_EQ(d.indexOf(key), expected);
    const QByteArray utf8 = key.toUtf8();
    EXPECT_EQ(d.indexOf(QUtf8StringView(utf8)), expected);
    const QByteArray latin1 = key.toLatin1();
    if (QString::fromLatin1(latin1) == key) {
        EXPECT_EQ(d.indexOf(QLatin1StringView(latin1)), expected);
    }
}

TEST(CaseDict, MatchesAsciiLettersInEitherCaseAndEveryOtherCharacterOnlyItselfInRecordsOfEverySize)
{
    // Names as HTML matches them: no character beyond ASCII is folded, so
    // names that a browser holds apart stay apart.
    struct Case {
        const char16_t *stored;
        const char16_t *looked;
        bool matches;
    };
    const Case cases[] = {
        {u"HREF", u"href", true},
        {u"onMouseOver", u"ONMOUSEOVER", true},
        {u"data-x_1:y.z", u"DATA-X_1:Y.Z", true},
        {u"[@]^", u"{`}~", false},           // 32 apart, but no letters
        {u"Stra\u00DFe", u"STRASSE", false},
        {u"Stra\u00DFe", u"STRA\u1E9EE", false}, // capital sharp s
        {u"\u1E9E", u"ss", false},
        {u"k", u"\u212A", false},             // Kelvin sign
        {u"K", u"\u212A", false},
        {u"s", u"\u017F", false},             // long s
        {u"S", u"\u017F", false},
        {u"\u03BC", u"\u00B5", false},        // mu and micro sign
        {u"\u039C", u"\u00B5", false},
        {u"I", u"\u0131", false},             // dotless i
        {u"i", u"\u0130", false},             // capital I with dot
        {u"\u03C3", u"\u03C2", false},        // final sigma
        {u"\u03A3", u"\u03C2", false},
        {u"\u03A3", u"\u03C3", false},
        {u"\u01C4", u"\u01C5", false},        // DŽ, Dž
        {u"\uFF21", u"\uFF41", false},        // fullwidth A and a
        {u"A", u"\uFF21", false},
        {u"caf\u00E9", u"CAF\u00E9", true},
        {u"caf\u00C9", u"CAF\u00E9", false},
        {u"caf\u00C9", u"cafe\u0301", false}, // no normalisation
        {u"\U00010400", u"\U00010428", false}, // Deseret, beyond the BMP
        {u"a\U00010400b", u"A\U00010400B", true},
        {u"\U00010400", u"\U00010400x", false},
        {u"\u13A0", u"\uAB70", false},        // Cherokee
        {u"", u"", true},
    };
    for (int before : kSizes) {
        for (const Case &c : cases) {
            const QString stored = u16(c.stored);
            const QString looked = u16(c.looked);
            CaseDict d = recordOf({stored}, before);
            const int expected = c.matches ? before : -1;
            SCOPED_TRACE(QStringLiteral("%1 keys before, %2 / %3").arg(before).arg(stored, looked).toStdString());
            expectFoundAt(d, looked, expected);
            // Setting under the looked-up key keeps the stored spelling or adds a key.
            d.setValue(looked, QStringLiteral("new"));
            ASSERT_EQ(d.count(), before + (c.matches ? 1 : 2));
            EXPECT_EQ(d.keyAt(before), stored);
            EXPECT_EQ(d.value(stored), c.matches ? QStringLiteral("new") : stored);
            if (!c.matches) {
                EXPECT_EQ(d.keyAt(before + 1), looked);
                EXPECT_EQ(d.value(looked), QStringLiteral("new"));
            }
        }
    }
}

TEST(CaseDict, EveryLetterWithACaseIsAKeyOfItsOwnButTheAsciiLetters)
{
    // Every code point that has another case, or is another's case, as a
    // key of a large record, in code point order: only each ASCII letter
    // falls together with its other case (the upper case, met first, keeps
    // the place and spelling); every other is a key of its own, found
    // where it stands as UTF-16, UTF-8 and (where it fits) Latin-1.
    std::set<char32_t> letters;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        for (char32_t other : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c), QChar::toCaseFolded(c)}) {
            if (other != c) {
                letters.insert(c);
                letters.insert(other);
            }
        }
    }
    ASSERT_GT(letters.size(), 2000u);
    const auto key = [](char32_t c) { return QStringLiteral("<") + QString::fromUcs4(&c, 1) + u'>'; };
    CaseDict d;
    for (char32_t c : letters)
        d.setValue(key(c), QString());
    ASSERT_EQ(d.count(), int(letters.size()) - 26);
    std::map<char32_t, int> upperAt;
    int at = 0;
    for (char32_t c : letters) {
        SCOPED_TRACE(unsigned(c));
        if (c >= U'a' && c <= U'z') {
            ASSERT_EQ(upperAt.count(c - 32), 1u);
            expectFoundAt(d, key(c), upperAt[c - 32]);
            continue;
        }
        ASSERT_EQ(d.keyAt(at), key(c));
        expectFoundAt(d, key(c), at);
        if (c >= U'A' && c <= U'Z')
            upperAt[c] = at;
        ++at;
    }
}

TEST(CaseDict, OddKeysStandForThemselves)
{
    // Lone surrogates stand for themselves; UTF-8 that is not valid UTF-8
    // stands for the text QString::fromUtf8 makes of it.
    const QString loneHigh = QStringLiteral("x") + QChar(0xD801);
    const QString loneLow = QString(QChar(0xDC00)) + QStringLiteral("Y");
    const QString replaced = QString::fromUtf8("A\xE2\x82");
    ASSERT_NE(replaced, QStringLiteral("A"));
    for (int before : kSizes) {
        SCOPED_TRACE(before);
        const CaseDict d = recordOf({loneHigh, loneLow, replaced}, before);
        EXPECT_EQ(d.indexOf(QStringLiteral("X") + QChar(0xD801)), before);
        EXPECT_EQ(d.indexOf(QString(QChar(0xDC00)) + QStringLiteral("y")), before + 1);
        EXPECT_EQ(d.indexOf(QChar(0xD801)), -1);
        EXPECT_EQ(d.indexOf(QUtf8StringView("a\xE2\x82")), before + 2);
        EXPECT_EQ(d.indexOf(QUtf8StringView("a\xE2\x82\xAC")), -1);
    }
}

TEST(CaseDict, OrderSpellingAndRemovalAreTheSameInRecordsOfEverySize)
{
    for (int before : kSizes) {
        SCOPED_TRACE(before);
        CaseDict d = recordOf({}, before);
        d.setValue(QStringLiteral("HREF"), QStringLiteral("a.html"));
        d.setValue(QStringLiteral("alt"), QStringLiteral("x"));
        d.setValue(QStringLiteral("Title"), QStringLiteral("t"));
        d.setValue(QStringLiteral("href"), QStringLiteral("b.html"));
        EXPECT_EQ(d.count(), before + 3);
        EXPECT_EQ(d.keys().mid(before), QStringList({"HREF", "alt", "Title"}));
        EXPECT_EQ(d.value("Href"), "b.html");

        // Removed from the middle: the rest keep their order and are found.
        EXPECT_TRUE(d.remove("ALT"));
        EXPECT_FALSE(d.remove("alt"));
        EXPECT_FALSE(d.hasKey("alt"));
        EXPECT_EQ(d.keys().mid(before), QStringList({"HREF", "Title"}));
        EXPECT_EQ(d.indexOf("title"), before + 1);
        // Added again: at the end, in its new spelling.
        d.setValue(QStringLiteral("ALT"), QStringLiteral("y"));
        EXPECT_EQ(d.keys().mid(before), QStringList({"HREF", "Title", "ALT"}));
        EXPECT_EQ(d.indexOf(u"alt"), before + 2);
        // A filler key removed from the front moves every later key up one.
        if (before > 0) {
            EXPECT_TRUE(d.remove(filler(0)));
            EXPECT_EQ(d.indexOf("href"), before - 1);
            EXPECT_EQ(d.indexOf("alt"), before + 1);
            EXPECT_EQ(d.indexOf(filler(before - 1)), before - 2);
            EXPECT_FALSE(d.hasKey(filler(0)));
        }
        // Removed down to nothing, one key at a time from the middle.
        while (d.count() > 0) {
            const QString key = d.keyAt(d.count() / 2);
            const QStringList rest = [&] {
                QStringList k = d.keys();
                k.removeAt(d.count() / 2);
                return k;
            }();
            ASSERT_TRUE(d.remove(key.toUpper()));
            ASSERT_EQ(d.keys(), rest);
            for (int i = 0; i < d.count(); ++i)
                ASSERT_EQ(d.indexOf(d.keyAt(i).toLower()), i);
        }
        EXPECT_TRUE(d.isEmpty());
        d.setValue(QStringLiteral("x"), QStringLiteral("1"));
        EXPECT_EQ(d.indexOf("X"), 0);
        d.clear();
        EXPECT_FALSE(d.hasKey("x"));
    }
}

TEST(CaseDict, LargeRecordsCopyCompareAndComeFromDistinctEntries)
{
    std::vector<CaseDict::Entry> entries;
    for (int i = 0; i < 1000; ++i)
        entries.emplace_back(QStringLiteral("Key%1").arg(i), QString::number(i));
    const CaseDict built = CaseDict::fromDistinctEntries(std::vector<CaseDict::Entry>(entries));
    CaseDict set;
    for (const auto &e : entries)
        set.setValue(e.first, e.second);
    EXPECT_EQ(built, set);
    EXPECT_EQ(built.indexOf("KEY999"), 999);
    EXPECT_EQ(built.value("key500"), "500");

    // A copy is a record of its own.
    CaseDict copy = built;
    EXPECT_EQ(copy, built);
    copy.setValue(QStringLiteral("KEY10"), QStringLiteral("changed"));
    copy.setValue(QStringLiteral("extra"), QStringLiteral("e"));
    EXPECT_TRUE(copy.remove("key0"));
    EXPECT_FALSE(copy == built);
    EXPECT_EQ(built.value("key10"), "10");
    EXPECT_EQ(built.indexOf("key0"), 0);
    EXPECT_FALSE(built.hasKey("extra"));
    EXPECT_EQ(copy.indexOf("key10"), 9);
    EXPECT_EQ(copy.indexOf("EXTRA"), 999);

    // Assigned over, moved and cleared.
    CaseDict assigned = recordOf({QStringLiteral("a")}, 0);
    assigned = copy;
    EXPECT_EQ(assigned, copy);
    EXPECT_EQ(assigned.indexOf("extra"), 999);
    CaseDict moved = std::move(assigned);
    EXPECT_EQ(moved.indexOf("key999"), 998);
    assigned = built;
    EXPECT_EQ(assigned.indexOf("key999"), 999);
    // A small record copied over a large one: only its own keys are found.
    const CaseDict small = recordOf({QStringLiteral("a"), QStringLiteral("Key7")}, 0);
    assigned = small;
    EXPECT_EQ(assigned.indexOf("A"), 0);
    EXPECT_EQ(assigned.indexOf("key7"), 1);
    EXPECT_FALSE(assigned.hasKey("key5"));
    EXPECT_FALSE(assigned.hasKey("key999"));
    assigned.setValue(QStringLiteral("KEY5"), QStringLiteral("5"));
    EXPECT_EQ(assigned.keys(), QStringList({"a", "Key7", "KEY5"}));

    // The same keys in another order, or spelled otherwise, are another record.
    CaseDict reordered = built;
    ASSERT_TRUE(reordered.remove("Key3"));
    reordered.setValue(QStringLiteral("Key3"), QStringLiteral("3"));
    EXPECT_FALSE(reordered == built);
    std::vector<CaseDict::Entry> respelled = entries;
    respelled[5].first = QStringLiteral("KEY5");
    EXPECT_FALSE(CaseDict::fromDistinctEntries(std::move(respelled)) == built);
}

TEST(CaseDict, LookupsInALargeRecordLookAtAFewKeys)
{
    // Building a record of n keys and looking up each of them, in other
    // spellings too, looks at a few keys a lookup: a walk through the
    // record would look at n / 2 of them on average.
    constexpr int n = 20000;
    const quint64 before = casekey::comparisons();
    CaseDict d;
    for (int i = 0; i < n; ++i)
        d.setValue(QStringLiteral("a%1").arg(i), QString::number(i));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(d.indexOf(QStringLiteral("A%1").arg(i)), i);
        ASSERT_FALSE(d.hasKey(QStringLiteral("b%1").arg(i)));
    }
    CaseDict copy = d;
    for (int i = 0; i < n; i += 2)
        copy.setValue(QStringLiteral("A%1").arg(i), QStringLiteral("x"));
    const quint64 looked = casekey::comparisons() - before;
    EXPECT_LT(looked, quint64(20) * n);
    EXPECT_GE(looked, quint64(n));
}

} // namespace
