// Scanning a 32 MiB generated page for maps, images and charsets, against
// libxml2's HTML push parser on the same bytes in the same run. libxml2 gets
// a SAX handler that only counts elements, so it builds no tree: the peer
// does the least work it can. At the end the program prints both rates and
// their ratio.

#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#ifdef ZENTAR_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#endif

namespace {

constexpr qsizetype kPageSize = qsizetype(32) * 1024 * 1024;
constexpr qsizetype kChunk = 256 * 1024;

// A page of ordinary markup: text with non-ASCII characters, links,
// pictures, maps with areas, comments and scripts.
QByteArray makePage()
{
    QByteArray page;
    page.reserve(kPageSize + 4096);
    page += "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
            "<title>Gro\xc3\x9f\xc3\xa4rtige Karten</title></head>\n<body class=\"page\">\n";
    for (int i = 0; page.size() < kPageSize; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<div class=\"item\" id=\"i" + n + "\"><h2>Abschnitt " + n + "</h2>\n"
                "<p>Dies ist ein l\xc3\xa4ngerer Absatz mit \xc3\xbc" "blichem Text, "
                "<a href=\"seite" + n + ".html\" title=\"Seite " + n + "\">einem Verweis</a>, "
                "<em>Betonung</em> &amp; Entit\xc3\xa4ten; caf\xc3\xa9, na\xc3\xafve, \xe2\x82\xac 5.</p>\n"
                "<!-- Kommentar " + n + " -->\n"
                "<img src=\"bilder/karte" + n + ".png\" width=\"400\" height=\"300\" usemap=\"#karte"
                + n + "\" alt=\"Karte " + n + "\">\n"
                "<map name=\"karte" + n + "\">\n"
                "<area shape=\"rect\" coords=\"10,20,110,120\" href=\"a" + n + ".html\" alt=\"Links\">\n"
                "<area shape=\"circle\" coords=\"200,150,40\" href=\"b" + n + ".html\" alt=\"Mitte\">\n"
                "<area shape=\"poly\" coords=\"300,10,390,10,345,90\" nohref>\n"
                "</map>\n"
                "<ul><li>Eins</li><li>Zwei</li><li>Drei</li></ul>\n"
                "<script>var x" + n + " = 1 < 2 && 3 > 2;</script>\n"
                "</div>\n";
    }
    page += "</body></html>\n";
    return page;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
    Fixture()
    {
        bytes = makePage();
        path = dir.filePath(QStringLiteral("big.html"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ZentarMapsFromFile(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype maps = 0;
    for (auto _ : state) {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(f.path);
        if (!r.status.ok())
            state.SkipWithError("scan failed");
        maps = r.maps.size();
        benchmark::DoNotOptimize(maps);
    }
    state.counters["maps"] = double(maps);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes.size());
}
BENCHMARK(BM_ZentarMapsFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZentarRenderHtml(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const htmlModule::ScanResult r = htmlModule::renderHtml(f.path, QString());
        benchmark::DoNotOptimize(r.tokens.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes.size());
}
BENCHMARK(BM_ZentarRenderHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the scanner: reading and decoding the page in blocks with
// byte offsets, nothing else.
void BM_DecodeOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly))
            break;
        Charset::Decoder dec(Charset::utf8());
        QByteArray block(kChunk, Qt::Uninitialized);
        QString text;
        std::vector<qint64> offs;
        qint64 base = 0;
        qsizetype units = 0;
        for (;;) {
            const qint64 got = file.read(block.data(), block.size());
            text.resize(0);
            offs.clear();
            dec.decode(block.constData(), qsizetype(got > 0 ? got : 0), base, got <= 0, text, &offs);
            units += text.size();
            base += got;
            if (got <= 0)
                break;
        }
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes.size());
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZENTAR_HAVE_LIBXML2
void countElement(void *ctx, const xmlChar *, const xmlChar **)
{
    ++*static_cast<long *>(ctx);
}

void BM_Libxml2HtmlPush(benchmark::State &state)
{
    Fixture &f = fixture();
    long elements = 0;
    for (auto _ : state) {
        // Read from the file in blocks, as the scanner does.
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("open failed");
            break;
        }
        htmlSAXHandler sax{};
        sax.startElement = countElement;
        elements = 0;
        htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &elements, nullptr, 0,
                                                          nullptr, XML_CHAR_ENCODING_NONE);
        htmlCtxtUseOptions(ctxt, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        QByteArray block(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(block.data(), block.size());
            htmlParseChunk(ctxt, block.constData(), int(got > 0 ? got : 0), got <= 0);
            if (got <= 0)
                break;
        }
        htmlFreeParserCtxt(ctxt);
        benchmark::DoNotOptimize(elements);
    }
    state.counters["elements"] = double(elements);
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes.size());
}
BENCHMARK(BM_Libxml2HtmlPush)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Collects the real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double mib = double(fixture().bytes.size()) / (1024.0 * 1024.0);
    const double mb = double(fixture().bytes.size()) / 1e6;
    const auto ours = reporter.seconds.find("BM_ZentarMapsFromFile/real_time");
    if (ours == reporter.seconds.end() || ours->second <= 0)
        return 0;
    std::printf("\npage: %.1f MiB\nscanner (getMapsFromFile): %.0f MB/s (aim: 300 MB/s)\n", mib,
                mb / ours->second);
    const auto peer = reporter.seconds.find("BM_Libxml2HtmlPush/real_time");
    if (peer != reporter.seconds.end() && peer->second > 0) {
        std::printf("libxml2 HTML push parser: %.0f MB/s\n", mb / peer->second);
        std::printf("ratio libxml2 time / scanner time: %.2f (%s)\n", peer->second / ours->second,
                    ours->second < peer->second ? "scanner faster" : "SCANNER SLOWER");
    }
    return 0;
}
