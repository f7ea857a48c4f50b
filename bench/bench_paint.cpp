// Painting the canvas of a 1600 x 1200 picture with 1,000 areas, at 100%
// and 400%, in a full-screen window. Budgets: the full repaint (a new
// backdrop: the zoomed picture with every area tinted and outlined, as far
// as it shows) under 16 ms; the overlay paint of a paint event during a
// drag (the kept backdrop and the live layer over it) under 8 ms.
//
// And edits reaching the screen: a document window with 5,000 areas on a
// 1600 x 1200 picture, shown whole at 100% on the offscreen platform; each
// case times one edit from the model call to the end of the paint it
// causes (the window's change handling, its paint event, the flush). Budget
// for each: under 16 ms, one frame at 60 Hz. selected: the edit works on one
// area, on every tenth (500), or on all 5,000; paints and painted_kpx: the
// canvas's paint events per edit and the thousands of pixels they covered.

#include "benchwindow.h"
#include "app/app.h"
#include "app/menubar.h"
#include "document/canvas/canvasdraw.h"
#include "document/mainwin.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "settings/settingsclass.h"
#include "workload.h"

#include <QApplication>
#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

using benchwindow::BenchSystem;
using benchwindow::PaintCounter;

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

// What the canvas's paint event does for the visible part: the backdrop's
// tiles and the live layer over them composed in a picture of their own,
// which is then drawn on the window.
void paintVisible(QImage &window, QImage &frame, canvasdraw::TiledBackdrop &backdrop, const MapDocument &doc,
                  const canvasdraw::Look &look, canvasdraw::LiveStamps &stamps, const QRect &visible)
{
    {
        QPainter f(&frame);
        f.translate(-visible.topLeft());
        backdrop.draw(f, visible);
    }
    canvasdraw::paintLiveLayer(frame, visible.topLeft(), doc, look, stamps);
    QPainter p(&window);
    p.drawImage(0, 0, frame);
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
    QImage frame(visible.size(), QImage::Format_RGB32);
    canvasdraw::TiledBackdrop backdrop;
    canvasdraw::LiveStamps stamps;
    for (auto _ : state) {
        backdrop.setScene(canvasdraw::makeScene(doc, pic, canvas, look));
        paintVisible(window, frame, backdrop, doc, look, stamps, visible);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["budget_ms"] = 16;
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(400)->ArgName("zoom")->Unit(benchmark::kMillisecond);

// A paint event during a drag: the backdrop's tiles are kept, the live
// layer is drawn again over them, its frames from the stamps the drag's
// earlier steps left. Every tenth area selected, or all.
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
    QImage frame(visible.size(), QImage::Format_RGB32);
    canvasdraw::TiledBackdrop backdrop;
    backdrop.setScene(canvasdraw::makeScene(doc, pic, canvas, look));
    canvasdraw::LiveStamps stamps;
    for (auto _ : state) {
        paintVisible(window, frame, backdrop, doc, look, stamps, visible);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["budget_ms"] = 8;
}
BENCHMARK(BM_OverlayPaint)
    ->ArgsProduct({{100, 400}, {0, 1}})
    ->ArgNames({"zoom", "all_selected"})
    ->Unit(benchmark::kMillisecond);

// ---- Edits reaching the screen

// The shown document window with 5,000 areas, every tenth selected.
struct EditWindow {
    EditWindow()
    {
        seams::setSystem(&system);
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application.settings = std::make_unique<settingsClass>();
        application.settings->setDefaultSettings();
        window = new mainWin;
        fill(window->doc(), 5000, 100, false);
        window->doc().lastZoomVal = 0;
        window->showPicture(picture());
        window->show();
        window->imageLayer->installEventFilter(&counter);
        settleFrame();
    }
    ~EditWindow() { delete window; }
    MapDocument &doc() { return window->doc(); }
    // Lets the window paint what the last change asked for.
    static void settleFrame()
    {
        QCoreApplication::processEvents();
    }
    // Every tenth area selected, and that painted.
    void selectTenth()
    {
        doc().selectedItems.clear();
        for (int i = 0; i < doc().attributes.size(); i += 10)
            doc().selectedItems.append(i);
        doc().announce(MapDocument::Change::Selection);
        settleFrame();
    }
    void selectOnly(int index)
    {
        doc().selectedItems = {index};
        doc().announce(MapDocument::Change::Selection);
        settleFrame();
    }
    void report(benchmark::State &state, qint64 events0, qint64 pixels0) const
    {
        const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["budget_ms"] = 16;
        state.counters["paints"] = double(counter.events - events0) / n;
        state.counters["painted_kpx"] = double(counter.pixels - pixels0) / n / 1000.0;
    }
    BenchSystem system{QSize(1920, 1440)}; // the whole canvas shows at 100%
    App application;
    mainWin *window = nullptr;
    PaintCounter counter;
};

std::unique_ptr<EditWindow> g_editWindow;

EditWindow &editWindow()
{
    if (!g_editWindow)
        g_editWindow = std::make_unique<EditWindow>();
    return *g_editWindow;
}

// Which areas an edit works on: 0 one area, 1 every tenth, 2 all 5,000.
void selectFor(EditWindow &w, int which)
{
    if (which == 0)
        w.selectOnly(2500);
    else if (which == 1)
        w.selectTenth();
    else {
        w.doc().selectAll();
        EditWindow::settleFrame();
    }
}

// One arrow key within a run of nudges: the selection shown at its new
// place; the backdrop keeps the areas where they were until the run ends.
void BM_EditNudge(benchmark::State &state)
{
    EditWindow &w = editWindow();
    selectFor(w, int(state.range(0)));
    const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
    int n = 0;
    for (auto _ : state) {
        w.window->xKeyDown(++n % 2 ? keyboard::Right : keyboard::Left, Qt::NoModifier);
        EditWindow::settleFrame();
    }
    w.report(state, e0, p0);
    w.window->moveTimer_Action();
    EditWindow::settleFrame();
}
BENCHMARK(BM_EditNudge)->Arg(0)->Arg(1)->Arg(2)->ArgName("selected")->Unit(benchmark::kMillisecond);

// The end of a run of nudges: the moved areas settle in the backdrop. The
// runs go right, down, left and up in turn, so that none ends where the
// run before the last began: going back there would take the backdrop
// kept from then, as Undo does.
void BM_EditNudgeRunEnds(benchmark::State &state)
{
    EditWindow &w = editWindow();
    selectFor(w, int(state.range(0)));
    qint64 events = 0, pixels = 0;
    int n = 0;
    const int ways[] = {keyboard::Right, keyboard::Down, keyboard::Left, keyboard::Up};
    for (auto _ : state) {
        state.PauseTiming();
        w.window->xKeyDown(ways[n++ % 4], Qt::NoModifier);
        EditWindow::settleFrame();
        const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
        state.ResumeTiming();
        w.window->moveTimer_Action();
        EditWindow::settleFrame();
        events += w.counter.events - e0;
        pixels += w.counter.pixels - p0;
    }
    w.report(state, w.counter.events - events, w.counter.pixels - pixels);
}
BENCHMARK(BM_EditNudgeRunEnds)->Arg(0)->Arg(1)->Arg(2)->ArgName("selected")->Unit(benchmark::kMillisecond);

// Select All with every tenth area selected before. stamps 1: the frames'
// stamps are kept from the selections before; 0: none is (the first time
// these shapes are selected).
void BM_EditSelectAll(benchmark::State &state)
{
    EditWindow &w = editWindow();
    const bool kept = state.range(0) != 0;
    qint64 events = 0, pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.selectTenth();
        if (!kept)
            w.window->imageLayer->stamps = canvasdraw::LiveStamps();
        const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
        state.ResumeTiming();
        w.doc().selectAll();
        EditWindow::settleFrame();
        events += w.counter.events - e0;
        pixels += w.counter.pixels - p0;
    }
    w.report(state, w.counter.events - events, w.counter.pixels - pixels);
}
BENCHMARK(BM_EditSelectAll)->Arg(1)->Arg(0)->ArgName("stamps")->Unit(benchmark::kMillisecond);

// Undo of a run of nudges, and the redo of it that the next Undo is: each
// goes back to the backdrop before the change.
void BM_EditUndo(benchmark::State &state)
{
    EditWindow &w = editWindow();
    selectFor(w, int(state.range(0)));
    w.window->xKeyDown(keyboard::Right, Qt::NoModifier);
    w.window->moveTimer_Action();
    EditWindow::settleFrame();
    const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
    for (auto _ : state) {
        w.doc().winUC.undo();
        EditWindow::settleFrame();
    }
    w.report(state, e0, p0);
}
BENCHMARK(BM_EditUndo)->Arg(0)->Arg(1)->Arg(2)->ArgName("selected")->Unit(benchmark::kMillisecond);

// One step of dragging the selection with the Move tool.
void BM_EditDragStep(benchmark::State &state)
{
    EditWindow &w = editWindow();
    selectFor(w, int(state.range(0)));
    MapDocument &d = w.doc();
    // Press on the first selected area's centre.
    const int i = d.selectedItems.first();
    const QPoint at(d.getRectPoint(i, Measure::CenterX, true), d.getRectPoint(i, Measure::CenterY, true));
    const QList<int> hits = d.findSelShape(at.x(), at.y(), true);
    if (d.pointerDown(at.x(), at.y(), Qt::NoModifier, false, false) != MapDocument::Press::Drag) {
        state.SkipWithError("the press starts no drag");
        return;
    }
    EditWindow::settleFrame();
    const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
    int n = 0;
    for (auto _ : state) {
        ++n;
        d.pointerDrag(at.x() + 3 + n % 7, at.y() + 2 + n % 5, Qt::NoModifier);
        EditWindow::settleFrame();
    }
    w.report(state, e0, p0);
    d.pointerUp();
    EditWindow::settleFrame();
    benchmark::DoNotOptimize(hits.size());
}
BENCHMARK(BM_EditDragStep)->Arg(0)->Arg(1)->Arg(2)->ArgName("selected")->Unit(benchmark::kMillisecond);

// A new rectangle drawn with the Rectangle tool, every tenth area selected
// before. step 0: the press that makes it (the selection goes, the new
// area shows live); 1: a drag step that sizes it; 2: the release that
// settles it into the backdrop. Only that step and its paint are timed.
void BM_EditNewRectangle(benchmark::State &state)
{
    EditWindow &w = editWindow();
    MapDocument &d = w.doc();
    const int timed = int(state.range(0));
    qint64 events = 0, pixels = 0;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.selectTenth();
        d.setTool(Tool::Rectangle);
        EditWindow::settleFrame();
        const QPoint at(100 + (n * 97) % 1300, 100 + (n * 61) % 900);
        ++n;
        for (int step = 0; step < 3; ++step) {
            const qint64 e0 = w.counter.events, p0 = w.counter.pixels;
            if (step == timed)
                state.ResumeTiming();
            if (step == 0)
                d.pointerDown(at.x(), at.y(), Qt::NoModifier, false, false);
            else if (step == 1)
                d.pointerDrag(at.x() + 60, at.y() + 40, Qt::NoModifier);
            else
                d.pointerUp();
            EditWindow::settleFrame();
            if (step == timed) {
                state.PauseTiming();
                events += w.counter.events - e0;
                pixels += w.counter.pixels - p0;
            }
        }
        // Back to the 5,000 areas.
        d.attributes.removeFirst();
        d.selectedItems.clear();
        d.announce(MapDocument::Change::Areas | MapDocument::Change::Selection);
        EditWindow::settleFrame();
        state.ResumeTiming();
    }
    w.report(state, w.counter.events - events, w.counter.pixels - pixels);
}
BENCHMARK(BM_EditNewRectangle)->Arg(0)->Arg(1)->Arg(2)->ArgName("step")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The window goes while the application is still there.
    return runOffscreenBenchmarks<QApplication>(argc, argv, [] { g_editWindow.reset(); });
}
