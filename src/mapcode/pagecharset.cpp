#include "pagecharset.h"

#include "htmlchars.h"
#include "htmltext.h"
#include "platform/casekey.h"
#include "platform/webencoding.h"

#include <QFile>

#include <uchardet.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace htmlModule {

namespace {

const QString kLatin1 = QStringLiteral("iso-8859-1");
const QString kUtf8 = QStringLiteral("UTF-8");

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isHtmlBlank(s.at(b).unicode()))
        ++b;
    while (e > b && isHtmlBlank(s.at(e - 1).unicode()))
        --e;
    return s.mid(b, e - b).toString();
}

// What HTML reads the numeric references 128 to 159 as: the windows-1252
// characters of those bytes (0 where it keeps the number).
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The named references of the characters that a charset label, or the
// marks around one in CONTENT, are made of. The first ones are also read
// without their ";".
const struct {
    const char *name;
    char16_t character;
    bool legacy;
} kNamed[] = {
    {"amp", u'&', true},     {"AMP", u'&', true},       {"quot", u'"', true},   {"QUOT", u'"', true},
    {"lt", u'<', true},      {"LT", u'<', true},        {"gt", u'>', true},     {"GT", u'>', true},
    {"apos", u'\'', false},  {"semi", u';', false},     {"equals", u'=', false}, {"lowbar", u'_', false},
    {"UnderBar", u'_', false}, {"period", u'.', false}, {"colon", u':', false}, {"Tab", u'\t', false},
    {"NewLine", u'\n', false},
};

// The numeric reference at s[at] ("&#"), as HTML reads it: its length
// (0 for none) and the character, appended to out.
qsizetype numericReference(QStringView s, qsizetype at, QString &out)
{
    qsizetype i = at + 2;
    const bool hex = i < s.size() && (s[i] == u'x' || s[i] == u'X');
    if (hex)
        ++i;
    const qsizetype digitsAt = i;
    uint32_t value = 0;
    bool tooLarge = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + uint32_t(d);
        if (value > 0x10FFFF) {
            tooLarge = true;
            value = 0x110000;
        }
    }
    if (i == digitsAt)
        return 0;
    if (i < s.size() && s[i] == u';')
        ++i;
    char32_t c = value;
    if (tooLarge || value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        c = 0xFFFD;
    else if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80])
        c = kWindows1252[value - 0x80];
    out += QString::fromUcs4(&c, 1);
    return i - at;
}

// The named reference at s[at] ("&"), among those of kNamed: its length
// (0 for none), the character appended to out.
qsizetype namedReference(QStringView s, qsizetype at, QString &out)
{
    for (const auto &r : kNamed) {
        const QLatin1StringView name(r.name);
        if (s.size() - at - 1 < name.size() || s.sliced(at + 1, name.size()) != name)
            continue;
        const qsizetype end = at + 1 + name.size();
        if (end < s.size() && s[end] == u';') {
            out += QChar(r.character);
            return end + 1 - at;
        }
        // Without its ";" only a legacy name counts, and in an attribute
        // value not before "=" or a letter or digit.
        if (!r.legacy || (end < s.size() && (s[end] == u'=' || isAsciiAlphanumeric(s[end].unicode()))))
            continue;
        out += QChar(r.character);
        return end - at;
    }
    return 0;
}

// The label in a META tag's CONTENT, found as browsers find it: the first
// "charset" (ASCII letters in any case) that blanks and "=" follow; after
// more blanks, a value in quotes up to the same quote (none when it is
// never closed), or else the text up to a blank or ";".
QString charsetInContent(QStringView s)
{
    static constexpr QLatin1StringView kWord("charset");
    const qsizetype n = s.size();
    qsizetype from = 0;
    for (;;) {
        qsizetype i = from;
        while (i + kWord.size() <= n && !casekey::same(s.sliced(i, kWord.size()), kWord))
            ++i;
        if (i + kWord.size() > n)
            return QString();
        i += kWord.size();
        while (i < n && isHtmlBlank(s[i].unicode()))
            ++i;
        if (i == n || s[i] != u'=') {
            from = i;
            continue;
        }
        ++i;
        while (i < n && isHtmlBlank(s[i].unicode()))
            ++i;
        if (i == n)
            return QString();
        const QChar quote = s[i];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = s.indexOf(quote, i + 1);
            return close < 0 ? QString() : trimBlanks(s.sliced(i + 1, close - i - 1));
        }
        qsizetype e = i;
        while (e < n && !isHtmlBlank(s[e].unicode()) && s[e] != u';')
            ++e;
        return s.sliced(i, e - i).toString();
    }
}

// A charset value worth switching to: not empty and not the TAB of a
// value-less attribute.
QString usableCharset(const QString &value)
{
    if (value == tab())
        return QString();
    return trimBlanks(value);
}

// What the charset value of a META tag or an XML declaration says.
struct Declaration {
    // The label of a charset the page is read in: one browsers know, whose
    // bytes are ASCII's.
    QString label;
    // A declaration all the same, of UTF-16: one that the scan could read
    // at all stands in ASCII bytes, so the page is not in that charset and
    // is read as one that declares none. In a META tag it decides as any
    // other, so later ones are not consulted. (UTF-32 is no label browsers
    // know: it declares nothing at all.)
    bool unreadable = false;
};

Declaration declarationOf(const QString &value)
{
    Declaration d;
    const QString label = usableCharset(value);
    if (label.isEmpty())
        return d;
    if (Charset::declaresPageCharset(label))
        d.label = label;
    else
        d.unreadable = Charset::namesUtf16(label);
    return d;
}

// The encodings a page is read in when detected: those browsers' detectors
// name too.
bool detectable(const webencoding::Encoding &e)
{
    using webencoding::Kind;
    switch (e.kind) {
    case Kind::ShiftJis:
    case Kind::EucJp:
    case Kind::Gbk:
    case Kind::Big5:
    case Kind::EucKr:
        return true;
    case Kind::SingleByte:
        break;
    default:
        return false;
    }
    static const char *const kSingleByte[] = {
        "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
        "windows-1256", "windows-1257", "windows-1258", "windows-874",  "ISO-8859-2",   "ISO-8859-4",
        "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-13",  "KOI8-R",
        "KOI8-U",       "IBM866",
    };
    for (const char *name : kSingleByte) {
        if (std::strcmp(e.name, name) == 0)
            return true;
    }
    return false;
}

} // namespace

QString decodeCharsetReferences(const QString &value)
{
    if (!value.contains(u'&'))
        return value;
    const QStringView s(value);
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < s.size();) {
        qsizetype n = 0;
        if (s[i] == u'&')
            n = i + 1 < s.size() && s[i + 1] == u'#' ? numericReference(s, i, out) : namedReference(s, i, out);
        if (n > 0) {
            i += n;
        } else {
            out += s[i];
            ++i;
        }
    }
    return out;
}

QString getMyEncoding(const CaseDict &token)
{
    if (!casekey::same(token.valueRef(QStringLiteral("ztr name")), QLatin1String("META")))
        return QString();
    const QString *charset = nullptr;
    const QString *content = nullptr;
    bool isContentType = false;
    for (const auto &e : token.entries()) {
        if (casekey::same(e.first, QLatin1String("CHARSET")))
            charset = &e.second;
        else if (casekey::same(e.first, QLatin1String("CONTENT")))
            content = &e.second;
        else if (casekey::same(e.first, QLatin1String("HTTP-EQUIV")))
            isContentType = casekey::same(e.second, QLatin1String("Content-Type"));
    }
    // The CHARSET attribute speaks for the tag, before or after CONTENT,
    // even when it names nothing usable.
    if (charset)
        return *charset == tab() ? QString() : trimBlanks(decodeCharsetReferences(*charset));
    if (!content || !isContentType)
        return QString();
    return charsetInContent(decodeCharsetReferences(*content));
}

QString detectableCharset(const QString &detectorName)
{
    // uchardet's names that are not the Standard's labels of what they stand
    // for, ISO-8859-1, which browsers read as windows-1252 (as a label it
    // keeps every byte here, see Charset), KOI8-R and ISO-8859-16.
    static const struct {
        const char *detector;
        const char *standard;
    } kNames[] = {
        {"GB18030", "GBK"},
        {"UHC", "EUC-KR"},
        {"CP949", "EUC-KR"},
        {"ISO-8859-1", "windows-1252"},
        // Browsers read every KOI8 page as KOI8-U, which reads Russian
        // letters as KOI8-R does and Ukrainian and Belarusian ones where
        // KOI8-R has box-drawing characters.
        {"KOI8-R", "KOI8-U"},
        // uchardet names ISO-8859-16 for Romanian pages, which are written
        // in windows-1250: ISO-8859-16 has the s and t with a comma below
        // where windows-1250 has them with a cedilla, and browsers read
        // such pages as windows-1250.
        {"ISO-8859-16", "windows-1250"},
    };
    QString name = detectorName.trimmed();
    for (const auto &n : kNames) {
        if (casekey::same(name, QLatin1String(n.detector))) {
            name = QString::fromLatin1(n.standard);
            break;
        }
    }
    if (!Charset::declaresPageCharset(name))
        return QString();
    const webencoding::Encoding *e = webencoding::byName(Charset::forName(name).canonicalName());
    return e && detectable(*e) ? QString::fromLatin1(e->name) : QString();
}

namespace {

Detector &detectorSlot()
{
    static Detector detector;
    return detector;
}

} // namespace

namespace {

// What detection reads of a page, gathered block by block from its first
// byte: each run of bytes beyond ASCII with kDetectContext bytes on either
// side, runs that close in on each other taken as one stretch, up to
// kDetectBudget bytes in all. A stretch starts and ends with at least
// kDetectContext bytes of ASCII, so it cuts no character in two; stretches
// are set apart by a line end.
class DetectionSample {
public:
    // The bytes p[0..n), at file offset base, follow those fed before.
    void feed(const char *p, qsizetype n, qint64 base)
    {
        qsizetype i = 0;
        while (i < n && !full()) {
            if (base + i < m_end) {
                // Within a stretch, which each byte beyond ASCII lengthens,
                // as far as the bound leaves room.
                const qsizetype room = kDetectBudget - m_bytes.size();
                qsizetype j = i;
                for (; j < n && j - i < room && base + j < m_end; ++j) {
                    if (uchar(p[j]) >= 0x80)
                        m_end = base + j + 1 + kDetectContext;
                }
                append(p + i, j - i);
                i = j;
                continue;
            }
            const qsizetype at = firstBeyondAscii(p, i, n);
            if (at == n)
                break;
            // A new stretch, which may begin in the block before; it goes on
            // from the last one when they meet.
            const qint64 from = std::max(base + at - kDetectContext, std::max<qint64>(m_end, 0));
            if (!m_bytes.isEmpty() && from > m_end)
                append("\n", 1);
            if (from < base)
                append(m_before + (m_beforeLen - (base - from)), base - from);
            const qsizetype own = qsizetype(std::max<qint64>(from, base) - base);
            append(p + own, at - own);
            m_end = base + at + 1;
            i = at;
        }
        // The last bytes of the block, before which the next stretch may
        // begin.
        if (n >= kDetectContext) {
            std::memcpy(m_before, p + n - kDetectContext, size_t(kDetectContext));
            m_beforeLen = kDetectContext;
        } else if (n > 0) {
            const qsizetype keep = std::min<qsizetype>(m_beforeLen, kDetectContext - n);
            std::memmove(m_before, m_before + m_beforeLen - keep, size_t(keep));
            std::memcpy(m_before + keep, p, size_t(n));
            m_beforeLen = keep + n;
        }
    }
    bool full() const { return m_bytes.size() >= kDetectBudget; }
    QByteArrayView bytes() const { return m_bytes; }

private:
    static qsizetype firstBeyondAscii(const char *p, qsizetype i, qsizetype n)
    {
#ifdef __SSE2__
        for (; i + 16 <= n; i += 16) {
            if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))))
                break;
        }
#endif
        while (i < n && uchar(p[i]) < 0x80)
            ++i;
        return i;
    }
    void append(const char *p, qsizetype n)
    {
        m_bytes.append(p, std::min(n, kDetectBudget - m_bytes.size()));
    }

    QByteArray m_bytes;
    // The file offset where the stretch being taken ends (after it: none).
    qint64 m_end = -1;
    // The last bytes of the blocks before.
    char m_before[kDetectContext] = {};
    qsizetype m_beforeLen = 0;
};

} // namespace

Detector setDetector(Detector detector)
{
    return std::exchange(detectorSlot(), std::move(detector));
}

QString detectCharset(QByteArrayView bytes)
{
    if (detectorSlot())
        return detectorSlot()(bytes);
    uchardet_t detector = uchardet_new();
    if (!detector)
        return QString();
    QString name;
    if (uchardet_handle_data(detector, bytes.data(), size_t(bytes.size())) == 0) {
        uchardet_data_end(detector);
        name = QString::fromLatin1(uchardet_get_charset(detector));
    }
    uchardet_delete(detector);
    return detectableCharset(name);
}

// ---------------------------------------------------------------------------

void ByteValues::feed(const char *p, qsizetype n)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    qsizetype i = 0;
    // Runs of ASCII, which every charset a page is detected in reads back,
    // sixteen bytes at a time; any other group has each of its bytes noted.
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        if (!_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i))))
            continue;
        for (int k = 0; k < 16; ++k)
            m_seen[b[i + k]] = true;
    }
#endif
    for (; i < n; ++i)
        m_seen[b[i]] = true;
}

namespace {

// The windows charset that browsers name for pages of the script of an
// ISO charset, where it reads the bytes 0x80-0x9F (controls in the ISO
// charset) as characters: quotes, dashes, ellipses, letters. Greek and
// Baltic pages go by the windows charset's name also without such bytes,
// as browsers name them.
struct WindowsCounterpart {
    const char *iso;
    const char *windows;
    bool alsoWithoutControls;
};

const WindowsCounterpart *windowsCounterpart(const QString &charset)
{
    static const WindowsCounterpart kPairs[] = {
        {"ISO-8859-2", "windows-1250", false}, {"ISO-8859-4", "windows-1257", false},
        {"ISO-8859-5", "windows-1251", false}, {"ISO-8859-6", "windows-1256", false},
        {"ISO-8859-7", "windows-1253", true},  {"ISO-8859-8", "windows-1255", false},
        {"ISO-8859-13", "windows-1257", true},
    };
    for (const auto &p : kPairs) {
        if (charset == QLatin1String(p.iso))
            return &p;
    }
    return nullptr;
}

bool isC1Control(char16_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

} // namespace

SingleByteCheck::SingleByteCheck(const QString &charset) : m_charset(charset)
{
    // The bytes that read back in a single-byte charset.
    const auto readingBack = [](const Charset &cs, char16_t (&units)[256], bool (&back)[256]) {
        const bool single = cs.singleByteTable(units);
        for (int b = 0; b < 256; ++b) {
            const QString unit{QChar(units[b])};
            back[b] = single && cs.canEncode(unit) && cs.encode(unit) == QByteArray(1, char(b));
        }
    };
    char16_t units[256];
    bool back[256];
    readingBack(Charset::forName(charset), units, back);
    for (int b = 0; b < 256; ++b) {
        if (!back[b])
            m_class[b] |= kNotBack;
    }
    if (const WindowsCounterpart *pair = windowsCounterpart(charset)) {
        m_windows = QString::fromLatin1(pair->windows);
        m_alsoWithoutControls = pair->alsoWithoutControls;
        char16_t theirs[256];
        bool theirsBack[256];
        readingBack(Charset::forName(m_windows), theirs, theirsBack);
        for (int b = 0; b < 256; ++b) {
            if (theirs[b] == units[b] && theirsBack[b])
                continue;
            // A control here that the windows charset reads as a character
            // of its own.
            if (isC1Control(units[b]) && !isC1Control(theirs[b]) && theirsBack[b])
                m_class[b] |= kWindowsOnly;
            else
                m_class[b] |= kNotAlike;
        }
    }
    for (const uchar c : m_class)
        m_possible |= c;
}

void SingleByteCheck::feed(const ByteValues &values)
{
    for (int b = 0; b < 256; ++b) {
        if (values.has(uchar(b)))
            m_found |= m_class[b];
    }
}

void SingleByteCheck::feed(const char *p, qsizetype n)
{
    const auto *b = reinterpret_cast<const uchar *>(p);
    const uchar *c = m_class;
    uchar found = 0;
    qsizetype i = 0;
    // ASCII, which reads back in every charset a page is detected in,
    // sixteen bytes at a time; in any other group the class of each byte.
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        if (!_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i))))
            continue;
        const uchar *g = b + i;
        found |= uchar(c[g[0]] | c[g[1]] | c[g[2]] | c[g[3]] | c[g[4]] | c[g[5]] | c[g[6]] | c[g[7]])
                 | uchar(c[g[8]] | c[g[9]] | c[g[10]] | c[g[11]] | c[g[12]] | c[g[13]] | c[g[14]] | c[g[15]]);
    }
#endif
    for (; i < n; ++i)
        found |= c[b[i]];
    m_found |= found;
}

SingleByteCheck::Reading SingleByteCheck::readingFor(uchar found) const
{
    if (found & kNotBack)
        return Reading::None;
    // The windows charset reads every byte of the page as this one does,
    // and reads the controls this one would show as the characters they
    // are. Greek and Baltic pages go to it also without such bytes.
    if (!m_windows.isEmpty() && !(found & kNotAlike) && ((found & kWindowsOnly) || m_alsoWithoutControls))
        return Reading::Windows;
    return Reading::Detected;
}

QString SingleByteCheck::reading() const
{
    switch (readingFor(m_found)) {
    case Reading::None:
        return QString();
    case Reading::Windows:
        return m_windows;
    case Reading::Detected:
        break;
    }
    return m_charset;
}

bool SingleByteCheck::settled() const
{
    // Whatever kinds of byte not found so far the rest of the page holds,
    // the answer stays.
    const uchar open = m_possible & ~m_found;
    const Reading now = readingFor(m_found);
    for (uchar more = open; more; more = uchar((more - 1) & open)) {
        if (readingFor(m_found | more) != now)
            return false;
    }
    return true;
}

RoundTrip::RoundTrip(const Charset &cs) : m_cs(cs), m_codes(new uint64_t[0x10000]()) {}

RoundTrip::~RoundTrip() = default;

uint64_t RoundTrip::bytesOf(char32_t c) const
{
    const QString s = QString::fromUcs4(&c, 1);
    if (!m_cs.canEncode(s))
        return kNoBytes;
    const QByteArray b = m_cs.encode(s);
    if (b.isEmpty() || b.size() > 4)
        return kNoBytes;
    uint64_t code = uint64_t(b.size()) << 32;
    for (qsizetype k = 0; k < b.size(); ++k)
        code |= uint64_t(uchar(b[k])) << (8 * k);
    return code;
}

bool RoundTrip::sameBytes(char32_t c, qint64 at, const char *p, qsizetype n, qint64 base)
{
    uint64_t code;
    if (c < 0x10000) {
        uint64_t &slot = m_codes[c];
        if (!slot) [[unlikely]]
            slot = bytesOf(c);
        code = slot;
    } else {
        code = bytesOf(c);
    }
    if (code == kNoBytes)
        return false;
    const int count = int(code >> 32);
    // Most characters lie in the block whole.
    if (at >= base && at + count <= base + n) {
        const auto *here = reinterpret_cast<const uchar *>(p + (at - base));
        for (int k = 0; k < count; ++k) {
            if (here[k] != uchar(code >> (8 * k)))
                return false;
        }
        return true;
    }
    for (int k = 0; k < count; ++k) {
        const qint64 pos = at + k;
        int byte = -1;
        if (pos >= base && pos < base + n)
            byte = uchar(p[pos - base]);
        else if (pos >= m_tailAt && pos < m_tailAt + m_tailLen)
            byte = uchar(m_tail[pos - m_tailAt]);
        if (byte != int((code >> (8 * k)) & 0xFF))
            return false;
    }
    return true;
}

void RoundTrip::feedText(const char *p, qsizetype n, qint64 base, QStringView text, const qint64 *offsets)
{
    const char16_t *u = text.utf16();
    const qsizetype len = text.size();
    // Every byte reads as a character of its own or as part of one that
    // starts at the offset given, and every byte that is none reads as
    // U+FFFD, which no charset here writes: so the page reads back when
    // each character's bytes are those of its offset.
    for (qsizetype i = 0; m_holds && i < len; ++i) {
        // Runs of ASCII, four units at a time.
        while (len - i >= 4) {
            uint64_t word;
            std::memcpy(&word, u + i, 8);
            if (word & 0xFF80FF80FF80FF80ull)
                break;
            i += 4;
        }
        if (i == len)
            break;
        char32_t c = u[i];
        if (c < 0x80)
            continue;
        const qint64 at = offsets[i];
        if (QChar::isHighSurrogate(c) && i + 1 < len && QChar::isLowSurrogate(u[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), u[++i]);
        if (!sameBytes(c, at, p, n, base))
            m_holds = false;
    }
    // A character of the next block may begin in this one's last bytes.
    if (n > 0) {
        m_tailLen = int(std::min<qsizetype>(n, qsizetype(sizeof m_tail)));
        m_tailAt = base + n - m_tailLen;
        std::memcpy(m_tail, p + n - m_tailLen, size_t(m_tailLen));
    }
}

// ---------------------------------------------------------------------------

PageCharset::PageCharset() : m_reading(kLatin1) {}

PageCharset::~PageCharset() = default;

void PageCharset::start(const QString &file, QByteArrayView head)
{
    m_file = file;
    // A byte-order mark (UTF-8, UTF-16 or UTF-32): the page is in that
    // charset whatever it declares. The name says the byte order, so code
    // written into the page in it gets no mark of its own.
    const QString bom = Charset::fromByteOrderMark(head);
    if (!bom.isEmpty()) {
        m_fromBom = true;
        m_reading = bom;
        m_declared = bom;
        // The mark takes as many bytes as a character's smallest unit, but
        // for UTF-8's three.
        const Charset marked = Charset::forName(bom);
        m_textStart += marked.isUtf8() ? 3 : marked.minCharBytes();
    } else {
        // Until the page declares a charset, it is taken for UTF-8, as
        // browsers and the editors that write such pages take it.
        m_guessingUtf8 = true;
        m_reading = kUtf8;
    }
}

void PageCharset::beginPass(bool mayRestart)
{
    m_mayRestart = mayRestart;
    m_restart = false;
    m_firstNonAscii = -1;
}

void PageCharset::sawBytes(const char *p, qsizetype n, qint64 base)
{
    if (n <= 0 || m_firstNonAscii >= 0 || !m_declared.isEmpty())
        return;
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i))))
            break;
    }
#endif
    for (; i < n; ++i) {
        if (uchar(p[i]) >= 0x80) {
            m_firstNonAscii = base + i;
            return;
        }
    }
}

bool PageCharset::restartIn(const QString &charset)
{
    if (!m_mayRestart)
        return false;
    m_reading = charset;
    m_declared = charset;
    // A charset detected before the declaration was met is no longer read.
    m_detected.clear();
    m_roundTrip.reset();
    m_guessingUtf8 = false;
    m_restart = true;
    return true;
}

// The page declares its charset by label: read on when it is the one being
// read, else read the page again in it.
void PageCharset::adopt(const QString &label)
{
    if (Charset::sameCharset(label, m_reading)) {
        m_declared = label;
        m_guessingUtf8 = false;
        return;
    }
    restartIn(label);
}

bool PageCharset::xmlDeclaration(const QString *encoding, qint64 p)
{
    if (m_fromBom || m_fromMeta)
        return false;
    const Declaration d = encoding ? declarationOf(*encoding) : Declaration();
    if (d.label.isEmpty())
        return false;
    m_fromXml = true;
    if (!Charset::sameCharset(d.label, kLatin1)) {
        adopt(d.label);
        return false;
    }
    // ISO-8859-1, in which a page that declares no charset is read when its
    // bytes are not UTF-8: the page is read so and declares none. When every
    // byte so far is ASCII, which reads the same either way, the pass reads
    // on in ISO-8859-1 from here; else the page is read again.
    if (!m_guessingUtf8 || (m_firstNonAscii >= 0 && m_firstNonAscii < p)) {
        giveUpUtf8();
        return false;
    }
    m_guessingUtf8 = false;
    m_fromNamespace = false;
    m_reading = kLatin1;
    return true;
}

bool PageCharset::metaMayDecide() const
{
    return !m_fromMeta && (m_declared.isEmpty() || m_fromXml);
}

void PageCharset::metaDeclaration(const QString &value)
{
    const Declaration d = declarationOf(value);
    if (!d.label.isEmpty()) {
        m_fromMeta = true;
        m_fromXml = false;
        adopt(d.label);
    } else if (d.unreadable) {
        // UTF-16: the page declares no charset after all, whatever its XML
        // declaration named.
        m_fromMeta = true;
        if (m_fromXml)
            readAsUndeclared();
    }
}

void PageCharset::xhtmlNamespace()
{
    // Browsers read a page opened from disk as HTML: the namespace says
    // nothing of the charset, a later META tag still does.
    if (m_declared.isEmpty())
        m_fromNamespace = true;
}

// The page is read again from its first byte as one that declares no
// charset: taken for UTF-8 while its bytes are UTF-8.
void PageCharset::readAsUndeclared()
{
    m_fromXml = false;
    if (!m_mayRestart)
        return;
    m_reading = kUtf8;
    m_declared.clear();
    m_detected.clear();
    m_roundTrip.reset();
    m_guessingUtf8 = true;
    m_utf8Check = Charset::Utf8Check();
    m_restart = true;
}

bool PageCharset::giveUpUtf8()
{
    if (!m_guessingUtf8 || !m_mayRestart)
        return false;
    m_guessingUtf8 = false;
    m_fromNamespace = false;
    m_reading = kLatin1;
    m_restart = true;
    // A page that declares nothing at all is read in the charset detected,
    // when it reads back: that takes a pass in it, and one more as
    // ISO-8859-1 when it does not.
    if (!m_fromMeta && !m_fromXml && detect()) {
        m_reading = m_detected;
        char16_t units[256];
        const Charset cs = Charset::forName(m_detected);
        if (!cs.singleByteTable(units))
            m_roundTrip = std::make_unique<RoundTrip>(cs);
    }
    return true;
}

bool PageCharset::detect()
{
    if (m_firstNonAscii < 0)
        return false;
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The page is read once from its first byte: detection takes what it
    // reads of it, and a single-byte charset detected is checked on the
    // page's bytes, so that the page is read in it only when it reads back,
    // up to where no byte more could change the answer (often in the first
    // block). The blocks read for detection are taken by their byte values,
    // the rest of the page (once the charset is known) byte by byte.
    DetectionSample sample;
    ByteValues values;
    QByteArray block(qsizetype(std::clamp<qint64>(f.size() + 1, 4096, 1024 * 1024)), Qt::Uninitialized);
    qint64 got = 0;
    for (qint64 base = 0; !sample.full(); base += got) {
        got = f.read(block.data(), block.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        values.feed(block.constData(), qsizetype(got));
        sample.feed(block.constData(), qsizetype(got), base);
    }
    const QString charset = detectCharset(sample.bytes());
    if (charset.isEmpty())
        return false;
    char16_t units[256];
    if (!Charset::forName(charset).singleByteTable(units)) {
        // Any other charset is checked as the page is read in it.
        m_detected = charset;
        return true;
    }
    SingleByteCheck check(charset);
    check.feed(values);
    while (got > 0 && !check.settled()) {
        got = f.read(block.data(), block.size());
        if (got < 0)
            return false;
        check.feed(block.constData(), qsizetype(got));
    }
    m_detected = check.reading();
    return !m_detected.isEmpty();
}

bool PageCharset::detectionFailed() const
{
    return !m_detected.isEmpty() && m_declared.isEmpty()
           && ((m_roundTrip && !m_roundTrip->holds()) || m_fromMeta || m_fromXml);
}

bool PageCharset::passEnded()
{
    if (!detectionFailed())
        return false;
    m_detected.clear();
    m_roundTrip.reset();
    if (!m_mayRestart)
        return false;
    m_reading = kLatin1;
    m_restart = true;
    return true;
}

QString PageCharset::pageCharset() const
{
    if (!m_declared.isEmpty())
        return m_declared;
    if (m_guessingUtf8)
        return m_utf8Check.valid() && (m_utf8Check.sawNonAscii() || m_fromNamespace) ? kUtf8 : QString();
    if (!m_detected.isEmpty())
        return m_detected;
    // Read as ISO-8859-1, declaring nothing. Bytes beyond ASCII are then in
    // a charset nobody knows: reported as ISO-8859-1, in which each byte
    // stands for itself, the page has its map written back in the same
    // bytes, not as entities of Latin-1 letters that they may not be. A
    // page of ASCII alone reports none.
    return m_firstNonAscii >= 0 ? kLatin1 : QString();
}

bool PageCharset::detected() const
{
    return m_declared.isEmpty() && !m_guessingUtf8 && !m_detected.isEmpty();
}

bool PageCharset::bytesOfNoCharset() const
{
    return m_declared.isEmpty() && !m_guessingUtf8 && m_detected.isEmpty() && m_firstNonAscii >= 0;
}

} // namespace htmlModule
