// CERN and NCSA server-side map files: the files written, byte for byte;
// every line form the reader meets; a map exported and imported again; the
// import in front of the document's areas as one undoable step; and the
// refusals that must leave the document, its undo step and every file as
// they were.

#include "app/app.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "common/undeclaredpages.h"
#include "model/mapdocument.h"
#include "files/docdialog.h"
#include "files/mapfiles.h"
#include "files/pageopening.h"
#include "files/saveaspage.h"
#include "files_helpers.h"
#include "mapcode/codereader.h"
#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "model/paletteedit.h"
#include "platform/atomicfile.h"
#include "platform/numbers.h"
#include "settings/settingsclass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>

namespace {

using mapFiles::Format;

const QString kLocked = QStringLiteral("It may be locked, or you don't have reading priveleges.");
const QString kNoCode = QStringLiteral("No usable code was found in the file.");
const QString kPoints = QStringLiteral(
    "The map contains 'point'-areas\n\nThese are not supported in client-side imagemaps. The points are "
    "imported as circles.");
const QString kPriveleges = QStringLiteral("You don't have writing priveleges to the file. ");

// The alert for a map file that was not read: its name and the reason.
QString cantOpen(const QString &file, const QString &reason)
{
    return "Can't open the file \"" + file + "\"\n\n" + reason;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray header(Format format)
{
    return "# Created using " + saveAsPage::generatorText().toUtf8() + "\n# Format: "
           + (format == Format::CERN ? "CERN" : "NCSA") + "\n";
}

CaseDict area(const char *shape, const char *coords, std::optional<const char *> href)
{
    CaseDict a{{"SHAPE", QString::fromUtf8(shape)}, {"COORDS", QString::fromUtf8(coords)}};
    if (href)
        a.setValue(QStringLiteral("HREF"), QString::fromUtf8(*href));
    return a;
}

// What the document has that an import or a refused command must not
// change behind the user's back.
struct DocState {
    QList<CaseDict> areas;
    CaseDict defaults;
    QList<int> selection;
    QString mapName;
    bool modified;
    bool undo;
    QString undoLabel;
    QList<CaseDict> undoAreas;

    explicit DocState(const MapDocument &d)
        : areas(d.attributes), defaults(d.defaultAttributes), selection(d.selectedItems), mapName(d.mapName),
          modified(d.winModified), undo(d.winUC.enabled), undoLabel(d.winUC.undoRedoWhat),
          undoAreas(d.winUC.attributes)
    {
    }
    bool operator==(const DocState &o) const
    {
        return areas == o.areas && defaults == o.defaults && selection == o.selection && mapName == o.mapName
               && modified == o.modified && undo == o.undo && undoLabel == o.undoLabel
               && undoAreas == o.undoAreas;
    }
};

// ---- Writing

// The file written for these areas and default attributes on a picture of
// the given size.
QByteArray fileText(const QList<CaseDict> &areas, const CaseDict &defaults, Format format, QSize picture = {200, 100})
{
    MapDocument doc;
    doc.imageW = picture.width();
    doc.imageH = picture.height();
    doc.attributes = areas;
    doc.defaultAttributes = defaults;
    return mapFiles::mapFileText(doc, format);
}

// Every shape, in pixels and percentages, with and without a link.
QList<CaseDict> everyShape()
{
    return {
        area("rect", "10,20,110,80", "a.html"),
        area("rect", "10%,20%,50%,60%", "pct.html"),
        area("circle", "50,40,25", "c.html"),
        area("circle", "50%,40%,10%", "cp.html"),       // the radius: of the smaller side
        area("poly", "0,0,10,0,5,8", "p.html"),
        area("poly", "0%,10%,100%,0,12.5%,33.3%", "pp.html"),
        area("rect", "1,1,5,5", std::nullopt),            // no link: no line
        area("rect", "2,2,6,6", ""),                      // an empty link: no line either
        area("circle", "7,8,3", ""),
        area("poly", "1,1,9,1,5,5", ""),
        area("rect", "3,3,4,4", "\t"),                    // value-less: no line
        area("poly", "1,1,9,1,5,5", "  "),                // blanks: no line
        area("circle", "10.5,20,2.25", "frac.html"),      // the edge point's sum has a fraction
        area("circle", "10.5,30%,0.5%", "mixed.html"),    // half a pixel rounds up
        area("CIRCLE", "5,6,1", "case.html"),             // shapes compare without letter case
        area("rect", "0,0,1,1", "café.html"),             // UTF-8 as %XX, whatever the map's charset
    };
}

TEST(MapFileText, EveryShapeIsWrittenByteForByteInPixels)
{
    struct Case {
        Format format;
        QByteArray lines;
    } cases[] = {
        {Format::CERN,
         "rectangle (10,20) (110,80) a.html\n"
         "rectangle (20,20) (100,60) pct.html\n"
         "circle (50,40) 25 c.html\n"
         "circle (100,40) 10 cp.html\n"
         "polygon (0,0) (10,0) (5,8) p.html\n"
         "polygon (0,10) (200,0) (25,33) pp.html\n"
         "circle (10.5,20) 2.25 frac.html\n"
         "circle (10.5,30) 1 mixed.html\n"
         "circle (5,6) 1 case.html\n"
         "rectangle (0,0) (1,1) caf%C3%A9.html\n"
         "default home.html\n"},
        {Format::NCSA,
         "rect a.html 10,20 110,80\n"
         "rect pct.html 20,20 100,60\n"
         "circle c.html 50,40 75,40\n"
         "circle cp.html 100,40 110,40\n"
         "poly p.html 0,0 10,0 5,8\n"
         "poly pp.html 0,10 200,0 25,33\n"
         "circle frac.html 10.5,20 12.75,20\n"
         "circle mixed.html 10.5,30 11.5,30\n"
         "circle case.html 5,6 6,6\n"
         "rect caf%C3%A9.html 0,0 1,1\n"
         "default home.html\n"},
    };
    const CaseDict defaults{{"ALT", "Home"}, {"HREF", "home.html"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(fileText(everyShape(), defaults, c.format), header(c.format) + c.lines);
    }
    // Percentages follow the picture's size, its smaller side for a radius.
    const QList<CaseDict> pct = {area("rect", "10%,20%,50%,60%", "r"), area("circle", "50%,40%,10%", "c")};
    EXPECT_EQ(fileText(pct, {}, Format::CERN, {100, 300}),
              header(Format::CERN) + "rectangle (10,60) (50,180) r\ncircle (50,120) 10 c\n");
    EXPECT_EQ(fileText(pct, {}, Format::NCSA, {300, 100}),
              header(Format::NCSA) + "rect r 30,20 150,60\ncircle c 150,40 160,40\n");
}

// A link is HTML text; a map file holds the URL it means. Every link of
// the table, on each shape and as the default link, in both formats: each
// line holds exactly its format's fields, the URL one of them, and the file
// read back gives the same shape and coordinates with a link that means
// the same URL. A link that means no URL writes no line.
TEST(MapFileText, LinksAreWrittenAsTheURLsTheyMeanAndComeBack)
{
    struct Case {
        const char *link;
        const char *url; // "": no line
    } cases[] = {
        {"a.html", "a.html"},
        {"new page.html?a=1&amp;b=2", "new%20page.html?a=1&b=2"},
        {"one two  three.html", "one%20two%20%20three.html"},
        {"a.html?x=1&#38;y=2", "a.html?x=1&y=2"},
        {"a&#38;b&#x26;c&#X26;d", "a&b&c&d"},
        // What the reader splits on: commas, parentheses and quotes.
        {"http://x.example/a,b(c)", "http://x.example/a%2Cb%28c%29"},
        {"0,0", "0%2C0"},
        {"http://a/b,c", "http://a/b%2Cc"},
        {"it's \"q\".html", "it%27s%20%22q%22.html"},
        {"&lt;&gt;&quot;&apos;&#44;&#40;&#41;", "<>%22%27%2C%28%29"},
        // Beyond ASCII: its UTF-8 bytes, as a server's redirect must carry them.
        {"caf\xc3\xa9.html", "caf%C3%A9.html"},
        {"caf&eacute;.html", "caf%C3%A9.html"},
        {"&euro;&trade;&#x1D11E;&#233;", "%E2%82%AC%E2%84%A2%F0%9D%84%9E%C3%A9"},
        {"caf\xc3\xa9 \xe2\x82\xac.html", "caf%C3%A9%20%E2%82%AC.html"},
        {"&#xFEFF;a&#65279;", "%EF%BB%BFa%EF%BB%BF"},
        // Decoded once: what a reference spells stays as it is, and comes
        // back spelling it.
        {"&amp;amp;&amp;#38;", "&amp;&#38;"},
        {"a.html?q=&amp;lt;b&amp;gt;", "a.html?q=&lt;b&gt;"},
        // A "%" stays, whether or not it starts an escape.
        {"100%25 sure%.html", "100%25%20sure%.html"},
        // Blanks and control characters within, written or referred to:
        // TABs and line ends go, as browsers drop them from a URL.
        {"a\tb\nc\rd\x7f" "e", "abcd%7Fe"},
        {"a&#9;b&#10;c&#32;d&#127;e", "abc%20d%7Fe"},
        {"a&#13;b.html&#9;?q=1&#10;2", "ab.html?q=12"},
        {"a\fb&#12;c&#11;d", "a%0Cb%0Cc%0Bd"},
        // A reference to 0x80..0x9F is the windows-1252 letter, as HTML reads it.
        {"a&nbsp;b&#x85;c&#x3000;d", "a%C2%A0b%E2%80%A6c%E3%80%80d"},
        // Around the link they go, as a browser drops them.
        {"  a b.html \t", "a%20b.html"},
        {"&#32;a.html&#9;", "a.html"},
        // References that name no character stand for U+FFFD, as in HTML;
        // one without its ";" counts as HTML counts it, and what is no
        // reference stays.
        {"&#0;&#xD800;&#1114112;&#x110000;&#99999999999999999999;",
         "%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"&#;&#x;&#38&#3a;&amp&AMP;&Eacute;&bogus;& ;", "&#;&#x;&%03a;&&%C3%89&bogus;&%20;"},
        // No link: an empty one, a value-less one, blanks alone.
        {"", ""},
        {"\t", ""},
        {"   ", ""},
        {" &#32;&#10; ", ""},
    };
    // Each shape's line in each format, "U" standing for the URL.
    struct Shape {
        const char *shape;
        const char *coords;
        QByteArray cern;
        QByteArray ncsa;
    } shapes[] = {
        {"rect", "160,210,260,280", "rectangle (160,210) (260,280) U", "rect U 160,210 260,280"},
        {"circle", "50,40,25", "circle (50,40) 25 U", "circle U 50,40 75,40"},
        {"poly", "0,0,10,0,5,8", "polygon (0,0) (10,0) (5,8) U", "poly U 0,0 10,0 5,8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        const QByteArray url(c.url);
        EXPECT_EQ(mapFiles::linkUrl(QString::fromUtf8(c.link)), QString::fromLatin1(url));
        for (Format format : {Format::CERN, Format::NCSA}) {
            for (const Shape &s : shapes) {
                SCOPED_TRACE(::testing::Message() << (format == Format::CERN ? "CERN " : "NCSA ") << s.shape);
                const CaseDict defaults{{"HREF", QString::fromUtf8(c.link)}};
                const QByteArray text = fileText({area(s.shape, s.coords, c.link)}, defaults, format);
                if (url.isEmpty()) {
                    EXPECT_EQ(text, header(format));
                    continue;
                }
                const QByteArray line = QByteArray(format == Format::CERN ? s.cern : s.ncsa).replace("U", url);
                EXPECT_EQ(text, header(format) + line + "\ndefault " + url + "\n");

                const mapFiles::Imported back = mapFiles::readMapFile(text, format);
                const QList<CaseDict> read = htmlModule::getAreasFromText(back.code);
                ASSERT_EQ(back.areas, 1);
                ASSERT_EQ(read.size(), 1) << back.code.toStdString();
                EXPECT_EQ(read[0].value(u"SHAPE"), QString::fromLatin1(s.shape));
                EXPECT_EQ(read[0].value(u"COORDS"), QString::fromLatin1(s.coords));
                EXPECT_EQ(mapFiles::linkUrl(read[0].value(u"HREF")), QString::fromLatin1(url))
                    << back.code.toStdString();
            }
        }
    }
    // A surrogate without its partner is U+FFFD, as a browser reads it.
    EXPECT_EQ(mapFiles::linkUrl(QChar(0xDC00) + QStringLiteral("a") + QChar(0xD800)),
              QStringLiteral("%EF%BF%BDa%EF%BF%BD"));
}

TEST(MapFileText, TheDefaultLineComesOnlyWithADefaultLink)
{
    struct Case {
        const char *what;
        CaseDict defaults;
        QByteArray tail;
    } cases[] = {
        {"no default attributes", CaseDict{}, ""},
        {"attributes but no link", CaseDict{{"ALT", "x"}, {"TARGET", "_top"}}, ""},
        {"an empty link", CaseDict{{"HREF", ""}}, ""},
        {"a value-less link", CaseDict{{"HREF", "\t"}}, ""},
        {"blanks alone", CaseDict{{"HREF", " &#32; "}}, ""},
        {"a link", CaseDict{{"href", "/"}}, "default /\n"},
    };
    const QList<CaseDict> unlinked = {area("rect", "1,2,3,4", std::nullopt), area("poly", "1,1,5,1,3,3", std::nullopt)};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (Format f : {Format::CERN, Format::NCSA})
            EXPECT_EQ(fileText(unlinked, c.defaults, f), header(f) + c.tail);
    }
}

// ---- Reading

struct LineCase {
    Format format;
    const char *line;
    const char *tag;     // "" when the line is not used
    bool point = false;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << (c.format == Format::CERN ? "CERN: " : "NCSA: ") << c.line;
}

const LineCase kLines[] = {
    // Lines that give nothing, in both formats.
    {Format::CERN, "", ""},
    {Format::CERN, "# Created using some tool rect 1 2 3 4 x", ""},
    {Format::CERN, "default /index.html", ""},
    {Format::CERN, " \t ,( ) ,, ", ""},
    {Format::CERN, "oval (1,2) 3 x.html", ""},
    {Format::NCSA, "#rect x.html 1,2 3,4", ""},
    {Format::NCSA, "default /index.html", ""},
    {Format::NCSA, "(),,\t", ""},

    // CERN: coordinates first, then the link.
    {Format::CERN, "rectangle (10,20) (110,80) a.html", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='a.html'>"},
    {Format::CERN, "RECT\t10\t20\t110\t80\ta.html", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='a.html'>"},
    {Format::CERN, "  Rectangle 10,20,110,80,a.html  ", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='a.html'>"},
    {Format::CERN, "rectangle (10,20) (110,80)", ""},                 // no link
    {Format::CERN, "rectangle (10,20) (110,80) ", ""},                // an empty link
    {Format::CERN, "rectangle (10,20) (110) a.html", ""},             // too few coordinates
    {Format::CERN, "rectangle (1,2) (3,4) a.html b.html 7", "<AREA SHAPE=rect COORDS='1,2,3,4' HREF='a.html'>"},
    {Format::CERN, "circle (50,40) 25 c.html", "<AREA SHAPE=circle COORDS='50,40,25' HREF='c.html'>"},
    {Format::CERN, "Circ 50,40,25,c.html", "<AREA SHAPE=circle COORDS='50,40,25' HREF='c.html'>"},
    {Format::CERN, "circle (50,40) 25", ""},
    {Format::CERN, "polygon (0,0) (10,0) (5,8) p.html", "<AREA SHAPE=poly COORDS='0,0,10,0,5,8' HREF='p.html'>"},
    {Format::CERN, "POLY (0,0) (10,0) p.html", "<AREA SHAPE=poly COORDS='0,0,10,0' HREF='p.html'>"},
    {Format::CERN, "polygon (0,0) (10,0) (5) p.html", "<AREA SHAPE=poly COORDS='0,0,10,0' HREF='p.html'>"},
    {Format::CERN, "polygon (0,0) (10) p.html", ""},
    // A polygon without a link: its last field is taken for it, whole.
    {Format::CERN, "polygon (1,1) (9,1) (5,5) ", "<AREA SHAPE=poly COORDS='1,1,9,1' HREF='(5,5)'>"},
    {Format::CERN, "point (5,5) pt.html", ""},
    // Numbers: a sign, digits and a fraction, written whole without the fraction.
    {Format::CERN, "rectangle (10.0,20.50) (110.25,80) d.html",
     "<AREA SHAPE=rect COORDS='10,20.5,110.25,80' HREF='d.html'>"},
    {Format::CERN, "rectangle (+10,.5) (+30.,-4) e.html", "<AREA SHAPE=rect COORDS='10,0.5,30,-4' HREF='e.html'>"},
    // A link that holds an apostrophe stays whole; a double quote is HTML text.
    {Format::CERN, "rectangle (1,2) (3,4) it's.html", "<AREA SHAPE=rect COORDS='1,2,3,4' HREF=\"it's.html\">"},
    {Format::CERN, "rectangle (1,2) (3,4) a'b\"c", "<AREA SHAPE=rect COORDS='1,2,3,4' HREF=\"a'b&quot;c\">"},
    {Format::CERN, "rectangle (1,2) (3,4) \"b\"", "<AREA SHAPE=rect COORDS='1,2,3,4' HREF='&quot;b&quot;'>"},
    // The URL is taken as it stands and written as HTML text: an "&" as "&amp;".
    {Format::CERN, "rectangle (1,2) (3,4) a&b&#38;c&amp;d",
     "<AREA SHAPE=rect COORDS='1,2,3,4' HREF='a&amp;b&amp;#38;c&amp;amp;d'>"},

    // NCSA: the link first, then the coordinates.
    {Format::NCSA, "rect a.html 10,20 110,80", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='a.html'>"},
    {Format::NCSA, "RECTANGLE\ta.html\t10\t20\t110\t80", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='a.html'>"},
    {Format::NCSA, "rect 10,20 110,80", ""},
    {Format::NCSA, "rect a.html 10,20 110", ""},
    {Format::NCSA, "circle c.html 50,40 75,40", "<AREA SHAPE=circle COORDS='50,40,25' HREF='c.html'>"},
    {Format::NCSA, "circ c.html 0,0 3,4", "<AREA SHAPE=circle COORDS='0,0,5' HREF='c.html'>"},
    {Format::NCSA, "circle c.html 0,0 1.5,2", "<AREA SHAPE=circle COORDS='0,0,3' HREF='c.html'>"},  // 2.5
    {Format::NCSA, "circle c.html 10.5,2 10.5,2", "<AREA SHAPE=circle COORDS='10.5,2,0' HREF='c.html'>"},
    {Format::NCSA, "circle c.html 50,40 75", ""},
    {Format::NCSA, "point pt.html 10,20", "<AREA SHAPE=circle COORDS='10,20,5' HREF='pt.html'>", true},
    {Format::NCSA, "Point pt.html (7.0,8) extra", "<AREA SHAPE=circle COORDS='7,8,5' HREF='pt.html'>", true},
    {Format::NCSA, "point pt.html 10", ""},
    {Format::NCSA, "poly p.html 0,0 10,0 5,8", "<AREA SHAPE=poly COORDS='0,0,10,0,5,8' HREF='p.html'>"},
    {Format::NCSA, "Polygon p.html 0,0 10,0 5", "<AREA SHAPE=poly COORDS='0,0,10,0' HREF='p.html'>"},
    {Format::NCSA, "poly p.html 0,0 10", ""},
    // A polygon without a link: its first vertex is taken for it, whole.
    {Format::NCSA, "poly  1,1 9,1 5,5", "<AREA SHAPE=poly COORDS='9,1,5,5' HREF='1,1'>"},
    {Format::NCSA, "rect d.html 10.0,20.50 110.25,80", "<AREA SHAPE=rect COORDS='10,20.5,110.25,80' HREF='d.html'>"},
    {Format::NCSA, "rect caf\xc3\xa9.html 1,2 3,4", "<AREA SHAPE=rect COORDS='1,2,3,4' HREF='caf\xc3\xa9.html'>"},
    {Format::NCSA, "rect a.html?q=&lt;b&gt;&x 1,2 3,4",
     "<AREA SHAPE=rect COORDS='1,2,3,4' HREF='a.html?q=&amp;lt;b&amp;gt;&amp;x'>"},
    // A menu text whose quote is never closed runs to the end of the line:
    // no coordinates are left.
    {Format::NCSA, "rect a.html \"menu 10,20 110,80", ""},
    // A quoted first field is the URL, as the server reads it.
    {Format::NCSA, "rect \"a.html\" 10,20 110,80", "<AREA SHAPE=rect COORDS='10,20,110,80' HREF='&quot;a.html&quot;'>"},

    // A coordinate that is not a number, after any menu text, makes no
    // area in either format, as the server skips the line.
    {Format::NCSA, "rect a.html \"nested \"inner\" text\" 10,10 50,50", ""},
    {Format::NCSA, "rect \"a b.html\" 10,10 50,50", ""},
    {Format::NCSA, "rect a.html left,top 50,50", ""},
    {Format::NCSA, "rect a.html 10px,10 50,50", ""},
    {Format::NCSA, "circle c.html 50,40 75,4O", ""},
    {Format::NCSA, "point pt.html 10%,20", ""},
    {Format::NCSA, "poly p.html 0,0 10,0 5,8 x", ""},
    {Format::NCSA, "poly p.html 0,0 10,0 5,8 - ", ""},
    {Format::NCSA, "rect a.html 1,2 3,4e2", ""},
    {Format::NCSA, "rect a.html 1,2 3,.", ""},
    {Format::CERN, "rectangle (10%,x) (30,-4px) e.html", ""},
    {Format::CERN, "rectangle (left,top) (50,50) a.html", ""},
    {Format::CERN, "circle (50,40) r c.html", ""},
    {Format::CERN, "polygon (0,0) (10,0) (5,8) (a,b) p.html", ""},
};

TEST(MapFileReading, EachLineFormGivesItsTagOrNothing)
{
    for (const LineCase &c : kLines) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const mapFiles::Imported got = mapFiles::readMapFile(QByteArray(c.line), c.format);
        EXPECT_EQ(got.code, QString::fromUtf8(c.tag));
        EXPECT_EQ(got.areas, *c.tag ? 1 : 0);
        EXPECT_EQ(got.points, c.point);
    }
}

// As a server reads a line: the URL is one field between blanks, whole with
// its commas and parentheses, whatever other tools leave unescaped in it;
// only the coordinates are split at commas and parentheses; after a CERN
// rectangle's or circle's URL the rest of the line is ignored; an NCSA
// line's menu text in double quotes, after the URL or after the
// coordinates, gives no coordinates; form feeds and vertical tabs are
// blanks. The link is the URL as HTML text.
TEST(MapFileReading, AURLIsOneFieldTakenWholeWithItsCommasAndParentheses)
{
    struct Case {
        Format format;
        const char *line;
        const char *shape;
        const char *coords;
        const char *href;
    } cases[] = {
        {Format::NCSA, "circle ../circle,(1).html 250,149 250,189", "circle", "250,149,40", "../circle,(1).html"},
        {Format::CERN, "circ (250,149) 40 ../circle,(1).html", "circle", "250,149,40", "../circle,(1).html"},
        {Format::NCSA, "rect q,r(2).html 583,66 618,81", "rect", "583,66,618,81", "q,r(2).html"},
        {Format::CERN, "rect (583,66) (618,81) q,r(2).html", "rect", "583,66,618,81", "q,r(2).html"},
        {Format::CERN, "rectangle (964,196) (1065,297) a,b.html Alpha, one", "rect", "964,196,1065,297", "a,b.html"},
        {Format::NCSA, "rect a,b.html 964,196 1065,297", "rect", "964,196,1065,297", "a,b.html"},
        {Format::NCSA, "poly p(3).html 10,10 60,10 60,60", "poly", "10,10,60,10,60,60", "p(3).html"},
        {Format::CERN, "polygon (10,10) (60,10) (60,60) p(3).html", "poly", "10,10,60,10,60,60", "p(3).html"},
        {Format::NCSA, "poly /find?ids=1,2 0,0 40,0 20,30", "poly", "0,0,40,0,20,30", "/find?ids=1,2"},
        {Format::CERN, "polygon (0,0) (40,0) (20,30) /find?ids=1,2", "poly", "0,0,40,0,20,30", "/find?ids=1,2"},
        {Format::NCSA, "point (1),2.html 10,20", "circle", "10,20,5", "(1),2.html"},
        {Format::CERN, "circle (1,2) 3 (x).html", "circle", "1,2,3", "(x).html"},
        {Format::CERN, "rectangle (1,2) (3,4) page(1),2.html", "rect", "1,2,3,4", "page(1),2.html"},
        {Format::CERN, "rectangle ( 1 , 2 ) ( 3 , 4 ) a.html", "rect", "1,2,3,4", "a.html"},
        // Quotes and ampersands as HTML text.
        {Format::NCSA, "rect a&b\"c'd 1,2 3,4", "rect", "1,2,3,4", "a&amp;b&quot;c'd"},
        {Format::CERN, "circle (5,5) 3 a&b\"c'd", "circle", "5,5,3", "a&amp;b&quot;c'd"},
        {Format::CERN, "polygon (0,0) (9,0) (5,5) \"q\"&amp;", "poly", "0,0,9,0,5,5", "&quot;q&quot;&amp;amp;"},
        // NCSA menu texts, skipped up to their closing quote.
        {Format::NCSA, "rect http://h/a \"in same directory\" 10,10 50,50", "rect", "10,10,50,50", "http://h/a"},
        {Format::NCSA, "poly /p \"Room 12, floor 3\" 10,10 60,10 60,60", "poly", "10,10,60,10,60,60", "/p"},
        {Format::NCSA, "poly /p 10,10 60,10 60,60 \"Room 12, floor 3\"", "poly", "10,10,60,10,60,60", "/p"},
        {Format::NCSA, "circle /c \"\"50,40\t75,40 \"x\"", "circle", "50,40,25", "/c"},
        {Format::NCSA, "point /t \"(1,2)\" 7,8", "circle", "7,8,5", "/t"},
        // Form feeds and vertical tabs separate fields as blanks do.
        {Format::NCSA, "rect\fhttp://h/a 10,10 50,50", "rect", "10,10,50,50", "http://h/a"},
        {Format::NCSA, "rect http://h/a\v10,10 50,50", "rect", "10,10,50,50", "http://h/a"},
        {Format::NCSA, "poly\v/p\f\"menu\"\f0,0\v9,0\f5,5\v", "poly", "0,0,9,0,5,5", "/p"},
        {Format::CERN, "rectangle\f(10,10)\v(50,50)\fhttp://h/a\vrest", "rect", "10,10,50,50", "http://h/a"},
        {Format::CERN, "circle\v(5,5)\f3\vc.html\f", "circle", "5,5,3", "c.html"},
        {Format::CERN, "polygon\f(0,0)\v(9,0)\f(5,5)\vp.html\f\v", "poly", "0,0,9,0,5,5", "p.html"},
        // Plain lines.
        {Format::NCSA, "rect a.html 10,20 110,80", "rect", "10,20,110,80", "a.html"},
        {Format::NCSA, "circle c.html 50,40 75,40", "circle", "50,40,25", "c.html"},
        {Format::NCSA, "poly p.html 0,0 10,0 5,8", "poly", "0,0,10,0,5,8", "p.html"},
        {Format::CERN, "rectangle (10,20) (110,80) a.html", "rect", "10,20,110,80", "a.html"},
        {Format::CERN, "circle (50,40) 25 c.html", "circle", "50,40,25", "c.html"},
        {Format::CERN, "polygon (0,0) (10,0) (5,8) p.html", "poly", "0,0,10,0,5,8", "p.html"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.format == Format::CERN ? "CERN: " : "NCSA: ") << c.line);
        const mapFiles::Imported got = mapFiles::readMapFile(QByteArray(c.line), c.format);
        const QList<CaseDict> read = htmlModule::getAreasFromText(got.code);
        ASSERT_EQ(got.areas, 1);
        ASSERT_EQ(read.size(), 1) << got.code.toStdString();
        EXPECT_EQ(read[0].value(u"SHAPE").toStdString(), c.shape);
        EXPECT_EQ(read[0].value(u"COORDS").toStdString(), c.coords);
        EXPECT_EQ(read[0].value(u"HREF").toStdString(), c.href) << got.code.toStdString();
    }
}

// Numbers past any double, read or added up, are written as the largest
// one, never as an infinity.
TEST(MapFileReading, NumbersPastAnyDoubleAreWrittenAsTheLargest)
{
    const QByteArray past(400, '9');
    const QByteArray largest = num::numberText(std::numeric_limits<double>::max()).toLatin1();
    const auto read = [](const QByteArray &line, Format f) { return mapFiles::readMapFile(line, f).code.toLatin1(); };
    EXPECT_EQ(read("rectangle (0,-" + past + ") (" + past + ",5) r.html", Format::CERN),
              "<AREA SHAPE=rect COORDS='0,-" + largest + "," + largest + ",5' HREF='r.html'>");
    // The radius from the centre to a point on the edge overflows.
    EXPECT_EQ(read("circle c.html -" + past + ",0 " + past + ",0", Format::NCSA),
              "<AREA SHAPE=circle COORDS='-" + largest + ",0," + largest + "' HREF='c.html'>");
    // So does the point on the edge, the centre plus the radius.
    const QByteArray exported =
        fileText({area("circle", (largest + ",0," + largest).constData(), "c.html")}, {}, Format::NCSA);
    EXPECT_TRUE(exported.contains("circle c.html " + largest + ",0 " + largest + ",0\n")) << exported.constData();
}

TEST(MapFileReading, AFileGivesItsTagsInOrderWhateverItsLineEnds)
{
    for (Format format : {Format::CERN, Format::NCSA}) {
        QList<QByteArray> lines;
        QString expected;
        int areas = 0;
        bool points = false;
        qsizetype firstUsed = -1;
        for (const LineCase &c : kLines) {
            if (c.format != format)
                continue;
            if (firstUsed < 0 && *c.tag)
                firstUsed = lines.size();
            lines << c.line;
            expected += QString::fromUtf8(c.tag);
            areas += *c.tag ? 1 : 0;
            points = points || c.point;
        }
        // Every line end, each on its own and mixed, with and without a
        // last one, and a byte-order mark before it all.
        const QList<QByteArray> ends = {"\r", "\n", "\r\n"};
        for (const QByteArray &end : ends) {
            for (bool last : {false, true}) {
                const QByteArray text = lines.join(end) + (last ? end : QByteArray());
                SCOPED_TRACE(text.toStdString());
                const mapFiles::Imported got = mapFiles::readMapFile(text, format);
                EXPECT_EQ(got.code, expected);
                EXPECT_EQ(got.areas, areas);
                EXPECT_EQ(got.points, points);
            }
        }
        QByteArray mixed = "\xef\xbb\xbf";
        for (int i = 0; i < lines.size(); ++i)
            mixed += lines[i] + ends[i % 3];
        EXPECT_EQ(mapFiles::readMapFile(mixed, format).code, expected);
        // The mark is no part of the first line's keyword (the lines before
        // the first usable one give nothing anyway).
        ASSERT_GT(firstUsed, 0);
        EXPECT_EQ(mapFiles::readMapFile("\xef\xbb\xbf" + lines.mid(firstUsed).join("\n"), format).code, expected);
        // Empty lines between them change nothing.
        EXPECT_EQ(mapFiles::readMapFile("\r\n\r\n" + lines.join("\r\r\n\n"), format).code, expected);
    }
}

// The file read in pieces of any size, as the import reads it from the
// disk, gives what the whole gives: thousands of areas, a byte-order mark
// and CR LF line ends cut between two pieces.
TEST(MapFileReading, PiecesOfAnySizeGiveWhatTheWholeGives)
{
    QByteArray text = "\xef\xbb\xbf# Format: NCSA\r\n";
    for (int i = 0; i < 5000; ++i)
        text += "rect /area-" + QByteArray::number(i) + ".html " + QByteArray::number(i % 300) + ",1 9,9\r\n";
    text += "poly /last.html 1,1 9,1 5,5";
    const mapFiles::Imported whole = mapFiles::readMapFile(text, Format::NCSA);
    EXPECT_EQ(whole.areas, 5001);
    EXPECT_TRUE(whole.code.startsWith(QStringLiteral("<AREA SHAPE=rect COORDS='0,1,9,9' HREF='/area-0.html'>")));
    EXPECT_TRUE(whole.code.endsWith(QStringLiteral("<AREA SHAPE=poly COORDS='1,1,9,1,5,5' HREF='/last.html'>")));
    for (const qsizetype piece : {1, 2, 7, 4096}) {
        SCOPED_TRACE(piece);
        mapFiles::MapFileReader reader(Format::NCSA);
        for (qsizetype at = 0; at < text.size(); at += piece)
            ASSERT_TRUE(reader.add(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at))));
        const mapFiles::Imported got = reader.finish();
        EXPECT_EQ(got.code, whole.code);
        EXPECT_EQ(got.areas, whole.areas);
        EXPECT_EQ(got.beyond, mapFiles::Limit::None);
    }
}

// A file at a bound is read; one beyond it gives nothing but the bound.
TEST(MapFileReading, AFileBeyondABoundGivesNoAreas)
{
    using L = mapFiles::Limit;
    const auto lines = [](int n) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            out += "rect x 1,2 3,4\n";
        return out;
    };
    const auto longLine = [](qsizetype size) {
        QByteArray link(size - QByteArray("rect  1,2 3,4").size(), 'x');
        return "rect " + link + " 1,2 3,4";
    };
    struct Case {
        const char *what;
        QByteArray text;
        L beyond;
        int areas;
    } cases[] = {
        {"as many areas as may be", lines(mapFiles::kMaxAreas), L::None, mapFiles::kMaxAreas},
        {"one area more", lines(mapFiles::kMaxAreas + 1), L::Areas, 0},
        {"a line as long as may be", longLine(mapFiles::kMaxLineBytes) + "\n", L::None, 1},
        {"a line a byte longer", longLine(mapFiles::kMaxLineBytes + 1) + "\n", L::LineLength, 0},
        {"a last line a byte longer", "rect x 1,2 3,4\n" + longLine(mapFiles::kMaxLineBytes + 1), L::LineLength, 0},
        {"more bytes than a file may have", QByteArray(mapFiles::kMaxFileBytes + 1, '\n'), L::FileSize, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const mapFiles::Imported got = mapFiles::readMapFile(c.text, Format::NCSA);
        EXPECT_EQ(got.beyond, c.beyond);
        EXPECT_EQ(got.areas, c.areas);
        EXPECT_EQ(got.code.isEmpty(), c.areas == 0);
    }
}

// ---- The commands

// The fixture's members are public: the tables of cases below prepare
// them from outside.
class MapFiles : public ::testing::Test {
public:
    void SetUp() override
    {
        application = makeTestApp();
        site = dir.filePath(QStringLiteral("site"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("site/img")));
        picture = site + QStringLiteral("/img/pic.png");
        ASSERT_TRUE(savePicture(picture, 200, 100));
        paletteHook = documentDialog::setPaletteHook([this](bool visible) { palette << visible; });
        doc = std::make_unique<MapDocument>(settings(), false);
        fill(*doc);
    }
    void TearDown() override
    {
        documentDialog::setPaletteHook(paletteHook);
        doc.reset();
        application.reset();
    }
    settingsClass &settings() { return *application->settings; }

    // A map made from a picture, with an earlier step to undo.
    void fill(MapDocument &d) const
    {
        d.graphicSrc = picture;
        d.imageW = 200;
        d.imageH = 100;
        d.mapName = QStringLiteral("nav");
        d.page.mapEncoding = QStringLiteral("iso-8859-1");
        d.attributes = {
            CaseDict{{"SHAPE", "rect"}, {"COORDS", "10,10,60,40"}, {"HREF", "rect.html"}, {"ALT", "Rect"}},
            CaseDict{{"SHAPE", "circle"}, {"COORDS", "100,50,20"}, {"HREF", "circle.html"}},
            CaseDict{{"SHAPE", "poly"}, {"COORDS", "140,10,190,10,190,60,150,70"}, {"HREF", "poly.html"}},
            CaseDict{{"SHAPE", "rect"}, {"COORDS", "0,0,5,5"}, {"ALT", "no link"}},
        };
        d.defaultAttributes = CaseDict{{"HREF", "default.html"}};
        d.selectedItems = {1};
        d.winUC.dump(true, QStringLiteral("Delete"));
    }
    bool exportAs(Format format, const QString &answer)
    {
        files.fake.answers.push_back(answer);
        return mapFiles::exportMap(*doc, format, nullptr);
    }
    bool importFrom(Format format, const QString &answer)
    {
        files.fake.answers.push_back(answer);
        return mapFiles::importMap(*doc, settings(), format, nullptr);
    }
    QString sitePath(const char *name) const { return site + QLatin1Char('/') + QString::fromUtf8(name); }

    std::unique_ptr<App> application;
    QTemporaryDir dir;
    QString site;
    QString picture;
    std::unique_ptr<MapDocument> doc;
    QList<bool> palette;
    documentDialog::PaletteHook paletteHook;
    ScopedAlerts alerts;
    ScopedFiles files;
    ScopedSystem system;
};

TEST_F(MapFiles, ExportAsksWhereWithThePaletteHiddenAndLeavesTheDocument)
{
    const DocState before(*doc);
    struct Case {
        Format format;
        const char *file;
        const char *suggested;
        const char *type;
    } cases[] = {
        {Format::CERN, "nav.conf", "nav.conf", "text/cern"},
        {Format::NCSA, "nav.map", "nav.map", "text/ncsa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        files.fake.requests.clear();
        palette.clear();
        ASSERT_TRUE(exportAs(c.format, sitePath(c.file)));
        ASSERT_EQ(files.fake.requests.size(), 1);
        const seams::FileRequest &r = files.fake.requests.first();
        EXPECT_EQ(r.title, QStringLiteral("Export"));
        EXPECT_EQ(r.prompt, QStringLiteral("Save new imagemap file"));
        EXPECT_EQ(r.buttonCaption, QStringLiteral("Save"));
        EXPECT_EQ(r.fileTypes, QStringList{QString::fromLatin1(c.type)});
        EXPECT_EQ(r.suggestedName, QString::fromLatin1(c.suggested));
        EXPECT_EQ(r.startFolder, site + QStringLiteral("/img"));
        EXPECT_EQ(palette, (QList<bool>{false, true}));
        EXPECT_EQ(readFile(sitePath(c.file)), mapFiles::mapFileText(*doc, c.format));
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
        EXPECT_EQ(DocState(*doc), before);
    }

    // With a page, the dialog starts beside the page; an untitled map
    // suggests the extension alone. A file already there is replaced.
    doc->page.codeSrc = site + QStringLiteral("/pages/index.html");
    doc->mapName.clear();
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("pages")));
    ASSERT_TRUE(writeFile(sitePath("pages/old.map"), QByteArray(100000, 'x')));
    ASSERT_TRUE(exportAs(Format::NCSA, sitePath("pages/old.map")));
    EXPECT_EQ(files.fake.requests.last().startFolder, site + QStringLiteral("/pages"));
    EXPECT_EQ(files.fake.requests.last().suggestedName, QStringLiteral(".map"));
    EXPECT_EQ(readFile(sitePath("pages/old.map")),
              mapFiles::mapFileText(*doc, Format::NCSA));
    files.fake.answers.push_back(QString());
    EXPECT_FALSE(mapFiles::exportMap(*doc, Format::CERN, nullptr));
    EXPECT_EQ(files.fake.requests.last().suggestedName, QStringLiteral(".conf"));
    // The program adds no extension of its own.
    ASSERT_TRUE(exportAs(Format::CERN, sitePath("plain")));
    EXPECT_TRUE(readFile(sitePath("plain")).startsWith("# Created using Zentar "));
}

TEST_F(MapFiles, ARefusedExportWritesNothingAndSaysWhy)
{
    struct Case {
        const char *what;
        const char *answer;   // "" cancels
        std::function<void(MapFiles &)> prepare;
        QString alert;        // "*": the write's own reason after the headline
    } cases[] = {
        {"cancel", "", {}, QString()},
        {"a folder that does not exist", "missing/nav.conf", {}, kPriveleges},
        {"a folder in the file's place", "taken.conf",
         [](MapFiles &t) { QDir(t.site).mkpath(QStringLiteral("taken.conf")); }, kPriveleges},
        {"a disk that fills up", "full.conf",
         [](MapFiles &) {
             atomicfile::setStepHook(
                 [](atomicfile::Step s, qint64) { return s == atomicfile::Step::Data ? ENOSPC : 0; });
         },
         QStringLiteral("The disk is full.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        palette.clear();
        if (c.prepare)
            c.prepare(*this);
        const QStringList filesBefore = QDir(site).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const DocState before(*doc);
        EXPECT_FALSE(exportAs(Format::CERN, *c.answer ? sitePath(c.answer) : QString()));
        atomicfile::setStepHook({});
        EXPECT_EQ(palette, (QList<bool>{false, true}));
        EXPECT_EQ(QDir(site).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filesBefore);
        EXPECT_EQ(DocState(*doc), before);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(), "Could not save \"" + sitePath(c.answer) + "\"\n\n" + c.alert);
        }
    }
}

TEST_F(MapFiles, ExportedMapsComeBackAsTheSameAreas)
{
    // Every shape with whole pixel coordinates and plain links.
    doc->attributes = {
        area("rect", "10,20,110,80", "a.html"),
        area("poly", "0,0,10,0,5,8,2,9", "p.html#top"),
        area("poly", "120,10,190,10,190,90,120,90,150,50", "/a/b/"),
    };
    doc->attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("not in the file"));
    QList<CaseDict> expected;
    for (const CaseDict &a : std::as_const(doc->attributes))
        expected << CaseDict{{"SHAPE", a.value(u"SHAPE")}, {"COORDS", a.value(u"COORDS")}, {"HREF", a.value(u"HREF")}};
    // Percentages of the 200 x 100 picture come back as the pixels the
    // canvas showed.
    doc->attributes << area("rect", "10%,20%,50%,60%", "r.html") << area("circle", "50%,40%,12.5%", "c.html")
                    << area("poly", "0%,0%,100%,50,50%,100%", "p.html");
    expected << area("rect", "20,20,100,60", "r.html") << area("circle", "100,40,13", "c.html")
             << area("poly", "0,0,200,50,100,100", "p.html");
    // Links are written as the URLs they mean, one field each, and come
    // back as links to the same URLs, with their letters beyond ASCII as
    // letters; links that mean no URL write no line.
    doc->attributes << area("rect", "160,60,190,90", "new page.html?a=1&amp;b=2")
                    << area("circle", "30,70,10", "caf&eacute; &#38; cr&#xE8;me.html")
                    << area("circle", "50,40,25", "http://example.org/c?x=1&y=2")
                    << area("rect", "0,0,1,1", "caf\xc3\xa9.html")
                    << area("circle", "150,60,7", "it's (1),2.html")
                    << area("rect", "2,2,6,6", "") << area("rect", "3,3,4,4", "\t")
                    << area("poly", "1,1,9,1,5,5", " ");
    expected << area("rect", "160,60,190,90", "new%20page.html?a=1&amp;b=2")
             << area("circle", "30,70,10", "caf\u00e9%20&amp;%20cr\u00e8me.html")
             << area("circle", "50,40,25", "http://example.org/c?x=1&amp;y=2")
             << area("rect", "0,0,1,1", "caf\u00e9.html")
             << area("circle", "150,60,7", "it%27s%20%281%29%2C2.html");

    for (Format format : {Format::CERN, Format::NCSA}) {
        SCOPED_TRACE(int(format));
        const QString file = sitePath(format == Format::CERN ? "trip.conf" : "trip.map");
        ASSERT_TRUE(exportAs(format, file));
        auto back = std::make_unique<MapDocument>(settings(), false);
        std::swap(doc, back);
        fill(*doc);
        doc->attributes.clear();
        doc->selectedItems.clear();
        doc->defaultAttributes.clear();
        ASSERT_TRUE(importFrom(format, file));
        EXPECT_EQ(doc->attributes, expected);
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        // The default line stays in the file.
        ASSERT_TRUE(readFile(file).endsWith("default default.html\n"));
        EXPECT_TRUE(doc->defaultAttributes.isEmpty());
        std::swap(doc, back);
    }
}

// A link's query (from "?" up to any "#") goes into the file as browsers
// send it from the map's page: in the page's charset, a character the
// charset lacks as the escaped reference "%26%23N%3B"; the path and the
// fragment in UTF-8, as do the queries of UTF-8 pages, of maps without a
// page charset and of schemes other than http, https, ftp and file. On a
// page of undeclared charset the map's bytes are sent as they are. The
// file imported into a map of the same page gives each link back as
// written.
TEST_F(MapFiles, QueriesGoAsBrowsersSendThemAndComeBackAsWritten)
{
    const struct {
        const char *what;
        const char *charset;
        bool undeclared;
        const char *link;
        QByteArray url;
        bool back = true;  // imported, the link comes back as written
        bool detected = false;  // the page declares no charset; it is detected
    } cases[] = {
        {"windows-1251", "windows-1251", false, "shop.cgi?name=\u0427\u0430\u0439", "shop.cgi?name=%D7%E0%E9"},
        {"windows-1251, path, query and fragment", "windows-1251", false,
         "\u043c\u0430\u0433/shop.cgi?name=\u0427\u0430\u0439&amp;ok=\u2713&amp;t=&#1095;#\u0447",
         "%D0%BC%D0%B0%D0%B3/shop.cgi?name=%D7%E0%E9&ok=%26%2310003%3B&t=%F7#%D1%87", false},
        {"windows-1251, the letters of the link", "windows-1251", false,
         "\u043c\u0430\u0433/shop.cgi?name=\u0427\u0430\u0439&amp;ok=\u2713#\u0447",
         "%D0%BC%D0%B0%D0%B3/shop.cgi?name=%D7%E0%E9&ok=%26%2310003%3B#%D1%87"},
        {"windows-1251, a mailto: address", "windows-1251", false, "mailto:a@example.org?subject=\u0427\u0430\u0439",
         "mailto:a@example.org?subject=%D0%A7%D0%B0%D0%B9"},
        {"windows-1251, an absolute address", "windows-1251", false, "HTTPS://example.org/\u0447?q=\u0447",
         "HTTPS://example.org/%D1%87?q=%F7"},
        {"Shift_JIS", "shift_jis", false, "\u5730\u56f3.html?q=\u5730\u56f3\uff71&amp;c=\u20ac",
         "%E5%9C%B0%E5%9B%B3.html?q=%92n%90}%B1&c=%26%238364%3B"},
        {"Shift_JIS, a trailing byte in ASCII", "shift_jis", false, "a?q=\u8868", "a?q=%95\\"},
        // The yen sign, which the page holds as a reference, is sent as
        // the encoder writes it, as a backslash.
        {"Shift_JIS, a yen sign", "shift_jis", false, "a?q=\u00a5", "a?q=\\", false},
        {"EUC-KR", "euc-kr", false, "a?q=\ud55c", "a?q=%C7%D1"},
        {"ISO-2022-JP", "iso-2022-jp", false, "a?q=\u65e5\u672c", "a?q=%1B$BF|K\\%1B%28B", false},
        {"UTF-8", "utf-8", false, "caf\u00e9.html?q=caf\u00e9&amp;p=\u20ac#\u00e9",
         "caf%C3%A9.html?q=caf%C3%A9&p=%E2%82%AC#%C3%A9"},
        {"UTF-16", "utf-16le", false, "a?q=\u00e9", "a?q=%C3%A9"},
        {"a map without a page charset", "", false, "a?q=\u00e9", "a?q=%C3%A9"},
        // Browsers read the ISO-8859-1 label as windows-1252.
        {"ISO-8859-1", "iso-8859-1", false, "caf\u00e9?q=caf\u00e9\u0080\u0096\u0101",
         "caf%C3%A9?q=caf%E9%80%96%26%23257%3B"},
        {"ISO-8859-1, a typed euro sign", "iso-8859-1", false, "a?q=\u20ac", "a?q=%80", false},
        // The map's bytes are the page's: in the query they are sent as
        // they are; a reference reads alike in every charset, and is sent
        // so. Letters of the path imported come in as references.
        {"undeclared", "iso-8859-1", true, "a?q=\u00f4\u00ee&amp;t=&#233;&#1092;",
         "a?q=%F4%EE&t=%26%23233%3B%26%231092%3B"},
        {"undeclared, a path", "iso-8859-1", true, "\u00f4\u00ee?q=\u00f4", "%C3%B4%C3%AE?q=%F4", false},
        // Sent as from a page that declares the charset, and imported as
        // into its map: the letters come back as letters (Save writes them
        // into the page as references).
        {"windows-1251, detected", "windows-1251", false, "&#1092;?q=\u0447&amp;t=&#1095;",
         "%D1%84?q=%F7&t=%F7", false, true},
        {"windows-1251, detected, letters", "windows-1251", false, "\u0444?q=\u0447", "%D1%84?q=%F7", true,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc->page.mapEncoding = QString::fromLatin1(c.charset);
        doc->page.charsetUndeclared = c.undeclared;
        doc->page.charsetDetected = c.detected;
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(mapFiles::linkUrl(link, &doc->page), QString::fromLatin1(c.url));

        doc->attributes = {area("rect", "1,2,3,4", c.link)};
        doc->defaultAttributes.clear();
        const QString file = sitePath("query.conf");
        ASSERT_TRUE(exportAs(Format::CERN, file));
        EXPECT_EQ(readFile(file), header(Format::CERN) + "rectangle (1,2) (3,4) " + c.url + "\n");
        doc->attributes.clear();
        ASSERT_TRUE(importFrom(Format::CERN, file));
        ASSERT_EQ(doc->attributes.size(), 1);
        const QString back = doc->attributes[0].value(u"HREF");
        if (c.back) {
            EXPECT_EQ(back, link);
        }
        // Whatever the link's form, it leads where the file does.
        EXPECT_EQ(mapFiles::linkUrl(back, &doc->page), QString::fromLatin1(c.url)) << back.toStdString();
    }
}

// A Romanian page in windows-1250 and a Lithuanian one in windows-1257
// that declare no charset, which uchardet takes for ISO-8859-16 and
// ISO-8859-13, are read in the charset browsers name for them: their
// letters show as they are, and letters typed into a link's query go into
// the exported file as browsers send them from the page, %XX of that
// charset's bytes ("„" and "“" in windows-1257's, not ISO-8859-13's A5 and
// B4).
TEST_F(MapFiles, TypedQueriesOfRomanianAndBalticPagesGoAsBrowsersSendThem)
{
    const struct {
        const undeclaredpages::Sample &sample;
        const char *url;
    } cases[] = {
        {undeclaredpages::kSamples[5], "hart%C4%83.html?q=%DEar%E3"},
        {undeclaredpages::kSamples[6], "%C5%BEem%C4%97lapis.html?q=%84%DEalgiris%93"},
    };
    for (const auto &c : cases) {
        const undeclaredpages::Sample &s = c.sample;
        SCOPED_TRACE(s.what);
        const QString page = sitePath("page.html");
        ASSERT_TRUE(writeFile(page, undeclaredpages::page(s).replace("pic.png", "img/pic.png")));
        pageOpening::ChosenMap chosen;
        chosen.page = page;
        chosen.map = htmlModule::getMapsFromFile(page).maps.first();
        pageOpening::takeOrigin(*doc, chosen);
        ASSERT_TRUE(pageOpening::readAreas(*doc, settings(), chosen, false, nullptr));
        EXPECT_EQ(doc->page.mapEncoding, QString::fromLatin1(s.detected));
        EXPECT_TRUE(doc->page.charsetDetected);
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromUtf16(s.alt));

        // Typed at the end of the link, as the palette's field takes it.
        doc->selectedItems = {0};
        const QString href = doc->attributes[0].value(u"HREF");
        paletteedit::setValue(*doc, paletteedit::targetsOf(*doc), QStringLiteral("HREF"),
                              paletteedit::typedText(*doc, QStringLiteral("HREF"), href,
                                                     href + QStringLiteral("?q=") + QString::fromUtf16(s.typed)));
        const QString cern = sitePath("typed.conf"), ncsa = sitePath("typed.map");
        ASSERT_TRUE(exportAs(Format::CERN, cern));
        ASSERT_TRUE(exportAs(Format::NCSA, ncsa));
        EXPECT_EQ(readFile(cern), header(Format::CERN) + "rectangle (50,50) (250,200) " + c.url + "\n");
        EXPECT_EQ(readFile(ncsa), header(Format::NCSA) + "rect " + c.url + " 50,50 250,200\n");
    }
}

TEST_F(MapFiles, ImportPutsTheFilesAreasInFrontSelectedAsOneUndoStep)
{
    const DocState before(*doc);
    const QString file = sitePath("extra.map");
    ASSERT_TRUE(writeFile(file, "# Format: NCSA\n"
                                "default /elsewhere.html\n"
                                "rect /r.html 300,10 320,20\n"      // right of the picture: pulled back
                                "point /p1.html 20,30\r\n"
                                "poly /poly.html 1,1 9,1 5,5\r"
                                "point /p2.html 40,50\n"));
    ASSERT_TRUE(importFrom(Format::NCSA, file));

    ASSERT_EQ(files.fake.requests.size(), 1);
    const seams::FileRequest &r = files.fake.requests.first();
    EXPECT_EQ(r.title, QStringLiteral("Import"));
    EXPECT_EQ(r.prompt, QStringLiteral("Select a map to import."));
    EXPECT_EQ(r.buttonCaption, QStringLiteral("Open"));
    EXPECT_EQ(r.fileTypes, QStringList{QStringLiteral("text/ncsa")});
    EXPECT_TRUE(r.startFolder.isEmpty());
    EXPECT_EQ(palette, (QList<bool>{false, true}));
    // One notice, however many points.
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(), kPoints);

    const QList<CaseDict> imported = {
        CaseDict{{"SHAPE", "rect"}, {"COORDS", "0,10,20,20"}, {"HREF", "/r.html"}},
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "20,30,5"}, {"HREF", "/p1.html"}},
        CaseDict{{"SHAPE", "poly"}, {"COORDS", "1,1,9,1,5,5"}, {"HREF", "/poly.html"}},
        CaseDict{{"SHAPE", "circle"}, {"COORDS", "40,50,5"}, {"HREF", "/p2.html"}},
    };
    EXPECT_EQ(doc->attributes, imported + before.areas);
    EXPECT_EQ(doc->selectedItems, QList<int>({0, 1, 2, 3}));
    EXPECT_EQ(doc->defaultAttributes, before.defaults);
    EXPECT_TRUE(doc->winModified);
    EXPECT_TRUE(doc->winUC.enabled);
    EXPECT_EQ(doc->winUC.undoRedoWhat, QStringLiteral("Import"));

    doc->winUC.undo();
    EXPECT_EQ(doc->attributes, before.areas);
    EXPECT_EQ(doc->selectedItems, before.selection);
    EXPECT_EQ(doc->defaultAttributes, before.defaults);

    // Into an empty document: everything it then has is selected.
    doc->attributes.clear();
    doc->selectedItems.clear();
    ASSERT_TRUE(importFrom(Format::CERN, QStringLiteral(ZENTAR_TEST_DATA "/mapfiles/foreign.conf")));
    EXPECT_EQ(doc->attributes,
              (QList<CaseDict>{
                  CaseDict{{"SHAPE", "rect"}, {"COORDS", "10,10,60,40"}, {"HREF", "/rect.html"}},
                  CaseDict{{"SHAPE", "circle"}, {"COORDS", "100,50,20"}, {"HREF", "/circle.html"}},
                  CaseDict{{"SHAPE", "poly"}, {"COORDS", "140,10,190,10,190,60,140,10"}, {"HREF", "/poly.html"}},
              }));
    EXPECT_EQ(doc->selectedItems, QList<int>({0, 1, 2}));
    // A CERN file's points are no areas, and no notice comes.
    EXPECT_EQ(alerts.fake.shown.size(), 1);
}

TEST_F(MapFiles, ImportTakesEachURLAsItStandsWhateverTheMapsCharset)
{
    // A file holds URLs: what looks like a reference there is part of the
    // URL, whether the map has a charset or reads entities by name.
    const QString file = sitePath("entities.conf");
    ASSERT_TRUE(writeFile(file, "rect 1 2 3 4 caf&eacute;.html?q=&lt;b&gt;\nrect 1 2 3 4 caf\xc3\xa9.html\n"
                                "rect 1 2 3 4 \xd1\x84.html?q=\xd1\x84\n"));
    // Into a page of undeclared charset, whose map holds its bytes as
    // ISO-8859-1 reads them, a letter of ISO-8859-1 goes as a reference;
    // into one read in the charset detected for it, letters come as into a
    // page that declares the charset (Save writes them as references).
    const struct {
        const char *charset;
        bool undeclared, detected;
        QString letter, cyrillic;
    } cases[] = {
        {"iso-8859-1", false, false, QStringLiteral("café.html"), QStringLiteral("ф.html?q=ф")},
        {"", false, false, QStringLiteral("café.html"), QStringLiteral("ф.html?q=ф")},
        {"iso-8859-1", true, false, QStringLiteral("caf&#233;.html"), QStringLiteral("ф.html?q=ф")},
        {"windows-1251", false, false, QStringLiteral("café.html"), QStringLiteral("ф.html?q=ф")},
        {"windows-1251", false, true, QStringLiteral("café.html"), QStringLiteral("ф.html?q=ф")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.charset) + (c.undeclared ? " undeclared" : "") + (c.detected ? " detected" : ""));
        doc->page.mapEncoding = QString::fromLatin1(c.charset);
        doc->page.charsetUndeclared = c.undeclared;
        doc->page.charsetDetected = c.detected;
        doc->attributes.clear();
        ASSERT_TRUE(importFrom(Format::CERN, file));
        ASSERT_EQ(doc->attributes.size(), 3);
        EXPECT_EQ(doc->attributes[0].value(u"HREF"), QStringLiteral("caf&amp;eacute;.html?q=&amp;lt;b&amp;gt;"));
        EXPECT_EQ(doc->attributes[1].value(u"HREF"), c.letter);
        EXPECT_EQ(doc->attributes[2].value(u"HREF"), c.cyrillic);
    }
}

TEST_F(MapFiles, TheExtensionTestIgnoresLetterCaseAndANameWithoutADotIsItsOwnExtension)
{
    struct Case {
        Format format;
        const char *name;
        bool accepted;
    } cases[] = {
        {Format::CERN, "MAP.CONF", true},
        {Format::CERN, "nav.Conf", true},
        {Format::CERN, "conf", true},
        {Format::CERN, "nav.map", false},
        {Format::CERN, "nav.conf.txt", false},
        {Format::CERN, "nav", false},
        {Format::NCSA, "map", true},
        {Format::NCSA, "nav.MAP", true},
        {Format::NCSA, "nav.conf", false},
        {Format::NCSA, "nav.map.bak", false},
        {Format::NCSA, "nav.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = sitePath(c.name);
        ASSERT_TRUE(writeFile(file, c.format == Format::CERN ? "rect 1 2 3 4 x\n" : "rect x 1,2 3,4\n"));
        alerts.fake.shown.clear();
        fill(*doc);
        const DocState before(*doc);
        EXPECT_EQ(importFrom(c.format, file), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
            EXPECT_EQ(doc->attributes.size(), before.areas.size() + 1);
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(),
                      cantOpen(file, c.format == Format::CERN
                                         ? QStringLiteral("CERN-maps should end with the .conf-extension.")
                                         : QStringLiteral("NCSA-maps should end with the .map-extension.")));
            EXPECT_EQ(DocState(*doc), before);
        }
        ASSERT_TRUE(QFile::remove(file));
    }
}

TEST_F(MapFiles, ARefusedImportLeavesTheDocumentAndItsUndoStep)
{
    struct Case {
        const char *what;
        const char *answer;   // "" cancels
        std::function<void(MapFiles &)> prepare;
        QString reason;       // after the file's name
    } cases[] = {
        {"cancel", "", {}, QString()},
        {"a file that is not there", "gone.conf", {}, QStringLiteral("The file does not exist.")},
        {"a folder", "folder.conf", [](MapFiles &t) { QDir(t.site).mkpath(QStringLiteral("folder.conf")); },
         kLocked},
        {"an empty file", "empty.conf", [](MapFiles &t) { writeFile(t.sitePath("empty.conf"), ""); }, kNoCode},
        {"comments and a default line", "comments.conf",
         [](MapFiles &t) {
             writeFile(t.sitePath("comments.conf"), "# Created using Zentar 1.0.0\r\n# Format: CERN\r\n"
                                                    "default /index.html\r\npoint (1,2) x.html\r\n");
         },
         kNoCode},
        {"lines with too few fields", "few.conf",
         [](MapFiles &t) { writeFile(t.sitePath("few.conf"), "rect 1 2 3 4\ncircle 1 2 3\npoly 1 2 3 4\n"); },
         kNoCode},
        // Beyond the bounds of a map file: refused before any area is made.
        {"a link longer than a line may be", "long.conf",
         [](MapFiles &t) {
             writeFile(t.sitePath("long.conf"),
                       "rect 1 2 3 4 a.html\nrect 1 2 3 4 " + QByteArray(mapFiles::kMaxLineBytes, 'x') + "\n");
         },
         QStringLiteral("A line of the file is longer than 1,000,000 bytes.")},
        {"a polygon longer than a line may be, without a line end", "poly.conf",
         [](MapFiles &t) {
             QByteArray line = "polygon";
             while (line.size() <= mapFiles::kMaxLineBytes)
                 line += " (123,456)";
             writeFile(t.sitePath("poly.conf"), line + " a.html");
         },
         QStringLiteral("A line of the file is longer than 1,000,000 bytes.")},
        {"more areas than a map may have", "many.conf",
         [](MapFiles &t) {
             QByteArray lines;
             for (int i = 0; i <= mapFiles::kMaxAreas; ++i)
                 lines += "rect 1 2 3 4 a\n";
             writeFile(t.sitePath("many.conf"), lines);
         },
         QStringLiteral("The file holds more than 100,000 areas.")},
        {"a file larger than a map may be", "huge.conf",
         [](MapFiles &t) {
             // Sparse: it takes no room on the disk.
             QFile f(t.sitePath("huge.conf"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("rect 1 2 3 4 a.html\n");
             ASSERT_TRUE(f.resize(mapFiles::kMaxFileBytes + 1));
         },
         QStringLiteral("The file is larger than 16 MB.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        palette.clear();
        if (c.prepare)
            c.prepare(*this);
        const DocState before(*doc);
        EXPECT_FALSE(importFrom(Format::CERN, *c.answer ? sitePath(c.answer) : QString()));
        EXPECT_EQ(palette, (QList<bool>{false, true}));
        EXPECT_EQ(DocState(*doc), before);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(), cantOpen(sitePath(c.answer), c.reason));
        }
    }
}

} // namespace
