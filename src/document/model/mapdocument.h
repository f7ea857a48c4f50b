#pragma once
// The state of one open map: its areas, default attributes, name, the page
// and picture it came from, and the editing state of its canvas. The
// document window owns one; everything here works without a display.

#include "platform/casedict.h"
#include "undoclass.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <functional>

class settingsClass;

class MapDocument {
public:
    // A new document as the window has it right after opening: encoding,
    // XHTML form and default link from the preferences, show order from the
    // Show Order check mark.
    MapDocument();
    MapDocument(const settingsClass &settings, bool showOrderMark);
    // The undo object points back at its document, so a document stays where
    // it was made.
    MapDocument(const MapDocument &) = delete;
    MapDocument &operator=(const MapDocument &) = delete;

    // Coordinate text. A value is a percentage when its last character is
    // "%"; position n counts from 1 (odd: x, even: y), and 0 stands for a
    // circle's radius (percent of the smaller picture side).

    // One value in picture pixels.
    int getHTMLVal(const QString &value, int n) const;
    // The text of a new pixel position in the form of oldValue: a whole
    // percentage when oldValue is one, else the pixel number.
    QString setHTMLVal(const QString &oldValue, int n, int pixels) const;
    // The normalized coordinate text of a "rect", "circle" or "poly"
    // (letter case ignored); any other shape's text comes back unchanged.
    QString getHTMLCoords(const QString &coords, const QString &shape) const;

    // Geometry at the last applied zoom (lastZoomVal).

    // Picture pixels to view pixels, and back.
    int z(int v) const;
    int unz(int v) const;
    // The area's figure in view pixels; element 0 is always 0 and carries
    // nothing. rect and circle: left, top, width, height; poly: x, y of each
    // vertex; any other shape: element 0 alone.
    QList<int> getTivCoords(const QString &coords, const QString &shape) const;
    // One measure of the bounding box of attributes[index]: what 1 left,
    // 2 top, 3 right, 4 bottom, 5 centre x, 6 centre y; view pixels when
    // zoomed, else picture pixels. 0 for an index outside attributes.
    int getRectPoint(int index, int what, bool zoomed) const;

    // Editing.

    // Shifts the listed areas by dx, dy picture pixels, keeping each value's
    // form, then marks the document modified. (0, 0) does nothing at all.
    // No undo snapshot, no repaint, no clamping to the picture; indices
    // outside attributes are skipped.
    void moveObjects(int dx, int dy, const QList<int> &items);
    // Resizes every selected area about its centre to w by h picture pixels;
    // 0 (or less) keeps that dimension; no size at all does nothing.
    // One undo step, "Set Bounds".
    void setBounds(int w, int h);
    // Sets winModified and the window's modified mark; false also empties
    // the undo snapshot.
    void setModified(bool modified);

    // What the window does for the model; each hook may stay empty.
    std::function<void()> paintShapesHook;          // rebuild the canvas picture (a full paint)
    std::function<void()> refreshWindowHook;        // redraw the whole window, background erased
    std::function<void()> setInfoHook;              // refill the attributes palette, when one is open
    std::function<void(bool)> windowModifiedHook;   // the window's modified mark; called only on a change
    std::function<void()> setWinTitleHook;          // re-title the window (the map name may have changed)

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
    bool winModified = false;          // written only by setModified
    undoClass winUC;                   // the document's one-level undo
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
    int lastZoomVal = 0;               // the last applied zoom (10 to 999); 0 until the first, z() then uses 100
    QList<int> editObjects;
    bool optionWasPressed = false;
    bool doRepaint = false;
    int shiftMove = 0;
};
