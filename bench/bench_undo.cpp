// Taking an undo snapshot of a large map: 5,000 areas, each with six
// attributes besides its shape and coordinates. Budget: under 10 ms a snapshot.

#include "model/mapdocument.h"

#include <benchmark/benchmark.h>

namespace {

void fill(MapDocument &doc, int areas)
{
    doc.imageW = 1600;
    doc.imageH = 1200;
    doc.lastZoomVal = 100;
    doc.attributes.clear();
    doc.attributes.reserve(areas);
    for (int i = 0; i < areas; ++i) {
        const QString n = QString::number(i);
        const int x = (i * 37) % 1500, y = (i * 53) % 1100;
        doc.attributes.append(CaseDict{
            {QStringLiteral("SHAPE"), QStringLiteral("rect")},
            {QStringLiteral("COORDS"), QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 40).arg(y + 30)},
            {QStringLiteral("HREF"), QStringLiteral("page") + n + QStringLiteral(".html")},
            {QStringLiteral("ALT"), QStringLiteral("Area number ") + n},
            {QStringLiteral("TITLE"), QStringLiteral("Title of area ") + n},
            {QStringLiteral("TARGET"), QStringLiteral("_blank")},
            {QStringLiteral("ID"), QStringLiteral("area") + n},
            {QStringLiteral("onMouseOver"), QStringLiteral("hilite(") + n + QStringLiteral(")")},
        });
    }
    doc.selectedItems.clear();
    for (int i = 0; i < areas; i += 10)
        doc.selectedItems.append(i);
    doc.defaultAttributes.setValue(QStringLiteral("HREF"), QStringLiteral("index.html"));
    doc.mapName = QStringLiteral("bigmap");
}

void BM_UndoSnapshot(benchmark::State &state)
{
    MapDocument doc;
    fill(doc, int(state.range(0)));
    for (auto _ : state) {
        doc.winUC.dump(true, QStringLiteral("Move"));
        benchmark::DoNotOptimize(doc.winUC.attributes.constData());
    }
    state.counters["budget_ms"] = 10;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UndoSnapshot)->Arg(5000)->Unit(benchmark::kMillisecond);

// A snapshot followed by the edit that makes the copy real (a move of every
// area) and the undo that exchanges the two states.
void BM_SnapshotMoveUndo(benchmark::State &state)
{
    MapDocument doc;
    fill(doc, int(state.range(0)));
    QList<int> all;
    for (int i = 0; i < doc.attributes.size(); ++i)
        all.append(i);
    for (auto _ : state) {
        doc.winUC.dump(true, QStringLiteral("Move"));
        doc.moveObjects(1, 1, all);
        doc.winUC.undo();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnapshotMoveUndo)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
