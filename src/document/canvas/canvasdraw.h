#pragma once
// Drawing of a document's canvas, without a window: the backdrop (the
// zoomed picture with every area tinted, outlined and, when asked, numbered)
// and the live layer over it (marquee, outlines of the selected areas,
// handles). Both read the document at its last applied zoom.
//
// The backdrop is never made as one picture of the whole canvas, whose size
// grows with the square of the zoom: a full paint fixes a Scene (the areas'
// figures at that moment), and the canvas composes the scene in tiles as
// they come into view, keeping a bounded number of them. A later scene of
// the same picture and look replaces only what differs: the parts of the
// canvas under the areas that changed are composed again, the rest kept.
//
// Made in this folder: scene.cpp (the scene and its grid), spans.cpp (the
// kept pixels of figures), backdrop.cpp (the tiles and their composing)
// and livelayer.cpp (the live layer); internal.h holds what they share.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>

class MapDocument;
class QPainter;

namespace canvasdraw {

struct Look {
    int dimObjectsVal = 50;          // the tint's transparency, already clamped to 0..255
    QColor dimObjectsColor = Qt::white;
    QColor focusColor = Qt::blue;    // the marquee frame
};

// The pixels an area's tint or outline covers, kept by the figure's shape
// and shared by every scene that has the shape, wherever it stands (see
// TiledBackdrop).
struct FigureSpans;

// A run of pixels along one row, from x0 to x1 included.
struct Span {
    int y, x0, x1;
};

// The interior of an area's view figure (MapDocument::getTivCoords) as the
// tints fill it; empty for a shape that is none of rect, circle, poly.
QPainterPath areaPath(const QString &shape, const QList<int> &figure);

// What a full paint fixes: the picture, the canvas size, the look, and each
// area's tint, outline and order number as the document had them then. The
// picture is scaled onto the canvas part by part as tiles are composed, so
// no picture of the coded size (imageW by imageH) is ever made.
struct Scene {
    struct Item {
        QString shape;
        QString coords;          // as the area has them
        QList<int> figure;       // view pixels (MapDocument::getTivCoords)
        int kind = 0;            // the shape's: 1 rect, 2 circle, 3 poly, 0 none
        QRect box;               // the figure's bounding box (figureBounds)
        bool tinted = false;     // whether a tint is filled
        QRect bounds;            // everything the item draws
        QString label;           // the order number; empty when not shown
        QPoint labelAt;          // its baseline start
        // Whether the two draw the same pixels (under the same look).
        bool drawsLike(const Item &other) const;
        // The pixels of the tint (of a circle or polygon) and the outline:
        // found when the item is first composed into tiles, on the thread
        // that owns the scene, and kept with it, also by the items of later
        // scenes that have the same shape elsewhere. Null until then.
        mutable std::shared_ptr<const FigureSpans> tintSpans;
        mutable std::shared_ptr<const FigureSpans> outlineSpans;
        // Whether the tint's pixels were found and kept, rather than left
        // to the painter.
        bool tintKept() const;
    };
    QImage picture;              // at its own size, whatever the coded size
    QSize pictureSize;           // the part of picture scaled over the whole canvas: all of it
    QSize canvas;
    Look look;
    // What the items were made with besides each area's shape and coords.
    int zoom = 0;
    QSize coded;
    bool numbered = false;
    QFont labelFont;
    QList<Item> items;           // back-most first
    // Which items cross each kCell square of the canvas, so that a part of
    // it is composed from the few items there. Items that cross very many
    // cells are listed once, in wide, instead. A canvas of very many cells
    // has no grid (no columns).
    static constexpr int kCell = 256;
    int gridColumns = 0;
    QList<QList<int>> cells;     // row by row; item indices, ascending
    QList<int> wide;             // ascending
};
// With previous, a scene made before, items of areas whose shape and coords
// are as they were then are taken from it rather than made again, as long
// as the zoom, the coded size, the tinting and the order numbers are too.
Scene makeScene(const MapDocument &doc, const QImage &picture, QSize canvas, const Look &look,
                const Scene *previous = nullptr);
// Draws the part region (canvas coordinates) of the scene's backdrop with p,
// which draws in canvas coordinates, every figure with the painter. Tiles
// are composed from the pixels the painter gives each figure drawn alone,
// kept by shape: the same tints, and outlines whose anti-aliased pixels
// differ from these by a level (a few where outlines cross) where the
// painter blends a pixel more than once.
void paintScene(QPainter &p, const Scene &scene, const QRect &region);
// The parts of the canvas whose backdrop differs between two scenes of the
// same picture, canvas and look: the boxes of the items that are not drawn
// alike in the same order in both.
QList<QRect> sceneChanges(const Scene &before, const Scene &after);

// A set of parts of a canvas, gathered in 32-pixel squares, given back as
// a bounded number of rectangles. A part that crosses more than
// kMaxListedTiles kTile squares makes all of the canvas one part: a canvas
// may be far too large for its squares to be listed.
class DirtyParts {
public:
    static constexpr qint64 kMaxListedTiles = 4096;
    explicit DirtyParts(QSize canvas);
    void add(const QRect &rect);
    bool isEmpty() const { return !m_everywhere && m_marked == 0; }
    // The parts within one kTile square (whose index is given), as
    // rectangles clipped to the canvas.
    QList<QRect> rectsInTile(QPoint tile) const;
    // All of them, within limit; empty limit: everywhere.
    QList<QRect> rects(const QRect &limit = QRect()) const;

private:
    // The mask of a tile, made when absent.
    quint64 &maskAt(QPoint tile);
    quint64 maskOf(QPoint tile) const;
    QSize m_canvas;
    bool m_everywhere = false;        // all of the canvas
    // Per tile, one bit per 32-pixel square: row by row in a list when the
    // canvas has few enough tiles (m_columns is then not 0), else by tile.
    int m_columns = 0;
    QList<quint64> m_list;
    QHash<QPoint, quint64> m_masks;
    qsizetype m_marked = 0;           // tiles with a bit set
};

// Copies a part (canvas coordinates) of a region of the backdrop into a
// frame (TiledBackdrop::copier).
using BackdropCopy = std::function<void(const QRect &part)>;

// The backdrop of a canvas, composed tile by tile as its parts are drawn.
class TiledBackdrop {
public:
    static constexpr int kTile = 256;
    // Tiles kept at most (about 40 MB), and as many again of the backdrop
    // before the last change; more are made only for one draw.
    static constexpr int kMaxTiles = 160;

    // A new scene; every tile made before is dropped.
    void setScene(Scene scene);
    // A new scene, keeping what it shares with the present one: tiles kept
    // are composed again only where the scenes differ. Answers where the
    // backdrop changed (the whole canvas after a change of picture, canvas
    // size or look).
    DirtyParts update(Scene scene);
    const Scene &scene() const { return m_scene; }
    QSize size() const { return m_scene.canvas; }
    // Draws the part region of the backdrop with p (canvas coordinates),
    // composing the tiles it needs that are not kept yet.
    void draw(QPainter &p, const QRect &region);
    // Copies the part region of the backdrop into frame (RGB32), a picture
    // of the canvas whose pixel (0, 0) is canvas point origin.
    void copyInto(QImage &frame, QPoint origin, const QRect &region);
    // Makes the tiles of region, and answers what copies any part of region
    // into frame as copyInto does. Several threads may call the answer at
    // once, each for parts of its own, until the backdrop next changes.
    BackdropCopy copier(QImage &frame, QPoint origin, const QRect &region);
    // The part region as a picture of its own.
    QImage render(const QRect &region);
    int tilesKept() const { return int(m_tiles.size()); }

private:
    const QImage &tile(QPoint index);
    // Composes the tiles of the range that are not kept yet, several at
    // once in threads when there are many.
    void makeTiles(int x0, int x1, int y0, int y1);
    // Drops tiles outside the given range of indices when too many would
    // be kept with the tiles in it.
    void makeRoom(int x0, int x1, int y0, int y1);
    // Lets go of the backdrop kept from before the last change.
    void dropBefore();
    Scene m_scene;
    QHash<QPoint, QImage> m_tiles;
    // The scene and tiles before the last change of most of the backdrop,
    // kept so that going back to them (Undo, then Redo) takes the tiles
    // again instead of composing them. Unchanged tiles are shared with
    // m_tiles.
    bool m_hasBefore = false;
    Scene m_before;
    QHash<QPoint, QImage> m_beforeTiles;
};

// Whether a canvas of that size can be shown at all.
bool canvasFits(QSize canvas);

// The whole backdrop in one picture, composed as tiles are; a null image
// when one that large cannot be made. For tests and measurements: windows
// use TiledBackdrop.
QImage composeBackdrop(const MapDocument &doc, const QImage &picture, QSize canvas,
                       const Look &look);
// Whether composeBackdrop makes a picture of that size.
bool backdropFits(QSize canvas);

// The live layer, drawn straight onto p (the canvas, in view pixels).
// Areas wholly outside visible, when it is given, are skipped.
void paintLiveLayer(QPainter &p, const MapDocument &doc, const Look &look,
                    const QRect &visible = QRect());

// The frames of selected circles and polygons, and the handles of
// polygons, as runs of pixels, kept by shape (the figure moved to the
// origin), so that a frame drawn again, where it was or anywhere else, is
// filled in runs instead of being rasterised anew: the same pixels, for
// the rasteriser gives a figure moved by whole pixels the same pixels
// moved. The runs kept stay within kMaxBytes; when they would not, all of
// them go.
class LiveStamps {
public:
    static constexpr qint64 kMaxBytes = qint64(16) << 20;
    // Spans from the figure's box's corner, row by row.
    struct Stamp {
        QList<Span> frame;
        QList<Span> handles;     // a polygon's handles, 5 by 5 about each vertex
        bool handlesFound = false;
    };
    // The pixels of the frame of a circle (kind 2) or polygon (3) whose
    // view figure is fig and whose box is box; with handles, those of a
    // polygon's handles too, which a polygon of many vertices has many
    // of. False when the painter must draw the frame; handlesFound false
    // when the handles are not kept.
    bool spansFor(int kind, const QList<int> &fig, const QRect &box, bool handles, Stamp &out);
    qsizetype count() const { return m_stamps.size(); }

private:
    QHash<QList<int>, Stamp> m_stamps;   // by the shape's kind and the figure at the origin
    qint64 m_bytes = 0;
};

// One thing the live layer draws (the marquee, or a selected area's frame
// with or without its handles) and the box it draws in. The layer is the
// same wherever the same marks cover a pixel, whatever their order.
struct LiveMark {
    QRect box;
    int kind = 0;                // the marquee, or the shape and whether handles show
    QList<int> figure;
    bool operator==(const LiveMark &o) const { return kind == o.kind && box == o.box && figure == o.figure; }
};
// The marks of the document's live layer, sorted; with scene, the figures
// of the areas it has as they are now are taken from it.
QList<LiveMark> liveMarks(const MapDocument &doc, const Scene *scene = nullptr);
// The boxes of the marks that are in one list and not in the other.
QList<QRect> liveChanges(const QList<LiveMark> &before, const QList<LiveMark> &after);

// The live layer drawn into frame, a picture (RGB32) of the canvas whose
// pixel (0, 0) is canvas point origin, over the backdrop already there:
// the pixels paintLiveLayer draws, with frames from stamps.
void paintLiveLayer(QImage &frame, QPoint origin, const MapDocument &doc, const Look &look, LiveStamps &stamps);
// The same from the document's marks (liveMarks). With underlay, the
// backdrop is not in frame yet: it is copied in, band by band, just
// before the marks go over each band, while its pixels are at hand.
void paintLiveLayer(QImage &frame, QPoint origin, const QList<LiveMark> &marks, const Look &look, LiveStamps &stamps,
                    const BackdropCopy &underlay = {});

} // namespace canvasdraw
