// The scanner and the page readers against their earlier implementation
// (reference_scanner.*, reference_mapsinpage.*): generated pages of many
// sizes, densities and charsets, our sample pages and random mutations of
// both must give exactly the same tokens, map records, positions, charsets,
// languages, statuses and pass counts.

#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"
#include "reference_mapsinpage.h"
#include "reference_scanner.h"
#include "common/undeclaredpages.h"
#include "scan_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

using namespace scantest;

namespace {

// ---------------------------------------------------------------------------
// Everything a scan gives, as lines of text.

void addStatus(QStringList &out, const char *what, htmlModule::ScanError e, const QString &message)
{
    out << QStringLiteral("%1 status %2 %3").arg(QLatin1String(what)).arg(int(e)).arg(message);
}

void addDict(QStringList &out, const CaseDict &d)
{
    QString s;
    for (const auto &[k, v] : d.entries())
        s += k + u'=' + v + u'\x1f';
    out << s;
}

// Before each file-mode scan: writes the page afresh (when it changes while
// it is read) and gives the options for the scan.
template <class Options>
using Prepare = std::function<Options()>;

QStringList currentOutput(const QString &path, const QString &text,
                          const Prepare<htmlModule::ScanOptions> &prepare = {})
{
    const auto options = [&] { return prepare ? prepare() : htmlModule::ScanOptions(); };
    QStringList out;
    const htmlModule::ScanResult file = htmlModule::renderHtml(path, QString(), options());
    addStatus(out, "tokens", file.status.error, file.status.message);
    out << QStringLiteral("passes %1").arg(file.passes);
    for (const CaseDict &t : file.tokens)
        addDict(out, t);
    const htmlModule::ScanResult str = htmlModule::renderHtml(QString(), text);
    addStatus(out, "text", str.status.error, str.status.message);
    for (const CaseDict &t : str.tokens)
        addDict(out, t);
    const htmlModule::MapsResult maps = htmlModule::getMapsFromFile(path, options());
    addStatus(out, "maps", maps.status.error, maps.status.message);
    for (const CaseDict &m : maps.maps)
        addDict(out, m);
    const htmlModule::BodyRecord body = htmlModule::findBodyTagInFile(path, options());
    addStatus(out, "body", body.status.error, body.status.message);
    out << QStringLiteral("body %1 %2 %3 %4 %5")
               .arg(body.pos)
               .arg(body.encoding, body.lang)
               .arg(body.undeclared)
               .arg(body.detected);
    return out;
}

QStringList referenceOutput(const QString &path, const QString &text,
                            const Prepare<refscan::ScanOptions> &prepare = {})
{
    const auto options = [&] { return prepare ? prepare() : refscan::ScanOptions(); };
    QStringList out;
    const refscan::ScanResult file = refscan::renderHtml(path, QString(), options());
    addStatus(out, "tokens", htmlModule::ScanError(int(file.status.error)), file.status.message);
    out << QStringLiteral("passes %1").arg(file.passes);
    for (const CaseDict &t : file.tokens)
        addDict(out, t);
    const refscan::ScanResult str = refscan::renderHtml(QString(), text);
    addStatus(out, "text", htmlModule::ScanError(int(str.status.error)), str.status.message);
    for (const CaseDict &t : str.tokens)
        addDict(out, t);
    const refscan::MapsResult maps = refscan::getMapsFromFile(path, options());
    addStatus(out, "maps", htmlModule::ScanError(int(maps.status.error)), maps.status.message);
    for (const CaseDict &m : maps.maps)
        addDict(out, m);
    const refscan::BodyRecord body = refscan::findBodyTagInFile(path, options());
    addStatus(out, "body", htmlModule::ScanError(int(body.status.error)), body.status.message);
    out << QStringLiteral("body %1 %2 %3 %4 %5")
               .arg(body.pos)
               .arg(body.encoding, body.lang)
               .arg(body.undeclared)
               .arg(body.detected);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString pageFile()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("page.html"));
}

// Compares two outputs; on a difference reports the first line that
// differs (the whole output of a large page would drown it).
::testing::AssertionResult sameLines(const QStringList &now, const QStringList &before)
{
    const qsizetype n = qMin(now.size(), before.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (now[i] != before[i])
            return ::testing::AssertionFailure()
                   << "line " << i << " of " << before.size() << " differs\n  now:    "
                   << now[i].left(2000).toStdString() << "\n  before: "
                   << before[i].left(2000).toStdString();
    }
    if (now.size() != before.size())
        return ::testing::AssertionFailure()
               << now.size() << " lines now, " << before.size() << " before; first extra: "
               << (now.size() > n ? now[n] : before[n]).left(2000).toStdString();
    return ::testing::AssertionSuccess();
}

// Under AddressSanitizer the program's scans still read every page, which
// is what the sanitizers watch, but are not compared with the earlier
// implementation: the comparison tells logic apart, which is the same in
// every build, and the normal build makes it over the same pages. Made
// under the sanitizers too, it took most of ten minutes on a slow machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCompareWithReference = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCompareWithReference = false;
#else
constexpr bool kCompareWithReference = true;
#endif
#else
constexpr bool kCompareWithReference = true;
#endif

// Compares the outputs for one page.
::testing::AssertionResult sameOutput(const QByteArray &page, const QString &text)
{
    const QString path = pageFile();
    if (!writeFile(path, page))
        return ::testing::AssertionFailure() << "could not write the page";
    const QStringList now = currentOutput(path, text);
    if (!kCompareWithReference)
        return ::testing::AssertionSuccess();
    return sameLines(now, referenceOutput(path, text));
}

// Compares the outputs for a page that changes while the file-mode scans
// read it: each scan starts on the page as given, and change runs when the
// scan asks for the at-th time whether to stop, which it does before every
// block it reads.
::testing::AssertionResult sameOutputWhileChanging(const QByteArray &page, int at,
                                                   const std::function<void(const QString &)> &change)
{
    const QString path = pageFile();
    bool written = true;
    auto changed = std::make_shared<int>(0);
    const auto prepare = [&](auto options) {
        written = writeFile(path, page) && written;
        auto calls = std::make_shared<int>(0);
        options.cancelRequested = [calls, changed, at, change, path] {
            if (++*calls == at) {
                change(path);
                ++*changed;
            }
            return false;
        };
        return options;
    };
    const QStringList now = currentOutput(path, QString(), [&] { return prepare(htmlModule::ScanOptions()); });
    const QStringList before = referenceOutput(path, QString(), [&] { return prepare(refscan::ScanOptions()); });
    if (!written)
        return ::testing::AssertionFailure() << "could not write the page";
    // Three scans each: the tokens, the maps and the BODY tag.
    if (*changed != 6)
        return ::testing::AssertionFailure() << "the page changed in " << *changed << " scans of 6";
    return sameLines(now, before);
}

::testing::AssertionResult sameOutput(const QByteArray &page)
{
    return sameOutput(page, QString::fromUtf8(page));
}

// ---------------------------------------------------------------------------
// Generated pages.

class PageMaker {
public:
    explicit PageMaker(uint32_t seed, bool latinOnly = false) : m_rng(seed), m_latin(latinOnly) {}

    // Markup of about size units; density is the share of fragments that are
    // maps (with their IMG) rather than ordinary markup.
    QString page(qsizetype size, double density)
    {
        QString s;
        s.reserve(size + 4096);
        int i = 0;
        for (; s.size() < size; ++i) {
            if (chance(density))
                map(s, i);
            else
                filler(s, i);
            s += newline();
        }
        // A comment or an element whose text holds no tags, left open, runs to the end.
        if (chance(0.3))
            hidden(s, i, false);
        return s;
    }

    // One tag of any kind, well-formed or not.
    QString oddTag()
    {
        QString s = QStringLiteral("<");
        s += pick({"", " ", "\r\n", "\t"});
        s += pick({"map", "MAP", "Map", "area", "AREA", "aReA", "img", "IMG", "body", "BODY",
                   "/map", "/MAP", "/Map", "meta", "META", "html", "?xml", "div", "mapx", "areas", "/head",
                   "/TITLE", "/p",
                   "a", "", "!--", "/body", "IMGX", "m\u00e1p", "\u00e1rea", "script", "STYLE", "head", "LINK",
                   "base", "Object", "p", "?XML", "-", "=", "\u00e9",
                   "title", "TextArea", "xmp", "iframe", "noembed", "NOFRAMES", "noscript", "plaintext",
                   // Bogus comments and DOCTYPEs, which end at their first ">" whatever quotes.
                   "!x", "!DOCTYPE", "!-x", "![CDATA[", "!", "?php", "?", "/1", "/ x", "/'", "/"});
        const int attrs = int(m_rng() % 6);
        for (int i = 0; i < attrs; ++i) {
            // A stray "=" where a name would start begins one.
            s += pick({" ", "  ", "\r\n", "\n\t", "\r", "", "\f", "/", " / ", " = ", "=", " == ", "\t=\r\n",
                       " = '", " =\""});
            attribute(s);
        }
        s += pick({">", " >", "/>", " />", "", ">>", "\r\n>", "\f>", "/ >"});
        return s;
    }

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
    uint32_t next() { return uint32_t(m_rng()); }

private:
    QString pick(std::initializer_list<const char *> options)
    {
        const auto *it = options.begin() + m_rng() % options.size();
        return QString::fromUtf8(*it);
    }
    QString pick(const std::vector<const char *> &options)
    {
        return QString::fromUtf8(options[m_rng() % options.size()]);
    }

    QString newline() { return pick({"\n", "\r\n", "\r", "", " "}); }

    QString word()
    {
        static const char *const latin[] = {"Karte", "caf\u00e9", "na\u00efve", "Gr\u00f6\u00dfe",
                                            "x", "a b", "\u00c5ngstr\u00f6m", "100%", "#top"};
        static const char *const wide[] = {"\u20ac", "\u65e5\u672c", "\U0001F600", "\u0436",
                                           "\u3042\u3044"};
        if (!m_latin && chance(0.2))
            return QString::fromUtf8(wide[m_rng() % std::size(wide)]);
        return QString::fromUtf8(latin[m_rng() % std::size(latin)]);
    }

    QString value()
    {
        QString v;
        switch (m_rng() % 8) {
        case 0: v = word(); break;
        case 1: v = word() + u' ' + word(); break;
        case 2: v = QStringLiteral("  ") + word() + QStringLiteral("\r\n\t") + word() + u' '; break;
        case 3: v = QStringLiteral("1,2,30,40"); break;
        case 4: v = QString(); break;
        case 5: v = word() + u'>' + word(); break;
        case 6: v = QString::number(m_rng() % 1000); break;
        default: v = QString(qsizetype(m_rng() % 300), u'v') + word(); break;
        }
        return v;
    }

    void attribute(QString &s)
    {
        s += pick({"name", "NAME", "id", "ID", "href", "coords", "shape", "usemap", "USEMAP",
                   "src", "SRC", "width", "height", "alt", "title", "target", "tabindex",
                   "accesskey", "nohref", "charset", "content", "http-equiv", "xmlns", "encoding",
                   "Name", "data-\u00e9", "x y", "",
                   // Names that Unicode's case folding would take for others
                   // (usemap, k) while HTML holds them apart.
                   "u\u017Femap", "data-\u212A", "data-k"});
        switch (m_rng() % 8) {
        case 0: return;  // value-less
        case 1: s += QStringLiteral("=\"") + value().replace(u'"', u'\'') + u'"'; return;
        case 2: s += QStringLiteral("='") + value().replace(u'\'', u'"') + u'\''; return;
        case 3: s += u'=' + word().replace(u' ', u'_'); return;
        case 4: s += QStringLiteral(" = \"") + value().remove(u'"') + u'"'; return;
        case 5: s += QStringLiteral("=\"a 'b' \"\"c\""); return;
        case 6:
            // Blanks of every kind around the "=", or a "/" before it that
            // ends the name; the value in any form, a wanted tag in it after
            // a ">" among them (a tag, found after a bogus comment's ">").
            s += pick({" =", "\t=\t", "\f=\f", "\r\n=\r\n", " \n= ", "  ", "/=", " /= ", "/\f="});
            s += pick({"'x y'", "\"1,2,3,4\"", "a.html", "", ">", "'><area href=\"q.html\">'",
                       "\"><img usemap=#q src='x'>\""});
            return;
        default: s += u'='; return;
        }
    }

    void map(QString &s, int i)
    {
        // Names as pages write them, kept as written: the IMG names the map
        // by the same text or by the characters it stands for.
        struct Named {
            const char *name;
            const char *use;
        };
        static const Named named[] = {
            {"m%1", "m%1"},       {"m%1 ", "m%1 "},     {"m%1 ", "m%1"},          {"2nd m%1", "2nd m%1"},
            {"m}%1", "m}%1"},     {"&#109;%1", "m%1"},  {"m&#150;%1", "m\u2013%1"}, {"m&amp;%1", "m&%1"},
            {"m\r\n%1", "m\r\n%1"}, {"m&Auml%1", "m\u00c4%1"},
            // Line ends as HTML reads them, CR LF and a lone CR as LF, but
            // for a CR by reference.
            {"m\r\n%1", "m\n%1"},   {"m\r%1", "m\r\n%1"},  {"m&#13;%1", "m\r%1"},
        };
        const Named &n = chance(0.7) ? named[0] : named[m_rng() % std::size(named)];
        const QString name = QString::fromUtf8(n.name).arg(i % 50);
        const QString use = QString::fromUtf8(n.use).arg(i % 50);
        const bool imgFirst = chance(0.7);
        const QString img = QStringLiteral("<img src=\"p%1.png\" width=\"%2\" height=\"%3\" usemap=\"#%4\" alt=\"%5\">")
                                .arg(i)
                                .arg(chance(0.1) ? QStringLiteral("50%") : QString::number(i % 640))
                                .arg(i % 480)
                                .arg(chance(0.9) ? use : use.toUpper(), word());
        if (imgFirst)
            s += img + newline();
        s += pick({"<map name=\"", "<MAP NAME=\"", "<map id=\"", "<Map class=x name=\"", "<map name = \"",
                   "<MAP\fNAME\t=\n\"", "<map/name=\"", "<map/ id =\"", "<map title/name=\"",
                   "<map name=\"n\" id=\"", "<map id=m1 name=\"", "<map id name=\"", "<map id=\"\" name=\"",
                   "<map name id=\"", "<map name=\"\" id=\""})
             + name + pick({"\">", "\" title='t'>", "\"\r\n>", "\"/>", "\"/title=t/>"}) + newline();
        const int areas = int(m_rng() % 5);
        for (int a = 0; a < areas; ++a) {
            if (chance(0.1)) {
                s += oddTag();
            } else {
                // The attributes apart by blanks or by slashes, as HTML reads both.
                const auto apart = [this] { return pick({" ", " ", "/", " / ", "/\f"}); };
                s += pick({"<area", "<AREA", "<Area", "<area/", "<AREA\f"});
                s += apart() + QStringLiteral("shape=\"rect\"");
                s += apart()
                     + QStringLiteral("coords=\"%1,%2,%3,%4\"").arg(a).arg(i % 97).arg(a + 10).arg(i % 97 + 10);
                s += apart() + QStringLiteral("href=\"a%1.html\"").arg(i);
                // A stray "=" before the next attribute, or a link twice.
                if (chance(0.1))
                    s += pick({" = href=\"s.html\"", "= HREF=s.html", " == href=\"s.html\"", " href=\"s\r\n.html\""});
                if (chance(0.5))
                    s += QStringLiteral(" alt=\"") + word() + u'"';
                if (chance(0.2))
                    s += pick({" nohref", " nohref/", "/nohref", "/NOHREF/\f"});
                if (chance(0.1))
                    s += QStringLiteral(" target=\"_blank\" tabindex=\"3x\" accesskey=\"kk\"");
                s += pick({">", " />", "\r\n>", "/>"});
            }
            s += newline();
        }
        if (!chance(0.05))
            s += pick({"</map>", "</MAP>", "</Map>", "</map >", "</map\f>", "</MAP\r\n>", "</map/>",
                       "</map x='>'>", "</map\n/ >"});
        if (!imgFirst)
            s += newline() + img;
    }

    // A comment, or an element whose text holds no tags, holding what would
    // be tags anywhere else, the marks that end it spelled almost right, and
    // its end (unless ended is false) in any of the ways that end it.
    void hidden(QString &s, int i, bool ended = true)
    {
        // The element's start tags, near misses that open none among them,
        // and its end tags.
        struct Element {
            std::vector<const char *> starts;
            std::vector<const char *> ends;
        };
        static const Element elements[] = {
            {{"<script>", "<SCRIPT type=\"text/javascript\">", "<Script src='a>b.js'>", "<script/>",
              "<script\r\n>", "<script src=x />", "<scripts>"},
             {"</script>", "</SCRIPT>", "</sCrIpT >", "</script\n>", "</script/>", "</script\t foo='>'>"}},
            {{"<style>", "<STYLE media=\"a>b\">", "<style/>", "<Style\t>", "<stylex>"},
             {"</style>", "</STYLE>", "</StYlE\r\n>", "</style/>", "</style x=\">\">"}},
            {{"<textarea>", "<TEXTAREA rows=4 cols=\"a>b\">", "<TextArea/>", "<textareas>", "<textarea\fname=t>"},
             {"</textarea>", "</TEXTAREA\t>", "</textArea/>", "</textarea\f>"}},
            {{"<title>", "<TITLE lang=de>", "<Title\r\n>", "<titles>"}, {"</title>", "</TITLE >", "</tItLe/>"}},
            {{"<xmp>", "<XMP>", "<xmp/>", "<xmpx>"}, {"</xmp>", "</XMP\n>", "</XmP x='>'>"}},
            {{"<iframe src=\"f.html\">", "<IFRAME>", "<iframe/>", "<iframes>"}, {"</iframe>", "</IFRAME >"}},
            {{"<noembed>", "<NoEmbed>", "<noembedx>"}, {"</noembed>", "</NOEMBED/>"}},
            {{"<noframes>", "<NOFRAMES>", "<noframes\t>", "<noframe>"}, {"</noframes>", "</NoFrames\r>"}},
        };
        // A comment a third of the time.
        const Element *element = chance(1.0 / 3) ? nullptr : &elements[m_rng() % std::size(elements)];
        if (!element)
            s += pick({"<!--", "<!-- ", "<!---", "<!--!", "<!-->", "<!--->"});
        else
            s += pick(element->starts);
        const int pieces = int(m_rng() % 6);
        for (int p = 0; p < pieces; ++p) {
            switch (m_rng() % 5) {
            case 0: map(s, i + p); break;
            case 1: s += oddTag(); break;
            case 2:
                s += pick({"<body class=x>", "<meta charset=\"koi8-r\">", "</map>", "<img usemap=#m1>",
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
                           "var s = '<map name=\"m1\">';", "s = \"<map name=\\\"m2\\\"><area href=a></map>\";"});
                break;
            case 3:
                s += pick({"a < b", "--", "-", "--!", "!", "-- >", "--!->", "<!--", "<", "</", "</scrip",
                           "</script_x>", "</scripts>", "</ script>", "</STYLE", "</script\"",
                           "</style>", "</script>", "-->", "</textarea", "</titles>", "</xmp_>",
                           "</iframe", "</noembed\"", "</noframe>", "</title>", "</TEXTAREA>"});
                break;
            default: s += word(); break;
            }
            s += newline();
        }
        if (!ended)
            return;
        if (!element)
            s += pick({"-->", "--!>", "--->", "---->", " -- -->", "-->"});
        else
            s += pick(element->ends);
    }

    void filler(QString &s, int i)
    {
        switch (m_rng() % 8) {
        case 6: hidden(s, i); break;
        case 7:
            // A "<" that opens no tag, right before one that may.
            s += word() + pick({"< ", "<1", "<<", "<\t", "<\r\n", "<<<", " <9", "<\f", "<-", " <= ", "(<)", "<\u00e9",
                                "<.", "<&", "<\u65e5", "<>"});
            if (chance(0.5))
                map(s, i);
            else
                s += oddTag();
            break;
        case 0:
            // Now and then a stray "=" before an apostrophe, which starts a
            // name rather than a quoted value.
            s += QStringLiteral("<div class=\"item\" id=\"i%1\"%2><p>").arg(i).arg(chance(0.2) ? QStringLiteral(" = '") : QString())
                 + word() + u' '
                 + word() + QStringLiteral(" <a href=\"s.html\" title=\"") + word()
                 + QStringLiteral("\">") + word() + QStringLiteral("</a></p></div>");
            break;
        case 1: s += QStringLiteral("<!-- ") + word() + QStringLiteral(" <b> -->"); break;
        case 2: s += QStringLiteral("<script>var x = 1 < 2 && 3 > 2;</script>"); break;
        case 3: s += oddTag(); break;
        case 4: s += word() + QStringLiteral(" < ") + word() + QStringLiteral(" > ") + word(); break;
        default:
            s += QStringLiteral("<body class=\"b%1\">").arg(i);
            break;
        }
    }

    std::mt19937 m_rng;
    bool m_latin;
};

// How a page is stored: its head, the charset its text is written in, and
// a byte-order mark in front.
struct Form {
    const char *what;
    QByteArray head;      // markup put before the page
    const char *charset;  // the text is encoded in this
    QByteArray bom;
    bool latinOnly;       // only text the charset holds
};

const Form kForms[] = {
    {"UTF-8, undeclared", "<html><head>", "utf-8", {}, false},
    {"UTF-8 META charset", "<html><head><meta charset=\"utf-8\">", "utf-8", {}, false},
    {"UTF-8 with BOM", "<html><head>", "utf-8", QByteArray("\xEF\xBB\xBF"), false},
    {"UTF-16LE with BOM", "<html><head><meta charset=\"latin1\">", "UTF-16LE",
     QByteArray("\xFF\xFE", 2), false},
    {"UTF-16BE with BOM", "<html><head>", "UTF-16BE", QByteArray("\xFE\xFF", 2), false},
    {"UTF-32LE with BOM", "<html><head>", "UTF-32LE", QByteArray("\xFF\xFE\0\0", 4), false},
    {"UTF-32BE with BOM", "<html><head>", "UTF-32BE", QByteArray("\0\0\xFE\xFF", 4), false},
    {"windows-1252 by META http-equiv",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
     "windows-1252", {}, true},
    {"ISO-8859-1, no declaration (read again when not UTF-8)", "<html><head>", "iso-8859-1", {}, true},
    // Undeclared pages whose charset may be detected, and then must read
    // back in it.
    {"Shift_JIS, no declaration", "<html><head>", "shift_jis", {}, false},
    {"windows-1251, no declaration", "<html><head>", "windows-1251", {}, false},
    {"GBK, no declaration", "<html><head>", "gbk", {}, false},
    {"ISO-8859-1 under a label browsers do not know", "<html><head><meta charset=\"bogus-42\">", "iso-8859-1",
     {}, true},
    {"windows-949 labelled euc-kr", "<html><head><meta charset=\"euc-kr\">", "euc-kr", {}, false},
    {"GBK labelled gb2312",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">", "gb2312", {},
     false},
    {"Shift_JIS by META", "<html><head><meta http-equiv=Content-Type content=text/html;charset=shift_jis>",
     "shift_jis", {}, false},
    {"XHTML, XML declaration in Latin-1",
     "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">",
     "iso-8859-1", {}, true},
    {"XHTML namespace, read as UTF-8",
     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>", "utf-8", {}, false},
    {"XHTML namespace, Latin-1 bytes", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>", "iso-8859-1", {},
     true},
    {"declared UTF-16, taken for UTF-8", "<html><head><meta charset=\"utf-16\">", "utf-8", {}, false},
    {"XML declaration, then META",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?><html><meta charset=\"koi8-r\">", "utf-8", {}, true},
    {"XHTML namespace, then META",
     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"Content-Type\" "
     "content=\"text/html; charset=windows-1252\" />",
     "windows-1252", {}, true},
    {"META CHARSET after CONTENT",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" charset=\"windows-1252\">",
     "windows-1252", {}, true},
    {"charset in CONTENT quoted, after a blank",
     "<html><head><meta http-equiv=\"content-type\" content=\"text/html charset = 'windows-1252'\">",
     "windows-1252", {}, true},
    {"XML declaration of Latin-1, then META",
     "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html><meta charset=\"windows-1252\">", "windows-1252", {},
     true},
    {"XML declaration of Latin-1 after UTF-8 text",
     "<p>\xc3\xa9</p><?xml version=\"1.0\" encoding=\"iso-8859-1\"?><html>", "utf-8", {}, false},
    {"META in the head after 1,024 bytes",
     "<html><head><title>" + QByteArray(1100, 't') + "</title><style>p {}</style><meta charset=\"windows-1252\">",
     "windows-1252", {}, true},
    {"META after the head's end tag and 1,024 bytes, which names nothing",
     "<html><head></head><!--" + QByteArray(1100, '-') + "--><meta charset=\"koi8-r\">", "iso-8859-1", {}, true},
    {"META in the body after 1,024 bytes, which names nothing",
     "<html><body><p>" + QByteArray(1100, 'x') + "</p><meta charset=\"koi8-r\">", "iso-8859-1", {}, true},
    {"XML declaration ending at a \">\" in a quoted value before its encoding, which names nothing",
     "<?xml version=\">\" encoding=\"koi8-r\"?><html>", "iso-8859-1", {}, true},
    {"XML declaration ending at a \">\" in a quoted value after its encoding",
     "<?xml version=\"1.0\" encoding=\"windows-1252\" x='>'?><html>", "windows-1252", {}, true},
    {"XML declaration after a blank line, which names nothing",
     "\n<?xml version=\"1.0\" encoding=\"koi8-r\"?><html>", "iso-8859-1", {}, true},
    {"XML declaration of IBM866, then META",
     "<?xml version=\"1.0\" encoding=\"ibm866\"?><meta charset=\"windows-1252\">", "windows-1252", {}, true},
    {"META of UTF-32, then META", "<meta charset=\"utf-32\"><meta charset=\"windows-1252\">", "windows-1252", {},
     true},
    {"XML declaration of windows-1252, then META of UTF-16",
     "<?xml version=\"1.0\" encoding=\"windows-1252\"?><meta charset=\"utf-16\">", "utf-8", {}, false},
};

QByteArray encoded(const Form &form, const QString &text)
{
    return form.bom + Charset::forName(QString::fromLatin1(form.charset)).encode(text);
}

// The bytes of a page as text for the string-mode scan.
QString asText(const Form &form, const QString &body)
{
    return QString::fromUtf8(form.head) + body;
}

TEST(ScanDifferential, GeneratedPagesInEveryCharset)
{
    struct Size {
        qsizetype units;
        double density;
        int pages;
    } sizes[] = {
        {200, 0.5, 12},        // a handful of tags
        {4000, 0.2, 6},        // sparse
        {4000, 0.9, 6},        // nearly all maps
        {300 * 1024, 0.6, 1},  // many maps in one block
    };
    uint32_t seed = 1;
    for (const Form &form : kForms) {
        for (const Size &size : sizes) {
            for (int i = 0; i < size.pages; ++i) {
                PageMaker maker(seed++, form.latinOnly);
                const QString text = asText(form, maker.page(size.units, size.density));
                SCOPED_TRACE(testing::Message() << form.what << ", " << size.units
                                                << " units, seed " << seed - 1);
                ASSERT_TRUE(sameOutput(encoded(form, text), text));
            }
        }
    }
}

// Pages larger than a read block are tests of suites of their own, which
// ctest runs beside the others: each takes long, under the sanitizers most.
const qsizetype kReadBlock = 1024 * 1024;

// Pages larger than a read block: names, values and tags cut by the block
// ends, and a map record collected over several blocks. The forms from
// first up to last; the Unicode ones and the rest are suites of their own.
void pagesAcrossReadBlocks(qsizetype first, qsizetype last)
{
    for (qsizetype i = first; i < last; ++i) {
        const Form &form = kForms[i];
        PageMaker maker(7000 + uint32_t(i), form.latinOnly);
        const QString text = asText(form, maker.page(qsizetype(2.6 * kReadBlock) / 2, 0.7));
        SCOPED_TRACE(form.what);
        ASSERT_TRUE(sameOutput(encoded(form, text), text));
    }
}

const qsizetype kUnicodeForms = 7;

TEST(ScanAcrossReadBlocks, PagesInUnicode)
{
    ASSERT_EQ(kForms[kUnicodeForms - 1].charset, std::string_view("UTF-32BE"));
    pagesAcrossReadBlocks(0, kUnicodeForms);
}

TEST(ScanOtherCharsetsAcrossReadBlocks, PagesInEveryOtherCharset)
{
    pagesAcrossReadBlocks(kUnicodeForms, qsizetype(std::size(kForms)));
}

// Block ends falling on every byte of piece: a long run of padding after
// head pushes it across the first block end a byte at a time. The page
// fills a second block, so that what was read first is overwritten before
// the rest of the piece is seen.
void cutAtEveryByte(const char *head, const QByteArray &piece)
{
    for (qsizetype shift = 0; shift <= piece.size(); ++shift) {
        QByteArray page(head);
        page += QByteArray(kReadBlock - page.size() - piece.size() + shift, ' ');
        page += piece;
        page += QByteArray(100, ' ') + piece;
        page += QByteArray(kReadBlock, '-');
        SCOPED_TRACE(testing::Message() << head << " shift " << shift);
        ASSERT_TRUE(sameOutput(page));
    }
}

TEST(ScanAtReadBlockEnds, TagsCutAtEveryByte)
{
    const QByteArray tag = "<map name=\"caf\xc3\xa9\" title='x y'\r\n><AREA HREF=a.html nohref "
                           "alt=\"\xe2\x82\xac\"></map><img usemap=\"#caf\xc3\xa9\" src=s>";
    // The same with blanks around the equals signs and before the end tag's
    // ">", and a form feed or a "/" after the tag names.
    const QByteArray spaced = "<map\fname = \"caf\xc3\xa9\" title\f=\r\n'x y'\r\n><AREA/HREF\t=\ta.html nohref "
                              "alt\n=\n\"\xe2\x82\xac\"></map\r\n><img usemap =\"#caf\xc3\xa9\" src= s>";
    cutAtEveryByte("<meta charset=utf-8>", tag);
    cutAtEveryByte("<p>", tag);
    cutAtEveryByte("<meta charset = utf-8>", spaced);
}

// The marks of comments, of bogus comments (quotes in them holding no ">")
// and of the elements whose text holds no tags, whose ends are looked for
// with a few units of what came before or comes next. A suite of its own,
// as the tags above: it runs beside them.
TEST(ScanMarksAtReadBlockEnds, MarksCutAtEveryByte)
{
    cutAtEveryByte("<p>", "<!x a='><!DOCTYPE y \"><? z='></ w=\"></1 '><!-x \"></>"
                          "<!--> <!-- x > <map name=c>--><script>\"</script\"</ScRiPt><!---->"
                          "<style><AREA X=1></style\t><TextArea><body></textareas></TEXTAREA>"
                          "<title/><map name=t></tItLe\n><xmp><AREA X=2></xmp/><iframe src=a>"
                          "<img usemap=#d></IFRAME ><NoEmbed><AREA X=3></noembed><noframes>"
                          "<AREA X=4></noFrames><TextArea\fx=1><body></textarea\f>"
                          "< 1<2<\f<<-<=(<)<\xc3\xa9<.<&<map name=d><area href=a></map>");
}

// A value spanning whole blocks, and names and values beyond the longest
// kept (counted in UTF-16 units, so two-byte characters make them fit).
TEST(ScanAtReadBlockEnds, ValuesLongerThanABlock)
{
    const qsizetype block = kReadBlock;
    for (const QByteArray &unit : {QByteArray("v"), QByteArray("\xc3\xa9")}) {
        const QByteArray beyond = unit.repeated(htmlModule::kMaxTagText / unit.size() + 5);
        QByteArray page = "<meta charset=utf-8><map name=a title=\"";
        page += beyond;
        page += "\"><area href=x></map><img usemap=#a src=\"";
        page += unit.repeated(block / unit.size() * 2 + 3);
        page += "\"><img usemap=#b src=" + beyond + "><map name=b><area " + beyond + "=1 href=y></map>";
        SCOPED_TRACE(unit.size());
        ASSERT_TRUE(sameOutput(page, QString()));
    }
}

// A page that another program cuts short, lengthens or rewrites between the
// blocks the scans read: what each scan finds is what reading the file as it
// then is finds.
TEST(ScanDifferential, PagesThatChangeWhileRead)
{
    // Two blocks, a charset other than UTF-8 declared at the start: the
    // first pass reads the first block only, then asks once more for every
    // block it reads again.
    const qsizetype block = 1024 * 1024;
    PageMaker maker(9000);
    const QByteArray page =
        "<meta charset=\"iso-8859-1\">" + maker.page(qsizetype(1.1 * block), 0.3).toUtf8();
    const QByteArray more = PageMaker(9001).page(16 * 1024, 0.7).toUtf8();
    const auto cutTo = [](qint64 size) {
        return [size](const QString &path) { QFile(path).resize(size); };
    };
    const auto append = [&more](const QString &path) {
        QFile f(path);
        if (f.open(QIODevice::Append))
            f.write(more);
    };
    // The same length, other tags: every "map" and "area" in upper case.
    const auto rewrite = [other = QByteArray(page).replace("map", "MAP").replace("area", "AREA")](
                             const QString &path) {
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.write(other);
    };
    const struct {
        const char *what;
        int at;
        std::function<void(const QString &)> change;
    } changes[] = {
        {"emptied before it is read", 1, cutTo(0)},
        {"rewritten between the passes", 2, rewrite},
        {"cut short after the first block", 3, cutTo(block + 12345)},
        {"lengthened after the last block", 4, append},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sameOutputWhileChanging(page, c.at, c.change));
    }
}

// Files without a page in them: empty, or not a regular file at all.
TEST(ScanDifferential, EmptyAndSpecialFiles)
{
    ASSERT_TRUE(sameOutput(QByteArray(), QString()));
    static QTemporaryDir dir;
    for (const QString &path : {QStringLiteral("/proc/self/cmdline"), QStringLiteral("/proc/version"),
                                dir.path(), dir.filePath(QStringLiteral("missing.html"))}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(sameLines(currentOutput(path, QString()), referenceOutput(path, QString())));
    }
}

// The sample pages and random mutations of them and of small generated
// pages: stray marks, bytes beyond ASCII, cut and doubled stretches.
TEST(ScanDifferential, SamplePagesAndMutations)
{
    QList<QByteArray> seeds;
    const QDir pages(QStringLiteral(ZENTAR_TEST_DATA "/pages"));
    for (const QString &name : pages.entryList(QDir::Files, QDir::Name)) {
        QFile f(pages.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        seeds << f.readAll();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(sameOutput(seeds.back()));
    }
    ASSERT_FALSE(seeds.isEmpty());
    // Pages in the charsets detected, whose mutations may no longer read
    // back in them.
    for (const auto &sample : undeclaredpages::kSamples)
        seeds << undeclaredpages::page(sample);
    for (uint32_t s = 0; s < 20; ++s) {
        PageMaker maker(500 + s);
        seeds << QByteArray("<meta charset=utf-8>") + maker.page(600, 0.6).toUtf8();
        seeds << maker.page(600, 0.6).toLatin1();
    }
    PageMaker maker(99);
    static const char marks[] = "<>='\" \r\n\t/";
    for (int round = 0; round < 1500; ++round) {
        QByteArray page = seeds[qsizetype(maker.next() % uint32_t(seeds.size()))];
        const int edits = 1 + int(maker.next() % 8);
        for (int e = 0; e < edits; ++e) {
            const qsizetype at = page.isEmpty() ? 0 : qsizetype(maker.next() % uint32_t(page.size()));
            switch (maker.next() % 6) {
            case 0: page.insert(at, marks[maker.next() % (sizeof marks - 1)]); break;
            case 1: page.insert(at, char(0x80 + maker.next() % 0x80)); break;
            case 2: page.remove(at, qsizetype(maker.next() % 40)); break;
            case 3: page.insert(at, page.mid(at, qsizetype(maker.next() % 60))); break;
            case 4: page.insert(at, maker.oddTag().toUtf8()); break;
            default: page.insert(at, char(maker.next() % 256)); break;
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(sameOutput(page));
    }
}

// Any folder of pages, such as a fuzzer's corpus, named by the environment
// variable ZENTAR_SCAN_CORPUS; skipped when it is not set.
TEST(ScanDifferential, PagesOfAFolderFromTheEnvironment)
{
    const QString folder = qEnvironmentVariable("ZENTAR_SCAN_CORPUS");
    if (folder.isEmpty())
        GTEST_SKIP() << "ZENTAR_SCAN_CORPUS is not set";
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << folder.toStdString();
    for (const QString &name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(sameOutput(f.readAll()));
    }
}

} // namespace
