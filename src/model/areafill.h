#pragma once
// The interior of an area as the canvas tints it and as a click finds it:
// one definition for both, so an area is hit exactly where it is drawn.

#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QString>

namespace areafill {

// The filled figure of a view figure (MapDocument::getTivCoords): a
// rectangle, the ellipse inscribed in the circle's square, or the polygon
// through the vertices, even-odd filled. Empty for any other shape and for
// a figure too short to fill.
QPainterPath path(const QString &shape, const QList<int> &figure);
// Whether path() gives a figure that is not empty, without making it.
bool fills(const QString &shape, const QList<int> &figure);

// The same figure for drawing only within clip (view pixels), with the
// same pixels there: a polygon of many vertices keeps only its edges near
// clip, and each run of edges that lies wholly beyond one side of it is
// drawn as one edge from the run's first vertex to its last (see
// polygonWithin).
QPainterPath path(const QString &shape, const QList<int> &figure, const QRect &clip);

// The polygon through the figure's vertices, each moved by offset, for the
// painter to fill or to frame (with a pen up to 3 pixels wide) within clip:
// the same pixels there as the whole polygon. The painter's rasteriser
// sweeps each row from the left; a run of edges beyond the top, the bottom
// or the right side of clip adds nothing within it, and one beyond the left
// side adds to each row what any other path between the same ends adds.
// Polygons of few vertices, and figures too far out for the rasteriser's
// fixed-point numbers, are kept whole.
QPolygonF polygonWithin(const QList<int> &figure, const QRect &clip, qreal offset);
// The same for a polygon that polygonWithin gave for a larger clip.
QPolygonF polygonWithin(const QPolygonF &polygon, const QRect &clip);

} // namespace areafill
