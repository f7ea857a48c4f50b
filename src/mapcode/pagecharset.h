#pragma once
// The charset a page is read in, decided as browsers decide it: by a
// byte-order mark; else by the page's declaration (a META tag, an XML
// declaration), which the scanner finds as it reads the page; else, for a
// page that declares none, by its bytes: UTF-8 when they all are, else the
// charset that a detector finds in them when the page reads and writes in
// it byte for byte, else ISO-8859-1 with every byte kept.
//
// Detection. A page that declares no charset and is not UTF-8 is read as
// browsers read it after guessing its charset from its bytes. uchardet
// reads the page's text where its letters are: every run of bytes beyond
// ASCII with kDetectContext bytes on either side, wherever in the page it
// stands, up to kDetectBudget bytes in all, and names a charset. The page
// is read in it when browsers' detectors name that charset too (the
// windows-125x, ISO-8859-2, -4, -5, -6, -7, -8 and -13, KOI8-R, KOI8-U,
// IBM866, windows-874, Shift_JIS, EUC-JP, GBK (uchardet's GB18030), Big5
// and EUC-KR (uchardet's UHC)), and when the whole page, decoded in it and
// encoded back, gives every byte it holds: then nothing of the page changes
// by being read and written in it. A single-byte charset is checked on the
// byte values the page holds, before the page is read in it, and read no
// further than its answer may change; any other as the page is read. Any
// other guess (ISO-2022-JP, UTF-16, x-mac-cyrillic, ISO-8859-15, ...),
// none, or a page that does not read back has the page read as
// ISO-8859-1, every byte kept, as a page whose charset nobody knows. A
// guess names what browsers name for the page's letters: KOI8-R is KOI8-U
// (Russian letters read alike in both, Ukrainian and Belarusian ones only
// in KOI8-U); ISO-8859-16, which uchardet names for Romanian pages, is
// windows-1250 (which has their s and t with a cedilla where ISO-8859-16
// has them with a comma below); an ISO charset is the windows charset of
// its script (ISO-8859-2 windows-1250, ISO-8859-13 windows-1257, ...)
// where the page holds bytes 0x80-0x9F, which the ISO charset reads as
// invisible controls and the windows one as the quotes, dashes and letters
// they are, and every other byte of the page reads as the same character
// in both; ISO-8859-7 is windows-1253 and ISO-8859-13 windows-1257, the
// names browsers give Greek and Baltic pages, also for a page without such
// bytes (uchardet tells the two apart only by the bytes on which they
// differ). A page read in a detected charset is read and written as if it
// declared that charset.
//
// Only a page that declares nothing at all is detected: an XML declaration
// of ISO-8859-1 and a META tag naming UTF-16 (read as a page that declares
// nothing, see scanner.h) keep it from detection.

#include "platform/casedict.h"
#include "platform/charset.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <vector>

namespace htmlModule {

// The charset label a META tag token declares, as browsers find it: its
// CHARSET attribute, wherever it stands, else with HTTP-EQUIV exactly
// "Content-Type" (letter case aside) the "charset=" in its CONTENT (blanks
// around the "=", the value in quotes without them, a quote left open
// naming none, an unquoted value ending at a blank or ";"). Character
// references in the values mean what HTML reads them as
// (`charset="koi8&#45;r"` names koi8-r, and so does `&#x2d;`), CONTENT's
// read before "charset=" is looked for. Empty for any other token.
QString getMyEncoding(const CaseDict &token);

// An attribute value with the character references in it decoded as HTML
// decodes those that can stand in a charset declaration: numeric ones
// (decimal or hexadecimal, the ";" optional; 128 to 159 as windows-1252
// reads those bytes, none, a surrogate or one beyond U+10FFFF as U+FFFD)
// and the named ones of the characters a charset label or a CONTENT
// value's marks are made of (quotes, ";", "=", "_", ".", ":", blanks, "&",
// "<", ">"). Any other named reference stands for a character that no
// label holds, and stays as written.
QString decodeCharsetReferences(const QString &value);

// What detection reads of a page: the bytes on either side of each run of
// bytes beyond ASCII, and the most it reads in all.
inline constexpr qsizetype kDetectContext = 128;
inline constexpr qsizetype kDetectBudget = 64 * 1024;

// The charset a page is read in when uchardet, fed these bytes, names it:
// the Encoding Standard's name of the encoding ("Shift_JIS",
// "windows-1251", "GBK", ...), when it is one of those a page is read in
// when detected (see above); empty for any other guess or none. (Or what
// the detector that a test installed answers.)
QString detectCharset(QByteArrayView bytes);
// Tests of what does not depend on detection install a detector of their
// own (one that finds nothing, say); an empty one restores uchardet.
// Answers the one installed before.
using Detector = std::function<QString(QByteArrayView bytes)>;
Detector setDetector(Detector detector);
// The encoding of the Standard that uchardet's name for a charset stands
// for, among those a page is read in when detected; empty for any other.
QString detectableCharset(const QString &detectorName);

// The byte values that a page holds, gathered block by block.
class ByteValues {
public:
    void feed(const char *p, qsizetype n);
    bool has(uchar b) const { return m_seen[b]; }

private:
    bool m_seen[256] = {};
};

// The check of a page detected in a single-byte charset, on the bytes the
// page holds: whether each reads back as itself in the charset, and for an
// ISO charset whether each reads as the same character in the windows
// charset of its script and back in it, or is a control there that the
// windows charset reads as a character. Fed the byte values of a stretch
// of the page, or its bytes block by block.
class SingleByteCheck {
public:
    // charset: the Standard's name of a single-byte encoding.
    explicit SingleByteCheck(const QString &charset);
    void feed(const ByteValues &values);
    void feed(const char *p, qsizetype n);
    // Whether no byte more can change what reading() answers: the page need
    // not be read further.
    bool settled() const;
    // The charset the page is read in: the one detected, or the windows
    // charset of its script where that reads the page's controls as
    // characters and every other byte alike (for ISO-8859-7 and
    // ISO-8859-13 also without such controls); empty when the page does
    // not read back in it.
    QString reading() const;

private:
    enum : uchar { kNotBack = 1, kNotAlike = 2, kWindowsOnly = 4 };
    enum class Reading { None, Detected, Windows };
    // What reading() answers once these kinds of byte are found.
    Reading readingFor(uchar found) const;

    QString m_charset;
    QString m_windows;  // the windows charset of an ISO charset's script
    // Pages of the script are read in the windows charset also without
    // controls that it reads as characters (Greek and Baltic pages).
    bool m_alsoWithoutControls = false;
    // What each byte value is found to be.
    uchar m_class[256] = {};
    uchar m_possible = 0;
    uchar m_found = 0;
};

// Whether a page's bytes, read in a charset and written back in it, are the
// same bytes: fed the page's text block by block as the scan decodes it.
class RoundTrip {
public:
    explicit RoundTrip(const Charset &cs);
    ~RoundTrip();
    RoundTrip(const RoundTrip &) = delete;
    RoundTrip &operator=(const RoundTrip &) = delete;

    // The bytes p[0..n) at file offset base, and the text a Charset::Decoder
    // made of them, the offset of each unit's character in offsets (a
    // character begun in the block before counts with its bytes there).
    void feedText(const char *p, qsizetype n, qint64 base, QStringView text, const qint64 *offsets);
    // Whether every byte so far reads back as itself.
    bool holds() const { return m_holds; }

private:
    bool sameBytes(char32_t c, qint64 at, const char *p, qsizetype n, qint64 base);
    uint64_t bytesOf(char32_t c) const;

    Charset m_cs;
    bool m_holds = true;
    // BMP code points by their bytes in the charset, found as met:
    // 0 for one not met yet, kNoBytes for one without bytes of its own,
    // else the bytes (first in the lowest byte) and their count above them.
    static constexpr uint64_t kNoBytes = ~uint64_t(0);
    std::unique_ptr<uint64_t[]> m_codes;
    // The last bytes of the block before, for a character begun there.
    char m_tail[4] = {};
    qint64 m_tailAt = 0;
    int m_tailLen = 0;
};

// The charset decision of one scan of a page file, pass by pass. The
// scanner reads the page in reading(); when a decision asks for the page
// to be read again, it starts a new pass from the first byte.
class PageCharset {
public:
    PageCharset();
    ~PageCharset();
    PageCharset(const PageCharset &) = delete;
    PageCharset &operator=(const PageCharset &) = delete;

    // Before the first pass: the page's file and its first bytes (four, or
    // fewer in a shorter file), where a byte-order mark may stand.
    void start(const QString &file, QByteArrayView head);
    // A pass begins; mayRestart: another may follow it.
    void beginPass(bool mayRestart);
    // The charset the pass reads the page in.
    const QString &reading() const { return m_reading; }
    // The position of the page's first character, after any byte-order
    // mark: only an XML declaration that starts there counts.
    qint64 textStart() const { return m_textStart; }

    // The pass reads the bytes p[0..n) at file offset base.
    void sawBytes(const char *p, qsizetype n, qint64 base);

    // While the page declares nothing it is taken for UTF-8 as long as its
    // bytes are: checkUtf8 answers how many of p[0..n) are (n when all),
    // utf8Ended whether the page ended so.
    bool guessingUtf8() const { return m_guessingUtf8; }
    qsizetype checkUtf8(const char *p, qsizetype n) { return m_utf8Check.feed(p, n); }
    bool utf8Ended() { return m_utf8Check.finish(); }
    // The bytes are not UTF-8 after all: true when the page is to be read
    // again, in the charset detected or as ISO-8859-1.
    bool giveUpUtf8();

    // While the pass reads the page in a detected charset of more than one
    // byte a character, the scan hands each decoded block to this check
    // (nullptr for any other pass).
    RoundTrip *roundTrip() { return m_roundTrip.get(); }
    // Whether the page, read in a detected charset, has been found not to
    // read back, and no declaration read so far gives it a charset.
    bool detectionFailed() const;
    // The pass has read the whole page (or stopped short once
    // detectionFailed() and no declaration could still count): true when
    // it is to be read again, as ISO-8859-1, the detected charset not
    // holding.
    bool passEnded();

    // Declarations, as the scanner reads them.

    // The page's XML declaration (its ">" at p) names encoding (nullptr:
    // none). Returns true when the pass is to read on in ISO-8859-1 from
    // here; restart() tells when the page is to be read again.
    bool xmlDeclaration(const QString *encoding, qint64 p);
    // Whether a META tag that counts may still decide the charset.
    bool metaMayDecide() const;
    // A META tag that counts declares value (getMyEncoding's).
    void metaDeclaration(const QString &value);
    // The page has the XHTML namespace.
    void xhtmlNamespace();
    // A decision asks for the page to be read again from its first byte.
    bool restart() const { return m_restart; }

    // What the scan reports: the charset the page is in, as far as the
    // scan has read it; and whether that is ISO-8859-1 only because the
    // page declares no charset and its bytes are neither UTF-8 nor of a
    // charset detected (then the name stands for bytes of a charset nobody
    // knows, where a declared ISO-8859-1 means Latin-1 letters).
    QString pageCharset() const;
    bool bytesOfNoCharset() const;
    // Whether the page declares no charset and is read in the one detected.
    bool detected() const;

private:
    bool restartIn(const QString &charset);
    void adopt(const QString &label);
    void readAsUndeclared();
    bool readAsLatin1();
    bool detect();

    QString m_file;
    QString m_reading;
    QString m_declared;
    // The charset detected, while the page is read in it and declares none.
    QString m_detected;
    std::unique_ptr<RoundTrip> m_roundTrip;
    bool m_fromBom = false;
    bool m_guessingUtf8 = false;
    Charset::Utf8Check m_utf8Check;
    // The page has the XHTML namespace and declares no charset: UTF-8 as
    // long as its bytes are, even when they are all ASCII.
    bool m_fromNamespace = false;
    // A META tag has decided the page's charset (of UTF-16 too, which
    // declares none): no later META counts, nor does the XML declaration.
    bool m_fromMeta = false;
    // The charset being read, ISO-8859-1 included, is the XML
    // declaration's: a META tag that counts still outranks it.
    bool m_fromXml = false;
    qint64 m_textStart = 1;
    bool m_mayRestart = true;
    bool m_restart = false;
    // While the page declares no charset: the file offset of the first byte
    // beyond ASCII that this pass has read, -1 while there is none.
    qint64 m_firstNonAscii = -1;
};

} // namespace htmlModule
