// Hit testing a click among many areas on a 1600 x 1200 picture, at 100%
// and 400%. Budget: a click's hit test among 1,000 areas under 2 ms,
// whatever the zoom.

#include "model/mapdocument.h"
#include "workload.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace workload;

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

ZENTAR_GUI_BENCHMARK_MAIN()
