// Maps in a page and the place after its BODY tag.

#include "mapcode/mapsinpage.h"
#include "platform/charset.h"
#include "scan_helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace htmlModule;
using namespace scantest;

namespace {

// Runs getMapsFromFile and findBodyTagInFile on whole pages, written to temporary files or kept as
// fixtures, and compares what they report with tables of expected rows. A map record places its
// map by "start" and "stop", byte positions that count from 1 and include both ends, and several
// tests cut or replace exactly those bytes as Save does. The status is checked before the records
// are looked at, and SCOPED_TRACE names the row that failed. The tests for UTF-16 and UTF-32 share
// kWideCharsets and inCharset, which build a page from a byte-order mark and encoded text, so that
// expected positions follow from the sizes of the encoded pieces.
QStringList recordsOf(const QByteArray &page)
{
    TempPage p(page);
    const MapsResult r = getMapsFromFile(p.path());
    // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, so it compiles only
    // in a function that returns void.
    EXPECT_TRUE(r.status.ok());
    QStringList out;
    for (const CaseDict &m : r.maps)
        out << recordText(m);
    return out;
}

TEST(GetMapsFromFile, SmallestMapGivesByteRangeAndEmptyCode)
{
    // The start tag takes 14 bytes and the end tag 6, so the map runs from byte 1 to byte 20.
    // Without a picture or a declaration the other fields are present but empty, and nameAttr
    // comes after the thirteen fixed keys.
    EXPECT_EQ(lines(recordsOf("<MAP NAME=\"a\"></MAP>")),
              lines({"name=\"a\" start=\"1\" encoding=\"\" lang=\"html\" mapcode=\"\" code=\"\" "
                     "stop=\"20\" src=\"\" height=\"\" width=\"\" undeclared=\"\" detected=\"\" content=\"\" nameAttr=\"a\""}));
}

// A record's "content" says where the bytes between its map's tags lie:
// what the map holds besides its areas (text, links, comments, other tags,
// white space), in page order. Markup in a comment is text there, and a MAP
// or IMG tag inside a map is content. Positions count bytes.
TEST(GetMapsFromFile, ContentIsWhereTheBytesBetweenAMapsTagsLie)
{
    // The U+FEFF at the front becomes the bytes FF FE, the mark by which the page is known as
    // UTF-16. The run expected for the letter is then two bytes long, FC 00, and not one.
    const QByteArray utf16 = Charset::forName(QStringLiteral("utf-16le"))
                                 .encode(QStringLiteral("\ufeff<map name=a><area href=1>\u00fc</map>"));
    // A trace of the row with white space and text: the MAP tag takes bytes 1 to 12, so the line
    // end and blank are 13 to 14. The first area is 15 to 27, "Home | " is 28 to 34, the second
    // area 35 to 47, and the last line end 48. That makes three runs, split by the areas.
    const struct {
        const char *what;
        QByteArray page;
        QList<QByteArray> runs;  // the bytes of each run
    } cases[] = {
        {"areas side by side hold nothing", "<map name=a><area href=1><AREA HREF=2></map><map name=b></map>", {}},
        {"the text links of an accessible map, and a comment",
         "<img src=\"i.png\" usemap=\"#m\"><map name=\"m\"><area href=\"a.html\">\n<p>Links: <a href=\"a.html\">A</a>"
         "</p><!-- keep me -->\n</map>",
         {"\n<p>Links: <a href=\"a.html\">A</a></p><!-- keep me -->\n"}},
        {"white space and text between the tags",
         "<map name=a>\n <area href=1>Home | <area href=2>\n</map >", {"\n ", "Home | ", "\n"}},
        {"a comment that holds an area and an end tag",
         "<map name=a><!-- <area href=x></map> --><area href=1></map>", {"<!-- <area href=x></map> -->"}},
        {"a MAP and an IMG tag inside a map", "<map name=a><img src=x usemap=#a><map name=b><area href=1>t</map>",
         {"<img src=x usemap=#a><map name=b>", "t"}},
        {"a UTF-16 page", utf16, {Charset::forName(QStringLiteral("utf-16le")).encode(QStringLiteral("\u00fc"))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempPage p(c.page);
        const MapsResult r = getMapsFromFile(p.path());
        ASSERT_TRUE(r.status.ok());
        // Fatal, because the record at index 0 is read next. Only the first map of a page is
        // compared; the second one in the first row is there to show that it adds nothing to the
        // first.
        ASSERT_FALSE(r.maps.isEmpty());
        const QString content = r.maps.at(0).value(u"content");
        // A map that holds nothing besides its areas must give a null string, not an empty one, so
        // a caller can tell by isNull alone.
        EXPECT_EQ(content.isNull(), c.runs.isEmpty());
        QList<QByteArray> runs;
        // Both ends of a run belong to it, hence the + 1 in the length: a run from 13 to 14 is two
        // bytes. The bytes are taken from the page itself and not from decoded text, which is what
        // makes the UTF-16 row meaningful.
        for (const textpos::ByteRun &run : contentRuns(content))
            runs << c.page.mid(textpos::toIndex(run.first), run.last - run.first + 1);
        EXPECT_EQ(runs, c.runs);
        // Writing the parsed runs out again must give the same text, so contentRuns and
        // contentText have to change together.
        EXPECT_EQ(contentText(contentRuns(content)), content);
    }
}

TEST(GetMapsFromFile, RecordsTable)
{
    // A row reads name|mapcode|code|src|width|height, so "M|||one|10|5" is a map M without other
    // attributes or areas, whose picture is "one", 10 wide and 5 high. A TAB stands for an
    // attribute written without a value, as in "ID=" followed by a TAB for a bare id, while
    // nothing after the "=" stands for an empty value.
    struct Case {
        const char *what;
        QByteArray page;
        // Only the keys of interest: name, mapcode, code, src, width, height;
        // then the MAP tag's NAME where it is not the name, and its ID.
        QStringList expected;
    } cases[] = {
        {"the map is named by what its IMG finds it by; other MAP attributes become mapcode in their case",
         "<map class=x name=\"n\" id=\"i\" Title='a \"b\"'></map><img src=p.gif usemap=\"#i\">",
         {"i| class=\"x\" Title='a \"b\"'||p.gif|| NAME=n ID=i"}},
        {"without a picture a map is named by its NAME, else by its ID",
         "<map name=\"x\" id=\"m\"></map><map id=\"only\"></map><img src=p usemap=\"#other\">",
         {"x||||| ID=m", "only||||| ID=only"}},
        {"an empty or value-less NAME or ID names nothing, and finds no picture",
         "<img src=a usemap=\"#\t\"><img src=b usemap=\"#m\"><map name=\"m\" id></map><map name=\"n\" id=\"\"></map>"
         "<map name id=\"i\"></map><map name=\"\" id=\"j\"></map><map name=\"\" id></map>",
         {"m|||b|| ID=\t", "n||||| ID=", "i||||| NAME=\t ID=i", "j||||| NAME= ID=j", "||||| ID=\t"}},
        {"no name: no USEMAP names the map, not even \"#\"",
         "<MAP X=1></MAP><IMG SRC=a USEMAP=\"#x\"><IMG SRC=b USEMAP=#>", {"| X=\"1\"||||"}},
        {"areas in lower case, value-less, XHTML close, no blanks between",
         "<map name=m><area shape=rect nohref coords=\"1,2,3,4\"><area alt='say \"hi\"' /></map>",
         {"m||<AREA shape=\"rect\" nohref coords=\"1,2,3,4\"><AREA alt='say \"hi\"' />|||"}},
        {"IMG after or before the map; the first IMG of two wins; case of USEMAP counts",
         "<IMG SRC=one USEMAP=#M WIDTH=10 HEIGHT=5><MAP NAME=m></MAP><MAP NAME=M></MAP>"
         "<IMG SRC=two USEMAP=#M>",
         {"m|||||", "M|||one|10|5"}},
        {"percent sizes are dropped; value-less size gives TAB",
         "<MAP NAME=p></MAP><IMG SRC=s USEMAP=#p WIDTH=50% HEIGHT>", {"p|||s||\t"}},
        {"a USEMAP names what follows its first \"#\", as browsers read it",
         "<MAP NAME=p></MAP><IMG SRC=s USEMAP=page.html#p><MAP NAME=\"q#r\"></MAP><IMG SRC=t USEMAP=\" #q#r\">",
         {"p|||s||", "q#r|||t||"}},
        {"a map without </MAP> is dropped; a second MAP inside joins the first",
         "<MAP NAME=a><AREA A=1><MAP NAME=b><AREA B=2></MAP><AREA C=3></MAP><MAP NAME=c><AREA D=4>",
         {"a||<AREA A=\"1\"><AREA B=\"2\">|||"}},
        {"a bare MAP start tag is not seen; an end tag with a blank before its > ends a map",
         "<MAP><AREA A=1></MAP ><MAP NAME=z><AREA Z=1></MAP\n><MAP NAME=y><AREA Y=1></MAP>",
         {"z||<AREA Z=\"1\">|||", "y||<AREA Y=\"1\">|||"}},
        {"names are kept as written and match their USEMAP exactly",
         "<MAP NAME=\"my map\"></MAP><IMG SRC=s USEMAP=\"#my map\">"
         "<MAP NAME=\"m \"></MAP><IMG SRC=t USEMAP=\"#m\"><MAP NAME=\"1&amp;2\"></MAP><IMG SRC=u USEMAP=\"#1&2\">",
         {"my map|||s||", "m |||||", "1&amp;2|||u||"}},
        {"names beyond ASCII stay as written and find their IMG",
         "<img src=a usemap=\"#\u00dcbersicht\"><map name=\"\u00dcbersicht\"></map>"
         "<map name=\"\u5730\u56f3\"></map><img src=b usemap=\"#\u5730\u56f3\">",
         {"\u00dcbersicht|||a||", "\u5730\u56f3|||b||"}},
        {"a name and a USEMAP match by the characters their references stand for",
         "<map name=\"&Uuml;bersicht\"></map><img src=c usemap=\"#\u00dcbersicht\">"
         "<img src=d usemap=\"#&#22320;&#x56f3;\"><map id=\"\u5730\u56f3\"></map>",
         {"&Uuml;bersicht|||c||", "\u5730\u56f3|||d|| ID=\u5730\u56f3"}},
        {"a map that has an ID and a NAME is found by either, by the IMG that comes first, and named so",
         "<img src=a usemap=\"#n\"><map id=\"i\" name=\"n\"></map><img src=b usemap=\"#i\">"
         "<map id=\"j\" name=\"k\"></map><img src=c usemap=\"#j\"><img src=d usemap=\"#k\">"
         "<map id=\"x\" name=\"y\"></map><img src=e usemap=\"#y\">"
         "<img src=f usemap=\"#a&amp;b\"><map id=\"a&b\" name=\"a&amp;b\"></map>",
         {"n|||a|| ID=i", "j|||c|| NAME=k ID=j", "y|||e|| ID=x", "a&amp;b|||f|| ID=a&b"}},
        {"the name after the \"#\" only is the map's, exactly",
         "<map name=\"\u00dcbersicht!\"></map><map name=\"\u00dcbersicht\"></map><map name=\"\u00dcbersicht \"></map>"
         "<img src=p usemap=\"#\u00dcbersicht\">",
         {"\u00dcbersicht!|||||", "\u00dcbersicht|||p||", "\u00dcbersicht |||||"}},
        {"references as HTML reads them: windows-1252 letters, U+FFFD, legacy names without \";\"",
         "<img src=a usemap=\"#a\u2013b\"><map name=\"a&#150;b\"></map>"
         "<map name=\"&#xD800;&#0\"></map><img src=b usemap=\"#\ufffd&#xfffd;\">"
         "<map name=\"&Auml\"></map><img src=c usemap=\"#\u00c4\">"
         "<map name=\"&Aumlx\"></map><img src=d usemap=\"#\u00c4x\">",
         {"a&#150;b|||a||", "&#xD800;&#0|||b||", "&Auml|||c||", "&Aumlx|||||"}},
        {"of two attributes of one name the first counts, and a stray = starts one that is left out",
         "<map name=\"m\" title=\"t\" = TITLE=\"u\" NAME=\"x\" =id=y></map>"
         "<img src=a usemap=\"#x\" usemap=\"#m\"><img src=b usemap=\"#m\" = usemap=\"#x\">",
         {"m| title=\"t\"||b||"}},
        {"a CR LF or a lone CR in a name matches an LF in a USEMAP; a CR by reference none",
         "<map name=\"a\r\nb\"></map><img src=c usemap=\"#a\nb\"><map id=\"d\re\"></map><img src=f usemap=\"#d\r\ne\">"
         "<map name=\"g&#13;h\"></map><img src=i usemap=\"#g\rh\"><img src=j usemap=\"#g\nh\">",
         {"a\r\nb|||c||", "d\re|||f|| ID=d\re", "g&#13;h|||||"}},
        {"two maps of one name share the first IMG",
         "<MAP NAME=d></MAP><MAP NAME=d></MAP><IMG SRC=x USEMAP=#d>", {"d|||x||", "d|||x||"}},
        {"a map spelled in a script, a style or a comment is no map",
         "<script>var s = '<map name=\"fake\">';</script><style>/* <map name=\"x\"> */</style>"
         "<!-- <map name=\"y\"><area y=1></map> --><script>s = \"<map name=\\\"f\\\"><area f=1></map>\"</script>"
         "<map name=\"real\"><area href=\"a.html\"></map>",
         {"real||<AREA href=\"a.html\">|||"}},
        {"a map or picture in a TEXTAREA, TITLE, XMP, IFRAME, NOEMBED or NOFRAMES is none",
         "<title><map name=t></map></title><textarea><map name=\"fake\"><area f=1></map></textarea>"
         "<XMP><img src=x usemap=#real></xmp><iframe><map name=i></map></iframe><noframes><map name=nf>"
         "</map></noframes><map name=\"real\"><noembed><area n=1></noembed><area href=\"a.html\"></map>",
         {"real||<AREA href=\"a.html\">|||"}},
        {"a < before anything but an ASCII letter, !, / or ? is text: every area stays in its map",
         "<map name=\"a\"><area href=\"a.html\">back <- <area shape=\"circle\" href=\"b.html\"></map>"
         "<map name=\"b\"><area href=\"a.html\">caf\xc3\xa9 <\xc3\xa9 <area href=\"b.html\"></map>"
         "<map name=\"c\"><area href=\"a.html\">(<) <area href=\"b.html\"></map>",
         {"a||<AREA href=\"a.html\"><AREA shape=\"circle\" href=\"b.html\">|||",
          "b||<AREA href=\"a.html\"><AREA href=\"b.html\">|||", "c||<AREA href=\"a.html\"><AREA href=\"b.html\">|||"}},
        {"a picture right after \"a <= b\" is found",
         "<p>if a <= b <img src=\"pic.png\" usemap=\"#m\"></p><map name=\"m\"><area href=\"a.html\"></map>",
         {"m||<AREA href=\"a.html\">|pic.png||"}},
        {"no maps at all", "<html><body><p>nothing</p></body></html>", {}},
        {"empty page", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempPage p(c.page);
        const MapsResult r = getMapsFromFile(p.path());
        ASSERT_TRUE(r.status.ok());
        QStringList got;
        for (const CaseDict &m : r.maps) {
            // A map whose MAP tag has a NAME or an ID says so.
            QStringList keys{"name", "start", "encoding", "lang", "mapcode", "code", "stop",
                             "src",  "height", "width", "undeclared", "detected", "content"};
            // The width comes before the height here, though the record's own keys have the height
            // first. The expected rows depend on this order.
            QString row = QStringList{m.value(u"name"), m.value(u"mapcode"), m.value(u"code"),
                                      m.value(u"src"), m.value(u"width"), m.value(u"height")}
                              .join(u'|');
            // Asks for the key and not for a non-empty value: a tag with name="" has the key with
            // an empty value, and that differs from a tag without a NAME.
            if (m.hasKey(u"nameAttr")) {
                keys << QStringLiteral("nameAttr");
                // Printed only where it differs from the map's name. With name="" and id="j" the
                // map is called j, so the row gets " NAME=" with nothing after it; with name=""
                // and a bare id the name is empty too, so nothing is added.
                if (m.value(u"nameAttr") != m.value(u"name"))
                    row += QStringLiteral(" NAME=") + m.value(u"nameAttr");
            }
            // Unlike the NAME, the ID is printed even where it is the map's name: a map with just
            // id="only" gives "only||||| ID=only".
            if (m.hasKey(u"idAttr")) {
                keys << QStringLiteral("idAttr");
                row += QStringLiteral(" ID=") + m.value(u"idAttr");
            }
            // Compares the order of the keys as well as their presence. It also shows that these
            // pages give no further keys, such as the srcCut and codeCut that shortened values
            // bring.
            EXPECT_EQ(m.keys(), keys);
            got << row;
        }
        EXPECT_EQ(lines(got), lines(c.expected));
        // The records are built on demand: every way of asking gives the same.
        const QList<CaseDict> all = r.maps.toList();
        // Fatal, since the loop below indexes the list by positions that are counted in r.maps.
        ASSERT_EQ(all.size(), r.maps.size());
        for (qsizetype i = 0; i < r.maps.size(); ++i) {
            EXPECT_EQ(r.maps.at(i), all[i]);
            EXPECT_EQ(r.maps[i], all[i]);
            EXPECT_EQ(r.maps.name(i), all[i].value(u"name"));
        }
    }
}

// The fixtures hold bytes in several charsets, so this checks two things apart: the decoded
// fields, and the byte range, which is applied to the file as it lies on disk.
TEST(GetMapsFromFile, FixturePagesGiveByteRangesThatHoldTheMapCode)
{
    struct Case {
        const char *file;
        const char *encoding;
        const char *lang;
        // The tag's name comes out as AREA however the page spells it, while attribute names keep
        // the page's case, as the SHAPE and shape rows show.
        const char *code;
        const char *src;
    } cases[] = {
        {"latin1-meta.html", "iso-8859-1", "html",
         "<AREA shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"caf\u00e9\">", "pic.gif"},
        {"win1252-meta.html", "windows-1252", "html",
         "<AREA SHAPE=\"rect\" COORDS=\"0,0,9,9\" ALT=\"\u20ac 5\">", "p.gif"},
        {"utf8-meta-charset.html", "utf-8", "html",
         "<AREA shape=\"circle\" coords=\"10,10,5\" alt=\"Gr\u00fc\u00dfe\">", "x.png"},
        {"xhtml-decl.html", "UTF-8", "xhtml",
         "<AREA shape=\"rect\" coords=\"0,0,10,10\" href=\"\u00e9.html\" alt=\"\u00e9t\u00e9\" />",
         "x.gif"},
        {"crlf.html", "", "html",
         "<AREA shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"two lines\">", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = pagePath(c.file);
        QFile f(path);
        // Opened without QIODevice::Text. On Windows that flag would turn each CR LF into one
        // byte, and the positions after it would no longer fit the bytes read here.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const MapsResult r = getMapsFromFile(path);
        ASSERT_TRUE(r.status.ok());
        // Fatal, because the record at index 0 is used below; it also fails if a fixture gains a
        // second map.
        ASSERT_EQ(r.maps.size(), 1);
        const CaseDict &m = r.maps[0];
        EXPECT_EQ(m.value(u"encoding"), QString::fromLatin1(c.encoding));
        EXPECT_EQ(m.value(u"lang"), QString::fromLatin1(c.lang));
        EXPECT_EQ(m.value(u"code").toStdString(), std::string(c.code));
        EXPECT_EQ(m.value(u"src"), QString::fromLatin1(c.src));
        // What Save will cut out: exactly "<map ...>...</map>" in the file's bytes.
        const qint64 start = m.value(u"start").toLongLong();
        const qint64 stop = m.value(u"stop").toLongLong();
        // Positions count from 1 and QByteArray from 0, hence start - 1; stop is the last byte of
        // the map, hence the + 1. A start of 1 and a stop of 20 give mid(0, 20).
        const QByteArray cut = bytes.mid(start - 1, stop - start + 1);
        // The blank after "map" makes sure that the cut begins at a whole MAP start tag with
        // attributes. Lower-casing lets fixtures spell their tags either way, and the bytes are
        // printed on failure.
        EXPECT_TRUE(cut.toLower().startsWith("<map ")) << cut.constData();
        EXPECT_TRUE(cut.toLower().endsWith("</map>")) << cut.constData();
    }
}

// Without a byte-order mark, a page that declares UTF-16 or UTF-32 is in
// fact written in an ASCII-based charset (its declaration could not have been
// read otherwise); browsers read it as UTF-8, and so do we. A META naming
// UTF-16 decides, so a later one naming another charset changes nothing;
// UTF-32, a name browsers do not know, and an XML declaration, which a
// later META would outrank, are followed by none here.
TEST(GetMapsFromFile, PageDeclaringUtf16Or32IsReadAsUtf8)
{
    // If this second META had an effect, the UTF-8 text would be read one byte at a time: the two
    // bytes C3 9F of the sharp s would come out as two characters, and the name below would not
    // match.
    const char *const laterMeta = "<meta charset=\"iso-8859-1\">";
    struct Case {
        const char *declaration;
        const char *lang;
        const char *later;
    } cases[] = {
        {"<meta charset=\"utf-16le\">", "html", laterMeta},
        {"<META CHARSET=UTF-16BE>", "html", laterMeta},
        {"<meta charset='utf-16'>", "html", laterMeta},
        {"<meta charset=\"UTF-32\">", "html", ""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-16LE\">", "html", laterMeta},
        {"<meta http-equiv=\"content-type\" content=\"text/html;charset=utf-16be\">", "html", laterMeta},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-32le\">", "html", ""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ucs-2\">", "html", laterMeta},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "xhtml", ""},
        {"<?xml version=\"1.0\" encoding=\"utf-32be\"?>", "xhtml", ""},
    };
    // The literals are split after some escapes because a hex escape takes in every hex digit that
    // follows: "\x9fe" would be one escape too large for a char, while "\x9f" "e" is the byte and
    // then the letter.
    const QByteArray map = "<map name=\"Stra\xc3\x9f" "e\" title=\"Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93\">"
                           "<area shape=\"rect\" coords=\"1,2,3,4\" alt=\"caf\xc3\xa9 \xf0\x9f\x98\x80\">"
                           "</map>";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        // Non-ASCII text before the map, so characters and bytes part ways.
        const QByteArray page = QByteArray(c.declaration) + "<html><head>" + c.later
                                + "<title>\xc3\x9c" "ber</title>"
                                  "</head><body><p>\xc3\x84\xc3\x96 \xe2\x9c\x93 \xf0\x9f\x98\x80</p>\n"
                                + map
                                + "\n<img src=\"bild-\xc3\xbc.gif\" usemap=\"#Stra\xc3\x9f" "e\" width=\"40\" "
                                  "height=\"30\"></body></html>\n";
        TempPage p(page);
        const MapsResult r = getMapsFromFile(p.path());
        ASSERT_TRUE(r.status.ok());
        ASSERT_EQ(r.maps.size(), 1);
        const CaseDict &m = r.maps[0];
        EXPECT_EQ(m.value(u"name"), QString::fromUtf8("Stra\u00dfe"));
        // The record gives the charset the page was read in and not the one it declares: for
        // charset="utf-16le" it still says UTF-8.
        EXPECT_EQ(m.value(u"encoding"), QStringLiteral("UTF-8"));
        // An XML declaration still makes the page xhtml, even though the charset it names is not
        // followed.
        EXPECT_EQ(m.value(u"lang"), QString::fromLatin1(c.lang));
        // The attributes left over keep the blank in front of them, so they can be put straight
        // after the tag's other text. NAME is left out, as the record has it in fields of its own.
        EXPECT_EQ(m.value(u"mapcode"), QString::fromUtf8(" title=\"Gr\u00f6\u00dfe \u2713\""));
        EXPECT_EQ(m.value(u"code"), QString::fromUtf8("<AREA shape=\"rect\" coords=\"1,2,3,4\" "
                                                      "alt=\"caf\u00e9 \U0001F600\">"));
        EXPECT_EQ(m.value(u"src"), QString::fromUtf8("bild-\u00fc.gif"));
        EXPECT_EQ(m.value(u"width"), QStringLiteral("40"));
        EXPECT_EQ(m.value(u"height"), QStringLiteral("30"));
        // Save cuts exactly these bytes.
        const qint64 start = m.value(u"start").toLongLong();
        const qint64 stop = m.value(u"stop").toLongLong();
        // indexOf finds the byte offset, from 0. The text before the map has three two-byte
        // letters, a three-byte check mark and a four-byte emoji: 13 bytes, but 6 UTF-16 units. A
        // position counted in units would therefore fall 7 short and fail here.
        EXPECT_EQ(start, page.indexOf("<map") + 1);
        EXPECT_EQ(page.mid(start - 1, stop - start + 1), map);
    }
}

// A page in UTF-16 or UTF-32 says so with its byte-order mark; its markup
// is then not ASCII bytes at all, and only reading it in that charset finds
// the map. Positions stay byte positions in the file, so Save can cut the
// map's code out and put new code, in the page's charset, in its place.
struct WideCharset {
    const char *name;  // what "encoding" must say
    // The tests put these bytes in front themselves, and count their size apart from that of the
    // encoded text.
    QByteArray bom;
};

// The lengths are given because two of the marks hold zero bytes, and a QByteArray made from a
// plain char pointer ends at the first zero. The UTF-32LE mark would shrink to FF FE, which is the
// UTF-16LE mark, and the UTF-32BE mark would be empty.
const WideCharset kWideCharsets[] = {
    {"UTF-16LE", QByteArray("\xff\xfe", 2)},
    {"UTF-16BE", QByteArray("\xfe\xff", 2)},
    {"UTF-32LE", QByteArray("\xff\xfe\x00\x00", 4)},
    {"UTF-32BE", QByteArray("\x00\x00\xfe\xff", 4)},
};

// Used for expected positions as well as for page text, so the sizes come from the same encoder. A
// letter such as "b" takes 2 bytes in UTF-16 and 4 in UTF-32, while an emoji outside the BMP takes
// 4 in both.
QByteArray inCharset(const WideCharset &cs, const QString &text)
{
    return Charset::forName(QString::fromLatin1(cs.name)).encode(text);
}

// Reads 24 pages, four charsets with six kinds of head, and for each one checks the fields, then
// the byte range, then a replacement of the map followed by a second reading.
TEST(GetMapsFromFile, PageWithUtf16Or32ByteOrderMarkIsReadInThatCharset)
{
    // Non-ASCII text before the map (one character outside the BMP, which
    // UTF-16 writes as a surrogate pair) and inside it.
    const QString before = QString::fromUtf8(
        "<html><head><title>\u00dcber \u65e5\u672c</title></head><body>"
        "<p>\u00c4\u00d6 \u2713 \U0001F600</p>\n");
    const QString map = QString::fromUtf8(
        "<map name=\"Stra\u00dfe\" title=\"Gr\u00f6\u00dfe \u2713\">\n"
        "<area shape=\"rect\" coords=\"1,2,3,4\" alt=\"caf\u00e9 \U0001F600\">\n</map>");
    // The picture stands after the map, so its source and size can reach the record only once the
    // scan has gone past the map's end tag.
    const QString after = QString::fromUtf8(
        "\n<img src=\"bild-\u00fc.gif\" usemap=\"#Stra\u00dfe\" width=\"40\" height=\"30\"></body></html>\n");
    // What may stand in the page's head: none of it outranks the mark.
    struct Head {
        const char *what;
        // Stands right after the mark and before the page's own html tag, where a declaration
        // would have its best chance of being followed.
        const char *text;
        const char *lang;
    } heads[] = {
        {"no declaration", "", "html"},
        {"a META naming another charset",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">", "html"},
        {"a META charset naming UTF-8", "<meta charset=\"utf-8\">", "html"},
        {"a META naming UTF-16 without a byte order", "<meta charset=\"utf-16\">", "html"},
        {"an XML declaration naming another charset",
         "<?xml version=\"1.0\" encoding=\"iso-8859-2\"?>", "xhtml"},
        {"an XHTML namespace", "<html xmlns=\"http://www.w3.org/1999/xhtml\">", "xhtml"},
    };
    for (const WideCharset &cs : kWideCharsets) {
        for (const Head &h : heads) {
            SCOPED_TRACE(std::string(cs.name) + ", " + h.what);
            // What comes before the map is kept as one string, because its encoded size gives the
            // expected start and it must come back unchanged after the replacement.
            const QString lead = QString::fromLatin1(h.text) + before;
            const QByteArray page = cs.bom + inCharset(cs, lead + map + after);
            TempPage p(page);
            const MapsResult r = getMapsFromFile(p.path());
            ASSERT_TRUE(r.status.ok());
            ASSERT_EQ(r.maps.size(), 1);
            const CaseDict &m = r.maps[0];
            EXPECT_EQ(m.value(u"name"), QString::fromUtf8("Stra\u00dfe"));
            EXPECT_EQ(m.value(u"encoding"), QString::fromLatin1(cs.name));
            EXPECT_EQ(m.value(u"lang"), QString::fromLatin1(h.lang));
            EXPECT_EQ(m.value(u"mapcode"), QString::fromUtf8(" title=\"Gr\u00f6\u00dfe \u2713\""));
            EXPECT_EQ(m.value(u"code"), QString::fromUtf8("<AREA shape=\"rect\" coords=\"1,2,3,4\" "
                                                          "alt=\"caf\u00e9 \U0001F600\">"));
            EXPECT_EQ(m.value(u"src"), QString::fromUtf8("bild-\u00fc.gif"));
            EXPECT_EQ(m.value(u"width"), QStringLiteral("40"));
            EXPECT_EQ(m.value(u"height"), QStringLiteral("30"));

            // The bytes from start to stop are the map's code, whole
            // characters at both ends.
            const qint64 start = m.value(u"start").toLongLong();
            const qint64 stop = m.value(u"stop").toLongLong();
            // With no declaration the lead is 61 characters, or 62 UTF-16 units because of the
            // emoji. In UTF-16 the map then starts at 2 + 124 + 1 = 127, and in UTF-32 at 4 + 244
            // + 1 = 249.
            EXPECT_EQ(start, cs.bom.size() + inCharset(cs, lead).size() + 1);
            EXPECT_EQ(stop, start + inCharset(cs, map).size() - 1);
            // Built from the name in the record and not from the table, so this also checks that
            // "encoding" is a name Charset::forName takes, which code that writes the page back
            // relies on.
            const Charset charset = Charset::forName(m.value(u"encoding"));
            // A range that is off by a single byte would split the two-byte or four-byte units and
            // decode to other characters, so equality shows that both ends fall on whole
            // characters.
            EXPECT_EQ(charset.decode(page.mid(start - 1, stop - start + 1)), map);

            // Save puts new code in the page's charset in that place; the
            // page reads as before, with the new map.
            const QString newMap = QString::fromUtf8(
                "<map name=\"Stra\u00dfe\">\n<area shape=\"circle\" coords=\"5,5,5\" "
                "alt=\"\u00e9t\u00e9 \U0001F30D\">\n</map>");
            QByteArray saved = page;
            // The new code may be longer or shorter than the old, so the bytes behind the map
            // move; the next check shows that nothing on either side of it is altered.
            saved.replace(start - 1, stop - start + 1, charset.encode(newMap));
            EXPECT_EQ(saved, cs.bom + inCharset(cs, lead + newMap + after));
            TempPage again(saved);
            const MapsResult r2 = getMapsFromFile(again.path());
            ASSERT_EQ(r2.maps.size(), 1);
            EXPECT_EQ(r2.maps[0].value(u"code"),
                      QString::fromUtf8("<AREA shape=\"circle\" coords=\"5,5,5\" "
                                        "alt=\"\u00e9t\u00e9 \U0001F30D\">"));
            // Nothing in front of the map has changed, so the new map must start at the same byte.
            // Its stop is not compared, since the new code has another length.
            EXPECT_EQ(r2.maps[0].value(u"start").toLongLong(), start);
        }
    }
}

// A page with a value longer than the scan keeps gives its maps all the
// same: the picture whose SRC was that long has only its head, and says so;
// a map whose own tags lost a name or value says so; an IMG whose USEMAP was
// that long names no map; a long value anywhere else changes nothing.
TEST(GetMapsFromFile, PagesWithValuesTooLongToKeep)
{
    // One byte more than the scan keeps, so that this text alone takes a value over the bound
    // whatever stands around it.
    const QByteArray over(kMaxTagText + 1, 'v');
    const QByteArray data = "data:image/png;base64,";
    // A value that was cut keeps its first kCutHead characters, followed by an ellipsis. The data:
    // prefix is 22 of those characters, so kCutHead - 22 letters "v" follow it.
    const QString dataHead = QString::fromLatin1(data) + QString(kCutHead - data.size(), u'v') + u'\u2026';
    const QByteArray area = "<area href=a>";
    struct Case {
        const char *what;
        QByteArray page;
        QStringList expected;  // name|src|width|height|code, then the keys beyond the thirteen
    } cases[] = {
        {"a picture written into its IMG as a data: address",
         "<img src=\"" + data + over + "\" width=20 height=10 usemap=#m><map name=m>" + area + "</map>",
         {"m|" + dataHead + "|20|10|<AREA href=\"a\">|nameAttr=m srcCut=1"}},
        {"a long description and a long BODY attribute",
         "<meta name=description content=\"" + over + "\"><body onload='" + over
             + "'><img src=p.gif usemap=#m><map name=m>" + area + "</map>",
         {"m|p.gif|||<AREA href=\"a\">|nameAttr=m"}},
        {"a long MAP attribute, a long AREA value inside a map and outside any",
         "<area alt=" + over + "><map name=a>" + area + "</map><map name=b title=" + over
             + "></map><map name=c><area alt=\"" + over + "\"></map>",
         {"a||||<AREA href=\"a\">|nameAttr=a", "b|||||nameAttr=b codeCut=1",
          "c||||<AREA alt=\"" + QString(kCutHead, u'v') + u'\u2026' + "\">|nameAttr=c codeCut=1"}},
        {"an IMG whose USEMAP was cut names no map, not even one whose name was cut alike",
         "<img src=x.gif usemap=\"#" + over + "\"><map name=\"#" + over + "\"></map>",
         {u'#' + QString(kCutHead - 1, u'v') + u'\u2026' + "|||||nameAttr=#" + QString(kCutHead - 1, u'v') + u'\u2026'
              + " codeCut=1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempPage p(c.page);
        const MapsResult r = getMapsFromFile(p.path());
        ASSERT_TRUE(r.status.ok());
        QStringList got;
        for (const CaseDict &m : r.maps) {
            QStringList more;
            // The thirteen fixed keys have the indexes 0 to 12, so whatever a page adds begins at
            // 13. If a record gains a fixed key, this number and the key list in RecordsTable both
            // have to change.
            for (int i = 13; i < m.count(); ++i)
                more << m.keyAt(i) + u'=' + m.valueAt(i);
            // The order differs from that in RecordsTable: the code comes after the picture's
            // fields, and the extra keys stand last as key=value, parted by blanks.
            got << QStringList{m.value(u"name"), m.value(u"src"), m.value(u"width"), m.value(u"height"),
                               m.value(u"code"), more.join(u' ')}
                       .join(u'|');
        }
        EXPECT_EQ(lines(got), lines(c.expected));
        // The search for the BODY tag must cope with the same long values, one of which stands in
        // the BODY tag itself.
        EXPECT_TRUE(findBodyTagInFile(p.path()).status.ok());
    }
}

// The directory is new and empty, so the file cannot exist. The failure must show in the status
// and not merely as an empty list, which a page without maps gives too.
TEST(GetMapsFromFile, UnreadableFileIsATypedError)
{
    QTemporaryDir dir;
    const MapsResult r = getMapsFromFile(dir.filePath(QStringLiteral("gone.html")));
    EXPECT_EQ(r.status.error, ScanError::CannotOpen);
    EXPECT_TRUE(r.maps.isEmpty());
}

TEST(FindBodyTagInFile, Table)
{
    struct Case {
        const char *what;
        QByteArray page;
        // The position, from 1, of the first byte after the tag's ">", or 0 if there is no BODY
        // start tag. For "<BODY>" that is 6 + 1 = 7. In the row on bytes, 22 for the META, 4 for
        // two accented letters and 6 for the tag give 33; counted in characters it would be 31.
        qint64 pos;
        const char *encoding;
        const char *lang;
    } cases[] = {
        {"bare BODY at the start", "<BODY>", 7, "", "html"},
        {"the last of two", "<BODY><body class=\"a\">x", 23, "", "html"},
        {"> inside a quoted value", "<body onload=\"a>b\">", 20, "", "html"},
        {"BODY broken by a CR LF line end is found", "<BODY\r\nBGCOLOR=white>", 22, "", "html"},
        {"a BODY in a script or a comment is not the page's",
         "<body class=a><script>document.write('<body>')</script><!-- <BODY> -->", 15, "", "html"},
        {"a BODY in a TEXTAREA, TITLE, XMP, IFRAME, NOEMBED or NOFRAMES is not the page's",
         "<body class=a><textarea><body></textarea><title><BODY></title><xmp><body></xmp>"
         "<iframe><body></iframe><noembed><body></noembed><noframes><body></noframes>", 15, "", "html"},
        {"no BODY start tag: 0, and still the charset",
         "<meta charset=\"utf-8\"></BODY>", 0, "utf-8", "html"},
        {"bytes, not characters", "<meta charset=\"utf-8\">\xc3\xa9\xc3\xa9<BODY>", 33, "utf-8",
         "html"},
        {"XHTML restart: positions of the last reading",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><p>\xc3\xa9</p><body>", 54, "utf-8", "xhtml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempPage p(c.page);
        // The charset and language are compared even where the position is 0, so a page without a
        // BODY tag must still report them.
        const BodyRecord b = findBodyTagInFile(p.path());
        ASSERT_TRUE(b.status.ok());
        EXPECT_EQ(b.pos, c.pos);
        EXPECT_EQ(b.encoding, QString::fromLatin1(c.encoding));
        EXPECT_EQ(b.lang, QString::fromLatin1(c.lang));
    }
    // In UTF-16 and UTF-32 the place after the ">" is after all of its
    // bytes: the first byte of the next character.
    for (const WideCharset &cs : kWideCharsets) {
        SCOPED_TRACE(cs.name);
        // The META names UTF-8 although the page is in another charset, so this also shows that
        // the mark decides here.
        const QString head = QString::fromUtf8("<meta charset=\"utf-8\">\u00e9\U0001F600<body class=\"x\">");
        // Text follows the tag, so the position expected below is that of a real character and not
        // the end of the file.
        TempPage p(cs.bom + inCharset(cs, head + QStringLiteral("<p>text</p>")));
        const BodyRecord b = findBodyTagInFile(p.path());
        ASSERT_TRUE(b.status.ok());
        // The head is 40 characters, or 41 UTF-16 units. The position is thus 2 + 82 + 1 = 85 in
        // UTF-16 and 4 + 160 + 1 = 165 in UTF-32.
        EXPECT_EQ(b.pos, cs.bom.size() + inCharset(cs, head).size() + 1);
        EXPECT_EQ(b.encoding, QString::fromLatin1(cs.name));
        EXPECT_EQ(b.lang, QStringLiteral("html"));
    }
    QTemporaryDir dir;
    // A file that cannot be opened is told apart from a page without a BODY tag by its status, as
    // the latter reports success with position 0.
    EXPECT_EQ(findBodyTagInFile(dir.filePath(QStringLiteral("gone.html"))).status.error,
              ScanError::CannotOpen);
}

} // namespace
