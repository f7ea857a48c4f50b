// The code text helpers: value cleaning, quote choice, entities, relative paths.

#include "common/fakeseams.h"
#include "mapcode/htmltext.h"
#include "mapcode/relpath.h"

#include <gtest/gtest.h>

using namespace htmlModule;

namespace {

struct TrimCase {
    const char16_t *value;
    const char *attr;
    const char16_t *expected;
};

class TrimHtml : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimHtml, CleansValueForItsAttribute)
{
    const TrimCase &c = GetParam();
    EXPECT_EQ(trimHtml(QString::fromUtf16(c.value), QString::fromLatin1(c.attr)),
              QString::fromUtf16(c.expected))
        << "attr " << c.attr;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TrimHtml,
    ::testing::Values(
        // White space.
        TrimCase{u"  a \r\n  b  ", "", u"a b"},
        TrimCase{u" \t \n", "ALT", u" "},
        TrimCase{u"", "ALT", u""},
        TrimCase{u"a\r\nb", "", u"a b"},
        TrimCase{u"a\rb", "", u"ab"},
        TrimCase{u"x\t\ty", "TITLE", u"x y"},
        // Both quote characters: the double quotes become two apostrophes each.
        TrimCase{u"it's \"big\"", "TITLE", u"it's ''big''"},
        TrimCase{u"say \"hi\"", "TITLE", u"say \"hi\""},
        // Name tokens.
        TrimCase{u"", "NAME", u""},
        TrimCase{u" ", "NAME", u""},
        TrimCase{u"2nd map", "name", u"ndmap"},
        TrimCase{u"my-map.1:x_y", "ID", u"my-map.1:x_y"},
        TrimCase{u"map#1 (old)", "Id", u"map1old"},
        TrimCase{u"_new", "TARGET", u"new"},
        TrimCase{u"_Blank", "target", u"_Blank"},
        TrimCase{u"_top", "TARGET", u"_top"},
        TrimCase{u"_PARENT", "TARGET", u"_PARENT"},
        TrimCase{u"  _self ", "TARGET", u"_self"},
        // Names beyond ASCII keep every character beyond ASCII, wherever it
        // stands, and every reference to one; of the ASCII characters the
        // blanks and those outside the token go, as in names of ASCII alone.
        TrimCase{u"Caf\u00e9 noir", "NAME", u"Caf\u00e9noir"},
        TrimCase{u"\u00dcbersicht", "NAME", u"\u00dcbersicht"},
        TrimCase{u"\u5730\u56f3", "name", u"\u5730\u56f3"},
        TrimCase{u" \u043f\u0440\u0430\u0432\u0430\u044f ", "TARGET", u"\u043f\u0440\u0430\u0432\u0430\u044f"},
        TrimCase{u"_\u043f\u0440\u0430\u0432\u0430\u044f", "target", u"\u043f\u0440\u0430\u0432\u0430\u044f"},
        TrimCase{u"caf\u00e9-punkt", "ID", u"caf\u00e9-punkt"},
        TrimCase{u"2. \u00dcber (sicht)!", "NAME", u"\u00dcbersicht"},
        TrimCase{u"\u00a0\u2192\U0001d518:1", "ID", u"\u00a0\u2192\U0001d518:1"},
        TrimCase{u"&Uuml;ber&#22320;&#x56F3;", "NAME", u"&Uuml;ber&#22320;&#x56F3;"},
        TrimCase{u"1&#x5730;", "ID", u"&#x5730;"},
        // A reference is kept or dropped whole, by the characters it stands
        // for at its place, never torn into its letters and digits; one
        // without its ";" gets it, so that what follows cannot change it.
        TrimCase{u"a&amp;b&#65;&Uuml", "NAME", u"ab&#65;&Uuml;"},
        TrimCase{u"&#98;c", "NAME", u"&#98;c"},
        TrimCase{u"a&#98", "ID", u"a&#98;"},
        TrimCase{u"&#49;a&#49;", "NAME", u"a&#49;"},
        TrimCase{u"a&#32;b&#x3C;c&lt;d", "NAME", u"abcd"},
        TrimCase{u"a&ndash;b&fjlig;", "TARGET", u"a&ndash;b&fjlig;"},
        TrimCase{u"a&#98 c", "NAME", u"a&#98;c"},
        // An "&" that starts no reference goes alone.
        TrimCase{u"R&D&Aumlx&#;", "NAME", u"RDAumlx"},
        // Tab index and access key.
        TrimCase{u"12 3", "TABINDEX", u"123"},
        TrimCase{u"-1", "tabindex", u"1"},
        TrimCase{u"abc", "TABINDEX", u""},
        TrimCase{u"xyz", "ACCESSKEY", u"x"},
        TrimCase{u" ", "ACCESSKEY", u" "},
        TrimCase{u"", "ACCESSKEY", u""},
        // A character outside the BMP is kept whole, never cut in half.
        TrimCase{u"\U0001F600z", "ACCESSKEY", u"\U0001F600"},
        // A character reference is the one character it stands for, kept
        // as written, never torn to its "&"; an "&" that starts none is
        // one character of its own.
        TrimCase{u"&#1092;", "ACCESSKEY", u"&#1092;"},
        TrimCase{u"&#x444;b", "accesskey", u"&#x444;"},
        TrimCase{u"&amp;", "ACCESSKEY", u"&amp;"},
        TrimCase{u"&Auml", "ACCESSKEY", u"&Auml"},
        TrimCase{u"&#128512; x", "ACCESSKEY", u"&#128512;"},
        TrimCase{u"a&#1092;", "ACCESSKEY", u"a"},
        TrimCase{u"&b", "ACCESSKEY", u"&"},
        TrimCase{u"&#;", "ACCESSKEY", u"&"},
        // Other attributes: white space and quotes only.
        TrimCase{u"_new", "HREF", u"_new"},
        TrimCase{u"2nd map", "", u"2nd map"}));

TEST(TrimHtmlQuotes, CleanedValueNeverNeedsTheQuoteConflict)
{
    ScopedAlerts alerts;
    QString v = trimHtml(QStringLiteral("a \"b\" 'c'"), QStringLiteral("ALT"));
    EXPECT_EQ(getNestingChar(v, true), QStringLiteral("\""));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST(QuoteCharacters, QmAndTab)
{
    EXPECT_EQ(qm(), QStringLiteral("\""));
    EXPECT_EQ(tab(), QStringLiteral("\t"));
}

TEST(GetNestingChar, ChoosesQuoteAndResolvesConflicts)
{
    ScopedAlerts alerts;

    QString plain = QStringLiteral("it's");
    EXPECT_EQ(getNestingChar(plain, true), QStringLiteral("\""));

    QString dq = QStringLiteral("say \"hi\"");
    EXPECT_EQ(getNestingChar(dq, true), QStringLiteral("'"));
    EXPECT_EQ(dq, QStringLiteral("say \"hi\""));

    QString both = QStringLiteral("it's \"x\"");
    EXPECT_EQ(getNestingChar(both, false), QStringLiteral("\""));
    EXPECT_EQ(both, QStringLiteral("it's 'x'"));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());

    QString strict = QStringLiteral("it's \"x\"");
    EXPECT_EQ(getNestingChar(strict, true), QStringLiteral("error"));
    EXPECT_EQ(strict, QStringLiteral("it's \"x\""));
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(),
              QStringLiteral("Could not save\n\nSome of the values contains both ' and \"."));
}

QString toHtml(const QString &s) { return convertEntities(s, QStringLiteral("textToHtml")); }
QString toText(const QString &s) { return convertEntities(s, QStringLiteral("htmlToText")); }

TEST(ConvertEntities, BothDirections)
{
    const QString text = QString::fromUtf16(u"Caf\u00e9 \u00b11\u00b0");
    EXPECT_EQ(toHtml(text), QStringLiteral("Caf&eacute; &plusmn;1&deg;"));
    EXPECT_EQ(toText(QStringLiteral("Caf&eacute; &plusmn;1&deg;")), text);

    EXPECT_EQ(toText(QStringLiteral("&Eacute;&eacute;&EACUTE;")),
              QString::fromUtf16(u"\u00c9\u00e9&EACUTE;"));
    EXPECT_EQ(toHtml(QString::fromUtf16(u"\u20ac\u0152\u0153\u2122\u00a0")),
              QStringLiteral("&euro;&OElig;&oelig;&trade;&nbsp;"));
    EXPECT_EQ(toHtml(QString::fromUtf16(u"\u00c6\u00d0\u00de\u00df\u00ff\u00bf\u00a1")),
              QStringLiteral("&AElig;&ETH;&THORN;&szlig;&yuml;&iquest;&iexcl;"));
}

TEST(ConvertEntities, TableCoversLatin1LessNineAndFourMore)
{
    const QList<char16_t> missing = {0xA6, 0xA7, 0xAD, 0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE};
    QList<char16_t> chars;
    for (char16_t c = 0xA0; c <= 0xFF; ++c) {
        if (!missing.contains(c))
            chars << c;
    }
    chars << 0x20AC << 0x0152 << 0x0153 << 0x2122;
    ASSERT_EQ(chars.size(), 91);
    for (char16_t c : chars) {
        const QString s(QChar{c});
        const QString e = toHtml(s);
        EXPECT_TRUE(e.startsWith(u'&') && e.endsWith(u';') && e.size() > 3)
            << "U+" << std::hex << int(c);
        EXPECT_EQ(toText(e), s) << "U+" << std::hex << int(c);
    }
    for (char16_t c : missing) {
        const QString s(QChar{c});
        EXPECT_EQ(toHtml(s), s) << "U+" << std::hex << int(c);
    }
    // HTML 4 names of the characters the table leaves out are not read.
    const QString names = QStringLiteral("&brvbar;&sect;&shy;&sup2;&sup3;&sup1;&frac14;&frac12;&frac34;");
    EXPECT_EQ(toText(names), names);
}

TEST(ConvertEntities, MarkupReferencesAndOtherDirectionsUntouched)
{
    const QString markup = QStringLiteral("&amp; &lt; &gt; &quot; &#233; &#xE9; & < > \" ' &eacute &;");
    EXPECT_EQ(toHtml(markup), markup);
    EXPECT_EQ(toText(markup), markup);

    // An entity already in the text stays in textToHtml and is read back.
    EXPECT_EQ(toHtml(QStringLiteral("&copy;")), QStringLiteral("&copy;"));
    EXPECT_EQ(toText(toHtml(QStringLiteral("&copy;"))), QString(QChar(0xA9)));
    EXPECT_EQ(toText(QStringLiteral("&&copy;;")), QStringLiteral("&") + QChar(0xA9) + u';');

    const QString e = QString(QChar(0xE9));
    EXPECT_EQ(convertEntities(e, QStringLiteral("TEXTTOHTML")), QStringLiteral("&eacute;"));
    EXPECT_EQ(convertEntities(e, QStringLiteral("toHtml")), e);
    EXPECT_EQ(convertEntities(QStringLiteral("&eacute;"), QString()), QStringLiteral("&eacute;"));
    for (const char *dir : {"textToHtml", "htmlToText", "other"})
        EXPECT_EQ(convertEntities(QString(), QString::fromLatin1(dir)), QString());
}

// A numeric reference gives exactly the one character it names, whatever
// its digits' letter case and wherever it stands; one that names none (zero,
// a surrogate, past U+10FFFF however far, never wrapped round to a small
// number) stays as written.
TEST(DecodeReferences, NumericReferencesGiveExactlyTheirCharacterOrStay)
{
    struct Case {
        const char16_t *text;
        const char16_t *expected;
    } cases[] = {
        {u"&#x2f;&#x2F;&#X2f;&#47;", u"////"},
        {u"&#xabc;&#xdef;&#xABC;", u"\u0abc\u0def\u0abc"},
        {u"&#xD7FF;&#xE000;&#xfffd;", u"\ud7ff\ue000\ufffd"},
        {u"&#xD800;&#xDBFF;&#xDC00;&#xDFFF;&#xdfff;&#57343;", u"&#xD800;&#xDBFF;&#xDC00;&#xDFFF;&#xdfff;&#57343;"},
        {u"&#x10FFFF;&#1114111;&#x1D11E;", u"\U0010ffff\U0010ffff\U0001d11e"},
        {u"&#x110000;&#1114112;", u"&#x110000;&#1114112;"},
        // Past 2^32 and 2^64: 38 more would be "&" if the number wrapped.
        {u"&#4294967334;&#x100000026;&#4294967296;&#x100000000;",
         u"&#4294967334;&#x100000026;&#4294967296;&#x100000000;"},
        {u"&#18446744073709551654;&#x10000000000000026;", u"&#18446744073709551654;&#x10000000000000026;"},
        {u"&#0;&#x0;&#00000;", u"&#0;&#x0;&#00000;"},
        // A byte-order mark is a character like any other, first or not.
        {u"&#xFEFF;", u"\ufeff"},
        {u"&#65279;a&#xfeff;", u"\ufeffa\ufeff"},
        {u"&#xFFFE;&#x0026;&#0038;", u"\ufffe&&"},
    };
    for (const Case &c : cases) {
        // Taken as they stand: QString::fromUtf16 would read a leading
        // U+FEFF or U+FFFE as a byte-order mark.
        const QString text = QStringView(c.text).toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(decodeReferences(text), QStringView(c.expected).toString());
    }
}

// Values read from a page: the names a page looks for are kept exactly as
// written, whatever the token rule or the white-space steps would do to
// them; other values are cleaned as typed ones are, once their line ends
// are read as HTML reads them (a CR LF or a lone CR is one LF, so a blank),
// but that a link is taken as a browser's URL parser takes it: it loses its
// TABs and line ends and the blanks at its ends, and keeps every blank
// inside it.
TEST(TrimPageValue, KeepsNamesAsWrittenAndCleansTheRest)
{
    struct Case {
        const char16_t *value;
        const char *attr;
        const char16_t *expected;
    } cases[] = {
        {u"2nd map", "NAME", u"2nd map"},
        {u"_nav", "target", u"_nav"},
        {u"R&amp;D", "Id", u"R&amp;D"},
        {u"a}b\\c", "NAME", u"a}b\\c"},
        {u"m ", "NAME", u"m "},
        {u" a\r\n\tb  ", "ID", u" a\r\n\tb  "},
        {u"&#xD800;&Auml", "NAME", u"&#xD800;&Auml"},
        {u"it's \"x\"", "TARGET", u"it's \"x\""},
        {u"#2nd  map ", "USEMAP", u"#2nd  map "},
        {u"", "NAME", u""},
        // A lone TAB would read as an attribute without a value.
        {u"\t", "NAME", u"&#9;"},
        {u"\t\t", "NAME", u"\t\t"},
        {u" a  b ", "ALT", u"a b"},
        {u"2nd map", "HREF", u"2nd map"},
        {u"12 3", "TABINDEX", u"123"},
        {u"a\rb\r\nc\n\rd", "ALT", u"a b c d"},
        {u"a\r\nb", "title", u"a b"},
        {u"a\nb\t.html\r", "HREF", u"ab.html"},
        {u" c\r\n d.html\r ", "href", u"c d.html"},
        {u"p\r\n.png", "Src", u"p.png"},
        {u"a  b.html", "HREF", u"a  b.html"},
        {u"a\n   b.html", "HREF", u"a   b.html"},
        {u"a\tb.html", "HREF", u"ab.html"},
        {u"my  pic.png", "SRC", u"my  pic.png"},
        {u"\f a  b \f", "HREF", u"a  b"},
        {u"  ", "HREF", u" "},
        {u"it's \"x\"", "HREF", u"it's ''x''"},
        {u"a\r\nb", "NAME", u"a\r\nb"},
        {u"#a\rb", "USEMAP", u"#a\rb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trimPageValue(QString::fromUtf16(c.value), QString::fromLatin1(c.attr)),
                  QString::fromUtf16(c.expected))
            << c.attr << " " << QString::fromUtf16(c.value).toStdString();
}

// An attribute value's references as a browser reads them: every named
// reference of HTML, legacy ones without ";" unless a letter, a digit or
// "=" follows, numeric ones with or without ";", U+FFFD for what names no
// character, and windows-1252's letters for 0x80 to 0x9F. Text between
// tags reads them alike (decodeTextReferences), but for a legacy name
// without its ";", which counts there whatever follows it, and for line
// ends, which it leaves alone (inText, where it differs).
TEST(DecodeAttributeValue, ReadsReferencesAsBrowsersDo)
{
    struct Case {
        const char16_t *text;
        const char16_t *expected;
        const char16_t *inText = nullptr;
    } cases[] = {
        {u"no references", u"no references"},
        {u"R&amp;D", u"R&D"},
        {u"&#85;bersicht&#x73;", u"Ubersichts"},
        {u"&#220;&#98;&#101;&#114;", u"Über"},
        {u"a&#150;b&#x80;&#159;", u"a–b€Ÿ"},
        // The five that windows-1252 leaves empty stay as they are.
        {u"&#129;&#x8D;&#143;&#144;&#157;", u""},
        {u"&#0;&#xD800;&#x110000;&#99999999999999999999;", u"����"},
        {u"&#98&#x62x", u"bbx"},
        {u"&Auml &Auml;&Aumlx&Auml=&Auml", u"Ä Ä&Aumlx&Auml=Ä", u"Ä ÄÄxÄ=Ä"},
        {u"&ndash;&hellip;&NotEqualTilde;&fjlig;", u"–…≂̸fj"},
        // The longest name: "&notin;" is one, "&notit;" is "&not" and "it;"
        // read as text (a letter follows the legacy name).
        {u"&notin;&notit;&not;it", u"∉&notit;¬it", u"∉¬it;¬it"},
        {u"&&#;&#x;&;&unknown;&AMP;", u"&&#;&#x;&;&unknown;&"},
        {u"&#x1D11E;", u"𝄞"},
        // Line ends as HTML reads a page, before the references: a CR
        // named by one stays.
        {u"a\r\nb\rc\n\rd", u"a\nb\nc\n\nd", u"a\r\nb\rc\n\rd"},
        {u"a&#13;b&#13;&#10;c\r&amp;", u"a\rb\r\nc\n&", u"a\rb\r\nc\r&"},
    };
    for (const Case &c : cases) {
        const QString text = QStringView(c.text).toString();
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(decodeAttributeValue(text), QStringView(c.expected).toString());
        EXPECT_EQ(decodeTextReferences(text), QStringView(c.inText ? c.inText : c.expected).toString());
    }
}

// A piece of a page's text and the text that follows it with no tag
// between: they join where browsers would read them otherwise than with a
// tag between (a tag, a comment or a bogus comment opened by the "<"; a
// reference that takes more characters or another one), and nowhere else.
TEST(MarkupEnd, JoinsWhereTheTextWouldReadOtherwiseAndNowhereElse)
{
    struct Case {
        const char16_t *piece;
        const char16_t *next;
        bool joins;
    } cases[] = {
        {u"x<", u"!-- About", true},
        {u"a<", u"/map>b", true},
        {u"<", u"script>", true},
        {u"1 <", u"?x ?>", true},
        {u"x<", u" y", false},
        {u"x<", u"<b>bold</b>", false},
        {u"a <", u"= b", false},
        {u"AT&", u"amp;T", true},
        {u"&frac1", u"2;", true},
        {u"&#38", u";", true},
        {u"1 &#", u"38;", true},
        {u"&#x", u"41", true},
        {u"&not", u"in;", true},
        {u"&", u"#", false},      // "&#" is text either way
        {u"&not", u"in", false},  // "¬in" either way
        {u"&amp", u"x", false},   // "&x" either way
        {u"x&", u"é", false},
        {u"&zz", u"z", false},
        {u"&amp;", u"T", false},
        {u"&a", u"<p>", false},
        {u"x", u"!--", false},
        {u"", u"!--", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringView(c.piece).toString().toStdString() + " | " + QStringView(c.next).toString().toStdString());
        MarkupEnd markup;
        markup.feed(c.piece);
        EXPECT_EQ(markup.joins(c.next), c.joins);
        markup.clear();
        EXPECT_FALSE(markup.joins(c.next));
    }

    // A piece read in parts; the longest name; a reference of more digits
    // than any character needs still takes more.
    MarkupEnd markup;
    markup.feed(u"a &fr");
    markup.feed(u"ac1");
    EXPECT_TRUE(markup.joins(u"2;"));
    markup.clear();
    markup.feed(u"&");
    EXPECT_TRUE(markup.joins(QStringLiteral("CounterClockwiseContourIntegral;") + QString(200, u'x')));
    markup.feed(QStringLiteral("#") + QString(200, u'0'));
    EXPECT_TRUE(markup.joins(u"65"));
    EXPECT_FALSE(markup.joins(u" 65"));
}

struct RelCase {
    const char *base;
    const char *target;
    const char *expected;
};

TEST(GetRelPath, RelativeToThePagesFolder)
{
    const RelCase cases[] = {
        {"/HD/site/index.html", "/HD/site/img/a.gif", "img/a.gif"},
        {"/HD/site/index.html", "/HD/site/a.gif", "a.gif"},
        {"/HD/site/pages/index.html", "/HD/site/img/a.gif", "../img/a.gif"},
        {"/HD/site/index.html", "/Other/pics/a.gif", "../../Other/pics/a.gif"},
        {"/HD/site/index.html", "/HD/site/index.html", "index.html"},
        {"/a/b/c/p.html", "/a/x.gif", "../../x.gif"},
        // Folder names compare exactly.
        {"/HD/Site/index.html", "/HD/site/img/a.gif", "../site/img/a.gif"},
    };
    for (const RelCase &c : cases)
        EXPECT_EQ(getRelPath(QString::fromUtf8(c.target), QString::fromUtf8(c.base)),
                  QString::fromUtf8(c.expected))
            << c.base << " -> " << c.target;
}

// The file a browser loads for a picture's address written in a page,
// read as a URL relative to the page's: references decoded, TABs and line
// ends dropped, blanks and controls at its ends dropped, escapes decoded
// into the bytes of the file's name, the query and fragment left out.
TEST(FileOfUrl, IsTheFileABrowserLoadsFromThePage)
{
    const QString page = QStringLiteral("/site/pages/page.html");
    const struct {
        const char16_t *address;  // as the page writes it
        const char16_t *file;     // "" for none
    } cases[] = {
        {u"pic.png", u"/site/pages/pic.png"},
        {u"my%20pic.png", u"/site/pages/my pic.png"},
        {u"my  pic.png", u"/site/pages/my  pic.png"},
        {u"p&#32;q.png", u"/site/pages/p q.png"},
        {u"p&nbsp;q.png", u"/site/pages/p\u00A0q.png"},
        {u"p%C2%A0q.png", u"/site/pages/p\u00A0q.png"},
        {u"p&#9;q.png", u"/site/pages/pq.png"},
        {u"p&#10;q&#13;.png", u"/site/pages/pq.png"},
        {u"&#32;pic.png&#32;", u"/site/pages/pic.png"},
        {u"\fpic.png\v", u"/site/pages/pic.png"},
        {u"&#12;&#1;pic.png&#11;", u"/site/pages/pic.png"},
        {u"p\fq\vr.png", u"/site/pages/p\fq\vr.png"},
        {u"caf\u00e9.png", u"/site/pages/caf\u00e9.png"},
        {u"caf%c3%A9.png", u"/site/pages/caf\u00e9.png"},
        {u"R&amp;D.png", u"/site/pages/R&D.png"},
        {u"%41%2e.png", u"/site/pages/A..png"},
        // A "%" of no escape stays.
        {u"100%.png", u"/site/pages/100%.png"},
        {u"a%2g.png", u"/site/pages/a%2g.png"},
        // The query and the fragment are no part of the name.
        {u"pic.png?v=2#top", u"/site/pages/pic.png"},
        {u"pic.png#a?b", u"/site/pages/pic.png"},
        // Folders, as a URL steps through them: "\" as "/", "." and ".."
        // (also escaped), never above the top.
        {u"img\\a.gif", u"/site/pages/img/a.gif"},
        {u"../a.gif", u"/site/a.gif"},
        {u"%2e%2E/a.gif", u"/site/a.gif"},
        {u"./img/./a.gif", u"/site/pages/img/a.gif"},
        {u"img/%2e./a.gif", u"/site/pages/a.gif"},
        {u"../../../../a.gif", u"/a.gif"},
        {u"a%5Cb.png", u"/site/pages/a\\b.png"},
        // From the top, and file: URLs of this machine.
        {u"/abs/a.gif", u"/abs/a.gif"},
        {u"\\abs/a.gif", u"/abs/a.gif"},
        {u"file:///abs/a.gif", u"/abs/a.gif"},
        {u"FILE://LocalHost/abs/a.gif", u"/abs/a.gif"},
        {u"file:a.gif", u"/site/pages/a.gif"},
        // No local file: another host or scheme, the page itself, a folder,
        // a name no file has.
        {u"//host/a.gif", u""},
        {u"file://host/a.gif", u""},
        {u"http://host/a.gif", u""},
        {u"data:image/gif;base64,R0lGOD/lh", u""},
        {u"c:/a.gif", u""},
        {u"", u""},
        {u"?v=2", u""},
        {u"#top", u""},
        {u"img/", u""},
        {u"img/..", u""},
        {u".", u""},
        {u"/", u""},
        {u"file://", u""},
        {u"a%2Fb.png", u""},
        {u"a%00.png", u""},
        {u"caf%E9.png", u""},
    };
    for (const auto &c : cases) {
        const QString address = QString::fromUtf16(c.address);
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(fileOfUrl(pageUrl(address), page), QString::fromUtf16(c.file));
    }
    EXPECT_EQ(fileOfUrl(QStringLiteral("pic.png"), QString()), QString());
}

// A picture's path written into a page leads browsers, and the program,
// back to that very file, whatever its name holds.
TEST(PathAsUrl, LeadsBackToTheFile)
{
    const QString page = QStringLiteral("/site/pages/page.html");
    const char16_t *names[] = {
        u"pic.png", u"my pic.png", u"my  pic.png", u"a%20b.png", u"x.png?v=2", u"a#b.png", u"R&amp;D.png",
        u"back\\slash.png", u" lead.png", u"trail.png ", u"tab\there.png", u"line\nend.png", u"caf\u00e9 \u20ac.png",
        u"q\"uote.png", u"%2e%2e",
    };
    for (const char16_t *name : names) {
        const QString file = QStringLiteral("/site/img/") + QString::fromUtf16(name);
        SCOPED_TRACE(file.toStdString());
        const QString address = pathAsUrl(getRelPath(file, page));
        EXPECT_EQ(fileOfUrl(pageUrl(address), page), file) << address.toStdString();
        EXPECT_FALSE(address.contains(u'"'));
    }
    // What reads alike stays as the file system names it.
    EXPECT_EQ(pathAsUrl(QStringLiteral("../img/my  pic \u00e9.png")), QStringLiteral("../img/my  pic \u00e9.png"));
    EXPECT_EQ(pathAsUrl(QStringLiteral(" a%b.png ")), QStringLiteral("%20a%25b.png%20"));
}

} // namespace
