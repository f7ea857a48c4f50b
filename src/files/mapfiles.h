#pragma once
// Server-side map files: the CERN (".conf") and NCSA (".map") formats that
// older web servers read, written from a document's areas and read back
// into a document's areas. The text of each format is made and read here
// without a window (the fuzz targets call the reader on raw bytes); the two
// commands around them ask for the file and speak through the seams, so
// all of it runs in tests.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class MapDocument;
class QWidget;
class settingsClass;
struct PageOrigin;

namespace mapFiles {

// The menu index of the import items: 1 CERN, 2 NCSA.
enum class Format { CERN = 1, NCSA = 2 };

// The whole file for the document's areas (front-most first) and default
// attributes: the generator and format comments, one line for each area
// whose link gives a URL, then the default line when the default link
// gives one. An area without a link, or with one that gives the empty URL
// (an empty, value-less or blank link), writes no line. UTF-8 without a
// byte-order mark, every line ended by "\n". Links are written as URLs
// (linkUrl, for the document's page); pixel coordinates as stored; a percentage as the whole pixels
// of the picture that the canvas resolves it to, since servers read pixels
// only. The NCSA circle's edge point is computed.
QByteArray mapFileText(const MapDocument &doc, Format format);

// A link, which is HTML text, as the URL a map file holds, so that the
// link is one field of its line, read back whole, and leads a server where
// the link leads a browser from page: its character references decoded,
// the ASCII blanks and control characters before and after it and the
// TABs and line ends within it dropped (as browsers drop them:
// "a&#9;b.html" leads to "ab.html"), and within it every character but
// printable ASCII,
// and the comma, parentheses, apostrophe and double quote that readers
// split coordinates or quote on, written as "%" and two hex digits for
// each of its bytes. A "%" stays as it is. The bytes are UTF-8's (a
// surrogate without its partner as U+FFFD) but in the query (from a "?" up
// to any "#") of a URL that a browser sends in the page's charset (a
// relative one, or one of http, https, ftp or file): there they are the
// bytes a browser sends from page, in its charset (Charset::encodeUrlQuery;
// a character the charset lacks as "%26%23N%3B"). A page in UTF-8 or
// UTF-16, a map without a charset (entities) and no page at all take
// UTF-8. On a page of undeclared charset (PageOrigin::charsetUndeclared)
// the query's characters U+0080 to U+00FF as the map holds them are the
// page's bytes and are sent as such; a character from a reference, which
// the browser sends in whatever charset it takes the page for, is sent in
// the form that reads alike in all of them, "%26%23N%3B".
// An empty link, a value-less one (a TAB) and one of blanks alone give the
// empty URL.
QString linkUrl(const QString &link, const PageOrigin *page = nullptr);

// A URL read from a map file as the link of an AREA tag in a map of page:
// HTML text, its "&"s written "&amp;" and its double quotes "&quot;", so
// that nothing of the URL is read as a reference. Where the URL holds
// characters beyond ASCII as linkUrl writes them (%XX of UTF-8 in the path
// and fragment, of the page's charset in the query, "%26%23N%3B" for a
// character the charset lacks), the link holds the characters, so that a
// link exported and imported again is the link written. The link always
// gives the URL back: linkUrl(urlLink(url, page), page) is url, but for
// the letter case of hexadecimal digits. A character the link takes in
// from the URL, on a page of undeclared charset, is a reference where the
// map would read it as a byte of the page (U+0080 to U+00FF).
QString urlLink(const QString &url, const PageOrigin *page = nullptr);

// Bounds that no server's map comes near (those hold thousands of areas on
// short lines), so that a file made to exhaust the program is refused in
// bounded time and memory before any area is made of it.
inline constexpr qint64 kMaxFileBytes = 16'000'000;
inline constexpr int kMaxAreas = 100'000;
inline constexpr qsizetype kMaxLineBytes = 1'000'000;

// The bound a map file went beyond.
enum class Limit { None, FileSize, Areas, LineLength };

// What a map file gives: the AREA tags of its usable lines, in file order.
struct Imported {
    QString code;          // one tag per usable line, nothing between them
    int areas = 0;         // how many tags code holds
    bool points = false;   // an NCSA "point" line became a circle
    // A bound the file went beyond; then code is empty and areas 0.
    Limit beyond = Limit::None;
};

// Reads a map file as UTF-8 text (a byte-order mark is skipped) in pieces of
// any size, as they come from the disk: only the line being read is held.
// Lines end at CR, LF or CR LF. Lines that cannot be used (comments,
// "default", unknown keywords, too few fields, a coordinate that is not a
// number: an optional sign, digits and an optional fraction) are skipped,
// as a server skips them. A line is read
// as a server reads it: its URL is one field between blanks, taken whole
// with any commas and parentheses it holds; only the keyword and the
// coordinates are split at commas and parentheses too; after a CERN
// rectangle's or circle's URL the rest of the line is ignored. A line's URL
// becomes its tag's link for a map of page (urlLink). Reading stops at the
// first bound the file goes beyond: more than kMaxFileBytes bytes, a line
// longer than kMaxLineBytes bytes, more than kMaxAreas areas.
class MapFileReader {
public:
    // page: the page of the map the areas go into; nullptr for none.
    explicit MapFileReader(Format format, const PageOrigin *page = nullptr);
    // The next bytes of the file; false once it went beyond a bound (later
    // bytes are not read).
    bool add(QByteArrayView bytes);
    // The end of the file: reads its last line and answers what it gave.
    Imported finish();

private:
    bool endLine(QByteArrayView rest);
    bool refuse(Limit limit);

    // How the links of the page's map are written.
    struct Links;
    Format m_format;
    std::shared_ptr<const Links> m_links;
    Imported m_out;
    QByteArray m_line;  // the bytes of the line read so far
    qint64 m_total = 0;
    bool m_firstLine = true;
};

// The whole file at once.
Imported readMapFile(QByteArrayView bytes, Format format, const PageOrigin *page = nullptr);

// The alert's reason for a file beyond a bound: which, and how far it goes.
QString limitText(Limit limit);

// "Export as CERN map…" and "Export as NCSA map…": asks where, then
// writes the file atomically. The document does not change. False when
// nothing was written: cancelled, or after the alert that says why.
bool exportMap(const MapDocument &doc, Format format, QWidget *parent);

// "Import CERN map…" and "Import NCSA map…": asks for a file and puts its
// areas in front of the document's own, selected, as one undoable
// "Import" step; the document's areas stay as they were behind them.
// False when nothing was imported: cancelled, or after the alert that says
// why; the document and its undo step are then as they were.
bool importMap(MapDocument &doc, const settingsClass &settings, Format format, QWidget *parent);

} // namespace mapFiles
