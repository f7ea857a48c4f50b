#pragma once
// The interior of an area as the canvas tints it and as a click finds it:
// one definition for both, so an area is hit exactly where it is drawn.

#include <QList>
#include <QPainterPath>
#include <QString>

namespace areafill {

// The filled figure of a view figure (MapDocument::getTivCoords): a
// rectangle, the ellipse inscribed in the circle's square, or the polygon
// through the vertices, even-odd filled. Empty for any other shape and for
// a figure too short to fill.
QPainterPath path(const QString &shape, const QList<int> &figure);
// Whether path() gives a figure that is not empty, without making it.
bool fills(const QString &shape, const QList<int> &figure);

} // namespace areafill
