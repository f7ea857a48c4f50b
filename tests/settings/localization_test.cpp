/*
 * Checks how user-visible texts are translated: a table is parsed from text or loaded for a
 * locale, put in place for the whole process, and then asked through lookup(). Since the table
 * outlives the call that sets it, the fixture empties it after each test. The parser is also
 * tested alone, on the table it returns, with nothing installed.
 */
#include "settings/localization.h"
#include "platform/stringstable.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class LookupTest : public ::testing::Test {
protected:
    void TearDown() override { stringstable::install({}); }
};

TEST_F(LookupTest, WithoutTableTextsComeBackUnchanged)
{
    stringstable::install({});
    // Among these are texts that lookup() treats specially, such as the lone dash, the bare
    // ellipsis and a text ending in one: a suffix set aside must come back when no entry is found.
    for (const char *s : {"", "-", "Save", "cmd=", "cmd-", "undo_lowercase", "localization_by", "…", "Open Map…"})
        EXPECT_EQ(localizationModule::lookup(QString::fromUtf8(s)), QString::fromUtf8(s)) << s;
}

TEST_F(LookupTest, EllipsisAndColonAreSetAsideAndLinesUseStar)
{
    stringstable::install(stringstable::parse(QString::fromUtf8(
        "\"Open Map\" = \"Karte öffnen\";\n"
        "\"Area opacity\" = \"Deckkraft\";\n"
        "\"Name:\" = \"Nom avec deux-points\";\n"
        "\"First*Second\" = \"Erste*Zweite\";\n"
        "\"Empty\" = \"\";\n"
        "\"-\" = \"never\";\n"
        "\"cmd=\" = \"cmd+\";\n")));
    using localizationModule::lookup;
    EXPECT_EQ(lookup(QString::fromUtf8("Open Map…")), QString::fromUtf8("Karte öffnen…"));
    EXPECT_EQ(lookup("Area opacity:"), "Deckkraft:");
    // Colon then ellipsis: only the ellipsis is set aside.
    EXPECT_EQ(lookup(QString::fromUtf8("Name:…")), QString::fromUtf8("Nom avec deux-points…"));
    // The line end becomes a star to find the key First*Second, and the star in Erste*Zweite
    // becomes a line end again. The next check shows that the second step also runs for a text
    // without an entry.
    EXPECT_EQ(lookup("First\nSecond"), "Erste\nZweite");
    EXPECT_EQ(lookup("a*b"), "a\nb");
    EXPECT_EQ(lookup("Empty\nline"), "Empty\nline");
    // An entry with an empty value counts as no entry, so the original text is shown.
    EXPECT_EQ(lookup("Empty"), "Empty");
    EXPECT_EQ(lookup(QString::fromUtf8("Empty…")), QString::fromUtf8("Empty…"));
    // The table has an entry for the lone dash, but it is passed over.
    EXPECT_EQ(lookup("-"), "-");
    EXPECT_EQ(lookup("cmd="), "cmd+");
}

// The English table rewords a few texts; a language's table, keyed by the
// original English texts, lies over it.
TEST_F(LookupTest, EnglishTableLiesUnderTheLanguageTable)
{
    QTemporaryDir dir;
    const auto write = [&dir](const char *name, const char *text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("en.strings", "\"Option-drag to copy*twice\" = \"Alt-drag to copy*twice\";\n"
                        "\"Option-click\" = \"Alt-click\";\n");
    // The literal is split after \x96 because the f that follows is a hexadecimal digit and would
    // be read as part of the escape.
    write("de.strings", "\"Open\" = \"\xc3\x96" "ffnen\";\n\"Option-click\" = \"Wahltaste-Klick\";\n");
    write("fr_CA.strings", "\"Open\" = \"Ouvrir\";\n");
    using localizationModule::lookup;
    struct Case {
        QLocale locale;
        const char *drag, *click, *open;
    } cases[] = {
        // No table for the language: the English table alone.
        {QLocale::c(), "Alt-drag to copy\ntwice", "Alt-click", "Open"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "Alt-drag to copy\ntwice", "Alt-click", "Open"},
        {QLocale(QLocale::Italian, QLocale::Italy), "Alt-drag to copy\ntwice", "Alt-click", "Open"},
        // The language's entries win; what it lacks reads as in English.
        {QLocale(QLocale::German, QLocale::Switzerland), "Alt-drag to copy\ntwice", "Wahltaste-Klick",
         "\xc3\x96" "ffnen"},
        {QLocale(QLocale::French, QLocale::Canada), "Alt-drag to copy\ntwice", "Alt-click", "Ouvrir"},
    };
    // French Canada comes after German and expects Alt-click again, so each load has to replace
    // the former table, not add to it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        stringstable::loadFor(c.locale, dir.path());
        EXPECT_EQ(lookup("Option-drag to copy\ntwice"), QString::fromUtf8(c.drag));
        EXPECT_EQ(lookup(QString::fromUtf8("Option-click\u2026")), QString::fromUtf8(c.click) + QChar(0x2026));
        EXPECT_EQ(lookup("Open:"), QString::fromUtf8(c.open) + u':');
    }
    // Without the English table, a language's table still works.
    QFile::remove(dir.filePath(QStringLiteral("en.strings")));
    stringstable::loadFor(QLocale(QLocale::German, QLocale::Germany), dir.path());
    EXPECT_EQ(lookup("Option-drag to copy\ntwice"), "Option-drag to copy\ntwice");
    EXPECT_EQ(lookup("Option-click"), "Wahltaste-Klick");
}

TEST(StringsTable, ParseSkipsMalformedLinesAndReadsEscapes)
{
    // The entry for b has no spaces around its equals sign and ends in CR LF, and still counts;
    // the one for c lacks its closing quote and is dropped whole.
    const auto t = stringstable::parse(
        "/* comment */\n\"a\" = \"x \\\"q\\\"\";\nnot a line\n\"b\"=\"y\";\r\n\"c\" = \"unterminated;\n");
    EXPECT_EQ(t.value("a"), "x \"q\"");
    EXPECT_EQ(t.value("b"), "y");
    EXPECT_FALSE(t.contains("c"));
}

} // namespace
