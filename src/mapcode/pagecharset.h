#pragma once
// The charset a page is read in, decided as browsers decide it: by a
// byte-order mark; else by the page's declaration (a META tag, an XML
// declaration), which the scanner finds as it reads the page; else, for a
// page that declares none, by its bytes: UTF-8 when they all are, else
// ISO-8859-1 with every byte kept.

#include "platform/casedict.h"
#include "platform/charset.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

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

// The charset decision of one scan of a page file, pass by pass. The
// scanner reads the page in reading(); when a decision asks for the page
// to be read again, it starts a new pass from the first byte.
class PageCharset {
public:
    PageCharset();
    ~PageCharset();
    PageCharset(const PageCharset &) = delete;
    PageCharset &operator=(const PageCharset &) = delete;

    // Before the first pass: the page's first bytes (four, or fewer in a
    // shorter file), where a byte-order mark may stand.
    void start(QByteArrayView head);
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
    // again, as ISO-8859-1.
    bool giveUpUtf8();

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
    // page declares no charset and its bytes are not UTF-8 (then the name
    // stands for bytes of a charset nobody knows, where a declared
    // ISO-8859-1 means Latin-1 letters).
    QString pageCharset() const;
    bool bytesOfNoCharset() const;

private:
    bool restartIn(const QString &charset);
    void adopt(const QString &label);
    void readAsUndeclared();

    QString m_reading;
    QString m_declared;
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
