// The tag scanner as it stood before the speed work; see reference_scanner.h.
#include "reference_scanner.h"

#include "mapcode/htmltext.h"
#include "mapcode/pagecharset.h"
#include "platform/charset.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace refscan {

using htmlModule::tab;
using htmlModule::trimHtml;
using htmlModule::trimPageValue;

namespace {

const QString kStart = QStringLiteral("ztr start");
const QString kName = QStringLiteral("ztr name");
const QString kStop = QStringLiteral("ztr stop");
const QString kEncoding = QStringLiteral("ztr encoding");
const QString kLang = QStringLiteral("ztr lang");
const QString kUndeclared = QStringLiteral("ztr undeclared");
const QString kDetected = QStringLiteral("ztr detected");
const QString kHtml = QStringLiteral("html");
const QString kXhtml = QStringLiteral("xhtml");
const QString kLatin1 = QStringLiteral("iso-8859-1");
const QString kUtf8 = QStringLiteral("UTF-8");

// Bytes read from the file at a time (less for a smaller file).
constexpr qsizetype kBlockSize = 1024 * 1024;
// A page is read at most this many times (the three restarts each change
// something that cannot change back, so this is a safety net only).
constexpr int kMaxPasses = 3;
// Longest tag name worth remembering: every wanted name has at most 4
// characters, and the end tag of an element whose text holds no tags at
// most 9 ("/textarea"), one more with a "/" after it.
constexpr int kNameBuf = 16;

// The elements whose text a browser reads up to the end tag of the same
// name, finding no tags in it.
const char *const kTextElements[] = {"SCRIPT", "STYLE",  "TEXTAREA", "TITLE",
                                     "XMP",    "IFRAME", "NOEMBED",  "NOFRAMES"};

inline bool blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

inline char16_t asciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// Case-blind comparison with an upper-case ASCII word.
bool nameEquals(const char16_t *name, int len, const char *upperWord)
{
    int i = 0;
    for (; i < len; ++i) {
        if (upperWord[i] == 0 || asciiUpper(name[i]) != char16_t(upperWord[i]))
            return false;
    }
    return upperWord[i] == 0;
}

// Whether the names a and b are equal as HTML compares names: A to Z
// match a to z, and every other character only itself.
bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    for (qsizetype i = 0, n = a.size(); i < n; ++i) {
        if (x[i] != y[i] && asciiUpper(x[i]) != asciiUpper(y[i]))
            return false;
    }
    return true;
}

bool blankOnlyTrimmed(const QString &s, QString &out)
{
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b).unicode()))
        ++b;
    while (e > b && blank(s.at(e - 1).unicode()))
        --e;
    out = s.mid(b, e - b);
    return !out.isEmpty();
}

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b).unicode()))
        ++b;
    while (e > b && blank(s.at(e - 1).unicode()))
        --e;
    return s.mid(b, e - b).toString();
}

inline bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether p[0..n) is a name token as trimHtml makes them: a letter first,
// then letters, digits and "-_:." only.
bool isNameToken(const char16_t *p, qsizetype n)
{
    if (n == 0 || !isAsciiLetter(p[0]))
        return false;
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = p[i];
        if (!(isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'
              || c == u':' || c == u'.'))
            return false;
    }
    return true;
}

// Whether trimHtml(value, attr) would give value itself: no white space to
// change, no pair of quote kinds, and no attribute rule that would change it.
// Most values of a page are like that, and skipping the cleaning for them
// keeps the scan fast.
bool alreadyClean(const QString &value, const QString &attr)
{
    // The attributes with rules of their own, by length first.
    const char *special = nullptr;
    switch (attr.size()) {
    case 2: special = "ID"; break;
    case 4: special = "NAME"; break;
    case 6: special = "TARGET"; break;
    case 8: special = "TABINDEX"; break;
    case 9: special = "ACCESSKEY"; break;
    default: break;
    }
    const qsizetype n = value.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(value.constData());
    if (special && nameEquals(reinterpret_cast<const char16_t *>(attr.constData()),
                              int(attr.size()), special)) {
        // NAME, ID and TARGET keep a value that is a name token already (a
        // letter, then letters, digits and "-_:."); the other rules always run.
        return attr.size() <= 6 && isNameToken(p, n);
    }
    if (n > 1 && (p[0] == u' ' || p[n - 1] == u' '))
        return false;
    if (n > 0 && (p[0] == u'\f' || p[n - 1] == u'\f'))
        return false;
    bool apostrophe = false, quote = false;
    char16_t prev = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        // Every character that matters lies at or below the apostrophe.
        if (c <= u'\'') {
            if (c == u'\r' || c == u'\n' || c == u'\t' || (c == u' ' && prev == u' '))
                return false;
            apostrophe |= c == u'\'';
            quote |= c == u'"';
        }
        prev = c;
    }
    return !(apostrophe && quote);
}

// A charset value worth switching to: not empty and not the TAB of a
// value-less attribute.
QString usableCharset(const QString &value)
{
    QString t;
    if (value == tab() || !blankOnlyTrimmed(value, t))
        return QString();
    return t;
}

// What a declared charset value comes to: the label of a charset the page
// is read in, "unreadable" for UTF-16 or UTF-32 (the page then declares no
// charset, and no later declaration counts), nothing for anything else.
struct Declared {
    QString label;
    bool unreadable = false;
};

Declared declared(const QString &value)
{
    const QString v = usableCharset(value);
    if (v.isEmpty())
        return {};
    if (Charset::declaresPageCharset(v))
        return {v, false};
    return {QString(), Charset::namesUtf16(v)};
}

// A META tag's value as HTML reads its character references, as far as
// they can make a charset label or the marks around one: numeric ones, the
// ";" optional, and the names of "&", quotes, "<", ">" (these also without
// ";" but before "=", a letter or a digit), ";", "=", "_", ".", ":", TAB and
// LF.
QString referencesRead(const QString &value)
{
    static const QRegularExpression reference(QStringLiteral(
        "&(?:#[xX]([0-9a-fA-F]+);?|#([0-9]+);?|(amp|AMP|quot|QUOT|lt|LT|gt|GT)(?:;|(?![=0-9A-Za-z]))"
        "|(apos|semi|equals|lowbar|UnderBar|period|colon|Tab|NewLine);)"));
    static const QHash<QString, QString> named = {
        {"amp", "&"}, {"AMP", "&"}, {"quot", "\""}, {"QUOT", "\""}, {"lt", "<"}, {"LT", "<"}, {"gt", ">"},
        {"GT", ">"}, {"apos", "'"}, {"semi", ";"}, {"equals", "="}, {"lowbar", "_"}, {"UnderBar", "_"},
        {"period", "."}, {"colon", ":"}, {"Tab", "\t"}, {"NewLine", "\n"}};
    static const char16_t windows1252[32] = {
        0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(value).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        if (m.hasCaptured(3) || m.hasCaptured(4)) {
            out += named.value(m.hasCaptured(3) ? m.captured(3) : m.captured(4));
            continue;
        }
        QString digits = m.hasCaptured(1) ? m.captured(1) : m.captured(2);
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        bool ok = false;
        const qulonglong n = digits.size() > 8 ? 0x110000 : digits.toULongLong(&ok, m.hasCaptured(1) ? 16 : 10);
        char32_t c = n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) ? 0xFFFD : char32_t(n);
        if (c >= 0x80 && c <= 0x9F)
            c = windows1252[c - 0x80];
        out += QString::fromUcs4(&c, 1);
    }
    return out + value.mid(last);
}

// The names of the start tags a page's head may hold, as browsers looking
// for its META charset read them; any other start tag ends the head, and
// so does an end tag of any other name, or of HTML or HEAD.
const QStringList kHeadNames = {QStringLiteral("html"),   QStringLiteral("head"),  QStringLiteral("title"),
                                QStringLiteral("meta"),   QStringLiteral("link"),  QStringLiteral("style"),
                                QStringLiteral("script"), QStringLiteral("noscript"), QStringLiteral("base"),
                                QStringLiteral("object")};

// Follows the bytes of a page as they are read: where they stop being
// UTF-8 (the offset of the first sequence that is malformed, overlong, a
// surrogate, beyond U+10FFFF or cut short by the end of the page), and
// whether any byte is beyond ASCII.
struct Utf8Follower {
    qint64 fault = -1;
    bool nonAscii = false;
    qint64 firstNonAscii = -1;  // the offset of the first byte beyond ASCII
    QByteArray open;  // a sequence the bytes so far leave unfinished
    qint64 openAt = 0;

    void add(const char *data, qsizetype len, qint64 base)
    {
        if (fault >= 0)
            return;
        const QByteArray bytes = open + QByteArray(data, len);
        const qint64 start = open.isEmpty() ? base : openAt;
        open.clear();
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
        const qint64 n = bytes.size();
        for (qint64 i = 0; i < n;) {
            const unsigned lead = b[i];
            if (lead < 0x80) {
                ++i;
                continue;
            }
            if (!nonAscii)
                firstNonAscii = start + i;
            nonAscii = true;
            const int size = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
            if (size == 0) {
                fault = start + i;
                return;
            }
            char32_t cp = lead & (size == 2 ? 0x1F : size == 3 ? 0x0F : 0x07);
            int k = 1;
            for (; k < size && i + k < n; ++k) {
                if ((b[i + k] & 0xC0) != 0x80) {
                    fault = start + i;
                    return;
                }
                cp = (cp << 6) | (b[i + k] & 0x3F);
            }
            if (k < size) {
                // Unfinished so far; but what it has must be able to go on.
                const char32_t rest = 6 * (size - k);
                const char32_t least = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
                const char32_t low = cp << rest, high = (cp << rest) | ((1u << rest) - 1);
                if (high < least || low > 0x10FFFF || (low >= 0xD800 && high <= 0xDFFF)) {
                    fault = start + i;
                    return;
                }
                open = bytes.mid(i);
                openAt = start + i;
                return;
            }
            const char32_t least = size == 2 ? 0x80 : size == 3 ? 0x800 : 0x10000;
            if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                fault = start + i;
                return;
            }
            i += size;
        }
    }
    void end()
    {
        if (fault < 0 && !open.isEmpty())
            fault = openAt;
    }
};

// What the scanner tells apart in a page; everything else is kOther.
enum Cls : uint8_t { kOther, kOpen, kClose, kEquals, kApos, kQuot, kBlank };

constexpr uint8_t classOf(char16_t c)
{
    switch (c) {
    case u'<': return kOpen;
    case u'>': return kClose;
    case u'=': return kEquals;
    case u'\'': return kApos;
    case u'"': return kQuot;
    case u' ': case u'\t': case u'\n': case u'\r': case u'\f': return kBlank;
    default: return kOther;
    }
}

constexpr unsigned bit(uint8_t cls)
{
    return 1u << cls;
}

struct AsciiClasses {
    uint8_t of[128] = {};
    constexpr AsciiClasses()
    {
        for (int c = 0; c < 128; ++c)
            of[c] = classOf(char16_t(c));
    }
};
constexpr AsciiClasses kAscii;

// A page in UTF-8 or a single-byte charset is scanned as bytes: every mark
// the scanner looks for is then one byte, positions are byte positions
// without a table, and only the names and values of wanted tags are decoded.
struct ByteForm {
    bool utf8 = false;
    // The unit each byte stands for. For UTF-8 the bytes from 0x80 stand for
    // U+FFFD here: they only ever reach a tag name, which they keep from
    // matching, as the characters they belong to would.
    char16_t units[256] = {};
    uint8_t cls[256] = {};
    // The one byte that is "<", "'" or '"'; -1 when there are several or none.
    int open = -1, apos = -1, quot = -1;
    // Every mark is the ASCII byte of its character and no other byte is a
    // mark (always so for UTF-8, so for most single-byte charsets). Only
    // then may the scan take the fast path below.
    bool asciiMarks = false;
};

bool makeByteForm(const Charset &cs, ByteForm &f)
{
    if (cs.isUtf8()) {
        f.utf8 = true;
        for (int b = 0; b < 256; ++b)
            f.units[b] = b < 0x80 ? char16_t(b) : char16_t(0xFFFD);
    } else if (!cs.singleByteTable(f.units)) {
        return false;
    }
    int opens = 0, apostrophes = 0, quotes = 0;
    for (int b = 0; b < 256; ++b) {
        f.cls[b] = classOf(f.units[b]);
        switch (f.cls[b]) {
        case kOpen: f.open = b; ++opens; break;
        case kApos: f.apos = b; ++apostrophes; break;
        case kQuot: f.quot = b; ++quotes; break;
        default: break;
        }
    }
    f.asciiMarks = true;
    for (int b = 0; b < 256; ++b) {
        if (f.cls[b] != (b < 128 ? kAscii.of[b] : uint8_t(kOther)))
            f.asciiMarks = false;
    }
    if (opens != 1)
        f.open = -1;
    if (apostrophes != 1)
        f.apos = -1;
    if (quotes != 1)
        f.quot = -1;
    return true;
}

// Decoded text, positions from an offset table or counted from base.
struct TextInput {
    using Unit = char16_t;
    static constexpr bool kBytes = false;
    const qint64 *offs;
    qint64 base;
    // The bytes of a mark after its first: 1 in UTF-16, 3 in UTF-32, else 0.
    qint64 markTail;

    // Where unit i begins.
    qint64 pos(qsizetype i) const { return offs ? offs[i] + 1 : base + qint64(i) + 1; }
    // Where unit i, a mark, ends: a tag's stop is the last byte of its ">",
    // so that the bytes from start to stop are the whole tag.
    qint64 end(qsizetype i) const { return pos(i) + markTail; }
    static uint8_t cls(char16_t c) { return c < 128 ? kAscii.of[c] : uint8_t(kOther); }
    static char16_t unit(char16_t c) { return c; }
    static qsizetype findOpen(const char16_t *p, qsizetype n)
    {
        return QStringView(p, n).indexOf(u'<');
    }
    static qsizetype findQuote(const char16_t *p, qsizetype n, uint8_t quote)
    {
        return QStringView(p, n).indexOf(quote == kApos ? u'\'' : u'"');
    }
};

// Raw bytes of a page with a ByteForm; base is the file offset of p[0].
struct ByteInput {
    using Unit = uchar;
    static constexpr bool kBytes = true;
    const ByteForm *form;
    qint64 base;

    qint64 pos(qsizetype i) const { return base + qint64(i) + 1; }
    qint64 end(qsizetype i) const { return pos(i); }
    uint8_t cls(uchar c) const { return form->cls[c]; }
    char16_t unit(uchar c) const { return form->units[c]; }
    qsizetype find(const uchar *p, qsizetype n, int byte, uint8_t cls) const
    {
        if (byte >= 0) {
            const void *hit = std::memchr(p, byte, size_t(n));
            return hit ? static_cast<const uchar *>(hit) - p : -1;
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (form->cls[p[i]] == cls)
                return i;
        }
        return -1;
    }
    qsizetype findOpen(const uchar *p, qsizetype n) const { return find(p, n, form->open, kOpen); }
    qsizetype findQuote(const uchar *p, qsizetype n, uint8_t quote) const
    {
        return find(p, n, quote == kApos ? form->apos : form->quot, quote);
    }
};

// ---------------------------------------------------------------------------
// Fast path: bytes whose marks are plain ASCII (ByteForm::asciiMarks).
// Everything here gives exactly what the general state steps in Engine::run
// give; it only finds the next mark with wide searches instead of looking
// at one byte at a time.

// The index of the first byte in p[0..n) that is a or b; n when none is.
inline qsizetype findEither(const uchar *p, qsizetype n, uchar a, uchar b)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(char(a));
    const __m128i vb = _mm_set1_epi8(char(b));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (hits)
            return i + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b)
            return i;
    }
    return n;
}

// ---------------------------------------------------------------------------

// The bytes of a name or value of a wanted tag in byte mode.
//
// Fast path: a name or value that lies within one read block is only
// pointed at (view), not copied; it is copied into bytes when the block
// ends before it does (spill), and any later part is appended there.
struct RawText {
    std::string bytes;
    const char *view = nullptr;  // the part in the current block, after bytes
    qsizetype viewLen = 0;

    void clear()
    {
        bytes.clear();
        view = nullptr;
        viewLen = 0;
    }
    bool empty() const { return viewLen == 0 && bytes.empty(); }
    qsizetype size() const { return qsizetype(bytes.size()) + viewLen; }
    void append(const char *p, qsizetype n)
    {
        if (bytes.empty() && (viewLen == 0 || view + viewLen == p)) {
            if (viewLen == 0)
                view = p;
            viewLen += n;
            return;
        }
        spill();
        bytes.append(p, n);
    }
    // Copies the viewed part into bytes, before the block it lies in is reused.
    void spill()
    {
        if (viewLen == 0)
            return;
        bytes.append(view, viewLen);
        view = nullptr;
        viewLen = 0;
    }
    // All the bytes in one piece.
    const char *data()
    {
        if (!bytes.empty())
            spill();
        return viewLen ? view : bytes.data();
    }
};

class Engine {
public:
    Engine(TokenSink &sink, bool fileMode) : m_sink(sink), m_fileMode(fileMode) {}

    // Survive restarts.
    QString readingCharset = kLatin1;
    QString declaredCharset;
    QString lang = kHtml;
    bool charsetFromBom = false;
    qint64 bomBytes = 0;          // the length of the byte-order mark
    bool xmlDeclaration = false;  // an XML declaration made the page XHTML
    bool metaTook = false;  // a META tag has named the charset (UTF-16 included)
    // The charset detected for a page that declares none, while it is read
    // in it.
    QString detected;
    bool xmlTook = false;   // the XML declaration chose the reading, until a META does
    bool xhtmlNamespace = false;  // the page has the XHTML namespace
    // The page names no charset: read as UTF-8 up to the first byte that
    // is not UTF-8, and again as ISO-8859-1 from there.
    bool takenForUtf8 = false;
    Utf8Follower utf8;
    bool mayRestart = true;
    // This pass has read a byte beyond ASCII while the page named no charset.
    bool highBytes = false;

    bool restartRequested = false;
    ScanStatus status;

    // form: the pass reads raw bytes in that form; nullptr: decoded text, in
    // which a mark ("<", ">", ...) takes markBytes bytes.
    void beginPass(const ByteForm *form = nullptr, int markBytes = 1)
    {
        m_form = form;
        m_markTail = markBytes - 1;
        m_state = State::Tag;
        m_textAfter = State::Tag;
        m_kept = false;
        m_endMap = false;
        m_nameLen = 0;
        m_nameOverflow = false;
        clearScratch();
        newToken();
        m_token.name = QString();
        restartRequested = false;
        highBytes = false;
        m_headOver = false;
        m_sink.beginPass();
    }

    CaseDict header() const
    {
        CaseDict h;
        QString enc = declaredCharset;
        if (enc.isEmpty() && takenForUtf8 && utf8.fault < 0 && (utf8.nonAscii || xhtmlNamespace))
            enc = kUtf8;
        if (enc.isEmpty() && !takenForUtf8)
            enc = detected;
        // Read as ISO-8859-1 without a declaration: named so when its bytes
        // are not all ASCII, so that they are written back as they are.
        const bool undeclared = enc.isEmpty() && !takenForUtf8 && highBytes;
        if (undeclared)
            enc = kLatin1;
        h.setValue(kEncoding, m_fileMode ? enc : QString());
        h.setValue(kLang, m_fileMode ? lang : kHtml);
        h.setValue(kUndeclared, m_fileMode && undeclared ? QStringLiteral("1") : QString());
        const bool fromDetection = declaredCharset.isEmpty() && !takenForUtf8 && !detected.isEmpty();
        h.setValue(kDetected, m_fileMode && fromDetection ? QStringLiteral("1") : QString());
        return h;
    }

    // Runs the units u[0..n). Position of unit i: offs ? offs[i] + 1 : base + i + 1.
    // False when the scan is to stop here (a restart or a failure).
    bool feed(const QChar *u, qsizetype n, const qint64 *offs, qint64 base)
    {
        return run(reinterpret_cast<const char16_t *>(u), n, TextInput{offs, base, m_markTail});
    }
    // Byte mode: runs the bytes p[0..n), base being the file offset of p[0].
    bool feedBytes(const char *p, qsizetype n, qint64 base)
    {
        const bool more = run(reinterpret_cast<const uchar *>(p), n, ByteInput{m_form, base});
        // The block is read over next: keep what is only pointed at.
        m_rawName.spill();
        m_rawValue.spill();
        return more;
    }

private:
    // Tag to Space: as ever, Attribute being the tokenizer's attribute name
    // state. Open: right after a "<". BeforeAttrName, AfterAttrName and
    // SelfClosing: the HTML tokenizer's states before and after an
    // attribute name and after a "/" in a tag (its self-closing start tag
    // state). MarkupOpen
    // and MarkupDash: after "<!" and "<!-"; EndTagOpen: after "</"; Bogus:
    // the tokenizer's bogus comment state, which DOCTYPEs share here as they
    // too end at the first ">". The comment states are those of the HTML
    // tokenizer; RawData to RawEndName read the text of an element of
    // kTextElements up to its end tag.
    enum class State {
        Tag, Name, Attribute, Value, Single, Double, Space,
        Open, BeforeAttrName, AfterAttrName, SelfClosing, MarkupOpen, MarkupDash, EndTagOpen, Bogus,
        CommentStart, CommentStartDash, Comment, CommentEndDash, CommentEnd, CommentEndBang,
        RawData, RawLess, RawEndOpen, RawEndName,
    };

    // One unit c at position p in a state from Open on, unit by unit as a
    // browser reads it. False when c is to be read again in the new state.
    bool textStep(char16_t c, uint8_t cls, qint64 p);
    // The state after the ">" of the tag whose name is in the buffer: the
    // text of an element of kTextElements, or text between tags. A "/" ends
    // the name as browsers read it.
    State textAfterName()
    {
        int len = 0;
        while (len < m_nameLen && m_name[len] != u'/')
            ++len;
        if (len == m_nameLen && m_nameOverflow)
            return State::Tag;
        for (const char *element : kTextElements) {
            if (nameEquals(m_name, len, element)) {
                m_endName = QString::fromLatin1(element).toLower();
                return State::RawData;
            }
        }
        return State::Tag;
    }

    template <class In>
    bool run(const typename In::Unit *u, qsizetype n, const In &in);

    // Fast path (byte mode, ASCII marks): runs the rest of an unwanted tag
    // from m_state on. Returns the index after its ">" with m_state at Tag,
    // or n with m_state where the next block goes on.
    qsizetype skipUnwanted(const uchar *u, qsizetype i, qsizetype n);

    bool nameIs(const char *upperWord) const
    {
        return !m_nameOverflow && nameEquals(m_name, m_nameLen, upperWord);
    }
    QString nameText() const
    {
        return QString(reinterpret_cast<const QChar *>(m_name), m_nameLen);
    }
    // Fast path for the tag name tests every tag goes through: a name of up
    // to four units in upper case, packed into one number (16 bits a unit),
    // compared with the packed wanted names at once. Upper case as in
    // nameEquals: ASCII letters only.
    static constexpr uint64_t packedWord(const char *upperWord)
    {
        uint64_t k = 0;
        for (int i = 0; upperWord[i]; ++i)
            k |= uint64_t(uchar(upperWord[i])) << (16 * i);
        return k;
    }
    uint64_t packedName() const
    {
        uint64_t k = 0;
        for (int i = 0; i < m_nameLen; ++i)
            k |= uint64_t(asciiUpper(m_name[i])) << (16 * i);
        return k;
    }
    bool keptName() const
    {
        if (m_nameOverflow || m_nameLen < 3 || m_nameLen > 4)
            return false;
        const uint64_t k = packedName();
        if (m_nameLen == 3)
            return k == packedWord("MAP") || k == packedWord("IMG");
        return k == packedWord("AREA") || k == packedWord("BODY") || k == packedWord("META")
               || k == packedWord("?XML") || k == packedWord("HTML");
    }
    // A "/MAP" or "BODY" closed right after its name.
    bool closedNameWanted() const
    {
        if (m_nameOverflow || m_nameLen != 4)
            return false;
        const uint64_t k = packedName();
        return k == packedWord("/MAP") || k == packedWord("BODY");
    }

    // Appends a run of a wanted tag's attribute name or value. It is held
    // whole: its length is judged when it is stored.
    template <class In>
    void append(bool value, const typename In::Unit *p, qsizetype n)
    {
        if constexpr (In::kBytes) {
            RawText &raw = value ? m_rawValue : m_rawName;
            raw.append(reinterpret_cast<const char *>(p), n);
        } else {
            QString &text = value ? m_value : m_attrName;
            text.append(reinterpret_cast<const QChar *>(p), n);
        }
    }

    void clearScratch()
    {
        if (!m_attrName.isEmpty())
            m_attrName.resize(0);
        if (!m_value.isEmpty())
            m_value.resize(0);
        m_rawName.clear();
        m_rawValue.clear();
    }

    // The decoded text of raw (byte mode) or a copy of text, in out's buffer.
    void fill(QString &out, RawText &raw);
    static void fill(QString &out, const QString &text);
    void storeAttribute(bool valueless);
    // Empties m_token for the next tag.
    void newToken();
    // known when it is the name in the buffer, else the name as a new text.
    QString nameLike(const QString &known) const;
    // The name in the buffer as a text shared with earlier tags of the same
    // spelling: a sink usually takes the token's name away with the token,
    // and a page names the few wanted tags in only a few ways.
    QString cachedName();

    void valueComplete()
    {
        if (m_kept)
            storeAttribute(false);
        m_state = State::BeforeAttrName;
        clearScratch();
    }

    void nameComplete()
    {
        // "<?" is read as a tag only at the page's first byte, and there
        // only as the XML declaration; any other is a bogus comment.
        if (m_name[0] == u'?' && !nameIs("?XML")) {
            m_state = State::Bogus;
            return;
        }
        if (keptName()) {
            newToken();
            m_token.start = m_tagStart;
            m_token.name = cachedName();
            clearScratch();
            m_kept = true;
        }
        m_endMap = !m_kept && nameIs("/MAP");
        m_textAfter = textAfterName();
        m_state = State::BeforeAttrName;
        startTagRead();
    }

    // After the name of any tag: a start tag that is none of kHeadNames
    // ends the page's head, and so does an end tag that is none of them
    // but HTML and HEAD.
    void startTagRead()
    {
        QString name = nameText();
        const bool endTag = name.startsWith(u'/');
        if (endTag)
            name.remove(0, 1);
        if (name.isEmpty() || !((name[0] >= u'a' && name[0] <= u'z') || (name[0] >= u'A' && name[0] <= u'Z')))
            return;
        const auto isHead = [&](const QString &h) {
            return sameText(name, h) && !(endTag && (h == u"html" || h == u"head"));
        };
        if (m_nameOverflow || std::none_of(kHeadNames.begin(), kHeadNames.end(), isHead))
            m_headOver = true;
    }

    void finishTag(qint64 p);
    // Asks for the page to be read again in charset; false when the last
    // allowed pass is running (the tag is then taken as it is).
    bool restart(const QString &charset)
    {
        if (!mayRestart)
            return false;
        readingCharset = charset;
        declaredCharset = charset;
        takenForUtf8 = false;
        restartRequested = true;
        return true;
    }
    // Takes a declared charset: a new pass unless it is the one being read.
    void take(const QString &label)
    {
        if (Charset::sameCharset(label, readingCharset)) {
            declaredCharset = label;
            takenForUtf8 = false;
            return;
        }
        restart(label);
    }

    TokenSink &m_sink;
    const bool m_fileMode;
    const ByteForm *m_form = nullptr;
    std::unique_ptr<ByteForm> m_latin1;  // the form after an XML declaration of ISO-8859-1
    qint64 m_markTail = 0;

    State m_state = State::Tag;
    bool m_headOver = false;  // a start tag has ended the page's head
    State m_textAfter = State::Tag;  // after the current tag's ">"
    QString m_endName;               // the element's name in its text, such as "script"
    QString m_endBuffer;             // the letters of a possible end tag
    qint64 m_lessPos = 0;            // where its "<" is
    bool m_kept = false;
    bool m_endMap = false;  // the tag is a /MAP end tag whose name did not end at its ">"
    char16_t m_name[kNameBuf] = {};
    int m_nameLen = 0;
    bool m_nameOverflow = false;
    qint64 m_tagStart = 0;
    // The attribute being read: as text, or in byte mode as bytes.
    QString m_attrName;
    QString m_value;
    RawText m_rawName;
    RawText m_rawValue;
    // For each attribute of the token, whether its value was cut; whether
    // one was left out for its name.
    std::vector<bool> m_valueCut;
    bool m_cutName = false;
    std::unique_ptr<Charset::Decoder> m_utf8;  // for names and values beyond ASCII
    TagToken m_token;
    std::vector<std::pair<QString, QString>> m_spare;
    QString m_closeName;  // the name of the last end tag token
    std::vector<QString> m_names;  // the spellings cachedName has met
};

// Makes out a string of its own with room for n units, so that resizing it
// up to n neither detaches nor grows it. A new buffer gets some room to
// spare: the strings are reused for the names and values of later tags.
void makeRoom(QString &out, qsizetype n)
{
    if (out.isDetached() && out.capacity() >= n)
        return;
    out = QString();
    out.reserve(qMax<qsizetype>(n, 32));
}

// Makes out a string of its own of n units, their values to be written by
// the caller. Fast path: a reused buffer with the room only has its length
// set in place, as QString::resize would set it, without the call.
inline void makeLength(QString &out, qsizetype n)
{
    QString::DataPointer &d = out.data_ptr();
    if (out.isDetached() && out.capacity() - d.freeSpaceAtBegin() >= n) {
        d.size = n;
        d.data()[n] = u'\0';
        return;
    }
    makeRoom(out, n);
    out.resize(n);
}

void Engine::fill(QString &out, RawText &raw)
{
    const char *bytes = raw.data();
    const uchar *p = reinterpret_cast<const uchar *>(bytes);
    const qsizetype n = raw.size();
    makeLength(out, n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    if (m_form->utf8) {
        // ASCII bytes are their own units: widen them all, and decode the
        // text properly only when a byte beyond ASCII turns up.
        uchar high = 0;
        for (qsizetype i = 0; i < n; ++i) {
            d[i] = p[i];
            high |= p[i];
        }
        if (high & 0x80) {
            // Whole text between two ASCII marks, so it decodes as it does in the page.
            if (!m_utf8)
                m_utf8 = std::make_unique<Charset::Decoder>(Charset::utf8());
            m_utf8->reset();
            out.resize(0);
            m_utf8->decode(bytes, n, 0, true, out, nullptr);
        }
        return;
    }
    const char16_t *units = m_form->units;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = units[p[i]];
}

void Engine::fill(QString &out, const QString &text)
{
    makeLength(out, text.size());
    if (!text.isEmpty())
        std::memcpy(out.data(), text.constData(), size_t(text.size()) * sizeof(QChar));
}

void Engine::storeAttribute(bool valueless)
{
    if (m_form ? m_rawName.empty() : m_attrName.isEmpty())
        return;
    // The texts go into strings of earlier attributes, whose buffers are
    // free again unless a sink kept them.
    std::pair<QString, QString> attr;
    if (!m_spare.empty()) {
        attr = std::move(m_spare.back());
        m_spare.pop_back();
    }
    QString &key = attr.first;
    m_form ? fill(key, m_rawName) : fill(key, m_attrName);
    // A name longer than kMaxTagText leaves its attribute out.
    if (key.size() > kMaxTagText) {
        m_cutName = true;
        key = QString();
        m_spare.push_back(std::move(attr));
        return;
    }
    // The value is cleaned by the name as written.
    QString written;
    const bool keyClean = alreadyClean(key, QString());
    if (!keyClean) {
        written = key;
        key = trimHtml(written, QString());
    }
    // A name HTML reads where a stray "=" stands means nothing and is
    // left out.
    if (key.isEmpty() || key.startsWith(u'=')) {
        m_spare.push_back(std::move(attr));
        return;
    }
    QString &value = attr.second;
    bool cut = false;
    if (valueless) {
        // The TAB written into the reused buffer rather than shared, so
        // that the buffer stays free for the next value.
        makeLength(value, 1);
        value.data()[0] = u'\t';
    } else {
        m_form ? fill(value, m_rawValue) : fill(value, m_value);
        // A value longer than kMaxTagText: its first kCutHead units (no
        // high surrogate last), cleaned, and "…".
        cut = value.size() > kMaxTagText;
        if (cut) {
            value = value.left(kCutHead);
            if (!value.isEmpty() && value.back().isHighSurrogate())
                value.chop(1);
        }
        const QString &name = keyClean ? key : written;
        // A META tag's values are the charset's words as written.
        // The names a page looks for (NAME, ID, TARGET, USEMAP) are kept
        // as written, which trimPageValue sees to.
        if (!nameIs("META") && !alreadyClean(value, name))
            value = trimPageValue(value, name);
        if (cut)
            value += QChar(0x2026);
    }
    // Of two attributes of one name the first counts, as browsers read it.
    for (size_t i = 0; i < m_token.attrs.size(); ++i) {
        if (sameText(m_token.attrs[i].first, key)) {
            m_spare.push_back(std::move(attr));
            return;
        }
    }
    m_token.attrs.push_back(std::move(attr));
    m_valueCut.push_back(cut);
}

void Engine::newToken()
{
    // The strings of the last token's attributes are kept for their buffers
    // (a large one is let go).
    for (auto &a : m_token.attrs) {
        if (m_spare.size() < 64 && a.first.capacity() <= 1024 && a.second.capacity() <= 1024)
            m_spare.push_back(std::move(a));
    }
    m_token.attrs.clear();
    m_token.start = 0;
    m_token.stop = 0;
    m_valueCut.clear();
    m_cutName = false;
}

QString Engine::nameLike(const QString &known) const
{
    if (known.size() == m_nameLen
        && std::memcmp(known.constData(), m_name, size_t(m_nameLen) * sizeof(char16_t)) == 0)
        return known;
    return nameText();
}

QString Engine::cachedName()
{
    for (const QString &known : m_names) {
        if (known.size() == m_nameLen
            && std::memcmp(known.constData(), m_name, size_t(m_nameLen) * sizeof(char16_t)) == 0)
            return known;
    }
    QString name = nameText();
    if (m_names.size() < 16)
        m_names.push_back(name);
    return name;
}

void Engine::finishTag(qint64 p)
{
    const State endState = m_state;
    const bool kept = m_kept;
    m_kept = false;
    m_state = m_textAfter;
    if (m_endMap) {
        // An end tag: HTML drops its attributes.
        m_endMap = false;
        TagToken t;
        t.start = m_tagStart;
        t.name = nameText();
        t.stop = p;
        m_sink.tag(std::move(t));
        return;
    }
    if (!kept)
        return;

    // The attribute still open at the ">" is stored before the charset and
    // language tests look at the tag, so `<meta charset=utf-8>` and an
    // unquoted CONTENT or xmlns count as well.
    if (endState == State::Attribute || endState == State::AfterAttrName)
        storeAttribute(true);
    else if (endState == State::Value || endState == State::Space)
        storeAttribute(false);
    clearScratch();

    const bool isXml = nameIs("?XML");
    const bool isHtml = nameIs("HTML");
    if (m_fileMode) {
        if (isXml) {
            // Only "<?xml", in lower case, as the page's first text (after
            // a byte-order mark) declares anything; browsers read any other
            // for a comment.
            if (m_token.start != bomBytes + 1 || m_token.name != QLatin1String("?xml") || lang != kHtml)
                return;
            lang = kXhtml;
            xmlDeclaration = true;
            const QString *encAttr = m_token.find(u"encoding");
            const Declared d = encAttr ? declared(*encAttr) : Declared();
            // A byte-order mark outranks the declaration, and so does a
            // META tag that named the charset in an earlier pass.
            if (charsetFromBom || metaTook || d.label.isEmpty())
                return;
            xmlTook = true;
            if (Charset::forName(d.label).canonicalName() == Charset::latin1().canonicalName()) {
                // Read as ISO-8859-1, as a page that names no charset and is
                // not UTF-8; a later META may still name one. Bytes up to
                // here that are all ASCII read the same in both: the pass
                // goes on in ISO-8859-1. Else it starts again.
                const bool asciiSoFar = utf8.firstNonAscii < 0 || utf8.firstNonAscii >= p;
                if (takenForUtf8 && asciiSoFar) {
                    takenForUtf8 = false;
                    xhtmlNamespace = false;
                    readingCharset = kLatin1;
                    m_latin1 = std::make_unique<ByteForm>();
                    makeByteForm(Charset::latin1(), *m_latin1);
                    m_form = m_latin1.get();
                } else if (takenForUtf8 && mayRestart) {
                    takenForUtf8 = false;
                    xhtmlNamespace = false;
                    readingCharset = kLatin1;
                    restartRequested = true;
                }
            } else {
                take(d.label);
            }
            return;
        }
        if (isHtml && lang == kHtml
            && m_token.find(u"xmlns")
            && m_token.find(u"xmlns")->contains(kXhtml, Qt::CaseInsensitive)) {
            lang = kXhtml;
            xhtmlNamespace = true;
            return;
        }
        // A META tag counts when it starts in the page's first 1,024 bytes
        // or while the page is in its head. The first that names a charset
        // browsers know decides, over the XML declaration too; one they do
        // not know is passed over.
        const bool counts = m_token.start <= 1024 || !m_headOver;
        if (!charsetFromBom && !metaTook && (declaredCharset.isEmpty() || xmlTook) && counts
            && nameIs("META")) {
            // A CHARSET attribute is the tag's word, wherever it stands;
            // only a tag without one is read for CONTENT.
            const QString *cs = m_token.find(u"charset");
            const Declared d = cs ? declared(referencesRead(*cs)) : declared(getMyEncoding(m_token.toCaseDict()));
            if (!d.label.isEmpty()) {
                metaTook = true;
                xmlTook = false;
                take(d.label);
                if (restartRequested)
                    return;
            } else if (d.unreadable) {
                // UTF-16: the page names no charset, whatever the XML
                // declaration named; read it again as such.
                metaTook = true;
                if (xmlTook) {
                    xmlTook = false;
                    if (mayRestart) {
                        takenForUtf8 = true;
                        utf8 = Utf8Follower();
                        readingCharset = kUtf8;
                        declaredCharset.clear();
                        restartRequested = true;
                        return;
                    }
                }
            }
        }
    }
    if (isXml || isHtml || nameIs("META"))
        return;
    // A tag that lost a name or value says so, and names the attributes
    // whose values were cut.
    QStringList cut;
    // (The "/" of "/>" joins without a value, past the flags.)
    for (size_t i = 0; i < m_valueCut.size(); ++i) {
        if (m_valueCut[i])
            cut << m_token.attrs[i].first;
    }
    if (m_cutName || !cut.isEmpty())
        m_token.attrs.emplace_back(QStringLiteral("ztr cut"), cut.join(u' '));
    m_token.stop = p;
    m_sink.tag(std::move(m_token));
    newToken();
}

qsizetype Engine::skipUnwanted(const uchar *u, qsizetype i, qsizetype n)
{
    // Nothing of an unwanted tag is kept, so the scratch texts stay empty
    // and only the states need to follow the general steps: the ">" ends
    // the tag except inside a quoted value, and a quote starts a value only
    // right after "=" and blanks.
    for (;;) {
        switch (m_state) {
        case State::Value:
            while (i < n && blank(u[i]))
                ++i;
            if (i == n)
                return n;
            if (u[i] == '>') {
                m_state = m_textAfter;
                return i + 1;
            }
            if (u[i] == '\'' || u[i] == '"') {
                m_state = u[i] == '\'' ? State::Single : State::Double;
                ++i;
            } else {
                m_state = State::Space;
            }
            break;
        case State::Single:
        case State::Double: {
            const void *hit = std::memchr(u + i, m_state == State::Single ? '\'' : '"', size_t(n - i));
            if (!hit)
                return n;
            i = static_cast<const uchar *>(hit) - u + 1;
            m_state = State::BeforeAttrName;
            break;
        }
        case State::Space:
            while (i < n && u[i] != '>' && !blank(u[i]))
                ++i;
            if (i == n)
                return n;
            if (u[i] == '>') {
                m_state = m_textAfter;
                return i + 1;
            }
            m_state = State::BeforeAttrName;
            ++i;
            break;
        default:
            return i;
        }
    }
}

bool Engine::textStep(char16_t c, uint8_t cls, qint64 p)
{
    switch (m_state) {
    case State::Open:
        // As the HTML tokenizer's tag open state: an ASCII letter starts a
        // tag name, "!" markup, "/" an end tag, "?" a bogus comment (which
        // at the page's first byte we read as a tag, for the XML
        // declaration); anything else leaves the "<" as text. Of "<<" the
        // second may open a tag.
        m_nameLen = 0;
        m_nameOverflow = false;
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
            || (c == u'?' && m_fileMode && m_tagStart == bomBytes + 1)) {
            m_state = State::Name;
            return false;
        }
        if (c == u'!' || c == u'/' || c == u'?') {
            m_state = c == u'!' ? State::MarkupOpen : c == u'/' ? State::EndTagOpen : State::Bogus;
            return true;
        }
        if (cls == kOpen)
            m_tagStart = p;
        else
            m_state = State::Tag;
        return true;
    case State::MarkupOpen:
    case State::MarkupDash:
        // "<!--" opens a comment; any other "<!" a bogus comment or a
        // DOCTYPE, which this unit may already end.
        if (c == u'-') {
            m_state = m_state == State::MarkupOpen ? State::MarkupDash : State::CommentStart;
            return true;
        }
        m_state = State::Bogus;
        return false;
    case State::EndTagOpen:
        // "</" and a letter start an end tag; "</>" is nothing; anything
        // else starts a bogus comment.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            m_name[0] = u'/';
            m_nameLen = 1;
            m_state = State::Name;
            return false;
        }
        m_state = State::Bogus;
        return false;
    case State::Bogus:
        // Up to the first ">", quotes or not.
        if (cls == kClose)
            m_state = State::Tag;
        return true;
    case State::CommentStart:
        m_state = c == u'-' ? State::CommentStartDash : c == u'>' ? State::Tag : State::Comment;
        return true;
    case State::CommentStartDash:
        m_state = c == u'-' ? State::CommentEnd : c == u'>' ? State::Tag : State::Comment;
        return true;
    case State::Comment:
        if (c == u'-')
            m_state = State::CommentEndDash;
        return true;
    case State::CommentEndDash:
        m_state = c == u'-' ? State::CommentEnd : State::Comment;
        return true;
    case State::CommentEnd:
        if (c == u'>')
            m_state = State::Tag;
        else if (c == u'!')
            m_state = State::CommentEndBang;
        else if (c != u'-')
            m_state = State::Comment;
        return true;
    case State::CommentEndBang:
        m_state = c == u'-' ? State::CommentEndDash : c == u'>' ? State::Tag : State::Comment;
        return true;
    case State::RawData:
        if (cls == kOpen) {
            m_state = State::RawLess;
            m_lessPos = p;
        }
        return true;
    case State::RawLess:
        if (c != u'/') {
            m_state = State::RawData;
            return false;
        }
        m_state = State::RawEndOpen;
        m_endBuffer.clear();
        return true;
    case State::RawEndOpen:
    case State::RawEndName:
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            m_endBuffer += QChar(c).toLower();
            m_state = State::RawEndName;
            return true;
        }
        if (m_state == State::RawEndName && m_endBuffer == m_endName
            && (cls == kBlank || cls == kClose || c == u'/')) {
            // The end tag: read on as any other tag, from this unit on.
            const QString name = u'/' + m_endName;
            m_nameLen = int(name.size());
            for (int k = 0; k < m_nameLen; ++k)
                m_name[k] = name.at(k).unicode();
            m_nameOverflow = false;
            m_tagStart = m_lessPos;
            m_state = State::Name;
            return false;
        }
        m_state = State::RawData;
        return false;
    default:
        return true;
    }
}

template <class In>
bool Engine::run(const typename In::Unit *u, qsizetype n, const In &in)
{
    qsizetype i = 0;
    while (i < n) {
        if constexpr (In::kBytes) {
            // (Attribute names are read by the states below, as they
            // decide what an "=" is.)
            const bool inTag = m_state == State::Value
                               || m_state == State::Single || m_state == State::Double
                               || m_state == State::Space;
            if (!m_kept && !m_endMap && inTag && m_form->asciiMarks) {
                i = skipUnwanted(u, i, n);
                continue;
            }
        }
        switch (m_state) {
        case State::Tag: {
            // Text between tags: only the next "<" matters.
            const qsizetype j = in.findOpen(u + i, n - i);
            if (j < 0)
                return true;
            i += j;
            m_state = State::Open;
            m_tagStart = in.pos(i);
            ++i;
            break;
        }
        case State::Open:
        case State::MarkupOpen:
        case State::MarkupDash:
        case State::EndTagOpen:
        case State::Bogus:
        case State::CommentStart:
        case State::CommentStartDash:
        case State::Comment:
        case State::CommentEndDash:
        case State::CommentEnd:
        case State::CommentEndBang:
        case State::RawData:
        case State::RawLess:
        case State::RawEndOpen:
        case State::RawEndName:
            if (textStep(in.unit(u[i]), in.cls(u[i]), in.pos(i)))
                ++i;
            break;
        case State::Name: {
            // Blanks before the name are skipped; it ends at a blank or ">".
            for (; i < n; ++i) {
                const auto c = u[i];
                const uint8_t k = in.cls(c);
                if (k == kClose) {
                    // A tag closed right after its name.
                    if (closedNameWanted()) {
                        TagToken t;
                        t.start = m_tagStart;
                        m_closeName = nameLike(m_closeName);
                        t.name = m_closeName;
                        t.stop = in.end(i);
                        m_sink.tag(std::move(t));
                    }
                    m_state = textAfterName();
                    startTagRead();
                    ++i;
                    break;
                }
                if (k == kBlank) {
                    if (m_nameLen > 0 || m_nameOverflow) {
                        nameComplete();
                        ++i;
                        break;
                    }
                } else if (in.unit(c) == u'/' && (m_nameOverflow || m_nameLen > 1
                                                   || (m_nameLen == 1 && m_name[0] != u'/'))) {
                    // The tag name state's "/": the name is over, and the
                    // "/" stands between it and the attributes as a blank does.
                    nameComplete();
                    ++i;
                    break;
                } else if (m_nameLen < kNameBuf) {
                    m_name[m_nameLen++] = in.unit(c);
                } else {
                    m_nameOverflow = true;
                }
            }
            break;
        }
        case State::BeforeAttrName: {
            // As the HTML tokenizer reads it: blanks are skipped, ">" ends
            // the tag, "/" may close it, and anything else starts a name,
            // an "=" as its first character.
            const uint8_t k = in.cls(u[i]);
            if (k == kBlank) {
                ++i;
            } else if (k == kClose) {
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
                ++i;
            } else if (in.unit(u[i]) == u'/') {
                m_state = State::SelfClosing;
                ++i;
            } else {
                m_state = State::Attribute;
                if (k == kEquals) {
                    if (m_kept)
                        append<In>(false, u + i, 1);
                    ++i;
                }
            }
            break;
        }
        case State::Attribute: {
            const uint8_t k = in.cls(u[i]);
            if (k == kClose) {
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
                ++i;
            } else if (k == kEquals) {
                m_state = State::Value;
                ++i;
            } else if (k == kBlank) {
                m_state = State::AfterAttrName;
                ++i;
            } else if (in.unit(u[i]) == u'/') {
                // The tokenizer's "/" in a tag: the name being read is over
                // (without a value), and what follows says whether the "/"
                // closes the tag.
                storeAttribute(true);
                if (!m_attrName.isEmpty())
                    m_attrName.resize(0);
                m_rawName.clear();
                m_state = State::SelfClosing;
                ++i;
            } else {
                // The rest of the name in one run, to a "/" at most.
                qsizetype j = i + 1;
                while (j < n && !(bit(in.cls(u[j])) & (bit(kClose) | bit(kEquals) | bit(kBlank)))
                       && in.unit(u[j]) != u'/')
                    ++j;
                if (m_kept)
                    append<In>(false, u + i, j - i);
                i = j;
            }
            break;
        }
        case State::AfterAttrName: {
            // As the HTML tokenizer reads it: blanks are skipped, "=" leads to
            // the value, ">" ends the tag, anything else starts the next
            // attribute and leaves this one without a value.
            const uint8_t k = in.cls(u[i]);
            if (k == kBlank) {
                ++i;
            } else if (k == kEquals) {
                m_state = State::Value;
                ++i;
            } else if (k == kClose) {
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
                ++i;
            } else {
                // A "/" as the Attribute state reads it; anything else, an
                // "=" aside, starts the next name.
                storeAttribute(true);
                if (!m_attrName.isEmpty())
                    m_attrName.resize(0);
                m_rawName.clear();
                m_state = State::Attribute;
            }
            break;
        }
        case State::SelfClosing:
            // "/>" closes the tag, and its "/" stays in the token as the
            // value-less attribute "/" (as it always has of " />"). Any
            // other unit after a "/" is read again where the next attribute
            // may start: the "/" stood between the attributes as a blank.
            if (in.cls(u[i]) == kClose) {
                m_token.set(QStringLiteral("/"), tab());
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
                ++i;
            } else {
                m_state = State::BeforeAttrName;
            }
            break;
        case State::Value: {
            const uint8_t k = in.cls(u[i]);
            if (k == kClose) {
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
            } else if (k == kApos) {
                m_state = State::Single;
            } else if (k == kQuot) {
                m_state = State::Double;
            } else if (k != kBlank) {
                // An unquoted value starts here.
                m_value.resize(0);
                m_rawValue.clear();
                m_state = State::Space;
                break;
            }
            ++i;
            break;
        }
        case State::Single:
        case State::Double: {
            // A quoted value runs to its closing quote, across ">" and blanks
            // (but in the XML declaration, which browsers end at its first
            // ">": the value then stays open, and is dropped).
            const uint8_t quote = m_state == State::Single ? kApos : kQuot;
            const qsizetype j = in.findQuote(u + i, n - i, quote);
            if (m_name[0] == u'?') {
                const qsizetype end = j < 0 ? n : i + j;
                qsizetype k = i;
                while (k < end && in.cls(u[k]) != kClose)
                    ++k;
                if (k < end) {
                    clearScratch();
                    m_state = State::BeforeAttrName;
                    i = k;
                    break;
                }
            }
            const qsizetype runEnd = j < 0 ? n : i + j;
            if (m_kept && runEnd > i)
                append<In>(true, u + i, runEnd - i);
            if (j < 0)
                return true;
            i = runEnd + 1;
            valueComplete();
            break;
        }
        case State::Space: {
            // An unquoted value runs to a blank or to the tag's ">".
            qsizetype j = i;
            while (j < n && !(bit(in.cls(u[j])) & (bit(kClose) | bit(kBlank))))
                ++j;
            if (m_kept && j > i)
                append<In>(true, u + i, j - i);
            if (j == n)
                return true;
            if (in.cls(u[j]) == kClose) {
                finishTag(in.end(j));
                if (restartRequested)
                    return false;
            } else {
                valueComplete();
            }
            i = j + 1;
            break;
        }
        }
    }
    return true;
}

class CollectSink : public TokenSink {
public:
    QList<CaseDict> tokens;
    void beginPass() override { tokens.clear(); }
    void tag(TagToken &&token) override { tokens.append(token.toCaseDict()); }
};

bool cancelled(const ScanOptions &options)
{
    return options.cancelRequested && options.cancelRequested();
}

} // namespace

const QString *TagToken::find(QStringView key) const
{
    for (const auto &a : attrs)
        if (sameText(a.first, key))
            return &a.second;
    return nullptr;
}

void TagToken::set(const QString &key, const QString &value)
{
    for (const auto &a : attrs) {
        if (sameText(a.first, key))
            return;
    }
    attrs.emplace_back(key, value);
}

bool TagToken::nameIs(QLatin1String n) const
{
    if (name.size() != n.size())
        return false;
    const char16_t *x = reinterpret_cast<const char16_t *>(name.constData());
    for (qsizetype i = 0; i < n.size(); ++i) {
        const char16_t y = uchar(n.data()[i]);
        if (x[i] != y && asciiUpper(x[i]) != asciiUpper(y))
            return false;
    }
    return true;
}

CaseDict TagToken::toCaseDict() const
{
    CaseDict d;
    d.setValue(kStart, QString::number(start));
    d.setValue(kName, name);
    for (const auto &a : attrs)
        d.setValue(a.first, a.second);
    d.setValue(kStop, QString::number(stop));
    return d;
}

bool isSpace(QChar c)
{
    return blank(c.unicode());
}

ScanSummary scanText(const QString &source, TokenSink &sink, const ScanOptions &options)
{
    ScanSummary sum;
    Engine engine(sink, false);
    engine.beginPass();
    sum.passes = 1;
    // Fed in slices so that a cancel request is heard on long texts too.
    const qsizetype slice = kBlockSize;
    for (qsizetype at = 0; at < source.size(); at += slice) {
        if (cancelled(options)) {
            engine.status.error = ScanError::Cancelled;
            engine.status.message = QStringLiteral("The scan was cancelled.");
            break;
        }
        const qsizetype len = qMin(slice, source.size() - at);
        if (!engine.feed(source.constData() + at, len, nullptr, at))
            break;
    }
    sum.status = engine.status;
    sum.header = engine.header();
    return sum;
}

namespace {

QByteArray fileBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The charset detected for the page in file: uchardet's guess over the
// page's bytes within htmlModule::kDetectContext of a byte beyond ASCII
// (the stretches that do not meet set apart by a line end, the first
// htmlModule::kDetectBudget bytes of them), when it is one a page is read
// in so. A single-byte charset only when the whole page decoded in it and
// encoded again gives its bytes; an ISO charset as the windows charset of
// its script when the page reads back in that and reads the same in both
// but for controls that the windows charset reads as characters (Greek and
// Baltic pages also without those).
QString detectedIn(const QString &file)
{
    const QByteArray all = fileBytes(file);
    const qsizetype n = all.size();
    const qsizetype context = htmlModule::kDetectContext;
    std::vector<bool> taken(size_t(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (uchar(all[i]) < 0x80)
            continue;
        for (qsizetype j = std::max<qsizetype>(0, i - context); j <= std::min(n - 1, i + context); ++j)
            taken[size_t(j)] = true;
    }
    QByteArray sample;
    for (qsizetype i = 0; i < n; ++i) {
        if (!taken[size_t(i)])
            continue;
        if (!sample.isEmpty() && !taken[size_t(i - 1)])
            sample += '\n';
        sample += all[i];
    }
    const QString guess = htmlModule::detectCharset(QByteArrayView(sample).first(
        std::min<qsizetype>(sample.size(), htmlModule::kDetectBudget)));
    const Charset cs = Charset::forName(guess);
    char16_t units[256];
    if (guess.isEmpty() || !cs.singleByteTable(units))
        return guess;
    const auto readsBack = [&all](const Charset &c) { return c.encode(c.decode(all)) == all; };
    if (!readsBack(cs))
        return QString();
    // The windows charset of the script, where the page reads alike in it
    // but for controls it reads as characters, and reads back in it.
    static const std::pair<const char *, const char *> kWindows[] = {
        {"ISO-8859-2", "windows-1250"}, {"ISO-8859-4", "windows-1257"},  {"ISO-8859-5", "windows-1251"},
        {"ISO-8859-6", "windows-1256"}, {"ISO-8859-7", "windows-1253"},  {"ISO-8859-8", "windows-1255"},
        {"ISO-8859-13", "windows-1257"},
    };
    for (const auto &[iso, windows] : kWindows) {
        if (guess != QLatin1String(iso))
            continue;
        const Charset theirs = Charset::forName(QString::fromLatin1(windows));
        const QString ours = cs.decode(all);
        const QString read = theirs.decode(all);
        if (ours.size() != read.size() || !readsBack(theirs))
            return guess;
        bool controls = false;
        for (qsizetype i = 0; i < ours.size(); ++i) {
            const auto control = [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; };
            if (ours[i] == read[i])
                continue;
            if (!control(ours[i]) || control(read[i]))
                return guess;
            controls = true;
        }
        const bool byName = guess == QLatin1String("ISO-8859-7") || guess == QLatin1String("ISO-8859-13");
        return controls || byName ? QString::fromLatin1(windows) : guess;
    }
    return guess;
}

} // namespace

ScanSummary scanFile(const QString &file, TokenSink &sink, const ScanOptions &options)
{
    ScanSummary sum;
    Engine engine(sink, true);
    QFile f(file);
    QByteArray block;
    QString text;
    std::vector<qint64> offsets;
    bool firstPass = true;
    for (;;) {
        // Opened as the program opens every outside file: only a regular
        // file, never waiting on a pipe or a device.
        if (QString why; !regularfile::open(f, file, &why)) {
            engine.status.error = ScanError::CannotOpen;
            engine.status.message = QStringLiteral("Could not open \"%1\" for reading: %2").arg(file, why);
            break;
        }
        if (firstPass) {
            firstPass = false;
            // A byte-order mark (UTF-8, UTF-16 or UTF-32): the page is in that
            // charset whatever it declares. The name says the byte order, so
            // code written into the page in it gets no mark of its own.
            const QString bom = Charset::fromByteOrderMark(f.peek(4));
            if (!bom.isEmpty()) {
                engine.charsetFromBom = true;
                engine.readingCharset = bom;
                engine.declaredCharset = bom;
                engine.bomBytes = bom == QLatin1String("UTF-8") ? 3 : bom.startsWith(QLatin1String("UTF-16")) ? 2 : 4;
            } else {
                engine.takenForUtf8 = true;
                engine.readingCharset = kUtf8;
            }
        }
        if (block.isEmpty())
            block.resize(qsizetype(qBound<qint64>(4096, f.size() + 1, kBlockSize)));
        ++sum.passes;
        engine.mayRestart = sum.passes < kMaxPasses;
        const Charset cs = Charset::forName(engine.readingCharset);
        // UTF-8 and single-byte pages are scanned as bytes; any other charset
        // is decoded block by block, with the byte offset of every unit.
        ByteForm form;
        const bool bytes = makeByteForm(cs, form);
        engine.beginPass(bytes ? &form : nullptr, bytes ? 1 : cs.minCharBytes());
        std::optional<Charset::Decoder> decoder;
        if (!bytes)
            decoder.emplace(cs);
        qint64 base = 0;
        bool stop = false;
        for (;;) {
            if (cancelled(options)) {
                engine.status.error = ScanError::Cancelled;
                engine.status.message = QStringLiteral("The scan was cancelled.");
                stop = true;
                break;
            }
            const qint64 got = f.read(block.data(), block.size());
            if (got < 0) {
                engine.status.error = ScanError::CannotRead;
                engine.status.message = QStringLiteral("Could not read \"%1\": %2")
                                            .arg(file, f.errorString());
                stop = true;
                break;
            }
            if (engine.declaredCharset.isEmpty()) {
                for (qint64 i = 0; i < got && !engine.highBytes; ++i)
                    engine.highBytes = uchar(block[i]) >= 0x80;
            }
            // Read as UTF-8 up to the first byte that is not; without a
            // declaration by then, the page is read again as ISO-8859-1.
            if (engine.takenForUtf8) {
                if (got > 0)
                    engine.utf8.add(block.constData(), qsizetype(got), base);
                else
                    engine.utf8.end();
            }
            if (engine.takenForUtf8 && engine.utf8.fault >= 0) {
                const qsizetype good = qsizetype(qMax<qint64>(0, engine.utf8.fault - base));
                if (!engine.feedBytes(block.constData(), good, base)) {
                    stop = !engine.restartRequested;
                    break;
                }
                if (engine.takenForUtf8 && engine.mayRestart) {
                    engine.takenForUtf8 = false;
                    engine.xhtmlNamespace = false;
                    engine.readingCharset = kLatin1;
                    // A page that declares nothing at all is read in the
                    // charset uchardet finds in its letters, one of those
                    // browsers read a page in so; at the end of that pass
                    // it must read back.
                    if (!engine.metaTook && !engine.xmlTook && engine.utf8.firstNonAscii >= 0) {
                        engine.detected = detectedIn(file);
                        if (!engine.detected.isEmpty())
                            engine.readingCharset = engine.detected;
                    }
                    engine.restartRequested = true;
                    break;
                }
                if (!engine.feedBytes(block.constData() + good, qsizetype(got) - good, base + good)) {
                    stop = !engine.restartRequested;
                    break;
                }
                base += got;
                continue;
            }
            bool more;
            if (bytes) {
                more = got == 0 || engine.feedBytes(block.constData(), qsizetype(got), base);
            } else {
                text.resize(0);  // keeps the buffer for the next block
                offsets.clear();
                decoder->decode(block.constData(), qsizetype(got), base, got == 0, text, &offsets);
                more = engine.feed(text.constData(), text.size(), offsets.data(), 0);
            }
            base += got;
            if (!more) {
                stop = !engine.restartRequested;
                break;
            }
            if (got == 0) {
                // Read in the charset detected, and declaring none: the page
                // decoded whole and encoded again must give its bytes, else
                // it is read as ISO-8859-1.
                if (!engine.detected.isEmpty() && engine.declaredCharset.isEmpty()) {
                    const Charset detected = Charset::forName(engine.detected);
                    QFile whole(file);
                    const bool readsBack = !engine.metaTook && !engine.xmlTook && whole.open(QIODevice::ReadOnly)
                                           && detected.encode(detected.decode(whole.readAll())) == fileBytes(file);
                    if (!readsBack) {
                        engine.detected.clear();
                        if (engine.mayRestart) {
                            engine.readingCharset = kLatin1;
                            engine.restartRequested = true;
                        }
                    }
                }
                break;
            }
        }
        f.close();
        if (stop || !engine.restartRequested)
            break;
    }
    sum.status = engine.status;
    sum.header = engine.header();
    return sum;
}

ScanResult renderHtml(const QString &file, const QString &source, const ScanOptions &options)
{
    CollectSink sink;
    const ScanSummary sum = file.isEmpty() ? scanText(source, sink, options)
                                           : scanFile(file, sink, options);
    ScanResult r;
    r.status = sum.status;
    r.passes = sum.passes;
    r.tokens.reserve(sink.tokens.size() + 1);
    r.tokens.append(sum.header);
    r.tokens.append(std::move(sink.tokens));
    return r;
}

QString getMyEncoding(const CaseDict &token)
{
    if (token.value(kName).compare(QLatin1String("META"), Qt::CaseInsensitive) != 0)
        return QString();
    bool hasContent = false;
    bool isContentType = false;
    QString content;
    for (const auto &e : token.entries()) {
        if (e.first.compare(QLatin1String("CONTENT"), Qt::CaseInsensitive) == 0) {
            hasContent = true;
            content = referencesRead(e.second);
        } else if (e.first.compare(QLatin1String("HTTP-EQUIV"), Qt::CaseInsensitive) == 0
                   && e.second.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) {
            isContentType = true;
        }
    }
    if (!hasContent || !isContentType)
        return QString();
    // The steps browsers take to find the charset in a META tag's content,
    // one by one: look for "charset", skip blanks, want "=", skip blanks,
    // then a quoted value or one up to a blank or ";".
    QString lower;
    for (const QChar c : content)
        lower += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    qsizetype position = 0;
    for (;;) {
        const qsizetype found = lower.indexOf(QLatin1String("charset"), position, Qt::CaseSensitive);
        if (found < 0)
            return QString();
        position = found + 7;
        while (position < content.size() && blank(content[position].unicode()))
            ++position;
        if (position < content.size() && content[position] == u'=')
            break;
    }
    ++position;
    while (position < content.size() && blank(content[position].unicode()))
        ++position;
    if (position == content.size())
        return QString();
    const QChar first = content[position];
    if (first == u'"' || first == u'\'') {
        const qsizetype end = content.indexOf(first, position + 1);
        if (end < 0)
            return QString();
        return trimBlanks(QStringView(content).mid(position + 1, end - position - 1));
    }
    QString value;
    for (qsizetype i = position; i < content.size(); ++i) {
        if (blank(content[i].unicode()) || content[i] == u';')
            break;
        value += content[i];
    }
    return value;
}

} // namespace refscan
