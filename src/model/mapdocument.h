#pragma once
// The state of one open map: its areas, default attributes, name, the page
// and picture it came from, and the editing state of its canvas. The
// document window owns one; everything here works without a display.
//
// Every window edits the document through the functions here and hears of
// each change through the one signal changed(), which says what changed.
// Commands never call their listeners themselves.

#include "platform/atomicfile.h"
#include "platform/casedict.h"
#include "platform/textpos.h"
#include "undoclass.h"

#include <QDateTime>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>
#include <functional>
#include <vector>

class settingsClass;

// The canvas tools, in tool bar order, and the marquee that a press on an
// empty spot of the canvas starts with the Move tool.
enum class Tool { Move = 0, Rectangle = 1, Circle = 2, Polygon = 3, Marquee = 4 };
// The tool bar's tool at index (0 to 3); nullopt for any other index.
std::optional<Tool> toolAt(int index);

// The measures of an area's bounding box that getRectPoint gives. Align's
// menu index (1 to 6) names the same measures in the same order.
enum class Measure { Left = 1, Top, Right, Bottom, CenterX, CenterY };

// What an edit that turned before into after left as it was: the length of
// the text the two have in common at their start (head) and, after that,
// at their end (tail); neither cuts a character of after in two.
struct EditEnds {
    qsizetype head = 0;
    qsizetype tail = 0;
};
EditEnds editEnds(QStringView before, QStringView after);

// The texts beyond ASCII of a map as its page held them when it was read
// (the values of its areas and of its default area, each under the
// attribute that held it, the map's name, the other code of its MAP tag),
// and the values and names edited from them; and how such a page takes the
// map's texts in without a byte beyond ASCII that it did not hold. Texts of
// ASCII alone are not held: they read alike in every charset.
class PageTexts {
public:
    // Takes every value of record under its attribute.
    void addRecord(const CaseDict &record);
    // Takes the map's name and the other code of its MAP tag.
    void addMap(const QString &name, const QString &mapCode);
    // An edit turned a value of attr (or the map's name) from before into
    // after. When before is a text the page held, or was edited from one,
    // after is taken to be edited from that text. False when it is not.
    bool valueEdited(QStringView attr, const QString &before, const QString &after);
    bool nameEdited(const QString &before, const QString &after);

    // The text as it goes into the page: a text the page held, as it
    // stands; a text edited from one, with what it shares with that text at
    // its start and at its end as it stands; every other character beyond
    // ASCII as a numeric character reference ("&#1050;"), which reads alike
    // whatever charset a browser takes the page for.
    QString valueToWrite(QStringView attr, const QString &value) const;
    QString nameToWrite(const QString &name) const;
    QString mapCodeToWrite(const QString &mapCode) const;

    bool isEmpty() const { return m_texts.isEmpty(); }
    void clear()
    {
        m_fields.clear();
        m_texts.clear();
        m_edits.clear();
    }
    bool operator==(const PageTexts &o) const
    {
        return m_fields == o.m_fields && m_texts == o.m_texts && m_edits == o.m_edits;
    }

private:
    quint64 fieldBit(QChar kind, QStringView attr) const;
    bool held(QChar kind, QStringView attr, const QString &text) const;
    static size_t editKey(QChar kind, QStringView attr, const QString &text);
    void add(QChar kind, QStringView attr, const QString &text);
    bool edited(QChar kind, QStringView attr, const QString &before, const QString &after);
    QString toWrite(QChar kind, QStringView attr, const QString &text) const;

    QStringList m_fields;             // the fields that held a text, in the order first met
    QHash<QString, quint64> m_texts;  // the page's texts: the fields that held each, by fieldBit()
    QHash<size_t, QString> m_edits;   // a text edited from one of them, by editKey(): that text
};

// Where a map's code lies: the page it came from or was last saved to, and
// the form of its code. One value, so that a save replaces all of it at
// once after the page has been written.
struct PageOrigin {
    QString codeSrc;                   // path of the page; empty for a map that has none yet
    qint64 originalStart = 0;          // 1-based byte position of the map's code in the page
    qint64 originalStop = 0;
    QString mapEncoding;               // Internet charset name; empty: entities
    // The page declares no charset and is not UTF-8. Its mapEncoding,
    // ISO-8859-1, then stands for the page's bytes, whatever charset they
    // are in: a character U+0080 to U+00FF in the map is one of those bytes,
    // kept as it is, and a character that comes in from elsewhere (typed,
    // or from another page's map) is held as a numeric character reference,
    // which every charset a browser may take the page for reads alike. A
    // page made from such a map declares no charset either.
    bool charsetUndeclared = false;
    // The page declares no charset and is read in the one detected from its
    // bytes, its mapEncoding. Its letters in the map are that charset's, as
    // on a page that declares it, and the map holds what comes into it
    // (typed, pasted, imported) as letters too; but one raw byte more can
    // turn what a browser (or the program) detects for the whole page, so
    // Save adds no byte beyond ASCII to the page: a value the page held as
    // it was read (textRead) goes back as the page had it, and every
    // character beyond ASCII of any other value goes as a numeric character
    // reference. A page made from such a map (Save As) declares the charset.
    bool charsetDetected = false;
    bool isXHTML = false;
    // The NAME and ID of the map's MAP tag in the page, as the page wrote
    // them (a value-less one as a TAB); a null text where the tag had none.
    // The page's IMG, style sheets and scripts find the map by them, so its
    // code keeps them as they are, but those of them that held the map's
    // name (originalMapName) take the name the map is given, and NAME takes
    // it where neither holds it (see mapcode::mapTagNames). (XHTML writes an
    // ID, the map's name, where the tag had none.)
    QString mapNameAttr;
    QString mapIdAttr;
    QDateTime mapModificationDate;     // the page's date and size when it was read or written
    qint64 pageSize = -1;              // -1: unknown
    // The page's file as it was read or written: the file itself (device
    // and inode), its size and times. Save writes only into that same file:
    // another one put in its place, with the same size and date, is not.
    atomicfile::Stamp pageStamp;
    QString originalCode;              // the map's code as last read from or written to the page
    QString originalMapName;
    // Where the page's bytes between the tags of the map's code lie (white
    // space, text, links, comments and other tags the map holds besides its
    // areas), in page order, within originalStart to originalStop. They
    // belong to the page: Save writes them after the areas.
    std::vector<textpos::ByteRun> mapContent;
    // On a page read in the charset detected for it: the texts beyond ASCII
    // that its map held when it was read, and the edits of them. Saving does
    // not change them, so that a map saved twice unchanged is written alike;
    // a page the map was not read from holds none.
    PageTexts textRead;
};

// text with each character U+0080 to U+00FF written as a numeric character
// reference ("&#233;"): the form in which a map whose page's charset is
// undeclared (PageOrigin::charsetUndeclared) holds what comes into it from
// elsewhere, where such a character itself would stand for a byte of the
// page.
QString referenceLatin1(const QString &text);
// The same for every value of record; the names stay as they are.
void referenceLatin1(CaseDict &record);
// Whether text holds a character beyond ASCII.
bool holdsBeyondAscii(QStringView text);
// text with each character beyond ASCII written as a numeric character
// reference (a character beyond the BMP as one reference): the form in
// which Save writes what came into a map from elsewhere into a page read
// in the charset detected for it (PageOrigin::charsetDetected).
QString referenceBeyondAscii(const QString &text);

class MapDocument : public QObject {
    Q_OBJECT
public:
    // What a change notice says changed.
    enum class Change : unsigned {
        Areas = 0x1,             // the area records, settled (no gesture still under way)
        Selection = 0x2,         // the selection, settled
        DefaultAttributes = 0x4,
        MapName = 0x8,
        Zoom = 0x10,
        Modified = 0x20,         // winModified
        Title = 0x40,            // what the title shows besides the map name (page, number)
        Tools = 0x80,            // the current tool, its lock, or whether a polygon is being drawn
        Live = 0x100,            // areas, selection, marquee or handles while a gesture is under way
        Display = 0x200,         // how the areas are shown (order numbers)
        AreaAttributes = 0x400,  // values or key order of area records, not their geometry
    };
    Q_DECLARE_FLAGS(Changes, Change)

    // A new document as the window has it right after opening: encoding,
    // XHTML form and default link from the preferences, show order from the
    // Show Order check mark.
    MapDocument();
    MapDocument(const settingsClass &settings, bool showOrderMark);
    // The undo object points back at its document, so a document stays where
    // it was made.
    MapDocument(const MapDocument &) = delete;
    MapDocument &operator=(const MapDocument &) = delete;

    // Change notices.

    // Announces a change: at once, or, inside a Batch, once when the
    // outermost batch ends, with everything announced in it. While a
    // gesture is under way (gestureUnderWay), changes of the areas and the
    // selection are announced as Live and once more, settled, when it ends.
    void announce(Changes what);
    // Groups the announcements of one command into one notice.
    class Batch {
    public:
        explicit Batch(MapDocument &doc);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        MapDocument &m_doc;
    };
    // A press's drag, a polygon being drawn or a run of nudges is under way.
    bool gestureUnderWay() const { return m_pressUnderWay || isMakingPoly || m_nudgeRun; }

    // Coordinate text. A value is a percentage when its last character is
    // "%"; position n counts from 1 (odd: x, even: y), and 0 stands for a
    // circle's radius (percent of the smaller picture side).

    // One value in picture pixels.
    int getHTMLVal(QStringView value, int n) const;
    // The text of a new pixel position in the form of oldValue: a whole
    // percentage when oldValue is one, else the pixel number.
    QString setHTMLVal(const QString &oldValue, int n, int pixels) const;
    // The same, appended to out.
    void appendHTMLVal(QString &out, QStringView oldValue, int n, int pixels) const;
    // The normalized coordinate text of a "rect", "circle" or "poly"
    // (letter case ignored); any other shape's text comes back unchanged.
    QString getHTMLCoords(const QString &coords, const QString &shape) const;
    // The coordinate text with every value rewritten as a whole percentage
    // (toPercent) or as whole pixels. Values already in that form, and
    // anything between the commas, stay exactly as they are; a value that
    // is no number counts as 0.
    QString convertCoords(const QString &coords, const QString &shape, bool toPercent) const;

    // Geometry at the last applied zoom (lastZoomVal).

    // Picture pixels to view pixels, and back.
    int z(int v) const;
    int unz(int v) const;
    // The area's figure in view pixels. rect and circle: left, top, width,
    // height (a circle's square spans the magnitude of its radius, which
    // may be written negative); poly: x, y of each vertex; any other
    // shape: nothing.
    QList<int> getTivCoords(const QString &coords, const QString &shape) const;
    // One measure of the bounding box of attributes[index]; view pixels
    // when zoomed, else picture pixels. 0 for an index outside attributes.
    // A circle's box spans the magnitude of its radius about its centre, so
    // that a radius written negative (and kept so) does not turn it inside
    // out: the hit test, the marquee, the handles, Align and Set Bounds all
    // measure the circle that is drawn.
    int getRectPoint(int index, Measure what, bool zoomed) const;
    // The four sides of that box, as getRectPoint gives them, read at once.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box getRectBox(int index, bool zoomed) const;
    // The same box in picture pixels for an area of this shape and
    // coordinates that need not be in attributes: the code leaves out, and
    // reading code brings back, areas wholly outside the picture by it.
    Box getExtentBox(QStringView shape, QStringView coords) const;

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
    // The map's code has been written into the page origin names: the
    // document takes it in one step (announcing Title when it is another
    // page) and is no longer modified.
    void pageWritten(PageOrigin origin);
    // Sets winModified (announced when it changes); false also empties the
    // undo snapshot.
    void setModified(bool modified);

    // Hit testing, in view pixels at the last applied zoom. An area covers
    // a point where its tint fills the pixel (the fills of areafill.h, no
    // anti-aliasing); points outside the canvas (z(imageW) by z(imageH))
    // cover nothing.

    // all true: every area under (x, y), front-most first. all false: one
    // element, the front-most selected area under the point, else the
    // front-most area under it, else -1.
    QList<int> findSelShape(int x, int y, bool all) const;
    // The selection handles under (x, y): corners of selected rectangles and
    // circles, vertices of selected polygons, hit within 2 pixels on both
    // axes. Sorts selectedItems and refills editObjects, editX, editY.
    // optionWasPressed (set by the caller) anchors a corner drag at the
    // centre, or removes a pressed vertex of a polygon of four or more;
    // shiftDown inserts a vertex at the press before the pressed one.
    // 0: no handle. 1: a drag follows ("Resize" snapshot taken, document
    // modified, handles hidden). 2: a vertex was removed, nothing follows.
    // doRepaint is set for 1 and 2.
    int findResizeShape(int x, int y, bool shiftDown);
    // The same with Shift as the keyboard holds it now.
    int findResizeShape(int x, int y);

    // Object commands. Each takes its own undo snapshot, labelled with the
    // English caption of its menu item.

    // Lines up the selected areas: 1 left edges, 2 top edges, 3 right
    // edges, 4 bottom edges (to the least or greatest among them), 5 and 6
    // horizontal and vertical centres (to the middle of their range).
    // Marks the document modified only when an area moved.
    void alignObjects(int index);
    static QString alignCaption(int index);
    // What the Set Bounds dialog is opened with: the least and greatest
    // width and height of the selected areas' boxes in picture pixels,
    // whether more than one is selected, and whether the height is asked
    // (not when only circles are selected).
    struct BoundsSummary {
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        bool multiple = false;
        bool askHeight = false;
    };
    BoundsSummary boundsSummary() const;
    // Stacking order: 1 Move Forward, 2 Move to Front, 3 Move Backward,
    // 4 Move to Back. The selection follows its areas. Nothing at all (and
    // false) when no area or every area is selected.
    bool orderMove(int index);
    static QString orderMoveCaption(int index);

    // Edit commands.

    // Removes the selected areas ("Delete" snapshot). Does nothing with an
    // empty selection or while a polygon is being drawn.
    void deleteSelectedObjects();
    // Selects every area, front to back.
    void selectAll();
    // After new areas were put in front of the records: selects them (all
    // areas beyond the previousUbound + 1 there were), moves them 5 right
    // and 5 down when offset, ends polygon mode, shows the handles, repaints,
    // marks the document modified. The caller has taken the snapshot.
    void finalOpenImport(int previousUbound, bool offset);

    // Tools and keys.

    // Makes tool t current (the marquee is no tool to choose); choosing the
    // current drawing tool again toggles its lock. Refused (false, nothing
    // changes) while a polygon is being drawn.
    bool setTool(Tool t);
    // Moves the selection one step for an arrow key (keyboard.h codes 28
    // left, 29 right, 30 up, 31 down): 1 pixel, or a whole hundredth of the
    // picture when a selected area uses percentages; ten steps with Shift.
    // The first nudge of a run takes the "Move" snapshot; the run lasts
    // until endNudgeRun (the window's 500 ms timer), and its moves are
    // announced Live until then. False, and nothing changes, when no area
    // is selected.
    bool nudge(int code, bool shift);
    bool nudgeRunUnderWay() const { return m_nudgeRun; }
    // Ends a run of nudges: its changes are announced settled.
    void endNudgeRun();
    // Ends the polygon being drawn by key: drops its rubber-band point,
    // leaves polygon mode and ends the gesture as a release does.
    void endPolyByKey();

    // Canvas gestures. Positions are canvas pixels at the last applied zoom
    // (the hit test works on the pressed pixel); modifiers as the keyboard
    // holds them at that moment.

    // What a press leads to.
    enum class Press {
        Ignored,   // no drag or release follows (a click that did all there was to do)
        Drag,      // drags and a release follow
        AreaMenu,  // the contextual click: the window offers areasUnder() at the press
    };
    // autoAddLink: a new area gets an empty HREF.
    Press pointerDown(int x, int y, Qt::KeyboardModifiers modifiers, bool contextual, bool autoAddLink);
    // copySelection puts copies of the selected areas in front and selects
    // them; an Alt (or Super) drag calls it once, at its first step, and moves the copies.
    void pointerDrag(int x, int y, Qt::KeyboardModifiers modifiers,
                     const std::function<void()> &copySelection = {});
    // The release of a press that answered Drag.
    void pointerUp();
    // The pointer moves with no button pressed: the rubber-band point of a
    // polygon being drawn follows it.
    void pointerHover(int x, int y);
    // The areas under a point, front-most first (the contextual menu's rows).
    QList<int> areasUnder(int x, int y) const { return findSelShape(x, y, true); }
    // The contextual menu's answer: area index, or -1 for "Deselect all".
    // With shift the area's selection is toggled, else it alone is selected.
    void chooseFromAreaMenu(int index, bool shift);
    // Order numbers shown or hidden.
    void setShowObjectOrder(bool show);
    // The zoom that the window has applied (10 to 999).
    void zoomApplied(int zoom);

    // The file the map lives in: its page, or its picture when it has none.
    const QString &mapFile() const { return page.codeSrc.isEmpty() ? graphicSrc : page.codeSrc; }

    // The map.
    QList<CaseDict> attributes;        // area records; index 0 is the front-most
    PageOrigin page;                   // the page the map came from, and its code's form
    QString graphicSrc;                // path of the picture file
    int imageW = 0;                    // coordinate space, picture pixels
    int imageH = 0;
    QString mapName;
    QList<int> selectedItems;          // indices into attributes, in selection order
    QString newNum;                    // title suffix of maps made from pictures
    bool getResult = false;            // the last document dialog's answer
    CaseDict defaultAttributes;
    int temp_mapToUse = 0;
    bool winModified = false;          // written only by setModified
    undoClass winUC;                   // the document's one-level undo
    QString graphicUrl;                // the IMG source when it was an http:// address
    QString mapCode;                   // other attributes of the MAP start tag

    // Canvas editing state.
    QList<int> editX;
    QList<int> editY;
    Tool currTool = Tool::Move;
    bool toolLocked = false;
    bool isMakingPoly = false;
    bool showSelSpots = false;
    QRect marquee;                     // the marquee's frame while one is dragged (view pixels)
    bool showObjectOrder = false;
    int lastZoomVal = 0;               // the last applied zoom (10 to 999); 0 until the first, z() then uses 100
    QList<int> editObjects;
    bool optionWasPressed = false;
    bool dragStarted = false;          // the move drag of this press has taken its first step
    bool doRepaint = false;
    int shiftMove = 0;

Q_SIGNALS:
    // One notice per command or gesture step, to any number of listeners.
    void changed(MapDocument::Changes what);

private:
    // The box of getRectBox and getExtentBox.
    Box measureBox(QStringView shape, QStringView coords, bool zoomed) const;
    void dragReshape(int x, int y);
    void dragMove(int x, int y, Qt::KeyboardModifiers modifiers, const std::function<void()> &copySelection);
    void dragMarquee(int x, int y);
    // Ends the press's gesture or the polygon: the Move tool again unless
    // locked, handles shown, everything the gesture changed announced settled.
    void finishGesture();
    // Announces, settled, what changed while a gesture was under way, once
    // none is any more.
    void settle();

    int m_batchDepth = 0;
    Changes m_pending;            // announced in the open batch
    Changes m_settle;             // changed while a gesture was under way
    bool m_pressUnderWay = false;
    bool m_nudgeRun = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MapDocument::Changes)
