#pragma once
// Drawing of a document's canvas, without a window: the backdrop (the
// zoomed picture with every area tinted, outlined and, when asked, numbered)
// and the live layer over it (marquee, outlines of the selected areas,
// handles). Both read the document at its last applied zoom.

#include <QColor>
#include <QImage>
#include <QPainterPath>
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

// A new backdrop of the canvas size; a null image when one that large
// cannot be made (nothing else is then changed).
QImage composeBackdrop(const MapDocument &doc, const QImage &picture, QSize canvas,
                       const Look &look);
// Whether a backdrop of that size can be made at all.
bool backdropFits(QSize canvas);

// The live layer, drawn straight onto p (the canvas, in view pixels).
void paintLiveLayer(QPainter &p, const MapDocument &doc, const Look &look);

// The 32 x 32 picture of a tool: plain, current, or current and locked.
QImage toolIcon(int index, bool selected, bool locked);

} // namespace canvasdraw
