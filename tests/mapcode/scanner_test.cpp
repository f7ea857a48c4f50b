// The tag scanner: tokens, attributes and positions in string mode; byte
// positions, charsets, restarts and failures in file mode.

#include "mapcode/mapsinpage.h"
#include "mapcode/pagecharset.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"
#include "scan_helpers.h"
#include "common/fifo.h"
#include "common/undeclaredpages.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>

using namespace htmlModule;
using namespace scantest;

namespace {

QStringList scanString(const QString &source)
{
    const ScanResult r = renderHtml(QString(), source);
    EXPECT_TRUE(r.status.ok());
    EXPECT_EQ(r.tokens.value(0).value(u"ztr encoding"), QString());
    EXPECT_EQ(r.tokens.value(0).value(u"ztr lang"), QStringLiteral("html"));
    return tagLines(r.tokens);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 1-based byte position of the first occurrence of what at or after from.
qint64 bytePos(const QByteArray &bytes, const char *what, qsizetype from = 0)
{
    const qsizetype i = bytes.indexOf(what, from);
    return i < 0 ? -1 : qint64(i) + 1;
}

struct StringCase {
    const char *what;
    const char16_t *source;
    QStringList expected;
};

class ScannerStringMode : public ::testing::TestWithParam<StringCase> {};

TEST_P(ScannerStringMode, Tokens)
{
    const StringCase &c = GetParam();
    EXPECT_EQ(lines(scanString(QString::fromUtf16(c.source))), lines(c.expected)) << c.what;
}

const StringCase kStringCases[] = {
    {"value-less attribute", u"<AREA NOHREF>", {"AREA@1-13 NOHREF"}},
    {"letter case kept", u"<map name=\"m\">", {"map@1-14 name=\"m\""}},
    {"quotes and > inside the other quote",
     u"<AREA ALT=\"it's > ok\" TITLE='say \"hi\"'>",
     {"AREA@1-39 ALT=\"it's > ok\" TITLE=\"say \"hi\"\""}},
    {"unquoted values end at a blank or >; = then > gives empty",
     u"<AREA HREF=a.html ALT=x TITLE=>",
     {"AREA@1-31 HREF=\"a.html\" ALT=\"x\" TITLE=\"\""}},
    {"both quote characters: double quotes become two apostrophes",
     u"<AREA ALT=it's\"x\">", {"AREA@1-18 ALT=\"it's''x''\""}},
    {"blanks may stand around =; a name followed by another is value-less",
     u"<MAP NAME = \"x\"><MAP NAME= \"y\"><AREA NOHREF  ALT\t=\fz HREF>",
     {"MAP@1-16 NAME=\"x\"", "MAP@17-31 NAME=\"y\"", "AREA@32-58 NOHREF ALT=\"z\" HREF"}},
    {"no blank needed after a closing quote", u"<AREA ALT=\"a\"HREF=\"b\">",
     {"AREA@1-22 ALT=\"a\" HREF=\"b\""}},
    {"attribute twice: the first counts, in any letter case",
     u"<AREA ALT=a HREF=b alt=c><MAP NAME=m NAME=n name=o>",
     {"AREA@1-25 ALT=\"a\" HREF=\"b\"", "MAP@26-51 NAME=\"m\""}},
    {"XHTML close leaves a value-less /", u"<AREA SHAPE=\"rect\" /><AREA SHAPE=\"rect\"/>",
     {"AREA@1-21 SHAPE=\"rect\" /", "AREA@22-41 SHAPE=\"rect\" /"}},
    {"short tags: only /MAP and BODY", u"<MAP><AREA><IMG></MAP><BODY></BODY>",
     {"/MAP@17-22", "BODY@23-28"}},
    {"an end tag ends at its >, whatever blanks, slash or attributes stand before it",
     u"</MAP ></map\f></Map/></MAP x='>' y>", {"/MAP@1-7", "/map@8-14", "/Map@15-21", "/MAP@22-35"}},
    {"a slash after the tag name separates it from the attributes",
     u"<AREA/HREF=a ALT=b/><BODY/><IMG/>", {"AREA@1-20 HREF=\"a\" ALT=\"b/\"", "BODY@21-27", "IMG@28-33"}},
    {"a slash right after a name ends it; right before the > it stays as the / of \" />\"",
     u"<AREA NOHREF/><AREA NOHREF /><AREA NOHREF//><AREA NOHREF/ >",
     {"AREA@1-14 NOHREF /", "AREA@15-29 NOHREF /", "AREA@30-44 NOHREF /", "AREA@45-59 NOHREF"}},
    {"a slash between two attributes separates them as a blank does",
     u"<AREA HREF=\"b.html\"/SHAPE='rect'/COORDS=\"1,2\"><AREA NOHREF/ALT=x/ / TITLE=t><AREA / /HREF=a>",
     {"AREA@1-46 HREF=\"b.html\" SHAPE=\"rect\" COORDS=\"1,2\"", "AREA@47-76 NOHREF ALT=\"x/\" TITLE=\"t\"",
      "AREA@77-92 HREF=\"a\""}},
    {"an unquoted value keeps its slashes, and a slash right after = starts one",
     u"<AREA HREF=a/b.html/><AREA HREF=/ ALT=/x/ >",
     {"AREA@1-21 HREF=\"a/b.html/\"", "AREA@22-43 HREF=\"/\" ALT=\"/x/\""}},
    {"a slash before = ends the name, which stays value-less; the = starts a name, which is left out",
     u"<MAP NAME/=\"m\"><MAP NAME /= m ID/ =x>", {"MAP@1-15 NAME", "MAP@16-37 NAME m ID"}},
    {"BODY with attributes, > inside a quoted value", u"<body onload=\"a>b\">",
     {"body@1-19 onload=\"a>b\""}},
    {"a < before a blank, a digit or another < opens no tag",
     u"a < b <map name=\"m\"> 1 <2 <<AREA X=1>< AREA Y=2><\tBODY>",
     {"map@7-20 name=\"m\"", "AREA@28-37 X=\"1\""}},
    {"a < before any character but an ASCII letter, !, / or ? opens no tag, in the text of a SCRIPT too",
     u"back <- <AREA X=1> a <= b <AREA X=2>(<)<\u00e9<AREA X=3><script>if (a <-b) s = '<p>';</script><AREA X=4>",
     {"AREA@9-18 X=\"1\"", "AREA@27-36 X=\"2\"", "AREA@42-51 X=\"3\"", "AREA@90-99 X=\"4\""}},
    {"CR counts as a blank", u"<AREA\r\nSHAPE=rect\rCOORDS=1>",
     {"AREA@1-27 SHAPE=\"rect\" COORDS=\"1\""}},
    {"cleaning of names and values", u"<AREA ALT=\"  a\tb\r\n c  \" TABINDEX=\"x1y2\">",
     {"AREA@1-40 ALT=\"a b c\" TABINDEX=\"12\""}},
    {"an = where a name would start begins a name, which is left out",
     u"<AREA =x ALT=y><AREA ALT=\"a\"= HREF=b =\tTITLE=c><AREA ALT=a = =HREF=\"x\" TITLE=t>"
     u"<AREA == HREF=\"y\" ==z TITLE=u>",
     {"AREA@1-15 ALT=\"y\"", "AREA@16-47 ALT=\"a\" HREF=\"b\" TITLE=\"c\"", "AREA@48-79 ALT=\"a\" TITLE=\"t\"",
      "AREA@80-109 TITLE=\"u\""}},
    {"an = where a name would start in an unwanted tag leaves its quotes alone",
     u"<div class=\"x\" = '>Intro</div><map name=\"m\"><p title=a = '><map name=\"n\">'><AREA X=1>",
     {"map@31-44 name=\"m\"", "map@60-73 name=\"n\"", "AREA@76-85 X=\"1\""}},
    {"unterminated tag and unterminated quote give nothing",
     u"<AREA ALT=x><AREA HREF=\"x> <MAP NAME=y>", {"AREA@1-12 ALT=\"x\""}},
    {"tag at the very end without >", u"<AREA ALT=x", {}},
    {"other tags are read past with their quotes",
     u"<a title=\"<AREA X=1>\"><AREA Y=2>", {"AREA@23-32 Y=\"2\""}},
    {"comments hold no tags", u"<!-- <AREA X=1> --><!--<AREA X=2>--><!-- <b> <AREA X=3> -->", {}},
    {"a comment ends at its first --> or --!>; <!--> and <!---> end at once",
     u"<!--><AREA X=1><!---><AREA X=2><!--!><AREA X=3>--!><!-- -- ><AREA X=4> -->"
     u"<AREA X=5><!-- <AREA X=6>",
     {"AREA@6-15 X=\"1\"", "AREA@22-31 X=\"2\"", "AREA@75-84 X=\"5\""}},
    {"SCRIPT and STYLE hold text up to their end tag in any letter case",
     u"<script>var s = '<map name=\"fake\">';</script><SCRIPT type=\"text/javascript\">"
     u"\"</scriptx><AREA X=1></ script>\"</sCrIpT\n><style>/* <map name=\"x\"> */</STYLE >"
     u"<AREA X=2>",
     {"AREA@155-164 X=\"2\""}},
    {"an end tag closed by a slash; <script/> opens a script; other names open none",
     u"<script/><AREA X=1></script/><scripts><AREA X=2><scrip><AREA X=3>"
     u"<Style\ttitle='a>b'><AREA X=4></style\t><AREA ALT=\"<script>\">",
     {"AREA@39-48 X=\"2\"", "AREA@56-65 X=\"3\"", "AREA@104-124 ALT=\"<script>\""}},
    {"names with letters beyond ASCII open no text: a dotless i or a long s is no ASCII letter",
     u"<scr\u0131pt><AREA X=1></scr\u0131pt><t\u0131tle><AREA X=2><\u017ftyle><AREA X=3>",
     {"AREA@9-18 X=\"1\"", "AREA@35-44 X=\"2\"", "AREA@52-61 X=\"3\""}},
    {"an unended script, style or comment runs to the end",
     u"<style><AREA X=1></script><AREA X=2>", {}},
    {"TITLE, TEXTAREA, XMP, IFRAME, NOEMBED and NOFRAMES hold text up to their end tag in any letter case",
     u"<title><AREA X=1></title><TextArea name=t><map name=\"m\"></textAREA ><xmp><AREA X=2></XMP\n>"
     u"<iframe/><AREA X=3></iframe/><noembed><AREA X=4></noembeds></NoEmbed><NOFRAMES><AREA X=5></noframes>"
     u"<AREA X=6>",
     {"AREA@191-200 X=\"6\""}},
    {"PLAINTEXT, NOSCRIPT and names that only begin like those that hold text hold tags",
     u"<plaintext><AREA X=1></plaintext><noscript><AREA X=2></noscript><titles><AREA X=3>"
     u"<textareas><AREA X=4><xmpx><AREA X=5><title/x><AREA X=6></title>",
     {"AREA@12-21 X=\"1\"", "AREA@44-53 X=\"2\"", "AREA@73-82 X=\"3\"", "AREA@94-103 X=\"4\"",
      "AREA@110-119 X=\"5\""}},
    {"META, ?xml and HTML are never returned and change nothing in string mode",
     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
     u"<meta charset=\"utf-8\"><AREA A=1>",
     {"AREA@104-113 A=\"1\""}},
    {"empty text", u"", {}},
    {"text without tags", u"just text > and = and \"", {}},
};

INSTANTIATE_TEST_SUITE_P(Table, ScannerStringMode, ::testing::ValuesIn(kStringCases));

TEST(ScannerStringModeMore, PositionsCountUtf16UnitsAndHeaderIsFirst)
{
    const ScanResult r = renderHtml(QString(), QStringLiteral("\u00e9\u00e9<BODY>"));
    ASSERT_EQ(r.tokens.size(), 2);
    EXPECT_EQ(r.tokens[0].keys(), (QStringList{"ztr encoding", "ztr lang", "ztr undeclared", "ztr detected"}));
    EXPECT_EQ(r.tokens[1].keys(), (QStringList{"ztr start", "ztr name", "ztr stop"}));
    EXPECT_EQ(tokenText(r.tokens[1]), QStringLiteral("BODY@3-8"));
}

TEST(ScannerStringModeMore, TokenListGivesTheSameTokensEveryWay)
{
    const QString page = QStringLiteral("<map name=m><area href=a.html nohref alt=\"\u20ac\"></map><img usemap=#m>");
    const ScanResult r = renderHtml(QString(), page);
    ASSERT_EQ(r.tokens.size(), 5);
    const QList<CaseDict> list = r.tokens;
    QList<CaseDict> walked;
    for (const CaseDict &t : r.tokens)
        walked << t;
    EXPECT_EQ(walked, list);
    for (qsizetype i = 0; i < r.tokens.size(); ++i)
        EXPECT_EQ(r.tokens.at(i), list[i]) << i;
    EXPECT_EQ(r.tokens.first(), list.first());
    EXPECT_TRUE(r.tokens.value(-1).isEmpty());
    EXPECT_TRUE(r.tokens.value(r.tokens.size()).isEmpty());
    // A copy shares the tokens, and outlives the result it came from.
    TokenList copy;
    {
        const ScanResult again = renderHtml(QString(), page);
        copy = again.tokens;
    }
    EXPECT_EQ(copy.toList(), list);
    EXPECT_TRUE(TokenList().isEmpty());
}

TEST(ScannerStringModeMore, LongValuesComeThroughWhole)
{
    // Values much longer than usual, each followed by short ones that
    // reuse the scanner's buffers.
    const QString longCoords = QStringLiteral("1,2,").repeated(40000);
    const QString longAlt = QStringLiteral("a\tb ").repeated(20000);
    const QString source = QStringLiteral("<AREA COORDS=\"%1\" ALT=\"x\"><AREA ALT=\"%2\" HREF=y><AREA COORDS=\"3\">")
                               .arg(longCoords, longAlt);
    const ScanResult r = renderHtml(QString(), source);
    ASSERT_TRUE(r.status.ok());
    ASSERT_EQ(r.tokens.size(), 4);
    EXPECT_EQ(r.tokens[1].value(u"COORDS"), longCoords);
    EXPECT_EQ(r.tokens[1].value(u"ALT"), QStringLiteral("x"));
    EXPECT_EQ(r.tokens[2].value(u"ALT"), QStringLiteral("a b ").repeated(20000).trimmed());
    EXPECT_EQ(r.tokens[2].value(u"HREF"), QStringLiteral("y"));
    EXPECT_EQ(r.tokens[3].value(u"COORDS"), QStringLiteral("3"));
}

// Tags of more attributes than the scanner walks through, one after the
// other with the same names: each tag looks its names up among its own
// alone, keeps every one and, of a name written twice, the first.
TEST(ScannerStringModeMore, TagsOfManyAttributesOfTheSameNamesKeepEachOne)
{
    constexpr int n = 20;
    QString source;
    QStringList expected;
    for (const QString &tag : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
        QString attrs;
        QString line;
        for (int i = 0; i < n; ++i) {
            const QString number = QString::number(i);
            attrs += QStringLiteral(" a") + number + u'=' + tag + number;
            line += QStringLiteral(" a") + number + QStringLiteral("=\"") + tag + number + u'"';
        }
        // A name again past those walked through: left out.
        attrs += QStringLiteral(" A%1=again%1").arg(n - 2);
        const qsizetype start = source.size() + 1;
        source += QStringLiteral("<AREA") + attrs + u'>';
        expected << QStringLiteral("AREA@%1-%2").arg(start).arg(source.size()) + line;
    }
    EXPECT_EQ(lines(scanString(source)), lines(expected));
}

// A tag token as its name and attributes without positions, a value longer
// than a line can show as its length and first unit, and what was cut.
QString shapeOf(const CaseDict &t)
{
    QString s = t.value(u"ztr name");
    for (const auto &[k, v] : t.entries()) {
        if (k.contains(u' '))
            continue;
        s += u' ' + k + QStringLiteral("=\"")
             + (v.size() > 200 ? QStringLiteral("%1 x%2").arg(v.front()).arg(v.size()) : v) + u'"';
    }
    if (t.hasKey(u"ztr cut"))
        s += QStringLiteral(" cut(%1)").arg(t.value(u"ztr cut"));
    return s;
}

QStringList shapesOf(const ScanResult &r)
{
    EXPECT_TRUE(r.status.ok()) << qPrintable(r.status.message);
    QStringList out;
    for (qsizetype i = 1; i < r.tokens.size(); ++i)
        out << shapeOf(r.tokens[i]);
    return out;
}

// Names and values of wanted tags longer than the scan keeps: the page reads
// on, such a value stands as its head and "…", an attribute whose name is
// that long is left out, and the token says what it lost. The same in string
// mode and in file mode, where the bytes are held.
TEST(ScannerLongTexts, NamesAndValuesTooLongToKeepAreCutAndTheScanReadsOn)
{
    const QString over(kMaxTagText + 1, u'x');
    const QString head = QString(kCutHead, u'x') + u'\u2026';
    const QString whole = QStringLiteral("x x%1").arg(kMaxTagText);
    struct Case {
        const char *what;
        QString source;
        QStringList expected;
    } cases[] = {
        {"a quoted value one unit too long; the next attribute and tag as ever",
         "<AREA ALT=\"" + over + "\" HREF=y><AREA HREF=z>",
         {"AREA ALT=\"" + head + "\" HREF=\"y\" cut(ALT)", "AREA HREF=\"z\""}},
        {"a value of the longest length is kept whole",
         "<AREA ALT=\"" + over.left(kMaxTagText) + "\">", {"AREA ALT=\"" + whole + "\""}},
        {"an unquoted value runs to the tag's end",
         "<IMG SRC=" + over + "><MAP NAME=m>", {"IMG SRC=\"" + head + "\" cut(SRC)", "MAP NAME=\"m\""}},
        {"names that long, with and without a value, are left out",
         "<AREA " + over + "=1 HREF=y " + over + ">", {"AREA HREF=\"y\" cut()"}},
        {"of two values of one name the first counts, cut or not",
         "<IMG SRC=\"" + over + "\" src=a.gif><IMG SRC=b.gif ALT=" + over + " src='" + over + "'>",
         {"IMG SRC=\"" + head + "\" cut(SRC)", "IMG SRC=\"b.gif\" ALT=\"" + head + "\" cut(ALT)"}},
        {"the head is cleaned as the value would be, a name kept as written",
         "<AREA ALT=\"a  b" + over + "\"><MAP NAME=\"a b" + over + "\">",
         {"AREA ALT=\"a b" + head.mid(4) + "\" cut(ALT)", "MAP NAME=\"a b" + head.mid(3) + "\" cut(NAME)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lines(shapesOf(renderHtml(QString(), c.source))), lines(c.expected));
        const TempPage page(c.source.toUtf8());
        EXPECT_EQ(lines(shapesOf(renderHtml(page.path(), QString()))), lines(c.expected));
    }
}

// A UTF-8 value is as long as the UTF-16 units of its characters: twice as
// many bytes as the limit may still be kept whole, and an unfinished
// character at its end counts as one more. The head of one that is cut
// ends on a whole character.
TEST(ScannerLongTexts, Utf8ValuesAreMeasuredInUtf16Units)
{
    const QByteArray e = "\xc3\xa9";
    const QByteArray smile = "\xf0\x9f\x98\x80";  // two UTF-16 units
    const QString eHead = QString(kCutHead, QChar(0xe9)) + u'\u2026';
    struct Case {
        const char *what;
        QByteArray value;
        QString alt;  // empty: kept whole
    } cases[] = {
        {"as many characters as the limit", e.repeated(kMaxTagText), QString()},
        {"one character more", e.repeated(kMaxTagText + 1), eHead},
        {"an unfinished character after as many as the limit", e.repeated(kMaxTagText) + "\xc3", eHead},
        {"a head that would end in half a surrogate pair", "a" + smile.repeated(kMaxTagText / 2),
         "a" + QString::fromUtf8(smile.repeated(kCutHead / 2 - 1)) + u'\u2026'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TempPage page("<meta charset=utf-8><AREA ALT=\"" + c.value + "\" HREF=y>");
        const ScanResult r = renderHtml(page.path(), QString());
        ASSERT_TRUE(r.status.ok());
        ASSERT_EQ(r.tokens.size(), 2);
        const CaseDict t = r.tokens[1];
        EXPECT_EQ(t.value(u"HREF"), QStringLiteral("y"));
        if (c.alt.isEmpty()) {
            EXPECT_TRUE(t.value(u"ALT") == QString::fromUtf8(c.value));
            EXPECT_FALSE(t.hasKey(u"ztr cut"));
        } else {
            EXPECT_EQ(t.value(u"ALT"), c.alt);
            EXPECT_EQ(t.value(u"ztr cut"), QStringLiteral("ALT"));
        }
    }
}

// The memory the C library has handed out and not yet been given back.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// However long a value is, the scan holds no more of it than the longest
// text it keeps: looked at between the blocks it reads.
TEST(ScannerLongTexts, AValueFarBeyondTheLimitIsNeverHeldWhole)
{
    const qsizetype length = 5 * kMaxTagText;
    const TempPage page("<img usemap=#m src=\"" + QByteArray(length, 'x') + "\"><map name=m></map>");
    const size_t before = heapInUse();
    size_t most = before;
    ScanOptions o;
    o.cancelRequested = [&] {
        most = std::max(most, heapInUse());
        return false;
    };
    const MapsResult r = getMapsFromFile(page.path(), o);
    ASSERT_TRUE(r.status.ok());
    ASSERT_EQ(r.maps.size(), 1);
    EXPECT_EQ(r.maps[0].value(u"src"), QString(kCutHead, u'x') + u'\u2026');
    EXPECT_LT(most - before, size_t(3 * kMaxTagText));
}

TEST(ScannerStringModeMore, CancelStopsEarly)
{
    ScanOptions o;
    o.cancelRequested = [] { return true; };
    const ScanResult r = renderHtml(QString(), QStringLiteral("<BODY>"), o);
    EXPECT_EQ(r.status.error, ScanError::Cancelled);
    EXPECT_EQ(r.tokens.size(), 1);
}

// --- getMyEncoding ---------------------------------------------------------

CaseDict meta(std::initializer_list<CaseDict::Entry> attrs, const char *name = "META")
{
    CaseDict t;
    t.setValue(QStringLiteral("ztr start"), QStringLiteral("1"));
    t.setValue(QStringLiteral("ztr name"), QString::fromLatin1(name));
    for (const auto &e : attrs)
        t.setValue(e.first, e.second);
    t.setValue(QStringLiteral("ztr stop"), QStringLiteral("9"));
    return t;
}

TEST(GetMyEncoding, Table)
{
    const QString ct = QStringLiteral("Content-Type");
    struct Case {
        CaseDict token;
        const char *expected;
    } cases[] = {
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=iso-8859-1"}}), "iso-8859-1"},
        {meta({{"http-equiv", "content-type"}, {"content", "text/html;CHARSET = UTF-8"}}), "UTF-8"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html;\fcharset\f=\fkoi8-r\f"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", "Content-Language"}, {"CONTENT", "text/html; charset=x"}}), ""},
        {meta({{"CONTENT", "text/html; charset=x"}}), ""},
        {meta({{"HTTP-EQUIV", ct}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html"}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset="}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=;koi8-r"}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=a=b"}}), "a=b"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=first; charset=second"}}), "first"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset"}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=x"}}, "BODY"), ""},
        // The CHARSET attribute, before or after CONTENT, alone or in an
        // HTTP-EQUIV tag, value-less or empty, speaks for the tag.
        {meta({{"CHARSET", " utf-8\f"}}), "utf-8"},
        {meta({{"charset", "koi8-r"}, {"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=utf-8"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=utf-8"}, {"Charset", "koi8-r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=utf-8"}, {"charset", "\t"}}), ""},
        {meta({{"charset", ""}, {"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=utf-8"}}), ""},
        // "charset" anywhere in CONTENT, in any letter case, where "=" follows.
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html charset=koi8-r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "xcharset=koi8-r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset-x=utf-8; CharSet=koi8-r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charsetcharset=koi8-r"}}), "koi8-r"},
        // An unquoted value ends at a blank or ";"; one in quotes is taken
        // whole without them, and a quote left open gives none.
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=koi8-r more"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=koi8-r;q=1"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset='koi8-r'"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=\" koi8-r \"; x"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset='koi8;r' x"}}), "koi8;r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset='koi8-r"}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=\"koi8-r; charset=utf-8"}}), ""},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=koi8-r'"}}), "koi8-r'"},
        // Character references mean what HTML reads them as: numeric ones
        // with or without their ";", and the names of the characters a
        // label or the marks around it are made of. CONTENT is read for
        // "charset=" after its references are.
        {meta({{"charset", "koi8&#45;r"}}), "koi8-r"},
        {meta({{"charset", "koi8&#x2d;r"}}), "koi8-r"},
        {meta({{"charset", "KOI8&#X2D;R"}}), "KOI8-R"},
        {meta({{"charset", "koi8&#00045r"}}), "koi8-r"},
        {meta({{"charset", "&#32;koi8&lowbar;r&Tab;"}}), "koi8_r"},
        {meta({{"charset", "koi8&hyphen;r"}}), "koi8&hyphen;r"},
        {meta({{"charset", "koi8&#45"}}), "koi8-"},
        {meta({{"charset", "koi8&#;r"}}), "koi8&#;r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset=koi8&#45;r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html; charset&#61;koi8-r"}}), "koi8-r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "text/html&#59;charset=&quot;koi8 r&quot;"}}), "koi8 r"},
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=koi8-r&semi;x"}}), "koi8-r"},
        // An old name without its ";" is no reference before a letter.
        {meta({{"HTTP-EQUIV", ct}, {"CONTENT", "charset=&quotkoi8-r&quot"}}), "&quotkoi8-r\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(getMyEncoding(c.token), QString::fromLatin1(c.expected))
            << recordText(c.token).toStdString();
}

// --- file mode -------------------------------------------------------------

struct PageExpect {
    const char *file;
    const char *encoding;
    const char *lang;
    int passes;
};

class ScannerPages : public ::testing::TestWithParam<PageExpect> {};

TEST_P(ScannerPages, HeaderAndPasses)
{
    const PageExpect &e = GetParam();
    const ScanResult r = renderHtml(pagePath(e.file), QString());
    ASSERT_TRUE(r.status.ok()) << r.status.message.toStdString();
    EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(e.encoding)) << e.file;
    EXPECT_EQ(r.tokens[0].value(u"ztr lang"), QString::fromLatin1(e.lang)) << e.file;
    EXPECT_EQ(r.passes, e.passes) << e.file;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ScannerPages,
    ::testing::Values(
        // A page is first taken for UTF-8, until it declares its charset.
        PageExpect{"latin1-meta.html", "iso-8859-1", "html", 2},
        PageExpect{"win1252-meta.html", "windows-1252", "html", 2},
        // A declaration of the charset being read restarts nothing.
        PageExpect{"utf8-meta-charset.html", "utf-8", "html", 1},
        // A META naming the charset the XML declaration named restarts nothing.
        PageExpect{"xhtml-decl.html", "UTF-8", "xhtml", 1},
        // The namespace reads the page as UTF-8 until its META names
        // another charset.
        PageExpect{"xhtml-ns.html", "iso-8859-1", "xhtml", 2},
        // A declaration of ISO-8859-1 has the page read so from its first
        // byte, as one that declares no charset and is not UTF-8, in one
        // pass.
        PageExpect{"xml-decl-latin1.html", "iso-8859-1", "xhtml", 1},
        PageExpect{"crlf.html", "", "html", 1},
        // The byte-order mark outranks the declaration.
        PageExpect{"bom-utf8.html", "UTF-8", "xhtml", 1},
        PageExpect{"bom-utf16le.html", "UTF-16LE", "html", 1},
        PageExpect{"bom-utf32be.html", "UTF-32BE", "xhtml", 1}));

TEST(ScannerFileMode, PositionsAreBytesAndTextIsDecoded)
{
    struct Case {
        const char *file;
        const char *mapTag;    // where the MAP tag begins in the bytes
        const char *altValue;  // the decoded ALT of the first AREA
    } cases[] = {
        {"latin1-meta.html", "<map", "caf\u00e9"},
        {"win1252-meta.html", "<MAP", "\u20ac 5"},
        {"utf8-meta-charset.html", "<map", "Gr\u00fc\u00dfe"},
        {"xhtml-decl.html", "<map", "\u00e9t\u00e9"},
        {"xhtml-ns.html", "<map", "\u00fc"},
        {"xml-decl-latin1.html", "<map", "\u00e9"},
        {"bom-utf8.html", "<map", "\u00fc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = pagePath(c.file);
        const QByteArray bytes = fileBytes(path);
        const ScanResult r = renderHtml(path, QString());
        ASSERT_TRUE(r.status.ok());
        // The list builds each token as it is reached: kept as a list here,
        // so that the pointers below stay valid.
        const QList<CaseDict> tokens = r.tokens;
        const CaseDict *map = nullptr;
        const CaseDict *area = nullptr;
        const CaseDict *end = nullptr;
        for (const CaseDict &t : tokens) {
            const QString n = t.value(u"ztr name").toUpper();
            if (n == u"MAP" && !map)
                map = &t;
            if (n == u"AREA" && !area)
                area = &t;
            if (n == u"/MAP" && !end)
                end = &t;
        }
        ASSERT_TRUE(map && area && end);
        const qint64 mapStart = bytePos(bytes, c.mapTag);
        EXPECT_EQ(map->value(u"ztr start").toLongLong(), mapStart);
        EXPECT_EQ(map->value(u"ztr stop").toLongLong(), bytePos(bytes, ">", mapStart));
        EXPECT_EQ(area->value(u"ztr start").toLongLong(), bytePos(bytes, "<", mapStart + 1));
        EXPECT_EQ(end->value(u"ztr stop").toLongLong(), bytePos(bytes, "</", mapStart) + 5);
        EXPECT_EQ(area->value(u"ALT"), QString::fromUtf8(c.altValue));
    }
}

TEST(ScannerFileMode, CrLfPageKeepsTagsBrokenAcrossLines)
{
    const QString path = pagePath("crlf.html");
    const QByteArray bytes = fileBytes(path);
    const ScanResult r = renderHtml(path, QString());
    const qint64 body = bytePos(bytes, "<body");
    const qint64 area = bytePos(bytes, "<area");
    const qint64 map = bytePos(bytes, "<map");
    const qint64 end = bytePos(bytes, "</map>");
    EXPECT_EQ(lines(tagLines(r.tokens)),
              lines(QStringList{
                  QStringLiteral("body@%1-%2 bgcolor=\"white\"").arg(body).arg(bytePos(bytes, ">", body)),
                  QStringLiteral("map@%1-%2 name=\"c\"").arg(map).arg(bytePos(bytes, ">", map)),
                  QStringLiteral("area@%1-%2 shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" "
                                 "alt=\"two lines\"").arg(area).arg(bytePos(bytes, ">", area)),
                  QStringLiteral("/MAP@%1-%2").arg(end).arg(end + 5).replace("/MAP", "/map"),
              }));
}

TEST(ScannerFileMode, SmallPages)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    struct Case {
        const char *what;
        QByteArray bytes;
        QStringList tags;
        const char *encoding;
        const char *lang;
    } cases[] = {
        {"empty file", "", {}, "", "html"},
        {"a tag left open at the end", "<BODY><AREA ALT=\"x>", {"BODY@1-6"}, "", "html"},
        {"unquoted META CONTENT still declares the charset",
         "<META HTTP-EQUIV=Content-Type CONTENT=text/html;charset=utf-8><AREA ALT=\xc3\xa9>",
         {"AREA@63-75 ALT=\"\xc3\xa9\""}, "utf-8", "html"},
        {"unquoted meta charset", "<meta charset=UTF-8 ><BODY>", {"BODY@22-27"}, "UTF-8", "html"},
        {"a form feed before charset= in CONTENT is a blank",
         "<meta http-equiv=\"Content-Type\" content=\"text/html;\fcharset=koi8-r\"><AREA ALT=\xe9>",
         {"AREA@69-80 ALT=\"\xd0\x98\""}, "koi8-r", "html"},
        {"a second META changes nothing",
         "<meta charset=\"utf-8\"><meta charset=\"koi8-r\"><AREA ALT=\xc3\xa9>",
         {"AREA@46-58 ALT=\"\xc3\xa9\""}, "utf-8", "html"},
        {"after a charset browsers do not know, a later META may name one",
         "<meta charset=\"utf-7\"><meta charset=\"koi8-r\"><AREA ALT=\xe9>", {"AREA@46-57 ALT=\"\xd0\x98\""},
         "koi8-r", "html"},
        {"a charset browsers do not know declares nothing",
         "<meta charset=\"x-no-such\"><AREA ALT=\xe9>", {"AREA@27-38 ALT=\"\xc3\xa9\""}, "iso-8859-1", "html"},
        {"value-less encoding in a declaration restarts nothing",
         "<?xml encoding ?><AREA X=1>", {"AREA@18-27 X=\"1\""}, "", "xhtml"},
        {"binary bytes and NULs", QByteArray("\x00\xff<\x00" "AREA X=1>\xfe<BODY>", 20),
         {"BODY@15-20"}, "iso-8859-1", "html"},
        {"a page declaring UTF-16 without a byte-order mark is read as UTF-8",
         "<meta charset=utf-16><AREA ALT=\xc3\xa9>", {"AREA@22-34 ALT=\"\xc3\xa9\""}, "UTF-8", "html"},
        {"a UTF-8 byte-order mark outranks a UTF-16 declaration",
         "\xef\xbb\xbf<meta charset=utf-32><AREA ALT=\xc3\xa9>", {"AREA@25-37 ALT=\"\xc3\xa9\""},
         "UTF-8", "html"},
        {"positions count bytes, not characters",
         "<meta charset=\"utf-8\">\xe2\x82\xac\xe2\x82\xac<BODY>", {"BODY@29-34"}, "utf-8", "html"},
        {"declarations in comments, scripts and styles declare nothing",
         "<!--<?xml version=\"1.0\" encoding=\"utf-8\"?>--><script>document.write('<meta charset=koi8-r>')"
         "</script><style><html xmlns=\"http://www.w3.org/1999/xhtml\"></style><AREA ALT=\xe9>",
         {"AREA@160-171 ALT=\"\xc3\xa9\""}, "iso-8859-1", "html"},
        // Without a declaration, a page whose last byte starts a UTF-8
        // character it never finishes is not UTF-8; the same page with the
        // character whole is.
        {"a lone UTF-8 lead byte at the end", "<map name=m><AREA ALT=\"\xc3\xa9\"></map>\xc3",
         {"map@1-12 name=\"m\"", "AREA@13-27 ALT=\"\xc3\x83\xc2\xa9\"", "/map@28-33"}, "iso-8859-1", "html"},
        {"a whole UTF-8 character at the end", "<map name=m><AREA ALT=\"\xc3\xa9\"></map>\xc3\xa9",
         {"map@1-12 name=\"m\"", "AREA@13-27 ALT=\"\xc3\xa9\"", "/map@28-33"}, "UTF-8", "html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempPage page(c.bytes);
        const ScanResult r = renderHtml(page.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(lines(tagLines(r.tokens)), lines(c.tags));
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[0].value(u"ztr lang"), QString::fromLatin1(c.lang));
    }
}

// An XHTML page without an XML declaration is read as browsers read it
// from disk: in the charset its META tag names (either form), in UTF-8
// without one. A META before the namespace counts too, and a META outranks
// an XML declaration; a second META changes nothing.
TEST(ScannerFileMode, XhtmlPagesAreReadInTheCharsetTheirMetaNames)
{
    const QByteArray ns = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n";
    const QByteArray latin1 = "Gr\xfc\xdf" "e";
    const QByteArray utf8 = "Gr\xc3\xbc\xc3\x9f" "e";
    const struct {
        const char *what;
        QByteArray head;
        QByteArray letters;  // "Grüße" in the page's bytes
        const char *encoding;
        int passes;
    } cases[] = {
        {"http-equiv", ns + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\" />",
         latin1, "iso-8859-1", 2},
        {"meta charset", ns + "<meta charset=\"windows-1252\" />", latin1, "windows-1252", 2},
        {"a doxygen page converted to windows-1252",
         ns + "<meta http-equiv=\"Content-Type\" content=\"text/xhtml;charset=windows-1252\"/>\n"
              "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\"/>",
         latin1, "windows-1252", 2},
        {"no META charset", ns + "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\"/>", utf8, "UTF-8", 1},
        {"a META charset only in a comment", ns + "<!-- <meta charset=\"iso-8859-1\" /> -->", utf8, "UTF-8", 1},
        {"a META naming UTF-8 reads on", ns + "<meta charset=\"utf-8\" />", utf8, "utf-8", 1},
        {"a META naming UTF-16 reads on in UTF-8", ns + "<meta charset=\"utf-16\" />", utf8, "UTF-8", 1},
        {"a second META changes nothing",
         ns + "<meta charset=\"iso-8859-1\" /><meta charset=\"koi8-r\" />", latin1, "iso-8859-1", 2},
        {"a second META changes nothing after UTF-8 either",
         ns + "<meta charset=\"utf-8\" /><meta charset=\"iso-8859-1\" />", utf8, "utf-8", 1},
        // HTML matches attribute names by their ASCII letters: "charſet"
        // (a long s) is another attribute.
        {"a charset attribute spelt with a long s is not one",
         ns + "<meta char\xc5\xbf" "et=\"iso-8859-1\" />", utf8, "UTF-8", 1},
        {"a META outranks the XML declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + ns + "<meta charset=\"iso-8859-1\" />", latin1,
         "iso-8859-1", 2},
        {"a META before the namespace",
         "<meta charset=\"iso-8859-1\" />\n<html xmlns=\"http://www.w3.org/1999/xhtml\">", latin1,
         "iso-8859-1", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.head + "\n<title>" + c.letters + "</title>\n</head>\n<body>\n<map name=\"m\" "
                                 "id=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"" + c.letters
                                 + ".html\" alt=\"" + c.letters + "\" /></map>\n</body></html>\n";
        TempPage page(bytes);
        const ScanResult r = renderHtml(page.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[0].value(u"ztr lang"), QStringLiteral("xhtml"));
        EXPECT_EQ(r.passes, c.passes);
        const qint64 map = bytePos(bytes, "<map");
        const qint64 area = bytePos(bytes, "<area");
        const qint64 end = bytePos(bytes, "</map>");
        EXPECT_EQ(lines(tagLines(r.tokens)),
                  lines(QStringList{
                      QStringLiteral("body@%1-%2").arg(bytePos(bytes, "<body>")).arg(bytePos(bytes, "<body>") + 5),
                      QStringLiteral("map@%1-%2 name=\"m\" id=\"m\"").arg(map).arg(area - 1),
                      QString::fromUtf8("area@%1-%2 shape=\"rect\" coords=\"1,2,3,4\" href=\"Gr\u00fc\u00dfe.html\" "
                                        "alt=\"Gr\u00fc\u00dfe\" /").arg(area).arg(end - 1),
                      QStringLiteral("/map@%1-%2").arg(end).arg(end + 5),
                  }));
    }
}

// A META tag declares the charset browsers find in it: its CHARSET
// attribute first, wherever it stands, else "charset" anywhere in CONTENT,
// blanks around its "=", its value in quotes or up to a blank or ";". A
// quote left open, or a CHARSET naming nothing browsers know, declares
// nothing: the page's KOI8-R bytes are then not UTF-8, and it is read as
// ISO-8859-1. Of a name written twice the first value counts.
TEST(ScannerFileMode, MetaCharsetsAsBrowsersFindThem)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const QByteArray letters = "\xf0\xd2\xc9\xd7\xc5\xd4";  // "Привет" in KOI8-R
    const QString koi8 = QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442");
    const QString latin1 = QString::fromLatin1(letters);
    const struct {
        const char *meta;
        const char *encoding;
    } cases[] = {
        {"<meta charset=\"koi8-r\" http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" charset=\"koi8-r\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset='koi8-r'\">", "koi8-r"},
        {"<meta content='text/html; charset=\"koi8-r\"' http-equiv=\"Content-Type\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html charset=koi8-r\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset = koi8-r\">", "koi8-r"},
        {"<meta http-equiv=Content-Type content=text/html;charset=KOI8-R>", "KOI8-R"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r other\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset='koi8-r\">", "iso-8859-1"},
        {"<meta http-equiv=\"Content-Type\" content='text/html; charset=\"koi8-r'>", "iso-8859-1"},
        {"<meta charset=\"bogus\" http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">",
         "iso-8859-1"},
        {"<meta http-equiv=\"Refresh\" content=\"text/html; charset=koi8-r\">", "iso-8859-1"},
        // A name written twice: browsers read its first value.
        {"<meta charset=\"koi8-r\" CHARSET=\"utf-8\">", "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\" content=\"text/html; "
         "charset=utf-8\">",
         "koi8-r"},
        {"<meta http-equiv=\"Content-Type\" http-equiv=\"Refresh\" content=\"text/html; charset=koi8-r\">",
         "koi8-r"},
        {"<meta http-equiv=\"Refresh\" http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">",
         "iso-8859-1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meta);
        const TempPage p(QByteArray(c.meta) + "<img src=\"p.png\" usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" "
                         "coords=\"0,0,9,9\" alt=\"" + letters + "\"></map>");
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        ASSERT_EQ(r.tokens.size(), 5);
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[3].value(u"ALT"), qstrcmp(c.encoding, "iso-8859-1") == 0 ? latin1 : koi8);
    }
}

// An XML declaration of ISO-8859-1 has the page read as ISO-8859-1 from its
// first byte, as a page that declares no charset: in the one pass when the
// bytes before it are ASCII, again when they are not. A later META may
// still name the charset (a pass of its own); a page of ASCII alone is
// reported as declaring nothing.
TEST(ScannerFileMode, XmlDeclarationOfLatin1ReadsThePageOnce)
{
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
    const QByteArray ns = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>\n";
    const struct {
        const char *what;
        QByteArray head;
        QByteArray alt;
        const char *encoding;
        int passes;
        const char *text;  // the ALT as read
    } cases[] = {
        {"Latin-1 letters", decl + ns, "\xe9t\xe9", "iso-8859-1", 1, "\u00e9t\u00e9"},
        {"UTF-8 bytes are Latin-1 letters", decl + ns, "\xc3\xa9", "iso-8859-1", 1, "\u00c3\u00a9"},
        {"ASCII alone", decl + ns, "ete", "", 1, "ete"},
        {"a later META", decl + ns + "<meta charset=\"windows-1252\" />", "\x80", "windows-1252", 2, "\u20ac"},
        {"UTF-8 before the declaration", "<!-- \xc3\xa9 -->" + decl + ns, "\xe9", "iso-8859-1", 2, "\u00e9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TempPage p(c.head + "<map name=\"m\" id=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" alt=\"" + c.alt
                         + "\" /></map>\n</body></html>\n");
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[0].value(u"ztr lang"), QStringLiteral("xhtml"));
        EXPECT_EQ(r.passes, c.passes);
        ASSERT_EQ(r.tokens.size(), 5);  // BODY, MAP, AREA, /MAP
        EXPECT_EQ(r.tokens[3].value(u"ALT"), QString::fromUtf8(c.text));
    }
}

// "iso-8859-1" names two things: Latin-1 letters where a page declares
// it, and bytes of a charset nobody knows where a page declares none and is
// not UTF-8 (an XML declaration of ISO-8859-1 and a label browsers do not
// know count as none). The header tells them apart.
TEST(ScannerFileMode, TheHeaderSaysWhenIso88591StandsForAnUndeclaredCharset)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const QByteArray alt = "\xf4\xee\xf2\xee";  // "фото" in windows-1251
    const struct {
        const char *what;
        QByteArray head;
        const char *encoding;
        const char *undeclared;
    } cases[] = {
        {"no declaration", "<html><body>", "iso-8859-1", "1"},
        {"a META of ISO-8859-1", "<html><head><meta charset=\"iso-8859-1\"></head><body>", "iso-8859-1", ""},
        {"a META of a label browsers do not know", "<html><head><meta charset=\"x-no-such\"></head><body>",
         "iso-8859-1", "1"},
        {"an XML declaration of ISO-8859-1", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<html><body>",
         "iso-8859-1", "1"},
        {"a META of windows-1251", "<html><head><meta charset=\"windows-1251\"></head><body>", "windows-1251", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TempPage p(c.head + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" alt=\"" + alt
                         + "\"></map></body></html>\n");
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[0].value(u"ztr undeclared"), QString::fromLatin1(c.undeclared));
        const MapsResult maps = getMapsFromFile(p.path());
        ASSERT_EQ(maps.maps.size(), 1);
        EXPECT_EQ(maps.maps.first().value(u"undeclared"), QString::fromLatin1(c.undeclared));
        EXPECT_EQ(findBodyTagInFile(p.path()).undeclared, *c.undeclared != 0);
    }
    // Plain ASCII and UTF-8 pages declare nothing and are read as what they are.
    for (const QByteArray &page : {QByteArray("<html><body>fast</body></html>"),
                                   QByteArray("<html><body>\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe</body></html>")}) {
        const TempPage p(page);
        EXPECT_EQ(renderHtml(p.path(), QString()).tokens[0].value(u"ztr undeclared"), QString());
    }
}

// A page's charset is declared where browsers take a declaration: a META
// tag that starts in the page's first 1,024 bytes, or later while the page
// is in its head (before any start tag but HTML, HEAD, TITLE, META, LINK,
// STYLE, SCRIPT, NOSCRIPT, BASE and OBJECT, and any end tag but those of
// the last eight); an XML declaration only as
// "<?xml" at the page's first byte, and a META that counts outranks it. The
// first META naming a charset browsers know decides; one they do not know
// (UTF-32 among them) is passed over. Each page has one area whose link and
// ALT hold letters beyond ASCII, read in the page's charset.
TEST(ScannerFileMode, DeclarationsCountWhereBrowsersTakeThem)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const QByteArray koi8 = "\xf0\xd2\xc9\xd7\xc5\xd4";  // "Привет" in KOI8-R
    const char *const koi8Text = "\u041f\u0440\u0438\u0432\u0435\u0442";
    const char *const koi8AsLatin1 = "\u00f0\u00d2\u00c9\u00d7\u00c5\u00d4";
    const QByteArray body = "</head><body>\n<img src=\"p.png\" usemap=\"#m\">\n";
    const QByteArray ibm866 = "<?xml version=\"1.0\" encoding=\"ibm866\"?>";
    // Text of 100 bytes, to put a tag past the first 1,024 bytes.
    const auto filler = [](int hundreds) {
        return QByteArray("<p>Caf\xe9 cr\xe8me br\xfbl\xe9" "e, cr\xeapes, " + QByteArray(65, '.') + "</p>\n")
            .repeated(hundreds);
    };
    // Padding that has the tag after it start at the 1-based byte position at.
    const auto startingAt = [](const QByteArray &before, qint64 at) {
        return before + "<p>" + QByteArray(at - 1 - before.size() - 8, 'x') + "</p>\n";
    };
    const QByteArray zentarSaveAs =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"><html><head>\n<title>" + koi8
        + "</title>\n<meta name=\"generator\" content=\"Zentar 1.0\" />\n</head>\n<body>\n";
    const struct {
        const char *what;
        QByteArray head;     // before the map
        QByteArray tail;     // after it
        QByteArray letters;  // in the link and the ALT
        const char *encoding;
        const char *lang;
        const char *text;    // the letters as read
    } cases[] = {
        {"an inline SVG's XML declaration in the body",
         "<html><head><meta charset=\"windows-1252\"><title>Caf\xe9</title>" + body,
         "\n<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
         "width=\"10\" height=\"10\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>\n",
         "caf\xe9", "windows-1252", "html", "caf\u00e9"},
        {"a META in the body after the first 1,024 bytes",
         "<html><head><title>Menu</title>" + body + filler(15), "\n<meta charset=\"utf-8\">\n", "caf\xe9",
         "iso-8859-1", "html", "caf\u00e9"},
        {"an XHTML page whose XML declaration names UTF-8 and its META windows-1251",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\" />\n"
         "<title>\xd4\xee\xf2\xee</title>" + body,
         "", "\xf4\xee\xf2\xee", "windows-1251", "xhtml", "\u0444\u043e\u0442\u043e"},
        {"an XML declaration, then a META", ibm866 + "<meta charset=\"koi8-r\">", "", koi8, "koi8-r", "xhtml",
         koi8Text},
        {"a META, then an XML declaration", "<meta charset=\"koi8-r\">" + ibm866, "", koi8, "koi8-r", "html",
         koi8Text},
        {"an XML declaration after a blank line", "\n" + ibm866, "", koi8, "iso-8859-1", "html", koi8AsLatin1},
        {"an XML declaration after a comment", "<!-- page -->" + ibm866, "", koi8, "iso-8859-1", "html",
         koi8AsLatin1},
        {"an XML declaration that ends at a \">\" inside a quoted value, before its encoding",
         "<?xml version=\">\" encoding=\"koi8-r\"?>", "", koi8, "iso-8859-1", "xhtml", koi8AsLatin1},
        {"an XML declaration that ends at a \">\" inside a quoted value, after its encoding",
         "<?xml version=\"1.0\" encoding=\"koi8-r\" standalone=\"a>b\"?>", "", koi8, "koi8-r", "xhtml",
         koi8Text},
        {"an XML declaration in capitals",
         "<?XML version=\"1.0\" encoding=\"ibm866\"?>", "", koi8, "iso-8859-1", "html", koi8AsLatin1},
        // A label with references in it names what they stand for.
        {"a META whose label holds a reference", "<meta charset=\"koi8&#45;r\">", "", koi8, "koi8-r", "html",
         koi8Text},
        {"a META whose label holds a hexadecimal reference", "<meta charset=\"koi8&#x2d;r\">", "", koi8, "koi8-r",
         "html", koi8Text},
        {"a META whose CONTENT holds a reference",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8&#45;r\">", "", koi8, "koi8-r",
         "html", koi8Text},
        {"a META whose label holds a reference, before one naming UTF-8",
         "<meta charset=\"iso&#45;8859-2\"><meta charset=\"utf-8\">", "", "\xa3\xf3" "d\xbc", "iso-8859-2",
         "html", "\u0141\u00f3d\u017a"},
        {"a META naming UTF-32, then one naming KOI8-R",
         "<meta charset=\"utf-32\"><meta charset=\"koi8-r\">", "", koi8, "koi8-r", "html", koi8Text},
        {"an XML declaration of UTF-16, then a META",
         "<?xml version=\"1.0\" encoding=\"utf-16\"?><meta charset=\"koi8-r\">", "", koi8, "koi8-r", "xhtml",
         koi8Text},
        {"a META naming UTF-16 outranks the XML declaration: the page declares nothing",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><meta charset=\"utf-16\">", "", "caf\xc3\xa9", "UTF-8",
         "xhtml", "caf\u00e9"},
        {"HTTP-EQUIV with blanks inside its value",
         "<meta http-equiv=\" Content-Type \" content=\"text/html; charset=koi8-r\">", "", koi8, "iso-8859-1",
         "html", koi8AsLatin1},
        {"a META in the head after 5,000 bytes",
         "<html><head><title>x</title><style>\n" + QByteArray("p.note { color: #333; }\n").repeated(210)
             + "</style><script>var s = \"<p>\";</script><link rel=\"icon\" href=\"i.png\"><base href=\"/\">"
               "<noscript></noscript><object></object><meta charset=\"koi8-r\">" + body,
         "", koi8, "koi8-r", "html", koi8Text},
        {"a META in the body, in the first 1,024 bytes",
         "<html><head><title>x</title></head><body><p>Hello</p><meta charset=\"koi8-r\">", "", koi8, "koi8-r",
         "html", koi8Text},
        {"a META at byte 1,024, after the head", startingAt("<body>", 1024) + "<meta charset=\"koi8-r\">", "",
         koi8, "koi8-r", "html", koi8Text},
        {"a META at byte 1,025, after the head", startingAt("<body>", 1025) + "<meta charset=\"koi8-r\">", "",
         koi8, "iso-8859-1", "html", koi8AsLatin1},
        {"a META after the head's end tag, past the first 1,024 bytes",
         "<html><head></head><!-- " + QByteArray(2000, '-') + " --><meta charset=\"koi8-r\">", "", koi8,
         "iso-8859-1", "html", koi8AsLatin1},
        {"a META after the end tag of an element that cannot stand in a head",
         "<html><head></p><!-- " + QByteArray(2000, '-') + " --><meta charset=\"koi8-r\">", "", koi8,
         "iso-8859-1", "html", koi8AsLatin1},
        {"a META in a head of text, a DOCTYPE and a comment, past the first 1,024 bytes",
         "<!DOCTYPE html><html><head>" + QByteArray("some text ").repeated(60) + "<!-- " + QByteArray(500, '-')
             + " --><meta charset=\"koi8-r\">",
         "", koi8, "koi8-r", "html", koi8Text},
        {"a page as Save As writes it in XHTML",
         "<?xml version=\"1.0\" encoding=\"koi8-r\"?>\n" + zentarSaveAs, "\n</body></html>\n", koi8, "koi8-r",
         "xhtml", koi8Text},
        {"a page as Save As writes it in XHTML and UTF-8",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + zentarSaveAs, "\n</body></html>\n", "caf\xc3\xa9",
         "utf-8", "xhtml", "caf\u00e9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TempPage p(c.head + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"" + c.letters
                         + ".html\" alt=\"" + c.letters + "\"></map>" + c.tail);
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(r.tokens[0].value(u"ztr lang"), QString::fromLatin1(c.lang));
        QStringList areas;
        for (const CaseDict &t : r.tokens) {
            if (t.value(u"ztr name") == u"area")
                areas << t.value(u"href") + u' ' + t.value(u"alt");
        }
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(lines(areas), lines({text + QStringLiteral(".html ") + text}));
    }
}

// As in browsers, a "<" opens a tag only before an ASCII letter, "!", "/"
// or "?"; before any other character it is text, and the AREA after it is
// found. Before one that opens a tag, that tag (read to its ">") swallows
// the "<area". In string mode and in file mode: UTF-8 and windows-1252
// pages scanned as bytes, a UTF-16 page decoded.
TEST(Scanner, ALessThanOpensATagOnlyBeforeALetterOrAMark)
{
    const struct {
        const char16_t *after;  // what follows the "<"
        bool opens;
    } cases[] = {
        {u" ", false}, {u"\t", false}, {u"1", false}, {u"<", false}, {u"-", false}, {u"=", false},
        {u")", false}, {u".", false}, {u"\"", false}, {u"'", false}, {u">", false}, {u"&", false},
        {u"_", false}, {u"\u00e9", false}, {u"\u0416", false}, {u"\u65e5", false}, {u"\U0001F600", false},
        {u"a", true}, {u"Z", true}, {u"!", true}, {u"/", true}, {u"?", true},
    };
    const struct {
        const char *what;
        const char *charset;  // nullptr: string mode
        QByteArray bom;
    } modes[] = {
        {"string mode", nullptr, {}},
        {"UTF-8", "utf-8", {}},
        {"windows-1252", "windows-1252", {}},
        {"UTF-16LE", "UTF-16LE", QByteArray("\xff\xfe", 2)},
    };
    for (const auto &m : modes) {
        for (const auto &c : cases) {
            const QString after = QString::fromUtf16(c.after);
            SCOPED_TRACE(std::string(m.what) + ", \"<" + after.toStdString() + "\"");
            // A file-mode page declares the charset it is written in.
            const QString page = QStringLiteral("<meta charset=\"%1\"><map name=\"m\"><area href=\"a.html\">x (<")
                                     .arg(QLatin1String(m.charset ? m.charset : "utf-8"))
                                 + after + QStringLiteral(" <area href=\"b.html\"></map>");
            QStringList found;
            const auto collect = [&](const ScanResult &r) {
                EXPECT_TRUE(r.status.ok());
                for (const CaseDict &t : r.tokens) {
                    if (t.value(u"ztr name") == u"area")
                        found << t.value(u"href");
                }
            };
            if (!m.charset) {
                collect(renderHtml(QString(), page));
            } else {
                const TempPage p(m.bom + Charset::forName(QString::fromLatin1(m.charset)).encode(page));
                collect(renderHtml(p.path(), QString()));
            }
            EXPECT_EQ(lines(found), lines(c.opens ? QStringList{"a.html"} : QStringList{"a.html", "b.html"}));
        }
    }
}

// After "<!" (but for a comment), "<?" and "</" before anything but an
// ASCII letter, everything up to the first ">" is a bogus comment or a
// DOCTYPE, as browsers read it: a quote inside holds no ">", so the area
// after it, the map's end and the next map are found, though quotes of the
// same kind follow. "</>" is nothing. In string mode and in file mode
// (UTF-8 and windows-1252 scanned as bytes, UTF-16 decoded), and at the
// page's first byte, where "<?xml" is read for its charset: it ends at its
// first ">" too.
TEST(Scanner, BogusCommentsAndDoctypesEndAtTheFirstGreaterThan)
{
    const char16_t *const openers[] = {
        u"<!x a='>", u"<!x a=\">", u"<!-x a=\">", u"<!DOCTYPE x SYSTEM 'a>", u"<![CDATA[ x='>",
        u"</ x='>", u"</1 a=\">", u"</'>", u"</>", u"<?x a=\">", u"<?xml version=\"1.0\" encoding=\">",
    };
    const QString tail = QStringLiteral("<area href=\"b.html\"></map><p class='x'>It's here</p>"
                                        "<map name=\"n\"><area href=\"n.html\"></map>");
    const QStringList expected{"map m", "area a.html", "area b.html", "/map", "map n", "area n.html", "/map"};
    const auto found = [](const ScanResult &r) {
        EXPECT_TRUE(r.status.ok());
        QStringList out;
        for (qsizetype i = 1; i < r.tokens.size(); ++i) {
            const CaseDict t = r.tokens[i];
            out << (t.value(u"ztr name") + u' ' + t.value(u"name") + t.value(u"href")).trimmed();
        }
        return out;
    };
    const struct {
        const char *what;
        const char *charset;  // nullptr: string mode
        QByteArray bom;
    } modes[] = {
        {"string mode", nullptr, {}},
        {"UTF-8", "utf-8", {}},
        {"windows-1252", "windows-1252", {}},
        {"UTF-16LE", "UTF-16LE", QByteArray("\xff\xfe", 2)},
    };
    for (const auto &m : modes) {
        for (const char16_t *opener : openers) {
            SCOPED_TRACE(std::string(m.what) + ", " + QString::fromUtf16(opener).toStdString());
            const QString page = QStringLiteral("<meta charset=\"%1\"><map name=\"m\"><area href=\"a.html\">")
                                     .arg(QLatin1String(m.charset ? m.charset : "utf-8"))
                                 + QString::fromUtf16(opener) + tail;
            if (!m.charset) {
                EXPECT_EQ(lines(found(renderHtml(QString(), page))), lines(expected));
            } else {
                const TempPage p(m.bom + Charset::forName(QString::fromLatin1(m.charset)).encode(page));
                EXPECT_EQ(lines(found(renderHtml(p.path(), QString()))), lines(expected));
            }
        }
    }
    // At the page's first byte.
    for (const char *opener : {"<?php $a = '>", "<?xml version=\">", "<?xml version='1.0' encoding='>",
                               "<!x a='>", "</ x='>"}) {
        SCOPED_TRACE(std::string("first byte, ") + opener);
        const TempPage p(opener + QByteArray("<map name=\"m\"><area href=\"a.html\">") + tail.toUtf8());
        const ScanResult r = renderHtml(p.path(), QString());
        EXPECT_EQ(lines(found(r)), lines(expected));
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString());
    }
}

TEST(ScannerFileMode, ShiftJisIsDecodedInRunsNotBytes)
{
    // "日本" in Shift_JIS: the second byte of each character is not ASCII
    // markup, and a per-byte decoding would give four wrong characters.
    const QByteArray page = QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                       "charset=Shift_JIS\"><AREA ALT=\"")
                            + QByteArray("\x93\xfa\x96\x7b") + QByteArray("\">");
    TempPage p(page);
    const ScanResult r = renderHtml(p.path(), QString());
    ASSERT_EQ(r.tokens.size(), 2);
    EXPECT_EQ(r.tokens[1].value(u"ALT"), QStringLiteral("\u65e5\u672c"));
    EXPECT_EQ(r.tokens[1].value(u"ztr stop").toLongLong(), page.size());
}

TEST(ScannerFileMode, CharactersJustPastLatin1AreKept)
{
    // U+8000 to U+80FF in values of 8 units and more, among Latin-1 ones.
    const QString alt = QStringLiteral("\u8005 authors");
    const QString title = QStringLiteral("caf\u00e9 au lait, \u8000\u80ff");
    TempPage p("<meta charset=\"utf-8\"><AREA ALT=\"" + alt.toUtf8() + "\" TITLE=\"" + title.toUtf8() + "\">");
    const ScanResult r = renderHtml(p.path(), QString());
    ASSERT_EQ(r.tokens.size(), 2);
    EXPECT_EQ(r.tokens[1].value(u"ALT"), alt);
    EXPECT_EQ(r.tokens[1].value(u"TITLE"), title);
}

TEST(ScannerFileMode, PositionsHoldAcrossReadBlocks)
{
    // Multi-byte characters fill the page well past one read block, so some
    // of them straddle a block boundary; every tag must still be where its
    // bytes are.
    QByteArray page("<meta charset=\"utf-8\">");
    QList<qint64> starts;
    for (int i = 0; i < 40000; ++i) {
        page += "\xe2\x82\xac\xf0\x9f\x98\x80 ";
        if (i % 1000 == 999) {
            starts << page.size() + 1;
            page += "<BODY>";
        }
    }
    TempPage p(page);
    const ScanResult r = renderHtml(p.path(), QString());
    ASSERT_EQ(r.tokens.size(), starts.size() + 1);
    for (qsizetype i = 0; i < starts.size(); ++i)
        EXPECT_EQ(r.tokens[i + 1].value(u"ztr start").toLongLong(), starts[i]);
}

TEST(ScannerFileMode, NamesAndValuesSplitByAReadBlockAreWhole)
{
    // Pages are read 1 MiB at a time: the block boundary falls on each byte
    // of a wanted tag in turn.
    const QByteArray head("<meta charset=\"utf-8\">");
    const QByteArray tag("<AREA HREF=\"caf\xc3\xa9.html\" NOHREF ALT=x>");
    for (qsizetype k = 0; k < tag.size(); ++k) {
        const TempPage p(head + QByteArray(1024 * 1024 - head.size() - k, 'a') + tag);
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_EQ(r.tokens.size(), 2) << k;
        EXPECT_EQ(r.tokens[1].value(u"HREF"), QStringLiteral("caf\u00e9.html")) << k;
        EXPECT_EQ(r.tokens[1].value(u"NOHREF"), QStringLiteral("\t")) << k;
        EXPECT_EQ(r.tokens[1].value(u"ALT"), QStringLiteral("x")) << k;
    }
}

// Pages that end the first read block (1 MiB) at a chosen unit of some
// markup: a byte-order mark, "a"s up to the chosen unit, then the markup.
// Some tests scan hundreds of such pages: their suites run beside the rest
// of the scanner's tests, as under the sanitizers they take minutes.
struct SplitCharset {
    const char *name;
    QByteArray bom;
};
const SplitCharset kSingleByteSplit{"ISO-8859-1", {}};
const SplitCharset kUtf16Split{"UTF-16LE", QByteArray("\xff\xfe", 2)};

class BlockEndPages {
public:
    static constexpr qsizetype kBlock = 1024 * 1024;
    explicit BlockEndPages(const SplitCharset &c)
        : cs(Charset::forName(QString::fromLatin1(c.name))), width(cs.minCharBytes()), m_bom(c.bom),
          m_fill(cs.encode(QString(kBlock / width, u'a')))
    {
    }
    // The page whose byte k of markup is the second block's first: the "a"s
    // are encoded once and not for every page, as a page is a megabyte.
    QByteArray page(qsizetype k, const QByteArray &markup) const
    {
        return m_bom + m_fill.left((kBlock - m_bom.size() - k) / width * width) + markup;
    }
    const Charset cs;
    const int width;
private:
    QByteArray m_bom;
    QByteArray m_fill;
};

void commentsAndElementTextSplitByAReadBlock(const SplitCharset &c)
{
    // The read block ends at each unit in turn of the marks that open and
    // end comments, bogus comments (quotes in them holding no ">") and the
    // elements whose text holds no tags: only the map after them is found,
    // where its bytes are.
    const QString marks = QStringLiteral("<!x a='><!DOCTYPE y \"><? z=\"></ w=\"></1 \"><!-x a=\">"
                                         "<!--> <!-- x > <map name=\"c\"> --><script>\"</script\"<!-- --></ScRiPt>"
                                         "<style><AREA X=1></style\t><TextArea><AREA X=2></textareas></TEXTAREA>"
                                         "<title/><map name=\"t\"></tItLe\n><xmp><AREA X=3></xmp/>"
                                         "<iframe src=a><body></IFRAME ><NoEmbed><AREA X=4></noembed>"
                                         "<noframes><AREA X=5></noFrames>< 1<2<<map name=\"m\">");
    const QString tail = QStringLiteral("<area href=\"a.html\"></map>");
    const BlockEndPages pages(c);
    const QByteArray mapTag = pages.cs.encode(QStringLiteral("<map name=\"m\">"));
    const QByteArray markup = pages.cs.encode(marks + tail);
    for (qsizetype k = 0; k <= pages.cs.encode(marks).size(); k += pages.width) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(k));
        const QByteArray page = pages.page(k, markup);
        const qint64 map = page.indexOf(mapTag) + 1;
        const TempPage p(page);
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        ASSERT_EQ(r.tokens.size(), 4);
        EXPECT_EQ(tokenText(r.tokens[1]),
                  QStringLiteral("map@%1-%2 name=\"m\"").arg(map).arg(map + mapTag.size() - 1));
        EXPECT_EQ(r.tokens[2].value(u"ztr name"), QStringLiteral("area"));
        EXPECT_EQ(r.tokens[3].value(u"ztr stop").toLongLong(), page.size());
    }
}

TEST(ScannerCommentsSplitByABlock, SingleBytePage)
{
    commentsAndElementTextSplitByAReadBlock(kSingleByteSplit);
}

TEST(ScannerCommentsSplitByABlock, Utf16Page)
{
    commentsAndElementTextSplitByAReadBlock(kUtf16Split);
}

TEST(ScannerFileMode, CommentEndingDashDashBangSplitByAReadBlock)
{
    // A comment that ends "--!>", the read block ending before each unit of
    // that end in turn: "--!" at the end of one block and ">" at the start
    // of the next among them. The comment ends there, and the map after it
    // is found where its bytes are.
    const QString comment = QStringLiteral("<!-- <map name=\"c\"><area href=\"c.html\"></map> --!>");
    const QString tail = QStringLiteral("<map name=\"m\"><area href=\"a.html\"></map>");
    for (const SplitCharset &c : {kSingleByteSplit, kUtf16Split}) {
        const BlockEndPages pages(c);
        const int width = pages.width;
        const QByteArray mapTag = pages.cs.encode(QStringLiteral("<map name=\"m\">"));
        const QByteArray markup = pages.cs.encode(comment + tail);
        // after: how many units of "--!>" the next block holds.
        for (qsizetype after = 0; after <= 4; ++after) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(after) + " units of the end in the next block");
            const QByteArray page = pages.page((comment.size() - after) * width, markup);
            if (after == 1) {
                ASSERT_EQ(page.mid(BlockEndPages::kBlock - 3 * width, 4 * width),
                          pages.cs.encode(QStringLiteral("--!>")));
            }
            const qint64 map = page.indexOf(mapTag) + 1;
            const TempPage p(page);
            const ScanResult r = renderHtml(p.path(), QString());
            ASSERT_TRUE(r.status.ok());
            ASSERT_EQ(r.tokens.size(), 4);
            EXPECT_EQ(tokenText(r.tokens[1]),
                      QStringLiteral("map@%1-%2 name=\"m\"").arg(map).arg(map + mapTag.size() - 1));
            EXPECT_EQ(tokenText(r.tokens[2]).section(u' ', 1), QStringLiteral("href=\"a.html\""));
            const MapsResult maps = getMapsFromFile(p.path());
            ASSERT_EQ(maps.maps.size(), 1);
            EXPECT_EQ(maps.maps[0].value(u"name"), QStringLiteral("m"));
            EXPECT_EQ(maps.maps[0].value(u"start").toLongLong(), map);
        }
    }
}

// --- attributes and end tags written as HTML allows --------------------------

// The map, picture and areas a scan gives, one line a tag: "IMG src usemap",
// "MAP name start", "AREA shape coords href" and "/MAP stop".
QStringList mapTags(const QList<CaseDict> &tokens)
{
    QStringList out;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const CaseDict &t = tokens[i];
        const QString name = t.value(u"ztr name").toUpper();
        QStringList line{name};
        if (name == u"IMG")
            line << t.value(u"SRC") << t.value(u"USEMAP");
        else if (name == u"MAP")
            line << t.value(u"NAME") << t.value(u"ztr start");
        else if (name == u"AREA")
            line << t.value(u"SHAPE") << t.value(u"COORDS") << t.value(u"HREF");
        else if (name == u"/MAP")
            line << t.value(u"ztr stop");
        out << line.join(u' ');
    }
    return out;
}

// What every page below gives: its picture, then its map "m" from start to
// stop with a rectangle and a circle.
QStringList expectedMapTags(qint64 start, qint64 stop)
{
    return {QStringLiteral("IMG p.png #m"), QStringLiteral("MAP m %1").arg(start),
            QStringLiteral("AREA rect 1,2,3,4 a.html"), QStringLiteral("AREA circle 5,6,7 b.html"),
            QStringLiteral("/MAP %1").arg(stop)};
}

// The code of those areas as a map record gives it when each is written
// with just its shape, coordinates and link.
const char *const kFormCode = "<AREA shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
                              "<AREA shape=\"circle\" coords=\"5,6,7\" href=\"b.html\">";

// The map record of such a page, the map's bytes from start to stop, with
// the code of its areas.
void expectMapRecord(const QString &path, qint64 start, qint64 stop, const char *code = kFormCode)
{
    const MapsResult maps = getMapsFromFile(path);
    ASSERT_TRUE(maps.status.ok());
    ASSERT_EQ(maps.maps.size(), 1);
    const CaseDict m = maps.maps[0];
    EXPECT_EQ(m.value(u"name"), QStringLiteral("m"));
    EXPECT_EQ(m.value(u"src"), QStringLiteral("p.png"));
    EXPECT_EQ(m.value(u"code").toStdString(), std::string(code));
    EXPECT_EQ(m.value(u"start").toLongLong(), start);
    EXPECT_EQ(m.value(u"stop").toLongLong(), stop);
}

// A page whose picture and map are written in one of the ways HTML allows:
// blanks (space, TAB, LF, CR, form feed) around equals signs and before an
// end tag's ">", a form feed or a "/" between a tag's name and its
// attributes, a "/" between two attributes. head: what comes before the
// map; map: the map from its "<" to its end tag's ">"; encoding: the charset
// a file-mode scan finds; code: the code of the map's areas.
struct HtmlForm {
    const char *what;
    QByteArray head;
    QByteArray map;
    const char *encoding;
    const char *code = kFormCode;
};

const QByteArray kFormImg = "<img src=\"p.png\" usemap=\"#m\">\n";
const QByteArray kFormAreas = "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
                              "<area shape=circle coords=5,6,7 href=b.html>";

const HtmlForm kHtmlForms[] = {
    {"blanks around the equals signs", "<meta charset = \"utf-8\"><img src = \"p.png\" usemap = \"#m\">\n",
     "<map name = \"m\"><area shape = \"rect\" coords = \"1,2,3,4\" href = \"a.html\">"
     "<area shape = circle coords = 5,6,7 href = b.html></map>",
     "utf-8"},
    {"TABs, line ends and form feeds around the equals signs", "<img src\t=\t\"p.png\" usemap\r\n=\r\n'#m'>\n",
     "<map name\n=\n\"m\"><area shape\f=\f\"rect\" coords\t\t= '1,2,3,4' href =\r\"a.html\">"
     "<area shape\r\n=\r\ncircle coords \f=5,6,7 href\t= b.html></map>",
     ""},
    {"a blank before the end tag's >", kFormImg, "<map name=\"m\">" + kFormAreas + "</map >", ""},
    {"a line end before the end tag's >", kFormImg, "<map name=\"m\">" + kFormAreas + "</MAP\r\n>", ""},
    {"form feeds after the tag names", "<meta\fcharset=utf-8><img\fsrc=\"p.png\"\fusemap=\"#m\">\n",
     "<map\fname=\"m\"><area\fshape=\"rect\"\fcoords=\"1,2,3,4\"\fhref=\"a.html\">"
     "<area\fshape=circle\fcoords=5,6,7\fhref=b.html></map\f>",
     "utf-8"},
    {"slashes after the tag names", "<meta/charset=\"utf-8\"><img/src=\"p.png\" usemap=\"#m\">\n",
     "<map/name=\"m\"><area/shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
     "<area/shape=circle coords=5,6,7 href=b.html></map/>",
     "utf-8"},
    {"slashes between attributes and right after their names",
     "<img src=\"p.png\"/usemap=\"#m\"/>\n",
     "<map name=\"m\"/><area shape=\"rect\"/coords=\"1,2,3,4\"/href=\"a.html\">"
     "<area href=\"b.html\"/shape='circle'/coords=\"5,6,7\" nohref/></map/>",
     "",
     "<AREA shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
     "<AREA href=\"b.html\" shape=\"circle\" coords=\"5,6,7\" nohref />"},
    {"a slash before an equals sign ends the name; the = starts a name of its own, which is left out, and a "
     "value after blanks is one more name",
     "<img src=\"p.png\" usemap=\"#m\" alt/=\"x\">\n",
     "<map title/=\"x\" name=\"m\"><area nohref/=\"x\" shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
     "<area shape=circle coords=5,6,7 href=b.html alt / = y></map>",
     "",
     "<AREA nohref shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
     "<AREA shape=\"circle\" coords=\"5,6,7\" href=\"b.html\" alt y>"},
    {"a TEXTAREA opened with a form feed holds a map of the same name as text",
     "<textarea\fname=t><map name=\"m\"><area shape=\"rect\" coords=\"9,9,9,9\" href=\"x.html\"></map>"
     "</textarea\f>" + kFormImg,
     "<map name=\"m\">" + kFormAreas + "</map>", ""},
};

void PrintTo(const HtmlForm &f, std::ostream *os)
{
    *os << f.what;
}

class ScannerHtmlForms : public ::testing::TestWithParam<HtmlForm> {};

TEST_P(ScannerHtmlForms, MapPictureAndAreasInStringAndFileMode)
{
    const HtmlForm &f = GetParam();
    const QByteArray page = f.head + f.map + "\n<p>end</p>\n";
    const qint64 start = f.head.size() + 1;
    const qint64 stop = f.head.size() + f.map.size();
    const QStringList want = expectedMapTags(start, stop);
    // The page is ASCII: its units are its bytes.
    EXPECT_EQ(lines(mapTags(renderHtml(QString(), QString::fromLatin1(page)).tokens)), lines(want));
    const TempPage p(page);
    const ScanResult r = renderHtml(p.path(), QString());
    ASSERT_TRUE(r.status.ok());
    EXPECT_EQ(lines(mapTags(r.tokens)), lines(want));
    EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(f.encoding));
    expectMapRecord(p.path(), start, stop, f.code);
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerHtmlForms, ::testing::ValuesIn(kHtmlForms));

// --- attributes, names and links as HTML reads them ---------------------------

// A picture and its map written with a stray "=" where an attribute's name
// would start, with an attribute twice, or with line ends in a name or a
// link: the tags the scan gives (positions left out) and the map record's
// name and picture, as both browsers read the page. An "=" there starts a
// name, which means nothing and is left out; of two attributes of one name
// the first counts; a CR LF or a lone CR in a name is the LF a USEMAP
// holds (a "&#13;" is a CR, which no line end of a USEMAP matches); a
// link loses its TABs and line ends.
struct AttributeCase {
    const char *what;
    QString page;
    QStringList tags;
    QString name;  // the map record's
    QString src;
};

const QString kAttrImg = QStringLiteral("<img src=\"p.png\" usemap=\"#m\">\n");
const QString kAttrMap = QStringLiteral("<map name=\"m\">");
const QString kAttrEnd = QStringLiteral("</map>");
// The tags of the page with kAttrImg and kAttrMap around one AREA.
QStringList attrTags(const QString &area)
{
    return {QStringLiteral("img src=\"p.png\" usemap=\"#m\""), QStringLiteral("map name=\"m\""), area,
            QStringLiteral("/map")};
}
const QString kLinkAndAlt = QStringLiteral("area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" alt=\"A\"");

const AttributeCase kAttributeCases[] = {
    {"a stray = between the coordinates and the link",
     kAttrImg + kAttrMap + "<area shape=\"rect\" coords=\"0,0,9,9\" = href=\"a.html\" alt=\"A\">" + kAttrEnd,
     attrTags(kLinkAndAlt), "m", "p.png"},
    {"a stray = right after the coordinates' closing quote",
     kAttrImg + kAttrMap + "<area shape=\"rect\" coords=\"0,0,9,9\"= href=\"a.html\" alt=\"A\">" + kAttrEnd,
     attrTags(kLinkAndAlt), "m", "p.png"},
    {"a stray = between the link and the ALT",
     kAttrImg + kAttrMap + "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" = alt=\"A\">" + kAttrEnd,
     attrTags(kLinkAndAlt), "m", "p.png"},
    {"two = signs: the link is the value of the attribute =, and there is none",
     kAttrImg + kAttrMap + "<area shape=\"rect\" coords=\"0,0,9,9\" == href=\"x\" alt=\"A\">" + kAttrEnd,
     attrTags("area shape=\"rect\" coords=\"0,0,9,9\" alt=\"A\""), "m", "p.png"},
    {"a stray = before an apostrophe in a DIV before the map",
     "<div class=\"x\" = '>Intro</div>\n" + kAttrImg + kAttrMap + "<area shape=\"rect\" coords='0,0,9,9' href=\"a.html\" alt=\"A\">"
         + kAttrEnd,
     attrTags(kLinkAndAlt), "m", "p.png"},
    {"two links and two ALTs: the first of each",
     kAttrImg + kAttrMap
         + "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"first.html\" href=\"second.html\" alt=\"A1\" ALT=\"A2\">"
         + kAttrEnd,
     attrTags("area shape=\"rect\" coords=\"0,0,9,9\" href=\"first.html\" alt=\"A1\""), "m", "p.png"},
    {"a map of two names is named by the first",
     kAttrImg + "<map name=\"m\" NAME=\"x\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" alt=\"A\">" + kAttrEnd,
     attrTags(kLinkAndAlt), "m", "p.png"},
    {"a picture of two USEMAPs uses the first",
     "<img src=\"p.png\" usemap=\"#x\" usemap=\"#m\">\n" + kAttrMap
         + "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" alt=\"A\">" + kAttrEnd,
     {"img src=\"p.png\" usemap=\"#x\"", "map name=\"m\"", kLinkAndAlt, "/map"}, "m", ""},
    {"a CR LF in the map's name, an LF in the USEMAP",
     "<img src=\"p.png\" usemap=\"#a\nb\">\n<map name=\"a\r\nb\"><area shape=\"rect\" coords=\"0,0,9,9\" "
     "href=\"a.html\" alt=\"A\">" + kAttrEnd,
     {"img src=\"p.png\" usemap=\"#a\nb\"", "map name=\"a\r\nb\"", kLinkAndAlt, "/map"}, "a\r\nb", "p.png"},
    {"a lone CR in the map's name, a CR LF in the USEMAP",
     "<img src=\"p.png\" usemap=\"#a\r\nb\">\n<map name=\"a\rb\"><area shape=\"rect\" coords=\"0,0,9,9\" "
     "href=\"a.html\" alt=\"A\">" + kAttrEnd,
     {"img src=\"p.png\" usemap=\"#a\r\nb\"", "map name=\"a\rb\"", kLinkAndAlt, "/map"}, "a\rb", "p.png"},
    {"a CR by reference in the map's name, a CR in the USEMAP",
     "<img src=\"p.png\" usemap=\"#a\rb\">\n<map name=\"a&#13;b\"><area shape=\"rect\" coords=\"0,0,9,9\" "
     "href=\"a.html\" alt=\"A\">" + kAttrEnd,
     {"img src=\"p.png\" usemap=\"#a\rb\"", "map name=\"a&#13;b\"", kLinkAndAlt, "/map"}, "a&#13;b", ""},
    {"TABs and line ends in the links go; in an ALT they are blanks",
     "<img src=\"p\r\n.png\" usemap=\"#m\">\n" + kAttrMap
         + "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"a\nb\t.html\r\" alt=\"A\rB\r\nC\">"
         + "<area shape=\"rect\" coords=\"0,0,9,9\" href=\" c\r\n d.html \">" + kAttrEnd,
     {"img src=\"p.png\" usemap=\"#m\"", "map name=\"m\"",
      "area shape=\"rect\" coords=\"0,0,9,9\" href=\"ab.html\" alt=\"A B C\"",
      "area shape=\"rect\" coords=\"0,0,9,9\" href=\"c d.html\"", "/map"},
     "m", "p.png"},
};

void PrintTo(const AttributeCase &c, std::ostream *os)
{
    *os << c.what;
}

// The tags of a scan as tokenText gives them, without their positions.
QStringList tagsWithoutPositions(const QList<CaseDict> &tokens)
{
    QStringList out;
    for (QString line : tagLines(tokens)) {
        const qsizetype at = line.indexOf(u'@');
        const qsizetype end = line.indexOf(u' ', at);
        out << line.remove(at, (end < 0 ? line.size() : end) - at);
    }
    return out;
}

class ScannerAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ScannerAttributes, TagsAndMapAsBrowsersReadThemInEveryScan)
{
    const AttributeCase &c = GetParam();
    EXPECT_EQ(lines(tagsWithoutPositions(renderHtml(QString(), c.page).tokens)), lines(c.tags));
    // As bytes (plain ASCII, read as UTF-8), decoded from Shift_JIS after a
    // declaration and Japanese text, and decoded from UTF-16.
    const Charset sjis = Charset::forName(QStringLiteral("Shift_JIS"));
    const Charset utf16 = Charset::forName(QStringLiteral("UTF-16LE"));
    const struct {
        const char *scan;
        QByteArray bytes;
        QString encoding;
    } pages[] = {
        {"bytes", c.page.toUtf8(), QString()},
        {"Shift_JIS", sjis.encode(QStringLiteral("<meta charset=\"shift_jis\"><p>\u65e5\u672c\u8a9e</p>\n") + c.page),
         QStringLiteral("shift_jis")},
        {"UTF-16", QByteArray("\xff\xfe", 2) + utf16.encode(c.page), QStringLiteral("UTF-16LE")},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.scan);
        const TempPage file(p.bytes);
        const ScanResult r = renderHtml(file.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(r.tokens[0].value(u"ztr encoding").compare(p.encoding, Qt::CaseInsensitive), 0)
            << qPrintable(r.tokens[0].value(u"ztr encoding"));
        EXPECT_EQ(lines(tagsWithoutPositions(r.tokens)), lines(c.tags));
        const MapsResult maps = getMapsFromFile(file.path());
        ASSERT_EQ(maps.maps.size(), 1);
        EXPECT_EQ(maps.maps[0].value(u"name"), c.name);
        EXPECT_EQ(maps.maps[0].value(u"src"), c.src);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerAttributes, ::testing::ValuesIn(kAttributeCases));

void htmlFormsSplitByAReadBlock(const SplitCharset &c)
{
    // The read block ends at each unit in turn of a picture and a map
    // written with blanks around their equals signs, form feeds and slashes
    // after their tag names, slashes between and after their attributes, a
    // stray "=" where a name would start and a line end before the end
    // tag's ">". The DIV before them has an "=" that gives a name its value
    // and one that starts a name: read the other way round, either would
    // find a map "x" or lose the picture and map.
    const QString head = QStringLiteral("<div title \n= '><map name=\"x\">' class=\"y\" = '>"
                                        "<img src\t=\t\"p.png\"/ usemap \f= '#m'>");
    const QString map = QStringLiteral("<map\fname\r\n=\r\n\"m\"/><area/shape = \"rect\"/coords\n= '1,2,3,4' = "
                                       "href =a.html nohref/><area\fshape\f=\fcircle coords = 5,6,7 href= \"b.html\">"
                                       "</map\r\n>");
    const char *code = "<AREA shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" nohref />"
                       "<AREA shape=\"circle\" coords=\"5,6,7\" href=\"b.html\">";
    const BlockEndPages pages(c);
    const qsizetype headBytes = pages.cs.encode(head).size();
    const qsizetype mapBytes = pages.cs.encode(map).size();
    const QByteArray markup = pages.cs.encode(head + map + QStringLiteral("<p>"));
    for (qsizetype k = 0; k <= headBytes + mapBytes; k += pages.width) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(k));
        const QByteArray page = pages.page(k, markup);
        const qint64 start = BlockEndPages::kBlock - k + headBytes + 1;
        const qint64 stop = start + mapBytes - 1;
        const TempPage p(page);
        const ScanResult r = renderHtml(p.path(), QString());
        ASSERT_TRUE(r.status.ok());
        EXPECT_EQ(lines(mapTags(r.tokens)), lines(expectedMapTags(start, stop)));
        expectMapRecord(p.path(), start, stop, code);
    }
}

TEST(ScannerHtmlFormsSplitByABlock, SingleBytePage)
{
    htmlFormsSplitByAReadBlock(kSingleByteSplit);
}

TEST(ScannerHtmlFormsSplitByABlock, Utf16Page)
{
    htmlFormsSplitByAReadBlock(kUtf16Split);
}

TEST(ScannerFileMode, WidePagesSplitByAReadBlockKeepPositionsAndText)
{
    // A UTF-16 or UTF-32 page is decoded 1 MiB at a time: the block boundary
    // falls before each character of a wanted tag in turn, the two halves of
    // a surrogate pair included. Every position stays where the bytes are.
    const QString tag = QString::fromUtf8("<AREA HREF=\"caf\u00e9.html\" ALT=\"\U0001F600\u00e9\" NOHREF>");
    const QString trailer = QStringLiteral("<BODY>");
    const SplitCharset charsets[] = {
        kUtf16Split,
        {"UTF-16BE", QByteArray("\xfe\xff", 2)},
        {"UTF-32LE", QByteArray("\xff\xfe\x00\x00", 4)},
        {"UTF-32BE", QByteArray("\x00\x00\xfe\xff", 4)},
    };
    const qsizetype block = BlockEndPages::kBlock;
    for (const SplitCharset &c : charsets) {
        const BlockEndPages pages(c);
        const QByteArray tagBytes = pages.cs.encode(tag);
        const QByteArray markup = tagBytes + pages.cs.encode(trailer);
        for (qsizetype k = 0; k <= tagBytes.size(); k += pages.width) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(k));
            const QByteArray page = pages.page(k, markup);
            const TempPage p(page);
            const ScanResult r = renderHtml(p.path(), QString());
            ASSERT_TRUE(r.status.ok());
            ASSERT_EQ(r.tokens.size(), 3);
            EXPECT_EQ(r.tokens[0].value(u"ztr encoding"), QString::fromLatin1(c.name));
            const CaseDict &area = r.tokens[1];
            EXPECT_EQ(area.value(u"ztr start").toLongLong(), block - k + 1);
            EXPECT_EQ(area.value(u"ztr stop").toLongLong(), block - k + tagBytes.size());
            EXPECT_EQ(area.value(u"HREF"), QStringLiteral("caf\u00e9.html"));
            EXPECT_EQ(area.value(u"ALT"), QString::fromUtf8("\U0001F600\u00e9"));
            EXPECT_EQ(area.value(u"NOHREF"), QStringLiteral("\t"));
            EXPECT_EQ(r.tokens[2].value(u"ztr start").toLongLong(), block - k + tagBytes.size() + 1);
            EXPECT_EQ(r.tokens[2].value(u"ztr stop").toLongLong(), page.size());
        }
    }
}

TEST(ScannerFileMode, UnreadableInputIsATypedError)
{
    QTemporaryDir dir;
    const ScanResult missing = renderHtml(dir.filePath(QStringLiteral("none.html")), QString());
    EXPECT_EQ(missing.status.error, ScanError::CannotOpen);
    EXPECT_FALSE(missing.status.message.isEmpty());
    ASSERT_EQ(missing.tokens.size(), 1);

    EXPECT_NE(renderHtml(dir.path(), QString()).status.error, ScanError::None);
    // A device never ends: refused, not read forever.
    EXPECT_EQ(renderHtml(QStringLiteral("/dev/zero"), QString()).status.error,
              ScanError::CannotOpen);
    // A FIFO without a writer is refused at once, not waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo.html"));
    const FifoGuard guard(fifo);
    ASSERT_TRUE(guard.made());
    EXPECT_EQ(renderHtml(fifo, QString()).status.error, ScanError::CannotOpen);
    EXPECT_EQ(htmlModule::getMapsFromFile(fifo).status.error, ScanError::CannotOpen);
    EXPECT_FALSE(guard.fired());
}

TEST(CharsetDecoder, SurrogatePairSplitByTheOutputBufferKeepsItsOffset)
{
    // The decoder works through a 64 Ki-unit buffer; a four-byte character
    // whose two UTF-16 units fall on both sides of it must report one offset.
    for (int lead : {65535, 65543, 65544}) {
        QByteArray bytes(lead, 'a');
        bytes += "\xf0\x9f\x98\x80<";
        std::vector<qint64> offs;
        const QString text = Charset::utf8().decode(bytes, &offs);
        ASSERT_EQ(text.size(), lead + 3);
        EXPECT_EQ(offs[size_t(lead)], lead);
        EXPECT_EQ(offs[size_t(lead) + 1], lead) << lead;
        EXPECT_EQ(offs[size_t(lead) + 2], lead + 4);
    }
}

} // namespace
