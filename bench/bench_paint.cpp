// Painting the canvas of a 1600 x 1200 picture with 1,000 areas, at 100%
// and 400%, in a full-screen window. Budgets: the full repaint (a new
// backdrop: the zoomed picture with every area tinted and outlined, as far
// as it shows) under 30 ms; the overlay paint of a paint event during a
// drag (the kept backdrop and the live layer over it) under 8 ms.

#include "document/canvasdraw.h"
#include "document/model/mapdocument.h"
#include "workload.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using namespace workload;

// A picture with some detail, so that scaling has real pixels to move.
QImage picture()
{
    QImage img(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < kW; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    return img;
}

// The window: full screen, scrolled to the middle of the canvas.
QRect visiblePart(QSize canvas)
{
    const QSize window(kW - 15, kH - 15);
    const QPoint scroll(std::max(0, (canvas.width() - window.width()) / 2),
                        std::max(0, (canvas.height() - window.height()) / 2));
    return QRect(scroll, window) & QRect(QPoint(0, 0), canvas);
}

// paintShapes(true) and the paint event that follows: a new scene, and its
// visible part composed and drawn with the live layer over it.
void BM_FullRepaint(benchmark::State &state)
{
    MapDocument doc;
    const int zoom = int(state.range(0));
    fill(doc, 1000, zoom, false);
    const QImage pic = picture();
    const QSize canvas(doc.z(kW), doc.z(kH));
    const canvasdraw::Look look;
    const QRect visible = visiblePart(canvas);
    QImage window(visible.size(), QImage::Format_RGB32);
    canvasdraw::TiledBackdrop backdrop;
    for (auto _ : state) {
        backdrop.setScene(canvasdraw::makeScene(doc, pic, canvas, look));
        QPainter p(&window);
        p.translate(-visible.topLeft());
        backdrop.draw(p, visible);
        canvasdraw::paintLiveLayer(p, doc, look, visible);
        p.end();
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["budget_ms"] = 30;
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(400)->ArgName("zoom")->Unit(benchmark::kMillisecond);

// A paint event during a drag: the backdrop's tiles are kept, the live
// layer is drawn again over them. Every tenth area selected, or all.
void BM_OverlayPaint(benchmark::State &state)
{
    MapDocument doc;
    const int zoom = int(state.range(0));
    fill(doc, 1000, zoom, state.range(1) != 0);
    const QImage pic = picture();
    const QSize canvas(doc.z(kW), doc.z(kH));
    const canvasdraw::Look look;
    const QRect visible = visiblePart(canvas);
    QImage window(visible.size(), QImage::Format_RGB32);
    canvasdraw::TiledBackdrop backdrop;
    backdrop.setScene(canvasdraw::makeScene(doc, pic, canvas, look));
    for (auto _ : state) {
        QPainter p(&window);
        p.translate(-visible.topLeft());
        backdrop.draw(p, visible);
        canvasdraw::paintLiveLayer(p, doc, look, visible);
        p.end();
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["budget_ms"] = 8;
}
BENCHMARK(BM_OverlayPaint)
    ->ArgsProduct({{100, 400}, {0, 1}})
    ->ArgNames({"zoom", "all_selected"})
    ->Unit(benchmark::kMillisecond);

} // namespace

ZENTAR_GUI_BENCHMARK_MAIN()
