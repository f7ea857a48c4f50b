#pragma once
// Reading map code back into areas: the raw AREA records of a text, and the
// document's areas and default attributes rebuilt from two code texts.

#include "mapcode/scanner.h"
#include "platform/casedict.h"

#include <QList>
#include <QString>

class MapDocument;
class settingsClass;

namespace htmlModule {

// The twenty attribute names we store in one fixed spelling.
const QStringList &canonicalAttributeNames();

// One raw record per AREA tag of code, in text order: the tag's attributes
// in tag order, known names in their canonical spelling, others as written,
// values as the scanner cleaned them (TAB for a value-less attribute).
// An AREA with a name or value too long to keep (kMaxTagText), which the
// code cannot be read without, gives an empty list and, when status is
// given, TagTooLong and the reason.
QList<CaseDict> getAreasFromText(const QString &code, ScanStatus *status = nullptr);

} // namespace htmlModule

// Rebuilds doc.attributes from the AREA tags of codeA followed by those of
// codeB: shapes and coordinates normalised, areas wholly outside the picture
// pulled back to its edge, NOHREF and the XHTML "/" never stored. Unless
// isImport, the default attributes are replaced by those of the map's
// default area. False only when the code could not be read (status tells
// why); the document is then left as it was.
bool openCode(MapDocument &doc, const settingsClass &settings, bool isImport,
              const QString &codeA, const QString &codeB,
              htmlModule::ScanStatus *status = nullptr);
