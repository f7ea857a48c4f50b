#pragma once
// Drawing of a document's canvas, without a window: the backdrop (the
// zoomed picture with every area tinted, outlined and, when asked, numbered)
// and the live layer over it (marquee, outlines of the selected areas,
// handles). Both read the document at its last applied zoom.
//
// The backdrop is never made as one picture of the whole canvas, whose size
// grows with the square of the zoom: a full paint fixes a Scene (the areas'
// figures at that moment), and the canvas composes the scene in tiles as
// they come into view, keeping a bounded number of them.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QSize>

class MapDocument;
class QPainter;

namespace canvasdraw {

struct Look {
    int dimObjectsVal = 50;          // the tint's transparency, already clamped to 0..255
    QColor dimObjectsColor = Qt::white;
    QColor focusColor = Qt::blue;    // the marquee frame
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
        QList<int> figure;       // view pixels (MapDocument::getTivCoords)
        QPainterPath fill;       // empty: no tint
        QRect bounds;            // everything the item draws
        QString label;           // the order number; empty when not shown
        QPoint labelAt;          // its baseline start
    };
    QImage picture;              // at its own size, whatever the coded size
    QSize pictureSize;           // the part of picture scaled over the whole canvas: all of it
    QSize canvas;
    Look look;
    QList<Item> items;           // back-most first
};
Scene makeScene(const MapDocument &doc, const QImage &picture, QSize canvas, const Look &look);
// Draws the part region (canvas coordinates) of the scene's backdrop with p,
// which draws in canvas coordinates.
void paintScene(QPainter &p, const Scene &scene, const QRect &region);

// The backdrop of a canvas, composed tile by tile as its parts are drawn.
class TiledBackdrop {
public:
    static constexpr int kTile = 256;
    // Tiles kept at most (about 40 MB); more are made only for one draw.
    static constexpr int kMaxTiles = 160;

    // A new scene; every tile made before is dropped.
    void setScene(Scene scene);
    const Scene &scene() const { return m_scene; }
    QSize size() const { return m_scene.canvas; }
    // Draws the part region of the backdrop with p (canvas coordinates),
    // composing the tiles it needs that are not kept yet.
    void draw(QPainter &p, const QRect &region);
    // The part region as a picture of its own.
    QImage render(const QRect &region);
    int tilesKept() const { return int(m_tiles.size()); }

private:
    const QImage &tile(QPoint index);
    Scene m_scene;
    QHash<QPoint, QImage> m_tiles;
};

// Whether a canvas of that size can be shown at all.
bool canvasFits(QSize canvas);

// The whole backdrop in one picture; a null image when one that large
// cannot be made. For tests and measurements: windows use TiledBackdrop.
QImage composeBackdrop(const MapDocument &doc, const QImage &picture, QSize canvas,
                       const Look &look);
// Whether composeBackdrop makes a picture of that size.
bool backdropFits(QSize canvas);

// The live layer, drawn straight onto p (the canvas, in view pixels).
// Areas wholly outside visible, when it is given, are skipped.
void paintLiveLayer(QPainter &p, const MapDocument &doc, const Look &look,
                    const QRect &visible = QRect());

// The 32 x 32 picture of a tool: plain, current, or current and locked.
QImage toolIcon(int index, bool selected, bool locked);

} // namespace canvasdraw
