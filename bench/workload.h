#pragma once
// The workload the canvas benchmarks share: a 1600 x 1200 picture with
// areas of every shape spread over it.

#include "model/mapdocument.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace workload {

constexpr int kW = 1600;
constexpr int kH = 1200;

// Rectangles, circles and polygons of 20 to 120 pixels spread over the
// picture; every tenth selected, or all of them.
inline void fill(MapDocument &doc, int areas, int zoom, bool selectAll = false)
{
    doc.imageW = kW;
    doc.imageH = kH;
    doc.lastZoomVal = zoom;
    doc.showSelSpots = true;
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
        if (selectAll || i % 10 == 0)
            doc.selectedItems.append(i);
    }
}

} // namespace workload

// Runs the benchmarks under an Application (QGuiApplication for programs
// that paint or rasterise, QApplication for those with widgets) on the
// offscreen platform; beforeQuit runs while the application is still there.
template <typename Application>
int runOffscreenBenchmarks(int argc, char **argv, const std::function<void()> &beforeQuit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
    return 0;
}

#define ZENTAR_GUI_BENCHMARK_MAIN()                                    \
    int main(int argc, char **argv)                                    \
    {                                                                  \
        return runOffscreenBenchmarks<QGuiApplication>(argc, argv);    \
    }
