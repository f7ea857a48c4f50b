// Map code as the compare-code sheet shows it: long values, comments and
// texts shortened whole, whatever they are made of, and what is shown
// bounded however the code is made.

#include "mapcode/htmltext.h"
#include "platform/showntext.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>

using htmlModule::shownCode;

namespace {

QString sh(const QString &text)
{
    return showntext::shortened(text, 10);
}

// A value, a name, a comment body or the text between two tags longer than
// the most shown is shortened as one, however short its pieces between
// quotes of the other kind, references or line ends; the markup around it
// and every shorter stretch stay as they are.
TEST(ShownCode, EachLongStretchIsShortenedWhole)
{
    const QString v(3000, u'v');
    const QString pieces = QStringLiteral("a'").repeated(1500);
    const QString lines = QStringLiteral("b\n").repeated(1500);
    const QString crlf = QStringLiteral("b\r\n").repeated(1000);
    const QString quotes = QStringLiteral("a&quot;'").repeated(500);
    const QString blanks(3000, u' ');
    const struct {
        QString code, shown;
    } cases[] = {
        {"<AREA HREF=\"a.html\" ALT=\"" + v + "\">", "<AREA HREF=\"a.html\" ALT=\"" + sh(v) + "\">"},
        {"<area alt='" + v + "' title=\"x\">\n<area alt=" + v + ">",
         "<area alt='" + sh(v) + "' title=\"x\">\n<area alt=" + sh(v) + ">"},
        {"<MAP NAME=\"m\">" + v + "\n</MAP>", "<MAP NAME=\"m\">" + sh(v + "\n") + "</MAP>"},
        {"<AREA HREF=\"" + pieces + "\" ALT=\"A\">", "<AREA HREF=\"" + sh(pieces) + "\" ALT=\"A\">"},
        {"<AREA ALT=\"" + lines + "\" HREF=\"x\">", "<AREA ALT=\"" + sh(lines) + "\" HREF=\"x\">"},
        {"<area alt = '" + crlf + "'>", "<area alt = '" + sh(crlf) + "'>"},
        {"<area alt=\"" + quotes + "\">", "<area alt=\"" + sh(quotes) + "\">"},
        {"<MAP NAME=\"m\"><!--" + lines + "--></MAP>", "<MAP NAME=\"m\"><!--" + sh(lines) + "--></MAP>"},
        {"<AREA" + blanks + "HREF=\"x\">", "<AREA" + sh(blanks) + "HREF=\"x\">"},
        {"<" + v + ">", "<" + sh(v) + ">"},
        {"<MAP NAME=\"m\">\n<AREA ALT=\"0123456789\">\n</MAP>", "<MAP NAME=\"m\">\n<AREA ALT=\"0123456789\">\n</MAP>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(shownCode(c.code, 10), c.shown);
    }
}

qsizetype linesOf(const QString &text)
{
    return 1 + std::count_if(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
}

qsizetype longestRun(const QString &text)
{
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        run = (c == u' ' || c == u'\n' || c == u'\r') ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Code made of many short pieces, none of them long: a tag of thousands of
// attributes, with or without blanks between them, thousands of short tags
// or lines. What is shown stays within 64 times the most shown characters,
// 4 times as many lines and runs without a blank of twice as many: the head
// and the tail of the code, cut where a tag or a line starts, with a line
// "…" between them.
TEST(ShownCode, WhatIsShownIsBoundedHoweverTheCodeIsMade)
{
    QString attributes = QStringLiteral("<AREA");
    QString packed = QStringLiteral("<AREA ");
    for (int i = 0; i < 5000; ++i) {
        attributes += QStringLiteral(" a%1=\"%1\"").arg(i);
        packed += QStringLiteral("a%1=\"%1\"").arg(i);
    }
    const QString areaLines = QStringLiteral("<AREA HREF=\"x\">\n").repeated(5000);
    const struct {
        const char *what;
        QString code;
    } cases[] = {
        {"many attributes", attributes + ">"},
        {"many attributes without blanks", packed + ">"},
        {"many short tags", "<MAP NAME=\"m\">" + QStringLiteral("<b>x</b>").repeated(5000) + "</MAP>"},
        {"many lines", "<MAP NAME=\"m\">\n" + areaLines + "</MAP>"},
        {"many line ends", "<MAP NAME=\"m\">" + QStringLiteral("\n").repeated(100000) + "</MAP>"},
        {"many equals signs", "<AREA " + QString(100000, u'=') + ">"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = shownCode(c.code, 10);
        EXPECT_LE(shown.size(), 64 * 10 + 3);
        EXPECT_LE(linesOf(shown), 4 * 10 + 2);
        EXPECT_LE(longestRun(shown), 2 * 10);
        EXPECT_TRUE(shown.startsWith(c.code.first(5))) << qPrintable(shown);
        EXPECT_TRUE(shown.endsWith(c.code.last(5))) << qPrintable(shown);
    }

    // Lines are cut whole: the head's last line and the tail's first.
    const QString shown = shownCode("<MAP NAME=\"m\">\n" + areaLines + "</MAP>", 10);
    const QStringList parts = shown.split(QStringLiteral("\n\u2026\n"));
    ASSERT_EQ(parts.size(), 2) << qPrintable(shown);
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("<AREA HREF=\"x\">")));
    EXPECT_TRUE(parts[1].startsWith(QStringLiteral("<AREA HREF=\"x\">")));
}

// A map of some hundreds of areas, written on one line as the program
// writes code by default, is short enough to be shown whole.
TEST(ShownCode, AnOrdinaryMapIsShownWhole)
{
    QString code = QStringLiteral("<MAP NAME=\"nav\">");
    for (int i = 0; i < 300; ++i)
        code += QStringLiteral("<AREA SHAPE=\"rect\" COORDS=\"%1,%1,%2,%2\" HREF=\"pages/p%1.html\" ALT=\"Page %1\">")
                    .arg(i)
                    .arg(i + 30);
    code += QStringLiteral("</MAP>");
    ASSERT_GT(code.size(), 20000);
    EXPECT_EQ(shownCode(code), code);
}

} // namespace
