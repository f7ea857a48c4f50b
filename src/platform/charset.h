#pragma once
// Text encodings by Internet charset name.
//
// A name is first taken as browsers take a page's charset label (the
// Encoding Standard's table of labels): "euc-kr" is Windows' wider Korean
// charset, "gb2312" is GBK, "big5" is Big5 with the Hong Kong extensions,
// "us-ascii" is windows-1252, and so on. The iso-8859-1 labels stay
// ISO-8859-1, so that every byte is kept. Every other encoding of the
// Standard (its single-byte ones, gb18030 and GBK, Big5, EUC-JP,
// ISO-2022-JP, Shift_JIS, EUC-KR, UTF-16BE and UTF-16LE) is read and
// written by the Standard's own decoder and encoder over its index tables
// (webencoding.h), exactly as browsers read and write it: a sequence that
// is no character reads as one U+FFFD, and an ASCII byte after a bad
// leading byte as itself; the encoders write only what browsers write (GBK
// no four-byte sequence, Big5 no Hong Kong extension below leading byte
// 0xA1, EUC-JP and ISO-2022-JP no JIS X 0212), but for what a page holds
// that no form's encoder writes: GBK writes U+0080 to U+009F in four bytes
// (no character reference names them), ISO-2022-JP half-width katakana
// under ESC ( I; and what the form's encoders write in bytes that read
// back as another character (U+00A5 and U+203E as 0x5C and 0x7E in
// Shift_JIS and EUC-JP, U+2212 as U+FF0D in the Japanese encodings) is
// written as a reference. UTF-8 and ISO-8859-1, and any name outside the
// table (UTF-32, the names that leave UTF-16's byte order to a mark, ICU's
// names typed in the preferences), are ICU's. An unknown name reads and
// writes as ISO-8859-1 but keeps its name, so a page that names an odd
// charset keeps that name in what we write back. Encoding never loses
// text: characters the charset lacks become numeric character references
// ("&#8364;"), as browsers write them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

struct UConverter;
namespace webencoding {
struct Encoding;
class Decoder;
}

class Charset {
public:
    // A charset by its Internet name ("utf-8", "windows-1252", "shift_jis", ...).
    static Charset forName(const QString &name);
    static Charset utf8() { return forName(QStringLiteral("utf-8")); }
    static Charset latin1() { return forName(QStringLiteral("iso-8859-1")); }
    // The charset that a byte-order mark at the start of head names: "UTF-8",
    // "UTF-16LE", "UTF-16BE", "UTF-32LE" or "UTF-32BE"; empty when head starts
    // with none. The names carry the byte order, so text encoded in them
    // gets no mark of its own and can be put anywhere in such a file. FF FE
    // 00 00 is taken for UTF-32LE: as UTF-16LE it would be a mark followed by
    // a NUL, which no page starts with.
    static QString fromByteOrderMark(QByteArrayView head);
    // Whether label, found in a page's META tag or XML declaration, declares
    // a charset the page can be read in: a label browsers know, of a charset
    // whose bytes are ASCII's. Labels of UTF-16 (a page that declares it
    // could be read as ASCII, so it is not in it), of the replacement
    // encoding, and names browsers do not know (UTF-7, UTF-32, EBCDIC,
    // misspellings) declare nothing.
    static bool declaresPageCharset(QStringView label);
    // Whether label is one that browsers know as UTF-16's ("utf-16",
    // "utf-16le", "unicode", "ucs-2", ...); "utf-32" is none they know.
    static bool namesUtf16(QStringView label);
    // Whether a and b name the same charset.
    static bool sameCharset(const QString &a, const QString &b);

    // Checks that a byte stream, given in blocks, is UTF-8: no malformed,
    // overlong or cut-short sequence, no surrogate, nothing beyond U+10FFFF.
    class Utf8Check {
    public:
        // Checks the next block: returns len when it holds no fault, else
        // how many of its bytes come before the sequence at fault (0 when
        // that began in an earlier block). Once at fault, always 0.
        qsizetype feed(const char *data, qsizetype len);
        // Ends the stream: false when it is not UTF-8 (a sequence left unfinished).
        bool finish();
        bool valid() const { return m_valid; }
        // Whether any byte so far was beyond ASCII.
        bool sawNonAscii() const { return m_nonAscii; }
    private:
        bool m_valid = true;
        bool m_nonAscii = false;
        int m_need = 0;         // continuation bytes the open sequence still needs
        int m_have = 0;         // bytes of the open sequence so far
        unsigned m_lo = 0x80;   // the range the next continuation byte must lie in
        unsigned m_hi = 0xBF;
    };

    // The name as given.
    const QString &name() const { return m_name; }
    // Whether the name has a converter (the Standard's or ICU's); false
    // means the ISO-8859-1 stand-in is used.
    bool isKnown() const { return m_known; }
    // The canonical name of what does the work: the Standard's name of its
    // encoding ("Shift_JIS", "windows-1252", "UTF-16LE"), or ICU's name of
    // its converter.
    QString canonicalName() const;

    // Decodes bytes in one piece. When offsets is given it receives, for each
    // UTF-16 unit of the result, the byte offset in bytes where its character
    // starts. Malformed bytes decode to U+FFFD, one for each bad sequence, at
    // the offset where it starts.
    QString decode(const QByteArray &bytes, std::vector<qint64> *offsets = nullptr) const;

    // Whether this is UTF-8: every byte below 0x80 then stands for that ASCII
    // character by itself and is never part of a longer sequence, so readers
    // that only look for ASCII marks can read the bytes themselves.
    bool isUtf8() const;
    // Whether this is UTF-16 or UTF-32 of either byte order (or with a
    // byte-order mark): text in these has no ASCII bytes of its own.
    bool isUtf16Or32() const;
    // The fewest bytes a character takes: 2 in UTF-16, 4 in UTF-32, 1 in the
    // other charsets. In these, and in the ASCII-based charsets, a markup
    // character such as "<" or ">" takes exactly that many.
    int minCharBytes() const;
    // For a charset in which every byte is one character whatever stands
    // around it (ISO-8859-x, windows-125x, KOI8-R, ...): fills table with the
    // UTF-16 unit of each byte value, just as decode() gives it, and returns
    // true. False (table untouched) for any other charset.
    bool singleByteTable(char16_t (&table)[256]) const;

    // Encodes text; characters the charset lacks become "&#N;".
    QByteArray encode(const QString &text) const;
    // Encodes text to take the place of the bytes old between the bytes
    // before and after in a file, so that it reads as itself there and
    // every byte after it reads as it did after old. That is encode(text)
    // but in ISO-2022-JP, whose bytes mean what the escape sequences before
    // them say: there the text starts in the state the bytes before leave,
    // and *restore receives the escape sequence that must follow it for the
    // bytes after to read in the state old left, none when they start with
    // an escape sequence of their own (two side by side read as U+FFFD).
    // restore goes with the bytes after: the text saved again in the same
    // place, now before restore, gets none and the same bytes.
    QByteArray encodeBetween(const QString &text, QByteArrayView before, QByteArrayView old,
                             QByteArrayView after, QByteArray *restore) const;
    // As encodeBetween(), for head, then runs of old's bytes kept as they
    // stand (kept: views into old, in its order), then tail: each run reads
    // as it read in old. That is encode(head), the runs and encode(tail)
    // but in ISO-2022-JP, where each run starts in the state it started in
    // within old (an escape sequence to it is written in front of it where
    // needed), and an escape sequence that would stand right before another
    // is left out of the runs' bytes. separator (when not empty) is
    // written, encoded where it stands, between two runs that must not
    // meet: in front of each run that apart marks (by its index), and of
    // each run whose bytes would finish or go on with a character or an
    // escape sequence that the run before leaves unfinished (a UTF-8 or
    // Shift_JIS sequence cut short, half a UTF-16 surrogate pair,
    // ISO-2022-JP's ESC "$"), which in old a tag between them ended. kept
    // (when given) receives where the runs, with the separators and escape
    // sequences written for them, lie in the result: their offset and size.
    QByteArray encodeAround(const QString &head, const std::vector<QByteArrayView> &kept, const QString &tail,
                            QByteArrayView before, QByteArrayView old, QByteArrayView after,
                            QByteArray *restore, std::pair<qsizetype, qsizetype> *keptAt = nullptr,
                            QStringView separator = {}, const std::vector<bool> *apart = nullptr) const;
    // Encodes the whole of a file. As encode(), but in UTF-16 and UTF-32
    // (whatever the name says of a byte order or a mark) the file starts
    // with exactly one byte-order mark, in the byte order of the text that
    // follows: without it neither browsers nor our scanner tell the file
    // from one in an ASCII-based charset. Other charsets get no mark.
    QByteArray encodeFile(const QString &text) const;
    // Whether every character of text has a code in this charset.
    bool canEncode(const QString &text) const;
    // A URL's query as browsers send it from a page in this charset, before
    // its bytes are percent-encoded: the Standard's encoder as it stands
    // (without encode()'s ways of keeping a page as read) writes the text,
    // and each character the charset lacks as "%26%23N%3B".
    QByteArray encodeUrlQuery(const QString &text) const;

    // Incremental decoding of a byte stream read in blocks: multi-byte
    // characters split between blocks come out whole, and the decoder's
    // state (ISO-2022-JP's escapes, a byte to be read again after a bad
    // sequence) carries from block to block.
    class Decoder {
    public:
        explicit Decoder(const Charset &cs);
        ~Decoder();
        Decoder(const Decoder &) = delete;
        Decoder &operator=(const Decoder &) = delete;
        // Appends the text of the next block to out. baseOffset is the byte
        // offset of data[0] in the whole stream; offsets (when given) grows by
        // one entry per UTF-16 unit appended. Set flush on the last block.
        void decode(const char *data, qsizetype len, qint64 baseOffset, bool flush,
                    QString &out, std::vector<qint64> *offsets);
        void reset();
    private:
        std::unique_ptr<webencoding::Decoder> m_web;
        UConverter *m_conv = nullptr;
        qint64 m_pendingStart = 0; // where bytes held over from the last block began
        qint64 m_pendingCount = 0; // how many bytes were held over
        bool m_utf8 = false;
        QByteArray m_carry;  // UTF-8: the start of a character the last block did not finish
        QByteArray m_joined;
        std::vector<char16_t> m_buf;
        std::vector<int32_t> m_offs;
    };

private:
    friend class Decoder;

    QString m_name;
    // The encoding of the Encoding Standard that reads and writes the text;
    // nullptr when ICU's converter of m_icuName does.
    const webencoding::Encoding *m_web = nullptr;
    QString m_icuName;
    bool m_known = false;
};
