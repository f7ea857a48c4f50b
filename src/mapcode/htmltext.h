#pragma once
// Small text helpers shared by everything that reads or writes map code:
// the quote and TAB characters, attribute-value cleaning, the choice of the
// quote character for a value, and the named HTML character entities.

#include <QString>

namespace htmlModule {

// The double-quote character.
QString qm();
// The TAB character: the stored value of a value-less attribute.
QString tab();

// Cleans one attribute value for the attribute attr (any letter case), or an
// attribute name when attr is empty: LF and TAB become blanks, CR goes, runs
// of blanks collapse, the ends are trimmed (a value of white space alone
// becomes one blank), a value with both quote characters gets its double
// quotes turned into two apostrophes each; then the attribute's own rule:
// TABINDEX keeps digits, ACCESSKEY its first character (a character
// reference there as written: "&#1092;x" gives "&#1092;"), NAME, ID and TARGET
// (other than "_blank", "_self", "_parent", "_top") become a name token:
// of their ASCII characters only letters, digits and "-_:." stay, and a
// letter comes first; every character beyond ASCII stays as written. A
// character reference stays whole or goes whole, by what it stands for
// ("&Uuml;", "&#22320;" and "&#98;" stay, "&amp;" and "&#32;" go); one
// without its ";" gets it. This is the cleaning of what the user types;
// values read from a page are cleaned by trimPageValue.
QString trimHtml(const QString &value, const QString &attr);

// Cleans one attribute value read from a page or from pasted code, for
// the attribute attr (any letter case): the names that the page's IMG, its
// style sheets and its scripts look for, the values of NAME, ID, TARGET and
// USEMAP, are kept as written, but for a lone TAB, which would read as a
// value-less attribute and is kept as "&#9;"; a link (HREF, SRC) is taken
// as a browser's URL parser takes it: its TABs and line ends are dropped,
// not turned into blanks, and the blanks at its ends go, but those inside
// it stay as written ("a  b.html" is the file of two blanks); any other
// value is read as HTML reads a page (CR LF and a lone CR as one LF) and
// cleaned as trimHtml cleans it.
QString trimPageValue(const QString &value, const QString &attr);

// Whether trimPageValue keeps the values of attr as written.
bool keepsValueAsWritten(QStringView attr);

// A link's text, its references decoded, cut to the URL that a browser's
// URL parser takes from it: the C0 controls and blanks at its ends go
// (a form feed or a vertical tab as well as a blank), then every TAB, LF
// and CR within it ("a&#9;b.html" leads to "ab.html"). marks, when given,
// holds one entry for each unit of text and loses those of the units that
// go.
void cutToUrl(QString &text, QByteArray *marks = nullptr);

// The URL that a link or a picture's address written in a page leads a
// browser to: its references decoded as HTML decodes an attribute's
// (decodeAttributeValue), then cut as cutToUrl cuts it. Nothing is
// percent-encoded or decoded.
QString pageUrl(const QString &value);

// A page's text read piece by piece, where a tag stood between each piece
// and the next (a tag ends whatever markup a piece leaves open): whether
// the text that follows a piece would be read otherwise right after it,
// with no tag between. After a "<" it would where its first character
// makes a tag, an end tag, a comment or a bogus comment of it ("x<" then
// "!--"); after an "&" and the letters, digits and "#" that followed it
// where it makes another character reference of them, or takes more
// characters into one ("AT&" then "amp;T", "&frac1" then "2;", "&#38"
// then ";"); anywhere else it would not ("x&" then "é", "&not" then "in").
class MarkupEnd {
public:
    // How many characters of the text that follows joins() needs at
    // least, when it is longer: no reference reaches further.
    static constexpr qsizetype kReach = 64;

    // Reads the text of a piece, or the next part of it.
    void feed(QStringView text);
    // Whether next, the text that follows what was read (whole, or at
    // least its first kReach characters), reads otherwise right after it
    // than it does after a tag.
    bool joins(QStringView next) const;
    // What a tag between the pieces does: leaves no markup open.
    void clear();

private:
    bool m_lessThan = false;
    // The reference in progress, from its "&", as long as what follows may
    // still go on with it (kReach characters at most: more never matter).
    QString m_reference;
    bool m_inReference = false;
};

// The quote character to write around value: the double quote unless value
// holds one, else the apostrophe unless it holds one too. With both:
// reportConflict false turns the double quotes of value into apostrophes and
// gives the double quote; reportConflict true shows the "Could not save"
// alert and gives "error", leaving value alone.
QString getNestingChar(QString &value, bool reportConflict);

// Converts between characters and the named entities of our entity table.
// direction "textToHtml" writes entities, "htmlToText" reads them back
// (letter case of the direction ignored); any other direction changes
// nothing. Only the table's names are touched: "&amp;", "&lt;", numeric
// references and the markup characters themselves pass unchanged.
QString convertEntities(const QString &text, const QString &direction);

// The text that an attribute value written as text means: its character
// references decoded, in one pass from left to right. Decoded are the names
// of our entity table, the markup's own "&amp;", "&lt;", "&gt;", "&quot;"
// and "&apos;" (exact letter case), and numeric references, decimal
// ("&#38;") and hexadecimal ("&#x26;", digits in either letter case), each
// ended by ";" and giving exactly the one character it names, a U+FEFF as
// well. A reference that names no character (zero, a surrogate, beyond
// U+10FFFF however many digits follow), an unknown name and an "&" of
// anything else stay as written.
QString decodeReferences(const QString &text);

// The length of the character reference that starts at text[at], read as
// decodeAttributeValue reads one, with what it stands for appended to
// character when that is given; 0 when none starts there.
qsizetype attributeReferenceLength(QStringView text, qsizetype at, QString *character = nullptr);

// The text that an attribute value written in a page means to a browser:
// its line ends read as HTML reads a page (CR LF and a lone CR as one LF),
// then its character references decoded as HTML decodes them in an
// attribute (so "&#13;" stays a CR).
// Every named reference of HTML counts, a legacy one such as "&Auml" also
// without its ";" unless a letter, a digit or "=" follows; a numeric one
// counts without its ";" too, and stands for U+FFFD when it names zero, a
// surrogate or a number past U+10FFFF, and for the letter of windows-1252
// when it names 0x80 to 0x9F ("&#150;" is "–"). Names that a USEMAP
// and a map give are matched in this form.
QString decodeAttributeValue(const QString &value);

// The text that a page's text between tags means to a browser: its
// character references decoded as decodeAttributeValue decodes them, but
// for a name without its ";", which counts there whatever follows it
// ("&notit" is "¬it"). Line ends stay as they are.
QString decodeTextReferences(QStringView text);

// Map code as a sheet shows it, bounded whatever the code is made of. Each
// value, name, comment body and text between two tags, read whole as HTML
// reads it (quotes of the other kind, references and line ends inside a
// value are part of it), that is longer than most characters is shortened
// (showntext::shortened); so is any run without a blank or line end still
// longer than twice most (a tag of thousands of short attributes without
// blanks between them). When more than 64 times most characters or 4 times
// most lines are left, the head and the tail show, cut at the start of a
// line or a tag (else of a word), with a line "…" between them. Short code
// is shown as it is. The sheet's fields lay such text out in a fraction of
// a second.
QString shownCode(const QString &code, qsizetype most = 1000);

} // namespace htmlModule
