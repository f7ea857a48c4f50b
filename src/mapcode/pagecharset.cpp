#include "pagecharset.h"

#include "htmltext.h"
#include "platform/casekey.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace htmlModule {

namespace {

const QString kLatin1 = QStringLiteral("iso-8859-1");
const QString kUtf8 = QStringLiteral("UTF-8");

inline bool blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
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
        while (i < n && blank(s[i].unicode()))
            ++i;
        if (i == n || s[i] != u'=') {
            from = i;
            continue;
        }
        ++i;
        while (i < n && blank(s[i].unicode()))
            ++i;
        if (i == n)
            return QString();
        const QChar quote = s[i];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = s.indexOf(quote, i + 1);
            return close < 0 ? QString() : trimBlanks(s.sliced(i + 1, close - i - 1));
        }
        qsizetype e = i;
        while (e < n && !blank(s[e].unicode()) && s[e] != u';')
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

} // namespace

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
        return *charset == tab() ? QString() : trimBlanks(*charset);
    if (!content || !isContentType)
        return QString();
    return charsetInContent(*content);
}

// ---------------------------------------------------------------------------

PageCharset::PageCharset() : m_reading(kLatin1) {}

PageCharset::~PageCharset() = default;

void PageCharset::start(QByteArrayView head)
{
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
    return true;
}

QString PageCharset::pageCharset() const
{
    if (!m_declared.isEmpty())
        return m_declared;
    if (m_guessingUtf8)
        return m_utf8Check.valid() && (m_utf8Check.sawNonAscii() || m_fromNamespace) ? kUtf8 : QString();
    // Read as ISO-8859-1, declaring nothing. Bytes beyond ASCII are then in
    // a charset nobody knows: reported as ISO-8859-1, in which each byte
    // stands for itself, the page has its map written back in the same
    // bytes, not as entities of Latin-1 letters that they may not be. A
    // page of ASCII alone reports none.
    return m_firstNonAscii >= 0 ? kLatin1 : QString();
}

bool PageCharset::bytesOfNoCharset() const
{
    return m_declared.isEmpty() && !m_guessingUtf8 && m_firstNonAscii >= 0;
}

} // namespace htmlModule
