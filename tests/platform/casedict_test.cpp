// The case-blind dictionary behaves the same whether a record is small
// and walked or large and indexed: the same matches (exactly those of
// QAnyStringView::compare with Qt::CaseInsensitive), insertion order,
// first spelling, removal, copies and comparison; and a lookup in a large
// record looks at a few keys, not at all of them.

#include "platform/casedict.h"

#include <QAnyStringView>
#include <QChar>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <vector>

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

// What the comparison itself says: the first key that matches.
int referenceIndexOf(const CaseDict &d, QAnyStringView key)
{
    for (int i = 0; i < d.count(); ++i)
        if (QAnyStringView::compare(d.keyAt(i), key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}

TEST(CaseDict, MatchesAsTheCaseBlindComparisonDoesInRecordsOfEverySize)
{
    // What today's comparison answers, letter for letter: simple case
    // folding, one unit for one unit, so a sharp s never matches "SS".
    struct Case {
        const char16_t *stored;
        const char16_t *looked;
        bool matches;
    };
    const Case cases[] = {
        {u"HREF", u"href", true},
        {u"onMouseOver", u"ONMOUSEOVER", true},
        {u"Straße", u"STRASSE", false},
        {u"Straße", u"strasse", false},
        {u"Straße", u"STRAẞE", true},         // capital sharp s folds to ß
        {u"ẞ", u"ss", false},
        {u"K", u"\u212A", true},              // Kelvin sign
        {u"s", u"\u017F", true},              // long s
        {u"\u03BC", u"\u00B5", true},         // micro sign and mu
        {u"\u039C", u"\u00B5", true},
        {u"I", u"\u0131", false},             // dotless i
        {u"i", u"\u0130", false},             // capital I with dot
        {u"\u03C3", u"\u03C2", true},         // final sigma
        {u"\u03A3", u"\u03C2", true},
        {u"\u01C4", u"\u01C5", true},         // DŽ, Dž
        {u"\u01C6", u"\u01C5", true},
        {u"\u0390", u"\u1FD3", false},        // equal only under full folding
        {u"\uFB00", u"ff", false},            // ligature
        {u"\U00010400", u"\U00010428", true}, // Deseret, beyond the BMP
        {u"a\U00010400b", u"A\U00010428B", true},
        {u"\U00010400", u"\U00010400x", false},
        {u"\u13A0", u"\uAB70", true},         // Cherokee folds to upper case
        {u"caf\u00C9", u"CAF\u00E9", true},
        {u"caf\u00C9", u"cafe\u0301", false}, // no normalisation
        {u"", u"", true},
    };
    for (int before : kSizes) {
        for (const Case &c : cases) {
            const QString stored = u16(c.stored);
            const QString looked = u16(c.looked);
            CaseDict d = recordOf({stored}, before);
            const int expected = c.matches ? before : -1;
            SCOPED_TRACE(QStringLiteral("%1 keys before, %2 / %3").arg(before).arg(stored, looked).toStdString());
            EXPECT_EQ(referenceIndexOf(d, looked), expected);
            EXPECT_EQ(d.indexOf(looked), expected);
            const QByteArray utf8 = looked.toUtf8();
            EXPECT_EQ(d.indexOf(QUtf8StringView(utf8)), expected);
            const QByteArray latin1 = looked.toLatin1();
            if (QString::fromLatin1(latin1) == looked) {
                EXPECT_EQ(d.indexOf(QLatin1StringView(latin1)), expected);
            }
            // Setting under the looked-up key keeps the stored spelling or adds a key.
            d.setValue(looked, QStringLiteral("new"));
            EXPECT_EQ(d.count(), before + (c.matches ? 1 : 2));
            EXPECT_EQ(d.keyAt(before), stored);
            EXPECT_EQ(d.value(stored), c.matches ? QStringLiteral("new") : stored);
        }
    }
}

TEST(CaseDict, EveryLetterWithACaseMatchesAsTheComparisonHasIt)
{
    // Every code point that folds to another, and every one that another
    // folds to, looked up in a large record that holds each fold target
    // once: found exactly where the comparison finds it, as UTF-16, UTF-8
    // and (where it fits) Latin-1.
    std::map<char32_t, std::vector<char32_t>> classes;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const char32_t f = QChar::toCaseFolded(c);
        if (f != c)
            classes[f].push_back(c);
    }
    ASSERT_GT(classes.size(), 1000u);
    CaseDict d;
    for (const auto &[f, members] : classes)
        d.setValue(QStringLiteral("<") + QString::fromUcs4(&f, 1) + u'>', QString());
    ASSERT_EQ(d.count(), int(classes.size()));
    int checked = 0;
    for (const auto &[f, members] : classes) {
        std::vector<char32_t> all = members;
        all.push_back(f);
        for (char32_t c : all) {
            const QString key = QStringLiteral("<") + QString::fromUcs4(&c, 1) + u'>';
            const int expected = referenceIndexOf(d, key);
            ASSERT_GE(expected, 0) << unsigned(c);
            EXPECT_EQ(d.indexOf(key), expected) << unsigned(c);
            const QByteArray utf8 = key.toUtf8();
            EXPECT_EQ(d.indexOf(QUtf8StringView(utf8)), referenceIndexOf(d, QUtf8StringView(utf8))) << unsigned(c);
            if (c < 0x100) {
                const QByteArray latin1 = key.toLatin1();
                EXPECT_EQ(d.indexOf(QLatin1StringView(latin1)), referenceIndexOf(d, QLatin1StringView(latin1)))
                    << unsigned(c);
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 2000);
}

TEST(CaseDict, OddKeysMatchAsTheComparisonHasThem)
{
    // Lone surrogates stand for themselves; UTF-8 that is not valid UTF-8
    // compares by the comparison's own rules (each bad byte a replacement
    // character), so the record finds it where the comparison does.
    const QString loneHigh = QStringLiteral("x") + QChar(0xD801);
    const QString loneLow = QString(QChar(0xDC00)) + QStringLiteral("Y");
    const QString replaced = QStringLiteral("a\uFFFD\uFFFD");
    for (int before : kSizes) {
        SCOPED_TRACE(before);
        const CaseDict d = recordOf({loneHigh, loneLow, replaced}, before);
        EXPECT_EQ(d.indexOf(QStringLiteral("X") + QChar(0xD801)), before);
        EXPECT_EQ(d.indexOf(QString(QChar(0xDC00)) + QStringLiteral("y")), before + 1);
        EXPECT_EQ(d.indexOf(QChar(0xD801)), -1);
        for (const char *bytes : {"A\xE2\x82", "a\xC3\xC3", "a\xFF\xFE", "a\xE2\x82\xAC"}) {
            const QUtf8StringView v(bytes);
            EXPECT_EQ(d.indexOf(v), referenceIndexOf(d, v)) << bytes;
        }
        EXPECT_EQ(d.indexOf(QUtf8StringView("A\xE2\x82")), before + 2);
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
