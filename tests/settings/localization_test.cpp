#include "settings/localization.h"
#include "platform/stringstable.h"

#include <gtest/gtest.h>

namespace {

class LookupTest : public ::testing::Test {
protected:
    void TearDown() override { stringstable::install({}); }
};

TEST_F(LookupTest, WithoutTableTextsComeBackUnchanged)
{
    stringstable::install({});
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
    EXPECT_EQ(lookup("First\nSecond"), "Erste\nZweite");
    EXPECT_EQ(lookup("a*b"), "a\nb");
    EXPECT_EQ(lookup("Empty\nline"), "Empty\nline");
    EXPECT_EQ(lookup("Empty"), "Empty");
    EXPECT_EQ(lookup(QString::fromUtf8("Empty…")), QString::fromUtf8("Empty…"));
    EXPECT_EQ(lookup("-"), "-");
    EXPECT_EQ(lookup("cmd="), "cmd+");
}

TEST(StringsTable, ParseSkipsMalformedLinesAndReadsEscapes)
{
    const auto t = stringstable::parse(
        "/* comment */\n\"a\" = \"x \\\"q\\\"\";\nnot a line\n\"b\"=\"y\";\r\n\"c\" = \"unterminated;\n");
    EXPECT_EQ(t.value("a"), "x \"q\"");
    EXPECT_EQ(t.value("b"), "y");
    EXPECT_FALSE(t.contains("c"));
}

} // namespace
