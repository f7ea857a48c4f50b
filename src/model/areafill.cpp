#include "areafill.h"

#include <QPolygonF>

namespace areafill {

QPainterPath path(const QString &shape, const QList<int> &fig)
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    if (shape.compare(u"rect", Qt::CaseInsensitive) == 0 && fig.size() >= 4) {
        p.addRect(fig[0], fig[1], fig[2], fig[3]);
    } else if (shape.compare(u"circle", Qt::CaseInsensitive) == 0 && fig.size() >= 4) {
        p.addEllipse(fig[0], fig[1], fig[2], fig[3]);
    } else if (shape.compare(u"poly", Qt::CaseInsensitive) == 0) {
        QPolygonF poly;
        for (int k = 1; 2 * k <= fig.size(); ++k)
            poly << QPointF(fig[2 * k - 2], fig[2 * k - 1]);
        if (!poly.isEmpty()) {
            p.addPolygon(poly);
            p.closeSubpath();
        }
    }
    return p;
}

bool fills(const QString &shape, const QList<int> &fig)
{
    // A rectangle or ellipse of no width and no height adds nothing, nor
    // does a polygon of one vertex.
    if (shape.compare(u"rect", Qt::CaseInsensitive) == 0 || shape.compare(u"circle", Qt::CaseInsensitive) == 0)
        return fig.size() >= 4 && (fig[2] != 0 || fig[3] != 0);
    if (shape.compare(u"poly", Qt::CaseInsensitive) == 0)
        return fig.size() >= 4;
    return false;
}

} // namespace areafill
