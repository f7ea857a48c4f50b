#pragma once
// The HTML tag scanner. It is not an HTML parser: it knows tags, attribute
// names, the equals sign, quoted and unquoted values and blanks, and returns
// the tags the rest of the program needs (MAP, AREA, IMG, BODY and the /MAP
// end tag) as tag tokens, after a header token with the page's declared
// charset and language.
//
// Attributes and end tags are read as HTML writes them: blanks (space, TAB,
// LF, CR and form feed) may stand before and after an equals sign
// (`name = "m"`), a "/" after a tag's name, between two attributes or right
// after an attribute's name separates them as a blank does
// (`<area/shape="rect"/nohref>`; in an unquoted value it is part of the
// value), and a /MAP end tag ends at its ">" whatever stands before it
// (`</map >`); its token holds no attributes. A "/" right before the ">"
// of a start tag is kept as a value-less attribute named "/" (`nohref/>`
// as `nohref />`, `<area />`), except one right after the tag's name
// (`<area/>`). An "=" where an attribute's name would start (after the
// tag's name, a value or a "/", and blanks) is the first character of a
// name, as HTML reads it: `coords="1,2,3,4" = href="a.html"` holds an
// attribute "=" and then the HREF, and in `== href="x"` the value of "="
// is `href="x"`. Such a name means nothing to a browser and cannot be
// written back as markup, so its attribute is left out of the token. Of
// two attributes of one name (ASCII letter case aside) the first counts,
// in every tag, as browsers read them.
//
// Like a browser it finds no tags in comments ("<!--" to "-->") or in the
// text of SCRIPT, STYLE, TEXTAREA, TITLE, XMP, IFRAME, NOEMBED and NOFRAMES
// elements (to their end tag, any letter case), where a page may well spell
// out map markup, and a "<" opens a tag only before an ASCII letter, "!",
// "/" or "?": before anything else ("<-", "<=", "< ", "<1", "<é") it is
// text. After "<!" (but for a comment), "<?" and "</" before anything but
// an ASCII letter, everything up to the first ">" is a bogus comment or a
// DOCTYPE, quotes or not (`<!x a='>`, `</ x='>` and `<?x a=">` end at that
// ">"), and "</>" is nothing. An unended comment or element runs to the
// end of the page.
//
// Two modes:
//  - file mode reads a page from disk in blocks and reports positions as
//    1-based byte positions in the file: a tag runs from the first byte of
//    its "<" to the last byte of its ">" (two bytes each in UTF-16, four in
//    UTF-32). A UTF-8 or single-byte page is scanned as bytes and only the
//    names and values of wanted tags are decoded; any other charset is
//    decoded block by block. A page that starts with a byte-order mark (UTF-8,
//    UTF-16 or UTF-32 of either byte order) is read in that charset from the
//    start, whatever it declares. Otherwise the page is taken for UTF-8
//    until it declares its charset, and read again from its first byte in
//    that charset when it is another. It declares it where browsers take a
//    declaration: in a META tag (getMyEncoding, pagecharset.h) that starts in the
//    page's first 1,024 bytes, or later while the page is still in its
//    head (before any start tag but HTML, HEAD, TITLE, META, LINK, STYLE,
//    SCRIPT, NOSCRIPT, BASE and OBJECT, and any end tag but those of the
//    last eight: "</head>" ends it); else in an XML declaration, which
//    counts only as "<?xml" (in lower case) at the page's first byte, after
//    any byte-order mark, and only then makes the page XHTML; it ends at
//    its first ">", as browsers read it, so a quoted value left open there
//    names nothing (`encoding="a>b"` declares no charset). The first
//    META that counts and names a charset browsers know decides, over the
//    XML declaration too; one they do not know (UTF-32 among them) declares
//    nothing, and a later META may still decide. Any other "<?xml" is
//    nothing to the scan, as browsers read it as a comment. A page that
//    declares none is read again from its first byte once a byte turns out
//    not to be UTF-8: in the charset detected from its bytes (see
//    pagecharset.h), which it is then reported in as if it declared it,
//    its header saying "ztr detected" ("1", else empty), when it reads
//    back byte for byte in it (a single-byte charset is checked before the
//    page is read in it, any other as it is read: it is then read once
//    more when it does not), or else as ISO-8859-1; while its bytes are UTF-8 and hold any beyond
//    ASCII (or it has the XHTML namespace), it is reported as UTF-8. Read
//    as ISO-8859-1, it is reported as "iso-8859-1" when it
//    holds a byte beyond ASCII, so that its map is written back in the
//    bytes it was read from, and its header says "ztr undeclared" (then
//    "1", else empty): the name stands for bytes of a charset nobody knows,
//    not for Latin-1 letters as where a page declares it. A page of plain
//    ASCII is reported as declaring nothing. At most three passes. Labels
//    mean what they mean to browsers (Charset). A META naming UTF-16
//    decides that the page declares nothing, whatever its XML declaration
//    named, and no later META counts: the declaration itself was readable
//    as ASCII, so the page is not in it; an XML declaration of UTF-16 or
//    UTF-32 declares nothing. An XML declaration of ISO-8859-1
//    has the page read so from its first byte, still declaring nothing, so
//    that a META may; when every byte before its end is ASCII, the pass
//    reads on without starting again. A META tag's values are read as
//    written, its HTTP-EQUIV naming Content-Type only when it is exactly
//    that (letter case aside).
//  - string mode reads a piece of code in memory; positions are 1-based
//    indices of UTF-16 units in the text, charset and language never change.
//
// Tokens are CaseDicts. Header token: "ztr encoding", "ztr lang",
// "ztr undeclared", "ztr detected". Tag token: "ztr start", "ztr name",
// then one key per attribute, the first of its name (cleaned name and
// cleaned value, TAB for a value-less attribute), then "ztr stop". The
// internal keys are the only ones with a
// blank in their name.
//
// A name or value of a wanted tag longer than kMaxTagText UTF-16 units (a
// picture written into its IMG as a data: address, a long META description)
// is not kept, and the page reads on: an attribute whose name is that long
// is left out, and a value that long stands as its first kCutHead units,
// cleaned, and "…" (U+2026). Such a tag's token has "ztr cut" after its
// attributes: the names of those whose values were cut, in their order,
// separated by blanks (empty when only a name was too long). The scan
// never holds more of such a text than kMaxTagText units.
//
// Bad input never crashes or hangs: malformed markup gives what the rules
// find, and the few real failures come back as a ScanError.

#include "platform/casedict.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace htmlModule {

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

// The longest attribute name or value (UTF-16 units) a wanted tag may hold.
// Longer ones are cut to kCutHead units (see above) instead of growing
// without bound.
inline constexpr qsizetype kMaxTagText = qsizetype(8) * 1024 * 1024;
inline constexpr qsizetype kCutHead = 64;

struct ScanOptions {
    // Asked between blocks (about every 256 KiB); true ends the scan early.
    std::function<bool()> cancelRequested;
};

// Walks a list whose elements are dictionaries built as they are reached
// (TokenList, MapRecords).
template <class List>
class DictIterator {
public:
    using value_type = CaseDict;
    using difference_type = qsizetype;
    DictIterator(const List *list, qsizetype i) : m_list(list), m_i(i) {}
    CaseDict operator*() const { return m_list->at(m_i); }
    DictIterator &operator++()
    {
        ++m_i;
        return *this;
    }
    bool operator==(const DictIterator &o) const { return m_i == o.m_i; }
    bool operator!=(const DictIterator &o) const { return m_i != o.m_i; }

private:
    const List *m_list;
    qsizetype m_i;
};

// The tokens of a scan: element 0 is the header token, then the tag tokens
// in the order of their closing ">".
//
// A page may hold hundreds of thousands of wanted tags. So their texts are
// kept in one block, and a token's dictionary is built when it is asked
// for: at(), [], value(), iterating and toList() give the tokens as
// dictionaries. Copies share the block.
class TokenList {
public:
    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    // Token i (0 <= i < size()).
    CaseDict at(qsizetype i) const;
    CaseDict operator[](qsizetype i) const { return at(i); }
    CaseDict first() const { return at(0); }
    // Token i, or an empty dictionary when there is none.
    CaseDict value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : CaseDict(); }
    QList<CaseDict> toList() const;
    operator QList<CaseDict>() const { return toList(); }

    using const_iterator = DictIterator<TokenList>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class TokenListBuilder;
    struct Data;
    std::shared_ptr<const Data> m_data;
};

struct ScanResult {
    ScanStatus status;
    // Holds at least the header token even on failure.
    TokenList tokens;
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
    // already: as browsers read a tag, the first of two counts.
    void set(const QString &key, const QString &value);
    // "ztr start", "ztr name", the attributes, "ztr stop".
    CaseDict toCaseDict() const;

    // Whether a name or value of the tag was too long to keep ("ztr cut").
    bool isCut() const;
    // Whether the value of attribute key was: it then holds its head only.
    bool valueCut(QStringView key) const;
};

// Receives the tag tokens of a scan as they are completed: renderHtml
// collects them into a list, getMapsFromFile and findBodyTagInFile digest
// them on the fly. beginPass comes before every pass; a new pass throws away
// everything received before it.
class TokenSink {
public:
    virtual ~TokenSink() = default;
    virtual void beginPass() = 0;
    // The scan writes the texts of the next token into the buffers of this
    // one: a sink that keeps a text shares it, which costs an allocation.
    virtual void tag(TagToken &&token) = 0;
};

// What a streamed scan ends with besides its tokens.
struct ScanSummary {
    ScanStatus status;
    CaseDict header;  // "ztr encoding", "ztr lang", "ztr undeclared", "ztr detected" as the last pass left them
    int passes = 0;   // file mode: how many times the file was read
};

// A position as the decimal text the tokens and map records give.
QString positionText(qint64 pos);

// The scanner's blanks: space, TAB, LF, CR and form feed, as in HTML. (CR
// counts, so a tag name at the end of a CR LF line is still recognised.)
bool isSpace(QChar c);

// With a non-empty file path: file mode over that file (source is ignored).
// With an empty path: string mode over source.
ScanResult renderHtml(const QString &file, const QString &source,
                      const ScanOptions &options = {});

// The same scans, delivering the tag tokens to sink.
ScanSummary scanFile(const QString &file, TokenSink &sink, const ScanOptions &options = {});
ScanSummary scanText(const QString &source, TokenSink &sink, const ScanOptions &options = {});

} // namespace htmlModule
