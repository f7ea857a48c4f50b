#include "charset.h"

#include "casekey.h"
#include "webencoding.h"

#include <algorithm>
#include <cstring>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QHash>

namespace {

// What a charset label stands for: the encoding of the Encoding Standard
// that reads and writes it, by the Standard's name (or ISO-8859-1, which the
// Standard has not), nullptr for one left to ICU by the label itself; and
// whether a page can declare it; whether it is a label of UTF-16.
struct LabelTarget {
    const char *encoding;
    bool declares;
    bool utf16;
};

// The labels browsers know (the Encoding Standard's table), by the encoding
// each stands for.
const struct {
    const char *encoding;
    bool declares;
    const char *labels;  // blank-separated
    bool utf16 = false;
} kLabelTable[] = {
    {"UTF-8", true, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", true, "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", true, "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", true, "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", true, "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", true,
     "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", true,
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
     "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", true,
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
     "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    // ISO-8859-8-I differs from ISO-8859-8 only in the direction of its text.
    {"ISO-8859-8", true,
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
     "iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", true, "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", true, "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", true, "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", true, "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", true, "iso-8859-16"},
    {"KOI8-R", true, "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", true, "koi8-ru koi8-u"},
    {"macintosh", true, "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", true, "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", true, "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", true, "cp1251 windows-1251 x-cp1251"},
    // Browsers read the iso-8859-1 labels as windows-1252 too; we keep
    // ISO-8859-1 for them, in which every byte reads and writes as itself.
    // x-user-defined declares windows-1252 in a page.
    {"windows-1252", true, "ansi_x3.4-1968 ascii cp1252 us-ascii windows-1252 x-cp1252 x-user-defined"},
    {"ISO-8859-1", true,
     "cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 "
     "latin1"},
    {"windows-1253", true, "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", true,
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {"windows-1255", true, "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", true, "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", true, "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", true, "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", true, "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", true, "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", true, "gb18030"},
    {"Big5", true, "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", true, "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", true, "csiso2022jp iso-2022-jp"},
    {"Shift_JIS", true, "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR", true,
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
     "windows-949"},
    // Labels that declare nothing a page can be read in: UTF-16 (a page
    // that declares it could be read as ASCII, so it is not in it) and the
    // replacement encoding (browsers show such a page as one U+FFFD). The
    // names of a byte order read and write as UTF-16 does in that order;
    // those that leave the order to a byte-order mark read and write the
    // mark through ICU, as do the replacement labels, by their own names.
    {"UTF-16BE", false, "unicodefffe utf-16be", true},
    {"UTF-16LE", false, "unicodefeff utf-16le", true},
    {nullptr, false, "csunicode iso-10646-ucs-2 ucs-2 unicode utf-16", true},
    {nullptr, false, "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
};

const QHash<QString, LabelTarget> &labels()
{
    static const QHash<QString, LabelTarget> table = [] {
        QHash<QString, LabelTarget> t;
        for (const auto &e : kLabelTable) {
            for (const QString &l : QString::fromLatin1(e.labels).split(u' ', Qt::SkipEmptyParts))
                t.insert(l, LabelTarget{e.encoding, e.declares, e.utf16});
        }
        return t;
    }();
    return table;
}

// The entry of a label, as browsers look it up: without the ASCII blanks
// around it, ASCII letters in any case. nullptr for a name not in the table.
const LabelTarget *findLabel(QStringView label)
{
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    };
    while (!label.isEmpty() && blank(label.front()))
        label = label.sliced(1);
    while (!label.isEmpty() && blank(label.back()))
        label.chop(1);
    if (label.isEmpty() || label.size() > 32)
        return nullptr;
    const auto &t = labels();
    const auto it = t.constFind(casekey::toLower(label));
    return it == t.constEnd() ? nullptr : &it.value();
}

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
    const LabelTarget *t = findLabel(name);
    if (t && t->encoding) {
        cs.m_web = webencoding::byName(QString::fromLatin1(t->encoding));
        if (cs.m_web) {
            cs.m_known = true;
            return cs;
        }
        // UTF-8 and ISO-8859-1.
        const QString icu = QString::fromLatin1(t->encoding);
        if (ConverterPtr c(openConverter(icu)); c) {
            cs.m_known = true;
            cs.m_icuName = icu;
        } else {
            cs.m_icuName = QStringLiteral("ISO-8859-1");
        }
        return cs;
    }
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

bool Charset::declaresPageCharset(QStringView label)
{
    const LabelTarget *t = findLabel(label);
    return t && t->declares;
}

bool Charset::namesUtf16(QStringView label)
{
    const LabelTarget *t = findLabel(label);
    return t && t->utf16;
}

bool Charset::sameCharset(const QString &a, const QString &b)
{
    const Charset x = forName(a);
    const Charset y = forName(b);
    return x.m_known == y.m_known
           && (x.m_known ? x.canonicalName() == y.canonicalName()
                         : x.m_name.trimmed().compare(y.m_name.trimmed(), Qt::CaseInsensitive) == 0);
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
    if (m_web)
        return QString::fromLatin1(m_web->name);
    ConverterPtr c(openConverter(m_icuName));
    if (!c)
        return m_icuName;
    UErrorCode err = U_ZERO_ERROR;
    const char *n = ucnv_getName(c.get(), &err);
    return U_SUCCESS(err) ? QString::fromLatin1(n) : m_icuName;
}

bool Charset::isUtf8() const
{
    if (m_web)
        return false;
    ConverterPtr c(openConverter(m_icuName));
    return c && ucnv_getType(c.get()) == UCNV_UTF8;
}

bool Charset::isUtf16Or32() const
{
    if (m_web)
        return m_web->kind == webencoding::Kind::Utf16Be || m_web->kind == webencoding::Kind::Utf16Le;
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
    if (m_web)
        return isUtf16Or32() ? 2 : 1;
    ConverterPtr c(openConverter(m_icuName));
    return c ? qMax(1, int(ucnv_getMinCharSize(c.get()))) : 1;
}

bool Charset::singleByteTable(char16_t (&table)[256]) const
{
    if (m_web) {
        if (m_web->kind != webencoding::Kind::SingleByte)
            return false;
        webencoding::singleByteTable(*m_web, table);
        return true;
    }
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
    if (m_web) {
        QByteArray out;
        out.reserve(text.size() + 16);
        webencoding::encode(*m_web, text, &out);
        return out;
    }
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

QByteArray Charset::encodeBetween(const QString &text, QByteArrayView before, QByteArrayView old,
                                  QByteArrayView after, QByteArray *restore) const
{
    if (restore)
        restore->clear();
    if (!m_web)
        return encode(text);
    QByteArray out;
    out.reserve(text.size() + 16);
    webencoding::encodeBetween(*m_web, text, before, old, after, &out, restore);
    return out;
}

namespace {

// UTF-8: whether bytes a end inside a character that b, written right
// after them, goes on with (a tag's "<" there ended it).
bool utf8GoesOn(QByteArrayView a, QByteArrayView b)
{
    if (b.isEmpty())
        return false;
    // The character a ends in starts at its last byte that is no
    // continuation byte, one of its last four.
    qsizetype lead = a.size();
    while (lead > 0 && a.size() - lead < 3 && (uchar(a[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0 || uchar(a[--lead]) < 0xC0)
        return false;
    Charset::Utf8Check check;
    const qsizetype n = a.size() - lead;
    if (check.feed(a.data() + lead, n) != n)
        return false;
    if (Charset::Utf8Check whole = check; whole.finish())
        return false;
    return check.feed(b.data(), 1) == 1;
}

} // namespace

QByteArray Charset::encodeAround(const QString &head, const std::vector<QByteArrayView> &kept, const QString &tail,
                                  QByteArrayView before, QByteArrayView old, QByteArrayView after,
                                  QByteArray *restore, std::pair<qsizetype, qsizetype> *keptAt,
                                  QStringView separator, const std::vector<bool> *apart) const
{
    if (restore)
        restore->clear();
    QByteArray out;
    qsizetype from = 0, size = 0;
    if (m_web) {
        out.reserve(head.size() + tail.size() + 16);
        webencoding::encodeAround(*m_web, head, kept, tail, before, old, after, &out, restore, &from, &size,
                                  separator, apart);
    } else {
        // Of ICU's charsets only UTF-8 has characters of more than one
        // unit that runs of whole units could cut.
        const bool utf8 = isUtf8();
        out = encode(head);
        from = out.size();
        for (size_t i = 0; i < kept.size(); ++i) {
            if (i > 0 && !separator.isEmpty()
                && ((apart && i < apart->size() && (*apart)[i]) || (utf8 && utf8GoesOn(kept[i - 1], kept[i]))))
                out.append(encode(separator.toString()));
            out.append(kept[i]);
        }
        size = out.size() - from;
        out.append(encode(tail));
    }
    if (keptAt)
        *keptAt = {from, size};
    return out;
}

QByteArray Charset::encodeFile(const QString &text) const
{
    if (!isUtf16Or32())
        return encode(text);
    // The byte order the text is written in. "UTF-16" and "UTF-32" write a
    // mark of their own, which tells it; the others say it in their name
    // or their type.
    QString order;
    if (m_web) {
        order = QString::fromLatin1(m_web->name);
    } else {
        order = fromByteOrderMark(encode(QStringLiteral("<")));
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

QByteArray Charset::encodeUrlQuery(const QString &text) const
{
    QByteArray out;
    if (m_web) {
        out.reserve(text.size() + 16);
        webencoding::encode(*m_web, text, &out, webencoding::Form::UrlQuery);
        return out;
    }
    if (canEncode(text))
        return encode(text);
    // One code point at a time: ICU writes its references in another form.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            units = 2;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        const QString one = units == 2 ? text.sliced(i, 2) : QString(QChar(char16_t(c)));
        if (canEncode(one))
            out += encode(one);
        else
            out += "%26%23" + QByteArray::number(uint(c)) + "%3B";
        i += units - 1;
    }
    return out;
}

bool Charset::canEncode(const QString &text) const
{
    if (m_web)
        return webencoding::encode(*m_web, text, nullptr);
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
{
    if (cs.m_web) {
        m_web = std::make_unique<webencoding::Decoder>(*cs.m_web);
        return;
    }
    m_conv = openConverter(cs.m_icuName);
    m_utf8 = cs.isUtf8();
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
    if (m_web)
        m_web->reset();
    if (m_conv)
        ucnv_resetToUnicode(m_conv);
    m_pendingStart = 0;
    m_pendingCount = 0;
    m_carry.clear();
}

void Charset::Decoder::decode(const char *data, qsizetype len, qint64 baseOffset, bool flush,
                              QString &out, std::vector<qint64> *offsets)
{
    if (m_web) {
        m_web->decode(data, len, baseOffset, flush, out, offsets);
        return;
    }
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

qsizetype Charset::Utf8Check::feed(const char *data, qsizetype len)
{
    if (!m_valid)
        return 0;
    const auto *begin = reinterpret_cast<const unsigned char *>(data);
    const auto *end = begin + len;
    const auto *p = begin;
    const auto fault = [&](const unsigned char *at) {
        m_valid = false;
        return qsizetype(std::max<qsizetype>(0, at - begin - m_have));
    };
    while (p < end) {
        if (m_need == 0) {
            // ASCII runs, eight bytes at a time.
            while (end - p >= 8) {
                quint64 word;
                memcpy(&word, p, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            if (p == end)
                break;
            const unsigned b = *p;
            if (b < 0x80) {
                ++p;
                continue;
            }
            m_nonAscii = true;
            m_lo = 0x80;
            m_hi = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2;
                if (b == 0xE0)
                    m_lo = 0xA0;  // no overlong form
                else if (b == 0xED)
                    m_hi = 0x9F;  // no surrogate
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3;
                if (b == 0xF0)
                    m_lo = 0x90;
                else if (b == 0xF4)
                    m_hi = 0x8F;  // nothing beyond U+10FFFF
            } else {
                return fault(p);
            }
            m_have = 1;
            ++p;
        } else {
            const unsigned b = *p;
            if (b < m_lo || b > m_hi)
                return fault(p);
            m_lo = 0x80;
            m_hi = 0xBF;
            ++p;
            if (--m_need == 0)
                m_have = 0;
            else
                ++m_have;
        }
    }
    return len;
}

bool Charset::Utf8Check::finish()
{
    if (m_need != 0)
        m_valid = false;
    return m_valid;
}
