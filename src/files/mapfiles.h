#pragma once
// Server-side map files: the CERN (".conf") and NCSA (".map") formats that
// older web servers read, written from a document's areas and read back
// into a document's areas. The text of each format is made and read here
// without a window (the fuzz targets call the reader on raw bytes); the two
// commands around them ask for the file and speak through the seams, so
// all of it runs in tests.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class CaseDict;
class MapDocument;
class QWidget;
class settingsClass;

namespace mapFiles {

// The menu index of the import items: 1 CERN, 2 NCSA.
enum class Format { CERN = 1, NCSA = 2 };

// The whole file for the areas (front-most first) and default attributes:
// the generator and format comments, one line for each area that has an
// HREF, then the default line when the default attributes have an HREF.
// UTF-8 without a byte-order mark, every line ended by "\n". Coordinates
// and links are written as stored; only the NCSA circle's edge point is
// computed.
QByteArray mapFileText(const QList<CaseDict> &areas, const CaseDict &defaultAttributes, Format format);

// What a map file gives: the AREA tags of its usable lines, in file order.
struct Imported {
    QString code;          // one tag per usable line, nothing between them
    int areas = 0;         // how many tags code holds
    bool points = false;   // an NCSA "point" line became a circle
};

// Reads the bytes of a map file as UTF-8 text (a byte-order mark is
// skipped). Lines end at CR, LF or CR LF. Lines that cannot be used
// (comments, "default", unknown keywords, too few fields) are skipped.
Imported readMapFile(QByteArrayView bytes, Format format);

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
