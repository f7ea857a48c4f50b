#pragma once
// The encodings of the WHATWG Encoding Standard, other than UTF-8, read and
// written exactly as the Standard's decoders and encoders read and write
// them, over its index tables (encodingindexes.h). Charset does the rest:
// labels, byte-order marks, the charsets outside the Standard.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace webencoding {

enum class Kind : uint8_t {
    SingleByte,
    Gb18030,
    Gbk,  // gb18030's decoder; an encoder that writes no four-byte sequences
    Big5,
    EucJp,
    Iso2022Jp,
    ShiftJis,
    EucKr,
    Utf16Be,
    Utf16Le,
};

struct Encoding {
    Kind kind;
    const char *name;                // the Standard's name: "Shift_JIS", "windows-1252", ...
    const char16_t *high = nullptr;  // single-byte: the units of bytes 0x80 to 0xFF
};

// The encoding of one of the Standard's names (ASCII letters in any case);
// nullptr for UTF-8, replacement and any other name.
const Encoding *byName(QStringView name);

// A single-byte encoding's unit for each byte value, U+FFFD for a byte its
// index has no code point for.
void singleByteTable(const Encoding &e, char16_t (&table)[256]);

// What encode() writes: a page's text, or a URL's query as a browser
// sends it from a page in the encoding.
enum class Form : uint8_t { Page, UrlQuery };

// Appends text in the encoding to out, when given, writing each character
// the encoding has no bytes for as "&#N;" (N its code point in decimal), as
// the encoder does for a form. A lone surrogate is U+FFFD. Returns whether
// every character had bytes of its own. Three ways differ from the
// encoders of forms, so that a page holds what it was read as: GBK writes
// U+0080 to U+009F in gb18030's four bytes (no reference names them:
// "&#128;" reads as the euro sign); ISO-2022-JP writes half-width katakana
// under ESC ( I, not as full-width ones; and a character goes in bytes
// only when they read back as that character: U+00A5 and U+203E in
// Shift_JIS and EUC-JP (written 0x5C and 0x7E by the form's encoder, read
// back as "\" and "~") and U+2212 in the three Japanese encodings (written
// as U+FF0D's bytes) become references. The form UrlQuery writes what the
// Standard's encoder writes, none of these three ways, and each character
// it has no bytes for as "%26%23N%3B", as browsers send a URL's query.
bool encode(const Encoding &e, QStringView text, QByteArray *out, Form form = Form::Page);

// As encode(), for text that takes the place of the bytes old between the
// bytes before and after in a file. ISO-2022-JP, whose bytes mean what the
// escape sequences before them say, starts in the state its decoder is in
// after before, and appends to restore the escape sequence back to the
// state old left the decoder in, so that after reads as it did: none when
// the text ends in that state, or when after starts with an escape
// sequence (two side by side read as U+FFFD). Other encodings write what
// encode() writes and nothing to restore.
bool encodeBetween(const Encoding &e, QStringView text, QByteArrayView before, QByteArrayView old,
                   QByteArrayView after, QByteArray *out, QByteArray *restore);

// As encodeBetween(), for head, then runs of old's bytes written as they
// stand (kept: views into old, in its order), then tail, each run to read
// as it read in old. In ISO-2022-JP a run is read in the state it started
// in there: the escape sequence to that state goes in front of it where
// the bytes before it leave another and it does not start with one of its
// own, and an escape sequence at the end of the bytes before it that
// another would follow directly (the run's own, or the one written for it)
// is left out, as it sets a state nothing is read in and two side by side
// read as U+FFFD. separator (when not empty) is written, encoded where it
// stands, in front of each run that apart marks and each run whose bytes
// (with the escape sequence written for it) would finish or go on with a
// character or an escape sequence that the run before leaves unfinished:
// read so, they would not read as they did with old's bytes between them.
// *keptFrom and *keptSize receive where the runs, their separators and the
// escape sequences written for them lie in what is appended to out.
bool encodeAround(const Encoding &e, QStringView head, const std::vector<QByteArrayView> &kept,
                  QStringView tail, QByteArrayView before, QByteArrayView old, QByteArrayView after,
                  QByteArray *out, QByteArray *restore, qsizetype *keptFrom, qsizetype *keptSize,
                  QStringView separator = {}, const std::vector<bool> *apart = nullptr);

// The Standard's decoder, fed the bytes of a stream in blocks. Each UTF-16
// unit it appends comes with the offset where the bytes of its character
// start; a U+FFFD for bytes that are not a character, with the offset of the
// first of them. A byte that the Standard reads again (an ASCII byte after a
// bad leading byte, the bytes after a bad escape) is read again, whichever
// block it came in.
class Decoder {
public:
    explicit Decoder(const Encoding &e);
    void decode(const char *data, qsizetype len, qint64 baseOffset, bool flush, QString &out,
                std::vector<qint64> *offsets);
    void reset();
    // ISO-2022-JP: the state the next byte is read in (0 ASCII, 1 Roman,
    // 2 half-width katakana, 3 JIS X 0208), the one the decoder goes on in
    // when the bytes so far leave an escape or a character unfinished.
    uint8_t jisState() const;
    // Whether the bytes so far end between characters: they leave no
    // character and no escape sequence unfinished.
    bool betweenCharacters() const;

private:
    struct Step;
    struct Sink;
    template <Kind K> void run(const uint8_t *p, const uint8_t *end, qint64 pos, bool flush, Sink &s);
    template <Kind K> bool idle() const;
    template <Kind K> Step step(int byte);
    template <Kind K> Step stepTwoBytes(int byte);  // Big5, Shift_JIS, EUC-KR
    Step stepGb18030(int byte);
    Step stepEucJp(int byte);
    Step stepIso2022Jp(int byte);
    Step stepUtf16(int byte, bool bigEndian);

    const Encoding &m_enc;
    // The decoder's state, as the Standard names it.
    uint8_t m_lead = 0;  // the leading byte; gb18030's first; ISO-2022-JP's leading
    uint8_t m_second = 0, m_third = 0;  // gb18030
    bool m_jis0212 = false;             // EUC-JP
    uint8_t m_isoState = 0, m_isoOutputState = 0;  // ISO-2022-JP
    bool m_isoOutput = false;
    int m_utf16Byte = -1;           // the first byte of a UTF-16 unit, -1 for none
    char16_t m_utf16Surrogate = 0;  // a leading surrogate waiting for its trail
    // Where the bytes of the character in progress start.
    qint64 m_start = 0;
    // Bytes to be read again, and the offset of the first.
    uint8_t m_again[4] = {};
    int m_againCount = 0;
    qint64 m_againAt = 0;
};

} // namespace webencoding
