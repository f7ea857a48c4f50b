// The named HTML character entities that map code is written with when the
// map's page has no charset: the Latin-1 entities (less nine of them), the
// euro sign, the two OE ligatures and the trade-mark sign.

#include "htmltext.h"

#include <array>

namespace htmlModule {

namespace {

struct Entity {
    char16_t ch;
    const char *name; // without the "&" and the ";"
};

constexpr std::array<Entity, 91> kEntities{{
    {0x00A0, "nbsp"},   {0x00A1, "iexcl"},  {0x00A2, "cent"},   {0x20AC, "euro"},
    {0x00A3, "pound"},  {0x00A4, "curren"}, {0x00A5, "yen"},    {0x00A8, "uml"},
    {0x00A9, "copy"},   {0x00AA, "ordf"},   {0x00AB, "laquo"},  {0x00AC, "not"},
    {0x00AE, "reg"},    {0x00AF, "macr"},   {0x00B0, "deg"},    {0x00B1, "plusmn"},
    {0x00B4, "acute"},  {0x00B5, "micro"},  {0x00B6, "para"},   {0x00B7, "middot"},
    {0x00B8, "cedil"},  {0x00BA, "ordm"},   {0x00BB, "raquo"},  {0x00BF, "iquest"},
    {0x00C0, "Agrave"}, {0x00C1, "Aacute"}, {0x00C2, "Acirc"},  {0x00C3, "Atilde"},
    {0x00C4, "Auml"},   {0x00C5, "Aring"},  {0x00C6, "AElig"},  {0x00C7, "Ccedil"},
    {0x00C8, "Egrave"}, {0x00C9, "Eacute"}, {0x00CA, "Ecirc"},  {0x00CB, "Euml"},
    {0x00CC, "Igrave"}, {0x00CD, "Iacute"}, {0x00CE, "Icirc"},  {0x00CF, "Iuml"},
    {0x00D0, "ETH"},    {0x00D1, "Ntilde"}, {0x00D2, "Ograve"}, {0x00D3, "Oacute"},
    {0x00D4, "Ocirc"},  {0x0152, "OElig"},  {0x00D5, "Otilde"}, {0x00D6, "Ouml"},
    {0x00D7, "times"},  {0x00D8, "Oslash"}, {0x00D9, "Ugrave"}, {0x00DA, "Uacute"},
    {0x00DB, "Ucirc"},  {0x00DC, "Uuml"},   {0x00DD, "Yacute"}, {0x00DE, "THORN"},
    {0x00DF, "szlig"},  {0x00E0, "agrave"}, {0x00E1, "aacute"}, {0x00E2, "acirc"},
    {0x00E3, "atilde"}, {0x00E4, "auml"},   {0x00E5, "aring"},  {0x00E6, "aelig"},
    {0x00E7, "ccedil"}, {0x00E8, "egrave"}, {0x00E9, "eacute"}, {0x00EA, "ecirc"},
    {0x00EB, "euml"},   {0x00EC, "igrave"}, {0x00ED, "iacute"}, {0x00EE, "icirc"},
    {0x00EF, "iuml"},   {0x00F0, "eth"},    {0x00F1, "ntilde"}, {0x00F2, "ograve"},
    {0x00F3, "oacute"}, {0x00F4, "ocirc"},  {0x0153, "oelig"},  {0x00F5, "otilde"},
    {0x00F6, "ouml"},   {0x00F7, "divide"}, {0x00F8, "oslash"}, {0x00F9, "ugrave"},
    {0x00FA, "uacute"}, {0x00FB, "ucirc"},  {0x00FC, "uuml"},   {0x00FD, "yacute"},
    {0x00FE, "thorn"},  {0x00FF, "yuml"},   {0x2122, "trade"},
}};

// The longest name, "plusmn" and the like, has six letters.
constexpr qsizetype kMaxNameLength = 6;

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// Index into kEntities of a character, -1 when the table lacks it.
int entityOfChar(char16_t c)
{
    struct Index {
        std::array<signed char, 0x60> latin{}; // U+00A0 to U+00FF
        Index()
        {
            latin.fill(-1);
            for (size_t i = 0; i < kEntities.size(); ++i) {
                const char16_t ch = kEntities[i].ch;
                if (ch >= 0xA0 && ch <= 0xFF)
                    latin[ch - 0xA0] = static_cast<signed char>(i);
            }
        }
    };
    static const Index index;
    if (c >= 0xA0 && c <= 0xFF)
        return index.latin[c - 0xA0];
    switch (c) {
    case 0x20AC: return 3;
    case 0x0152: return 45;
    case 0x0153: return 78;
    case 0x2122: return 90;
    default: return -1;
    }
}

// Index into kEntities of the name spelt by letters (exact letter case), -1 for none.
int entityOfName(QStringView letters)
{
    for (size_t i = 0; i < kEntities.size(); ++i) {
        if (letters == QLatin1String(kEntities[i].name))
            return int(i);
    }
    return -1;
}

QString toEntities(const QString &text)
{
    qsizetype first = 0;
    while (first < text.size() && entityOfChar(text.at(first).unicode()) < 0)
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 64);
    out.append(QStringView(text).left(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const int e = entityOfChar(c.unicode());
        if (e < 0) {
            out.append(c);
        } else {
            out.append(u'&');
            out.append(QLatin1String(kEntities[size_t(e)].name));
            out.append(u';');
        }
    }
    return out;
}

// The letters of a named reference starting with the "&" at amp, and the
// index just past its ";"; an empty view when none starts there.
QStringView nameAt(const QString &text, qsizetype amp, qsizetype &end)
{
    qsizetype j = amp + 1;
    while (j < text.size() && j - amp - 1 <= kMaxNameLength && isAsciiLetter(text.at(j)))
        ++j;
    if (j >= text.size() || text.at(j) != u';' || j == amp + 1)
        return {};
    end = j + 1;
    return QStringView(text).mid(amp + 1, j - amp - 1);
}

// Replaces, from left to right in one pass, every reference that
// recognise(text, amp, replacement, end) finds at an "&".
template <typename Recognise>
QString replaceReferences(const QString &text, Recognise recognise)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    QString replacement;
    while (amp >= 0) {
        qsizetype end = 0;
        if (recognise(text, amp, replacement, end)) {
            out.append(QStringView(text).mid(done, amp - done));
            out.append(replacement);
            done = end;
            amp = text.indexOf(u'&', done);
        } else {
            amp = text.indexOf(u'&', amp + 1);
        }
    }
    out.append(QStringView(text).mid(done));
    return out;
}

QString fromEntities(const QString &text)
{
    // Every name of the table is "&", letters and ";", and no replacement
    // character can start or end one, so one pass from left to right finds
    // exactly what replacing the names one after another would.
    return replaceReferences(text, [](const QString &t, qsizetype amp, QString &replacement, qsizetype &end) {
        const int e = entityOfName(nameAt(t, amp, end));
        if (e < 0)
            return false;
        replacement = QChar(kEntities[size_t(e)].ch);
        return true;
    });
}

// The character of the markup's own reference spelt by letters, 0 for none.
char16_t markupCharOfName(QStringView letters)
{
    if (letters == u"amp")
        return u'&';
    if (letters == u"lt")
        return u'<';
    if (letters == u"gt")
        return u'>';
    if (letters == u"quot")
        return u'"';
    if (letters == u"apos")
        return u'\'';
    return 0;
}

bool isDigitOf(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    return base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
}

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= u'9')
        return u - u'0';
    return (u | 0x20) - u'a' + 10;
}

// The reference that starts with the "&" at amp: the text it stands for
// and the index just past its ";". False when none starts there.
bool referenceAt(const QString &text, qsizetype amp, QString &replacement, qsizetype &end)
{
    qsizetype j = amp + 1;
    if (j < text.size() && text.at(j) == u'#') {
        ++j;
        int base = 10;
        if (j < text.size() && (text.at(j) == u'x' || text.at(j) == u'X')) {
            base = 16;
            ++j;
        }
        const qsizetype digits = j;
        char32_t code = 0;
        while (j < text.size() && isDigitOf(text.at(j), base)) {
            // Past the last code point the value stays past it, however
            // many digits follow.
            if (code <= 0x10FFFF)
                code = code * char32_t(base) + char32_t(digitValue(text.at(j)));
            ++j;
        }
        if (j == digits || j >= text.size() || text.at(j) != u';')
            return false;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // The character itself: a conversion of code points as text would
        // take a U+FEFF at its start for a byte-order mark and drop it.
        const auto units = QChar::fromUcs4(code);
        replacement = QStringView(units.begin(), units.end()).toString();
        end = j + 1;
        return true;
    }
    qsizetype after = 0;
    const QStringView name = nameAt(text, amp, after);
    if (name.isEmpty())
        return false;
    const int e = entityOfName(name);
    const char16_t markup = e < 0 ? markupCharOfName(name) : 0;
    if (e < 0 && !markup)
        return false;
    replacement = QChar(e >= 0 ? kEntities[size_t(e)].ch : markup);
    end = after;
    return true;
}

} // namespace

QString decodeReferences(const QString &text)
{
    return replaceReferences(text, referenceAt);
}

QString convertEntities(const QString &text, const QString &direction)
{
    if (direction.compare(QLatin1String("textToHtml"), Qt::CaseInsensitive) == 0)
        return toEntities(text);
    if (direction.compare(QLatin1String("htmlToText"), Qt::CaseInsensitive) == 0)
        return fromEntities(text);
    return text;
}

} // namespace htmlModule
