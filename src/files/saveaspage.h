#pragma once
// Save As and Preview without the window: the whole HTML or XHTML page of a
// map, written into a new file that then becomes the map's page, or into
// the hidden preview page that the browser is sent. The document window's
// saveAs calls these.
//
// Every question and alert goes through the seams, so all of it runs in
// tests.

#include <QByteArray>
#include <QString>

class MapDocument;
class QWidget;
class settingsClass;

namespace saveAsPage {

// "Zentar " and the three version numbers joined by ".", all three always
// written.
QString generatorText(int major, int minor, int fix);
// The same for this program's version.
QString generatorText();

// A page as it is written: its bytes in the map's charset and where the
// map's code lies in them.
struct Page {
    QByteArray bytes;
    qint64 mapStart = 0;   // 1-based byte position of the "<" of the MAP start tag
    qint64 mapStop = 0;    // 1-based byte position of the ">" of "</MAP>"
};

// The page of the document as it stands: in its form (isXHTML), with the
// picture path seen from its page (page.codeSrc). preview: titled
// "Preview" and without the footer; otherwise titled with the map's name
// and closed by the "Created using" footer. The code is generated
// leniently: an unnamed map is "untitled".
Page buildPage(const MapDocument &doc, const settingsClass &settings, bool preview);

// Save As: checks the map's code strictly, asks for the new page's file,
// writes the page and makes it the document's page in the form the
// newXhtml preference asks for; the document is then no longer modified.
// False when nothing was written: the strict check failed, the user
// cancelled, or the file could not be written (the user has been told).
// The document and every file are then as they were.
bool saveAs(MapDocument &doc, const settingsClass &settings, QWidget *parent);

// Where the preview page of the document goes: ".ztrpreview.html" in the
// folder of its page, or of its picture while it has no page. Never the
// page or the picture of the document or of any open document window:
// where one of them has that name (or is that file under another), the
// next of ".ztrpreview2.html", ".ztrpreview3.html" that none of them has.
QString previewPath(const MapDocument &doc);

// Preview: writes the preview page in the document's own form and sends it
// to the browser; the application deletes it later (App::previewSent). The
// document does not change. False when the page was not written or no
// opener could be started (the user has been told). An opener that ends
// later with a failure status gets the same alert, and the page goes.
bool preview(const MapDocument &doc, const settingsClass &settings, QWidget *parent);

} // namespace saveAsPage
