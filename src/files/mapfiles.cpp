#include "mapfiles.h"

#include "files/docdialog.h"
#include "files/filealerts.h"
#include "files/saveaspage.h"
#include "mapcode/codereader.h"
#include "mapcode/htmltext.h"
#include "mapcode/relpath.h"
#include "platform/atomicfile.h"
#include "platform/casedict.h"
#include "platform/charset.h"
#include "platform/numbers.h"
#include "platform/regularfile.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "settings/localization.h"
#include "model/coordfields.h"
#include "model/mapdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>
#include <utility>

using localizationModule::lookup;

namespace mapFiles {

namespace {

const QString &le()
{
    return localizationModule::lineEnd();
}

QString typeName(Format format)
{
    return format == Format::CERN ? QStringLiteral("text/cern") : QStringLiteral("text/ncsa");
}

QString extensionOf(Format format)
{
    return format == Format::CERN ? QStringLiteral("conf") : QStringLiteral("map");
}

bool sameWord(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether a coordinate field is a number as a server reads one, and as
// the export writes them: an optional sign, then digits with an optional
// fraction ("12", "-3", "+4", "2.5", "2.", ".5"), and nothing else.
bool isNumber(QStringView field)
{
    qsizetype i = 0;
    if (i < field.size() && (field[i] == u'-' || field[i] == u'+'))
        ++i;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < field.size() && field[i] >= u'0' && field[i] <= u'9')
            ++i;
        return i > from;
    };
    bool any = digits();
    if (i < field.size() && field[i] == u'.') {
        ++i;
        any = digits() || any;
    }
    return any && i == field.size();
}

// A coordinate field as a number in plain form.
QString coordText(QStringView field)
{
    return num::numberText(num::leadingNumber(field));
}

// ---- Writing

// Whether a URL keeps an ASCII character as it is: printable, and neither
// a separator of coordinates (comma, parentheses), which readers that split
// the whole line would cut the URL at, nor a quote.
bool keptInUrl(char16_t u)
{
    return u > 0x20 && u < 0x7F && u != u',' && u != u'(' && u != u')' && u != u'\'' && u != u'"';
}

// Bytes as a URL holds them: ASCII that a URL keeps as it is, every other
// byte escaped.
void appendBytes(QString &url, QByteArrayView bytes)
{
    for (const char b : bytes) {
        if (keptInUrl(uchar(b)))
            url += QChar(uchar(b));
        else
            appendEscape(url, uchar(b));
    }
}

// Text as a URL holds it in UTF-8: ASCII as appendBytes writes it, every
// character beyond ASCII as its escaped UTF-8 bytes.
void appendUtf8(QString &url, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (keptInUrl(u))
                url.append(QChar(u));
            else
                appendEscape(url, uchar(u));
            continue;
        }
        // The UTF-8 bytes of the whole character; a surrogate without its
        // partner is read as U+FFFD, as a browser reads it.
        const qsizetype units =
            QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()) ? 2 : 1;
        const QByteArray bytes = units == 1 && QChar::isSurrogate(u) ? QByteArrayLiteral("\xEF\xBF\xBD")
                                                                      : text.sliced(i, units).toUtf8();
        for (const char byte : bytes)
            appendEscape(url, uchar(byte));
        i += units - 1;
    }
}

// Whether a URL's query goes in the page's charset, as the URL Standard
// has browsers send it: for a relative URL (the page's own scheme, http or
// file) and one of the schemes http, https, ftp and file; every other
// scheme (mailto:, ws:, ...) takes UTF-8.
bool queryInPageCharset(QStringView url)
{
    const qsizetype length = schemeLength(url);
    if (length == 0)
        return true;
    const QStringView scheme = url.first(length - 1);
    for (const char16_t *special : {u"http", u"https", u"ftp", u"file"}) {
        if (sameWord(scheme, QStringView(special)))
            return true;
    }
    return false;
}

// Where a URL's query lies: from just after the first "?" before any "#"
// up to that "#". An empty stretch at -1 when the URL has none.
struct Parts {
    qsizetype query = -1;  // the query's first character, after the "?"
    qsizetype queryEnd = -1;
};
Parts partsOf(QStringView url)
{
    qsizetype hash = url.indexOf(u'#');
    if (hash < 0)
        hash = url.size();
    const qsizetype question = url.first(hash).indexOf(u'?');
    if (question < 0)
        return {};
    return {question + 1, hash};
}

// The bytes in which the query of a map's link goes into a URL, as a
// browser sends it from the map's page.
class QueryForm {
public:
    explicit QueryForm(const PageOrigin *page)
    {
        if (!page)
            return;
        if (page->charsetUndeclared) {
            m_utf8 = false;
            m_pageBytes = true;
            m_read = Charset::latin1();
            return;
        }
        if (page->mapEncoding.isEmpty())
            return;
        const Charset cs = Charset::forName(page->mapEncoding);
        if (!cs.isKnown() || cs.isUtf8() || cs.isUtf16Or32())
            return;
        m_utf8 = false;
        m_read = m_send = cs;
        // Browsers read a page labelled ISO-8859-1 as windows-1252, and so
        // send its queries.
        if (Charset::sameCharset(page->mapEncoding, QStringLiteral("iso-8859-1"))) {
            m_send = Charset::forName(QStringLiteral("windows-1252"));
            m_send.singleByteTable(m_browserLetters);
            m_latin1 = true;
        }
    }

    // Whether the query goes in UTF-8.
    bool utf8() const { return m_utf8; }
    // Whether the map holds the bytes of a page of undeclared charset.
    bool pageBytes() const { return m_pageBytes; }
    // The charset in which the map reads the bytes of its page.
    const Charset &read() const { return m_read; }

    // The bytes a browser sends for the query text, which is not UTF-8's;
    // asWritten[i] tells whether the link holds text[i] as it is, not as
    // a reference.
    QByteArray bytes(QStringView text, const char *asWritten) const
    {
        if (!m_pageBytes) {
            QString sent = text.toString();
            if (m_latin1) {
                // The bytes of the map's letters, read as browsers read them.
                for (QChar &c : sent) {
                    if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
                        c = QChar(m_browserLetters[c.unicode()]);
                }
            }
            return m_send.encodeUrlQuery(sent);
        }
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (c < 0x80 || (c <= 0xFF && asWritten[i])) {
                out += char(c);
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
                ++i;
            } else if (QChar::isSurrogate(c)) {
                c = 0xFFFD;
            }
            out += "%26%23" + QByteArray::number(uint(c)) + "%3B";
        }
        return out;
    }

private:
    bool m_utf8 = true;
    bool m_pageBytes = false;
    bool m_latin1 = false;
    Charset m_read = Charset::utf8();
    Charset m_send = Charset::utf8();
    char16_t m_browserLetters[256] = {};
};

// A link's text: its references decoded and cut to the URL a browser
// takes from it (the controls and blanks around it, and its TABs and line
// ends, dropped), and for each unit whether the link holds it as it is (1)
// or as (part of) a reference (0).
struct LinkText {
    QString text;
    QByteArray asWritten;
};

LinkText readLink(const QString &link)
{
    LinkText t;
    t.text.reserve(link.size());
    t.asWritten.reserve(link.size());
    qsizetype done = 0;
    for (qsizetype amp = link.indexOf(u'&'); amp >= 0;) {
        QString character;
        const qsizetype length = htmlModule::attributeReferenceLength(link, amp, &character);
        if (!length) {
            amp = link.indexOf(u'&', amp + 1);
            continue;
        }
        t.text += QStringView(link).sliced(done, amp - done);
        t.asWritten.append(amp - done, 1);
        t.text += character;
        t.asWritten.append(character.size(), 0);
        done = amp + length;
        amp = link.indexOf(u'&', done);
    }
    t.text += QStringView(link).sliced(done);
    t.asWritten.append(link.size() - done, 1);
    htmlModule::cutToUrl(t.text, &t.asWritten);
    return t;
}

// The URL of a link's text.
QString urlOf(const LinkText &link, const QueryForm &form)
{
    const QStringView kept(link.text);
    QString url;
    url.reserve(kept.size());
    const Parts parts = partsOf(kept);
    if (parts.query < 0 || form.utf8() || !queryInPageCharset(kept)) {
        appendUtf8(url, kept);
        return url;
    }
    appendUtf8(url, kept.first(parts.query));
    appendBytes(url, form.bytes(kept.sliced(parts.query, parts.queryEnd - parts.query),
                                link.asWritten.constData() + parts.query));
    appendUtf8(url, kept.sliced(parts.queryEnd));
    return url;
}

// The URL with the hexadecimal digits of its escapes in capitals, as
// linkUrl writes them: two URLs that differ only there are the same.
QString withCapitalEscapes(QStringView url)
{
    QString out = url.toString();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (escapeAt(out, i) >= 0) {
            out[i + 1] = out[i + 1].toUpper();
            out[i + 2] = out[i + 2].toUpper();
            i += 2;
        }
    }
    return out;
}

// The URL's text as a link holds it, HTML text: "&" and the double quote
// as references, so that nothing of the URL is read as one.
void appendAsText(QString &link, QStringView url)
{
    for (const QChar c : url) {
        if (c == u'&')
            link += QLatin1String("&amp;");
        else if (c == u'"')
            link += QLatin1String("&quot;");
        else
            link += c;
    }
}

// The length of the escaped reference "%26%23N%3B" at text[at], with N in
// *codePoint; 0 when none is there.
qsizetype escapedReferenceAt(QStringView text, qsizetype at, char32_t *codePoint)
{
    if (escapeAt(text, at) != '&' || escapeAt(text, at + 3) != '#')
        return 0;
    qsizetype i = at + 6;
    char32_t n = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n <= 0x10FFFF) {
        n = n * 10 + char32_t(text[i].unicode() - u'0');
        ++i;
    }
    if (i == at + 6 || escapeAt(text, i) != ';' || n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF))
        return 0;
    *codePoint = n;
    return i + 3 - at;
}

// The link of a URL read from a map file, for the map of a page: the
// inverse of urlOf wherever the URL holds characters as urlOf writes them.
class LinkReader {
public:
    LinkReader(const QueryForm &form, QStringView url)
        : m_form(form), m_pageQuery(!form.utf8() && queryInPageCharset(url))
    {
    }

    QString read(QStringView url) const
    {
        QString link;
        link.reserve(url.size());
        const Parts parts = partsOf(url);
        if (parts.query < 0) {
            appendPart(link, url, false);
        } else {
            appendPart(link, url.first(parts.query), false);
            appendPart(link, url.sliced(parts.query, parts.queryEnd - parts.query), m_pageQuery);
            appendPart(link, url.sliced(parts.queryEnd), false);
        }
        return link;
    }

private:
    // How a character taken from the URL goes into the link.
    enum class Taken { Decoded, Referred };

    // The URL of a character, in UTF-8 or, in pageQuery, as the page's
    // query holds it (asWritten: as a character the link holds as it is).
    QString urlOfCharacter(QStringView character, bool pageQuery, bool asWritten) const
    {
        QString url;
        if (!pageQuery) {
            appendUtf8(url, character);
            return url;
        }
        const QByteArray flags(character.size(), asWritten ? 1 : 0);
        appendBytes(url, m_form.bytes(character, flags.constData()));
        return url;
    }

    void appendCharacter(QString &link, QStringView character, bool pageQuery, Taken how) const
    {
        // In the map of a page of undeclared charset, U+0080 to U+00FF
        // stand for bytes of the page: those of the page's query are, and
        // any other comes in as a reference.
        const char32_t c = QStringView(character).toUcs4().value(0);
        if (m_form.pageBytes() && (how == Taken::Referred || (!pageQuery && c <= 0xFF)))
            link += QStringLiteral("&#%1;").arg(uint(c));
        else
            link += character;
    }

    // A part of the URL: the path, the query (pageQuery: in the page's
    // charset) or the fragment.
    void appendPart(QString &link, QStringView part, bool pageQuery) const
    {
        const Charset utf8 = Charset::utf8();
        const Charset &charset = pageQuery ? m_form.read() : utf8;
        qsizetype i = 0;
        while (i < part.size()) {
            char32_t named = 0;
            if (const qsizetype length = pageQuery ? escapedReferenceAt(part, i, &named) : 0) {
                const auto units = QChar::fromUcs4(named);
                const QStringView character(units.begin(), units.end());
                if (withCapitalEscapes(part.sliced(i, length)) == urlOfCharacter(character, true, false))
                    appendCharacter(link, character, true, Taken::Referred);
                else
                    appendAsText(link, part.sliced(i, length));
                i += length;
                continue;
            }
            if (part[i].unicode() >= 0x80) {
                appendAsText(link, part.sliced(i, 1));
                ++i;
                continue;
            }
            // A run of ASCII characters and escapes: their bytes, read in
            // the charset, give characters where they are as urlOf writes
            // them; the rest stays as it is.
            QByteArray bytes;
            std::vector<qsizetype> at;
            bool high = false;
            qsizetype j = i;
            while (j < part.size() && part[j].unicode() < 0x80 && !(pageQuery && escapedReferenceAt(part, j, &named))) {
                const int escaped = escapeAt(part, j);
                at.push_back(j);
                if (escaped >= 0) {
                    bytes += char(escaped);
                    high |= escaped >= 0x80;
                    j += 3;
                } else {
                    bytes += char(part[j].unicode());
                    ++j;
                }
            }
            at.push_back(j);
            if (!high) {
                appendAsText(link, part.sliced(i, j - i));
                i = j;
                continue;
            }
            std::vector<qint64> offsets;
            const QString text = charset.decode(bytes, &offsets);
            qsizetype done = 0;  // the bytes given to the link so far
            for (qsizetype k = 0; k < text.size();) {
                const qsizetype units = text[k].isHighSurrogate() && k + 1 < text.size() ? 2 : 1;
                const qsizetype start = qsizetype(offsets[size_t(k)]);
                const qsizetype end =
                    k + units < text.size() ? qsizetype(offsets[size_t(k + units)]) : bytes.size();
                const QStringView character = QStringView(text).sliced(k, units);
                k += units;
                if (character[0].unicode() < 0x80 || start < done || end <= start)
                    continue;
                const QStringView source = part.sliced(at[size_t(start)], at[size_t(end)] - at[size_t(start)]);
                if (withCapitalEscapes(source) != urlOfCharacter(character, pageQuery, true))
                    continue;
                appendAsText(link, part.sliced(at[size_t(done)], at[size_t(start)] - at[size_t(done)]));
                appendCharacter(link, character, pageQuery, Taken::Decoded);
                done = end;
            }
            appendAsText(link, part.sliced(at[size_t(done)], j - at[size_t(done)]));
            i = j;
        }
    }

    const QueryForm &m_form;
    bool m_pageQuery;
};

// The link of a URL read from a map file (urlLink).
QString linkOf(QStringView url, const QueryForm &form)
{
    // The characters the URL holds as urlOf writes them, where they give
    // the URL back.
    const QString link = LinkReader(form, url).read(url);
    if (withCapitalEscapes(urlOf(readLink(link), form)) == withCapitalEscapes(url))
        return link;
    QString asItStands;
    appendAsText(asItStands, url);
    // Into a page of undeclared charset, its letters beyond ASCII go as
    // references, not as bytes of the page.
    return form.pageBytes() ? referenceLatin1(asItStands) : asItStands;
}

// The line of an area whose link gives the URL url.
QString areaLine(const MapDocument &doc, const CaseDict &area, Format format, const QString &url)
{
    const bool cern = format == Format::CERN;
    const QString shape = area.value(u"SHAPE");
    // The fields between the commas, as stored; servers read pixels only,
    // so a percentage becomes the whole pixels the canvas shows for it.
    // Position n counts from 1 (odd: x, even: y); 0 is a circle's radius.
    const QStringList c = area.value(u"COORDS").split(u',');
    const auto at = [&](int i, int n) {
        const QString field = c.value(i);
        return coordfields::isPercent(field) ? QString::number(doc.getHTMLVal(field, n)) : field;
    };
    const QChar comma(u',');

    if (sameWord(shape, u"rect")) {
        if (cern)
            return QStringLiteral("rectangle (") + at(0, 1) + comma + at(1, 2) + QStringLiteral(") (") + at(2, 3)
                   + comma + at(3, 4) + QStringLiteral(") ") + url;
        return QStringLiteral("rect ") + url + u' ' + at(0, 1) + comma + at(1, 2) + u' ' + at(2, 3) + comma
               + at(3, 4);
    }
    if (sameWord(shape, u"circle")) {
        const QString x = at(0, 1), y = at(1, 2), r = at(2, 0);
        if (cern)
            return QStringLiteral("circle (") + x + comma + y + QStringLiteral(") ") + r + u' ' + url;
        // NCSA names the circle by its centre and the point on its edge to
        // the right of it.
        const QString edgeX = num::numberText(num::leadingNumber(x) + num::leadingNumber(r));
        return QStringLiteral("circle ") + url + u' ' + x + comma + y + u' ' + edgeX + comma + y;
    }
    if (sameWord(shape, u"poly")) {
        QString line = cern ? QStringLiteral("polygon ") : (QStringLiteral("poly ") + url);
        for (int i = 0; i + 1 < c.size(); i += 2) {
            if (cern)
                line += u'(' + at(i, i + 1) + comma + at(i + 1, i + 2) + QStringLiteral(") ");
            else
                line += u' ' + at(i, i + 1) + comma + at(i + 1, i + 2);
        }
        if (cern)
            line += url;
        return line;
    }
    return QString();
}

// ---- Reading

// A line as a server reads it. The keyword and the coordinates are pieces
// between blanks (spaces, TABs, form feeds and vertical tabs), commas and
// parentheses; a URL is one field between blanks, taken whole with any
// commas and parentheses it holds.
class LineFields {
public:
    explicit LineFields(QStringView line)
        : m_line(line)
    {
    }

    // The next piece; empty at the end of the line.
    QStringView piece()
    {
        skipSeparators();
        const qsizetype from = m_at;
        while (m_at < m_line.size() && !isSeparator(m_line[m_at].unicode()))
            ++m_at;
        return m_line.sliced(from, m_at - from);
    }

    // The next pieces as coordinates, at most max of them (all with -1).
    // With untilQuote they end where a double quote begins a piece: what
    // follows is an NCSA menu text. None when a piece is not a number: the
    // server skips such a line.
    std::optional<QStringList> coords(qsizetype max = -1, bool untilQuote = false)
    {
        QStringList out;
        while (max < 0 || out.size() < max) {
            skipSeparators();
            if (untilQuote && m_at < m_line.size() && m_line[m_at] == u'"')
                break;
            const QStringView p = piece();
            if (p.isEmpty())
                break;
            if (!isNumber(p))
                return std::nullopt;
            out << coordText(p);
        }
        return out;
    }

    // The URL after a keyword or the coordinates: past the blanks, commas
    // and closing parentheses that end them, the field up to the next
    // blank. Empty at the end of the line.
    QStringView url()
    {
        while (m_at < m_line.size() && (isBlank(m_line[m_at].unicode()) || m_line[m_at] == u','
                                        || m_line[m_at] == u')'))
            ++m_at;
        const qsizetype from = m_at;
        while (m_at < m_line.size() && !isBlank(m_line[m_at].unicode()))
            ++m_at;
        return m_line.sliced(from, m_at - from);
    }

    // An NCSA menu text: past the blanks, a text in double quotes is
    // skipped up to its closing quote, or to the end of the line when the
    // quote is never closed.
    void skipMenuText()
    {
        qsizetype at = m_at;
        while (at < m_line.size() && isBlank(m_line[at].unicode()))
            ++at;
        if (at == m_line.size() || m_line[at] != u'"')
            return;
        const qsizetype close = m_line.indexOf(u'"', at + 1);
        m_at = close < 0 ? m_line.size() : close + 1;
    }

    // The last field of the line, read whole as the URL; the pieces before
    // it are left for the coordinates. Empty when nothing but blanks
    // follows, or when the last field began before here.
    QStringView lastUrl()
    {
        qsizetype end = m_line.size();
        while (end > m_at && isBlank(m_line[end - 1].unicode()))
            --end;
        qsizetype from = end;
        while (from > 0 && !isBlank(m_line[from - 1].unicode()))
            --from;
        if (from < m_at || from == end)
            return QStringView();
        const QStringView url = m_line.sliced(from, end - from);
        m_line = m_line.first(from);
        return url;
    }

private:
    static bool isBlank(char16_t u) { return u == u' ' || u == u'\t' || u == u'\f' || u == u'\v'; }
    static bool isSeparator(char16_t u) { return isBlank(u) || u == u',' || u == u'(' || u == u')'; }

    void skipSeparators()
    {
        while (m_at < m_line.size() && isSeparator(m_line[m_at].unicode()))
            ++m_at;
    }

    QStringView m_line;
    qsizetype m_at = 0;
};

// The link between quotes it cannot end: apostrophes as a rule, double
// quotes around a link that holds an apostrophe (a link holds no double
// quote: it is written "&quot;").
QString quotedLink(const QString &link)
{
    const QChar quote = link.contains(u'\'') ? u'"' : u'\'';
    return quote + link + quote;
}

// The URL as the link of an AREA tag (urlLink). A line without a URL
// gives no tag.
void addTag(Imported &out, QLatin1String shape, const QStringList &coords, QStringView url, const QueryForm &page)
{
    if (url.isEmpty())
        return;
    const QString link = linkOf(url, page);
    out.code += QLatin1String("<AREA SHAPE=") + shape + QLatin1String(" COORDS='") + coords.join(u',')
                + QLatin1String("' HREF=") + quotedLink(link) + u'>';
    ++out.areas;
}

// NCSA lines name the URL right after the keyword, then the coordinates;
// a menu text in double quotes may stand after the URL, where the server
// skips it, or after the coordinates, which end where it begins. CERN
// lines name the coordinates first: a rectangle's or circle's URL is the
// field right after them, and the rest of the line is ignored; a polygon's
// URL is the last field. A coordinate that is not a number makes no area.
void readLine(QStringView line, Format format, const QueryForm &page, Imported &out)
{
    LineFields fields(line);
    const QStringView key = fields.piece();
    if (key.isEmpty())
        return;
    const bool cern = format == Format::CERN;
    QStringView url;
    if (!cern) {
        url = fields.url();
        fields.skipMenuText();
    }
    const auto coords = [&](qsizetype max) { return fields.coords(max, !cern); };

    if (sameWord(key, u"rect") || sameWord(key, u"rectangle")) {
        const std::optional<QStringList> c = coords(4);
        if (cern)
            url = fields.url();
        if (!c || c->size() < 4)
            return;
        addTag(out, QLatin1String("rect"), *c, url, page);
    } else if (sameWord(key, u"circ") || sameWord(key, u"circle")) {
        if (cern) {
            const std::optional<QStringList> c = coords(3);
            if (!c || c->size() < 3)
                return;
            addTag(out, QLatin1String("circle"), *c, fields.url(), page);
        } else {
            const std::optional<QStringList> c = coords(4);
            if (!c || c->size() < 4)
                return;
            const QStringList &f = *c;
            const double cx = num::leadingNumber(f[0]), cy = num::leadingNumber(f[1]);
            const double ex = num::leadingNumber(f[2]), ey = num::leadingNumber(f[3]);
            const double r = num::roundHalfAway(std::hypot(ex - cx, ey - cy));
            addTag(out, QLatin1String("circle"), {num::numberText(cx), num::numberText(cy), num::numberText(r)},
                   url, page);
        }
    } else if (sameWord(key, u"point")) {
        // Client-side maps have no points: a small circle stands for one.
        if (cern)
            return;
        const std::optional<QStringList> c = coords(2);
        if (!c || c->size() < 2)
            return;
        addTag(out, QLatin1String("circle"), *c + QStringList{QStringLiteral("5")}, url, page);
        out.points = true;
    } else if (sameWord(key, u"poly") || sameWord(key, u"polygon")) {
        if (cern)
            url = fields.lastUrl();
        std::optional<QStringList> c = coords(-1);
        if (!c || c->size() < 4)
            return;
        // Whole vertices only: a coordinate left without its partner goes.
        if (c->size() % 2)
            c->removeLast();
        addTag(out, QLatin1String("poly"), *c, url, page);
    }
}

// ---- The commands

// The text after the last "." of the name, or the whole name.
QString nameExtension(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(u'.') + 1);
}

} // namespace

QString linkUrl(const QString &link, const PageOrigin *page)
{
    return urlOf(readLink(link), QueryForm(page));
}

QString urlLink(const QString &url, const PageOrigin *page)
{
    return linkOf(url, QueryForm(page));
}

QByteArray mapFileText(const MapDocument &doc, Format format)
{
    QString text = QStringLiteral("# Created using ") + saveAsPage::generatorText() + le();
    text += (format == Format::CERN ? QStringLiteral("# Format: CERN") : QStringLiteral("# Format: NCSA"))
            + le();
    // An area whose link gives no URL (none, empty, value-less or blank) is
    // an area without a link: a line for it would have a field too few.
    const QueryForm form(&doc.page);
    for (const CaseDict &area : doc.attributes) {
        const QString url = area.hasKey(u"HREF") ? urlOf(readLink(area.value(u"HREF")), form) : QString();
        if (url.isEmpty())
            continue;
        const QString line = areaLine(doc, area, format, url);
        if (!line.isNull())
            text += line + le();
    }
    const QString defaultUrl = urlOf(readLink(doc.defaultAttributes.value(u"HREF")), form);
    if (!defaultUrl.isEmpty())
        text += QStringLiteral("default ") + defaultUrl + le();
    return text.toUtf8();
}

struct MapFileReader::Links {
    QueryForm form;
};

MapFileReader::MapFileReader(Format format, const PageOrigin *page)
    : m_format(format), m_links(std::make_shared<const Links>(Links{QueryForm(page)}))
{
}

bool MapFileReader::refuse(Limit limit)
{
    m_out = Imported();
    m_out.beyond = limit;
    m_line.clear();
    return false;
}

// The line held so far, ended by rest.
bool MapFileReader::endLine(QByteArrayView rest)
{
    QByteArrayView line = rest;
    if (!m_line.isEmpty()) {
        m_line += rest;
        line = m_line;
    }
    if (line.size() > kMaxLineBytes)
        return refuse(Limit::LineLength);
    if (m_firstLine) {
        m_firstLine = false;
        if (line.startsWith("\xef\xbb\xbf"))
            line = line.sliced(3);
    }
    if (!line.isEmpty()) {
        readLine(QString::fromUtf8(line), m_format, m_links->form, m_out);
        if (m_out.areas > kMaxAreas)
            return refuse(Limit::Areas);
    }
    m_line.clear();
    return true;
}

bool MapFileReader::add(QByteArrayView bytes)
{
    if (m_out.beyond != Limit::None)
        return false;
    m_total += bytes.size();
    if (m_total > kMaxFileBytes)
        return refuse(Limit::FileSize);
    // CR and LF each end a line: the empty line between a CR and its LF
    // gives nothing.
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        if (!endLine(bytes.sliced(start, i - start)))
            return false;
        start = i + 1;
    }
    if (m_line.size() + (bytes.size() - start) > kMaxLineBytes)
        return refuse(Limit::LineLength);
    m_line += bytes.sliced(start);
    return true;
}

Imported MapFileReader::finish()
{
    if (m_out.beyond == Limit::None)
        endLine(QByteArrayView());
    return std::exchange(m_out, Imported());
}

Imported readMapFile(QByteArrayView bytes, Format format, const PageOrigin *page)
{
    MapFileReader reader(format, page);
    reader.add(bytes);
    return reader.finish();
}

QString limitText(Limit limit)
{
    const QLocale locale;
    QString text;
    switch (limit) {
    case Limit::None:
        return QString();
    case Limit::FileSize:
        text = lookup(QStringLiteral("The file is larger than %1 MB"));
        text.replace(QStringLiteral("%1"), locale.toString(kMaxFileBytes / 1'000'000));
        break;
    case Limit::Areas:
        text = lookup(QStringLiteral("The file holds more than %1 areas"));
        text.replace(QStringLiteral("%1"), locale.toString(kMaxAreas));
        break;
    case Limit::LineLength:
        text = lookup(QStringLiteral("A line of the file is longer than %1 bytes"));
        text.replace(QStringLiteral("%1"), locale.toString(qlonglong(kMaxLineBytes)));
        break;
    }
    return text;
}

bool exportMap(const MapDocument &doc, Format format, QWidget *parent)
{
    seams::FileRequest request;
    request.title = lookup(QStringLiteral("Export"));
    request.prompt = lookup(QStringLiteral("Save new imagemap file"));
    request.buttonCaption = lookup(QStringLiteral("Save"));
    request.fileTypes = {typeName(format)};
    request.suggestedName = showntext::shortened(doc.mapName) + u'.' + extensionOf(format);
    request.startFolder = QFileInfo(doc.mapFile()).absolutePath();
    request.parent = parent;
    const QString chosen = documentDialog::chooseFile(request, documentDialog::FileAction::Save);
    if (chosen.isEmpty())
        return false;

    const QString target = QFileInfo(chosen).absoluteFilePath();
    if (!atomicfile::canWrite(target)) {
        seams::alert(fileAlerts::couldNotSave(
                         target, lookup(QStringLiteral("You don't have writing priveleges to the file. "))),
                     seams::AlertIcon::Note, parent);
        return false;
    }
    QString error;
    if (!atomicfile::write(target, mapFileText(doc, format), &error)) {
        seams::alert(fileAlerts::couldNotSave(target, fileAlerts::writeFailed(error) + u'.'),
                     seams::AlertIcon::Note, parent);
        return false;
    }
    return true;
}

bool importMap(MapDocument &doc, const settingsClass &settings, Format format, QWidget *parent)
{
    seams::FileRequest request;
    request.title = lookup(QStringLiteral("Import"));
    request.prompt = lookup(QStringLiteral("Select a map to import."));
    request.buttonCaption = lookup(QStringLiteral("Open"));
    request.fileTypes = {typeName(format)};
    request.parent = parent;
    const QString chosen = documentDialog::chooseFile(request, documentDialog::FileAction::Open);
    if (chosen.isEmpty())
        return false;

    const QFileInfo info(chosen);
    const QString path = info.absoluteFilePath();
    const auto cantOpen = [&](const QString &reason) {
        seams::alert(reason.isEmpty() ? fileAlerts::cantOpen(path) : fileAlerts::cantOpen(path, reason),
                     seams::AlertIcon::Note, parent);
        return false;
    };
    if (!info.isFile() || !info.isReadable())
        return cantOpen(QString());
    if (!sameWord(nameExtension(info.fileName()), extensionOf(format)))
        return cantOpen(lookup(format == Format::CERN ? QStringLiteral("CERN-maps should end with the .conf-extension")
                                                      : QStringLiteral("NCSA-maps should end with the .map-extension")));
    // Read a block at a time; a file beyond a bound is refused as soon as
    // it shows, before any area is made.
    if (info.size() > kMaxFileBytes)
        return cantOpen(limitText(Limit::FileSize));
    QFile file;
    if (!regularfile::open(file, path))
        return cantOpen(QString());
    MapFileReader reader(format, &doc.page);
    QByteArray block(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0)
            return cantOpen(QString());
        if (got == 0 || !reader.add(QByteArrayView(block).first(got)))
            break;
    }
    file.close();
    const Imported imported = reader.finish();
    if (imported.beyond != Limit::None)
        return cantOpen(limitText(imported.beyond));
    if (imported.areas == 0)
        return cantOpen(lookup(QStringLiteral("No usable code was found in the file")));

    // Only the file's areas are read; the document's own stay as they are,
    // behind them. They are read before anything changes: a tag too long
    // to hold leaves the document and its undo step untouched.
    MapDocument::Batch batch(doc);
    const QList<CaseDict> existing = doc.attributes;
    htmlModule::ScanStatus status;
    if (!openCode(doc, settings, true, imported.code, QString(), &status)) {
        seams::alert(fileAlerts::cantOpen(path, status), seams::AlertIcon::Note, parent);
        return false;
    }
    QList<CaseDict> added = std::exchange(doc.attributes, existing);

    if (imported.points)
        seams::alert(lookup(QStringLiteral("The map contains 'point'-areas")) + le() + le()
                         + lookup(QStringLiteral(
                             "These are not supported in client-side imagemaps. The points are imported as circles.")),
                     seams::AlertIcon::Note, parent);

    doc.winUC.dump(true, QStringLiteral("Import"));
    const int previousUbound = int(existing.size()) - 1;
    added.append(existing);
    doc.attributes = std::move(added);
    doc.finalOpenImport(previousUbound, false);
    return true;
}

} // namespace mapFiles
