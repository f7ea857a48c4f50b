// The figures of areas as the canvas fills and frames them: a polygon of
// many vertices drawn only within a part of the canvas (polygonWithin)
// gives there exactly the pixels of the whole polygon.

#include "model/areafill.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr int kSize = 240;

// Polygons of thousands of vertices over a kSize square and beyond it.
QList<QList<int>> polygons()
{
    QList<QList<int>> out;
    QRandomGenerator random(7);
    // A jagged outline, its vertices a pixel or less apart, many repeated.
    QList<int> jagged;
    for (int k = 0; k < 3000; ++k) {
        const double a = 2 * M_PI * k / 3000;
        const double r = 80 + 20 * std::sin(24 * a) + random.bounded(7) - 3;
        jagged << int(std::lround(120 + r * std::cos(a))) << int(std::lround(120 + r * std::sin(a)));
    }
    out << jagged;
    // Long edges crossing everything, far outside too, and each other.
    QList<int> crossing;
    for (int k = 0; k < 1200; ++k)
        crossing << random.bounded(-300, kSize + 300) << random.bounded(-300, kSize + 300);
    out << crossing;
    // Runs along the parts' sides, on and about the margin, with a few
    // vertices inside.
    QList<int> edges;
    for (int k = 0; k < 2000; ++k) {
        const int along = random.bounded(-40, kSize + 40);
        const int off = std::array{-9, -8, -7, 0, 1, 39, 40, 41, 47, 48, 49, 60}[size_t(random.bounded(12))];
        switch (k % 4) {
        case 0: edges << 40 + off << along; break;
        case 1: edges << along << 40 + off; break;
        case 2: edges << 100 - off << along; break;
        default: edges << along << 100 - off; break;
        }
        if (k % 97 == 0)
            edges << 70 << 70;
    }
    out << edges;
    return out;
}

// The ways the canvas draws a polygon: tinted, framed with a 1-pixel
// cosmetic pen with and without anti-aliasing (where the frame lies half a
// pixel in), and framed with a 3-pixel pen for the selection.
enum class Drawn { Fill, Frame, SmoothFrame, WideFrame };

QImage draw(const QPolygonF &poly, Drawn how)
{
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    switch (how) {
    case Drawn::Fill: {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(poly);
        path.closeSubpath();
        p.fillPath(path, Qt::black);
        break;
    }
    case Drawn::Frame:
    case Drawn::SmoothFrame: {
        p.setRenderHint(QPainter::Antialiasing, how == Drawn::SmoothFrame);
        QPen pen(Qt::black, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolygon(poly);
        break;
    }
    case Drawn::WideFrame:
        p.setPen(QPen(Qt::black, 3));
        p.drawPolygon(poly);
        break;
    }
    return img;
}

QPolygonF whole(const QList<int> &fig, qreal offset)
{
    QPolygonF poly;
    for (qsizetype i = 0; i + 1 < fig.size(); i += 2)
        poly << QPointF(fig[i] + offset, fig[i + 1] + offset);
    return poly;
}

} // namespace

TEST(PolygonWithin, DrawsThePixelsOfTheWholePolygonWithinThePart)
{
    const QRect parts[] = {
        QRect(40, 40, 60, 60), QRect(0, 0, kSize, kSize), QRect(-30, 100, 80, 32), QRect(150, 5, 1, 1),
        QRect(200, 200, 100, 100), QRect(100, 0, 32, kSize), QRect(500, 500, 10, 10),
    };
    int fig = 0;
    for (const QList<int> &polygon : polygons()) {
        ++fig;
        for (Drawn how : {Drawn::Fill, Drawn::Frame, Drawn::SmoothFrame, Drawn::WideFrame}) {
            const qreal offset = how == Drawn::SmoothFrame ? 0.5 : 0;
            const QImage expected = draw(whole(polygon, offset), how);
            for (const QRect &part : parts) {
                SCOPED_TRACE(testing::Message() << "polygon " << fig << ", drawn " << int(how) << ", part "
                                                << part.x() << "," << part.y() << " " << part.width() << "x"
                                                << part.height());
                const QPolygonF within = areafill::polygonWithin(polygon, part, offset);
                const QImage drawn = draw(within, how);
                const QRect shown = part & expected.rect();
                int differ = 0;
                for (int y = shown.top(); y <= shown.bottom(); ++y)
                    for (int x = shown.left(); x <= shown.right(); ++x)
                        differ += drawn.pixel(x, y) != expected.pixel(x, y);
                EXPECT_EQ(differ, 0);
                // Within a part much smaller than the polygon, few vertices are left.
                if (part.width() <= 60 && part.height() <= 60 && fig == 1) {
                    EXPECT_LT(within.size(), polygon.size() / 4);
                }
                // And a part of a part keeps the same pixels.
                if (how == Drawn::Fill && part.height() > 8) {
                    const QRect band(part.left(), part.top() + 3, part.width(), 5);
                    const QImage banded = draw(areafill::polygonWithin(within, band), how);
                    int bandDiffer = 0;
                    for (int y = band.top(); y <= band.bottom(); ++y)
                        for (int x = std::max(band.left(), 0); x <= std::min(band.right(), kSize - 1); ++x)
                            bandDiffer += banded.pixel(x, y) != expected.pixel(x, y);
                    EXPECT_EQ(bandDiffer, 0);
                }
            }
        }
    }
}

TEST(PolygonWithin, KeepsFewVerticesAndFarFiguresWhole)
{
    const QList<int> triangle = {0, 0, 100, 0, 50, 80};
    EXPECT_EQ(areafill::polygonWithin(triangle, QRect(0, 0, 10, 10), 0.5), whole(triangle, 0.5));
    // Beyond the rasteriser's exact range, nothing is left out.
    QList<int> far;
    for (int k = 0; k < 1000; ++k)
        far << (k == 500 ? 20000000 : k % 300) << (k * 7) % 300;
    EXPECT_EQ(areafill::polygonWithin(far, QRect(0, 0, 10, 10), 0), whole(far, 0));
    // An empty part leaves the polygon whole too.
    QList<int> many;
    for (int k = 0; k < 1000; ++k)
        many << k % 300 << (k * 7) % 300;
    EXPECT_EQ(areafill::polygonWithin(many, QRect(), 0), whole(many, 0));
}

namespace {

// polygonWithin as it reads every vertex: the output that passing blocks of
// vertices unread must give exactly (margin 8, as the canvas draws).
QPolygonF everyVertexWithin(const QList<int> &fig, const QRect &clip, qreal offset)
{
    const qsizetype n = fig.size() / 2;
    const qreal left = qreal(clip.left()) - 8, right = qreal(clip.right()) + 9;
    const qreal top = qreal(clip.top()) - 8, bottom = qreal(clip.bottom()) + 9;
    const auto at = [&](qsizetype i) { return QPointF(fig[2 * i] + offset, fig[2 * i + 1] + offset); };
    const auto beyond = [&](qsizetype i) {
        const qreal x = fig[2 * i], y = fig[2 * i + 1];
        return unsigned(x <= left) | unsigned(x >= right) << 1 | unsigned(y <= top) << 2 | unsigned(y >= bottom) << 3;
    };
    QPolygonF poly{at(0)};
    unsigned run = 0, previous = beyond(0);
    for (qsizetype i = 1; i <= n; ++i) {
        const qsizetype end = i == n ? 0 : i;
        const unsigned sides = beyond(end), edge = previous & sides;
        previous = sides;
        if (run & edge) {
            run &= edge;
            continue;
        }
        if (run)
            poly << at(i - 1);
        run = edge;
        if (!run && end != 0)
            poly << at(end);
    }
    return poly;
}

} // namespace

TEST(PolygonWithin, PassingUnreadVerticesKeepsTheSamePolygon)
{
    // Polygons wandering in long stretches beyond one side or a corner of
    // the clip, on its widened edges and just within them, now and then
    // crossing it; of lengths on and off whole blocks of vertices, with
    // coordinates small and near the rasteriser's exact range.
    QRandomGenerator random(11);
    for (int round = 0; round < 120; ++round) {
        const int scale = round % 3 == 0 ? 1 << 14 : 1;
        const QRect clip(random.bounded(-50, 50) * scale, random.bounded(-50, 50) * scale,
                         random.bounded(1, 100) * scale, random.bounded(1, 100) * scale);
        const int l = clip.left() - 8, r = clip.right() + 9, t = clip.top() - 8, b = clip.bottom() + 9;
        const auto coordinate = [&](int low, int high) {
            switch (random.bounded(6)) {
            case 0: return low;
            case 1: return low + 1;
            case 2: return high;
            case 3: return high - 1;
            default: return random.bounded(low, high + 1);
            }
        };
        const auto xIn = [&](int side) {
            return side == 0 ? coordinate(l - 400, l) : side == 1 ? coordinate(r, r + 400) : coordinate(l, r);
        };
        const auto yIn = [&](int side) {
            return side == 0 ? coordinate(t - 400, t) : side == 1 ? coordinate(b, b + 400) : coordinate(t, b);
        };
        const qsizetype n = std::array{256, 257, 511, 512, 1024, 3000, 5120}[size_t(random.bounded(7))];
        QList<int> fig;
        int sx = 2, sy = 2;
        for (qsizetype k = 0; k < n; ++k) {
            if (k % std::array{64, 256, 300, 700}[size_t(round % 4)] == 0 || random.bounded(200) == 0) {
                sx = random.bounded(3);
                sy = random.bounded(3);
            }
            const bool stray = random.bounded(round % 2 ? 1000 : 8) == 0;
            fig << xIn(stray && random.bounded(2) ? 2 : sx) << yIn(stray && random.bounded(2) ? 2 : sy);
        }
        const qreal offset = round % 2 ? 0.5 : 0;
        ASSERT_EQ(areafill::polygonWithin(fig, clip, offset), everyVertexWithin(fig, clip, offset))
            << "round " << round;
        // The same figure again, and a changed copy of it.
        ASSERT_EQ(areafill::polygonWithin(fig, clip.translated(3, 0), 0), everyVertexWithin(fig, clip.translated(3, 0), 0));
        QList<int> moved = fig;
        moved[2 * (n / 2)] = clip.center().x();
        moved[2 * (n / 2) + 1] = clip.center().y();
        ASSERT_EQ(areafill::polygonWithin(moved, clip, 0), everyVertexWithin(moved, clip, 0)) << "round " << round;
        fig[2 * 300 % fig.size()] = clip.center().x();
        fig[(2 * 300 + 1) % fig.size()] = clip.center().y();
        ASSERT_EQ(areafill::polygonWithin(fig, clip, 0), everyVertexWithin(fig, clip, 0)) << "round " << round;
    }
}
