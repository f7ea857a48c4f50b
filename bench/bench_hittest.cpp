// Hit testing a click among many areas on a 1600 x 1200 picture, at 100%
// and 400%. Budget: a click's hit test among 1,000 areas under 2 ms,
// whatever the zoom.

#include "document/model/mapdocument.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kW = 1600;
constexpr int kH = 1200;

// Rectangles, circles and polygons of 20 to 120 pixels spread over the
// picture, a tenth of them selected.
void fill(MapDocument &doc, int areas, int zoom)
{
    doc.imageW = kW;
    doc.imageH = kH;
    doc.lastZoomVal = zoom;
    doc.attributes.clear();
    doc.selectedItems.clear();
    for (int i = 0; i < areas; ++i) {
        const int x = (i * 7919) % (kW - 130), y = (i * 104729) % (kH - 130);
        const int s = 20 + (i * 31) % 100;
        QString shape, coords;
        switch (i % 3) {
        case 0:
            shape = QStringLiteral("rect");
            coords = QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + s).arg(y + s / 2);
            break;
        case 1:
            shape = QStringLiteral("circle");
            coords = QStringLiteral("%1,%2,%3").arg(x + s / 2).arg(y + s / 2).arg(s / 2);
            break;
        default:
            shape = QStringLiteral("poly");
            coords = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,%10")
                         .arg(x).arg(y).arg(x + s).arg(y + s / 3).arg(x + s / 2).arg(y + s)
                         .arg(x + s / 4).arg(y + s / 2).arg(x + s / 8).arg(y + s / 4);
            break;
        }
        doc.attributes.append(CaseDict{{QStringLiteral("SHAPE"), shape},
                                       {QStringLiteral("COORDS"), coords},
                                       {QStringLiteral("HREF"), QStringLiteral("p.html")}});
        if (i % 10 == 0)
            doc.selectedItems.append(i);
    }
}

// Clicks in view pixels spread over the canvas.
QList<QPoint> clicks(int zoom)
{
    QList<QPoint> out;
    for (int i = 0; i < 64; ++i)
        out << QPoint((i * 389) % kW * zoom / 100, (i * 241) % kH * zoom / 100);
    return out;
}

// What a Move-tool press does: the handles first, then the areas.
void BM_ClickHitTest(benchmark::State &state)
{
    MapDocument doc;
    const int zoom = int(state.range(1));
    fill(doc, int(state.range(0)), zoom);
    const QList<QPoint> pts = clicks(zoom);
    qsizetype k = 0;
    for (auto _ : state) {
        const QPoint p = pts[k++ % pts.size()];
        benchmark::DoNotOptimize(doc.findResizeShape(p.x(), p.y(), false));
        benchmark::DoNotOptimize(doc.findSelShape(p.x(), p.y(), false));
    }
    state.counters["budget_ms"] = 2;
}
BENCHMARK(BM_ClickHitTest)
    ->ArgsProduct({{1000, 5000}, {100, 400}})
    ->ArgNames({"areas", "zoom"})
    ->Unit(benchmark::kMillisecond);

// The contextual menu's test: every area under the point.
void BM_AllUnderPoint(benchmark::State &state)
{
    MapDocument doc;
    const int zoom = int(state.range(1));
    fill(doc, int(state.range(0)), zoom);
    const QList<QPoint> pts = clicks(zoom);
    qsizetype k = 0;
    for (auto _ : state) {
        const QPoint p = pts[k++ % pts.size()];
        benchmark::DoNotOptimize(doc.findSelShape(p.x(), p.y(), true));
    }
}
BENCHMARK(BM_AllUnderPoint)
    ->ArgsProduct({{1000, 5000}, {100, 400}})
    ->ArgNames({"areas", "zoom"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
