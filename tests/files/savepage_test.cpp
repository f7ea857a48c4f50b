// File > Save into the page a map came from: the page written back byte for
// byte outside the map's stretch, in its own charset and line ends; the
// positions and state the document keeps for the next save; every refusal
// with its alert and nothing written; the compare-code, styled-text and
// name-changed sheets in their order and with their answers.

#include "files/comparecodewin.h"
#include "files/namechangedwin.h"
#include "files/pagereverting.h"
#include "files/pagesaving.h"
#include "files/revertwin.h"
#include "files/styledtextwin.h"
#include "files/mapfiles.h"
#include "mapcode/codegen.h"
#include "mapcode/editcode.h"
#include "mapcode/htmltext.h"
#include "model/keyboard.h"
#include "model/paletteedit.h"
#include "platform/charset.h"
#include "platform/showntext.h"
#include "saving_helpers.h"
#include "common/notices.h"
#include "common/undeclaredpages.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

const QString kHint = QStringLiteral(" Choose Copy Code to Clipboard from the File-menu instead.");
// The alert of a refused save of the page: its name and the reason.
QString refusal(const QString &page, const QString &reason)
{
    return "Could not save \"" + page + "\"\n\n" + reason + kHint;
}
QString changed(const QString &page)
{
    return refusal(page, QStringLiteral("The file has been changed since it was opened."));
}

QByteArray fixture(const char *name)
{
    return readBytes(QStringLiteral(ZENTAR_TEST_DATA "/pages/") + QLatin1String(name));
}

// The page with bytes start to stop (1-based, both included) replaced.
QByteArray spliced(const QByteArray &page, qint64 start, qint64 stop, const QByteArray &code)
{
    return page.left(start - 1) + code + page.mid(stop);
}

// The code Save writes for the one-area map of the charset tests after a
// nudge to the right: the rectangle at 51,50,251,200, its link and ALT in
// letters, in HTML or XHTML style.
QByteArray nudgedMapCode(bool xhtml, const QByteArray &letters)
{
    return xhtml ? "<map name=\"m\" id=\"m\"><area shape=\"rect\" coords=\"51,50,251,200\" href=\"" + letters
                       + ".html\" alt=\"" + letters + "\" /><area shape=\"default\" coords=\"0,0,400,300\" "
                         "nohref=\"nohref\" /></map>"
                 : "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"" + letters
                       + ".html\" ALT=\"" + letters + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" "
                         "NOHREF></MAP>";
}

// The map records of a page as the scanner finds them now.
QList<CaseDict> mapsOf(const QString &path)
{
    return htmlModule::getMapsFromFile(path).maps;
}

// The text a page's first map holds besides its areas, as a browser reads
// the page in cs: the characters of the bytes between the map's tags, in
// page order, without the white space at either end.
QString mapText(const QString &path, const Charset &cs)
{
    const QList<CaseDict> maps = mapsOf(path);
    if (maps.isEmpty())
        return QString();
    const std::vector<textpos::ByteRun> runs = htmlModule::contentRuns(maps[0].value(u"content"));
    std::vector<qint64> offsets;
    const QString text = cs.decode(readBytes(path), &offsets);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qint64 pos = textpos::toPos(qsizetype(offsets[size_t(i)]));
        if (std::any_of(runs.begin(), runs.end(), [pos](const auto &r) { return r.first <= pos && pos <= r.last; }))
            out += text[i];
    }
    while (!out.isEmpty() && htmlModule::isSpace(out.back()))
        out.chop(1);
    while (!out.isEmpty() && htmlModule::isSpace(out.front()))
        out.remove(0, 1);
    return out;
}

class SavePage : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        // The sheets have tests of their own below.
        settings->compareCode = false;
        settings->nameChangedWarning = false;
    }
    // Saves and checks that the page now holds code in place of the old
    // stretch, every other byte as it was, and that the document records
    // the new stretch, date and size, not modified.
    void expectSaved(MapDocument &doc, const QString &path, const QByteArray &code)
    {
        const QByteArray before = readBytes(path);
        const PageOrigin old = doc.page;
        ASSERT_TRUE(pageSaving::save(doc, *settings, false, nullptr));
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
        const QByteArray after = readBytes(path);
        EXPECT_EQ(after, spliced(before, old.originalStart, old.originalStop, code));
        EXPECT_EQ(doc.page.originalStart, old.originalStart);
        EXPECT_EQ(doc.page.originalStop, old.originalStart + code.size() - 1);
        EXPECT_EQ(doc.page.mapModificationDate, QFileInfo(path).lastModified());
        EXPECT_EQ(doc.page.pageSize, after.size());
        EXPECT_EQ(doc.page.originalMapName, doc.mapName);
        EXPECT_FALSE(doc.winModified);
        EXPECT_FALSE(doc.winUC.enabled);
        // A scan of the new page finds the map exactly there, its NAME or
        // ID the name as written, in the page's charset.
        bool found = false;
        const QString name = htmlModule::decodeReferences(doc.mapName);
        for (const CaseDict &m : mapsOf(path)) {
            if (htmlModule::decodeReferences(m.value(u"nameAttr")) == name
                || htmlModule::decodeReferences(m.value(u"idAttr")) == name) {
                found = true;
                EXPECT_EQ(m.value(u"start").toLongLong(), doc.page.originalStart);
                EXPECT_EQ(m.value(u"stop").toLongLong(), doc.page.originalStop);
            }
        }
        EXPECT_TRUE(found);
    }
    // The links, alternative texts and titles of a document's areas.
    static std::vector<std::string> iso2022JpValues(const MapDocument &doc)
    {
        std::vector<std::string> values;
        for (const CaseDict &area : doc.attributes) {
            for (const char16_t *key : {u"HREF", u"ALT", u"TITLE"})
                values.push_back(area.value(QStringView(key)).toStdString());
        }
        return values;
    }
    // The map of an ISO-2022-JP page, opened, nudged and saved: its areas
    // read as before, so does every byte after it, the page holds no U+FFFD,
    // and the map saved again unchanged, through the document or the page
    // opened anew, is written in the bytes of the first save.
    void expectIso2022JpMapSavedToFit(const QString &path)
    {
        const Charset cs = Charset::forName(QStringLiteral("iso-2022-jp"));
        // What a page's bytes from index from on read as, the page read
        // from its first byte.
        const auto readFrom = [&cs](const QByteArray &page, qint64 from) {
            std::vector<qint64> offsets;
            const QString text = cs.decode(page, &offsets);
            return text.sliced(std::lower_bound(offsets.begin(), offsets.end(), from) - offsets.begin()).toStdString();
        };
        const QByteArray page = readBytes(path);
        ASSERT_FALSE(cs.decode(page).contains(QChar(0xfffd))) << page.toStdString();
        auto doc = open(path);
        const std::vector<std::string> values = iso2022JpValues(*doc);
        const qint64 start = doc->page.originalStart;
        const std::string after = readFrom(page, doc->page.originalStop);

        ASSERT_TRUE(nudgeAllRight(*doc));
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        const QByteArray saved = readBytes(path);
        EXPECT_TRUE(saved.startsWith(page.left(start - 1)));
        EXPECT_EQ(readFrom(saved, doc->page.originalStop), after);
        EXPECT_FALSE(cs.decode(saved).contains(QChar(0xfffd))) << saved.toStdString();
        auto again = open(path);
        EXPECT_EQ(iso2022JpValues(*again), values);
        EXPECT_EQ(again->page.originalStart, start);
        EXPECT_EQ(again->page.originalStop, doc->page.originalStop);

        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
        again = open(path);
        ASSERT_TRUE(pageSaving::save(*again, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
    }
    // A page of before, the map real (named "real", one rectangle at
    // 50,50,250,200 linking to a.html, unless code says what other areas it
    // has) and a short end: the map opened is that one, where its bytes are;
    // nudged right and saved, the page holds the new code in place of
    // exactly the old.
    void expectRealMapNudgedAndSaved(const QByteArray &before, const QByteArray &real,
                                     QByteArray code = {})
    {
        const QByteArray after = "\n<p>after</p>\n</body></html>\n";
        const QString path = write(QStringLiteral("p.html"), before + real + after);
        auto doc = open(path);
        EXPECT_EQ(doc->mapName, QStringLiteral("real"));
        EXPECT_EQ(doc->page.originalStart, before.size() + 1);
        EXPECT_EQ(doc->page.originalStop, before.size() + real.size());
        ASSERT_TRUE(nudgeAllRight(*doc));
        if (code.isEmpty())
            code = "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\">"
                   "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path).toStdString(), (before + code + after).toStdString());
    }
};

// Each page keeps its charset, line ends, byte-order mark and every byte
// outside the map; the new code is in the page's charset, with numeric
// references for what it lacks, or entities where the page names no charset
// and is plain ASCII.
TEST_F(SavePage, PagesKeepEveryByteOutsideTheMap)
{
    struct Case {
        const char *page;
        QByteArray code;
    } cases[] = {
        {"latin1-meta.html",
         "<MAP NAME=\"m1\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
         "ALT=\"Gr\xf6\xdf" "e &#8364;&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" "
         "ALT=\"caf\xe9\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"utf8-meta-charset.html",
         "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
         "ALT=\"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\xe2\x9c\x93\"><AREA SHAPE=\"circle\" COORDS=\"10,10,5\" NOHREF "
         "ALT=\"Gr\xc3\xbc\xc3\x9f" "e\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"win1252-meta.html",
         "<MAP NAME=\"prices\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
         "ALT=\"Gr\xf6\xdf" "e \x80&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"0,0,9,9\" NOHREF ALT=\"\x80 5\">"
         "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"crlf.html", // no charset: entities
         "<MAP NAME=\"c\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
         "ALT=\"Gr&ouml;&szlig;e &euro;&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" "
         "ALT=\"two lines\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"xhtml-decl.html",
         "<map name=\"x\" id=\"x\"><area shape=\"rect\" coords=\"5,6,7,8\" href=\"new.html\" "
         "alt=\"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\xe2\x9c\x93\" /><area shape=\"rect\" coords=\"0,0,10,10\" "
         "href=\"\xc3\xa9.html\" alt=\"\xc3\xa9t\xc3\xa9\" /><area shape=\"default\" coords=\"0,0,400,300\" "
         "nohref=\"nohref\" /></map>"},
        {"bom-utf8.html",
         "<map name=\"b\" id=\"b\"><area shape=\"rect\" coords=\"5,6,7,8\" href=\"new.html\" "
         "alt=\"Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac\xe2\x9c\x93\" /><area shape=\"rect\" coords=\"1,1,2,2\" "
         "nohref=\"nohref\" alt=\"\xc3\xbc\" /><area shape=\"default\" coords=\"0,0,400,300\" nohref=\"nohref\" "
         "/></map>"},
        {"xml-decl-latin1.html", // read as ISO-8859-1, bytes beyond ASCII: they are kept
         "<map name=\"l\" id=\"l\"><area shape=\"rect\" coords=\"5,6,7,8\" href=\"new.html\" "
         "alt=\"Gr\xf6\xdf" "e &#8364;&#10003;\" /><area shape=\"rect\" coords=\"1,1,2,2\" nohref=\"nohref\" "
         "alt=\"\xe9\" /><area shape=\"default\" coords=\"0,0,400,300\" nohref=\"nohref\" /></map>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const QString path = write(QString::fromLatin1(c.page), fixture(c.page));
        auto doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("Gr\u00f6\u00dfe \u20ac\u2713"));
        expectSaved(*doc, path, c.code);
    }
}

// An XHTML page without an XML declaration is in the charset its META tag
// names, as browsers read it from disk: the map's letters open right, and
// after a nudge Save writes them in that charset and keeps every other byte.
TEST_F(SavePage, XhtmlPagesKeepTheCharsetTheirMetaNames)
{
    const QByteArray map = "<map name=\"m\" id=\"m\">\n<area shape=\"rect\" coords=\"50,50,250,200\" "
                           "href=\"Gr\xfc\xdf" "e.html\" alt=\"Gr\xf6\xdf" "e\" />\n</map>";
    std::vector<MetaCharset> cases(std::begin(kMetaCharsets), std::end(kMetaCharsets));
    cases.push_back({"a doxygen page converted to windows-1252",
                     "<meta http-equiv=\"Content-Type\" content=\"text/xhtml;charset=windows-1252\"/>\n"
                     "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=9\"/>\n"
                     "<meta name=\"generator\" content=\"Doxygen\"/>",
                     "windows-1252"});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = kXhtmlHead + c.meta + "\n<title>Gr\xf6\xdf" "e</title>\n</head>\n<body>\n<p>\xc4rger "
                                  "\xbd</p>\n<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\" alt=\"\" />\n";
        const QByteArray after = "\n<p>\xa9 \x80</p>\n</body>\n</html>\n";
        const QString path = write(QStringLiteral("p.html"), before + map + after);
        auto doc = open(path);
        EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.charset));
        EXPECT_TRUE(doc->page.isXHTML);
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"HREF"), QString::fromUtf8("Gr\u00fc\u00dfe.html"));
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromUtf8("Gr\u00f6\u00dfe"));

        ASSERT_TRUE(nudgeAllRight(*doc));
        const QByteArray code = "<map name=\"m\" id=\"m\"><area shape=\"rect\" coords=\"51,50,251,200\" "
                                "href=\"Gr\xfc\xdf" "e.html\" alt=\"Gr\xf6\xdf" "e\" /><area shape=\"default\" "
                                "coords=\"0,0,400,300\" nohref=\"nohref\" /></map>";
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path).toStdString(), (before + code + after).toStdString());
    }
}

// A page is read in the charset browsers read it in: one that declares none
// as UTF-8 when its bytes are UTF-8 (as other editors write them), and a
// charset label as the Encoding Standard resolves it ("euc-kr" is Windows'
// wider Korean charset, "gb2312" is GBK, "us-ascii" is windows-1252). A
// label browsers do not know, or one of a charset whose bytes are not
// ASCII's, declares nothing; a META's CHARSET attribute speaks before its
// CONTENT. The map's letters open as browsers read them (a page that
// declares no charset and is not UTF-8 as ISO-8859-1), and after a nudge
// Save writes them as the browsers' encoder does: the same bytes, or "&#N;"
// for a letter it has no bytes for; every other byte stays.
TEST_F(SavePage, PagesAreReadAndSavedInTheCharsetBrowsersReadThemIn)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const QByteArray utf8 = "gr\xc3\xbc\xc3\x9f" "e\xe2\x82\xac";
    const QString utf8Text = QString::fromUtf8("gr\u00fc\u00dfe\u20ac");
    const QByteArray latin1 = "gr\xfc\xdf" "e";
    const QString latin1Text = QString::fromUtf8("gr\u00fc\u00dfe");
    const struct {
        const char *what;
        QByteArray meta;      // in the page's head
        bool xhtml;           // an XHTML page without an XML declaration
        QByteArray letters;   // in the page's bytes, in the link, the ALT, and around the map
        QString text;         // what they read as
        QByteArray written;   // what Save writes for them
        const char *encoding; // the charset the document takes the page to be in
    } cases[] = {
        {"UTF-8, no declaration", "", false, utf8, utf8Text, utf8, "UTF-8"},
        {"UTF-8 XHTML, no declaration", "", true, utf8, utf8Text, utf8, "UTF-8"},
        {"Latin-1, no declaration", "", false, latin1, latin1Text, latin1, "iso-8859-1"},
        {"Latin-1 XHTML, no declaration", "", true, latin1, latin1Text, latin1, "iso-8859-1"},
        {"ASCII only", "", false, "plain", QStringLiteral("plain"), "plain", ""},
        {"euc-kr is windows-949", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-kr\">",
         false, "\x8c" "c\xb9\xe6\x97\xcd", QString::fromUtf8("\ub620\ubc29\uc00d"), "\x8c" "c\xb9\xe6\x97\xcd",
         "euc-kr"},
        {"EUC-KR", "<meta charset=\"EUC-KR\">", false, "\xb0\xa1\x8c" "c", QString::fromUtf8("\uac00\ub620"),
         "\xb0\xa1\x8c" "c", "EUC-KR"},
        {"gb2312 is GBK", "<meta charset=\"gb2312\">", false, "\xe9" "F\x88\xd2",
         QString::fromUtf8("\u9555\u5803"), "\xe9" "F\x88\xd2", "gb2312"},
        {"gb_2312-80 is GBK", "<meta charset=\"gb_2312-80\">", false, "\xe9" "F\x88\xd2",
         QString::fromUtf8("\u9555\u5803"), "\xe9" "F\x88\xd2", "gb_2312-80"},
        {"GBK writes the euro sign as one byte", "<meta charset=\"GBK\">", false, "\x80\xe9" "F",
         QString::fromUtf8("\u20ac\u9555"), "\x80\xe9" "F", "GBK"},
        {"us-ascii is windows-1252", "<meta charset=\"us-ascii\">", false, "caf\xe9\x80",
         QString::fromUtf8("caf\u00e9\u20ac"), "caf\xe9\x80", "us-ascii"},
        {"ascii is windows-1252", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ascii\">", false,
         "caf\xe9\x80", QString::fromUtf8("caf\u00e9\u20ac"), "caf\xe9\x80", "ascii"},
        {"big5 reads the Hong Kong extensions, and writes those below 0xA1 as references",
         "<meta charset=\"big5\">", false, "\x87\x40\xa4\x40\x87\xa4\x8f\xfe",
         QString::fromUtf8("\u43f0\u4e00\u9f97\u8d77"), "&#17392;\xa4\x40&#40855;\xb0\x5f", "big5"},
        {"a META's CHARSET before its CONTENT",
         "<meta charset=\"koi8-r\" http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", false,
         "\xf0\xd2\xc9\xd7\xc5\xd4", QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442"),
         "\xf0\xd2\xc9\xd7\xc5\xd4", "koi8-r"},
        {"shift_jis with NEC and IBM characters", "<meta charset=\"shift_jis\">", false,
         "\x87\x40\xfa\x40\xfa\x5c", QString::fromUtf8("\u2460\u2170\u7e8a"), "\x87\x40\xfa\x40\xfa\x5c",
         "shift_jis"},
        // An ASCII letter after a bad leading byte is a letter of its own.
        {"euc-kr, a bad leading byte before an ASCII letter", "<meta charset=\"euc-kr\">", false, "a\xc7" "b",
         QString::fromUtf8("a\ufffd" "b"), "a&#65533;b", "euc-kr"},
        {"euc-kr, a bad leading byte before a punctuation mark", "<meta charset=\"euc-kr\">", false, "\x81_t",
         QString::fromUtf8("\ufffd_t"), "&#65533;_t", "euc-kr"},
        {"shift_jis, a bad leading byte before an ASCII letter", "<meta charset=\"shift_jis\">", false,
         "\x82" "A", QString::fromUtf8("\ufffd" "A"), "&#65533;A", "shift_jis"},
        {"big5, a bad leading byte before an at sign", "<meta charset=\"big5\">", false, "\x85@",
         QString::fromUtf8("\ufffd@"), "&#65533;@", "big5"},
        {"euc-jp, a leading byte alone", "<meta charset=\"euc-jp\">", false, "\x8e", QString::fromUtf8("\ufffd"),
         "&#65533;", "euc-jp"},
        // Letters browsers read, kept or written as they write them.
        {"shift_jis 0x80", "<meta charset=\"shift_jis\">", false, "\x80", QString::fromUtf8("\u0080"), "\x80",
         "shift_jis"},
        {"windows-1255 0xCA", "<meta charset=\"windows-1255\">", false, "\xca", QString::fromUtf8("\u05ba"), "\xca",
         "windows-1255"},
        {"KOI8-U 0xAE and 0xBE", "<meta charset=\"koi8-u\">", false, "\xae\xbe", QString::fromUtf8("\u045e\u040e"),
         "\xae\xbe", "koi8-u"},
        {"iso-8859-16", "<meta charset=\"iso-8859-16\">", false, "\xa4\xaa", QString::fromUtf8("\u20ac\u0218"),
         "\xa4\xaa", "iso-8859-16"},
        {"GBK's codes of 2022", "<meta charset=\"gbk\">", false, "\xa6\xd9\xfe\x59",
         QString::fromUtf8("\ufe10\u9fb4"), "\xa6\xd9\xfe\x59", "gbk"},
        {"GBK writes no four-byte sequence", "<meta charset=\"gb2312\">", false, "\x81\x30\x8a\x31",
         QString::fromUtf8("\u00e4"), "&#228;", "gb2312"},
        // No reference names U+0080 to U+009F: "&#128;" reads as the euro sign.
        {"GBK keeps U+0080 to U+009F in four bytes", "<meta charset=\"gbk\">", false,
         "\x81\x30\x81\x30\x81\x30\x84\x31", QString::fromUtf8("\u0080\u009f"), "\x81\x30\x81\x30\x81\x30\x84\x31",
         "gbk"},
        {"EUC-JP reads JIS X 0212 and writes it as references", "<meta charset=\"euc-jp\">", false,
         "\x8f\xb0\xa1\xc6\xfc", QString::fromUtf8("\u4e02\u65e5"), "&#19970;\xc6\xfc", "euc-jp"},
        {"ISO-2022-JP", "<meta charset=\"iso-2022-jp\">", false, "\x1b$BF|\x1b(B", QString::fromUtf8("\u65e5"),
         "\x1b$BF|\x1b(B", "iso-2022-jp"},
        // Labels that declare nothing: the page is read as one without a
        // declaration.
        {"EBCDIC (cp037)", "<meta charset=\"cp037\">", false, utf8, utf8Text, utf8, "UTF-8"},
        {"EBCDIC (ibm037)", "<meta charset=\"ibm037\">", false, latin1, latin1Text, latin1, "iso-8859-1"},
        {"UTF-7", "<meta charset=\"utf-7\">", false, "a+b-c", QStringLiteral("a+b-c"), "a+b-c", ""},
        {"an unknown label in XHTML", "<meta charset=\"bogus-42\" />", true, utf8, utf8Text, utf8, "UTF-8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A row that fails stops only itself.
        [&] {
            const char *end = c.xhtml ? " />" : ">";
            const QByteArray before = (c.xhtml ? kXhtmlHead : QByteArray("<html><head>\n")) + c.meta + "\n<title>"
                                      + c.letters + "</title>\n</head>\n<body>\n<p>" + c.letters
                                      + "</p>\n<img src=\"pic.png\" usemap=\"#m\"" + end + "\n";
            const QByteArray map = "<map name=\"m\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"" + c.letters
                                   + ".html\" alt=\"" + c.letters + "\"" + end + "</map>";
            const QByteArray after = "\n<p>" + c.letters + "</p>\n</body></html>\n";
            const QString path = write(QStringLiteral("p.html"), before + map + after);
            auto doc = open(path);
            EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.encoding));
            ASSERT_EQ(doc->attributes.size(), 1);
            EXPECT_EQ(doc->attributes[0].value(u"HREF"), c.text + ".html");
            EXPECT_EQ(doc->attributes[0].value(u"ALT"), c.text);

            ASSERT_TRUE(nudgeAllRight(*doc));
            const QByteArray code = nudgedMapCode(c.xhtml, c.written);
            expectSaved(*doc, path, code);
            EXPECT_EQ(readBytes(path), before + code + after);
        }();
    }
}

// A page's charset is the one its declarations name where browsers take
// them: a META in the head, not an inline SVG's XML declaration further
// down (which makes the page no XHTML either); not a META in the body after
// the first 1,024 bytes (the page then declares nothing and keeps the bytes
// of its map); a META over an XML declaration. The map's letters open as
// browsers read them, and after a nudge Save writes them back as they were.
TEST_F(SavePage, PagesAreSavedInTheCharsetOfTheDeclarationsBrowsersTake)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const QByteArray svg = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                           "<circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>";
    const QByteArray text = QByteArray("<p>Caf\xe9 cr\xe8me br\xfbl\xe9" "e, cr\xeapes \x96 tout est fait "
                                       "maison.</p>\n").repeated(30);
    const QByteArray img = "<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\"";
    const struct {
        const char *what;
        QByteArray before;
        QByteArray after;
        QByteArray letters;  // in the link and the ALT
        QString text;        // what they read as
        const char *encoding;
        bool xhtml;
    } cases[] = {
        {"an inline SVG after the map",
         "<html><head><meta charset=\"windows-1252\"><title>Caf\xe9</title></head><body>\n" + img + ">\n",
         "\n" + svg + "\n</body></html>\n", "caf\xe9", QString::fromUtf8("caf\u00e9"), "windows-1252", false},
        {"a META in the body after 1,024 bytes of text",
         "<html><head><title>Menu</title></head><body>\n" + text + img + ">\n",
         "\n<meta charset=\"utf-8\">\n</body></html>\n", "caf\xe9", QString::fromUtf8("caf\u00e9"), "iso-8859-1",
         false},
        {"an XML declaration of UTF-8 and a META of windows-1251",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kXhtmlHead
             + "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\" />\n"
               "<title>\xd4\xee\xf2\xee</title>\n</head>\n<body>\n" + img + " alt=\"\" />\n",
         "\n</body>\n</html>\n", "\xf4\xee\xf2\xee", QString::fromUtf8("\u0444\u043e\u0442\u043e"), "windows-1251",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const char *end = c.xhtml ? " />" : ">";
        const QString path = write(QStringLiteral("p.html"),
                                   c.before + "<map name=\"m\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\""
                                       + c.letters + ".html\" alt=\"" + c.letters + "\"" + end + "</map>" + c.after);
        auto doc = open(path);
        EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.encoding));
        EXPECT_EQ(doc->page.isXHTML, c.xhtml);
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"HREF"), c.text + ".html");
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), c.text);

        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path, nudgedMapCode(c.xhtml, c.letters));
    }
}

// An ISO-2022-JP page whose escape falls on the end of the 1 MiB read
// block, at every offset within eight bytes of it: the map opens where its
// bytes are, with its letters, and Save replaces exactly its old code and
// keeps every other byte.
TEST_F(SavePage, Iso2022JpEscapesAcrossTheReadBlocksEndKeepThePositions)
{
    const qsizetype block = 1024 * 1024;
    const QByteArray head = "<html><head><meta charset=\"iso-2022-jp\"></head><body>\n<p>";
    const QByteArray day = "\x1b$BF|\x1b(B";  // a kanji, and back to ASCII
    const QByteArray real = "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\" alt=\""
                            + day + "\"></map>";
    const QByteArray code = "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\" ALT=\""
                            + day + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    for (qsizetype at = block - 8; at <= block + 8; ++at) {
        SCOPED_TRACE(at);
        const QByteArray before = head + QByteArray(at - head.size(), 'x') + day
                                  + "</p>\n<img src=\"pic.png\" usemap=\"#real\">\n";
        ASSERT_EQ(before.indexOf('\x1b'), at);
        expectRealMapNudgedAndSaved(before, real, code);
    }
}

// An ISO-2022-JP page takes its map in the state its bytes are in where the
// map starts, and every byte after the map reads as before, with no escape
// sequence beside another (two read as U+FFFD): Roman (ESC ( J) before the
// map, in it or at its end, and an escape right after it (ESC $ B or ESC
// $ @). Half-width katakana stay half-width.
TEST_F(SavePage, Iso2022JpMapsFitThePageAroundThem)
{
    const QByteArray head = "<html><head><meta charset=\"iso-2022-jp\"></head><body>\n";
    const struct {
        const char *what;
        QByteArray before;  // the page between its head and the map
        QByteArray values;  // the area's link and texts
        QByteArray end;     // the map's end
        QByteArray after;   // the page after the map
        QString href, alt, title;
    } cases[] = {
        {"a yen sign in a title", "", "href=\"a.html\" title=\"\x1b(J\\\x1b(B\"", "</map>", "<p>after</p>",
         QStringLiteral("a.html"), QString(), QString::fromUtf8("\u00a5")},
        {"an escape right after the map", "", "href=\"a.html\" title=\"\x1b(J\\\x1b(B\"", "</map>",
         "\x1b$B$\"$$\x1b(B<p>after</p>", QStringLiteral("a.html"), QString(), QString::fromUtf8("\u00a5")},
        {"Roman at the map's end", "", "href=\"a.html\"", "\x1b(J</map>", "<p>price \\100</p>",
         QStringLiteral("a.html"), QString(), QString()},
        {"Roman where the map starts", "<p>\x1b(Jroman</p>\n", "href=\"\x1b(Ba\\b.html\" alt=\"x~y\"", "</map>",
         "<p>after\\</p>", QStringLiteral("a\\b.html"), QStringLiteral("x~y"), QString()},
        {"half-width katakana in a link", "", "href=\"\x1b(I1\x1b(B.html\"", "</map>", "<p>after</p>",
         QString::fromUtf8("\uff71.html"), QString(), QString()},
        // The map now ends in Roman, the old one in ASCII: the page's own
        // escape to JIS X 0208 of 1978 follows, and no other goes beside it.
        {"the page's ESC $ @ right after the map", "<p>\x1b(Jroman</p>\n", "href=\"\x1b(Ba.html\"", "</map>",
         "\x1b$@$\"$$\x1b(B<p>after</p>", QStringLiteral("a.html"), QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("p.html"), head + c.before + "<map name=\"m\"><area shape=\"rect\" "
                                                             "coords=\"50,50,250,200\" " + c.values + ">" + c.end
                                                             + c.after + "\n</body></html>\n");
        const std::vector<std::string> values = {c.href.toStdString(), c.alt.toStdString(), c.title.toStdString()};
        EXPECT_EQ(iso2022JpValues(*open(path)), values);
        expectIso2022JpMapSavedToFit(path);
    }
}

// Pages of random ISO-2022-JP text, in every state, around a map whose
// values, and the text it holds between and after its areas, are in every
// state too: saved, each reads as before, the map's text too.
TEST_F(SavePage, RandomIso2022JpPagesReadAsBeforeAfterSave)
{
    quint32 seed = 2022;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    // A run of text in a state its escape chooses, none empty, ending in
    // ASCII or Roman, in which markup reads as itself.
    const auto text = [&] {
        static const char *const kRuns[][2] = {
            {"\x1b(B", "a\\~/. "}, {"\x1b(J", "a\\~/. "}, {"\x1b(I", "1!_\"<>"}, {"\x1b$B", "F|$\"%\"!]"}};
        QByteArray t;
        for (quint32 i = 0, n = 1 + next(4); i < n; ++i) {
            const auto &run = kRuns[next(4)];
            t += run[0];
            const QByteArray chars = run[1];
            for (quint32 j = 0, m = 1 + next(3); j < m; ++j) {
                if (run[0][1] == '$') {
                    const qsizetype k = 2 * qsizetype(next(quint32(chars.size() / 2)));
                    t += chars.mid(k, 2);
                } else {
                    t += chars[qsizetype(next(quint32(chars.size())))];
                }
            }
        }
        return t + (next(2) ? "\x1b(B" : "\x1b(J");
    };
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        QByteArray map = "<map name=\"m\">";
        for (quint32 i = 0, n = 1 + next(2); i < n; ++i) {
            map += "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"" + text() + "\" alt=\"" + text() + "\">";
            map += next(2) ? text() : QByteArray();
        }
        map += "</map>";
        const QString path = write(QStringLiteral("p.html"), "<html><head><meta charset=\"iso-2022-jp\"></head><body>"
                                                             + text() + map + text().sliced(next(2) ? 0 : 3)
                                                             + "</body></html>");
        const Charset cs = Charset::forName(QStringLiteral("iso-2022-jp"));
        const QString held = mapText(path, cs);
        expectIso2022JpMapSavedToFit(path);
        EXPECT_EQ(mapText(path, cs), held);
    }
}

// A page that declares no charset and whose bytes are not UTF-8 is read as
// ISO-8859-1 and keeps the bytes of its map on Save, whatever charset a
// browser detects for it: a windows-1251 page, and a UTF-8 page with one
// Latin-1 byte in its footer. Every value not edited, and the entities
// written in the map, stay as they were, also where the preferences ask for
// entities: after a nudge only the COORDS change. A typed character beyond
// ASCII is written as a numeric reference.
TEST_F(SavePage, UndeclaredPagesThatAreNotUtf8KeepTheBytesOfTheirMap)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const struct {
        const char *what;
        QByteArray link;    // the link's name, before ".html"
        QByteArray alt;
        QByteArray text;    // the page's own text, around the map
        QByteArray footer;
    } cases[] = {
        {"windows-1251", "\xf1\xf2\xf0\xe0\xed\xe8\xf6\xe0", "\xca\xe0\xf0\xf2\xe0 \x97 &copy; 2024",
         "\xcf\xf0\xe8\xe2\xe5\xf2", "<p>\xe0\xe1\xe2</p>"},
        {"UTF-8 with one Latin-1 byte", "gr\xc3\xbc\xc3\x9f" "e", "\xc3\xa9t\xc3\xa9 &copy; 2024",
         "Gr\xc3\xbc\xc3\x9f" "e", "<p>\xa9 2024</p>"},
    };
    const auto map = [](const QByteArray &coords, const QByteArray &link, const QByteArray &alt) {
        return "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"" + coords + "\" HREF=\"" + link + ".html\" ALT=\"" + alt
               + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    };
    for (const bool entities : {false, true}) {
        settings->alwaysConvertEntities = entities;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (entities ? ", entities asked for" : ""));
            const QByteArray before = "<html><head>\n<title>" + c.text + "</title>\n</head>\n<body>\n<p>" + c.text
                                      + "</p>\n<img src=\"pic.png\" usemap=\"#m\">\n";
            const QByteArray after = "\n" + c.footer + "\n</body></html>\n";
            const QString path =
                write(QStringLiteral("p.html"), before + map("50,50,250,200", c.link, c.alt) + after);
            auto doc = open(path);
            EXPECT_EQ(doc->page.mapEncoding, QStringLiteral("iso-8859-1"));
            EXPECT_TRUE(doc->page.charsetUndeclared);
            ASSERT_EQ(doc->attributes.size(), 1);
            EXPECT_EQ(doc->attributes[0].value(u"HREF"), QString::fromLatin1(c.link + ".html"));
            EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromLatin1(c.alt));

            ASSERT_TRUE(nudgeAllRight(*doc));
            const QByteArray nudged = map("51,50,251,200", c.link, c.alt);
            expectSaved(*doc, path, nudged);
            EXPECT_EQ(readBytes(path), before + nudged + after);

            addArea(*doc, QStringLiteral("5,6,7,8"), QString());
            typeInto(*doc, 0, QStringLiteral("ALT"), QString::fromUtf8("\u00e9 \u2713"));
            expectSaved(*doc, path,
                        "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                        "ALT=\"&#233; &#10003;\">"
                            + nudged.sliced(qsizetype(strlen("<MAP NAME=\"m\">"))));
        }
    }
}

// A page that declares no charset and is not UTF-8 is read in the charset
// detected from its bytes when it reads back in it, as if it declared it:
// its letters in the map, Save after a nudge keeps every byte outside the
// map and the map's own bytes but its COORDS, and Save adds no
// declaration. A word typed in the page's script stays letters in the map,
// but goes into the page as references, which read as typed whatever
// charset a browser takes the page for: Save adds no byte beyond ASCII,
// which could turn what is detected, and keeps the letters the page held in
// the value typed into. Saved again unchanged, the page is written alike.
// Pages that do not read back keep their bytes as before (the test below).
TEST_F(SavePage, UndeclaredPagesAreSavedInTheCharsetDetected)
{
    for (const auto &s : undeclaredpages::kSamples) {
        SCOPED_TRACE(s.what);
        const QByteArray before = undeclaredpages::before(s);
        const QString path = write(QStringLiteral("p.html"), undeclaredpages::page(s));
        auto doc = open(path);
        EXPECT_EQ(doc->page.mapEncoding, QString::fromLatin1(s.detected));
        EXPECT_FALSE(doc->page.charsetUndeclared);
        EXPECT_TRUE(doc->page.charsetDetected);
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromUtf16(s.alt));
        EXPECT_EQ(doc->attributes[0].value(u"HREF"), QString::fromUtf16(s.link) + QStringLiteral(".html"));

        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path, undeclaredpages::map(s, "51,50,251,200"));
        EXPECT_EQ(readBytes(path), before + undeclaredpages::map(s, "51,50,251,200") + undeclaredpages::kAfter);

        const QString typed = u' ' + QString::fromUtf16(s.typed);
        typeInto(*doc, 0, QStringLiteral("ALT"), typed);
        QByteArray references = " ";
        for (const char32_t c : QString::fromUtf16(s.typed).toUcs4())
            references += c < 0x80 ? QByteArray(1, char(c)) : "&#" + QByteArray::number(uint(c)) + ';';
        const QByteArray map = undeclaredpages::map(s, "51,50,251,200", references);
        expectSaved(*doc, path, map);
        EXPECT_EQ(readBytes(path), before + map + undeclaredpages::kAfter);
        EXPECT_FALSE(readBytes(path).contains("charset"));
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromUtf16(s.alt) + typed);
        doc->setModified(true);
        expectSaved(*doc, path, map);
        auto again = open(path);
        EXPECT_EQ(again->page.mapEncoding, QString::fromLatin1(s.detected));
        EXPECT_TRUE(again->page.charsetDetected);
        ASSERT_EQ(again->attributes.size(), 1);
        EXPECT_EQ(htmlModule::decodeReferences(again->attributes[0].value(u"ALT")), QString::fromUtf16(s.alt) + typed);
    }
}

// A Greek page that declares no charset, with more than 70 KB of text and
// then a map whose ALT holds a byte that is no character in ISO-8859-7 nor
// in windows-1253 (0xFF): detection reads only the start of the page, but
// the page is read as bytes of no known charset, every byte kept, and Save
// writes the byte back. A late META in the head, after letters in the
// TITLE and 2,000 bytes of style, declares the page's charset: it is no
// page of detected charset, and letters typed are written in it.
TEST_F(SavePage, ALateByteOrDeclarationDecidesHowAPageIsRead)
{
    const Charset greek = Charset::forName(QStringLiteral("ISO-8859-7"));
    const QByteArray paragraph =
        "<p>" + greek.encode(QString::fromUtf16(u"\u0397 \u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9 "
                                                 u"\u03b7 \u03c0\u03c1\u03c9\u03c4\u03b5\u03cd\u03bf\u03c5\u03c3\u03b1.")) + "</p>\n";
    QByteArray text;
    while (text.size() < 72 * 1024)
        text += paragraph;
    const QByteArray alt = greek.encode(QString::fromUtf16(u"\u0391\u03b8\u03ae\u03bd\u03b1")) + "\xff";
    const QByteArray head = "<html><body>\n" + text + "<img src=\"pic.png\" usemap=\"#m\">\n";
    const QByteArray after = "\n</body></html>\n";
    QString path = write(QStringLiteral("p.html"), head + "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" "
                                                          "href=\"a.html\" alt=\"" + alt + "\"></map>" + after);
    auto doc = open(path);
    EXPECT_EQ(doc->page.mapEncoding, QStringLiteral("iso-8859-1"));
    EXPECT_TRUE(doc->page.charsetUndeclared);
    EXPECT_FALSE(doc->page.charsetDetected);
    ASSERT_TRUE(nudgeAllRight(*doc));
    const QByteArray code = "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,0,10,9\" HREF=\"a.html\" ALT=\"" + alt
                            + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    expectSaved(*doc, path, code);
    EXPECT_EQ(readBytes(path).toStdString(), (head + code + after).toStdString());

    const Charset cyrillic = Charset::forName(QStringLiteral("windows-1251"));
    const QByteArray declared = "<html><head><title>" + cyrillic.encode(QString::fromUtf16(u"\u041f\u0440\u0438\u0432\u0435\u0442"))
                                + "</title><style>" + QByteArray(2000, ' ') + "</style><meta charset=\"windows-1251\">"
                                "</head><body>\n";
    path = write(QStringLiteral("p.html"), declared + "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" "
                                                      "href=\"a.html\"></map>" + after);
    doc = open(path);
    EXPECT_EQ(doc->page.mapEncoding, QStringLiteral("windows-1251"));
    EXPECT_FALSE(doc->page.charsetUndeclared);
    EXPECT_FALSE(doc->page.charsetDetected);
    typeInto(*doc, 0, QStringLiteral("ALT"), QString::fromUtf16(u"\u041c\u043e\u0441\u043a\u0432\u0430"));
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
    EXPECT_EQ(readBytes(path).toStdString(),
              (declared + "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"0,0,9,9\" HREF=\"a.html\" ALT=\""
               + cyrillic.encode(QString::fromUtf16(u"\u041c\u043e\u0441\u043a\u0432\u0430"))
               + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>" + after)
                  .toStdString());
}

// Pages that declare no charset, as they come: a short Greek page that is
// read as windows-1253, as Firefox reads it; a windows-1251 snippet; a
// short windows-1251 page that uchardet takes for x-mac-cyrillic, which no
// browser detects, and which is therefore read as bytes of no known
// charset. Letters typed or pasted into the ALT stay letters in the map
// where the page is read in a charset (as references where it is read as
// bytes of none) and go into the page as references: Save adds no byte
// beyond ASCII, keeps those the page held, the page reads as before (in the
// program: in the same charset), and the letters read as typed. Saved
// again unchanged, the page is written alike.
TEST_F(SavePage, LettersPutIntoAPageThatDeclaresNoCharsetAddNoByteBeyondAscii)
{
    const struct {
        const char *what;
        QByteArray page;
        const char *encoding;
        bool detected;
        std::vector<QString> edits;  // put at the end of the ALT, one after the other
        QByteArray alt;              // the ALT after Save
    } cases[] = {
        {"Greek, pasted",
         "<img src=\"t.gif\" usemap=\"#map0\">\n<map name=\"map0\">\n<area shape=\"poly\" "
         "coords=\"205,164,255,169,245,214,208,209\" href=\"page1.html\" "
         "alt=\"\xc7\xf1\xdc\xea\xeb\xe5\xe9\xef\">\n</map>\n",
         "windows-1253", true, {QString::fromUtf16(u" \u0386\u03c1\u03c4\u03b1")},
         "\xc7\xf1\xdc\xea\xeb\xe5\xe9\xef &#902;&#961;&#964;&#945;"},
        {"a windows-1251 snippet, typed",
         "<p>\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!</p><img src=\"t.gif\" usemap=\"#m\"><map name=\"m\">"
         "<area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\" alt=\"\xcc\xee\xf1\xea\xe2\xe0\"></map>",
         "windows-1251", true,
         {QString::fromUtf16(u"\u041f\u0440\u0438\u0432\u0435\u0442"), QString::fromUtf16(u" Zo\u00e9")},
         "\xcc\xee\xf1\xea\xe2\xe0&#1055;&#1088;&#1080;&#1074;&#1077;&#1090; Zo&#233;"},
        {"a guess of x-mac-cyrillic, typed",
         "<p>\xca\xf0\xe0\xf1\xed\xe0\xff \xef\xeb\xee\xf9\xe0\xe4\xfc</p><img src=\"t.gif\" usemap=\"#m\">"
         "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\" "
         "alt=\"\xca\xf0\xe5\xec\xeb\xfc\x98\"></map>\n",
         "iso-8859-1", false, {QString::fromUtf16(u" \u041a\u0440\u0435\u043c\u043b\u044c")},
         "\xca\xf0\xe5\xec\xeb\xfc\x98 &#1050;&#1088;&#1077;&#1084;&#1083;&#1100;"},
    };
    // The bytes beyond ASCII of a page, in order.
    const auto beyondAscii = [](const QByteArray &page) {
        QByteArray out;
        for (const char b : page)
            if (uchar(b) >= 0x80)
                out += b;
        return out.toHex(' ').toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("p.html"), c.page);
        auto doc = open(path);
        EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.encoding));
        EXPECT_EQ(doc->page.charsetDetected, c.detected);
        EXPECT_EQ(doc->page.charsetUndeclared, !c.detected);
        ASSERT_EQ(doc->attributes.size(), 1);
        const QString read = doc->attributes[0].value(u"ALT");
        QString typed;
        for (const QString &edit : c.edits) {
            typeInto(*doc, 0, QStringLiteral("ALT"), edit);
            typed += edit;
        }
        if (c.detected) {
            EXPECT_EQ(doc->attributes[0].value(u"ALT"), read + typed);
        }
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        const QByteArray saved = readBytes(path);
        EXPECT_TRUE(saved.contains("ALT=\"" + c.alt + "\"")) << saved.toStdString();
        EXPECT_EQ(beyondAscii(saved), beyondAscii(c.page));
        doc->setModified(true);
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        EXPECT_EQ(readBytes(path), saved);
        auto again = open(path);
        EXPECT_EQ(again->page.mapEncoding, QLatin1String(c.encoding));
        EXPECT_EQ(again->page.charsetDetected, c.detected);
        ASSERT_EQ(again->attributes.size(), 1);
        EXPECT_EQ(htmlModule::decodeReferences(again->attributes[0].value(u"ALT")), read + typed);
    }
}

// A windows-1251 page that declares no charset, read in the charset
// detected for it, into whose map letters come every way they can: typed
// into a value and as an access key, pasted with an area, imported with a
// map of another page and with a link of a map file. The map holds them as
// letters (the palette shows them so); Save, and the compare-code sheet
// before it, write each as a reference, and every text of the page the
// user did not edit (an ALT, a TITLE, the default area's ALT, a link, an
// access key the page wrote as a reference, the map's name and the other
// attributes of its MAP tag) as the page had it: the page holds the bytes
// beyond ASCII it held, no other, reads in the same charset and shows the
// letters put in. Saved again unchanged, the page is written alike.
TEST_F(SavePage, WhatComesIntoAPageWhoseCharsetIsDetectedGoesInAsReferences)
{
    const Charset cs = Charset::forName(QStringLiteral("windows-1251"));
    const auto bytes = [&cs](const char16_t *text) { return cs.encode(QString::fromUtf16(text)); };
    const QByteArray head = "<html><head><title>" + bytes(u"\u041a\u0440\u0435\u043c\u043b\u044c") + "</title></head>\n<body>\n<p>"
                            + bytes(undeclaredpages::kSamples[1].paragraph) + "</p>\n<img src=\"pic.png\" usemap=\"#"
                            + bytes(u"\u043a\u0430\u0440\u0442\u0430") + "\">\n";
    const QByteArray map = "<map name=\"" + bytes(u"\u043a\u0430\u0440\u0442\u0430") + "\" title=\""
                           + bytes(u"\u041c\u043e\u0441\u043a\u0432\u0430") + "\">"
                           "<area shape=\"rect\" coords=\"10,10,50,50\" href=\"" + bytes(u"\u0444\u043e\u0442\u043e")
                           + ".html\" alt=\"" + bytes(u"\u041a\u0440\u0435\u043c\u043b\u044c") + "\" accesskey=\"&#1092;\">"
                           "<area shape=\"rect\" coords=\"60,60,90,90\" href=\"a.html\" alt=\""
                           + bytes(u"\u041c\u043e\u0441\u043a\u0432\u0430") + "\" title=\""
                           + bytes(u"\u043f\u043b\u043e\u0449\u0430\u0434\u044c") + "\">"
                           "<area shape=\"default\" alt=\"" + bytes(u"\u0420\u043e\u0441\u0441\u0438\u044f") + "\" nohref></map>";
    const QByteArray tail = "\n<p>&copy; 2024</p>\n</body></html>\n";
    const QByteArray page = head + map + tail;
    const QString path = write(QStringLiteral("p.html"), page);
    auto doc = open(path);
    ASSERT_TRUE(doc->page.charsetDetected);
    ASSERT_EQ(doc->page.mapEncoding, QStringLiteral("windows-1251"));
    ASSERT_EQ(doc->attributes.size(), 2);
    EXPECT_EQ(doc->attributes[0].value(u"ACCESSKEY"), QStringLiteral("&#1092;"));

    // Typed: letters after the page's ALT, and an access key.
    typeInto(*doc, 0, QStringLiteral("ALT"), QStringLiteral(u" \u041a\u0440"));
    doc->selectedItems = {1};
    paletteedit::setValue(*doc, paletteedit::targetsOf(*doc), QStringLiteral("ACCESSKEY"), QStringLiteral(u"\u0444"));
    // Pasted.
    ASSERT_TRUE(mapcode::pasteAreasFromText(*doc, *settings,
                                            QStringLiteral(u"<area shape=\"rect\" coords=\"1,2,3,4\" href=\"b.html\" alt=\"Zo\u00e9\">")));
    // Imported from a page in UTF-8.
    const QString other = write(QStringLiteral("other.html"),
                                QStringLiteral(u"<meta charset=\"utf-8\"><map name=\"x\"><area shape=\"rect\" coords=\"5,5,9,9\" "
                                               u"href=\"c.html\" alt=\"\u041f\u0440\u0438\u0432\u0435\u0442\"></map>")
                                    .toUtf8());
    const std::optional<pageOpening::ChosenMap> chosen = pageOpening::chooseMap(*doc, other, true, nullptr);
    ASSERT_TRUE(chosen);
    ASSERT_TRUE(pageOpening::readAreas(*doc, *settings, *chosen, true, nullptr));
    // A link imported from a map file.
    const QString file = write(QStringLiteral("links.conf"), "rect 11 12 13 14 \xd1\x84.html\n");
    chooser.fake.answers.push_back(file);
    ASSERT_TRUE(mapFiles::importMap(*doc, *settings, mapFiles::Format::CERN, nullptr));
    ASSERT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());

    // The map holds letters, as put in.
    ASSERT_EQ(doc->attributes.size(), 5);
    EXPECT_EQ(doc->attributes[0].value(u"HREF"), QStringLiteral(u"\u0444.html"));
    EXPECT_EQ(doc->attributes[1].value(u"ALT"), QStringLiteral(u"\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(doc->attributes[2].value(u"ALT"), QStringLiteral(u"Zo\u00e9"));
    EXPECT_EQ(doc->attributes[3].value(u"ALT"), QStringLiteral(u"\u041a\u0440\u0435\u043c\u043b\u044c \u041a\u0440"));
    EXPECT_EQ(doc->attributes[4].value(u"ACCESSKEY"), QStringLiteral(u"\u0444"));

    const QByteArray written =
        "<MAP NAME=\"" + bytes(u"\u043a\u0430\u0440\u0442\u0430") + "\" title=\"" + bytes(u"\u041c\u043e\u0441\u043a\u0432\u0430")
        + "\"><AREA SHAPE=\"rect\" COORDS=\"11,12,13,14\" HREF=\"&#1092;.html\">"
          "<AREA SHAPE=\"rect\" COORDS=\"5,5,9,9\" HREF=\"c.html\" ALT=\"&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;\">"
          "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"b.html\" ALT=\"Zo&#233;\">"
          "<AREA SHAPE=\"rect\" COORDS=\"10,10,50,50\" HREF=\"" + bytes(u"\u0444\u043e\u0442\u043e") + ".html\" ALT=\""
        + bytes(u"\u041a\u0440\u0435\u043c\u043b\u044c") + " &#1050;&#1088;\" ACCESSKEY=\"&#1092;\">"
          "<AREA SHAPE=\"rect\" COORDS=\"60,60,90,90\" HREF=\"a.html\" ALT=\"" + bytes(u"\u041c\u043e\u0441\u043a\u0432\u0430")
        + "\" TITLE=\"" + bytes(u"\u043f\u043b\u043e\u0449\u0430\u0434\u044c") + "\" ACCESSKEY=\"&#1092;\">"
          "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF ALT=\"" + bytes(u"\u0420\u043e\u0441\u0441\u0438\u044f")
        + "\"></MAP>";
    // The compare-code sheet shows what is written.
    settings->compareCode = true;
    QString shown;
    {
        ScopedDialogRunner runner([&shown](QDialog &d) {
            auto &w = dynamic_cast<compareCodeWin &>(d);
            shown = w.newCode->toPlainText();
            w.saveBtn->click();
        });
        expectSaved(*doc, path, written);
    }
    EXPECT_EQ(shown, cs.decode(written));
    settings->compareCode = false;
    const QByteArray saved = readBytes(path);
    EXPECT_EQ(saved, head + written + tail);
    // The map holds its letters still.
    EXPECT_EQ(doc->attributes[3].value(u"ALT"), QStringLiteral(u"\u041a\u0440\u0435\u043c\u043b\u044c \u041a\u0440"));
    EXPECT_EQ(doc->attributes[4].value(u"ACCESSKEY"), QStringLiteral(u"\u0444"));

    doc->setModified(true);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(path), saved);
    // Revert brings the map back as it was saved, in letters; saved again,
    // it is written alike.
    const QList<CaseDict> held = doc->attributes;
    typeInto(*doc, 3, QStringLiteral("ALT"), QStringLiteral(u"\u0435"));
    {
        ScopedDialogRunner revert([](QDialog &d) { dynamic_cast<revertWin &>(d).okBtn->click(); });
        QWidget parent;
        ASSERT_TRUE(pageReverting::revert(*doc, *settings, &parent));
    }
    EXPECT_EQ(doc->attributes, held);
    doc->setModified(true);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(path), saved);

    auto again = open(path);
    EXPECT_TRUE(again->page.charsetDetected);
    EXPECT_EQ(again->page.mapEncoding, QStringLiteral("windows-1251"));
    ASSERT_EQ(again->attributes.size(), 5);
    const auto decoded = [&again](int area, const char16_t *attr) {
        return htmlModule::decodeReferences(again->attributes[area].value(QStringView(attr)));
    };
    EXPECT_EQ(decoded(0, u"HREF"), QStringLiteral(u"\u0444.html"));
    EXPECT_EQ(decoded(1, u"ALT"), QStringLiteral(u"\u041f\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(decoded(2, u"ALT"), QStringLiteral(u"Zo\u00e9"));
    EXPECT_EQ(decoded(3, u"ALT"), QStringLiteral(u"\u041a\u0440\u0435\u043c\u043b\u044c \u041a\u0440"));
    EXPECT_EQ(decoded(3, u"ACCESSKEY"), QStringLiteral(u"\u0444"));
    EXPECT_EQ(decoded(4, u"ACCESSKEY"), QStringLiteral(u"\u0444"));
}

// On a page that declares no charset and is not UTF-8, whatever the user
// types beyond ASCII goes in as a numeric reference, which reads alike in
// every charset a browser may take the page for; a byte would be read as a
// letter of that charset, or turn the browser's guess for the whole page.
// The bytes read stay: the map after Save is the one read, with the typed
// text in ASCII and references. A page that declares ISO-8859-1 takes the
// letters of ISO-8859-1 as their bytes.
TEST_F(SavePage, TypedLettersGoIntoPagesOfUndeclaredCharsetAsReferences)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    const struct {
        const char *what;
        QByteArray head;
        QByteArray link, alt;  // as the page holds them
        QByteArray typed;      // " Caf\u00e9 \u0444\u043e\u0442\u043e" as written after the ALT
    } cases[] = {
        {"Shift_JIS", "", "\x8e\xca\x90^", "\x93\x8c\x8b\x9e", " Caf&#233; &#1092;&#1086;&#1090;&#1086;"},
        {"windows-1251", "", "\xf4\xee\xf2\xee", "\xca\xe0\xf0\xf2\xe0", " Caf&#233; &#1092;&#1086;&#1090;&#1086;"},
        {"declared ISO-8859-1", "<meta charset=\"iso-8859-1\">", "caf\xe9", "R\xe9sum\xe9",
         " Caf\xe9 &#1092;&#1086;&#1090;&#1086;"},
    };
    const auto map = [](const QByteArray &link, const QByteArray &alt) {
        return "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"50,50,250,200\" HREF=\"" + link + ".html\" ALT=\""
               + alt + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = "<html><head>" + c.head + "<title>" + c.alt + "</title></head>\n<body>\n<p>"
                                  + c.alt + "</p>\n<img src=\"pic.png\" usemap=\"#m\">\n";
        const QByteArray after = "\n<p>" + c.link + "</p>\n</body></html>\n";
        const QString path = write(QStringLiteral("p.html"), before + map(c.link, c.alt) + after);
        auto doc = open(path);
        ASSERT_EQ(doc->attributes.size(), 1);
        typeInto(*doc, 0, QStringLiteral("ALT"), QString::fromUtf8(" Caf\u00e9 \u0444\u043e\u0442\u043e"));
        expectSaved(*doc, path, map(c.link, c.alt + c.typed));
        EXPECT_EQ(readBytes(path), before + map(c.link, c.alt + c.typed) + after);
    }
}

// A typed yen sign, overline and minus sign read back as typed, in Zentar
// and in browsers: in Shift_JIS and EUC-JP the first two have no bytes of
// their own (0x5C and 0x7E read as "\" and "~") and the minus sign none in
// any of the Japanese charsets (U+FF0D's bytes read as U+FF0D), so each is
// a reference there; ISO-2022-JP writes the first two in its Roman state,
// which reads them back.
TEST_F(SavePage, TypedLettersReadBackAsTyped)
{
    const QString typed = QString::fromUtf8("\u00a5" "1000 a\u00a5\u203e \u2212" "5 \u4e2d\uff0d");
    const struct {
        const char *charset;
        QByteArray written;  // what Save writes for typed after "x"; empty: not checked
    } cases[] = {
        {"shift_jis", "x&#165;1000 a&#165;&#8254; &#8722;5 \x92\x86\x81\x7c"},
        {"euc-jp", "x&#165;1000 a&#165;&#8254; &#8722;5 \xc3\xe6\xa1\xdd"},
        {"iso-2022-jp", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charset);
        const QByteArray before = "<html><head><meta charset=\"" + QByteArray(c.charset)
                                  + "\"></head><body>\n<img src=\"pic.png\" usemap=\"#m\">\n";
        const QByteArray after = "\n</body></html>\n";
        const QString path = write(QStringLiteral("p.html"),
                                   before + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a\" "
                                            "alt=\"x\"></map>" + after);
        auto doc = open(path);
        ASSERT_EQ(doc->attributes.size(), 1);
        typeInto(*doc, 0, QStringLiteral("ALT"), typed);
        typeInto(*doc, 0, QStringLiteral("HREF"), QString::fromUtf8("\u00a5x.html"));
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        const QByteArray saved = readBytes(path);
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(saved.contains("ALT=\"" + c.written + "\"")) << saved.toStdString();
            EXPECT_TRUE(saved.contains("HREF=\"a&#165;x.html\"")) << saved.toStdString();
        }
        // Read again, as Zentar and as browsers read it.
        auto again = open(path);
        ASSERT_EQ(again->attributes.size(), 1);
        EXPECT_EQ(htmlModule::decodeReferences(again->attributes[0].value(u"ALT")), "x" + typed);
        EXPECT_EQ(htmlModule::decodeReferences(again->attributes[0].value(u"HREF")),
                  QString::fromUtf8("a\u00a5x.html"));
        const QString page = Charset::forName(QLatin1String(c.charset)).decode(saved);
        EXPECT_TRUE(page.startsWith(QString::fromLatin1(before)));
        EXPECT_TRUE(page.endsWith(QString::fromLatin1(after)));
        EXPECT_FALSE(page.contains(u'\\')) << page.toStdString();
        EXPECT_FALSE(page.contains(u'~')) << page.toStdString();
    }
}

// UTF-16 and UTF-32 pages take the new code in the byte order of their
// byte-order mark, with no mark of its own in the middle of the page.
TEST_F(SavePage, Utf16And32PagesTakeCodeInTheirByteOrder)
{
    struct Case {
        const char *page;
        const char *charset;
    } cases[] = {{"bom-utf16le.html", "UTF-16LE"}, {"bom-utf32be.html", "UTF-32BE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const QString path = write(QString::fromLatin1(c.page), fixture(c.page));
        auto doc = open(path);
        ASSERT_EQ(doc->page.mapEncoding, QLatin1String(c.charset));
        const QString alt = QString::fromUtf8("Gr\u00f6\u00dfe \u20ac \U0001F600");
        addArea(*doc, QStringLiteral("5,6,7,8"), alt);
        const QByteArray before = readBytes(path);
        const PageOrigin old = doc->page;
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());

        const QByteArray after = readBytes(path);
        const Charset cs = Charset::forName(QLatin1String(c.charset));
        const qsizetype prefix = old.originalStart - 1;
        const qsizetype suffix = before.size() - old.originalStop;
        EXPECT_EQ(after.left(prefix), before.left(prefix));
        EXPECT_EQ(after.right(suffix), before.right(suffix));
        const QString code = cs.decode(after.mid(prefix, doc->page.originalStop - doc->page.originalStart + 1));
        EXPECT_TRUE(code.startsWith(u"<map name=", Qt::CaseInsensitive)) << qPrintable(code);
        EXPECT_TRUE(code.endsWith(u"</map>", Qt::CaseInsensitive)) << qPrintable(code);
        EXPECT_TRUE(code.contains(alt)) << qPrintable(code);
        EXPECT_FALSE(code.contains(QChar(0xfeff)));
        // Read again, the page gives the saved map at its new place.
        const QList<CaseDict> maps = mapsOf(path);
        ASSERT_EQ(maps.size(), 1);
        EXPECT_EQ(maps[0].value(u"start").toLongLong(), doc->page.originalStart);
        EXPECT_EQ(maps[0].value(u"stop").toLongLong(), doc->page.originalStop);
        // And a second save after that one still fits.
        addArea(*doc, QStringLiteral("1,1,3,3"), QStringLiteral("again"));
        EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
    }
}

// The code's own line ends are the platform's, whatever the page uses.
TEST_F(SavePage, CrLfPageKeepsItsLineEndsAroundCodeWithOurs)
{
    settings->trimCode = 1;
    const QString path = write(QStringLiteral("crlf.html"), fixture("crlf.html"));
    auto doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    expectSaved(*doc, path,
                "<MAP NAME=\"c\">\n<AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" ALT=\"x\">\n"
                "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"two lines\">\n"
                "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>\n</MAP>");
    EXPECT_TRUE(readBytes(path).startsWith("<html>\r\n<body\r\nbgcolor=\"white\">\r\n<MAP"));
    EXPECT_TRUE(readBytes(path).endsWith("</MAP>\r\n</body>\r\n</html>\r\n"));
}

// The recorded stretch counts bytes: after a save that made the code longer
// (characters of several bytes each), a second save that makes it shorter
// replaces exactly the first one's code, and nothing of it stays behind.
TEST_F(SavePage, SecondSaveReplacesExactlyTheFirstOnesCode)
{
    const QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body><p>\xc3\x84rger \xe2\x9c\x93</p>\n"
                            "<map name=\"nav\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n"
                            "<p>\xf0\x9f\x98\x80 danach</p></body></html>\n";
    const QString path = write(QStringLiteral("p.html"), page);
    auto doc = open(path);
    const QByteArray prefix = page.left(doc->page.originalStart - 1);
    const QByteArray suffix = page.mid(doc->page.originalStop);

    addArea(*doc, QStringLiteral("10,10,20,20"), QString::fromUtf8("\u00e4\u00f6\u00fc \u2713\u2713\u2713 \U0001F600"));
    const QByteArray first = "<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"10,10,20,20\" HREF=\"new.html\" "
                             "ALT=\"\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x9c\x93\xe2\x9c\x93\xe2\x9c\x93 \xf0\x9f\x98\x80\">"
                             "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\">"
                             "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    expectSaved(*doc, path, first);
    EXPECT_EQ(readBytes(path), prefix + first + suffix);

    doc->attributes.removeFirst();
    doc->attributes[0].setValue(QStringLiteral("ALT"), QString::fromUtf8("\u00df"));
    doc->setModified(true);
    const QByteArray second = "<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" "
                              "ALT=\"\xc3\x9f\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    expectSaved(*doc, path, second);
    EXPECT_EQ(readBytes(path), prefix + second + suffix);
}

// A page whose name is as long as the folder takes, in characters of one
// byte or of two, is saved, and nothing is left beside it.
TEST_F(SavePage, PagesWithTheLongestNamesAreSaved)
{
    const QByteArray page = "<html><body><map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">"
                            "</map></body></html>\n";
    const QByteArray code = "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" ALT=\"x\">"
                            "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    const QString html = QStringLiteral(".html");
    for (const QString &name :
         {QString(250, u'p') + html, QString(244, u'p') + html, QString(125, QChar(0xe9)) + html}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString path = write(name, page);
        auto doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
        expectSaved(*doc, path, code);
        EXPECT_EQ(files(), QStringList{name});
        QFile::remove(path);
    }
}

// A page at a path as long as the system takes (4,095 bytes, the NUL makes
// 4,096), in folders nested deep enough to reach it, is opened and saved
// like any other, with a short name and with one of the longest. The file
// written on the way is named within its folder, whatever the folder's
// path; nothing is left beside the page.
TEST_F(SavePage, PagesAtTheLongestPathsAreSaved)
{
    const QByteArray page = "<html><body><p>before</p><map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" "
                            "href=\"a.html\"></map><p>after</p></body></html>\n";
    const QByteArray code = "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" ALT=\"x\">"
                            "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    const struct {
        qsizetype pathBytes;
        qsizetype nameBytes;
    } cases[] = {{4089, 100}, {4095, 100}, {4089, 255}, {4095, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pathBytes << " bytes, the name " << c.nameBytes);
        QTemporaryDir root;
        const QString folder = deepFolder(root.path(), c.pathBytes - c.nameBytes - 1);
        ASSERT_FALSE(folder.isEmpty()) << std::strerror(errno);
        const QString name = QString(c.nameBytes - 5, u'p') + QStringLiteral(".html");
        const QString path = folder + u'/' + name;
        ASSERT_EQ(QFile::encodeName(path).size(), c.pathBytes);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(f.errorString());
            f.write(page);
        }
        ASSERT_TRUE(setFileDate(path, QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9))));

        // Opened as Open Map opens a page it is given.
        auto doc = newDoc();
        const std::optional<pageOpening::ChosenMap> chosen = pageOpening::chooseMap(*doc, path, false, nullptr);
        ASSERT_TRUE(chosen.has_value()) << qPrintable(alerts.fake.lastText().left(200));
        pageOpening::takeOrigin(*doc, *chosen);
        ASSERT_TRUE(pageOpening::readAreas(*doc, *settings, *chosen, false, nullptr));
        doc->setModified(false);
        ASSERT_EQ(doc->page.codeSrc, path);
        ASSERT_EQ(doc->attributes.size(), 1);
        addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
        expectSaved(*doc, path, code);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{name});
        // The page just written is the one the next save replaces.
        doc->attributes.removeFirst();
        doc->setModified(true);
        expectSaved(*doc, path,
                    "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\">"
                    "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{name});
    }
}

// Of several maps only the document's own is rewritten; the others, and
// the text between them, stay as they were.
TEST_F(SavePage, PageWithSeveralMapsChangesOnlyTheDocumentsMap)
{
    const QByteArray page = "<html><body>\n<map name=\"one\"><area shape=\"rect\" coords=\"0,0,1,1\" href=\"1.html\">"
                            "</map>\n<!-- <map name=\"fake\"></map> -->\n<MAP NAME=\"two\">\n<AREA SHAPE=circle "
                            "COORDS=\"5,5,5\" HREF=\"2.html\">\n</MAP>\n<map name=\"three\"><area shape=\"rect\" "
                            "coords=\"2,2,3,3\" href=\"3.html\"></map>\n</body></html>";
    const QString path = write(QStringLiteral("maps.html"), page);
    const QList<CaseDict> before = mapsOf(path);
    ASSERT_EQ(before.size(), 3);
    auto doc = open(path, 1);
    ASSERT_EQ(doc->mapName, QStringLiteral("two"));
    addArea(*doc, QStringLiteral("7,7,8,8"), QStringLiteral("neu"));
    expectSaved(*doc, path,
                "<MAP NAME=\"two\"><AREA SHAPE=\"rect\" COORDS=\"7,7,8,8\" HREF=\"new.html\" ALT=\"neu\">"
                "<AREA SHAPE=\"circle\" COORDS=\"5,5,5\" HREF=\"2.html\">"
                "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
    const QList<CaseDict> after = mapsOf(path);
    ASSERT_EQ(after.size(), 3);
    for (int i : {0, 2}) {
        EXPECT_EQ(after[i].value(u"name"), before[i].value(u"name"));
        EXPECT_EQ(after[i].value(u"code"), before[i].value(u"code"));
    }
    EXPECT_EQ(after[2].value(u"start").toLongLong() - before[2].value(u"start").toLongLong(),
              doc->page.originalStop - before[1].value(u"stop").toLongLong());
}

// A page with values longer than the scan keeps (a picture written into it
// as a data: address, a long description, a map with a long handler) has its
// map saved as any other, with every byte around it as it was.
TEST_F(SavePage, PagesWithValuesTooLongToKeepAreSavedWhole)
{
    const QByteArray before =
        "<html><head><meta name=\"description\" content=\"" + QByteArray(9 * 1024 * 1024, 'd')
        + "\"></head><body>\n<img src=\"data:image/png;base64," + QByteArray(9 * 1024 * 1024, 'A')
        + "\" usemap=\"#real\">\n<map name=\"other\"><area shape=\"rect\" coords=\"1,1,2,2\" onclick=\""
        + QByteArray(9 * 1024 * 1024, 'c') + "\"></map>\n";
    const QByteArray real = "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\"></map>";
    const QByteArray after = "\n</body></html>\n";
    const QString path = write(QStringLiteral("p.html"), before + real + after);
    auto doc = open(path, 1);
    ASSERT_EQ(doc->mapName, QStringLiteral("real"));
    EXPECT_EQ(doc->page.originalStart, before.size() + 1);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
    const QByteArray code = "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" ALT=\"x\">"
                            "<AREA SHAPE=\"rect\" COORDS=\"50,50,250,200\" HREF=\"a.html\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    EXPECT_TRUE(readBytes(path) == before + code + after);
    EXPECT_EQ(doc->page.originalStop, before.size() + code.size());
}

// Map markup spelled inside a script, a style or a comment is text, as in
// a browser: the map opened is the real one, and after a nudge and a save
// the page holds the new code in place of exactly its old code.
TEST_F(SavePage, MarkupInScriptsStylesAndCommentsIsKeptWhole)
{
    const QByteArray real = "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\"></map>";
    const QByteArray heads[] = {
        "<html><head><script>var s = '<map name=\"fake\">';</script></head><body>",
        "<html><head><style>/* <map name=\"x\"> */</style></head><body>",
        "<html><head><script>var s = \"<map name=\\\"fake\\\"><area shape=\\\"rect\\\" "
        "coords=\\\"1,1,9,9\\\"></map>\";</script></head><body>",
        "<html><head><!-- <p>the old map:</p><map name=\"old\"> --></head><body>",
    };
    for (const QByteArray &head : heads) {
        SCOPED_TRACE(head.constData());
        expectRealMapNudgedAndSaved(head + "\n<h1>Title</h1>\n<img src=\"pic.png\" usemap=\"#real\">\n", real);
    }
}

// A "<" before anything but an ASCII letter, "!", "/" or "?" is text, as in
// a browser: the areas after "<-", "<é" or "(<)" stay in the map, and after
// a nudge and a save the page holds them all, and the text after them, in
// place of exactly the old code.
TEST_F(SavePage, ALessThanThatOpensNoTagKeepsTheAreasAfterIt)
{
    const QByteArray before = "<html><body>\n<p>if a <= b</p>\n<img src=\"pic.png\" usemap=\"#real\">\n";
    for (const QByteArray &text : {QByteArray("back <-"), QByteArray("caf\xc3\xa9 <\xc3\xa9"), QByteArray("(<)")}) {
        SCOPED_TRACE(text.constData());
        expectRealMapNudgedAndSaved(before,
                                    "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\">"
                                    + text + " <area shape=\"circle\" coords=\"150,75,20\" href=\"b.html\"></map>",
                                    "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\">"
                                    "<AREA SHAPE=\"circle\" COORDS=\"151,75,20\" HREF=\"b.html\">"
                                    "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>"
                                        + text + "</MAP>");
    }
}

// A quote inside "<!x ...", "<?..." or "</" before anything but a letter
// holds no ">", as browsers read them: each ends at its first ">". Put into
// map m of a page of three maps, each leaves the three maps found; after a
// nudge Save replaces exactly map m's code, the bogus comment kept after its
// areas, keeping the text, the maps and the picture after it, and the page
// still has its three maps.
TEST_F(SavePage, BogusCommentsInAMapKeepTheTextAndMapsAfterIt)
{
    const QByteArray before = "<img src=\"p.png\" usemap=\"#m\" width=\"100\" height=\"100\">\n";
    const QByteArray after = "\n<p>Important text</p>\n"
                             "<map name=\"n\"><area shape=\"rect\" coords=\"2,2,12,12\" href=\"n.html\"></map>\n"
                             "<p>It's here</p>\n<img src=\"p.png\" usemap=\"#z\" width=\"100\" height=\"100\">\n"
                             "<map name=\"z\"><area shape=\"rect\" coords=\"3,3,13,13\" href=\"z.html\"></map>\n";
    const auto names = [](const QString &path) {
        QStringList out;
        for (const CaseDict &m : mapsOf(path))
            out << m.value(u"name");
        return out;
    };
    for (const char *opener : {"<!x a='>", "</ x='>", "<!x a=\">", "<!-x a=\">", "</1 a=\">",
                               "<?xml version=\"1.0\" encoding=\">", "<?x a='>", "<!DOCTYPE x SYSTEM \">"}) {
        SCOPED_TRACE(opener);
        const QByteArray map = "<map name=\"m\"><area shape=\"rect\" coords=\"1,1,11,11\" href=\"a1.html\">"
                               + QByteArray(opener) + "</map>";
        const QString path = write(QStringLiteral("p.html"), before + map + after);
        const QByteArray code = "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"2,1,12,11\" HREF=\"a1.html\">"
                                "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>"
                                + QByteArray(opener) + "</MAP>";
        EXPECT_EQ(names(path), QStringList({"m", "n", "z"}));
        auto doc = open(path);
        EXPECT_EQ(doc->mapName, QStringLiteral("m"));
        EXPECT_EQ(doc->page.originalStop, before.size() + map.size());
        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path).toStdString(), (before + code + after).toStdString());
        EXPECT_EQ(names(path), QStringList({"m", "n", "z"}));
    }
}

// What a map holds besides its areas belongs to the page: after a nudge
// (Ctrl+A, Right) Save writes it after the areas, as the page has it, in
// its order; white space alone is none. The map saved again, unchanged,
// through the document or the page opened anew, keeps the same bytes.
TEST_F(SavePage, WhatAMapHoldsBesidesItsAreasIsKeptAfterThem)
{
    const QByteArray html = "<html><body>\n<img src=\"img.png\" width=\"40\" height=\"40\" usemap=\"#m\">\n";
    const QByteArray area = "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" alt=\"A\">";
    const QByteArray links = "<p>Text links: <a href=\"a.html\">A</a> | <a href=\"b.html\">B</a></p><!-- keep me -->";
    const QByteArray accessible = "<map name=\"m\">" + area + "\n" + links + "\n</map>";
    const QByteArray nudged = "<AREA SHAPE=\"rect\" COORDS=\"1,0,10,9\" HREF=\"a.html\" ALT=\"A\">";
    const QByteArray defaultArea = "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>";
    const struct {
        const char *what;
        int trimCode;
        QByteArray before;
        QByteArray map;
        QByteArray code;
    } cases[] = {
        {"the text links of an accessible map, and a comment", 0, html, accessible,
         "<MAP NAME=\"m\">" + nudged + defaultArea + links + "</MAP>"},
        {"the same with the areas on lines of their own", 1, html, accessible,
         "<MAP NAME=\"m\">\n" + nudged + "\n" + defaultArea + "\n" + links + "\n</MAP>"},
        {"text between the areas", 0, html,
         "<map name=\"m\">" + area + "Home | <area shape=\"circle\" coords=\"20,20,5\" href=\"b.html\"> About\n</map>",
         "<MAP NAME=\"m\">" + nudged + "<AREA SHAPE=\"circle\" COORDS=\"21,20,5\" HREF=\"b.html\">" + defaultArea
             + "Home |  About</MAP>"},
        {"a comment before the areas that holds an area and an end tag", 0, html,
         "<map name=\"m\"><!-- was: <area shape=\"rect\" coords=\"1,1,2,2\" href=\"old.html\"></map> -->" + area
             + "</map>",
         "<MAP NAME=\"m\">" + nudged + defaultArea
             + "<!-- was: <area shape=\"rect\" coords=\"1,1,2,2\" href=\"old.html\"></map> --></MAP>"},
        {"white space alone", 0, html, "<map name=\"m\">\n\t" + area + "\r\n \f</map>",
         "<MAP NAME=\"m\">" + nudged + defaultArea + "</MAP>"},
        {"an XHTML page", 0, kXhtmlHead + "</head><body>\n",
         "<map name=\"m\" id=\"m\">" + area + "\n" + links + "\n</map>",
         "<map name=\"m\" id=\"m\"><area shape=\"rect\" coords=\"1,0,10,9\" href=\"a.html\" alt=\"A\" />"
         "<area shape=\"default\" coords=\"0,0,400,300\" nohref=\"nohref\" />" + links + "</map>"},
    };
    const QByteArray after = "\n<p>after</p>\n</body></html>\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        settings->trimCode = c.trimCode;
        const QString path = write(QStringLiteral("p.html"), c.before + c.map + after);
        auto doc = open(path);
        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path, c.code);
        const QByteArray saved = readBytes(path);
        ASSERT_EQ(saved.toStdString(), (c.before + c.code + after).toStdString());
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
        auto again = open(path);
        ASSERT_TRUE(pageSaving::save(*again, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
    }
}

// What a map holds besides its areas is kept as the page's bytes, in its
// charset, and reads as before: Shift_JIS text whose second bytes are "\\"
// and "|", UTF-16 with a byte-order mark, and ISO-2022-JP, where each run
// of text starts in the state it was read in and no escape sequence stands
// beside another (the one that ended the text before the next area goes,
// as the next text starts with its own; the text after an ALT written in
// Roman gets the escape back to ASCII it was read in).
TEST_F(SavePage, WhatAMapHoldsIsKeptInThePagesCharset)
{
    const QByteArray nudged = "<AREA SHAPE=\"rect\" COORDS=\"1,0,10,9\" HREF=\"a.html\">";
    const QByteArray defaultArea = "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>";
    const QByteArray area = "<area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\">";
    const QByteArray area2 = "<area shape=\"rect\" coords=\"20,20,29,29\" href=\"b.html\">";
    const QByteArray nudged2 = "<AREA SHAPE=\"rect\" COORDS=\"21,20,30,29\" HREF=\"b.html\">";
    const QByteArray sjis = "\x95\x5c\x8e\xa6 \x83\x7c";  // 表示 ポ
    const QByteArray sun = "\x1b$BF|K\\\x1b(B", word = "\x1b$B8l\x1b(B";  // 日本, 語
    const struct {
        const char *charset;
        QByteArray head;  // the page up to its map, in the charset
        QByteArray map;
        QByteArray code;
        QString text;     // what the map holds besides its areas, read
    } cases[] = {
        {"shift_jis", "<html><head><meta charset=\"shift_jis\"></head><body>\n",
         "<map name=\"m\"><p>" + sjis + "</p>" + area + sjis + area2 + "\n</map>",
         "<MAP NAME=\"m\">" + nudged + nudged2 + defaultArea + "<p>" + sjis + "</p>" + sjis + "</MAP>",
         QString::fromUtf8("<p>\u8868\u793a \u30dd</p>\u8868\u793a \u30dd")},
        {"iso-2022-jp", "<html><head><meta charset=\"iso-2022-jp\"></head><body>\n",
         "<map name=\"m\">" + area + sun + area2 + word + "\n</map>",
         "<MAP NAME=\"m\">" + nudged + nudged2 + defaultArea + sun.chopped(3) + word + "</MAP>",
         QString::fromUtf8("\u65e5\u672c\u8a9e")},
        {"iso-2022-jp", "<html><head><meta charset=\"iso-2022-jp\"></head><body>\n",
         "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,9,9\" href=\"a.html\" alt=\"\x1b(J~\x1b(B\">back\\slash</map>",
         "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,0,10,9\" HREF=\"a.html\" ALT=\"\x1b(J~\">" + defaultArea
             + "\x1b(Bback\\slash</MAP>",
         QStringLiteral("back\\slash")},
    };
    const QByteArray after = "\n<p>after</p>\n</body></html>\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.map.toStdString());
        const Charset cs = Charset::forName(QLatin1String(c.charset));
        const QString path = write(QStringLiteral("p.html"), c.head + c.map + after);
        EXPECT_EQ(mapText(path, cs), c.text);
        auto doc = open(path);
        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path, c.code);
        const QByteArray saved = readBytes(path);
        ASSERT_EQ(saved.toStdString(), (c.head + c.code + after).toStdString());
        EXPECT_FALSE(cs.decode(saved).contains(QChar(0xfffd)));
        EXPECT_EQ(mapText(path, cs), c.text);
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
        auto again = open(path);
        ASSERT_TRUE(pageSaving::save(*again, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), saved.toStdString());
    }

    // UTF-16: the page's own units, after the areas written in its byte order.
    const Charset utf16 = Charset::forName(QStringLiteral("utf-16le"));
    const QString held = QString::fromUtf8("<p>\u00dcbersicht \u5730\u56f3 \U0001F5FA</p>");
    const QString path =
        write(QStringLiteral("p.html"), utf16.encode(QChar(0xfeff) + QStringLiteral("<html><body>\n<map name=\"m\">")
                                                     + QString::fromLatin1(area) + u'\n' + held + u'\n'
                                                     + QStringLiteral("</map>\n</body></html>\n")));
    auto doc = open(path);
    ASSERT_TRUE(nudgeAllRight(*doc));
    expectSaved(*doc, path,
                utf16.encode(QStringLiteral("<MAP NAME=\"m\">") + QString::fromLatin1(nudged + defaultArea) + held
                             + QStringLiteral("</MAP>")));
    EXPECT_EQ(mapText(path, utf16), held);
    const QByteArray saved = readBytes(path);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(path), saved);
}

// The pieces a map held between its areas are written after the new areas
// so that none joins the next where reading them side by side would differ
// from reading them apart, as the area between them kept them: after a "<"
// or the start of a character reference that the next piece would make
// markup the page did not have ("x<" and "!--" make no comment that hides
// the rest of the page), and inside a character's bytes or an ISO-2022-JP
// escape sequence that the next piece would finish. There an empty comment
// keeps them apart, which browsers do not show; nowhere else is anything
// written. The map's text reads as it read, the separator aside; what
// follows the map reads as before; the map is found again, and the second
// Save writes the same bytes, through the document or the page opened
// anew. So in ISO-2022-JP (the separator in the Roman state the piece ends
// in) and in UTF-16, and with three blank lines before the map's text.
TEST_F(SavePage, PiecesAMapHeldDoNotJoinIntoNewMarkupOrCharacters)
{
    const QByteArray area1 = "<area shape=\"rect\" coords=\"10,10,50,50\" href=\"a.html\" alt=\"A\">";
    const QByteArray area2 = "<area shape=\"rect\" coords=\"60,60,90,90\" href=\"b.html\" alt=\"B\">";
    const QByteArray areas = "<AREA SHAPE=\"rect\" COORDS=\"11,10,51,50\" HREF=\"a.html\" ALT=\"A\">"
                             "<AREA SHAPE=\"rect\" COORDS=\"61,60,91,90\" HREF=\"b.html\" ALT=\"B\">"
                             "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>";
    const QString separator = QStringLiteral("<!---->");
    const struct {
        const char *what;
        const char *charset;
        QByteArray before, between, last;  // what the map holds before, between and after its areas
        QByteArray content;                // written after the new areas
    } cases[] = {
        {"a comment's start", "windows-1252", "", "x<", "!--", "x<<!---->!--"},
        {"a SCRIPT's start tag", "windows-1252", "", "<", "script>", "<<!---->script>"},
        {"a TEXTAREA's start tag", "windows-1252", "", "z<", "textarea>", "z<<!---->textarea>"},
        {"the map's end tag", "windows-1252", "", "a<", "/map>b", "a<<!---->/map>b"},
        {"a named reference", "windows-1252", "", "AT&", "amp;T", "AT&<!---->amp;T"},
        {"a numeric reference", "windows-1252", "1 &#", "38;", "", "1 &#<!---->38;"},
        {"a reference's digits", "windows-1252", "", "&frac1", "2;", "&frac1<!---->2;"},
        {"an \"&\" that the next piece makes no reference of", "windows-1252", "", "x&", "\xe9", "x&\xe9"},
        {"pieces that join into nothing new", "windows-1252", "Home", " | ", "About", "Home | About"},
        {"text after three blank lines", "windows-1252", "\r\n\r\n\r\n\r\n<p>Links</p>", "", "", "<p>Links</p>"},
        {"ISO-2022-JP in its Roman state", "iso-2022-jp", "", "\x1b(Jx<", "!--\x1b(B", "\x1b(Jx<<!---->!--\x1b(B"},
        {"a UTF-8 character cut short", "utf-8", "", "euro \xe2\x82", "\xac sign", "euro \xe2\x82<!---->\xac sign"},
        {"a UTF-8 character cut short before ASCII", "utf-8", "", "\xe2\x82", "AB", "\xe2\x82" "AB"},
        {"a Shift_JIS character cut short", "shift_jis", "", "\x82", "\xa0", "\x82<!---->\xa0"},
        {"a GBK four-byte sequence cut in two", "gbk", "", "\x81\x30", "\x81\x30", "\x81\x30<!---->\x81\x30"},
        {"ISO-2022-JP's ESC $ that B would finish", "iso-2022-jp", "", "a\x1b$", "B$\"$$", "a\x1b$<!---->B$\"$$"},
        {"ISO-2022-JP's ESC alone", "iso-2022-jp", "", "a\x1b", "$B$\"", "a\x1b<!---->$B$\""},
        {"ISO-2022-JP's ESC (", "iso-2022-jp", "", "a\x1b(", "I1", "a\x1b(<!---->I1"},
        {"ISO-2022-JP's ESC $ that x makes no escape of", "iso-2022-jp", "", "a\x1b$", "x", "a\x1b$x"},
    };
    const QByteArray head = "<html><body>\n<img src=\"pic.png\" usemap=\"#m\">\n";
    const QByteArray after = "\n<p>after the map</p></body></html>\n";
    const auto expectSavedTwice = [&](const QString &path, const Charset &cs, const QByteArray &page) {
        const QString text = mapText(path, cs);
        auto doc = open(path);
        ASSERT_TRUE(nudgeAllRight(*doc));
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr)) << qPrintable(alerts.fake.lastText());
        const QByteArray saved = readBytes(path);
        EXPECT_EQ(saved.toStdString(), page.toStdString());
        EXPECT_EQ(mapText(path, cs).remove(separator), text);
        EXPECT_TRUE(cs.decode(saved).endsWith(QString::fromLatin1(after)));
        // Found again, with its areas; saved again, through the document
        // or the page opened anew, in the same bytes.
        const QList<CaseDict> maps = mapsOf(path);
        ASSERT_EQ(maps.size(), 1);
        EXPECT_EQ(maps[0].value(u"name"), QStringLiteral("m"));
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), page.toStdString());
        auto again = open(path);
        EXPECT_EQ(again->attributes.size(), 2);
        ASSERT_TRUE(pageSaving::save(*again, *settings, false, nullptr));
        EXPECT_EQ(readBytes(path).toStdString(), page.toStdString());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray declared =
            head + "<meta charset=\"" + c.charset + "\">\n";
        const QString path = write(QStringLiteral("p.html"), declared + "<map name=\"m\">" + c.before + area1
                                                                 + c.between + area2 + c.last + "</map>" + after);
        expectSavedTwice(path, Charset::forName(QLatin1String(c.charset)),
                         declared + "<MAP NAME=\"m\">" + areas + c.content + "</MAP>" + after);
    }

    // ISO-2022-JP: an escape sequence cut at a piece's end is ended as well
    // by the one written in front of the next piece (to the Roman state
    // that the ALT of the area between left), which the decoder reads after
    // the "(" it reads again: nothing else goes there.
    const QByteArray iso = head + "<meta charset=\"iso-2022-jp\">\n";
    const QString isoPath =
        write(QStringLiteral("p.html"), iso + "<map name=\"m\">" + area1 + "a\x1b("
                                            + "<area shape=\"rect\" coords=\"60,60,90,90\" href=\"b.html\" "
                                              "alt=\"\x1b(J~\">J1</map>" + after);
    expectSavedTwice(isoPath, Charset::forName(QStringLiteral("iso-2022-jp")),
                     iso + "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"11,10,51,50\" HREF=\"a.html\" ALT=\"A\">"
                           "<AREA SHAPE=\"rect\" COORDS=\"61,60,91,90\" HREF=\"b.html\" ALT=\"\x1b(J~\">"
                           "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>\x1b(Ba\x1b(\x1b(JJ1</MAP>" + after);

    // UTF-16: the separator in the page's units and byte order; the halves
    // of a surrogate pair (U+1F5FA) make no character side by side.
    const Charset utf16 = Charset::forName(QStringLiteral("utf-16le"));
    const auto units = [&](const QByteArray &latin1) { return utf16.encode(QString::fromLatin1(latin1)); };
    const QByteArray high("\x3d\xd8", 2), low("\xfa\xdd", 2);
    const struct {
        const char *what;
        QByteArray between, last, content;
    } pages[] = {
        {"a comment's start", units("x<"), units("!--"), units("x<<!---->!--")},
        {"a surrogate pair's halves", high, low, high + units("<!---->") + low},
        {"a surrogate pair's first half before ASCII", high, units("A"), high + units("A")},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.what);
        const QByteArray start = utf16.encode(QChar(0xfeff) + QString::fromLatin1(head + "<map name=\"m\">"));
        const QString path = write(QStringLiteral("p.html"), start + units(area1) + p.between + units(area2) + p.last
                                                                 + units("</map>" + after));
        expectSavedTwice(path, utf16,
                         utf16.encode(QChar(0xfeff) + QString::fromLatin1(head + "<MAP NAME=\"m\">" + areas))
                             + p.content + units("</MAP>" + after));
    }
}

// The elements other than SCRIPT and STYLE whose text browsers read as
// text, each holding map code (as a page offering code to copy does): the
// map opened is the real one after them, where its bytes are, and Save
// keeps every byte of the elements. One element is spelled in mixed letter
// case, and one has its end tag cut by the end of the 1 MiB read block.
TEST_F(SavePage, MarkupInTextElementsIsKeptWhole)
{
    const QByteArray fake = "<map name=\"fake\"><area shape=\"rect\" coords=\"1,1,9,9\" href=\"x.html\"></map>";
    const qsizetype block = 1024 * 1024;
    const struct {
        const char *what;
        QByteArray head;
    } cases[] = {
        {"TEXTAREA", "<html><body><p>Copy this:</p><textarea rows=\"4\" cols=\"60\">" + fake + "</textarea>"},
        {"TITLE", "<html><head><title>" + fake + "</title></head><body>"},
        {"XMP in mixed letter case", "<html><body><xMp>" + fake + "</XmP >"},
        {"IFRAME", "<html><body><iframe src=\"frame.html\">" + fake + "<body></iframe>"},
        {"NOEMBED", "<html><body><noembed>" + fake + "</noembed/>"},
        {"NOFRAMES, its end tag across the read block's end", "<html><body><noframes>" + fake},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray head = c.head;
        if (head.endsWith(fake)) {
            // "</nofr" in the first block, "ames>" in the next.
            head += QByteArray(block - head.size() - 6, ' ');
            head += "</noframes>";
            ASSERT_EQ(head.mid(block - 6, 6), "</nofr");
        }
        const QByteArray real = "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\"></map>";
        expectRealMapNudgedAndSaved(head + "\n<img src=\"pic.png\" usemap=\"#real\">\n", real);
    }
}

// A picture and a map written in the ways HTML allows for attributes and
// end tags: blanks around the equals signs and before the end tag's ">", a
// form feed or a slash after a tag's name. The map opened is the real one,
// where its bytes are, with its area; after a nudge and a save the page
// holds the new code in place of exactly its old code.
TEST_F(SavePage, MapsWithBlanksAroundEqualsSignsAndInEndTagsAreReplacedWhole)
{
    const QByteArray head = "<html><body>\n<img src = \"pic.png\" usemap = \"#real\">\n";
    const QByteArray area = "<area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\">";
    const struct {
        const char *what;
        QByteArray before;
        QByteArray real;
    } cases[] = {
        {"blanks around the equals signs", head,
         "<map name = \"real\"><area shape = \"rect\" coords = \"50,50,250,200\" href = \"a.html\"></map>"},
        {"TABs, line ends and form feeds around them", head,
         "<map name\t=\r\n\"real\"><area shape\f=\frect coords\n=\n'50,50,250,200' href\r=\ra.html></map>"},
        {"a blank before the end tag's >", head, "<map name=\"real\">" + area + "</map >"},
        {"a line end before the end tag's >", head, "<MAP NAME=\"real\">\n" + area + "\n</MAP\n>"},
        {"form feeds after the tag names", head,
         "<map\fname=\"real\"><area\fshape=\"rect\"\fcoords=\"50,50,250,200\"\fhref=\"a.html\"></map\f>"},
        {"slashes after the tag names", head,
         "<map/name=\"real\"><area/shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\"></map/>"},
        {"a TEXTAREA opened with a form feed holding a map of the same name",
         "<html><body><textarea\fname=t><map name=\"real\"><area shape=\"rect\" coords=\"1,1,9,9\" "
         "href=\"x.html\"></map></textarea>\n<img src=\"pic.png\" usemap=\"#real\">\n",
         "<map name=\"real\">" + area + "</map>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectRealMapNudgedAndSaved(c.before, c.real);
    }
}

// Areas whose attributes a "/" separates, as HTML reads them: right after a
// name (`nohref/>`, which reads as `nohref />`) and between two attributes.
// Every area opens with its shape, coordinates and link or NOHREF, and Save
// writes each of them once, without a "/" in any name; the map's own "/"
// stays in its tag as that of `<map name="real" />` always has.
TEST_F(SavePage, AreasWithSlashesBetweenTheirAttributesAreSavedWhole)
{
    expectRealMapNudgedAndSaved(
        "<html><body>\n<img src=\"pic.png\"/usemap=\"#real\"/>\n",
        "<map name=\"real\"/><area href=\"a.html\"/shape=\"rect\"/coords=\"50,50,250,200\">"
        "<area shape=\"circle\" coords=\"50,50,20\" nohref/>"
        "<area shape=rect coords=1,2,3,4 href=b/c.html/></map>",
        "<MAP NAME=\"real\" /><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\">"
        "<AREA SHAPE=\"circle\" COORDS=\"51,50,20\" NOHREF>"
        "<AREA SHAPE=\"rect\" COORDS=\"2,2,4,4\" HREF=\"b/c.html/\">"
        "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
}

// Areas and maps written with a stray "=" where an attribute's name would
// start, with an attribute twice, or with a line end in a link: the map
// opened is the real one with the link and ALT that browsers take (an "="
// starts a name of its own, the first of two attributes counts, a link
// loses its TABs, line ends and the blanks at its ends, a form feed among
// them, and keeps those inside it), and after a nudge Save writes those, in
// place of exactly the old code.
TEST_F(SavePage, AreasAreSavedWithTheLinksBrowsersFollow)
{
    const QByteArray img = "<img src=\"pic.png\" usemap=\"#real\">\n";
    const QByteArray before = "<html><body>\n" + img;
    const QByteArray linked = "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\" ALT=\"A\">"
                              "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    const struct {
        const char *what;
        QByteArray before;
        QByteArray real;
        QByteArray code;
    } cases[] = {
        {"a stray = between the coordinates and the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" = href=\"a.html\" alt=\"A\"></map>", linked},
        {"a stray = right after the coordinates", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\"= href=\"a.html\" alt=\"A\"></map>", linked},
        {"a stray = between the link and the ALT", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\" = alt=\"A\"></map>", linked},
        {"two = signs make the link the value of =: no link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" == href=\"x\" alt=\"A\"></map>",
         "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" NOHREF ALT=\"A\">"
         "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"a stray = before an apostrophe in a DIV before the map",
         "<html><body>\n<div class=\"x\" = '>Intro</div>\n" + img,
         "<map name=\"real\"><area shape='rect' coords='50,50,250,200' href=\"a.html\" alt='A'></map>", linked},
        {"two links and two ALTs", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"first.html\" href=\"second.html\" "
         "alt=\"A1\" ALT=\"A2\"></map>",
         "<MAP NAME=\"real\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"first.html\" ALT=\"A1\">"
         "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>"},
        {"a map of two names", before,
         "<map name=\"real\" NAME=\"x\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\" alt=\"A\"></map>",
         linked},
        {"line ends and a TAB in the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a\n.ht\tml\r\n\" alt=\"A\"></map>",
         linked},
        {"a TAB alone in the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.\thtml\" alt=\"A\"></map>", linked},
        {"two blanks inside the link, blanks at its ends", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\" a  b.html \" alt=\"A\"></map>",
         QByteArray(linked).replace("a.html", "a  b.html")},
        {"a form feed and a blank before the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"\f a.html\" alt=\"A\"></map>",
         linked},
        {"a form feed after the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\f\" alt=\"A\"></map>",
         linked},
        {"a line end before blanks inside the link", before,
         "<map name=\"real\"><area shape=\"rect\" coords=\"50,50,250,200\" href=\"a\n   b.html\" alt=\"A\"></map>",
         QByteArray(linked).replace("a.html", "a   b.html")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectRealMapNudgedAndSaved(c.before, c.real, c.code);
    }
}

// A MAP's NAME and ID belong to the page, whose IMG, style sheets and
// scripts find the map by them: the map is named by the one its IMG finds
// it by, else by its NAME, else by its ID (an empty or value-less one names
// nothing), and Save writes both as the page had them, so the IMG still
// finds the map. Renaming the map renames those that held its name: both
// where both did, as graphviz and doxygen write their maps. A map without an
// ID gets none. (XHTML has one in any case.)
TEST_F(SavePage, AMapsNameAndIdAreKeptAsThePageHadThem)
{
    const QByteArray area = "<area shape=\"rect\" coords=\"50,50,250,200\" href=\"a.html\" alt=\"A\">";
    const QByteArray areas = "<AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\" ALT=\"A\">"
                             "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>";
    const struct {
        const char *what;
        QByteArray map;
        const char *name;     // the map's name once opened
        const char *renamed;  // the name typed before the save, if any
        QByteArray tag;       // the MAP tag saved
        const char *again;    // the map's name opened again, when not its new name
    } cases[] = {
        {"graphviz", "<map id=\"G\" name=\"G\">", "G", nullptr, "<MAP NAME=\"G\" ID=\"G\">", nullptr},
        {"doxygen", "<map name=\"a_class_a_inherit__map\" id=\"a_class_a_inherit__map\">", "a_class_a_inherit__map",
         nullptr, "<MAP NAME=\"a_class_a_inherit__map\" ID=\"a_class_a_inherit__map\">", nullptr},
        {"an ID alone", "<map id=\"G\">", "G", nullptr, "<MAP NAME=\"G\" ID=\"G\">", nullptr},
        {"graphviz renamed", "<map id=\"G\" name=\"G\">", "G", "graph", "<MAP NAME=\"graph\" ID=\"graph\">", nullptr},
        {"no ID", "<map name=\"G\">", "G", nullptr, "<MAP NAME=\"G\">", nullptr},
        {"the picture's NAME beside another ID", "<map name=\"G\" id=\"other\">", "G", nullptr,
         "<MAP NAME=\"G\" ID=\"other\">", nullptr},
        {"the picture's NAME beside another ID, renamed", "<map name=\"G\" id=\"other\">", "G", "graph",
         "<MAP NAME=\"graph\" ID=\"other\">", nullptr},
        {"the picture's ID beside another NAME", "<map name=\"x\" id=\"G\">", "G", nullptr,
         "<MAP NAME=\"x\" ID=\"G\">", nullptr},
        {"the picture's ID beside another NAME, renamed", "<map name=\"x\" id=\"G\">", "G", "graph",
         "<MAP NAME=\"x\" ID=\"graph\">", "x"},
        {"an ID without a value", "<map name=\"G\" id>", "G", nullptr, "<MAP NAME=\"G\" ID>", nullptr},
        {"an ID without a value, renamed", "<map name=\"G\" id>", "G", "graph", "<MAP NAME=\"graph\" ID>", nullptr},
        {"an empty ID", "<map name=\"G\" id=\"\">", "G", nullptr, "<MAP NAME=\"G\" ID=\"\">", nullptr},
    };
    const QByteArray before = "<html><head><style>#G { border: 0 }</style></head><body>\n"
                              "<img src=\"g.png\" usemap=\"#G\">\n";
    const QByteArray after = "\n<script>document.getElementById('G');</script>\n</body></html>\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("p.html"), before + c.map + area + "</map>" + after);
        auto doc = open(path);
        EXPECT_EQ(doc->mapName, QLatin1String(c.name));
        ASSERT_TRUE(nudgeAllRight(*doc));
        if (c.renamed)
            paletteedit::setMapName(*doc, QString::fromLatin1(c.renamed));
        const QByteArray code = c.tag + areas + "</MAP>";
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path).toStdString(), (before + code + after).toStdString());
        // The next save writes the tag alike, and so does one after the
        // map is opened again, with its name, and its picture where the
        // IMG still finds it.
        const auto savedAgain = [&](MapDocument &d, const char *coords) {
            ASSERT_TRUE(nudgeAllRight(d));
            ASSERT_TRUE(pageSaving::save(d, *settings, false, nullptr));
            const QByteArray moved = QByteArray(code).replace("51,50,251,200", coords);
            EXPECT_EQ(readBytes(path).toStdString(), (before + moved + after).toStdString());
        };
        savedAgain(*doc, "52,50,252,200");
        const CaseDict map = mapsOf(path).value(0);
        EXPECT_EQ(map.value(u"name"), QLatin1String(c.again ? c.again : c.renamed ? c.renamed : c.name));
        EXPECT_EQ(map.value(u"src"), QLatin1String(c.tag.contains("=\"G\"") ? "g.png" : ""));
        savedAgain(*open(path), "53,50,253,200");
    }
}

// A map named across a line end that its picture's USEMAP spells with
// another line end, as pages written on different systems do: browsers
// read both as one LF and use the map, and so does the program. Save keeps
// the name as the page wrote it, and the map keeps its picture; a CR named
// by a reference is no line end, and its map has no picture.
TEST_F(SavePage, NamesAcrossLineEndsKeepTheirPictureAndSpelling)
{
    const struct {
        const char *what;
        QByteArray name;
        QByteArray usemap;
        const char *src;
    } cases[] = {
        {"CR LF in the name, LF in the USEMAP", "a\r\nb", "#a\nb", "pic.png"},
        {"a lone CR in the name, CR LF in the USEMAP", "a\rb", "#a\r\nb", "pic.png"},
        {"a CR by reference in the name, a CR in the USEMAP", "a&#13;b", "#a\rb", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = "<html><body>\r\n<img src=\"pic.png\" usemap=\"" + c.usemap + "\">\r\n";
        const QByteArray after = "\r\n</body></html>\r\n";
        const QString path = write(QStringLiteral("p.html"),
                                   before + "<map name=\"" + c.name + "\"><area shape=\"rect\" "
                                   "coords=\"50,50,250,200\" href=\"a.html\"></map>" + after);
        ASSERT_EQ(mapsOf(path).size(), 1);
        EXPECT_EQ(mapsOf(path)[0].value(u"src"), QLatin1String(c.src));
        auto doc = open(path);
        EXPECT_EQ(doc->mapName, QString::fromLatin1(c.name));
        ASSERT_TRUE(nudgeAllRight(*doc));
        const QByteArray code = "<MAP NAME=\"" + c.name + "\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" "
                                "HREF=\"a.html\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path).toStdString(), (before + code + after).toStdString());
        EXPECT_EQ(mapsOf(path)[0].value(u"src"), QLatin1String(c.src));
    }
}

// A save announces that the document is no longer modified, once; the
// page is the same, so the title stays.
TEST_F(SavePage, SaveAnnouncesTheModifiedMarkOnce)
{
    const QString path = write(QStringLiteral("p.html"), fixture("latin1-meta.html"));
    auto doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    NoticeLog log(*doc);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    ASSERT_EQ(log.notices.size(), 1);
    EXPECT_EQ(log.all(), MapDocument::Changes(MapDocument::Change::Modified));
}

// Names match, and take the preferred letter case, by their ASCII letters
// only, as HTML reads them: names that differ in any other character are
// other attributes, and a name changed in any other letter would be
// another. Each attribute of one tag is kept once, with its value, under
// its own spelling, in the saved page and in Copy Code; characters the
// page's charset lacks become numeric references in values, never in a name.
TEST_F(SavePage, NamesThatDifferBeyondAsciiLettersStayApart)
{
    struct Name {
        const char16_t *page;  // as the page spells it, lower case
        const char16_t *upper; // with the upper-case preference
    };
    struct Case {
        const char *charset;
        std::vector<Name> names;
        const char16_t *typed;   // typed into every value
        const char16_t *written; // typed as the charset writes it
    };
    const Case cases[] = {
        {"utf-8",
         {{u"data-\u212A", u"DATA-\u212A"}, // Kelvin sign
          {u"data-k", u"DATA-K"},
          {u"data-\u017F", u"DATA-\u017F"}, // long s
          {u"data-s", u"DATA-S"},
          {u"data-\u03C2", u"DATA-\u03C2"}, // final sigma
          {u"data-\u03A3", u"DATA-\u03A3"},
          {u"data-\uFF21", u"DATA-\uFF21"}, // fullwidth A and a
          {u"data-\uFF41", u"DATA-\uFF41"},
          {u"data-\u00DF", u"DATA-\u00DF"}, // sharp s, small and capital
          {u"data-\u1E9E", u"DATA-\u1E9E"},
          {u"data-\u0131", u"DATA-\u0131"}, // dotless i
          {u"data-i", u"DATA-I"},
          {u"data-\u00B5", u"DATA-\u00B5"}, // micro sign
          {u"data-\u00E9", u"DATA-\u00E9"}},
         u"\u212A\u03C2", u"\u212A\u03C2"},
        {"iso-8859-1",
         {{u"data-\u00E9", u"DATA-\u00E9"},
          {u"data-\u00C9", u"DATA-\u00C9"},
          {u"data-\u00DF", u"DATA-\u00DF"},
          {u"data-ss", u"DATA-SS"},
          {u"data-\u00B5", u"DATA-\u00B5"},
          {u"data-\u00FF", u"DATA-\u00FF"}, // its capital is beyond Latin-1
          {u"data-k", u"DATA-K"},
          {u"data-i", u"DATA-I"}},
         u"\u212A\u03C2\u00E9", u"&#8490;&#962;\u00E9"},
    };
    ScopedClipboard clipboard;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charset);
        const Charset cs = Charset::forName(QLatin1String(c.charset));
        QString tag = QStringLiteral("<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"");
        for (size_t i = 0; i < c.names.size(); ++i)
            tag += u' ' + QString::fromUtf16(c.names[i].page) + QStringLiteral("=\"%1\"").arg(i);
        const QString page = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=%1\"></head><body>\n<map name=\"m\">%2></map>\n</body></html>\n")
                                 .arg(QLatin1String(c.charset), tag);
        const QString path = write(QStringLiteral("names.html"), cs.encode(page));
        settings->caseAttrsUppercase = true;
        auto doc = open(path);
        ASSERT_EQ(doc->page.mapEncoding, QLatin1String(c.charset));
        ASSERT_EQ(doc->attributes.size(), 1);
        CaseDict &area = doc->attributes[0];
        ASSERT_EQ(area.count(), int(c.names.size()) + 3);
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(area.keyAt(int(i) + 3), QString::fromUtf16(c.names[i].page)) << i;
            EXPECT_EQ(area.valueAt(int(i) + 3), QString::number(i)) << i;
            area.setValueAt(int(i) + 3, QString::number(i) + QString::fromUtf16(c.typed));
        }
        doc->setModified(true);

        // The code as it is written, around the attributes: in HTML with
        // either letter-case preference for attribute names (tag names stay
        // in upper case), in XHTML all in lower case.
        enum Form { Upper, Lower, Xhtml };
        const QStringList around[] = {
            {R"(<MAP NAME="m"><AREA SHAPE="rect" COORDS="1,2,3,4" HREF="a.html")",
             R"(><AREA SHAPE="default" COORDS="0,0,400,300" NOHREF></MAP>)"},
            {R"(<MAP name="m"><AREA shape="rect" coords="1,2,3,4" href="a.html")",
             R"(><AREA shape="default" coords="0,0,400,300" nohref></MAP>)"},
            {R"(<map name="m" id="m"><area shape="rect" coords="1,2,3,4" href="a.html")",
             R"( /><area shape="default" coords="0,0,400,300" nohref="nohref" /></map>)"},
        };
        const auto code = [&](Form form) {
            QString s = around[form][0];
            for (size_t i = 0; i < c.names.size(); ++i)
                s += u' ' + QString::fromUtf16(form == Upper ? c.names[i].upper : c.names[i].page)
                     + QStringLiteral("=\"%1").arg(i) + QString::fromUtf16(c.written) + u'"';
            return s + around[form][1];
        };
        expectSaved(*doc, path, cs.encode(code(Upper)));
        settings->caseAttrsUppercase = false;
        doc->setModified(true);
        expectSaved(*doc, path, cs.encode(code(Lower)));

        // Read again, the page gives the same names, with the values as written.
        auto again = open(path);
        ASSERT_EQ(again->attributes.size(), 1);
        EXPECT_EQ(again->attributes[0].keys(), area.keys());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(again->attributes[0].valueAt(int(i) + 3), QString::number(i) + QString::fromUtf16(c.written));

        settings->newXhtml = true;
        ASSERT_TRUE(mapcode::copyCode(*doc, *settings, false));
        EXPECT_EQ(clipboard.fake.content, code(Xhtml));
        settings->newXhtml = false;
    }
}

// Names in the page's own letters, the map's NAME and an area's ID and
// TARGET, stay as written through opening and Save, and the page's IMG still
// finds the map by its name.
TEST_F(SavePage, NamesInThePagesOwnLettersStayAsWritten)
{
    const struct {
        const char *charset;
        const char *name;
        const char *id;
        const char *target;
    } cases[] = {
        {"windows-1252", "\u00dcbersicht", "caf\u00e9-punkt", "_blank"},
        {"shift_jis", "\u5730\u56f3", "\u5165\u53e3", "\u53f3"},
        {"windows-1251", "\u043a\u0430\u0440\u0442\u0430", "\u043d\u043e\u0432\u043e\u0441\u0442\u0438",
         "\u043f\u0440\u0430\u0432\u0430\u044f"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charset);
        const Charset cs = Charset::forName(QLatin1String(c.charset));
        const QString name = QString::fromUtf8(c.name), id = QString::fromUtf8(c.id),
                      target = QString::fromUtf8(c.target);
        const QByteArray before =
            cs.encode(QStringLiteral("<html><head><meta charset=\"%1\"></head><body>\n"
                                     "<img src=\"pic.png\" usemap=\"#%2\">\n")
                          .arg(QLatin1String(c.charset), name));
        const QByteArray map = cs.encode(QStringLiteral("<map name=\"%1\"><area shape=\"rect\" coords=\"50,50,250,200\" "
                                                        "href=\"a.html\" id=\"%2\" target=\"%3\"></map>")
                                             .arg(name, id, target));
        const QByteArray after = "\n</body></html>\n";
        const QString path = write(QStringLiteral("p.html"), before + map + after);
        ASSERT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));

        auto doc = open(path);
        EXPECT_EQ(doc->mapName, name);
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"ID"), id);
        EXPECT_EQ(doc->attributes[0].value(u"TARGET"), target);

        ASSERT_TRUE(nudgeAllRight(*doc));
        const QByteArray code = cs.encode(
            QStringLiteral("<MAP NAME=\"%1\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\" ID=\"%2\" "
                           "TARGET=\"%3\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>")
                .arg(name, id, target));
        expectSaved(*doc, path, code);
        EXPECT_EQ(readBytes(path), before + code + after);
        const QList<CaseDict> saved = mapsOf(path);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0].value(u"name"), name);
        EXPECT_EQ(saved[0].value(u"src"), QStringLiteral("pic.png"));
    }
}

// Names as pages write them, which no cleaning rule made: the map's NAME
// and an area's ID and TARGET are read exactly as written, the page's IMG
// names the map by them (so the picture is found without asking), and Save
// writes them back unchanged, a blank name or one a cleaning would empty
// among them.
TEST_F(SavePage, NamesReadFromAPageAreKeptAsWrittenAndTheImgStillFindsTheMap)
{
    const struct {
        const char *name;  // as the page writes it (UTF-8)
        const char *use = nullptr;  // the IMG's name for it, when not the same text
    } cases[] = {
        {"1abc"}, {"2nd map"}, {"_nav"}, {"map 2024"}, {"R&amp;D"}, {"a}b"}, {"a{b"}, {"a~b"},
        {"a|b"}, {"a\\b"}, {"a$b"}, {"a@b"}, {"a[b"}, {"a]b"}, {"\u00dcbersicht x"}, {"&#85;bersicht"},
        {"&#220;&#98;&#101;&#114;&#115;&#105;&#99;&#104;&#116;", "\u00dcbersicht"}, {"a\nb"}, {"m "},
        {"&#xD800;", "\ufffd"}, {"&Auml", "\u00c4"}, {"a&#150;b", "a\u2013b"}, {"R&amp;D", "R&D"},
        {" "}, {"&#32;"}, {"&#0;"},
    };
    for (const auto &c : cases) {
        const QByteArray name = c.name;
        SCOPED_TRACE(name.toStdString());
        const QByteArray before = "<html><head><meta charset=\"utf-8\"></head><body>\n<img src=\"pic.png\" usemap=\"#"
                                  + QByteArray(c.use ? c.use : c.name) + "\">\n";
        const QByteArray after = "\n</body></html>\n";
        const QString path = write(QStringLiteral("p.html"),
                                   before + "<map name=\"" + name + "\"><area shape=\"rect\" coords=\"50,50,250,200\" "
                                   "href=\"a.html\" id=\"" + name + "\" target=\"" + name + "\"></map>" + after);
        ASSERT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));

        auto doc = open(path);
        EXPECT_EQ(doc->mapName, QString::fromUtf8(name));
        ASSERT_EQ(doc->attributes.size(), 1);
        EXPECT_EQ(doc->attributes[0].value(u"ID"), QString::fromUtf8(name));
        EXPECT_EQ(doc->attributes[0].value(u"TARGET"), QString::fromUtf8(name));
        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path,
                    "<MAP NAME=\"" + name + "\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\" ID=\""
                        + name + "\" TARGET=\"" + name
                        + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
        EXPECT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));
    }
}

// Of two maps "\u00dcbersicht!" and "\u00dcbersicht", the IMG that names
// "\u00dcbersicht" has the second, as in browsers; each keeps its name
// through Save, so the page's IMG keeps its map.
TEST_F(SavePage, OfTwoMapsTheOneTheImgNamesExactlyHasThePicture)
{
    const QByteArray before = "<html><head><meta charset=\"utf-8\"></head><body>\n"
                              "<img src=\"pic.png\" usemap=\"#\xc3\x9c" "bersicht\">\n";
    const QByteArray first =
        "<map name=\"\xc3\x9c" "bersicht!\"><area shape=\"rect\" coords=\"1,1,9,9\" href=\"a.html\"></map>";
    const QByteArray second =
        "<map name=\"\xc3\x9c" "bersicht\"><area shape=\"rect\" coords=\"1,1,9,9\" href=\"b.html\"></map>";
    const QByteArray after = "\n</body></html>\n";
    const QString path = write(QStringLiteral("p.html"), before + first + "\n" + second + after);
    const QList<CaseDict> maps = mapsOf(path);
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].value(u"src"), QString());
    EXPECT_EQ(maps[1].value(u"src"), QStringLiteral("pic.png"));

    const auto code = [](const char *name, const char *href) {
        return "<MAP NAME=\"" + QByteArray(name) + "\"><AREA SHAPE=\"rect\" COORDS=\"2,1,10,9\" HREF=\"" + href
               + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    };
    for (const int index : {0, 1}) {
        auto doc = open(path, index);
        ASSERT_TRUE(nudgeAllRight(*doc));
        expectSaved(*doc, path,
                    index == 0 ? code("\xc3\x9c" "bersicht!", "a.html") : code("\xc3\x9c" "bersicht", "b.html"));
    }
    EXPECT_EQ(readBytes(path), before + code("\xc3\x9c" "bersicht!", "a.html") + "\n"
                                   + code("\xc3\x9c" "bersicht", "b.html") + after);
    EXPECT_EQ(mapsOf(path).value(1).value(u"src"), QStringLiteral("pic.png"));
}

// A page that declares no charset, written in Shift_JIS: the second byte of
// a letter of its map's name may be one of the token rule's ASCII marks
// (\u5730\u56f3 is 92 6E 90 7D, "}" last). The IMG finds the map by those
// bytes, and Save writes every one of them back.
TEST_F(SavePage, AnUndeclaredShiftJisNameKeepsEveryByte)
{
    const QByteArray name = "\x92n\x90}";
    const QByteArray before = "<html><body>\n<p>\x92n\x90}\x82\xcc\x88\xc4\x93\xe0</p>\n"
                              "<img src=\"pic.png\" usemap=\"#" + name + "\">\n";
    const QByteArray after = "\n</body></html>\n";
    const QString path = write(QStringLiteral("p.html"),
                               before + "<map name=\"" + name + "\"><area shape=\"rect\" coords=\"50,50,250,200\" "
                                        "href=\"a.html\"></map>" + after);
    ASSERT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));
    auto doc = open(path);
    ASSERT_TRUE(nudgeAllRight(*doc));
    const QByteArray code = "<MAP NAME=\"" + name + "\"><AREA SHAPE=\"rect\" COORDS=\"51,50,251,200\" HREF=\"a.html\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    expectSaved(*doc, path, code);
    EXPECT_EQ(readBytes(path), before + code + after);
    EXPECT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));
}

// A name typed in letters the page's charset lacks is written as character
// references; read again, it keeps them as written, the IMG that names the
// map so finds it, and the next Save writes the same name.
TEST_F(SavePage, ANameTheCharsetLacksIsReadBackAsItsReferences)
{
    const QByteArray before = "<html><head><meta charset=\"windows-1252\"></head><body>\n"
                              "<img src=\"pic.png\" usemap=\"#&#22320;&#22259;\">\n";
    const QByteArray after = "\n</body></html>\n";
    const QString path = write(QStringLiteral("p.html"), before + "<map name=\"m\"></map>" + after);
    auto doc = open(path);
    paletteedit::setMapName(*doc, htmlModule::trimHtml(QString::fromUtf8("\u5730\u56f3"), QStringLiteral("NAME")));
    const QByteArray code = "<MAP NAME=\"&#22320;&#22259;\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    expectSaved(*doc, path, code);

    auto again = open(path);
    EXPECT_EQ(again->mapName, QStringLiteral("&#22320;&#22259;"));
    EXPECT_EQ(mapsOf(path).value(0).value(u"src"), QStringLiteral("pic.png"));
    again->setModified(true);
    expectSaved(*again, path, code);
    EXPECT_EQ(readBytes(path), before + code + after);
}

// ---- Refusals

// Every refusal shows its alert and writes nothing: the page keeps its
// bytes and date, the folder holds no other file, the document keeps its
// page and stays modified.
TEST_F(SavePage, RefusalsShowTheirAlertAndWriteNothing)
{
    struct Case {
        const char *what;
        std::function<void(MapDocument &, const QString &path)> arrange;
        QString alert;
    };
    const QByteArray page = "<html><head><meta charset=\"windows-1252\"></head><body>\n"
                            "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n"
                            "</body></html>\n";
    const QString refused = dir.filePath(QStringLiteral("refused.html"));
    const QString kChanged = changed(refused);
    const Case cases[] = {
        {"an unnamed map", [](MapDocument &d, const QString &) { d.mapName.clear(); },
         QStringLiteral("Could not save\n\nYou must set the name of the map. Deselect all items and set the name "
                        "in the Default Attributes window.")},
        {"a value with both quotes",
         [](MapDocument &d, const QString &) { d.attributes[0].setValue(QStringLiteral("ALT"), "say \"it's\""); },
         QStringLiteral("Could not save\n\nSome of the values contains both ' and \".")},
        {"a page touched since it was opened",
         [](MapDocument &, const QString &p) { setFileDate(p, QDateTime(QDate(2021, 1, 1), QTime(0, 0))); },
         kChanged},
        {"a page grown under the same date",
         [](MapDocument &, const QString &p) {
             const QDateTime date = QFileInfo(p).lastModified();
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("<!-- more -->");
             f.close();
             setFileDate(p, date);
         },
         kChanged},
        {"a stretch that no longer starts with <",
         [](MapDocument &, const QString &p) {
             const QDateTime date = QFileInfo(p).lastModified();
             QByteArray b = readBytes(p);
             // Everything one byte on; the page's size and date stay.
             b.insert(0, ' ').chop(1);
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(b);
             f.close();
             setFileDate(p, date);
         },
         kChanged},
        {"a stretch beyond the end of the page",
         [](MapDocument &d, const QString &) { d.page.originalStop = d.page.pageSize + 1; }, kChanged},
        {"a page that is gone", [](MapDocument &, const QString &p) { QFile::remove(p); }, kChanged},
        {"a charset we cannot write",
         [](MapDocument &d, const QString &) { d.page.mapEncoding = QStringLiteral("x-no-such-charset"); },
         refusal(refused, QStringLiteral("The program cannot write the file's charset (x-no-such-charset)."))},
        {"UTF-16 code for a page read byte by byte",
         [](MapDocument &d, const QString &) { d.page.mapEncoding = QStringLiteral("utf-16"); },
         refusal(refused, QStringLiteral("The program cannot write the file's charset (utf-16)."))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        const QString path = write(QStringLiteral("refused.html"), page);
        auto doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
        c.arrange(*doc, path);
        const PageState page = pageState(path);
        const DocState before = docState(*doc);
        const QStringList folder = files();
        ScopedDialogRunner runner([](QDialog &) { ADD_FAILURE() << "no dialog expected"; });

        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        EXPECT_EQ(alerts.fake.lastText(), c.alert);
        EXPECT_EQ(pageState(path), page);
        EXPECT_EQ(files(), folder);
        expectSameDoc(before, *doc);
        QFile::remove(path);
    }
}

// A page that changed on disk stays refused: a refusal never takes the
// page's new date over.
TEST_F(SavePage, PageChangedOnDiskStaysRefused)
{
    const QString path = write(QStringLiteral("p.html"), fixture("latin1-meta.html"));
    auto doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    ASSERT_TRUE(setFileDate(path, QDateTime(QDate(2022, 2, 2), QTime(2, 2))));
    const PageState page = pageState(path);
    EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    ASSERT_EQ(alerts.fake.shown.size(), 2);
    EXPECT_EQ(alerts.fake.shown[1].text, changed(path));
    EXPECT_EQ(pageState(path), page);
}

// Another program writes a new version of the page of the same size and
// puts its date back, as cp -p, rsync -t and touch -r do. Here the map has
// moved on by "<i></i>" and text after it got shorter by as much: the old
// stretch now starts with "<i>" and ends with the ">" of the AREA tag, so
// only the file's identity and status-change time tell. Save refuses, and
// the other program's bytes stay.
TEST_F(SavePage, PageReplacedUnderItsOldSizeAndDateIsRefused)
{
    const QByteArray page = "<html><body>\n<img src=\"pic.png\" usemap=\"#m\">\n"
                            "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\">\n</map>\n"
                            "<p>0123456789</p>\n</body></html>\n";
    QByteArray other = page;
    other.insert(other.indexOf("<map"), "<i></i>");
    other.replace("0123456789", "012");
    ASSERT_EQ(other.size(), page.size());

    // Writes the other version, by path (in place, or beside and renamed
    // over it), and gives it the page's old times.
    const auto putBack = [](const QString &path, const QByteArray &bytes, bool rename) {
        struct stat old;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
        const QString written = rename ? path + QStringLiteral(".new") : path;
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(written).constData(), times, 0), 0);
        if (rename) {
            ASSERT_EQ(::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
        }
    };
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "replaced by a new file" : "rewritten in place");
        alerts.fake.shown.clear();
        const QString path = write(QStringLiteral("p.html"), page);
        auto doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
        const QDateTime date = QFileInfo(path).lastModified();
        // The system stamps files from a clock that moves in ticks of a few
        // milliseconds: the other program comes a tick later at least.
        QThread::msleep(20);
        putBack(path, other, rename);
        ASSERT_EQ(QFileInfo(path).lastModified(), date);
        const DocState before = docState(*doc);

        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(alerts.fake.shown.size(), 1);
        EXPECT_EQ(alerts.fake.lastText(), changed(path));
        EXPECT_EQ(readBytes(path), other);
        expectSameDoc(before, *doc);
        QFile::remove(path);
    }
}

TEST_F(SavePage, UnwritablePageIsRefused)
{
    const QString path = write(QStringLiteral("p.html"), fixture("latin1-meta.html"));
    auto doc = open(path);
    addArea(*doc, QStringLiteral("5,6,7,8"), QStringLiteral("x"));
    const PageState page = pageState(path);
    const DocState before = docState(*doc);
    ReadOnlyGuard readOnly(path);
    if (!readOnly.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(alerts.fake.lastText(), refusal(path, QStringLiteral("You don't have writing priveleges to the file.")));
    EXPECT_EQ(pageState(path), page);
    expectSameDoc(before, *doc);
}

// ---- The sheets

class SaveSheets : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        oldStyled = pageSaving::setStyledTextTest({});
        path = write(QStringLiteral("p.html"), page);
        doc = open(path);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u2713"));
    }
    void TearDown() override
    {
        pageSaving::setStyledTextTest(oldStyled);
        SavingTest::TearDown();
    }
    // A runner that answers each sheet with the next step and records
    // which sheets came, in order.
    struct Answers {
        QStringList shown;
        std::function<void(compareCodeWin &)> compare = [](compareCodeWin &w) { w.saveBtn->click(); };
        std::function<void(styledTextWin &)> styled = [](styledTextWin &w) { w.PushButton1->click(); };
        std::function<void(nameChangedWin &)> name = [](nameChangedWin &w) { w.PushButton1->click(); };
    };
    std::unique_ptr<ScopedDialogRunner> answer(Answers &a)
    {
        return std::make_unique<ScopedDialogRunner>([&a](QDialog &d) {
            if (auto *c = dynamic_cast<compareCodeWin *>(&d)) {
                a.shown << QStringLiteral("compare");
                a.compare(*c);
            } else if (auto *s = dynamic_cast<styledTextWin *>(&d)) {
                a.shown << QStringLiteral("styled");
                a.styled(*s);
            } else if (auto *n = dynamic_cast<nameChangedWin *>(&d)) {
                a.shown << QStringLiteral("name");
                a.name(*n);
            } else {
                a.shown << QStringLiteral("other");
            }
        });
    }

    // What the compare-code sheet showed of the old code and the new when
    // d was saved through it, answering Save.
    struct SheetCode {
        QString oldCode, newCode;
    };
    SheetCode saveThroughTheSheet(MapDocument &d)
    {
        Answers a;
        SheetCode shown;
        a.compare = [&](compareCodeWin &w) {
            shown.oldCode = w.oldCode->toPlainText();
            shown.newCode = w.newCode->toPlainText();
            w.saveBtn->click();
        };
        auto runner = answer(a);
        EXPECT_TRUE(pageSaving::save(d, *settings, false, nullptr));
        EXPECT_EQ(a.shown.value(0), QStringLiteral("compare"));
        return shown;
    }
    // A page of one map in UTF-8 around map code.
    const QByteArray pageHead = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    const QByteArray pageTail = "\n</body></html>\n";

    // The old code has white space and a comment between its tags.
    const QByteArray page = "<html><head><meta charset=\"windows-1252\"></head><body>\n"
                            "<map name=\"Nav\">\n<!-- ok -->\n<area shape=\"rect\" coords=\"1,2,3,4\" "
                            "href=\"a.html\" alt=\"\x80\"></map>\n</body></html>\n";
    QString path;
    std::unique_ptr<MapDocument> doc;
    pageSaving::StyledTextTest oldStyled;
};

// The compare-code sheet shows the page's old code and the code as it will
// be written (the charset's numeric references included, and the comment
// the map holds besides its areas after them); the styled-text
// sheet and the name-changed notice follow, in that order, and the page is
// written after them.
TEST_F(SaveSheets, SheetsComeInTheirOrderBeforeThePageIsWritten)
{
    int styledAsked = 0;
    pageSaving::setStyledTextTest([&](const QString &p) {
        EXPECT_EQ(p, QFileInfo(path).absoluteFilePath());
        ++styledAsked;
        return true;
    });
    doc->mapName = QStringLiteral("Menu");
    Answers a;
    QString oldCode, newCode;
    a.compare = [&](compareCodeWin &w) {
        oldCode = w.oldCode->toPlainText();
        newCode = w.newCode->toPlainText();
        EXPECT_EQ(pageState(path).bytes, page) << "nothing is written while a sheet is open";
        w.saveBtn->click();
    };
    auto runner = answer(a);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(a.shown, QStringList({"compare", "styled", "name"}));
    EXPECT_EQ(styledAsked, 1);
    EXPECT_EQ(oldCode, QString::fromUtf8("<map name=\"Nav\">\n<!-- ok -->\n<area shape=\"rect\" coords=\"1,2,3,4\" "
                                         "href=\"a.html\" alt=\"\u20ac\"></map>"));
    EXPECT_EQ(newCode, QString::fromUtf8("<MAP NAME=\"Menu\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                                         "ALT=\"&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" "
                                         "ALT=\"\u20ac\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>"
                                         "<!-- ok --></MAP>"));
    EXPECT_EQ(doc->page.originalMapName, QStringLiteral("Menu"));
    EXPECT_TRUE(settings->compareCode);
    EXPECT_TRUE(settings->nameChangedWarning);
    EXPECT_TRUE(readBytes(path).contains("<MAP NAME=\"Menu\">"));
}

// A value of millions of characters (here close to the longest a tag may
// hold) shows in the compare-code sheet as its head and tail, in the old
// code and the new; the page is written with the whole value.
TEST_F(SaveSheets, TheSheetShowsALongValueShortened)
{
    const qsizetype units = 8 * 1024 * 1024 - 1024;
    QByteArray value(units, 'v');
    value[0] = 'H';
    value[units - 1] = 'T';
    const QByteArray &before = pageHead, &after = pageTail;
    const QString longPath =
        write(QStringLiteral("long.html"), before + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" "
                                               "href=\"a.html\" alt=\"" + value + "\"></map>" + after);
    auto d = open(longPath);
    ASSERT_EQ(d->attributes.size(), 1);
    d->setModified(true);
    const auto [oldCode, newCode] = saveThroughTheSheet(*d);
    const QString shown = showntext::shortened(QString::fromLatin1(value), 1000);
    ASSERT_EQ(shown.size(), 1000);
    EXPECT_EQ(oldCode,
              "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"" + shown + "\"></map>");
    EXPECT_EQ(newCode, "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"" + shown
                           + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
    // Compared whole, not shown: a difference would fill the screen.
    EXPECT_TRUE(readBytes(longPath)
                == before + "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"" + value
                       + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>" + after);
}

// So is a value as long made of short pieces: a link of "a'" (the other
// quote than the one around it) and a text of letters and line ends; the
// page is written with the whole value.
TEST_F(SaveSheets, TheSheetShowsAValueOfShortPiecesShortened)
{
    const qsizetype units = 8 * 1024 * 1024 - 1024;
    const struct {
        const char *attr, *piece;
    } cases[] = {{"href", "a'"}, {"alt", "b\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attr);
        QByteArray value;
        value.reserve(units);
        while (value.size() < units)
            value += c.piece;
        const bool link = qstrcmp(c.attr, "href") == 0;
        const QByteArray attrs = link ? "href=\"" + value + "\" alt=\"A\"" : "href=\"a.html\" alt=\"" + value + '"';
        const QByteArray &before = pageHead, &after = pageTail;
        const QString longPath = write(QStringLiteral("pieces.html"),
                                       before + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" " + attrs
                                           + "></map>" + after);
        auto d = open(longPath);
        ASSERT_EQ(d->attributes.size(), 1);
        const QString stored = d->attributes[0].value(QString::fromLatin1(c.attr));
        ASSERT_GT(stored.size(), units - 2);
        d->setModified(true);
        const auto [oldCode, newCode] = saveThroughTheSheet(*d);
        const auto newAttrs = [&](const QString &v) {
            return link ? "HREF=\"" + v + "\" ALT=\"A\"" : "HREF=\"a.html\" ALT=\"" + v + '"';
        };
        const auto shownAs = [](const QString &v) { return showntext::shortened(v, 1000); };
        const QString oldValue = QString::fromLatin1(value);
        EXPECT_EQ(oldCode, "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" "
                               + (link ? "href=\"" + shownAs(oldValue) + "\" alt=\"A\""
                                       : "href=\"a.html\" alt=\"" + shownAs(oldValue) + '"')
                               + "></map>");
        EXPECT_EQ(newCode, "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" " + newAttrs(shownAs(stored))
                               + "><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>");
        EXPECT_TRUE(readBytes(longPath)
                    == before + "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" " + newAttrs(stored).toUtf8()
                           + "><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>" + after);
    }
}

// Cancel in the compare-code or the styled-text sheet ends the save: no
// later sheet, nothing written, the document as it was.
TEST_F(SaveSheets, CancelInASheetWritesNothing)
{
    pageSaving::setStyledTextTest([](const QString &) { return true; });
    doc->mapName = QStringLiteral("Menu");
    struct Case {
        const char *what;
        std::function<void(Answers &)> arrange;
        QStringList shown;
    } cases[] = {
        {"compare-code Cancel", [](Answers &a) { a.compare = [](compareCodeWin &w) { w.cancelBtn->click(); }; },
         {"compare"}},
        {"compare-code Escape", [](Answers &a) { a.compare = [](compareCodeWin &w) { QTest::keyClick(&w, Qt::Key_Escape); }; }, {"compare"}},
        {"styled-text Cancel", [](Answers &a) { a.styled = [](styledTextWin &w) { w.PushButton2->click(); }; },
         {"compare", "styled"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Answers a;
        c.arrange(a);
        auto runner = answer(a);
        const PageState before = pageState(path);
        const DocState state = docState(*doc);
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(a.shown, c.shown);
        EXPECT_EQ(pageState(path), before);
        expectSameDoc(state, *doc);
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
    }
}

// "Don't show again" counts only with Save: ticked and cancelled, the next
// save asks again; ticked and saved, later saves ask no more.
TEST_F(SaveSheets, DontShowAgainTakesEffectOnlyWithSave)
{
    Answers tickCancel;
    tickCancel.compare = [](compareCodeWin &w) {
        w.dontChk->setChecked(true);
        w.cancelBtn->click();
    };
    {
        auto runner = answer(tickCancel);
        EXPECT_FALSE(pageSaving::save(*doc, *settings, false, nullptr));
    }
    EXPECT_TRUE(settings->compareCode);

    Answers tickSave;
    tickSave.compare = [](compareCodeWin &w) {
        w.dontChk->setChecked(true);
        w.saveBtn->click();
    };
    {
        auto runner = answer(tickSave);
        EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    }
    EXPECT_EQ(tickSave.shown, QStringList({"compare"}));
    EXPECT_FALSE(settings->compareCode);

    addArea(*doc, QStringLiteral("9,9,10,10"), QStringLiteral("y"));
    Answers none;
    auto runner = answer(none);
    EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_TRUE(none.shown.isEmpty());
}

// The name-changed notice: for a name that differs from a remembered one as
// browsers match names, letter case included ("Map" and "map" are two
// names to the page's IMG), references read as the characters they stand
// for; once saved, the new name is the remembered one; its box turns the
// notice off.
TEST_F(SaveSheets, NameChangedNotice)
{
    settings->compareCode = false;
    struct Case {
        const char *what;
        QString original;
        QString name;
        bool tick;
        QStringList shown;
    } cases[] = {
        {"renamed", "Nav", "Menu", false, {"name"}},
        {"renamed, box ticked", "Nav", "Menu", true, {"name"}},
        {"letter case only", "Map", "map", false, {"name"}},
        {"letter case only, beyond ASCII", "\u00c4", "\u00e4", false, {"name"}},
        {"final and capital sigma", "\u03a3", "\u03c2", false, {"name"}},
        {"a blank more", "Nav", "Nav ", false, {"name"}},
        {"the same letters as references", "&#78;av&ouml;", "Nav\u00f6", false, {}},
        {"a reference read as HTML reads it", "a\u2013b", "a&#150;b", false, {}},
        {"no remembered name", "", "Menu", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings->nameChangedWarning = true;
        auto d = open(write(QStringLiteral("n.html"), page));
        d->page.originalMapName = c.original;
        d->mapName = c.name;
        d->setModified(true);
        Answers a;
        a.name = [&](nameChangedWin &w) {
            w.dontShowChk->setChecked(c.tick);
            w.PushButton1->click();
        };
        {
            auto runner = answer(a);
            EXPECT_TRUE(pageSaving::save(*d, *settings, false, nullptr));
        }
        EXPECT_EQ(a.shown, c.shown);
        EXPECT_EQ(settings->nameChangedWarning, !c.tick);
        EXPECT_EQ(d->page.originalMapName, c.name);

        // The saved name is the one remembered: no notice next time.
        settings->nameChangedWarning = true;
        addArea(*d, QStringLiteral("1,1,2,2"), QStringLiteral("z"));
        Answers next;
        auto runner = answer(next);
        EXPECT_TRUE(pageSaving::save(*d, *settings, false, nullptr));
        EXPECT_TRUE(next.shown.isEmpty());
    }
}

// No compare-code sheet without old code to replace, nor when the
// preference is off; no styled-text sheet for a plain page.
TEST_F(SaveSheets, NoSheetWhenThereIsNothingToAsk)
{
    Answers a;
    auto runner = answer(a);
    // An insertion point just after the BODY start tag.
    const QByteArray body = "<body>";
    PageOrigin target = doc->page;
    target.originalStart = readBytes(path).indexOf(body) + body.size() + 1;
    target.originalStop = target.originalStart - 1;
    ASSERT_TRUE(pageSaving::saveTo(*doc, *settings, target, true, nullptr));
    EXPECT_TRUE(a.shown.isEmpty());
    EXPECT_TRUE(readBytes(path).contains("</head><body>\n<MAP NAME=\"Nav\">"));
    EXPECT_TRUE(readBytes(path).contains("</MAP>\n<map name=\"Nav\">\n<!-- ok -->"));

    settings->compareCode = false;
    addArea(*doc, QStringLiteral("1,1,2,2"), QStringLiteral("z"));
    EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_TRUE(a.shown.isEmpty());
}

} // namespace
