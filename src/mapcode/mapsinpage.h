#pragma once
// The image maps of an HTML page, and the place after its BODY tag, as the
// page's tag tokens show them. Positions count the bytes of the file as
// stored: Save and Save Into cut the page there.

#include "mapcode/scanner.h"
#include "platform/casedict.h"
#include "platform/textpos.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace htmlModule {

// The map records of a page: one per map whose </MAP> was read, in file
// order. Keys, in this order: "name", "start", "encoding", "lang",
// "mapcode", "code", "stop", "src", "height", "width", "undeclared",
// "detected", "content"; every value is text. "undeclared" is the scan
// header's "ztr undeclared": "1" when "encoding" names ISO-8859-1 for a page
// that declares no charset and is not UTF-8; "detected" its "ztr detected":
// "1" when "encoding" names the charset detected for a page that declares
// none. "content" says where the page's bytes between the map's MAP tag,
// its AREA tags and its </MAP> lie (what the map holds besides its areas,
// white space between tags included): the contentText of those runs that
// hold a byte, in page order; a null text when there are none. A map whose
// MAP tag has a NAME has one more key, "nameAttr", its value as the page
// wrote it, and one whose tag has an ID "idAttr" likewise (a value-less one
// is a TAB, as in every tag token). Where the scan could not keep a name or
// value whole (see kMaxTagText), two more keys may follow, each "1":
// "codeCut" when the map's MAP or AREA tags lost one, so that its code is
// not all there; "srcCut" when its picture's SRC did, whose "src" is then
// only the head of the address. (An IMG whose USEMAP is too long to keep
// names no map.)
// A map's picture is that of the first IMG whose USEMAP names it as
// browsers read names: the text after the USEMAP's first "#" equal to the
// map's ID or NAME, exactly, once the line ends and character references
// of both are read as HTML reads them (decodeAttributeValue: a CR LF in
// one matches an LF in the other, a "&#13;" no line end). The map's "name"
// is the one of the two that this IMG names it by; without a picture it is
// its NAME, else its ID; an empty or value-less one names nothing (see
// namesMap), and a map that neither names has a null "name".
//
// A page may hold tens of thousands of maps, of which opening it shows the
// names and takes one. So the texts of all maps are kept in one block, and
// a record is built when it is asked for: at(), [], iterating and toList()
// give the records as dictionaries, name() only the name. Copies share the
// block.
class MapRecords {
public:
    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    // The record of map i (0 <= i < size()).
    CaseDict at(qsizetype i) const;
    CaseDict operator[](qsizetype i) const { return at(i); }
    CaseDict first() const { return at(0); }
    // The record's "name" alone.
    QString name(qsizetype i) const;
    QList<CaseDict> toList() const;
    operator QList<CaseDict>() const { return toList(); }

    using const_iterator = DictIterator<MapRecords>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    friend class MapRecordsBuilder;
    struct Data;
    std::shared_ptr<const Data> m_data;
};

struct MapsResult {
    ScanStatus status;
    MapRecords maps;
};

// Scans the page file and returns its maps. A file that cannot be read
// gives a status other than ok and no maps; a cancelled scan keeps the maps
// completed until then.
MapsResult getMapsFromFile(const QString &file, const ScanOptions &options = {});

struct BodyRecord {
    ScanStatus status;
    // The 1-based byte position after the ">" of the last BODY start tag;
    // 0 when the page has none.
    qint64 pos = 0;
    QString encoding;  // the header token's "ztr encoding"
    QString lang;      // "html" or "xhtml"
    bool undeclared = false;  // the header token's "ztr undeclared"
    bool detected = false;    // the header token's "ztr detected"
};

BodyRecord findBodyTagInFile(const QString &file, const ScanOptions &options = {});

// Whether a MAP tag's NAME or ID, as a record or tag token gives it, names
// the map: a USEMAP finds no map by an empty or value-less one.
bool namesMap(QStringView value);

// Runs of a page's bytes as a record's "content" gives them: for each its
// first and last position, joined by "-", the runs separated by blanks.
QString contentText(const std::vector<textpos::ByteRun> &runs);
// The runs of such a text; none when it is empty or not of that form.
std::vector<textpos::ByteRun> contentRuns(QStringView text);

// The attributes of a tag token written out again: for each attribute a
// blank and its name, then, unless it is value-less, "=" and the value in
// double quotes (apostrophes when it holds a double quote). Internal keys
// are left out, and NAME and ID too when skipNameAndId is set.
QString attributeText(const CaseDict &token, bool skipNameAndId);
QString attributeText(const std::vector<std::pair<QString, QString>> &attrs, bool skipNameAndId);

} // namespace htmlModule
