#include "charset.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

namespace {

UConverter *openConverter(const QString &icuName)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter *c = ucnv_open(icuName.toLatin1().constData(), &err);
    if (U_FAILURE(err)) {
        if (c)
            ucnv_close(c);
        return nullptr;
    }
    return c;
}

// The byte-order marks and the charsets they name. Longest first: the
// UTF-32LE mark starts with the UTF-16LE one.
const struct {
    QByteArrayView mark;
    const char *name;
} kMarks[] = {
    {QByteArrayView("\x00\x00\xfe\xff", 4), "UTF-32BE"},
    {QByteArrayView("\xff\xfe\x00\x00", 4), "UTF-32LE"},
    {QByteArrayView("\xef\xbb\xbf", 3), "UTF-8"},
    {QByteArrayView("\xfe\xff", 2), "UTF-16BE"},
    {QByteArrayView("\xff\xfe", 2), "UTF-16LE"},
};

struct ConverterCloser {
    void operator()(UConverter *c) const { if (c) ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

} // namespace

Charset Charset::forName(const QString &name)
{
    Charset cs;
    cs.m_name = name;
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && trimmed.size() < 64) {
        ConverterPtr c(openConverter(trimmed));
        if (c) {
            cs.m_known = true;
            cs.m_icuName = trimmed;
        }
    }
    if (!cs.m_known)
        cs.m_icuName = QStringLiteral("ISO-8859-1");
    return cs;
}

QString Charset::fromByteOrderMark(QByteArrayView head)
{
    for (const auto &m : kMarks) {
        if (head.startsWith(m.mark))
            return QString::fromLatin1(m.name);
    }
    return QString();
}

QString Charset::canonicalName() const
{
    ConverterPtr c(openConverter(m_icuName));
    if (!c)
        return m_icuName;
    UErrorCode err = U_ZERO_ERROR;
    const char *n = ucnv_getName(c.get(), &err);
    return U_SUCCESS(err) ? QString::fromLatin1(n) : m_icuName;
}

bool Charset::isUtf8() const
{
    ConverterPtr c(openConverter(m_icuName));
    return c && ucnv_getType(c.get()) == UCNV_UTF8;
}

bool Charset::isUtf16Or32() const
{
    ConverterPtr c(openConverter(m_icuName));
    if (!c)
        return false;
    switch (ucnv_getType(c.get())) {
    case UCNV_UTF16:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
        return true;
    default:
        return false;
    }
}

int Charset::minCharBytes() const
{
    ConverterPtr c(openConverter(m_icuName));
    return c ? qMax(1, int(ucnv_getMinCharSize(c.get()))) : 1;
}

bool Charset::singleByteTable(char16_t (&table)[256]) const
{
    ConverterPtr c(openConverter(m_icuName));
    if (!c || ucnv_getMaxCharSize(c.get()) != 1)
        return false;
    const UConverterType type = ucnv_getType(c.get());
    if (type != UCNV_SBCS && type != UCNV_LATIN_1 && type != UCNV_US_ASCII)
        return false;
    // All byte values in one run: the table holds only when each of them
    // gives exactly one unit of its own.
    char bytes[256];
    for (int b = 0; b < 256; ++b)
        bytes[b] = char(b);
    UChar units[512];
    int32_t offs[512];
    UChar *dst = units;
    const char *src = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(c.get(), &dst, units + 512, &src, bytes + 256, offs, true, &err);
    if (U_FAILURE(err) || dst - units != 256)
        return false;
    for (int b = 0; b < 256; ++b) {
        if (offs[b] != b)
            return false;
    }
    for (int b = 0; b < 256; ++b)
        table[b] = units[b];
    return true;
}

QString Charset::decode(const QByteArray &bytes, std::vector<qint64> *offsets) const
{
    QString out;
    Decoder d(*this);
    d.decode(bytes.constData(), bytes.size(), 0, true, out, offsets);
    return out;
}

QByteArray Charset::encode(const QString &text) const
{
    ConverterPtr c(openConverter(m_icuName));
    if (!c)
        return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC,
                          nullptr, nullptr, &err);
    // Worst case: every UTF-16 unit becomes "&#1114111;" (10 bytes).
    QByteArray out;
    const UChar *src = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *srcEnd = src + text.size();
    out.resize(qsizetype(text.size()) * 4 + 16);
    char *dst = out.data();
    char *dstBegin = out.data();
    for (;;) {
        err = U_ZERO_ERROR;
        char *dstEnd = out.data() + out.size();
        ucnv_fromUnicode(c.get(), &dst, dstEnd, &src, srcEnd, nullptr, true, &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            const qsizetype used = dst - dstBegin;
            out.resize(out.size() * 2);
            dstBegin = out.data();
            dst = dstBegin + used;
            continue;
        }
        break;
    }
    out.resize(dst - dstBegin);
    return out;
}

QByteArray Charset::encodeFile(const QString &text) const
{
    if (!isUtf16Or32())
        return encode(text);
    // The byte order the converter writes in. "UTF-16" and "UTF-32" write a
    // mark of their own, which tells it; the others say it in their type.
    QString order = fromByteOrderMark(encode(QStringLiteral("<")));
    if (order.isEmpty()) {
        ConverterPtr c(openConverter(m_icuName));
        switch (c ? ucnv_getType(c.get()) : UCNV_UNSUPPORTED_CONVERTER) {
        case UCNV_UTF16_BigEndian: order = QStringLiteral("UTF-16BE"); break;
        case UCNV_UTF16_LittleEndian: order = QStringLiteral("UTF-16LE"); break;
        case UCNV_UTF32_BigEndian: order = QStringLiteral("UTF-32BE"); break;
        case UCNV_UTF32_LittleEndian: order = QStringLiteral("UTF-32LE"); break;
        default: return encode(text);
        }
    }
    // The text in that order without a mark, and the one mark in front.
    QByteArray out;
    for (const auto &m : kMarks) {
        if (order == QLatin1String(m.name))
            out = m.mark.toByteArray();
    }
    out += forName(order).encode(text);
    return out;
}

bool Charset::canEncode(const QString &text) const
{
    ConverterPtr c(openConverter(m_icuName));
    if (!c)
        return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    err = U_ZERO_ERROR;
    const int32_t need = ucnv_fromUChars(c.get(), nullptr, 0,
                                         reinterpret_cast<const UChar *>(text.utf16()),
                                         int32_t(text.size()), &err);
    Q_UNUSED(need);
    return err == U_BUFFER_OVERFLOW_ERROR || err == U_STRING_NOT_TERMINATED_WARNING
           || U_SUCCESS(err);
}

Charset::Decoder::Decoder(const Charset &cs)
    : m_conv(openConverter(cs.m_icuName))
    , m_utf8(cs.isUtf8())
{
    if (!m_conv) {
        m_conv = openConverter(QStringLiteral("ISO-8859-1"));
        m_utf8 = false;
    }
}

namespace {
// How many bytes at the end of a UTF-8 block start a character that the
// block does not finish (0 to 3).
qsizetype incompleteUtf8Tail(const char *p, qsizetype n)
{
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const unsigned char c = static_cast<unsigned char>(p[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back
        const qsizetype need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return back < need ? back : 0;
    }
    return 0;
}
} // namespace

Charset::Decoder::~Decoder()
{
    if (m_conv)
        ucnv_close(m_conv);
}

void Charset::Decoder::reset()
{
    if (m_conv)
        ucnv_resetToUnicode(m_conv);
    m_pendingStart = 0;
    m_pendingCount = 0;
    m_carry.clear();
}

void Charset::Decoder::decode(const char *data, qsizetype len, qint64 baseOffset, bool flush,
                              QString &out, std::vector<qint64> *offsets)
{
    if (!m_conv)
        return;
    if (m_utf8) {
        // UTF-8 never leaves bytes inside the converter: a character that a
        // block does not finish waits here for the next block, so every
        // offset ICU reports is one into the bytes handed to it this time.
        // (With bytes held inside, ICU's offsets go wrong after a malformed
        // byte.)
        const char *p = data;
        qsizetype n = len;
        qint64 base = baseOffset;
        if (!m_carry.isEmpty()) {
            m_joined = m_carry;
            m_joined.append(data, len);
            p = m_joined.constData();
            n = m_joined.size();
            base = baseOffset - m_carry.size();
        }
        const qsizetype tail = flush ? 0 : incompleteUtf8Tail(p, n);
        QByteArray nextCarry(p + n - tail, tail);
        m_utf8 = false; // decode the complete part through the general path
        decode(p, n - tail, base, true, out, offsets);
        m_utf8 = true;
        m_carry = nextCarry;
        return;
    }
    const char *src = data;
    const char *srcEnd = data + len;
    // The buffers live with the decoder: a large file is decoded in many calls.
    const size_t chunk = 64 * 1024 + 8;
    if (m_buf.size() < chunk)
        m_buf.resize(chunk);
    if (offsets && m_offs.size() < chunk)
        m_offs.resize(chunk);
    std::vector<UChar> &buf = m_buf;
    std::vector<int32_t> &offs = m_offs;
    // Bytes held over from the last block: ICU reports the characters they
    // start either as -1, or (its UTF-8 path) counts the held-over bytes as
    // if they stood in front of this block. The first unit tells which.
    qint64 heldOver = m_pendingCount;
    bool first = true;
    bool afterOverflow = false;
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        UChar *dst = buf.data();
        const char *srcBefore = src;
        ucnv_toUnicode(m_conv, &dst, buf.data() + buf.size(), &src, srcEnd,
                       offsets ? offs.data() : nullptr, flush, &err);
        const qsizetype produced = dst - buf.data();
        out.append(reinterpret_cast<const QChar *>(buf.data()), produced);
        if (offsets && produced > 0) {
            qint64 chunkBase = baseOffset + (srcBefore - data);
            if (first && heldOver > 0 && offs[0] >= 0)
                chunkBase -= heldOver;
            first = false;
            const size_t at = offsets->size();
            offsets->resize(at + size_t(produced));
            qint64 *o = offsets->data() + at;
            for (qsizetype i = 0; i < produced; ++i) {
                const int32_t off = offs[size_t(i)];
                if (off >= 0)
                    o[i] = chunkBase + off;
                else if (afterOverflow && at + size_t(i) > 0)
                    // Units that did not fit the buffer last round (the second
                    // half of a surrogate pair): the character the unit before began.
                    o[i] = (*offsets)[at + size_t(i) - 1];
                else
                    o[i] = m_pendingStart;
            }
        }
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            afterOverflow = true;
            continue;
        }
        break;
    }
    UErrorCode err = U_ZERO_ERROR;
    const int32_t pending = ucnv_toUCountPending(m_conv, &err);
    m_pendingCount = U_SUCCESS(err) && pending > 0 ? pending : 0;
    m_pendingStart = baseOffset + len - m_pendingCount;
}
