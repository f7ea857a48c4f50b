#pragma once
// The tag scanner and the page readers as they stood before they were
// rewritten for speed, kept unchanged apart from their namespace as the
// oracle of the differential test (scan_differential_test.cpp): whatever the
// current code finds in a page, this code must find too. The later rules,
// that comments, the text of SCRIPT, STYLE, TEXTAREA, TITLE, XMP, IFRAME,
// NOEMBED and NOFRAMES elements and a "<" before a blank, a digit or
// another "<" hold no tags, and that blanks (form feed among them) may
// stand around an equals sign and before an end tag's ">" and a "/" after a
// tag's name separates it from the attributes, are written here unit by
// unit after the states of a browser's tokenizer, not as the scanner finds
// them.
//
// Later as well: an XHTML page without an XML declaration is read in the
// charset its META tag names, told here by flags of its own (see finishTag)
// rather than the way the scanner tells it. A META tag's CHARSET attribute
// speaks for it before CONTENT, whose charset is found by the steps
// browsers take (getMyEncoding). A page read as ISO-8859-1 without a
// declaration is reported as "iso-8859-1" when its pass read a byte beyond
// ASCII. An XML declaration of ISO-8859-1 after ASCII alone switches the
// pass to ISO-8859-1 where it stands instead of starting it again. A "<"
// opens a tag only before an ASCII letter, "!", "/" or "?", as the
// tokenizer's tag open state reads it.
//
// Later still, declarations count only where browsers take them: a META
// tag that starts in the first 1,024 bytes or before any tag that cannot
// stand in a head (an end tag of HTML or HEAD among them), the first
// naming a charset browsers know deciding (UTF-32 is none), over an XML
// declaration, which counts only as "<?xml" at the page's start; the
// values of a META tag are read as written.
//
// The values of NAME, ID, TARGET and USEMAP are kept as the page wrote
// them (trimPageValue), no longer reduced to name tokens.
//
// Later again: a page that declares nothing at all and is not UTF-8 is
// read in the charset uchardet detects in its letters
// (htmlModule::detectCharset), when the whole page decoded in it and
// encoded again gives its bytes, checked here at the end of that pass (for
// a single-byte charset before it); and
// character references in a META tag's values mean what HTML reads them as.
//
// Later yet, attributes are read by the tokenizer's states before, in and
// after an attribute name, unit by unit, in unwanted tags too: an "=" where
// a name would start is that name's first character (such names are left
// out of the token, meaning nothing), and of two attributes of one name the
// first counts, in every tag.
//
// A name or value longer than kMaxTagText no longer ends the scan: it is
// held whole here and, when stored, its attribute is left out (a name) or
// the value cut to its head and "…", and the token gets "ztr cut".
//
// After "<!" (but for a comment), "<?" and "</" before anything but an
// ASCII letter, everything to the first ">" is a bogus comment or a
// DOCTYPE, quotes or not, read unit by unit as the tokenizer's markup
// declaration, end tag open and bogus comment states read it; "<?" at the
// page's first byte is read as a tag when it is the XML declaration, which
// ends at its first ">" too, a quoted value left open there dropped.
//
// The HTML tag scanner. It is not an HTML parser: it knows tags, attribute
// names, the equals sign, quoted and unquoted values and blanks, and returns
// the tags the rest of the program needs (MAP, AREA, IMG, BODY and the /MAP
// end tag) as tag tokens, after a header token with the page's declared
// charset and language.
//
// Two modes:
//  - file mode reads a page from disk in blocks and reports positions as
//    1-based byte positions in the file: a tag runs from the first byte of
//    its "<" to the last byte of its ">" (two bytes each in UTF-16, four in
//    UTF-32). A UTF-8 or single-byte page is scanned as bytes and only the
//    names and values of wanted tags are decoded; any other charset is
//    decoded block by block. A page that starts with a byte-order mark (UTF-8,
//    UTF-16 or UTF-32 of either byte order) is read in that charset from the
//    start, whatever it declares. Otherwise, when the scan learns the page's
//    charset (XML declaration, an XHTML namespace, a META charset) it reads
//    the page again from its first byte in that charset; at most three
//    passes. An XHTML namespace without an XML declaration means UTF-8
//    until a META tag names the page's charset, as browsers read a page
//    opened from disk. A declared UTF-16 or UTF-32 is read, and reported,
//    as UTF-8: the declaration itself was readable as ASCII, so the page is
//    not in it.
//  - string mode reads a piece of code in memory; positions are 1-based
//    indices of UTF-16 units in the text, charset and language never change.
//
// Tokens are CaseDicts. Header token: "ztr encoding", "ztr lang",
// "ztr undeclared" ("1" when "iso-8859-1" stands for a page that declares
// no charset and is not UTF-8), "ztr detected" ("1" when the page declares
// none and is read in the charset detected). Tag token: "ztr start", "ztr name", then
// one key per attribute (cleaned name and cleaned value, TAB for a
// value-less attribute), then "ztr stop". The internal keys are the only
// ones with a blank in their name.
//
// Bad input never crashes or hangs: malformed markup gives what the rules
// find, and the few real failures come back as a ScanError.

#include "platform/casedict.h"

#include <QList>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace refscan {

enum class ScanError {
    None,
    CannotOpen,   // the file could not be opened for reading
    CannotRead,   // a read failed part way
    TagTooLong,   // an AREA of a code text has a name or value beyond kMaxTagText (the code reader's)
    Cancelled,    // the caller's cancel test answered true; tokens so far are kept
};

struct ScanStatus {
    ScanError error = ScanError::None;
    QString message;  // English, for the log or an alert's detail; empty when ok
    bool ok() const { return error == ScanError::None; }
};

// The longest attribute name or value (UTF-16 units) a wanted tag may hold,
// and how much of a longer value the token keeps.
inline constexpr qsizetype kMaxTagText = qsizetype(8) * 1024 * 1024;
inline constexpr qsizetype kCutHead = 64;

struct ScanOptions {
    // Asked between blocks (about every 256 KiB); true ends the scan early.
    std::function<bool()> cancelRequested;
};

struct ScanResult {
    ScanStatus status;
    // Element 0 is the header token, then the tag tokens in the order of
    // their closing ">". Holds at least the header token even on failure.
    QList<CaseDict> tokens;
    int passes = 0;  // file mode: how many times the file was read
};

// A tag token as the scan hands it to a TokenSink: the same content as the
// CaseDict form (toCaseDict), held flat so that digesting a large page does
// not pay for a dictionary per tag.
struct TagToken {
    qint64 start = 0;
    qint64 stop = 0;
    QString name;  // as written
    // Attributes in tag order, names unique without regard to letter case.
    std::vector<std::pair<QString, QString>> attrs;

    // The value of attribute key (letter case ignored), or nullptr.
    const QString *find(QStringView key) const;
    bool nameIs(QLatin1String n) const;
    // Adds an attribute at the end, unless the tag has one of that name
    // already (the first counts).
    void set(const QString &key, const QString &value);
    // "ztr start", "ztr name", the attributes, "ztr stop".
    CaseDict toCaseDict() const;
};

// Receives the tag tokens of a scan as they are completed: renderHtml
// collects them into a list, getMapsFromFile and findBodyTagInFile digest
// them on the fly. beginPass comes before every pass; a new pass throws away
// everything received before it.
class TokenSink {
public:
    virtual ~TokenSink() = default;
    virtual void beginPass() = 0;
    virtual void tag(TagToken &&token) = 0;
};

// What a streamed scan ends with besides its tokens.
struct ScanSummary {
    ScanStatus status;
    CaseDict header;  // "ztr encoding", "ztr lang", "ztr undeclared", "ztr detected" as the last pass left them
    int passes = 0;   // file mode: how many times the file was read
};

// The scanner's blanks: space, TAB, LF, CR and form feed. (CR counts, so a
// tag name at the end of a CR LF line is still recognised.)
bool isSpace(QChar c);

// With a non-empty file path: file mode over that file (source is ignored).
// With an empty path: string mode over source.
ScanResult renderHtml(const QString &file, const QString &source,
                      const ScanOptions &options = {});

// The same scans, delivering the tag tokens to sink.
ScanSummary scanFile(const QString &file, TokenSink &sink, const ScanOptions &options = {});
ScanSummary scanText(const QString &source, TokenSink &sink, const ScanOptions &options = {});

// The charset a META tag token declares through HTTP-EQUIV "Content-Type"
// and the charset part of its CONTENT, found as browsers find it; empty for
// any other token.
QString getMyEncoding(const CaseDict &token);

} // namespace refscan
