#pragma once
// The page readers as they stood before the speed work; see reference_scanner.h.
// The image maps of an HTML page, and the place after its BODY tag, as the
// page's tag tokens show them. Positions count the bytes of the file as
// stored: Save and Save Into cut the page there.

#include "reference_scanner.h"
#include "platform/casedict.h"

#include <QList>
#include <QString>

namespace refscan {

struct MapsResult {
    ScanStatus status;
    // One map record per map whose </MAP> was read, in file order. Keys, in
    // this order: "name", "start", "encoding", "lang", "mapcode", "code",
    // "stop", "src", "height", "width", "undeclared", "detected", "content";
    // every value is text.
    // Then "nameAttr" and "idAttr", the MAP tag's NAME and ID as written,
    // where it has them; "codeCut" ("1") when a MAP or AREA of the map lost
    // a name or value, and "srcCut" when its picture's SRC was cut.
    QList<CaseDict> maps;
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

// The attributes of a tag token written out again: for each attribute a
// blank and its name, then, unless it is value-less, "=" and the value in
// double quotes (apostrophes when it holds a double quote). Internal keys
// are left out, and NAME and ID too when skipNameAndId is set.
QString attributeText(const CaseDict &token, bool skipNameAndId);
QString attributeText(const std::vector<std::pair<QString, QString>> &attrs, bool skipNameAndId);

} // namespace refscan
