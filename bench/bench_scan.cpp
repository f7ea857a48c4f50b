// Scanning generated pages for maps, images and charsets, against
// libxml2's HTML push parser on the same bytes in the same run. libxml2 gets
// a SAX handler that only counts elements, so it builds no tree: the peer
// does the least work it can.
//
// Every benchmark runs several times (5 unless --benchmark_repetitions says
// otherwise); at the end the program prints, from the medians of those
// repetitions, the rates on the 32 MiB page and their ratios to libxml2, and
// the time per MiB of finding the maps in a 1 MiB and a 128 MiB page, which
// shows whether the scan stays linear as pages grow, and how much memory
// finding the maps of the 32 MiB page takes. It prints the same with
// --benchmark_report_aggregates_only=true.

#include "memstatus.h"

#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef ZENTAR_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#endif

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kMainPage = 32;  // MiB; the page the ratios are taken on
constexpr qsizetype kChunk = 256 * 1024;

// The markup of one item of a page: text with non-ASCII characters, a
// link, a picture, a map with three areas, a comment and a script; about
// 700 bytes, so a 32 MiB page holds some 48,000 maps.
QByteArray item(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "<div class=\"item\" id=\"i" + n + "\"><h2>Abschnitt " + n + "</h2>\n"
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

// A page of about mib MiB of ordinary markup, written to a temporary file
// in pieces (the largest page is never held in memory whole).
struct Page {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    explicit Page(int mib)
    {
        path = dir.filePath(QStringLiteral("page%1.html").arg(mib));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        QByteArray piece = "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
                           "<title>Gro\xc3\x9f\xc3\xa4rtige Karten</title></head>\n"
                           "<body class=\"page\">\n";
        for (int i = 0; size + piece.size() < mib * kMiB; ++i) {
            piece += item(i);
            if (piece.size() >= kChunk) {
                size += f.write(piece);
                piece.clear();
            }
        }
        piece += "</body></html>\n";
        size += f.write(piece);
    }
};

Page &page(int mib)
{
    static std::map<int, std::unique_ptr<Page>> pages;
    std::unique_ptr<Page> &p = pages[mib];
    if (!p)
        p = std::make_unique<Page>(mib);
    return *p;
}

// Finding the maps: the scan in file mode with its map records, as opening
// a page does it. The argument is the page's size in MiB.
void BM_ZentarMapsFromFile(benchmark::State &state)
{
    const Page &p = page(int(state.range(0)));
    qsizetype maps = 0;
    for (auto _ : state) {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(p.path);
        if (!r.status.ok())
            state.SkipWithError("scan failed");
        maps = r.maps.size();
        benchmark::DoNotOptimize(maps);
    }
    state.counters["maps"] = double(maps);
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_ZentarMapsFromFile)->Arg(1)->Arg(kMainPage)->Arg(128)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with every map record built as a dictionary, which opening a
// page does not do (it takes the names and one record): what a caller
// that wanted them all would pay.
void BM_ZentarMapsEveryRecord(benchmark::State &state)
{
    const Page &p = page(kMainPage);
    for (auto _ : state) {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(p.path);
        const QList<CaseDict> all = r.maps.toList();
        benchmark::DoNotOptimize(all.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_ZentarMapsEveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// The token mode: every wanted tag of the page as a dictionary.
void BM_ZentarRenderHtml(benchmark::State &state)
{
    const Page &p = page(kMainPage);
    for (auto _ : state) {
        const htmlModule::ScanResult r = htmlModule::renderHtml(p.path, QString());
        benchmark::DoNotOptimize(r.tokens.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_ZentarRenderHtml)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scanner's core: the same scan with a sink that keeps nothing.
class NullSink : public htmlModule::TokenSink {
public:
    qsizetype tags = 0;
    void beginPass() override { tags = 0; }
    void tag(htmlModule::TagToken &&) override { ++tags; }
};

void BM_ZentarScanCore(benchmark::State &state)
{
    const Page &p = page(kMainPage);
    for (auto _ : state) {
        NullSink sink;
        htmlModule::scanFile(p.path, sink);
        benchmark::DoNotOptimize(sink.tags);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_ZentarScanCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under the scanner: reading and decoding the page in blocks with
// byte offsets, nothing else.
void BM_DecodeOnly(benchmark::State &state)
{
    const Page &p = page(kMainPage);
    for (auto _ : state) {
        QFile file(p.path);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ZENTAR_HAVE_LIBXML2
void countElement(void *ctx, const xmlChar *, const xmlChar **)
{
    ++*static_cast<long *>(ctx);
}

void BM_Libxml2HtmlPush(benchmark::State &state)
{
    const Page &p = page(kMainPage);
    long elements = 0;
    for (auto _ : state) {
        // Read from the file in blocks, as the scanner does.
        QFile file(p.path);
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
    state.SetBytesProcessed(int64_t(state.iterations()) * p.size);
}
BENCHMARK(BM_Libxml2HtmlPush)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// How much the resident size grows while the maps of a page are found and
// the record of its first map is taken, as opening the page does; -1 when
// the system cannot tell. Free memory is handed back first, so that the
// heap the benchmarks left behind does not hide the growth.
qint64 openingGrowthKiB(const QString &path)
{
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const qint64 before = statusKiB("VmRSS");
    {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(path);
        const CaseDict first = r.maps.isEmpty() ? CaseDict() : r.maps.first();
        benchmark::DoNotOptimize(first.count());
    }
    const qint64 peak = statusKiB("VmHWM");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

// Keeps the seconds per iteration of each benchmark: the median of its
// repetitions when there are several (from the median row, which is all
// there is with aggregates-only output), else its one run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.iterations <= 0 || r.error_occurred)
                continue;
            const double secs = r.real_accumulated_time / double(r.iterations);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                m_median[r.run_name.str()] = secs;
            else if (r.run_type == Run::RT_Iteration)
                m_runs[r.run_name.str()].push_back(secs);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Seconds per iteration of the named benchmark ("BM_X/32/real_time"); 0 when it did not run.
    double seconds(const std::string &name) const
    {
        if (const auto m = m_median.find(name); m != m_median.end())
            return m->second;
        const auto r = m_runs.find(name);
        if (r == m_runs.end() || r->second.empty())
            return 0;
        std::vector<double> v = r->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, double> m_median;
    std::map<std::string, std::vector<double>> m_runs;
};

} // namespace

int main(int argc, char **argv)
{
    // Five repetitions unless the command line asks for another number.
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    if (std::none_of(args.begin(), args.end(), [](const char *a) {
            return std::strncmp(a, "--benchmark_repetitions", 23) == 0;
        }))
        args.insert(args.begin() + 1, repetitions);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nmedians of the repetitions\n");
    const auto mapsAt = [&](int mib) {
        return reporter.seconds("BM_ZentarMapsFromFile/" + std::to_string(mib) + "/real_time");
    };
    // ms per MiB of finding the maps, by page size.
    for (const int mib : {1, kMainPage, 128}) {
        const double secs = mapsAt(mib);
        if (secs > 0)
            std::printf("maps in a %d MiB page: %.2f ms per MiB\n", mib,
                        secs * 1e3 / (double(page(mib).size) / double(kMiB)));
    }
    if (mapsAt(1) > 0 && mapsAt(128) > 0) {
        const double perMib1 = mapsAt(1) / (double(page(1).size) / double(kMiB));
        const double perMib128 = mapsAt(128) / (double(page(128).size) / double(kMiB));
        std::printf("time per MiB at 128 MiB / at 1 MiB: %.2f (aim: at most 1.15)\n",
                    perMib128 / perMib1);
    }
    const double mb = double(page(kMainPage).size) / 1e6;
    const double peer = reporter.seconds("BM_Libxml2HtmlPush/real_time");
    const struct {
        const char *what;
        double secs;
        double aim;  // the least ratio to libxml2 asked for
    } ours[] = {
        {"finding maps (getMapsFromFile)", mapsAt(kMainPage), 3.0},
        {"finding maps, every record built", reporter.seconds("BM_ZentarMapsEveryRecord/real_time"), 0},
        {"token mode (renderHtml)", reporter.seconds("BM_ZentarRenderHtml/real_time"), 1.0},
        {"scanner core", reporter.seconds("BM_ZentarScanCore/real_time"), 0},
    };
    if (peer > 0)
        std::printf("libxml2 HTML push parser, %d MiB page: %.0f MB/s\n", kMainPage, mb / peer);
    for (const auto &o : ours) {
        if (o.secs <= 0)
            continue;
        std::printf("%s, %d MiB page: %.0f MB/s", o.what, kMainPage, mb / o.secs);
        if (peer > 0) {
            std::printf(", %.2fx libxml2", peer / o.secs);
            if (o.aim > 0)
                std::printf(" (aim: %.1fx%s)", o.aim, peer / o.secs >= o.aim ? "" : ", NOT MET");
        }
        std::printf("\n");
    }
    if (mapsAt(kMainPage) > 0) {
        const qint64 grown = openingGrowthKiB(page(kMainPage).path);
        if (grown >= 0)
            std::printf("memory for finding the maps of the %d MiB page: %.2fx the page "
                        "(budget: 4x)\n",
                        kMainPage, double(grown) * 1024 / double(page(kMainPage).size));
    }
    return 0;
}
