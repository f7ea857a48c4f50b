#pragma once
// The state of one open map: its areas, default attributes, name, the page
// and picture it came from, and the editing state of its canvas. The
// document window owns one; everything here works without a display.

#include "platform/casedict.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

class settingsClass;

class MapDocument {
public:
    // A new document as the window has it right after opening: encoding,
    // XHTML form and default link from the preferences, show order from the
    // Show Order check mark.
    MapDocument() = default;
    MapDocument(const settingsClass &settings, bool showOrderMark);

    // The map.
    QList<CaseDict> attributes;        // area records; index 0 is the front-most
    QString codeSrc;                   // path of the page the map belongs to; empty for none
    QString graphicSrc;                // path of the picture file
    QString originalCode;              // the map's code as last read from or written to the page
    int imageW = 0;                    // coordinate space, picture pixels
    int imageH = 0;
    QString mapName;
    QList<int> selectedItems;          // indices into attributes, in selection order
    QString newNum;                    // title suffix of maps made from pictures
    bool getResult = false;            // the last document dialog's answer; also the move-drag flag
    CaseDict defaultAttributes;
    QString mapEncoding;               // Internet charset name; empty: entities
    qint64 originalStart = 0;          // 1-based byte position of the map's code in the page
    qint64 originalStop = 0;
    int temp_mapToUse = 0;
    bool winModified = false;
    QString originalMapName;
    QDateTime mapModificationDate;
    QString graphicUrl;                // the IMG source when it was an http:// address
    QString mapCode;                   // other attributes of the MAP start tag
    bool isXHTML = false;

    // Canvas editing state.
    QList<int> editX;
    QList<int> editY;
    int currTool = 0;                  // 0 Move, 1 Rectangle, 2 Circle, 3 Polygon, 4 marquee
    bool toolLocked = false;
    bool isMakingPoly = false;
    bool showSelSpots = false;
    std::array<int, 5> selRectPts{};   // [1] left, [2] top, [3] width, [4] height (view pixels)
    bool showObjectOrder = false;
    int lastZoomVal = 0;               // the last applied zoom percentage
    QList<int> editObjects;
    bool optionWasPressed = false;
    bool doRepaint = false;
    int shiftMove = 0;
};
