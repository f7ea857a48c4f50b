#include "webencoding.h"

#include "casekey.h"
#include "encodingindexes.h"

#include <algorithm>
#include <cstring>

namespace webencoding {

namespace idx = encodingindexes;

namespace {

// The multi-byte encodings done here, by the Standard's names.
const Encoding kMultiByte[] = {
    {Kind::Gb18030, "gb18030"},   {Kind::Gbk, "GBK"},          {Kind::Big5, "Big5"},
    {Kind::EucJp, "EUC-JP"},      {Kind::Iso2022Jp, "ISO-2022-JP"}, {Kind::ShiftJis, "Shift_JIS"},
    {Kind::EucKr, "EUC-KR"},      {Kind::Utf16Be, "UTF-16BE"}, {Kind::Utf16Le, "UTF-16LE"},
};

// The single-byte encodings, made once from their indexes.
const std::vector<Encoding> &singleByteEncodings()
{
    static const std::vector<Encoding> all = [] {
        std::vector<Encoding> v;
        for (int i = 0; i < idx::kSingleByteCount; ++i)
            v.push_back(Encoding{Kind::SingleByte, idx::kSingleByte[i].name, idx::kSingleByte[i].units});
        return v;
    }();
    return all;
}

constexpr int kEnd = -1;  // the byte at the end of the stream
constexpr int32_t kContinue = -1, kError = -2;

bool isAscii(int byte)
{
    return byte >= 0 && byte < 0x80;
}

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

template <typename T>
int32_t at(const T *table, int size, int pointer)
{
    if (pointer < 0 || pointer >= size)
        return 0;
    return int32_t(table[pointer]);
}

// gb18030's code point of a four-byte pointer; 0 for none.
int32_t gb18030RangesCodePoint(int32_t pointer)
{
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575)
        return 0;
    if (pointer == 7457)
        return 0xE7C7;
    const idx::Gb18030Range *begin = idx::kGb18030Ranges;
    const idx::Gb18030Range *end = begin + idx::kGb18030RangesSize;
    const auto *r = std::upper_bound(begin, end, uint32_t(pointer),
                                     [](uint32_t p, const idx::Gb18030Range &e) { return p < e.pointer; });
    if (r == begin)
        return 0;
    --r;
    return int32_t(r->codePoint + uint32_t(pointer) - r->pointer);
}

int32_t gb18030RangesPointer(int32_t codePoint)
{
    if (codePoint == 0xE7C7)
        return 7457;
    const idx::Gb18030Range *begin = idx::kGb18030Ranges;
    const idx::Gb18030Range *end = begin + idx::kGb18030RangesSize;
    const auto *r = std::upper_bound(begin, end, uint32_t(codePoint),
                                     [](uint32_t c, const idx::Gb18030Range &e) { return c < e.codePoint; });
    if (r == begin)
        return -1;
    --r;
    return int32_t(r->pointer + uint32_t(codePoint) - r->codePoint);
}

// ---------------------------------------------------------------------------
// From code points to pointers: each index's entries by code point, then
// pointer, made when first needed.

using Reverse = std::vector<uint64_t>;  // code point << 16 | pointer

template <typename T>
Reverse makeReverse(const T *table, int size, int skipFrom = 1, int skipTo = 0)
{
    Reverse r;
    r.reserve(size_t(size));
    for (int p = 0; p < size; ++p) {
        if (table[p] != 0 && (p < skipFrom || p > skipTo))
            r.push_back(uint64_t(table[p]) << 16 | uint64_t(p));
    }
    std::sort(r.begin(), r.end());
    return r;
}

// The first pointer of codePoint in the index (or the last); -1 for none.
int findPointer(const Reverse &r, uint32_t codePoint, bool last = false)
{
    const uint64_t key = uint64_t(codePoint) << 16;
    if (last) {
        auto it = std::upper_bound(r.begin(), r.end(), key | 0xFFFF);
        if (it == r.begin() || (*(it - 1) >> 16) != codePoint)
            return -1;
        return int(*(it - 1) & 0xFFFF);
    }
    auto it = std::lower_bound(r.begin(), r.end(), key);
    if (it == r.end() || (*it >> 16) != codePoint)
        return -1;
    return int(*it & 0xFFFF);
}

const Reverse &jis0208Reverse()
{
    static const Reverse r = makeReverse(idx::kJis0208, idx::kJis0208Size);
    return r;
}

// Shift_JIS passes over the NEC selection of the IBM extensions, which come
// again later in the index, so that the IBM ones are written.
const Reverse &shiftJisReverse()
{
    static const Reverse r = makeReverse(idx::kJis0208, idx::kJis0208Size, 8272, 8835);
    return r;
}

// Big5 writes no Hong Kong extension below leading byte 0xA1.
constexpr int kBig5Written = (0xA1 - 0x81) * 157;
const Reverse &big5Reverse()
{
    static const Reverse r = makeReverse(idx::kBig5, idx::kBig5Size, 0, kBig5Written - 1);
    return r;
}

const Reverse &eucKrReverse()
{
    static const Reverse r = makeReverse(idx::kEucKr, idx::kEucKrSize);
    return r;
}

const Reverse &gb18030Reverse()
{
    static const Reverse r = makeReverse(idx::kGb18030, idx::kGb18030Size);
    return r;
}

// ---------------------------------------------------------------------------
// Encoders.

enum IsoState : uint8_t { IsoAscii, IsoRoman, IsoKatakana, IsoLeadByte, IsoTrailByte, IsoEscapeStart, IsoEscape };

void append(QByteArray *out, std::initializer_list<int> bytes)
{
    if (out) {
        for (const int b : bytes)
            out->append(char(b));
    }
}

// The Standard's encoders, one code point at a time. ISO-2022-JP's starts
// in the state given. Each writes a code point only in bytes that its
// decoder reads back as that code point: where the Standard's encoders
// write U+00A5 and U+203E as 0x5C and 0x7E in Shift_JIS and EUC-JP (read
// back as "\" and "~") and U+2212 as U+FF0D's bytes in all three Japanese
// encodings, these have no bytes here. ISO-2022-JP's Roman state reads
// 0x5C and 0x7E as U+00A5 and U+203E, so it writes them there. The form
// of a URL's query is the Standard's encoder as it stands, which is what
// browsers send.
class Encoder {
public:
    explicit Encoder(const Encoding &e, uint8_t isoState = IsoAscii, Form form = Form::Page)
        : m_e(e), m_iso(isoState), m_url(form == Form::UrlQuery)
    {
    }

    // Writes c to out (when given); false when the encoding has no bytes
    // for it.
    bool put(char32_t c, QByteArray *out)
    {
        // (UTF-16 is written by encode() itself.)
        if (m_e.kind == Kind::Iso2022Jp)
            return putIso2022Jp(c, out);
        if (c < 0x80) {
            append(out, {int(c)});
            return true;
        }
        int pointer = -1;
        switch (m_e.kind) {
        case Kind::SingleByte:
            // The table holds U+FFFD where the index has no code point: no
            // byte is written for it.
            if (c == 0xFFFD)
                return false;
            for (int i = 0; i < 128; ++i) {
                if (m_e.high[i] == c) {
                    append(out, {0x80 + i});
                    return true;
                }
            }
            return false;
        case Kind::Gb18030:
        case Kind::Gbk: {
            const bool gbk = m_e.kind == Kind::Gbk;
            if (c == 0xE5E5)
                return false;
            if (gbk && c == 0x20AC) {
                append(out, {0x80});
                return true;
            }
            // Private-use code points whose bytes the index has given to
            // the characters that took their place: written as before.
            static const struct {
                char16_t codePoint;
                uint8_t lead, trail;
            } kMoved[] = {
                {0xE78D, 0xA6, 0xD9}, {0xE78E, 0xA6, 0xDA}, {0xE78F, 0xA6, 0xDB}, {0xE790, 0xA6, 0xDC},
                {0xE791, 0xA6, 0xDD}, {0xE792, 0xA6, 0xDE}, {0xE793, 0xA6, 0xDF}, {0xE794, 0xA6, 0xEC},
                {0xE795, 0xA6, 0xED}, {0xE796, 0xA6, 0xF3}, {0xE81E, 0xFE, 0x59}, {0xE826, 0xFE, 0x61},
                {0xE82B, 0xFE, 0x66}, {0xE82C, 0xFE, 0x67}, {0xE832, 0xFE, 0x6D}, {0xE843, 0xFE, 0x7E},
                {0xE854, 0xFE, 0x90}, {0xE864, 0xFE, 0xA0},
            };
            for (const auto &m : kMoved) {
                if (m.codePoint == c) {
                    append(out, {m.lead, m.trail});
                    return true;
                }
            }
            pointer = findPointer(gb18030Reverse(), c);
            if (pointer >= 0) {
                const int trail = pointer % 190;
                append(out, {pointer / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41)});
                return true;
            }
            // GBK has U+0080 to U+009F in four bytes only: as a reference
            // each would read as the windows-1252 character of its byte.
            if (gbk && (c > 0x9F || m_url))
                return false;
            pointer = gb18030RangesPointer(int32_t(c));
            if (pointer < 0)
                return false;
            append(out, {pointer / (10 * 126 * 10) + 0x81, pointer / (10 * 126) % 10 + 0x30,
                         pointer / 10 % 126 + 0x81, pointer % 10 + 0x30});
            return true;
        }
        case Kind::Big5: {
            const bool last = c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341 || c == 0x5345;
            pointer = findPointer(big5Reverse(), c, last);
            if (pointer < 0)
                return false;
            const int trail = pointer % 157;
            append(out, {pointer / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62)});
            return true;
        }
        case Kind::EucJp:
            if (m_url && (c == 0xA5 || c == 0x203E)) {
                append(out, {c == 0xA5 ? 0x5C : 0x7E});
                return true;
            }
            if (m_url && c == 0x2212)
                c = 0xFF0D;
            if (c >= 0xFF61 && c <= 0xFF9F) {
                append(out, {0x8E, int(c - 0xFF61 + 0xA1)});
                return true;
            }
            pointer = findPointer(jis0208Reverse(), c);
            if (pointer < 0 || pointer >= 94 * 94)
                return false;
            append(out, {pointer / 94 + 0xA1, pointer % 94 + 0xA1});
            return true;
        case Kind::ShiftJis: {
            if (c == 0x80 || (m_url && (c == 0xA5 || c == 0x203E))) {
                append(out, {c == 0x80 ? 0x80 : c == 0xA5 ? 0x5C : 0x7E});
                return true;
            }
            if (m_url && c == 0x2212)
                c = 0xFF0D;
            if (c >= 0xFF61 && c <= 0xFF9F) {
                append(out, {int(c - 0xFF61 + 0xA1)});
                return true;
            }
            pointer = findPointer(shiftJisReverse(), c);
            if (pointer < 0)
                return false;
            const int lead = pointer / 188, trail = pointer % 188;
            append(out, {lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41)});
            return true;
        }
        case Kind::EucKr:
            pointer = findPointer(eucKrReverse(), c);
            if (pointer < 0)
                return false;
            append(out, {pointer / 190 + 0x81, pointer % 190 + 0x41});
            return true;
        default:
            return false;
        }
    }

    // The code point that the reference written for c, which put() could
    // not write, names: ISO-2022-JP never writes its shift and escape codes
    // as themselves, not even in a reference.
    char32_t named(char32_t c) const
    {
        return m_e.kind == Kind::Iso2022Jp && (c == 0x0E || c == 0x0F || c == 0x1B) ? 0xFFFD : c;
    }

    // ISO-2022-JP's state after the last code point.
    uint8_t isoState() const { return m_iso; }
    // Whether this is the form of a URL's query.
    bool urlQuery() const { return m_url; }

    // Ends the text: ISO-2022-JP goes back to ASCII.
    void finish(QByteArray *out)
    {
        if (m_e.kind == Kind::Iso2022Jp && m_iso != IsoAscii) {
            m_iso = IsoAscii;
            append(out, {0x1B, 0x28, 0x42});
        }
    }

private:
    bool putIso2022Jp(char32_t c, QByteArray *out)
    {
        // A switch of the state writes its escape sequence, then takes the
        // code point again in the new state.
        for (;;) {
            if ((m_iso == IsoAscii || m_iso == IsoRoman) && (c == 0x0E || c == 0x0F || c == 0x1B))
                return false;
            if (m_iso == IsoAscii && c < 0x80) {
                append(out, {int(c)});
                return true;
            }
            if (m_iso == IsoRoman && ((c < 0x80 && c != 0x5C && c != 0x7E) || c == 0xA5 || c == 0x203E)) {
                append(out, {c == 0xA5 ? 0x5C : c == 0x203E ? 0x7E : int(c)});
                return true;
            }
            if (c < 0x80) {
                m_iso = IsoAscii;
                append(out, {0x1B, 0x28, 0x42});
                continue;
            }
            if (c == 0xA5 || c == 0x203E) {
                m_iso = IsoRoman;
                append(out, {0x1B, 0x28, 0x4A});
                continue;
            }
            if (m_url && c == 0x2212)
                c = 0xFF0D;
            // Half-width katakana, under their own escape as pages hold
            // them; a URL's encoder writes them full-width.
            if (m_url && c >= 0xFF61 && c <= 0xFF9F)
                c = idx::kIso2022JpKatakana[c - 0xFF61];
            if (c >= 0xFF61 && c <= 0xFF9F) {
                if (m_iso == IsoKatakana) {
                    append(out, {int(c - 0xFF61 + 0x21)});
                    return true;
                }
                m_iso = IsoKatakana;
                append(out, {0x1B, 0x28, 0x49});
                continue;
            }
            const int pointer = findPointer(jis0208Reverse(), c);
            if (pointer < 0 || pointer >= 94 * 94) {
                if (m_iso != IsoLeadByte)
                    return false;
                m_iso = IsoAscii;
                append(out, {0x1B, 0x28, 0x42});
                continue;
            }
            if (m_iso != IsoLeadByte) {
                m_iso = IsoLeadByte;  // the encoder's jis0208 state
                append(out, {0x1B, 0x24, 0x42});
                continue;
            }
            append(out, {pointer / 94 + 0x21, pointer % 94 + 0x21});
            return true;
        }
    }

    const Encoding &m_e;
    uint8_t m_iso = IsoAscii;
    bool m_url = false;
};

// Writes the text's code points with enc, each that the encoding lacks as
// "&#N;"; whether it lacked none.
bool put(Encoder &enc, QStringView text, QByteArray *out)
{
    const qsizetype n = text.size();
    bool all = true;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        if (enc.put(c, out))
            continue;
        all = false;
        if (!out)
            return false;
        const QByteArray n = QByteArray::number(uint(enc.named(c)));
        const QByteArray ref = enc.urlQuery() ? "%26%23" + n + "%3B" : "&#" + n + ';';
        for (const char r : ref)
            enc.put(char32_t(uchar(r)), out);
    }
    return all;
}

// Whether bytes start with an escape sequence that ISO-2022-JP's decoder
// takes: ESC ( B, ESC ( J, ESC ( I, ESC $ @ or ESC $ B.
bool startsWithEscape(QByteArrayView b)
{
    if (b.size() < 3 || b[0] != '\x1B')
        return false;
    return (b[1] == '(' && (b[2] == 'B' || b[2] == 'J' || b[2] == 'I'))
           || (b[1] == '$' && (b[2] == '@' || b[2] == 'B'));
}

// Feeds the decoder bytes in blocks, letting their text go.
void readThrough(Decoder &d, QByteArrayView bytes)
{
    constexpr qsizetype kBlock = 64 * 1024;
    QString text;
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        text.clear();
        d.decode(bytes.data() + at, std::min(kBlock, bytes.size() - at), at, false, text, nullptr);
    }
}

} // namespace

const Encoding *byName(QStringView name)
{
    for (const Encoding &e : kMultiByte) {
        if (casekey::same(name, QLatin1String(e.name)))
            return &e;
    }
    for (const Encoding &e : singleByteEncodings()) {
        if (casekey::same(name, QLatin1String(e.name)))
            return &e;
    }
    return nullptr;
}

void singleByteTable(const Encoding &e, char16_t (&table)[256])
{
    for (int b = 0; b < 0x80; ++b)
        table[b] = char16_t(b);
    for (int b = 0x80; b < 0x100; ++b)
        table[b] = e.high[b - 0x80];
}

bool encode(const Encoding &e, QStringView text, QByteArray *out, Form form)
{
    const qsizetype n = text.size();
    if (e.kind == Kind::Utf16Be || e.kind == Kind::Utf16Le) {
        // Every character has bytes: the units as they are, but for a lone
        // surrogate, which is U+FFFD.
        if (!out)
            return true;
        const bool big = e.kind == Kind::Utf16Be;
        const qsizetype at = out->size();
        out->resize(at + 2 * n);
        char *d = out->data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            char16_t u = text[i].unicode();
            if (QChar::isHighSurrogate(u) && i + 1 < n && text[i + 1].isLowSurrogate()) {
                // Both halves as they are.
            } else if (QChar::isLowSurrogate(u) && i > 0 && text[i - 1].isHighSurrogate()) {
                // The second half of a pair.
            } else if (QChar::isSurrogate(u)) {
                u = 0xFFFD;
            }
            *d++ = char(big ? u >> 8 : u & 0xFF);
            *d++ = char(big ? u & 0xFF : u >> 8);
        }
        return true;
    }
    Encoder enc(e, IsoAscii, form);
    const bool all = put(enc, text, out);
    enc.finish(out);
    return all;
}

bool encodeBetween(const Encoding &e, QStringView text, QByteArrayView before, QByteArrayView old,
                   QByteArrayView after, QByteArray *out, QByteArray *restore)
{
    if (e.kind != Kind::Iso2022Jp)
        return encode(e, text, out);
    Decoder d(e);
    readThrough(d, before);
    const uint8_t start = d.jisState();
    readThrough(d, old);
    const uint8_t end = d.jisState();
    Encoder enc(e, start);
    const bool all = put(enc, text, out);
    if (enc.isoState() != end && !startsWithEscape(after) && restore) {
        static const char *const kEscapes[] = {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$B"};
        restore->append(kEscapes[end]);
    }
    return all;
}

namespace {

// Whether bytes, read by d right after the bytes it has read, read
// otherwise than they do after a "<" (a tag's first character, which ends
// whatever character the bytes before leave unfinished): those bytes end
// inside a character or an escape sequence that the bytes written after
// them (then, and next after it) finish or go on with. Compared as both
// readings go, up to and with the "<" after next.
bool goesOn(const Encoding &e, const Decoder &d, QByteArrayView then, QByteArrayView next)
{
    if (d.betweenCharacters())
        return false;
    QByteArray lessThan;
    encode(e, u"<", &lessThan);
    Decoder together = d, apart = d;
    QString t, a;
    apart.decode(lessThan.constData(), lessThan.size(), 0, false, a, nullptr);
    // The U+FFFD and the bytes read again that the "<" leaves of them.
    if (!a.endsWith(u'<'))
        return true;
    a.chop(1);
    const auto read = [&](QByteArrayView bytes) {
        together.decode(bytes.data(), bytes.size(), 0, false, t, nullptr);
        apart.decode(bytes.data(), bytes.size(), 0, false, a, nullptr);
        const qsizetype both = std::min(t.size(), a.size());
        if (QStringView(t).first(both) != QStringView(a).first(both))
            return false;
        t.remove(0, both);
        a.remove(0, both);
        return true;
    };
    constexpr qsizetype kBlock = 4096;
    for (const QByteArrayView bytes : {then, next}) {
        for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
            if (!read(bytes.sliced(at, std::min(kBlock, bytes.size() - at))))
                return true;
        }
    }
    return !read(lessThan) || t != a || together.jisState() != apart.jisState();
}

} // namespace

bool encodeAround(const Encoding &e, QStringView head, const std::vector<QByteArrayView> &kept,
                  QStringView tail, QByteArrayView before, QByteArrayView old, QByteArrayView after,
                  QByteArray *out, QByteArray *restore, qsizetype *keptFrom, qsizetype *keptSize,
                  QStringView separator, const std::vector<bool> *apart)
{
    const qsizetype at = out->size();
    const auto marked = [apart](size_t i) { return apart && i < apart->size() && (*apart)[i]; };
    if (e.kind != Kind::Iso2022Jp) {
        bool all = encode(e, head, out);
        *keptFrom = out->size() - at;
        // The runs as they are written, read on: each starts right after a
        // tag, between characters.
        Decoder written(e);
        const bool reading = !separator.isEmpty() && e.kind != Kind::SingleByte;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (i > 0 && !separator.isEmpty() && (marked(i) || (reading && goesOn(e, written, {}, kept[i])))) {
                const qsizetype from = out->size();
                all = encode(e, separator, out) && all;
                if (reading)
                    readThrough(written, QByteArrayView(*out).sliced(from));
            }
            out->append(kept[i]);
            if (reading)
                readThrough(written, kept[i]);
        }
        *keptSize = out->size() - at - *keptFrom;
        return encode(e, tail, out) && all;
    }
    static const char *const kEscapes[] = {"\x1B(B", "\x1B(J", "\x1B(I", "\x1B$B"};
    constexpr qsizetype kEscapeSize = 3;
    // The states old is read in where each run starts and ends, and where
    // it ends; and the decoder where a run ends inside an escape sequence
    // or a character.
    Decoder d(e);
    readThrough(d, before);
    const uint8_t start = d.jisState();
    std::vector<std::pair<uint8_t, uint8_t>> states;
    states.reserve(kept.size());
    std::vector<std::pair<size_t, Decoder>> cut;
    qsizetype read = 0;
    for (const QByteArrayView run : kept) {
        const qsizetype from = run.data() - old.data();
        readThrough(d, old.sliced(read, from - read));
        const uint8_t first = d.jisState();
        readThrough(d, run);
        states.emplace_back(first, d.jisState());
        if (!d.betweenCharacters())
            cut.emplace_back(states.size() - 1, d);
        read = from + run.size();
    }
    readThrough(d, old.sliced(read));
    const uint8_t end = d.jisState();

    // Whether out ends with an escape sequence that the bytes written so
    // far put there.
    bool escapeLast = false;
    const auto putEscape = [&](QByteArrayView escape) {
        if (escapeLast)
            out->chop(kEscapeSize);
        out->append(escape);
        escapeLast = true;
    };
    // Bytes after those: an escape sequence that theirs would follow
    // directly goes.
    const auto putBytes = [&](QByteArrayView bytes) {
        if (escapeLast && startsWithEscape(bytes))
            out->chop(kEscapeSize);
        out->append(bytes);
        escapeLast = bytes.size() >= kEscapeSize && startsWithEscape(bytes.last(kEscapeSize));
    };
    Encoder enc(e, start);
    bool all = put(enc, head, out);
    uint8_t state = enc.isoState();
    *keptFrom = out->size() - at;
    auto nextCut = cut.cbegin();
    for (size_t i = 0; i < kept.size(); ++i) {
        const QByteArrayView run = kept[i];
        // The escape sequence the run needs in front of it, after the run
        // before as it ends.
        const auto escapeFor = [&] {
            return !startsWithEscape(run) && state != states[i].first ? QByteArrayView(kEscapes[states[i].first])
                                                                      : QByteArrayView();
        };
        // The decoder where the run before ends, when that is inside an
        // escape sequence or a character.
        const Decoder *cutBefore = nullptr;
        if (nextCut != cut.cend() && nextCut->first + 1 == i)
            cutBefore = &(nextCut++)->second;
        if (i > 0 && !separator.isEmpty() && (marked(i) || (cutBefore && goesOn(e, *cutBefore, escapeFor(), run)))) {
            // Written in the state the run before left.
            QByteArray bytes;
            Encoder separatorEnc(e, state);
            all = put(separatorEnc, separator, &bytes) && all;
            putBytes(bytes);
            state = separatorEnc.isoState();
        }
        if (const QByteArrayView escape = escapeFor(); !escape.isEmpty())
            putEscape(escape);
        putBytes(run);
        state = states[i].second;
    }
    QByteArray last;
    Encoder tailEnc(e, state);
    all = put(tailEnc, tail, &last) && all;
    if (escapeLast && startsWithEscape(last))
        out->chop(kEscapeSize);
    *keptSize = out->size() - at - *keptFrom;
    out->append(last);
    if (tailEnc.isoState() != end && !startsWithEscape(after) && restore)
        restore->append(kEscapes[end]);
    return all;
}

// ---------------------------------------------------------------------------
// Decoders.

// What a decoder makes of a byte: a code point (two for four of Big5's
// pointers), an error, or nothing yet; and the bytes it reads again, which
// are the last ones it read, in their order.
struct Decoder::Step {
    int32_t cp = kContinue;
    int32_t cp2 = 0;
    uint8_t againCount = 0;
    uint8_t again[3] = {};

    static Step code(int32_t c) { return c ? Step{c} : Step{kError}; }
    static Step error() { return Step{kError}; }
    // An error that reads bytes again.
    static Step error(std::initializer_list<int> bytes)
    {
        Step s{kError};
        for (int b : bytes)
            s.again[s.againCount++] = uint8_t(b);
        return s;
    }
    // An error that reads byte again when it is ASCII.
    static Step errorAgainIfAscii(int byte) { return isAscii(byte) ? error({byte}) : error(); }
};

struct Decoder::Sink {
    char16_t *u;
    qint64 *o;  // nullptr when no offsets are wanted

    void put(char16_t unit, qint64 offset)
    {
        *u++ = unit;
        if (o)
            *o++ = offset;
    }
    void put(int32_t codePoint, qint64 offset)
    {
        if (codePoint > 0xFFFF) {
            put(QChar::highSurrogate(char32_t(codePoint)), offset);
            put(QChar::lowSurrogate(char32_t(codePoint)), offset);
        } else {
            put(char16_t(codePoint), offset);
        }
    }
};

Decoder::Decoder(const Encoding &e)
    : m_enc(e)
{
}

void Decoder::reset()
{
    m_lead = m_second = m_third = 0;
    m_jis0212 = false;
    m_isoState = m_isoOutputState = IsoAscii;
    m_isoOutput = false;
    m_utf16Byte = -1;
    m_utf16Surrogate = 0;
    m_start = 0;
    m_againCount = 0;
    m_againAt = 0;
}

bool Decoder::betweenCharacters() const
{
    switch (m_enc.kind) {
    case Kind::SingleByte: return true;
    case Kind::Iso2022Jp: return idle<Kind::Iso2022Jp>();
    case Kind::Utf16Be:
    case Kind::Utf16Le: return idle<Kind::Utf16Le>();
    default: return idle<Kind::ShiftJis>();  // a leading byte, whatever the kind
    }
}

uint8_t Decoder::jisState() const
{
    if (m_isoState <= IsoLeadByte)
        return m_isoState;
    // A leading byte waits for its trailing one; an escape sequence begun
    // is left for the state it came in.
    return m_isoState == IsoTrailByte ? uint8_t(IsoLeadByte) : m_isoOutputState;
}

namespace {

// Big5's pointer of a leading and a trailing byte; -1 when the trailing
// byte can end no character.
int big5Pointer(int lead, int trail)
{
    if (inRange(trail, 0x40, 0x7E) || inRange(trail, 0xA1, 0xFE))
        return (lead - 0x81) * 157 + (trail - (trail < 0x7F ? 0x40 : 0x62));
    return -1;
}

// The code point of a leading and a trailing byte that make a character of
// the index; 0 for any other two bytes.
template <Kind K>
int32_t pair(int lead, int trail)
{
    if constexpr (K == Kind::ShiftJis) {
        if ((inRange(lead, 0x81, 0x9F) || inRange(lead, 0xE0, 0xFC))
            && (inRange(trail, 0x40, 0x7E) || inRange(trail, 0x80, 0xFC))) {
            const int pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
            // Windows' end-user-defined characters.
            if (inRange(pointer, 8836, 10715))
                return 0xE000 - 8836 + pointer;
            return at(idx::kJis0208, idx::kJis0208Size, pointer);
        }
    } else if constexpr (K == Kind::EucKr) {
        if (inRange(lead, 0x81, 0xFE) && inRange(trail, 0x41, 0xFE))
            return at(idx::kEucKr, idx::kEucKrSize, (lead - 0x81) * 190 + (trail - 0x41));
    } else if constexpr (K == Kind::Big5) {
        // Not the four pointers of two code points each, which the decoder
        // reads on its own.
        const int pointer = big5Pointer(lead, trail);
        if (inRange(lead, 0x81, 0xFE) && pointer != 1133 && pointer != 1135 && pointer != 1164 && pointer != 1166)
            return at(idx::kBig5, idx::kBig5Size, pointer);
    } else if constexpr (K == Kind::Gb18030 || K == Kind::Gbk) {
        if (inRange(lead, 0x81, 0xFE) && (inRange(trail, 0x40, 0x7E) || inRange(trail, 0x80, 0xFE)))
            return at(idx::kGb18030, idx::kGb18030Size, (lead - 0x81) * 190 + (trail - (trail < 0x7F ? 0x40 : 0x41)));
    } else if constexpr (K == Kind::EucJp) {
        if (inRange(lead, 0xA1, 0xFE) && inRange(trail, 0xA1, 0xFE))
            return at(idx::kJis0208, idx::kJis0208Size, (lead - 0xA1) * 94 + trail - 0xA1);
        if (lead == 0x8E && inRange(trail, 0xA1, 0xDF))
            return 0xFF61 - 0xA1 + trail;
    }
    return 0;
}

} // namespace

template <Kind K>
Decoder::Step Decoder::stepTwoBytes(int byte)
{
    if (byte == kEnd) {
        if (m_lead) {
            m_lead = 0;
            return Step::error();
        }
        return Step{};
    }
    if (m_lead) {
        const int leading = m_lead;
        m_lead = 0;
        if constexpr (K == Kind::Big5) {
            // Four pointers stand for a letter and a combining mark.
            switch (big5Pointer(leading, byte)) {
            case 1133: return Step{0x00CA, 0x0304};
            case 1135: return Step{0x00CA, 0x030C};
            case 1164: return Step{0x00EA, 0x0304};
            case 1166: return Step{0x00EA, 0x030C};
            default: break;
            }
        }
        if (const int32_t c = pair<K>(leading, byte))
            return Step{c};
        return Step::errorAgainIfAscii(byte);
    }
    if (isAscii(byte))
        return Step{byte};
    if constexpr (K == Kind::ShiftJis) {
        if (byte == 0x80)
            return Step{byte};
        if (inRange(byte, 0xA1, 0xDF))
            return Step{0xFF61 - 0xA1 + byte};
        if (inRange(byte, 0x81, 0x9F) || inRange(byte, 0xE0, 0xFC)) {
            m_lead = uint8_t(byte);
            return Step{};
        }
    } else if (inRange(byte, 0x81, 0xFE)) {
        m_lead = uint8_t(byte);
        return Step{};
    }
    return Step::error();
}

Decoder::Step Decoder::stepGb18030(int byte)
{
    if (byte == kEnd) {
        if (m_lead || m_second || m_third) {
            m_lead = m_second = m_third = 0;
            return Step::error();
        }
        return Step{};
    }
    if (m_third) {
        if (!inRange(byte, 0x30, 0x39)) {
            const Step s = Step::error({m_second, m_third, byte});
            m_lead = m_second = m_third = 0;
            return s;
        }
        const int32_t pointer = (m_lead - 0x81) * (10 * 126 * 10) + (m_second - 0x30) * (10 * 126)
                                + (m_third - 0x81) * 10 + byte - 0x30;
        m_lead = m_second = m_third = 0;
        return Step::code(gb18030RangesCodePoint(pointer));
    }
    if (m_second) {
        if (inRange(byte, 0x81, 0xFE)) {
            m_third = uint8_t(byte);
            return Step{};
        }
        const Step s = Step::error({m_second, byte});
        m_lead = m_second = 0;
        return s;
    }
    if (m_lead) {
        if (inRange(byte, 0x30, 0x39)) {
            m_second = uint8_t(byte);
            return Step{};
        }
        const int leading = m_lead;
        m_lead = 0;
        if (const int32_t c = pair<Kind::Gb18030>(leading, byte))
            return Step{c};
        return Step::errorAgainIfAscii(byte);
    }
    if (isAscii(byte))
        return Step{byte};
    if (byte == 0x80)
        return Step{0x20AC};
    if (inRange(byte, 0x81, 0xFE)) {
        m_lead = uint8_t(byte);
        return Step{};
    }
    return Step::error();
}

Decoder::Step Decoder::stepEucJp(int byte)
{
    if (byte == kEnd) {
        if (m_lead) {
            m_lead = 0;
            m_jis0212 = false;
            return Step::error();
        }
        return Step{};
    }
    if (m_lead == 0x8E && inRange(byte, 0xA1, 0xDF)) {
        m_lead = 0;
        return Step{0xFF61 - 0xA1 + byte};
    }
    if (m_lead == 0x8F && inRange(byte, 0xA1, 0xFE)) {
        m_jis0212 = true;
        m_lead = uint8_t(byte);
        return Step{};
    }
    if (m_lead) {
        const int leading = m_lead;
        m_lead = 0;
        int32_t c = 0;
        if (!m_jis0212)
            c = pair<Kind::EucJp>(leading, byte);
        else if (inRange(leading, 0xA1, 0xFE) && inRange(byte, 0xA1, 0xFE))
            c = at(idx::kJis0212, idx::kJis0212Size, (leading - 0xA1) * 94 + byte - 0xA1);
        m_jis0212 = false;
        if (c)
            return Step{c};
        return Step::errorAgainIfAscii(byte);
    }
    if (isAscii(byte))
        return Step{byte};
    if (byte == 0x8E || byte == 0x8F || inRange(byte, 0xA1, 0xFE)) {
        m_lead = uint8_t(byte);
        return Step{};
    }
    return Step::error();
}

Decoder::Step Decoder::stepIso2022Jp(int byte)
{
    switch (m_isoState) {
    case IsoAscii:
    case IsoRoman:
    case IsoKatakana:
    case IsoLeadByte:
        if (byte == 0x1B) {
            m_isoState = IsoEscapeStart;
            return Step{};
        }
        if (byte == kEnd)
            return Step{};
        m_isoOutput = false;
        if (m_isoState == IsoAscii) {
            if (isAscii(byte) && byte != 0x0E && byte != 0x0F)
                return Step{byte};
        } else if (m_isoState == IsoRoman) {
            if (byte == 0x5C)
                return Step{0xA5};
            if (byte == 0x7E)
                return Step{0x203E};
            if (isAscii(byte) && byte != 0x0E && byte != 0x0F)
                return Step{byte};
        } else if (m_isoState == IsoKatakana) {
            if (inRange(byte, 0x21, 0x5F))
                return Step{0xFF61 - 0x21 + byte};
        } else if (inRange(byte, 0x21, 0x7E)) {
            m_lead = uint8_t(byte);
            m_isoState = IsoTrailByte;
            return Step{};
        }
        return Step::error();
    case IsoTrailByte:
        m_isoState = IsoLeadByte;
        if (byte == 0x1B) {
            // The escape starts anew after the error: read again.
            return Step::error({byte});
        }
        if (inRange(byte, 0x21, 0x7E))
            return Step::code(at(idx::kJis0208, idx::kJis0208Size, (m_lead - 0x21) * 94 + byte - 0x21));
        return Step::error();
    case IsoEscapeStart:
        if (byte == 0x24 || byte == 0x28) {
            m_lead = uint8_t(byte);
            m_isoState = IsoEscape;
            return Step{};
        }
        m_isoOutput = false;
        m_isoState = m_isoOutputState;
        return byte == kEnd ? Step::error() : Step::error({byte});
    case IsoEscape: {
        const int leading = m_lead;
        m_lead = 0;
        int state = -1;
        if (leading == 0x28 && byte == 0x42)
            state = IsoAscii;
        else if (leading == 0x28 && byte == 0x4A)
            state = IsoRoman;
        else if (leading == 0x28 && byte == 0x49)
            state = IsoKatakana;
        else if (leading == 0x24 && (byte == 0x40 || byte == 0x42))
            state = IsoLeadByte;
        if (state >= 0) {
            m_isoState = m_isoOutputState = uint8_t(state);
            const bool output = m_isoOutput;
            m_isoOutput = true;
            return output ? Step::error() : Step{};
        }
        m_isoOutput = false;
        m_isoState = m_isoOutputState;
        return byte == kEnd ? Step::error({leading}) : Step::error({leading, byte});
    }
    }
    return Step::error();
}

Decoder::Step Decoder::stepUtf16(int byte, bool bigEndian)
{
    if (byte == kEnd) {
        if (m_utf16Byte >= 0 || m_utf16Surrogate) {
            m_utf16Byte = -1;
            m_utf16Surrogate = 0;
            return Step::error();
        }
        return Step{};
    }
    if (m_utf16Byte < 0) {
        m_utf16Byte = byte;
        return Step{};
    }
    const char16_t unit = bigEndian ? char16_t(m_utf16Byte << 8 | byte) : char16_t(byte << 8 | m_utf16Byte);
    m_utf16Byte = -1;
    if (m_utf16Surrogate) {
        const char16_t lead = m_utf16Surrogate;
        m_utf16Surrogate = 0;
        if (QChar::isLowSurrogate(unit))
            return Step{int32_t(QChar::surrogateToUcs4(lead, unit))};
        // The unit is read again, on its own.
        return bigEndian ? Step::error({unit >> 8, unit & 0xFF}) : Step::error({unit & 0xFF, unit >> 8});
    }
    if (QChar::isHighSurrogate(unit)) {
        m_utf16Surrogate = unit;
        return Step{};
    }
    if (QChar::isLowSurrogate(unit))
        return Step::error();
    return Step{unit};
}

template <Kind K>
bool Decoder::idle() const
{
    if constexpr (K == Kind::Iso2022Jp)
        return m_isoState <= IsoLeadByte;
    else if constexpr (K == Kind::Utf16Be || K == Kind::Utf16Le)
        return m_utf16Byte < 0 && !m_utf16Surrogate;
    else
        return m_lead == 0;
}

template <Kind K>
Decoder::Step Decoder::step(int byte)
{
    if constexpr (K == Kind::Gb18030 || K == Kind::Gbk)
        return stepGb18030(byte);
    else if constexpr (K == Kind::EucJp)
        return stepEucJp(byte);
    else if constexpr (K == Kind::Iso2022Jp)
        return stepIso2022Jp(byte);
    else if constexpr (K == Kind::Utf16Be || K == Kind::Utf16Le)
        return stepUtf16(byte, K == Kind::Utf16Be);
    else
        return stepTwoBytes<K>(byte);
}

template <Kind K>
void Decoder::run(const uint8_t *p, const uint8_t *end, qint64 pos, bool flush, Sink &s)
{
    constexpr bool asciiRuns = K != Kind::Utf16Be && K != Kind::Utf16Le;
    constexpr bool pairs = asciiRuns && K != Kind::Iso2022Jp;
    for (;;) {
        int byte;
        qint64 offset;
        if (m_againCount > 0) {
            byte = m_again[0];
            offset = m_againAt++;
            --m_againCount;
            std::memmove(m_again, m_again + 1, size_t(m_againCount));
        } else if (p < end) {
            if constexpr (asciiRuns) {
                // Between characters, ASCII bytes stand for themselves, and
                // two bytes of a character of the index for it.
                if (idle<K>() && (K != Kind::Iso2022Jp || m_isoState == IsoAscii)) {
                    const uint8_t *const from = p;
                    while (p < end) {
                        const uint8_t b = *p;
                        if (b < 0x80) {
                            if (K == Kind::Iso2022Jp && (b == 0x0E || b == 0x0F || b == 0x1B))
                                break;
                            s.put(char16_t(b), pos);
                            ++p;
                            ++pos;
                            continue;
                        }
                        if constexpr (pairs) {
                            if (end - p >= 2) {
                                if (const int32_t c = pair<K>(b, p[1])) {
                                    s.put(c, pos);
                                    p += 2;
                                    pos += 2;
                                    continue;
                                }
                            }
                        }
                        break;
                    }
                    if (K == Kind::Iso2022Jp && p > from)
                        m_isoOutput = false;
                    if (p == end)
                        continue;
                }
            } else {
                // Between characters, two bytes of a unit that is no
                // surrogate stand for that unit.
                if (idle<K>()) {
                    while (end - p >= 2) {
                        const char16_t u = K == Kind::Utf16Be ? char16_t(p[0] << 8 | p[1])
                                                              : char16_t(p[1] << 8 | p[0]);
                        if (QChar::isSurrogate(u))
                            break;
                        s.put(u, pos);
                        p += 2;
                        pos += 2;
                    }
                    if (p == end)
                        continue;
                }
            }
            byte = *p++;
            offset = pos++;
        } else if (flush) {
            byte = kEnd;
            offset = pos;
        } else {
            break;
        }
        if (idle<K>())
            m_start = offset;
        const Step r = step<K>(byte);
        if (r.cp == kContinue) {
            if (byte == kEnd)
                break;
            continue;
        }
        if (r.cp == kError) {
            s.put(char16_t(0xFFFD), m_start);
        } else {
            s.put(r.cp, m_start);
            if (r.cp2)
                s.put(r.cp2, m_start);
        }
        if (r.againCount > 0) {
            // The last bytes read, before those still to be read again.
            uint8_t again[sizeof m_again];
            std::memcpy(again, r.again, r.againCount);
            std::memcpy(again + r.againCount, m_again, size_t(m_againCount));
            m_againCount += r.againCount;
            std::memcpy(m_again, again, size_t(m_againCount));
            m_againAt = (byte == kEnd ? offset : offset + 1) - r.againCount;
        }
    }
}

void Decoder::decode(const char *data, qsizetype len, qint64 baseOffset, bool flush, QString &out,
                     std::vector<qint64> *offsets)
{
    // Every unit takes a byte of its own (a character of two units, two or
    // four), but for the few bytes a block leaves to the next: room enough.
    const qsizetype room = len + 16;
    const qsizetype outAt = out.size();
    out.resize(outAt + room);
    const size_t offsetsAt = offsets ? offsets->size() : 0;
    if (offsets)
        offsets->resize(offsetsAt + size_t(room));
    Sink s{reinterpret_cast<char16_t *>(out.data()) + outAt, offsets ? offsets->data() + offsetsAt : nullptr};
    char16_t *const first = s.u;
    const auto *p = reinterpret_cast<const uint8_t *>(data);
    const uint8_t *end = p + len;
    switch (m_enc.kind) {
    case Kind::SingleByte:
        for (const uint8_t *q = p; q < end; ++q)
            s.put(*q < 0x80 ? char16_t(*q) : m_enc.high[*q - 0x80], baseOffset + (q - p));
        break;
    case Kind::Gb18030: run<Kind::Gb18030>(p, end, baseOffset, flush, s); break;
    case Kind::Gbk: run<Kind::Gbk>(p, end, baseOffset, flush, s); break;
    case Kind::Big5: run<Kind::Big5>(p, end, baseOffset, flush, s); break;
    case Kind::EucJp: run<Kind::EucJp>(p, end, baseOffset, flush, s); break;
    case Kind::Iso2022Jp: run<Kind::Iso2022Jp>(p, end, baseOffset, flush, s); break;
    case Kind::ShiftJis: run<Kind::ShiftJis>(p, end, baseOffset, flush, s); break;
    case Kind::EucKr: run<Kind::EucKr>(p, end, baseOffset, flush, s); break;
    case Kind::Utf16Be: run<Kind::Utf16Be>(p, end, baseOffset, flush, s); break;
    case Kind::Utf16Le: run<Kind::Utf16Le>(p, end, baseOffset, flush, s); break;
    }
    const qsizetype produced = s.u - first;
    Q_ASSERT(produced <= room);
    out.resize(outAt + produced);
    if (offsets)
        offsets->resize(offsetsAt + size_t(produced));
}

} // namespace webencoding
