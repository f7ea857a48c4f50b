// An attribute value's line ends and character references read as a
// browser reads them, for names that are matched as browsers match them.

#include "htmlchars.h"
#include "htmltext.h"
#include "namedreferences.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace htmlModule {

namespace {

bool isDigitOf(char16_t c, int base)
{
    if (c >= u'0' && c <= u'9')
        return true;
    return base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
}

int digitValue(char16_t c)
{
    if (c <= u'9')
        return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// What HTML reads a numeric reference to code as: nothing for zero, a
// surrogate or a number past U+10FFFF (U+FFFD stands there), the letter of
// windows-1252 for 0x80 to 0x9F where it has one, else code itself.
char32_t numericCharacter(char32_t code)
{
    static constexpr char16_t kWindows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0xFFFD;
    if (code >= 0x80 && code <= 0x9F)
        return kWindows1252[code - 0x80];
    return code;
}

void appendCharacter(QString &out, char32_t c)
{
    if (c > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// The entry of the table named exactly name (its ";" included when it has
// one); nullptr for none.
const NamedReference *namedReference(QStringView name)
{
    char key[40];
    if (name.size() >= qsizetype(sizeof key))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i)
        key[i] = char(name.at(i).unicode());
    key[name.size()] = 0;
    const auto less = [](const NamedReference &r, const char *k) { return std::strcmp(r.name, k) < 0; };
    const auto *end = std::end(kNamedReferences);
    const auto *at = std::lower_bound(std::begin(kNamedReferences), end, key, less);
    return at != end && std::strcmp(at->name, key) == 0 ? at : nullptr;
}

// The reference at text[amp] (an "&"), read as in an attribute value or,
// when inAttribute is false, as in the text between tags: its length and
// what it stands for in out; 0 when the "&" starts none and stands for
// itself.
qsizetype readReference(QStringView text, qsizetype amp, QString &out, bool inAttribute = true)
{
    const qsizetype n = text.size();
    qsizetype j = amp + 1;
    if (j < n && text.at(j) == u'#') {
        ++j;
        int base = 10;
        if (j < n && (text.at(j) == u'x' || text.at(j) == u'X')) {
            base = 16;
            ++j;
        }
        const qsizetype digits = j;
        char32_t code = 0;
        while (j < n && isDigitOf(text.at(j).unicode(), base)) {
            // Past the last code point the value stays past it.
            if (code <= 0x10FFFF)
                code = code * char32_t(base) + char32_t(digitValue(text.at(j).unicode()));
            ++j;
        }
        if (j == digits)
            return 0;
        // The ";" is taken when it is there; a reference without one
        // counts all the same.
        if (j < n && text.at(j) == u';')
            ++j;
        appendCharacter(out, numericCharacter(code));
        return j - amp;
    }
    // The longest name of the table that the text starts with: a name with
    // its ";" spans the whole run of letters and digits, and one without
    // (a legacy name) may be any head of that run.
    qsizetype run = j;
    while (run < n && run - j < 40 && isAsciiAlphanumeric(text.at(run).unicode()))
        ++run;
    if (run == j)
        return 0;
    if (run < n && text.at(run) == u';') {
        if (const NamedReference *r = namedReference(text.mid(j, run + 1 - j))) {
            appendCharacter(out, r->first);
            if (r->second)
                appendCharacter(out, r->second);
            return run + 1 - amp;
        }
    }
    for (qsizetype end = run; end > j; --end) {
        const NamedReference *r = namedReference(text.mid(j, end - j));
        if (!r)
            continue;
        // In an attribute value, a name without its ";" that a letter, a
        // digit or "=" follows is read as text.
        if (inAttribute && end < n && (isAsciiAlphanumeric(text.at(end).unicode()) || text.at(end) == u'='))
            return 0;
        appendCharacter(out, r->first);
        if (r->second)
            appendCharacter(out, r->second);
        return end - amp;
    }
    return 0;
}

} // namespace

qsizetype attributeReferenceLength(QStringView text, qsizetype at, QString *character)
{
    if (at < 0 || at >= text.size() || text.at(at) != u'&')
        return 0;
    QString scratch;
    return readReference(text, at, character ? *character : scratch);
}

namespace {

// text with each of its character references replaced by what it stands
// for, read from left to right as readReference reads them.
QString withReferencesDecoded(QStringView text, bool inAttribute)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (amp >= 0) {
        out.append(text.mid(done, amp - done));
        const qsizetype n = readReference(text, amp, out, inAttribute);
        if (n == 0) {
            out.append(u'&');
            done = amp + 1;
        } else {
            done = amp + n;
        }
        amp = text.indexOf(u'&', done);
    }
    out.append(text.mid(done));
    return out;
}

} // namespace

QString decodeAttributeValue(const QString &value)
{
    // HTML reads a page's CR LF and lone CR as one LF before anything else;
    // a CR that a reference names ("&#13;") stays.
    if (value.contains(u'\r')) {
        QString text = value;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
        return decodeAttributeValue(text);
    }
    if (!value.contains(u'&'))
        return value;
    return withReferencesDecoded(value, true);
}

QString decodeTextReferences(QStringView text)
{
    return withReferencesDecoded(text, false);
}

} // namespace htmlModule
