// The attributes palette of a shown document window whose areas are all
// selected. Budget for each case: under 16 ms, one frame at 60 Hz.
//
// Fill: the palette filling itself for 1,000 areas of six attributes each
// (shape, coordinates, link, alternate text, title, target).
//
// Keystroke: one key typed into a field of the shown palette while every
// area holds the field's value, timed from the key event to the end of the
// field's repaint: the key filter, the value written into every area, the
// row's menu arrow decided, the change notice and what the document window
// makes of it, the paint. link: the Link field, whose menu always has its
// helpers; alt: the Alternate text field, whose arrow depends on the values
// the map holds. areas: 1,000 or 10,000; chars: the value's length (a short
// one, 30,000 and 100,000 characters); first: every key is the first of a
// visit, which also takes the visit's undo step. The keys are a letter and
// Backspace by turns, so the value keeps its length.
// canvas_paints: the canvas's paint events per key, which a typed value
// does not need; areas_written: the areas that hold what the field shows
// at the end.

#include "benchwindow.h"
#include "workload.h"

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "inspector/attrwin.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using benchwindow::BenchSystem;
using benchwindow::PaintCounter;



// A shown document window on a 1600 x 1200 picture and the shown palette
// bound to it, as the program has them.
struct PaletteWindow {
    PaletteWindow()
    {
        seams::setSystem(&system);
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application.settings = std::make_unique<settingsClass>();
        application.settings->setDefaultSettings();
        window = new mainWin;
        MapDocument &d = window->doc();
        d.imageW = workload::kW;
        d.imageH = workload::kH;
        QImage img(workload::kW, workload::kH, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        window->showPicture(img);
        window->show();
        palette = new attrWin;
        application.attributes = palette;
        palette->bind(window);
        palette->show();
        window->imageLayer->installEventFilter(&canvasPaints);
        QCoreApplication::processEvents();
    }
    ~PaletteWindow()
    {
        delete palette;
        delete window;
    }
    MapDocument &doc() { return window->doc(); }
    // New areas, all selected, announced as a command would; the palette
    // fills itself and everything is painted.
    void setAreas(QList<CaseDict> areas)
    {
        MapDocument &d = doc();
        d.winUC.dump(false, QString());
        d.attributes = std::move(areas);
        d.selectedItems.clear();
        for (int i = 0; i < d.attributes.size(); ++i)
            d.selectedItems.append(i);
        d.announce(MapDocument::Change::Areas | MapDocument::Change::Selection);
        QCoreApplication::processEvents();
    }
    int rowOf(const QString &tag) const
    {
        for (int r = 1; r < attrWin::kRows; ++r)
            if (palette->txt[size_t(r)]->tag.compare(tag, Qt::CaseInsensitive) == 0)
                return r;
        return -1;
    }

    BenchSystem system{QSize(2560, 1440)}; // room for the window and the palette beside it
    App application;
    mainWin *window = nullptr;
    attrWin *palette = nullptr;
    PaintCounter canvasPaints;
};

std::unique_ptr<PaletteWindow> g_window;

PaletteWindow &paletteWindow()
{
    if (!g_window)
        g_window = std::make_unique<PaletteWindow>();
    return *g_window;
}

void BM_FillThousandAreas(benchmark::State &state)
{
    PaletteWindow &w = paletteWindow();
    QList<CaseDict> areas;
    for (int i = 0; i < 1000; ++i) {
        const int x = (i * 37) % 1500, y = (i * 53) % 1100;
        areas.append(CaseDict{
            {QStringLiteral("SHAPE"), QStringLiteral("rect")},
            {QStringLiteral("COORDS"), QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 40).arg(y + 30)},
            {QStringLiteral("HREF"), QStringLiteral("page.html")},
            {QStringLiteral("ALT"), QStringLiteral("Area number %1").arg(i)},
            {QStringLiteral("TITLE"), QStringLiteral("Go to the page")},
            {QStringLiteral("TARGET"), QStringLiteral("_blank")},
        });
    }
    w.setAreas(areas);
    attrWin &p = *w.palette;
    for (auto _ : state) {
        p.setInfo(false);
        benchmark::DoNotOptimize(p.txt[1]->text().constData());
    }
    state.counters["budget_ms"] = 16;
    state.counters["rows"] = double(p.rowOrder().size());
}
BENCHMARK(BM_FillThousandAreas)->Unit(benchmark::kMillisecond);

// A value of the given length, a short one for 0.
QString valueOfLength(int chars)
{
    if (chars <= 0)
        return QStringLiteral("page.html");
    QString v = QStringLiteral("http://www.example.org/");
    const QString part = QStringLiteral("section-%1/");
    for (int i = 0; v.size() < chars; ++i)
        v += part.arg(i);
    v.truncate(chars);
    return v;
}

void BM_Keystroke(benchmark::State &state, const QString &attr)
{
    PaletteWindow &w = paletteWindow();
    const int areas = int(state.range(0));
    const int chars = int(state.range(1));
    const bool first = state.range(2) != 0;
    workload::fill(w.doc(), areas, 100, true);
    QList<CaseDict> records = w.doc().attributes;
    // One value in every area, as a palette edit leaves it.
    const QString value = valueOfLength(chars);
    for (CaseDict &rec : records)
        rec.setValue(attr, value);
    // The fields hold the whole value, however long it is.
    for (attrTxt *f : w.palette->txt)
        f->setMaxLength(std::max(f->maxLength(), int(value.size()) + 16));
    w.setAreas(records);

    const int row = w.rowOf(attr);
    if (row < 0) {
        state.SkipWithError("no row for the attribute");
        return;
    }
    attrTxt *field = w.palette->txt[size_t(row)];
    QApplication::setActiveWindow(w.palette);
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (w.palette->hasTxtFocus != row) {
        state.SkipWithError("the field has no focus");
        return;
    }
    field->end(false);
    PaintCounter fieldPaints;
    field->installEventFilter(&fieldPaints);

    const qint64 canvas0 = w.canvasPaints.events;
    qint64 keys = 0;
    bool typed = false;
    for (auto _ : state) {
        if (first)
            field->hasBeenClicked = false;
        const qint64 paints0 = fieldPaints.events;
        if (typed)
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, Qt::Key_A);
        typed = !typed;
        ++keys;
        // On screen: the field painted with the key's result.
        QElapsedTimer waited;
        waited.start();
        while (fieldPaints.events == paints0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (waited.elapsed() > 10000) {
                state.SkipWithError("the field was never painted");
                break;
            }
        }
    }
    field->removeEventFilter(&fieldPaints);
    field->clearFocus();

    state.counters["budget_ms"] = 16;
    state.counters["canvas_paints"] = double(w.canvasPaints.events - canvas0) / double(std::max<qint64>(1, keys));
    const MapDocument &d = w.doc();
    state.counters["areas_written"] = double(std::count_if(d.attributes.cbegin(), d.attributes.cend(), [&](const CaseDict &a) {
        return a.value(attr) == field->text();
    }));
}
BENCHMARK_CAPTURE(BM_Keystroke, link, QStringLiteral("HREF"))
    ->ArgsProduct({{1000, 10000}, {0, 30000, 100000}, {0, 1}})
    ->ArgNames({"areas", "chars", "first"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Keystroke, alt, QStringLiteral("ALT"))
    ->ArgsProduct({{1000, 10000}, {0, 30000, 100000}, {0}})
    ->ArgNames({"areas", "chars", "first"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The windows go while the application is still there.
    return runOffscreenBenchmarks<QApplication>(argc, argv, [] { g_window.reset(); });
}
