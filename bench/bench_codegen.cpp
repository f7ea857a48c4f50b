// Generating the code of a large map: 5,000 areas, each with six attributes
// besides its shape and coordinates. Budget: under 10 ms a generation.

#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "mapcode/codegen.h"

#include <benchmark/benchmark.h>

namespace {

// Measures how long mapcode::getHTML takes on a synthetic map. fill() builds the document from the
// loop index alone, so each run gets the same areas. style() then supplies the settings and also
// overwrites the page's XHTML flag and encoding, so it has to run after fill(), which sets an
// encoding of its own. Both run before the timed loop, which holds little besides the generation
// itself.
void fill(MapDocument &doc, int areas)
{
    doc.imageW = 1600;
    doc.imageH = 1200;
    doc.mapName = QStringLiteral("bigmap");
    doc.page.mapEncoding = QStringLiteral("iso-8859-1");
    doc.graphicSrc = QStringLiteral("/site/img/big.png");
    doc.page.codeSrc = QStringLiteral("/site/index.html");
    doc.attributes.clear();
    doc.attributes.reserve(areas);
    for (int i = 0; i < areas; ++i) {
        const QString n = QString::number(i);
        // The moduli keep x below 1500 and y below 1100, so rectangles and triangles end by 1539
        // and 1129, inside the 1600 x 1200 image. Area 41 gets x = 1517 % 1500 = 17 and y = 2173 %
        // 1100 = 1073.
        const int x = (i * 37) % 1500, y = (i * 53) % 1100;
        QString shape = QStringLiteral("rect");
        QString coords = QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(x + 40).arg(y + 30);
        // Shapes rotate by index: area 3 stays a rectangle, area 4 becomes the circle
        // "148,212,20", area 5 a triangle.
        if (i % 3 == 1) {
            shape = QStringLiteral("circle");
            coords = QStringLiteral("%1,%2,20").arg(x).arg(y);
        } else if (i % 3 == 2) {
            shape = QStringLiteral("poly");
            coords = QStringLiteral("%1,%2,%3,%4,%5,%6")
                         .arg(x).arg(y).arg(x + 40).arg(y).arg(x + 20).arg(y + 30);
        }
        doc.attributes.append(CaseDict{
            {QStringLiteral("SHAPE"), shape},
            {QStringLiteral("COORDS"), coords},
            {QStringLiteral("HREF"), QStringLiteral("page") + n + QStringLiteral(".html")},
            {QStringLiteral("ALT"), QStringLiteral("Area number ") + n},
            {QStringLiteral("TITLE"), QStringLiteral("Title of area ") + n},
            {QStringLiteral("TARGET"), QStringLiteral("_blank")},
            {QStringLiteral("ID"), QStringLiteral("area") + n},
            {QStringLiteral("onMouseOver"), QStringLiteral("hilite(") + n + QStringLiteral(")")},
        });
    }
    doc.defaultAttributes.setValue(QStringLiteral("HREF"), QStringLiteral("index.html"));
}

settingsClass style(int trimCode, bool xhtml, const QString &encoding, MapDocument &doc)
{
    settingsClass s;
    s.safariSavvy = true;
    s.alwaysCreateDefault = true;
    s.trimCode = trimCode;
    s.trimIndent = 2;
    s.caseTagsUppercase = true;
    s.caseAttrsUppercase = true;
    s.caseScriptKeep = true;
    doc.page.isXHTML = xhtml;
    doc.page.mapEncoding = encoding;
    return s;
}

// Save's call: the whole map, strict. Args: trimCode, XHTML, entities (no charset).
void BM_GetHTML(benchmark::State &state)
{
    MapDocument doc;
    fill(doc, 5000);
    const settingsClass s = style(int(state.range(0)), state.range(1) != 0,
                                  state.range(2) != 0 ? QString() : QStringLiteral("iso-8859-1"),
                                  doc);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QString code = mapcode::getHTML(doc, s, true, false, true, true, false);
        // The string dies with each iteration, so its length is kept here for the counter below.
        bytes = code.size();
        benchmark::DoNotOptimize(code.constData());
    }
    // Only reported beside the timings; a slower run does not fail.
    state.counters["budget_ms"] = 10;
    state.counters["chars"] = double(bytes);
    // The 5000 must match the count given to fill(), or the items per second come out wrong.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_GetHTML)
    ->Args({0, 0, 0})
    ->Args({2, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
