// The attributes palette with 1,000 selected areas of six attributes each
// (shape, coordinates, link, alternate text, title, target): filling it,
// and one keystroke in its Link field written into every area. Budget for
// each: under 16 ms, one frame at 60 Hz.

#include "workload.h"

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "inspector/attrwin.h"
#include "platform/menumodel.h"
#include "settings/settingsclass.h"

#include <QApplication>

#include <algorithm>

#include <benchmark/benchmark.h>

namespace {

// A hidden document window with the areas, all selected, and the palette
// bound to it, as the program has them.
struct Setup {
    Setup()
    {
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application.settings = std::make_unique<settingsClass>();
        application.settings->setDefaultSettings();
        window = new mainWin;
        MapDocument &d = window->doc();
        d.imageW = 1600;
        d.imageH = 1200;
        for (int i = 0; i < 1000; ++i) {
            const int x = (i * 37) % 1500, y = (i * 53) % 1100;
            d.attributes.append(CaseDict{
                {QStringLiteral("SHAPE"), QStringLiteral("rect")},
                {QStringLiteral("COORDS"), QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 40).arg(y + 30)},
                {QStringLiteral("HREF"), QStringLiteral("page.html")},
                {QStringLiteral("ALT"), QStringLiteral("Area number %1").arg(i)},
                {QStringLiteral("TITLE"), QStringLiteral("Go to the page")},
                {QStringLiteral("TARGET"), QStringLiteral("_blank")},
            });
            d.selectedItems.append(i);
        }
        palette = new attrWin;
        application.attributes = palette;
        palette->bind(window);
    }
    ~Setup()
    {
        delete palette;
        delete window;
    }
    App application;
    mainWin *window = nullptr;
    attrWin *palette = nullptr;
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_FillThousandAreas(benchmark::State &state)
{
    attrWin &p = *setup().palette;
    for (auto _ : state) {
        p.setInfo(false);
        benchmark::DoNotOptimize(p.txt[1]->text().constData());
    }
    state.counters["budget_ms"] = 16;
    state.counters["rows"] = double(p.rowOrder().size());
}
BENCHMARK(BM_FillThousandAreas)->Unit(benchmark::kMillisecond);

// A key typed into the Link field during its visit, as the field takes it:
// the key filter, then the field's new text written into every area.
// first: the first key of a visit, which also takes the visit's undo step.
void BM_KeystrokeIntoThousandAreas(benchmark::State &state)
{
    attrWin &p = *setup().palette;
    p.setInfo(false);
    int row = 1;
    while (row < attrWin::kRows && p.txt[size_t(row)]->tag != u"HREF")
        ++row;
    attrTxt *field = p.txt[size_t(row)];
    p.hasTxtFocus = row;
    const bool first = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        field->hasBeenClicked = !first;
        // Keep the text short: every tenth key starts it anew.
        if (++n % 10 == 0)
            field->setSelection(0, int(field->text().size()));
        if (!p.txt_KeyDown(row, 'a', QStringLiteral("a")))
            field->insert(QStringLiteral("a"));
        benchmark::DoNotOptimize(setup().window->doc().attributes.constData());
    }
    p.hasTxtFocus = -1;
    state.counters["budget_ms"] = 16;
    // Every area holds what the field shows.
    const MapDocument &d = setup().window->doc();
    state.counters["areas_written"] = double(std::count_if(d.attributes.cbegin(), d.attributes.cend(), [&](const CaseDict &a) {
        return a.value(u"HREF") == field->text();
    }));
}
BENCHMARK(BM_KeystrokeIntoThousandAreas)->Arg(0)->Arg(1)->ArgName("first")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runOffscreenBenchmarks<QApplication>(argc, argv);
}
