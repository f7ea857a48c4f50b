#include "htmltext.h"

#include "htmlchars.h"
#include "settings/localization.h"
#include "platform/casekey.h"
#include "platform/seams.h"

#include <algorithm>
#include <utility>

namespace htmlModule {

QString qm()
{
    return QStringLiteral("\"");
}

QString tab()
{
    return QStringLiteral("\t");
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'0' && u <= u'9';
}

bool isTokenChar(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiLetter(c) || isDigit(c) || u == u'-' || u == u'_' || u == u':' || u == u'.';
}

// White space of a value: LF and TAB become blanks, CR goes, runs of
// blanks collapse to one, and the ends are trimmed unless the whole value is
// one blank.
QString cleanWhiteSpace(const QString &value)
{
    QString out;
    out.reserve(value.size());
    bool lastBlank = false;
    for (QChar c : value) {
        char16_t u = c.unicode();
        if (u == u'\r')
            continue;
        if (u == u'\n' || u == u'\t')
            u = u' ';
        if (u == u' ') {
            if (lastBlank)
                continue;
            lastBlank = true;
        } else {
            lastBlank = false;
        }
        out.append(QChar(u));
    }
    if (out.size() > 1) {
        qsizetype b = 0;
        qsizetype e = out.size();
        while (b < e && out.at(b) == u' ')
            ++b;
        while (e > b && out.at(e - 1) == u' ')
            --e;
        if (b > 0 || e < out.size())
            out = out.mid(b, e - b);
    }
    return out;
}

// A character beyond ASCII (either unit of a surrogate pair as well): HTML
// names may hold any, and browsers match them as written, so a name keeps
// every one wherever it stands.
bool isBeyondAscii(QChar c)
{
    return c.unicode() >= 0x80;
}

// Whether the token rule keeps c, at the start of the name when first.
bool keptInName(QChar c, bool first)
{
    return isBeyondAscii(c) || (first ? isAsciiLetter(c) : isTokenChar(c));
}

// A name token: an ASCII letter first, then ASCII letters, digits and
// "-_:." only; every character beyond ASCII is kept as written wherever it
// stands, the first place included. A character reference is kept or
// dropped whole, by the characters it stands for ("&#98;" is a "b", kept;
// "&amp;" an "&", dropped), never torn into its letters and digits; one
// written without its ";" gets it, so that it reads the same whatever
// comes to follow it.
QString nameToken(const QString &value)
{
    QString out;
    out.reserve(value.size());
    QString character;
    for (qsizetype i = 0; i < value.size();) {
        const QChar c = value.at(i);
        if (c == u'&') {
            character.resize(0);
            const qsizetype n = attributeReferenceLength(value, i, &character);
            if (n == 0) {
                ++i;
                continue;
            }
            bool kept = true;
            bool first = out.isEmpty();
            for (QChar ch : std::as_const(character)) {
                kept = kept && keptInName(ch, first);
                first = false;
            }
            if (kept) {
                out.append(QStringView(value).mid(i, n));
                if (value.at(i + n - 1) != u';')
                    out.append(u';');
            }
            i += n;
        } else {
            if (keptInName(c, out.isEmpty()))
                out.append(c);
            ++i;
        }
    }
    return out;
}

// A value read from a page as HTML reads its input stream: CR LF and a
// lone CR are one LF. In a link (link set) the LFs and TABs then go, as a
// browser's URL parser drops them, so that `a` + line end + `b.html`
// stays the link to "ab.html" instead of becoming "a b.html".
QString readAsPageText(const QString &value, bool link)
{
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = value.at(i).unicode();
        if (c == u'\r') {
            if (i + 1 < n && value.at(i + 1) == u'\n')
                continue;
            c = u'\n';
        }
        if (link && (c == u'\n' || c == u'\t'))
            continue;
        out.append(QChar(c));
    }
    return out;
}

bool isLink(const QString &attr)
{
    return casekey::same(attr, QLatin1String("HREF")) || casekey::same(attr, QLatin1String("SRC"));
}

// A link read from a page as a browser's URL parser takes it: its TABs and
// line ends go, and the blanks at its ends; the blanks inside it stay as
// written, each one a "%20" of the address ("a  b.html" is not "a b.html").
// A link of blanks alone stays one blank (no link), and one with both quote
// characters has its double quotes turned into two apostrophes each, as
// every value does.
QString cleanPageLink(const QString &value)
{
    QString v = readAsPageText(value, true);
    const auto blank = [](QChar c) { return c == u' ' || c == u'\f'; };
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && blank(v.at(b)))
        ++b;
    while (e > b && blank(v.at(e - 1)))
        --e;
    if (b == e && !v.isEmpty())
        return QStringLiteral(" ");
    if (b > 0 || e < v.size())
        v = v.mid(b, e - b);
    if (v.contains(u'\'') && v.contains(u'"'))
        v.replace(u'"', QStringLiteral("''"));
    return v;
}

bool isReservedTarget(const QString &value)
{
    static const char *const targets[] = {"_blank", "_self", "_parent", "_top"};
    for (const char *t : targets) {
        if (value.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString trimHtml(const QString &value, const QString &attr)
{
    QString v = cleanWhiteSpace(value);
    if (v.contains(u'\'') && v.contains(u'"'))
        v.replace(u'"', QStringLiteral("''"));

    if (casekey::same(attr, QLatin1String("TARGET"))) {
        if (isReservedTarget(v))
            return v;
        return nameToken(v);
    }
    if (casekey::same(attr, QLatin1String("NAME")) || casekey::same(attr, QLatin1String("ID")))
        return nameToken(v);
    if (casekey::same(attr, QLatin1String("TABINDEX"))) {
        QString out;
        for (QChar c : v) {
            if (isDigit(c))
                out.append(c);
        }
        return out;
    }
    if (casekey::same(attr, QLatin1String("ACCESSKEY"))) {
        // The first character, whole: a surrogate pair stays a pair, and a
        // character reference stays as written ("&#1092;" is the one
        // character it stands for, not an "&").
        if (v.size() > 1) {
            const qsizetype reference = v.at(0) == u'&' ? attributeReferenceLength(v, 0) : 0;
            v.truncate(reference > 0 ? reference : v.at(0).isHighSurrogate() && v.at(1).isLowSurrogate() ? 2 : 1);
        }
        return v;
    }
    return v;
}

bool keepsValueAsWritten(QStringView attr)
{
    return casekey::same(attr, QLatin1String("NAME")) || casekey::same(attr, QLatin1String("ID"))
           || casekey::same(attr, QLatin1String("TARGET")) || casekey::same(attr, QLatin1String("USEMAP"));
}

QString trimPageValue(const QString &value, const QString &attr)
{
    if (isLink(attr))
        return cleanPageLink(value);
    if (!keepsValueAsWritten(attr)) {
        const bool read = value.contains(u'\r');
        return trimHtml(read ? readAsPageText(value, false) : value, attr);
    }
    if (value == tab())
        return QStringLiteral("&#9;");
    return value;
}

void cutToUrl(QString &text, QByteArray *marks)
{
    // The C0 controls and the blank at the ends first, then the TABs and
    // line ends within, in the URL parser's order.
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 0x20)
        --to;
    qsizetype kept = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        text[kept] = QChar(c);
        if (marks)
            (*marks)[kept] = marks->at(i);
        ++kept;
    }
    text.truncate(kept);
    if (marks)
        marks->truncate(kept);
}

QString pageUrl(const QString &value)
{
    QString url = decodeAttributeValue(value);
    cutToUrl(url);
    return url;
}

void MarkupEnd::feed(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        m_lessThan = c == u'<';
        if (c == u'&') {
            m_reference = QStringLiteral("&");
            m_inReference = true;
        } else if (m_inReference && (isAsciiAlphanumeric(c) || c == u'#')) {
            if (m_reference.size() < kReach)
                m_reference.append(ch);
        } else {
            m_inReference = false;
        }
    }
    if (!m_inReference)
        m_reference.clear();
}

bool MarkupEnd::joins(QStringView next) const
{
    if (next.isEmpty())
        return false;
    if (m_lessThan) {
        // What browsers take for a tag's start, as the scanner does.
        const char16_t c = next.front().unicode();
        return isAsciiLetter(c) || c == u'!' || c == u'/' || c == u'?';
    }
    if (!m_inReference)
        return false;
    const QStringView head = next.first(std::min(next.size(), kReach));
    QString together = m_reference;
    together.append(head);
    return decodeTextReferences(together) != decodeTextReferences(m_reference) + decodeTextReferences(head);
}

void MarkupEnd::clear()
{
    m_lessThan = false;
    m_inReference = false;
    m_reference.clear();
}

QString getNestingChar(QString &value, bool reportConflict)
{
    if (!value.contains(u'"'))
        return qm();
    if (!value.contains(u'\''))
        return QStringLiteral("'");
    if (!reportConflict) {
        value.replace(u'"', u'\'');
        return qm();
    }
    const QString &le = localizationModule::lineEnd();
    seams::alert(localizationModule::lookup(QStringLiteral("Could not save")) + le + le
                 + localizationModule::lookup(
                     QStringLiteral("Some of the values contains both ' and \""))
                 + QStringLiteral("."));
    return QStringLiteral("error");
}

} // namespace htmlModule
