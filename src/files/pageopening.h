#pragma once
// Opening a map from an HTML page, and importing a page's map into an open
// document, without the window: the document window's openFromCode calls
// these in turn and closes itself (when it is still hidden) on a failure.
//
// Every question and alert goes through the seams and the document dialogs,
// so all of it runs in tests.

#include "platform/atomicfile.h"
#include "platform/casedict.h"

#include <QDateTime>
#include <QString>
#include <optional>

class MapDocument;
class QWidget;
class settingsClass;

namespace pageOpening {

// A page and the map chosen in it.
struct ChosenMap {
    QString page;              // absolute path
    QDateTime modified;        // the page's date and size before it was scanned
    qint64 size = -1;
    atomicfile::Stamp stamp;   // the page's file, also taken before the scan
    CaseDict map;              // the map record (htmlModule::getMapsFromFile)
};

// Asks for a page when file is empty (title "Import" when importing, else
// "Open Map…"), scans it and, when it holds several maps, lets the user
// choose one. nullopt when the user cancelled (no message) or after the
// alert that says why nothing can be opened: also for a map with a name or
// value too long to hold ("codeCut"), which could not be saved as it was.
std::optional<ChosenMap> chooseMap(MapDocument &doc, const QString &file, bool importing, QWidget *parent);

// Records in doc where the chosen map came from: the page, its date and
// size, the map's positions, code, name, charset, language and the other
// attributes of its MAP tag.
void takeOrigin(MapDocument &doc, const ChosenMap &chosen);

// Reads the chosen map's areas into doc. importing: the page's areas go in
// front of the document's own, which stay as they are. False, with the
// areas as they were, after the "could not open" alert that names the page.
bool readAreas(MapDocument &doc, settingsClass &settings, const ChosenMap &chosen, bool importing, QWidget *parent);

} // namespace pageOpening
