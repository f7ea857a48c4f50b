#include "scanner.h"

#include "growbuffer.h"
#include "htmlchars.h"
#include "htmltext.h"
#include "pagecharset.h"
#include "platform/casekey.h"
#include "platform/charset.h"
#include "platform/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace htmlModule {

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
const QString kCut = QStringLiteral("ztr cut");

// Bytes read from the file at a time (less for a smaller file).
constexpr qsizetype kBlockSize = 1024 * 1024;
// A page is read at most this many times (the three restarts each change
// something that cannot change back, so this is a safety net only).
constexpr int kMaxPasses = 3;
// Longest tag name worth remembering: every wanted name has at most 4
// characters, and the end tag of an element whose text holds no tags at
// most 9 ("/TEXTAREA").
constexpr int kNameBuf = 16;

// Case-blind comparison with an upper-case ASCII word.
bool nameEquals(const char16_t *name, int len, const char *upperWord)
{
    int i = 0;
    for (; i < len; ++i) {
        if (upperWord[i] == 0 || casekey::upper(name[i]) != char16_t(upperWord[i]))
            return false;
    }
    return upperWord[i] == 0;
}

// Whether trimPageValue(value, attr) would give value itself: a name kept
// as written, or no white space to change, no pair of quote kinds, and no
// attribute rule that would change it. Most values of a page are like that,
// and skipping the cleaning for them keeps the scan fast.
// plain: the value is known to hold only the bytes 0x28..0x7F, none of
// which the cleaning changes.
bool alreadyClean(const QString &value, const QString &attr, bool plain = false)
{
    // The attributes with rules of their own, by length first.
    const char *special = nullptr;
    switch (attr.size()) {
    case 2: special = "ID"; break;
    case 4: special = "NAME"; break;
    case 6: special = (attr.front() == u'U' || attr.front() == u'u') ? "USEMAP" : "TARGET"; break;
    case 8: special = "TABINDEX"; break;
    case 9: special = "ACCESSKEY"; break;
    default: break;
    }
    const qsizetype n = value.size();
    const char16_t *p = reinterpret_cast<const char16_t *>(value.constData());
    if (special && nameEquals(reinterpret_cast<const char16_t *>(attr.constData()),
                              int(attr.size()), special)) {
        // NAME, ID, TARGET and USEMAP are kept as written, but for a lone
        // TAB; the other rules always run.
        return attr.size() <= 6 && !(n == 1 && p[0] == u'\t');
    }
    if (plain)
        return true;
    // Blanks at the ends go (one blank alone is what a link of blanks
    // becomes); a form feed there goes like any blank.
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

// A META tag declares the charset when it starts in the page's first
// bytes, this many, or later while the page is still in its head.
constexpr qint64 kMetaBytes = 1024;

// The tags that may stand in a page's head, as browsers look for its META
// tags: the first start tag of any other name ends the head, and so does
// the first end tag of any other name but the first two (the end tag of
// HEAD or HTML ends it).
constexpr const char *kHeadTags[] = {"HTML", "HEAD",  "TITLE",  "META",     "LINK",
                                     "STYLE", "SCRIPT", "NOSCRIPT", "BASE", "OBJECT"};
constexpr int kHeadOnlyStart = 2;

// As in browsers, a "<" opens a tag only before an ASCII letter, "!", "/"
// or "?"; before anything else ("<-", "<=", "<1", "< ", "<é") it is text.
inline bool opensTag(char16_t c)
{
    return isAsciiLetter(c) || c == u'!' || c == u'/' || c == u'?';
}

// The elements whose text holds no tags, as browsers read it: each runs from
// the ">" of its start tag to its end tag, "<" and endTag in any letter case
// followed by a blank, "/" or ">". (PLAINTEXT, which never ends, and
// NOSCRIPT, whose text browsers with scripts off read as tags, are left out.)
struct TextElement {
    const char *endTag;  // "/" and the name, in upper case
    int nameLen;
    constexpr const char *name() const { return endTag + 1; }
};

constexpr int wordLength(const char *s)
{
    int n = 0;
    while (s[n])
        ++n;
    return n;
}

constexpr TextElement textElement(const char *endTag)
{
    return {endTag, wordLength(endTag) - 1};
}

constexpr TextElement kTextElements[] = {
    textElement("/SCRIPT"),  textElement("/STYLE"),   textElement("/TEXTAREA"),
    textElement("/TITLE"),   textElement("/XMP"),     textElement("/IFRAME"),
    textElement("/NOEMBED"), textElement("/NOFRAMES"),
};

// A quick first test for the tag names every tag goes through, by their
// first unit's low five bits (an ASCII letter's place in the alphabet): the
// shortest name of the elements above that starts with that letter, 0 for
// none. A name passes when it is at least that long; only then is it
// compared with the names.
struct TextElementFirsts {
    uint8_t minLen[32] = {};
    constexpr TextElementFirsts()
    {
        for (const TextElement &e : kTextElements) {
            uint8_t &m = minLen[e.name()[0] & 31];
            if (m == 0 || e.nameLen < m)
                m = uint8_t(e.nameLen);
        }
    }
};
constexpr TextElementFirsts kTextElementFirsts;

static_assert(std::size(kTextElements) < 256);
static_assert([] {
    for (const TextElement &e : kTextElements) {
        if (e.endTag[0] != '/' || e.nameLen + 1 >= kNameBuf)
            return false;
        for (int i = 0; i < e.nameLen; ++i)
            if (e.name()[i] < 'A' || e.name()[i] > 'Z')
                return false;
    }
    return true;
}());

// What the scanner tells apart in a page; everything else is kOther.
enum Cls : uint8_t { kOther, kOpen, kClose, kEquals, kApos, kQuot, kBlank, kSlash };

constexpr uint8_t classOf(char16_t c)
{
    switch (c) {
    case u'<': return kOpen;
    case u'>': return kClose;
    case u'=': return kEquals;
    case u'\'': return kApos;
    case u'"': return kQuot;
    case u' ': case u'\t': case u'\n': case u'\r': case u'\f': return kBlank;
    case u'/': return kSlash;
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
    // The one byte that is "<", ">", "'" or '"'; -1 when there are several or none.
    int open = -1, close = -1, apos = -1, quot = -1;
    // Every mark is the ASCII byte of its character and no other byte is a
    // mark (always so for UTF-8, so for most single-byte charsets). Only
    // then may the scan take the fast path below.
    bool asciiMarks = false;
    // Every byte below 0x80 stands for the ASCII character of its value.
    bool asciiUnits = false;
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
    int opens = 0, closes = 0, apostrophes = 0, quotes = 0;
    for (int b = 0; b < 256; ++b) {
        f.cls[b] = classOf(f.units[b]);
        switch (f.cls[b]) {
        case kOpen: f.open = b; ++opens; break;
        case kClose: f.close = b; ++closes; break;
        case kApos: f.apos = b; ++apostrophes; break;
        case kQuot: f.quot = b; ++quotes; break;
        default: break;
        }
    }
    f.asciiMarks = true;
    f.asciiUnits = true;
    for (int b = 0; b < 256; ++b) {
        if (f.cls[b] != (b < 128 ? kAscii.of[b] : uint8_t(kOther)))
            f.asciiMarks = false;
        if (b < 128 && f.units[b] != char16_t(b))
            f.asciiUnits = false;
    }
    if (opens != 1)
        f.open = -1;
    if (closes != 1)
        f.close = -1;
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
    static qsizetype findClose(const char16_t *p, qsizetype n)
    {
        return QStringView(p, n).indexOf(u'>');
    }
    static qsizetype findQuote(const char16_t *p, qsizetype n, uint8_t quote)
    {
        return QStringView(p, n).indexOf(quote == kApos ? u'\'' : u'"');
    }
};

#ifdef __SSE2__
// The bytes of v that may be of a class in ends (see runTo), as a bit mask,
// for bytes whose marks are those of ASCII: ">", "=" and "/" as asked,
// and for the blanks every byte up to the space, which the caller then
// looks at (other controls are rare).
template <unsigned ends>
inline unsigned classCandidates(__m128i v)
{
    static_assert(!(ends & ~(bit(kClose) | bit(kEquals) | bit(kBlank) | bit(kSlash))));
    __m128i hit = _mm_setzero_si128();
    if constexpr ((ends & bit(kClose)) != 0)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('>')));
    if constexpr ((ends & bit(kEquals)) != 0)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('=')));
    if constexpr ((ends & bit(kSlash)) != 0)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8('/')));
    if constexpr ((ends & bit(kBlank)) != 0)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(' ')), v));
    return unsigned(_mm_movemask_epi8(hit));
}
#endif

// The index of the first byte in p[0..n) that is a; n when none is. Most
// searches of a page end within a few dozen bytes (the next "<", ">" or
// closing quote): those are made here, which costs less than a call to
// memchr, and only a longer one goes on there.
inline qsizetype findByte(const uchar *p, qsizetype n, uchar a)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi8(char(a));
    for (; i + 16 <= n; i += 16) {
        if (i == 64) {
            const void *hit = std::memchr(p + i, a, size_t(n - i));
            return hit ? static_cast<const uchar *>(hit) - p : n;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, va));
        if (hits)
            return i + __builtin_ctz(unsigned(hits));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a)
            return i;
    }
    return n;
}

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
            const qsizetype at = findByte(p, n, uchar(byte));
            return at < n ? at : -1;
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (form->cls[p[i]] == cls)
                return i;
        }
        return -1;
    }
    qsizetype findOpen(const uchar *p, qsizetype n) const { return find(p, n, form->open, kOpen); }
    qsizetype findClose(const uchar *p, qsizetype n) const { return find(p, n, form->close, kClose); }
    qsizetype findQuote(const uchar *p, qsizetype n, uint8_t quote) const
    {
        return find(p, n, quote == kApos ? form->apos : form->quot, quote);
    }
    // The index of the first byte in p[0..n) of a class in ends; n when
    // there is none. The runs looked through (names, values) are short:
    // with ASCII marks, 16 bytes are looked at at a time while there are
    // that many.
    template <unsigned ends>
    qsizetype runTo(const uchar *p, qsizetype n) const
    {
        qsizetype i = 0;
#ifdef __SSE2__
        if (form->asciiMarks) {
            for (; i + 16 <= n; i += 16) {
                unsigned hits = classCandidates<ends>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
                for (; hits; hits &= hits - 1) {
                    const qsizetype at = i + __builtin_ctz(hits);
                    if (bit(cls(p[at])) & ends)
                        return at;
                }
            }
        }
#endif
        while (i < n && !(bit(cls(p[i])) & ends))
            ++i;
        return i;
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

// The index of the first byte in p[0..n) beyond ASCII; n when there is none.
inline qsizetype firstHighByte(const char *p, qsizetype n)
{
    qsizetype i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i)));
        if (high)
            return i + __builtin_ctz(unsigned(high));
    }
#endif
    for (; i < n; ++i) {
        if (uchar(p[i]) >= 0x80)
            return i;
    }
    return n;
}

// ---------------------------------------------------------------------------

// The bytes of a name or value of a wanted tag in byte mode and, once there
// are enough of them to matter, how many UTF-16 units they come to.
//
// Fast path: a name or value that lies within one read block is only
// pointed at (view), not copied; it is copied into bytes when the block
// ends before it does (spill), and any later part is appended there.
struct RawText {
    std::string bytes;
    const char *view = nullptr;  // the part in the current block, after bytes
    qsizetype viewLen = 0;
    qsizetype counted = 0;  // bytes counted so far
    qsizetype units = 0;    // the units they gave
    bool decoding = false;  // counter has read some of them (and may hold part of a character)
    std::unique_ptr<Charset::Decoder> counter;

    void clear()
    {
        bytes.clear();
        view = nullptr;
        viewLen = 0;
        if (counted)
            resetCount();
    }
    void resetCount()
    {
        counted = 0;
        units = 0;
        if (decoding) {
            counter->reset();
            decoding = false;
        }
    }
    bool empty() const { return viewLen == 0 && bytes.empty(); }
    qsizetype size() const { return qsizetype(bytes.size()) + viewLen; }
    [[gnu::always_inline]] void append(const char *p, qsizetype n)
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
    // An empty text becomes p[0..n) of the current block, as append would
    // make it.
    void point(const char *p, qsizetype n)
    {
        view = p;
        viewLen = n;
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
    // The UTF-8 units of the whole characters of bytes.
    qsizetype utf8Units()
    {
        spill();
        const char *p = bytes.data() + counted;
        const qsizetype n = qsizetype(bytes.size()) - counted;
        counted += n;
        // ASCII before any other byte is a unit a byte (a long data:
        // address is all ASCII).
        if (!decoding && firstHighByte(p, n) == n) {
            units += n;
            return units;
        }
        if (!counter)
            counter = std::make_unique<Charset::Decoder>(Charset::utf8());
        decoding = true;
        QString part;
        counter->decode(p, n, 0, false, part, nullptr);
        units += part.size();
        return units;
    }
    // Keeps the first n bytes only, in a buffer of their size.
    void keepHead(qsizetype n)
    {
        spill();
        std::string(bytes.data(), size_t(qMin(n, qsizetype(bytes.size())))).swap(bytes);
        resetCount();
    }
};

// How much of a name or value too long to keep is held for its head: as
// many bytes as kCutHead units can take, so that decoding them gives at
// least those units.
constexpr qsizetype kCutHeadBytes = 4 * kCutHead;

// The head of a value too long to keep: its first kCutHead units, without
// a high surrogate at their end.
void cutToHead(QString &value)
{
    if (value.size() > kCutHead)
        value.truncate(kCutHead);
    if (!value.isEmpty() && value.back().isHighSurrogate())
        value.chop(1);
}

class Engine {
public:
    Engine(TokenSink &sink, bool fileMode) : m_sink(sink), m_fileMode(fileMode) {}

    // Survive restarts.
    QString lang = kHtml;
    // The charset the page is read in, and when it is to be read again in
    // another (file mode).
    PageCharset charset;

    bool restartRequested = false;
    ScanStatus status;

    // form: the pass reads raw bytes in that form; nullptr: decoded text, in
    // which a mark ("<", ">", ...) takes markBytes bytes.
    void beginPass(const ByteForm *form = nullptr, int markBytes = 1)
    {
        m_form = form;
        m_markTail = markBytes - 1;
        m_state = State::Tag;
        m_endTagMatched = 0;
        m_kept = false;
        m_endTag = false;
        m_nameLen = 0;
        m_nameOverflow = false;
        m_inHead = true;
        m_tagStart = 0;
        clearScratch();
        newToken();
        m_token.name = QString();
        restartRequested = false;
        m_sink.beginPass();
    }

    CaseDict header() const
    {
        CaseDict h;
        h.setValue(kEncoding, m_fileMode ? charset.pageCharset() : QString());
        h.setValue(kLang, m_fileMode ? lang : kHtml);
        h.setValue(kUndeclared, m_fileMode && charset.bytesOfNoCharset() ? QStringLiteral("1") : QString());
        h.setValue(kDetected, m_fileMode && charset.detected() ? QStringLiteral("1") : QString());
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
    // Tag: text between tags; Open: right after a "<"; Name to Space:
    // inside a tag (AfterName: blanks after an attribute name, before the
    // "=" that may still come; Slash: right after a "/" where a name may
    // start); Comment and Text: a comment and the text of one of
    // kTextElements (m_textElement), which hold no tags, as browsers read
    // them; Bogus: a bogus comment or a DOCTYPE (see opensBogusComment),
    // which runs to the first ">".
    enum class State {
        Tag, Open, Name, Attribute, AfterName, Slash, Value, Single, Double, Space, Comment, Text, Bogus
    };

    bool insideTag() const { return m_state >= State::Attribute && m_state <= State::Space; }

    // The functions that every tag or attribute of a page goes through are
    // marked hot: the compiler puts them side by side, where together they
    // fit the processor's instruction cache, instead of wherever they fall
    // among the rest of the program, where a few of them (with the string
    // functions they call) may keep evicting one another.

    // A function of its own, what it does for every attribute (append) forced
    // inline and what it does once per comment or element text kept out of
    // line: else the compiler's inlining budget runs out in the reading loop,
    // and a call for every attribute costs more than one for every comment.
    template <class In>
    [[gnu::noinline, gnu::hot]] bool run(const typename In::Unit *u, qsizetype n, const In &in);

    // Fast path (byte mode, ASCII marks): runs the rest of an unwanted tag
    // from m_state on. Returns the index after its ">" with m_state at
    // afterName(), or n with m_state where the next block goes on.
    [[gnu::hot]] qsizetype skipUnwanted(const uchar *u, qsizetype i, qsizetype n);
    // Fast path (byte mode, ASCII marks and units): reads a tag name that
    // starts at u[i] into the empty buffer when it ends within the next 16
    // bytes, as the Name state would. Returns the index of the unit that
    // ends it, or -1 when it leaves the name to the Name state.
    [[gnu::hot]] qsizetype quickName(const uchar *u, qsizetype i, qsizetype n);
    // Fast path (byte mode) for a wanted tag whose name has just ended
    // (State Attribute): reads from i the attributes written in the usual
    // ways that lie whole in the block (a name, "=" and a value in quotes
    // or without them before a blank, or a name alone before blanks and
    // the next name), storing them as the states from Attribute to Space
    // would. Returns the index where those states read on, in State
    // Attribute with nothing of a name or value read: at the tag's ">",
    // at the first attribute written otherwise, or at the block's end.
    [[gnu::noinline, gnu::hot]] qsizetype readAttributes(const uchar *u, qsizetype i, qsizetype n, const ByteInput &in);

    // A comment runs from "<!--" to the first "-->" or "--!>"; "<!-->" and
    // "<!--->" end at once. Returns the index after its ">" with m_state at
    // Tag, or n.
    template <class In>
    [[gnu::noinline, gnu::hot]] qsizetype skipComment(const typename In::Unit *u, qsizetype i, qsizetype n, const In &in);
    // The text of an element of kTextElements runs to its end tag's "<" and
    // name (any letter case) followed by a blank, "/" or ">". Returns the
    // index of the unit after that name, with m_state at Name and the end
    // tag's name in the buffer, or n.
    template <class In>
    [[gnu::noinline, gnu::hot]] qsizetype skipElementText(const typename In::Unit *u, qsizetype i, qsizetype n, const In &in);
    // The unit at i after a "<" near the end of a block (State Open), as the
    // Tag state judges what follows a "<". False when the Name state is to
    // read it again.
    template <class In>
    [[gnu::noinline]] bool readOpen(const typename In::Unit *u, qsizetype i, const In &in);

    void beginComment()
    {
        m_state = State::Comment;
        // The opener's dashes count towards "-->" ("<!-->"), not towards "--!>".
        m_tail[0] = 0;
        m_tail[1] = kOpenerDash;
        m_tail[2] = kOpenerDash;
    }
    // Where the ">" of a tag leads, by its name, which stays in the buffer
    // to its end: into the text of an element of kTextElements, or back to
    // text between tags. A tag name ends at a "/" after it (see the Name
    // state), so "<script/>" opens a script.
    State afterName()
    {
        const uint8_t minLen = kTextElementFirsts.minLen[m_name[0] & 31];
        if (minLen == 0 || m_nameLen < minLen)
            return State::Tag;
        return elementAfterName();
    }
    [[gnu::noinline]] State elementAfterName()
    {
        for (const TextElement &e : kTextElements) {
            const int len = e.nameLen;
            if (m_nameLen != len)
                continue;
            int i = 0;
            while (i < len && casekey::upper(m_name[i]) == char16_t(e.name()[i]))
                ++i;
            if (i == len) {
                m_textElement = uint8_t(&e - kTextElements);
                return State::Text;
            }
        }
        return State::Tag;
    }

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
            k |= uint64_t(casekey::upper(m_name[i])) << (16 * i);
        return k;
    }
    // The packed name when it has three or four units, the lengths of
    // every wanted name; else 0, which is none.
    uint64_t shortName() const
    {
        if (m_nameOverflow || m_nameLen < 3 || m_nameLen > 4)
            return 0;
        return packedName();
    }
    static bool keptName(uint64_t k)
    {
        return k == packedWord("MAP") || k == packedWord("IMG") || k == packedWord("AREA")
               || k == packedWord("BODY") || k == packedWord("META") || k == packedWord("?XML")
               || k == packedWord("HTML");
    }
    bool keptName() const { return keptName(shortName()); }
    // A "/MAP" or "BODY" closed right after its name.
    bool closedNameWanted() const
    {
        if (m_nameOverflow || m_nameLen != 4)
            return false;
        const uint64_t k = packedName();
        return k == packedWord("/MAP") || k == packedWord("BODY");
    }
    // Whether a "/" ends the name read so far, as a blank does: it does
    // once the name has a unit besides the "/" of an end tag.
    bool slashEndsName() const
    {
        return m_nameLen > (m_name[0] == u'/' ? 1 : 0);
    }
    // The token of an end tag, or of a BODY closed right after its name:
    // its positions and name only.
    void shortToken(qint64 stop)
    {
        TagToken t;
        t.start = m_tagStart;
        m_closeName = nameLike(m_closeName);
        t.name = m_closeName;
        t.stop = stop;
        m_sink.tag(std::move(t));
    }

    // Appends a run of a wanted tag's attribute name or value; one that has
    // grown beyond kMaxTagText is cut to its head, and no more of it is
    // kept. Inline, as is RawText::append (see run).
    template <class In>
    [[gnu::always_inline]] void append(bool value, const typename In::Unit *p, qsizetype n)
    {
        bool &cut = value ? m_valueCut : m_nameCut;
        if (cut) [[unlikely]]
            return;
        if constexpr (In::kBytes) {
            RawText &raw = value ? m_rawValue : m_rawName;
            raw.append(reinterpret_cast<const char *>(p), n);
            if (raw.size() > kMaxTagText) [[unlikely]]
                cut = rawTooLong(raw);
        } else {
            QString &text = value ? m_value : m_attrName;
            text.append(reinterpret_cast<const QChar *>(p), n);
            if (text.size() > kMaxTagText) [[unlikely]] {
                text.truncate(kCutHead);
                text.squeeze();
                cut = true;
            }
        }
    }
    // Whether the bytes of raw, more than kMaxTagText, come to more units
    // than that; they are then cut to the bytes of their head.
    [[gnu::noinline]] bool rawTooLong(RawText &raw)
    {
        // A UTF-8 character has at least as many bytes as UTF-16 units.
        if (m_form->utf8 && raw.utf8Units() <= kMaxTagText)
            return false;
        raw.keepHead(kCutHeadBytes);
        return true;
    }

    void clearScratch()
    {
        clearName();
        clearValue();
    }
    void clearName()
    {
        if (!m_attrName.isEmpty())
            m_attrName.resize(0);
        m_rawName.clear();
        m_nameCut = false;
    }
    void clearValue()
    {
        if (!m_value.isEmpty())
            m_value.resize(0);
        m_rawValue.clear();
        m_valueCut = false;
    }

    // The decoded text of raw (byte mode) or a copy of text, in out's buffer.
    // True when the text is plain, as widen finds it.
    [[gnu::hot]] bool fill(QString &out, RawText &raw);
    // The UTF-8 bytes[0..n) decoded into out (fill's way for text beyond
    // ASCII, out of its line).
    [[gnu::noinline]] void decodeUtf8(QString &out, const char *bytes, qsizetype n);
    static bool fill(QString &out, QString &text);
    [[gnu::hot]] void storeAttribute(bool valueless);
    // Puts "ztr cut" at the end of a token that lost a name or value.
    void addCutKey();
    // The position of the token's attribute n among those before it, by
    // its name, or -1 when it is the first of its name.
    int earlierAttribute(size_t n);
    // A tag of more attributes than this looks names up by m_attrIndex.
    static constexpr size_t kWalkedAttributes = 16;
    // Empties m_token for the next tag.
    [[gnu::hot]] void newToken();
    // known when it is the name in the buffer, else the name as a new text.
    QString nameLike(const QString &known) const;
    // The name in the buffer as a text shared with earlier tags of the same
    // spelling: a sink usually takes the token's name away with the token,
    // and a page names the few wanted tags in only a few ways.
    [[gnu::hot]] QString cachedName();

    void valueComplete()
    {
        if (m_kept)
            storeAttribute(false);
        m_state = State::Attribute;
        m_nameOpen = false;
        clearScratch();
    }

    // An unwanted tag in State Attribute, having read u[from..at) there:
    // whether an attribute's name is open at at, so that an "=" there gives
    // it its value, or the next name starts there, an "=" being its first
    // character (`a="1" = b`, as HTML reads it). The last unit before at
    // that is not a blank tells: a "/" ends a name, anything else is a
    // name's; with none, what was open when the state was entered.
    template <class In>
    bool nameOpenAt(const typename In::Unit *u, qsizetype from, qsizetype at, const In &in) const
    {
        while (at > from) {
            const uint8_t k = in.cls(u[--at]);
            if (k != kBlank)
                return k != kSlash;
        }
        return m_nameOpen;
    }

    void nameComplete()
    {
        if (!isAsciiLetter(m_name[0]) && opensBogusComment()) [[unlikely]] {
            m_state = State::Bogus;
            return;
        }
        if (m_inHead)
            leaveHeadUnlessHeadTag();
        const uint64_t name = shortName();
        if (keptName(name)) {
            newToken();
            m_token.start = m_tagStart;
            m_token.name = cachedName();
            clearScratch();
            m_kept = true;
            // A META tag is never handed on, and its values are read as
            // written, as browsers read them for the charset.
            m_rawValues = name == packedWord("META");
        } else {
            // A "/MAP" whose name ends before its ">": a blank, "/" or
            // attributes may stand there, and it still ends the map, as in
            // browsers.
            m_endTag = name == packedWord("/MAP");
        }
        m_state = State::Attribute;
        m_nameOpen = false;
    }

    // Whether the name in the buffer, which does not start with an ASCII
    // letter, begins a bogus comment or a DOCTYPE, as browsers read "<!"
    // (but for a comment), "<?" and "</" before anything but an ASCII
    // letter: everything up to the first ">" then belongs to it, quotes or
    // not (`<!x a='>`, `</ x='>`, `<?x a=">` end at that ">"). A name that
    // ends at a ">" needs no asking. Only "<?xml" at the page's first byte
    // is read on as a tag, for its charset (see xmlDeclarationName).
    [[gnu::noinline]] bool opensBogusComment() const
    {
        if (m_name[0] == u'/')
            return m_nameLen < 2 || !isAsciiLetter(m_name[1]);
        return !(m_name[0] == u'?' && m_fileMode && m_tagStart == charset.textStart() && keptName());
    }
    // The tag being read is the page's XML declaration, read as a tag.
    // Browsers end it at its first ">" too: a quoted value left open there
    // names nothing.
    bool xmlDeclarationName() const { return m_name[0] == u'?'; }

    // The tag whose name is in the buffer ends the page's head when it is a
    // start tag (its name begins with a letter) or an end tag ("/" and a
    // letter) that cannot stand in a head; a comment, a DOCTYPE, "<?"
    // and text leave it as it is.
    [[gnu::noinline]] void leaveHeadUnlessHeadTag()
    {
        const bool endTag = m_name[0] == u'/';
        const int at = endTag ? 1 : 0;
        if (m_nameLen <= at || !isAsciiLetter(m_name[at]))
            return;
        if (!m_nameOverflow) {
            for (int t = endTag ? kHeadOnlyStart : 0; t < int(std::size(kHeadTags)); ++t) {
                if (nameEquals(m_name + at, m_nameLen - at, kHeadTags[t]))
                    return;
            }
        }
        m_inHead = false;
    }

    void finishTag(qint64 p);

    // The name of the ?XML tag in the buffer is "?xml" as written.
    bool xmlWrittenInLowerCase() const
    {
        return m_nameLen == 4 && m_name[1] == u'x' && m_name[2] == u'm' && m_name[3] == u'l';
    }
    // The page's XML declaration (its ">" at p): the page is XHTML, and in
    // the charset it names unless a byte-order mark or a META tag says
    // otherwise (see PageCharset). One of ISO-8859-1 may have the scan read
    // on in it from here.
    void xmlDeclaration(qint64 p)
    {
        lang = kXhtml;
        if (charset.xmlDeclaration(m_token.find(u"encoding"), p))
            readOnAsLatin1();
        restartRequested = charset.restart();
    }
    // A META tag that counts (the token): the first to name a charset
    // browsers know decides, over an XML declaration too; one they do not
    // know declares nothing, and a later META may still decide.
    void metaDeclaration()
    {
        charset.metaDeclaration(getMyEncoding(m_token.toCaseDict()));
        restartRequested = charset.restart();
    }

public:
    // The bytes of an undeclared page are not UTF-8 after all: true when it
    // is to be read again (see PageCharset::giveUpUtf8).
    bool giveUpUtf8()
    {
        restartRequested = charset.giveUpUtf8();
        return restartRequested;
    }
    // The pass has read the page to its end: true when it is to be read again.
    bool passEnded()
    {
        restartRequested = charset.passEnded();
        return restartRequested;
    }
    // Whether a META tag read from here on may still count: while the page
    // is in its head, or a tag may still start in its first bytes.
    bool metaMayStillCount() const
    {
        return m_inHead || m_tagStart <= kMetaBytes;
    }

private:
    // The scan reads on in ISO-8859-1 from here, as one that declares no
    // charset and is not UTF-8 (after an XML declaration of ISO-8859-1).
    void readOnAsLatin1()
    {
        if (!m_latin1Form) {
            m_latin1Form = std::make_unique<ByteForm>();
            makeByteForm(Charset::latin1(), *m_latin1Form);
        }
        // The classes of the bytes are the same in both forms: only the
        // names and values of wanted tags, decoded through m_form, change.
        m_form = m_latin1Form.get();
    }

    TokenSink &m_sink;
    const bool m_fileMode;
    const ByteForm *m_form = nullptr;
    std::unique_ptr<ByteForm> m_latin1Form;
    qint64 m_markTail = 0;

    State m_state = State::Tag;
    // In a comment: its last three units (those before the block being
    // read included); kOpenerDash for a dash of the "<!--".
    static constexpr int kOpenerDash = -1;
    int m_tail[3] = {};
    // In the text of an element: which one of kTextElements, and how many
    // units of its end tag ("<" and the name) the units read so far end
    // with; m_endTagStart is where it starts.
    uint8_t m_textElement = 0;
    int m_endTagMatched = 0;
    qint64 m_endTagStart = 0;
    bool m_kept = false;
    // The kept tag is a META, whose values are not cleaned.
    bool m_rawValues = false;
    // No tag but those of kHeadTags has been read: the page is still in
    // its head.
    bool m_inHead = true;
    // The tag is a "/MAP" read past to its ">", which gives its token.
    bool m_endTag = false;
    // An unwanted tag in State Attribute: an attribute's name was open
    // where the last block ended, or an "=" has just started one (see
    // nameOpenAt). A kept tag has the name it reads for that.
    bool m_nameOpen = false;
    char16_t m_name[kNameBuf] = {};
    int m_nameLen = 0;
    bool m_nameOverflow = false;
    qint64 m_tagStart = 0;
    // The attribute being read: as text, or in byte mode as bytes.
    QString m_attrName;
    QString m_value;
    RawText m_rawName;
    RawText m_rawValue;
    // The name or value being read has grown too long: only its head is
    // held, and the rest of it is read past.
    bool m_nameCut = false;
    bool m_valueCut = false;
    // In the token: the places of the attributes whose values were cut, and
    // whether an attribute was left out for its name.
    std::vector<size_t> m_cutValues;
    bool m_cutName = false;
    std::unique_ptr<Charset::Decoder> m_utf8;  // for names and values beyond ASCII
    TagToken m_token;
    std::vector<std::pair<QString, QString>> m_spare;
    casekey::Index m_attrIndex;  // the positions of the token's first attributes, in a tag of many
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

// What widen finds in the bytes it widens.
enum : unsigned {
    kWideOdd = 1,   // a byte outside 0x28..0x7F: beyond ASCII, or one of the
                    // blanks, quotes and controls that the cleaning of a text looks for
    kWideHigh = 2,  // a byte beyond ASCII
};

// Widens the bytes p[0..n) to the units d[0..n), and says what it met
// (kWideOdd, kWideHigh). From 4 bytes on it takes 16, 8 or 4 at a time, the
// last ones overlapping those before.
inline unsigned widen(const uchar *p, char16_t *d, qsizetype n)
{
    unsigned odd = 0, high = 0;
#ifdef __SSE2__
    if (n >= 4) {
        // Bytes from 0x80 compare as negative, so they count as below 0x28 too.
        const __m128i zero = _mm_setzero_si128();
        const __m128i limit = _mm_set1_epi8(0x28);
        const auto take = [&](__m128i v, unsigned lanes) {
            odd |= unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit))) & lanes;
            high |= unsigned(_mm_movemask_epi8(v));
        };
        const auto wide16 = [&](qsizetype at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            take(v, 0xFFFFu);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at + 8), _mm_unpackhi_epi8(v, zero));
        };
        const auto wide8 = [&](qsizetype at) {
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + at));
            take(v, 0xFFu);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + at), _mm_unpacklo_epi8(v, zero));
        };
        const auto wide4 = [&](qsizetype at) {
            uint32_t w;
            std::memcpy(&w, p + at, 4);
            const __m128i v = _mm_cvtsi32_si128(int(w));
            take(v, 0xFu);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(d + at), _mm_unpacklo_epi8(v, zero));
        };
        if (n >= 16) {
            qsizetype i = 0;
            for (; i + 16 <= n; i += 16)
                wide16(i);
            if (i < n)
                wide16(n - 16);
        } else if (n >= 8) {
            wide8(0);
            wide8(n - 8);
        } else {
            wide4(0);
            wide4(n - 4);
        }
        return (odd ? kWideOdd : 0u) | (high ? kWideHigh : 0u);
    }
#endif
    for (qsizetype i = 0; i < n; ++i) {
        d[i] = p[i];
        odd |= unsigned(p[i] < 0x28 || p[i] >= 0x80);
        high |= unsigned(p[i] >= 0x80);
    }
    return (odd ? kWideOdd : 0u) | (high ? kWideHigh : 0u);
}

void Engine::decodeUtf8(QString &out, const char *bytes, qsizetype n)
{
    // Whole text between two ASCII marks, so it decodes as it does in the page.
    if (!m_utf8)
        m_utf8 = std::make_unique<Charset::Decoder>(Charset::utf8());
    m_utf8->reset();
    out.resize(0);
    m_utf8->decode(bytes, n, 0, true, out, nullptr);
}

bool Engine::fill(QString &out, RawText &raw)
{
    const char *bytes = raw.data();
    const uchar *p = reinterpret_cast<const uchar *>(bytes);
    const qsizetype n = raw.size();
    makeLength(out, n);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    if (m_form->utf8) {
        // ASCII bytes are their own units: widen them all, and decode the
        // text properly only when a byte beyond ASCII turns up.
        const unsigned met = widen(p, d, n);
        if (!(met & kWideOdd))
            return true;
        if (met & kWideHigh)
            decodeUtf8(out, bytes, n);
        return false;
    }
    const char16_t *units = m_form->units;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = units[p[i]];
    return false;
}

bool Engine::fill(QString &out, QString &text)
{
    // A long text is handed over rather than copied; text keeps out's
    // buffer for the next one.
    constexpr qsizetype kHandOver = 64 * 1024;
    if (text.size() > kHandOver && text.isDetached()) {
        out.swap(text);
        text.resize(0);
        return false;
    }
    makeLength(out, text.size());
    if (!text.isEmpty())
        std::memcpy(out.data(), text.constData(), size_t(text.size()) * sizeof(QChar));
    return false;
}

void Engine::storeAttribute(bool valueless)
{
    if (m_form ? m_rawName.empty() : m_attrName.isEmpty())
        return;
    // The texts go into strings of earlier attributes, whose buffers are
    // free again unless a sink kept them. The attribute is made in place
    // at the end of the token and taken back when it is not wanted there.
    std::vector<std::pair<QString, QString>> &attrs = m_token.attrs;
    if (!m_spare.empty()) {
        attrs.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
    } else {
        attrs.emplace_back();
    }
    const auto drop = [this, &attrs] {
        m_spare.push_back(std::move(attrs.back()));
        attrs.pop_back();
    };
    QString &key = attrs.back().first;
    // The value is cleaned by the name as written. A text known to be plain
    // (see widen) needs no cleaning.
    QString written;
    const bool plain = m_form ? fill(key, m_rawName) : fill(key, m_attrName);
    if (m_nameCut || key.size() > kMaxTagText) [[unlikely]] {
        // A name that long is none the program knows: the attribute is
        // left out, and the tag marked as having lost one.
        key = QString();
        m_cutName = true;
        drop();
        return;
    }
    // A name that starts with "=" is one that HTML reads where a stray "="
    // stands (`coords="1,2,3,4" = href="a.html"` holds an attribute "="
    // and then the HREF). No browser gives it a meaning, and written back
    // it would be no valid markup: it is left out, as a name that the
    // cleaning empties is.
    if (key.startsWith(u'=')) [[unlikely]] {
        drop();
        return;
    }
    const bool keyClean = plain || alreadyClean(key, QString());
    if (!keyClean) {
        written = QString(key.constData(), key.size());
        key = trimHtml(written, QString());
    }
    if (key.isEmpty()) {
        drop();
        return;
    }
    QString &value = attrs.back().second;
    bool cut = false;
    if (valueless) {
        // The TAB written into the reused buffer rather than shared, so
        // that the buffer stays free for the next value.
        makeLength(value, 1);
        value.data()[0] = u'\t';
    } else {
        const bool plain = m_form ? fill(value, m_rawValue) : fill(value, m_value);
        // A value too long to keep stands as its head, cleaned, and "…".
        // (Decoded, the bytes of a UTF-8 value may turn out too long only
        // here, by an unfinished character at their end.)
        cut = m_valueCut || value.size() > kMaxTagText;
        if (cut) [[unlikely]] {
            cutToHead(value);
            value.squeeze();
        }
        const QString &name = keyClean ? key : written;
        if (!m_rawValues && !alreadyClean(value, name, plain))
            value = trimPageValue(value, name);
        if (cut) [[unlikely]]
            value += QChar(u'\u2026');
    }
    // Of two attributes of one name (letter case aside) the first counts,
    // as browsers read a tag: a name seen before leaves the new one out.
    if (earlierAttribute(attrs.size() - 1) >= 0)
        drop();
    else if (cut) [[unlikely]]
        m_cutValues.push_back(attrs.size() - 1);
}

void Engine::addCutKey()
{
    // The places were met in tag order.
    QString names;
    for (const size_t i : m_cutValues) {
        if (!names.isEmpty())
            names += u' ';
        names += m_token.attrs[i].first;
    }
    m_token.attrs.emplace_back(kCut, names);
}

int Engine::earlierAttribute(size_t n)
{
    const std::vector<std::pair<QString, QString>> &attrs = m_token.attrs;
    const QString &key = attrs[n].first;
    if (n <= kWalkedAttributes) {
        size_t i = 0;
        while (i < n && !casekey::same(attrs[i].first, key))
            ++i;
        casekey::countComparisons(i + 1);
        return i < n ? int(i) : -1;
    }
    // A tag of many attributes: the names so far by their hashes (casekey.h).
    while (size_t(m_attrIndex.size()) < n)
        m_attrIndex.append(casekey::hash(QStringView(attrs[size_t(m_attrIndex.size())].first)));
    const uint32_t h = casekey::hash(QStringView(key));
    const int i = m_attrIndex.find(h, [&](int at) { return casekey::same(attrs[size_t(at)].first, key); });
    if (i < 0)
        m_attrIndex.append(h);
    return i;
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
    m_attrIndex.clear();
    m_token.start = 0;
    m_token.stop = 0;
    m_cutValues.clear();
    m_cutName = false;
}

QString Engine::nameLike(const QString &known) const
{
    if (known.size() == m_nameLen
        && std::memcmp(known.constData(), m_name, size_t(m_nameLen) * sizeof(char16_t)) == 0)
        return known;
    return nameText();
}

// Whether the n units at a and b are the same; inline, as the texts
// compared here are a few units long.
[[gnu::always_inline]] inline bool sameUnits(const QChar *a, const char16_t *b, qsizetype n)
{
    const char16_t *x = reinterpret_cast<const char16_t *>(a);
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != b[i])
            return false;
    }
    return true;
}

QString Engine::cachedName()
{
    for (const QString &known : m_names) {
        if (known.size() == m_nameLen && sameUnits(known.constData(), m_name, m_nameLen))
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
    m_state = afterName();
    if (!kept) {
        if (m_endTag) {
            m_endTag = false;
            shortToken(p);
        }
        return;
    }

    // The attribute still open at the ">" is stored before the charset and
    // language tests look at the tag, so `<meta charset=utf-8>` and an
    // unquoted CONTENT or xmlns count as well.
    if (endState == State::Attribute || endState == State::AfterName)
        storeAttribute(true);
    else if (endState == State::Value || endState == State::Space)
        storeAttribute(false);
    clearScratch();

    const bool isXml = nameIs("?XML");
    const bool isHtml = nameIs("HTML");
    if (m_fileMode) {
        if (isXml) {
            // Only an XML declaration that is the page's first text, written
            // "<?xml", makes it XHTML and may name its charset; any other
            // "<?xml" is a comment to browsers.
            if (m_token.start == charset.textStart() && xmlWrittenInLowerCase())
                xmlDeclaration(p);
            return;
        }
        if (isHtml && lang == kHtml
            && m_token.find(u"xmlns")
            && m_token.find(u"xmlns")->contains(kXhtml, Qt::CaseInsensitive)) {
            lang = kXhtml;
            charset.xhtmlNamespace();
            return;
        }
        if (charset.metaMayDecide() && nameIs("META")
            && (m_token.start <= kMetaBytes || m_inHead)) {
            metaDeclaration();
            if (restartRequested)
                return;
        }
    }
    if (isXml || isHtml || nameIs("META"))
        return;
    if (m_cutName || !m_cutValues.empty()) [[unlikely]]
        addCutKey();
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
        case State::Attribute: {
            // An "=" gives an open name its value, or starts a name.
            const qsizetype from = i;
            i += findEither(u + i, n - i, '>', '=');
            if (i == n) {
                m_nameOpen = nameOpenAt(u, from, n, ByteInput{m_form, 0});
                return n;
            }
            if (u[i] == '>') {
                m_state = afterName();
                return i + 1;
            }
            if (nameOpenAt(u, from, i, ByteInput{m_form, 0}))
                m_state = State::Value;
            else
                m_nameOpen = true;
            ++i;
            break;
        }
        case State::Value:
            while (i < n && isHtmlBlank(u[i]))
                ++i;
            if (i == n)
                return n;
            if (u[i] == '>') {
                m_state = afterName();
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
            i += findByte(u + i, n - i, m_state == State::Single ? '\'' : '"');
            if (i == n)
                return n;
            ++i;
            m_state = State::Attribute;
            m_nameOpen = false;
            break;
        }
        case State::Space:
            while (i < n && u[i] != '>' && !isHtmlBlank(u[i]))
                ++i;
            if (i == n)
                return n;
            if (u[i] == '>') {
                m_state = afterName();
                return i + 1;
            }
            m_state = State::Attribute;
            m_nameOpen = false;
            ++i;
            break;
        default:
            return i;
        }
    }
}

qsizetype Engine::quickName(const uchar *u, qsizetype i, qsizetype n)
{
#ifdef __SSE2__
    static_assert(kNameBuf == 16);
    if (i + 16 > n || m_nameLen != 0)
        return -1;
    constexpr unsigned ends = bit(kClose) | bit(kBlank) | bit(kSlash);
    const uchar *p = u + i;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    unsigned hits = classCandidates<ends>(v);
    // A "/" first, or after a first "/", is the name's (see slashEndsName).
    if (p[0] == '/') {
        hits &= ~1u;
        if (p[1] == '/')
            hits &= ~2u;
    }
    for (; hits; hits &= hits - 1) {
        const int at = __builtin_ctz(hits);
        if (!(bit(m_form->cls[p[at]]) & ends))
            continue;
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(m_name), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(m_name + 8), _mm_unpackhi_epi8(v, zero));
        // Bytes beyond ASCII stand for the units of the form.
        for (unsigned high = unsigned(_mm_movemask_epi8(v)) & ((1u << at) - 1); high; high &= high - 1) {
            const int k = __builtin_ctz(high);
            m_name[k] = m_form->units[p[k]];
        }
        m_nameLen = at;
        return i + at;
    }
#else
    Q_UNUSED(u);
    Q_UNUSED(i);
    Q_UNUSED(n);
#endif
    return -1;
}

qsizetype Engine::readAttributes(const uchar *u, qsizetype i, qsizetype n, const ByteInput &in)
{
    constexpr unsigned nameEnds = bit(kClose) | bit(kEquals) | bit(kBlank) | bit(kSlash);
    for (;;) {
        while (i < n && in.cls(u[i]) == kBlank)
            ++i;
        if (i == n || (bit(in.cls(u[i])) & nameEnds))
            return i;
        // The name, up to j.
        const qsizetype j = i + 1 + in.runTo<nameEnds>(u + i + 1, n - i - 1);
        if (j + 1 >= n)
            return i;
        const uint8_t after = in.cls(u[j]);
        if (after == kEquals) {
            // The value from v, and where the next attribute may start.
            const qsizetype v = j + 1;
            const uint8_t first = in.cls(u[v]);
            qsizetype next;
            if (first == kApos || first == kQuot) {
                const qsizetype q = in.findQuote(u + v + 1, n - v - 1, first);
                if (q < 0)
                    return i;
                next = v + 1 + q + 1;
                // A name or value within one block is never too long to keep.
                static_assert(kBlockSize <= kMaxTagText);
                m_rawName.point(reinterpret_cast<const char *>(u + i), j - i);
                if (q > 0)
                    m_rawValue.point(reinterpret_cast<const char *>(u + v + 1), q);
            } else {
                // Without quotes, to a blank; one that the tag's ">" ends
                // is left to the states, which end the tag there.
                if (bit(first) & (bit(kClose) | bit(kBlank)))
                    return i;
                const qsizetype e = v + 1 + in.runTo<bit(kClose) | bit(kBlank)>(u + v + 1, n - v - 1);
                if (e == n || in.cls(u[e]) != kBlank)
                    return i;
                next = e + 1;
                m_rawName.point(reinterpret_cast<const char *>(u + i), j - i);
                m_rawValue.point(reinterpret_cast<const char *>(u + v), e - v);
            }
            storeAttribute(false);
            clearScratch();
            i = next;
        } else if (after == kBlank) {
            // A name alone, unless an "=" follows the blanks (or the tag's
            // ">" or a "/", which the states read).
            qsizetype k = j + 1;
            while (k < n && in.cls(u[k]) == kBlank)
                ++k;
            if (k == n || (bit(in.cls(u[k])) & (bit(kEquals) | bit(kClose) | bit(kSlash))))
                return i;
            m_rawName.point(reinterpret_cast<const char *>(u + i), j - i);
            storeAttribute(true);
            clearName();
            i = k;
        } else {
            return i;
        }
    }
}

template <class In>
bool Engine::readOpen(const typename In::Unit *u, qsizetype i, const In &in)
{
    const uint8_t k = in.cls(u[i]);
    const char16_t unit = in.unit(u[i]);
    if (m_nameLen == 0) {
        if (k == kOpen) {
            m_tagStart = in.pos(i);
            return true;
        }
        if (!opensTag(unit)) {
            m_state = State::Tag;
            return true;
        }
    }
    if (k == kBlank || k == kClose || (unit == u'/' && slashEndsName())) {
        m_state = State::Name;
        return false;
    }
    m_name[m_nameLen++] = unit;
    static constexpr char16_t kOpener[] = u"!--";
    if (unit != kOpener[m_nameLen - 1])
        m_state = State::Name;
    else if (m_nameLen == 3)
        beginComment();
    return true;
}

template <class In>
qsizetype Engine::skipComment(const typename In::Unit *u, qsizetype i, qsizetype n, const In &in)
{
    // Only a ">" can end it: each one found is judged by the units before
    // it, the last three of earlier blocks kept in m_tail.
    const qsizetype from = i;
    const auto before = [&](qsizetype k) -> int {
        return k >= from ? int(in.unit(u[k])) : m_tail[3 + (k - from)];
    };
    const auto dash = [](int c) { return c == u'-' || c == kOpenerDash; };
    for (;;) {
        const qsizetype j = in.findClose(u + i, n - i);
        if (j < 0)
            break;
        const qsizetype at = i + j;
        const int a = before(at - 3), b = before(at - 2), c = before(at - 1);
        if ((dash(b) && dash(c)) || (a == u'-' && b == u'-' && c == u'!')) {
            m_state = State::Tag;
            return at + 1;
        }
        i = at + 1;
    }
    for (qsizetype k = qMax(from, n - 3); k < n; ++k) {
        m_tail[0] = m_tail[1];
        m_tail[1] = m_tail[2];
        m_tail[2] = int(in.unit(u[k]));
    }
    return n;
}

template <class In>
qsizetype Engine::skipElementText(const typename In::Unit *u, qsizetype i, qsizetype n, const In &in)
{
    // The end tag's name after its "<", in upper case.
    const TextElement &element = kTextElements[m_textElement];
    const char *name = element.endTag;
    const int len = element.nameLen + 1;
    for (;;) {
        if (m_endTagMatched == 0) {
            const qsizetype j = in.findOpen(u + i, n - i);
            if (j < 0)
                return n;
            i += j;
            m_endTagStart = in.pos(i);
            m_endTagMatched = 1;
            ++i;
        }
        for (; m_endTagMatched <= len && i < n; ++m_endTagMatched, ++i) {
            if (casekey::upper(in.unit(u[i])) != char16_t(name[m_endTagMatched - 1]))
                break;
        }
        if (i == n)
            return n;
        const bool named = m_endTagMatched > len;
        m_endTagMatched = 0;
        // A unit that broke the match may open the end tag itself.
        if (!named)
            continue;
        const auto c = u[i];
        if ((bit(in.cls(c)) & (bit(kBlank) | bit(kClose))) || in.unit(c) == u'/') {
            // The end tag, read on from here as any other tag.
            for (int k = 0; k < len; ++k)
                m_name[k] = char16_t(name[k]);
            m_nameLen = len;
            m_nameOverflow = false;
            m_tagStart = m_endTagStart;
            m_state = State::Name;
            return i;
        }
    }
}

template <class In>
bool Engine::run(const typename In::Unit *u, qsizetype n, const In &in)
{
    qsizetype i = 0;
    if constexpr (In::kBytes) {
        // The rest of an unwanted tag that the last block ended in. (A new
        // one is read on so as its name ends, in the Name state.)
        if (!m_kept && !m_endTag && insideTag() && m_form->asciiMarks)
            i = skipUnwanted(u, i, n);
    }
    while (i < n) {
        switch (m_state) {
        case State::Comment:
            i = skipComment(u, i, n, in);
            break;
        case State::Text:
            i = skipElementText(u, i, n, in);
            break;
        case State::Bogus: {
            const qsizetype j = in.findClose(u + i, n - i);
            if (j < 0)
                return true;
            i += j + 1;
            m_state = State::Tag;
            break;
        }
        case State::Open:
            if (readOpen(u, i, in))
                ++i;
            break;
        case State::Tag: {
            // Text between tags: only the next "<" matters.
            const qsizetype j = in.findOpen(u + i, n - i);
            if (j < 0)
                return true;
            i += j;
            m_nameLen = 0;
            m_nameOverflow = false;
            m_tagStart = in.pos(i);
            ++i;
            if (i + 3 > n) {
                // What follows the "<" is read unit by unit.
                m_state = State::Open;
                break;
            }
            // A "<" that opens no tag is text (a "<" after it is looked at
            // next), and "<!--" opens a comment.
            const char16_t first = in.unit(u[i]);
            if (!opensTag(first))
                break;
            if (first == u'!' && in.unit(u[i + 1]) == u'-' && in.unit(u[i + 2]) == u'-') {
                beginComment();
                i += 3;
                break;
            }
            m_state = State::Name;
            [[fallthrough]];
        }
        case State::Name: {
            // The name ends at a blank or ">", and as in browsers at a "/"
            // after it (not the one of an end tag), which then separates it
            // from the attributes as a blank does.
            if constexpr (In::kBytes) {
                // Fast path: a name read at once, up to the unit that ends it.
                if (m_form->asciiMarks && m_form->asciiUnits) {
                    const qsizetype end = quickName(u, i, n);
                    if (end >= 0)
                        i = end;
                }
            }
            for (; i < n; ++i) {
                const auto c = u[i];
                const uint8_t k = in.cls(c);
                if (k == kClose) {
                    // A tag closed right after its name.
                    if (m_inHead)
                        leaveHeadUnlessHeadTag();
                    if (closedNameWanted())
                        shortToken(in.end(i));
                    m_state = afterName();
                    ++i;
                    break;
                }
                const char16_t unit = in.unit(c);
                if (k == kBlank || (unit == u'/' && slashEndsName())) {
                    nameComplete();
                    ++i;
                    // Fast paths (byte mode): the rest of an unwanted tag,
                    // or the attributes of a wanted one written in the
                    // usual ways.
                    if constexpr (In::kBytes) {
                        if (!m_kept && !m_endTag && m_state == State::Attribute && m_form->asciiMarks)
                            i = skipUnwanted(u, i, n);
                        else if (m_kept && !xmlDeclarationName())
                            i = readAttributes(u, i, n, in);
                    }
                    break;
                }
                if (m_nameLen < kNameBuf) {
                    m_name[m_nameLen++] = unit;
                } else {
                    m_nameOverflow = true;
                }
            }
            break;
        }
        case State::Attribute: {
            bool nameOpen;
            if (!m_kept) {
                // Nothing of an unwanted tag is kept: only its end and its
                // "=" signs matter, which give a name its value or start one.
                const qsizetype from = i;
                while (i < n && !(bit(in.cls(u[i])) & (bit(kClose) | bit(kEquals))))
                    ++i;
                if (i == n) {
                    m_nameOpen = nameOpenAt(u, from, n, in);
                    return true;
                }
                nameOpen = nameOpenAt(u, from, i, in);
            } else {
                nameOpen = m_form ? !m_rawName.empty() : !m_attrName.isEmpty();
            }
            const uint8_t k = in.cls(u[i]);
            if (k == kClose) {
                finishTag(in.end(i));
                if (restartRequested)
                    return false;
                ++i;
            } else if (k == kEquals) {
                if (nameOpen) {
                    m_state = State::Value;
                } else {
                    // As in HTML, an "=" where a name would start is the
                    // first character of that name (`= href="a.html"`); a
                    // second "=" then gives it a value.
                    if (m_kept)
                        append<In>(false, u + i, 1);
                    m_nameOpen = true;
                }
                ++i;
            } else if (k == kBlank) {
                // A name ends here; blanks and then an "=" may still follow.
                if (m_form ? !m_rawName.empty() : !m_attrName.isEmpty())
                    m_state = State::AfterName;
                ++i;
            } else if (k == kSlash) {
                // As in HTML a "/" ends the name before it, which then has
                // no value, and stands between it and the next attribute as
                // a blank does. Right before the ">" it stays, as the
                // value-less attribute "/" that " />" has always given: it
                // is read as a name, which the Slash state keeps or drops.
                storeAttribute(true);
                clearName();
                append<In>(false, u + i, 1);
                m_state = State::Slash;
                ++i;
            } else {
                // The rest of the name in one run.
                qsizetype j = i + 1;
                constexpr unsigned ends = bit(kClose) | bit(kEquals) | bit(kBlank) | bit(kSlash);
                while (j < n && !(bit(in.cls(u[j])) & ends))
                    ++j;
                append<In>(false, u + i, j - i);
                i = j;
            }
            break;
        }
        case State::AfterName: {
            // After an attribute name and blanks: an "=" gives it a value,
            // anything else leaves it value-less.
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
                // The next attribute (or a "/") starts here.
                storeAttribute(true);
                clearName();
                m_state = State::Attribute;
            }
            break;
        }
        case State::Slash:
            // After a "/": the ">" closes the tag with the "/" as the name
            // being read; anything else is read again where the next
            // attribute may start, the "/" dropped.
            if (in.cls(u[i]) != kClose)
                clearName();
            m_state = State::Attribute;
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
                clearValue();
                m_state = State::Space;
                break;
            }
            ++i;
            break;
        }
        case State::Single:
        case State::Double: {
            // A quoted value runs to its closing quote, across ">" and blanks.
            const uint8_t quote = m_state == State::Single ? kApos : kQuot;
            const qsizetype j = in.findQuote(u + i, n - i, quote);
            if (xmlDeclarationName()) [[unlikely]] {
                const qsizetype close = in.findClose(u + i, j < 0 ? n - i : j);
                if (close >= 0) {
                    // The declaration ends here, the value left open.
                    clearScratch();
                    m_state = State::Attribute;
                    i += close;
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

// The CaseDict of a token, its texts copied (const token) or moved out.
// The attribute names are distinct already and, having no blank, cannot
// meet the internal keys, so the entries are put in as they are; a name
// with a blank (set by hand) takes the slow way that looks for repeats.
template <class Token>
CaseDict dictOf(Token &&t)
{
    std::vector<CaseDict::Entry> e;
    e.reserve(t.attrs.size() + 3);
    e.emplace_back(kStart, positionText(t.start));
    e.emplace_back(kName, std::forward<Token>(t).name);
    for (const auto &a : t.attrs) {
        if (a.first.contains(u' ')) {
            CaseDict d = CaseDict::fromDistinctEntries(std::move(e));
            for (const auto &b : t.attrs)
                d.setValue(b.first, b.second);
            d.setValue(kStop, positionText(t.stop));
            return d;
        }
    }
    for (auto &a : t.attrs) {
        if constexpr (std::is_const_v<std::remove_reference_t<Token>>)
            e.push_back(a);
        else
            e.push_back(std::move(a));
    }
    e.emplace_back(kStop, positionText(t.stop));
    return CaseDict::fromDistinctEntries(std::move(e));
}

bool cancelled(const ScanOptions &options)
{
    return options.cancelRequested && options.cancelRequested();
}

} // namespace

namespace {

// The names of tags and attributes while many tokens are built: a page
// spells them in few ways, and the tokens then share one text for each.
class SharedNames {
public:
    QString get(const GrowBuffer &b, size_t at, size_t *end)
    {
        const QStringView v = b.textView(at, m_scratch, end);
        if (v.isNull())
            return QString();
        for (const QString &known : m_known) {
            if (known.size() == v.size() && known == v)
                return known;
        }
        QString text = v.toString();
        if (m_known.size() < 64)
            m_known.push_back(text);
        return text;
    }

private:
    std::vector<QString> m_known;
    QString m_scratch;
};

// The start of a token in a TokenList's block.
struct TokenHead {
    qint64 start;
    qint64 stop;
    uint64_t attrs;
};

} // namespace

// The tokens of a list: for each, where it starts in the block of texts,
// and there its positions, its number of attributes, its name and the
// attributes' names and values as GrowBuffer texts.
struct TokenList::Data {
    CaseDict header;
    GrowBuffer offsets;  // uint64_t per token
    GrowBuffer tokens;

    // Reads tag token i (from 1) into t; names, when given, shares the
    // names of tags and attributes.
    void read(qsizetype i, TagToken &t, SharedNames *names) const;
};

// Writes the tag tokens of a scan into a TokenList.
class TokenListBuilder : public TokenSink {
public:
    // pageBytes: the size of the page, or 0 when it is not known. The texts
    // of a page's tokens take about as much as the page, and their places a
    // sixteenth of that: the blocks make that much room at once (see
    // GrowBuffer::reserve).
    explicit TokenListBuilder(qint64 pageBytes) : m_data(std::make_shared<TokenList::Data>())
    {
        if (pageBytes > 0) {
            m_data->tokens.reserve(size_t(pageBytes));
            m_data->offsets.reserve(size_t(pageBytes / 16));
        }
    }

    void beginPass() override
    {
        m_data->offsets.truncate(0);
        m_data->tokens.truncate(0);
    }

    void tag(TagToken &&t) override
    {
        GrowBuffer &b = m_data->tokens;
        const uint64_t at = b.size();
        m_data->offsets.append(&at, sizeof at);
        const TokenHead head{t.start, t.stop, t.attrs.size()};
        b.append(&head, sizeof head);
        b.putText(t.name, t.name.isNull());
        for (const auto &[key, value] : t.attrs) {
            b.putText(key, key.isNull());
            b.putText(value, value.isNull());
        }
    }

    // The list, with the header token in front.
    TokenList take(const CaseDict &header)
    {
        m_data->header = header;
        TokenList list;
        list.m_data = std::move(m_data);
        return list;
    }

private:
    std::shared_ptr<TokenList::Data> m_data;
};

qsizetype TokenList::size() const
{
    return m_data ? 1 + qsizetype(m_data->offsets.size() / sizeof(uint64_t)) : 0;
}

void TokenList::Data::read(qsizetype i, TagToken &t, SharedNames *names) const
{
    uint64_t at;
    std::memcpy(&at, offsets.data() + size_t(i - 1) * sizeof at, sizeof at);
    const GrowBuffer &b = tokens;
    TokenHead head;
    std::memcpy(&head, b.data() + at, sizeof head);
    size_t next = size_t(at) + sizeof head;
    const auto name = [&] { return names ? names->get(b, next, &next) : b.text(next, &next); };
    t.start = head.start;
    t.stop = head.stop;
    t.name = name();
    t.attrs.clear();
    t.attrs.reserve(size_t(head.attrs));
    for (uint64_t a = 0; a < head.attrs; ++a) {
        QString key = name();
        QString value = b.text(next, &next);
        t.attrs.emplace_back(std::move(key), std::move(value));
    }
}

CaseDict TokenList::at(qsizetype i) const
{
    if (i == 0)
        return m_data->header;
    TagToken t;
    m_data->read(i, t, nullptr);
    return dictOf(std::move(t));
}

QList<CaseDict> TokenList::toList() const
{
    QList<CaseDict> out;
    out.reserve(size());
    if (isEmpty())
        return out;
    out.append(m_data->header);
    SharedNames names;
    TagToken t;
    for (qsizetype i = 1; i < size(); ++i) {
        m_data->read(i, t, &names);
        out.append(dictOf(std::move(t)));
    }
    return out;
}

const QString *TagToken::find(QStringView key) const
{
    for (const auto &a : attrs)
        if (casekey::same(a.first, key))
            return &a.second;
    return nullptr;
}

void TagToken::set(const QString &key, const QString &value)
{
    for (const auto &a : attrs) {
        if (casekey::same(a.first, key))
            return;
    }
    attrs.emplace_back(key, value);
}

bool TagToken::nameIs(QLatin1String n) const
{
    return casekey::same(name, n);
}

CaseDict TagToken::toCaseDict() const
{
    return dictOf(*this);
}

bool TagToken::isCut() const
{
    return find(kCut) != nullptr;
}

bool TagToken::valueCut(QStringView key) const
{
    const QString *names = find(kCut);
    if (!names)
        return false;
    for (const QStringView name : QStringView(*names).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (casekey::same(name, key))
            return true;
    }
    return false;
}

QString positionText(qint64 pos)
{
    if (pos < 0)
        return QString::number(pos);
    // Straight into a string of the right size: QString::number goes
    // through the locale's number formatting, and a page has many tags.
    char16_t digits[20];
    int n = 0;
    do {
        digits[20 - ++n] = char16_t(u'0' + pos % 10);
        pos /= 10;
    } while (pos);
    return QString(reinterpret_cast<const QChar *>(digits + (20 - n)), n);
}

bool isSpace(QChar c)
{
    return isHtmlBlank(c.unicode());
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
        // A device or a pipe may never end, and cannot be read twice: only
        // a regular file is read.
        if (QString why; !regularfile::open(f, file, &why)) {
            engine.status.error = ScanError::CannotOpen;
            engine.status.message = QStringLiteral("Could not open \"%1\" for reading: %2").arg(file, why);
            break;
        }
        if (firstPass) {
            firstPass = false;
            engine.charset.start(file, f.peek(4));
        }
        if (block.isEmpty())
            block.resize(qsizetype(qBound<qint64>(4096, f.size() + 1, kBlockSize)));
        ++sum.passes;
        engine.charset.beginPass(sum.passes < kMaxPasses);
        const Charset cs = Charset::forName(engine.charset.reading());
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
            engine.charset.sawBytes(block.constData(), qsizetype(got), base);
            // A page taken for UTF-8 is read up to the first bytes that are
            // not UTF-8; unless it has declared its charset by then, it is
            // read again.
            if (engine.charset.guessingUtf8() && got > 0) {
                const qsizetype good = engine.charset.checkUtf8(block.constData(), qsizetype(got));
                if (good < got) {
                    if (good > 0 && !engine.feedBytes(block.constData(), good, base)) {
                        stop = !engine.restartRequested;
                        break;
                    }
                    if (engine.giveUpUtf8())
                        break;
                    if (!engine.feedBytes(block.constData() + good, qsizetype(got) - good, base + good)) {
                        stop = !engine.restartRequested;
                        break;
                    }
                    base += got;
                    continue;
                }
            } else if (engine.charset.guessingUtf8() && !engine.charset.utf8Ended() && engine.giveUpUtf8()) {
                break;
            }
            bool more;
            if (bytes) {
                more = got == 0 || engine.feedBytes(block.constData(), qsizetype(got), base);
            } else {
                text.resize(0);  // keeps the buffer for the next block
                offsets.clear();
                decoder->decode(block.constData(), qsizetype(got), base, got == 0, text, &offsets);
                // A page read in a multi-byte charset detected for it is
                // checked to read back as it goes (a single-byte one was
                // checked before it was read).
                if (RoundTrip *const roundTrip = engine.charset.roundTrip())
                    roundTrip->feedText(block.constData(), qsizetype(got), base, text, offsets.data());
                more = engine.feed(text.constData(), text.size(), offsets.data(), 0);
            }
            base += got;
            if (!more) {
                stop = !engine.restartRequested;
                break;
            }
            // Read to its end, or to where it does not read back and no
            // declaration can still give it a charset: a page read in a
            // detected charset may have to be read again.
            if (got == 0 || (engine.charset.detectionFailed() && !engine.metaMayStillCount())) {
                engine.passEnded();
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
    // In string mode most units of a page take one byte in the block.
    TokenListBuilder sink(file.isEmpty() ? qint64(source.size()) : QFileInfo(file).size());
    const ScanSummary sum = file.isEmpty() ? scanText(source, sink, options)
                                           : scanFile(file, sink, options);
    ScanResult r;
    r.status = sum.status;
    r.passes = sum.passes;
    r.tokens = sink.take(sum.header);
    return r;
}

} // namespace htmlModule
