// Saving a map into a generated 32 MiB page, against copying that page in
// the same run. The copy reads the page and writes it to a new file that is
// flushed to the disk, as the save's atomic write is, so the two do the same
// input and output and the ratio shows what the save adds. At the end the
// program prints both times, their ratio (budget: the save at most twice
// the copy) and the save's peak memory (budget: below three times the
// page size).

#include "memstatus.h"

#include "model/mapdocument.h"
#include "files/pageopening.h"
#include "files/pagesaving.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr qint64 kPageSize = qint64(32) * 1024 * 1024;

// Writes a page of ordinary markup with non-ASCII text, its map in the
// middle, in blocks, so that the program never holds the whole page.
bool writePage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Karten</title></head>\n<body>\n");
    QByteArray block;
    bool mapWritten = false;
    for (int i = 0; f.size() < kPageSize; ++i) {
        const QByteArray n = QByteArray::number(i);
        block += "<div id=\"i" + n + "\"><p>Ein l\xc3\xa4ngerer Absatz mit \xc3\xbc" "blichem Text, "
                 "<a href=\"seite" + n + ".html\">einem Verweis</a> &amp; caf\xc3\xa9, \xe2\x82\xac 5.</p>\n"
                 "<img src=\"bild" + n + ".png\" width=\"40\" height=\"30\" alt=\"\"></div>\n";
        if (!mapWritten && f.size() >= kPageSize / 2) {
            mapWritten = true;
            block += "<img src=\"karte.png\" width=\"400\" height=\"300\" usemap=\"#karte\">\n<map name=\"karte\">\n";
            for (int a = 0; a < 50; ++a) {
                const QByteArray x = QByteArray::number(a * 7);
                block += "<area shape=\"rect\" coords=\"" + x + ",10," + x + "5,40\" href=\"z" + x
                         + ".html\" alt=\"Zone " + x + "\">\n";
            }
            block += "</map>\n";
        }
        if (block.size() >= 64 * 1024) {
            f.write(block);
            block.clear();
        }
    }
    f.write(block + "</body></html>\n");
    return mapWritten;
}

struct Fixture {
    QTemporaryDir dir;
    QString page;
    QString copy;
    settingsClass settings;
    std::unique_ptr<MapDocument> doc;
    bool ok = false;

    Fixture()
    {
        settings.setDefaultSettings();
        settings.compareCode = false;
        settings.nameChangedWarning = false;
        page = dir.filePath(QStringLiteral("page.html"));
        copy = dir.filePath(QStringLiteral("copy.html"));
        if (!writePage(page))
            return;
        doc = std::make_unique<MapDocument>(settings, false);
        doc->imageW = 400;
        doc->imageH = 300;
        const std::optional<pageOpening::ChosenMap> chosen = pageOpening::chooseMap(*doc, page, false, nullptr);
        if (!chosen)
            return;
        pageOpening::takeOrigin(*doc, *chosen);
        ok = pageOpening::readAreas(*doc, settings, *chosen, false, nullptr);
    }

    // One save: a changed area, then the page written.
    bool save(int round)
    {
        doc->attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("Runde %1").arg(round));
        doc->setModified(true);
        return pageSaving::save(*doc, settings, false, nullptr);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The peer: the page read whole and written to a new file, flushed to the
// disk (or, for reference, left to the system to flush).
bool copyPage(const QString &from, const QString &to, bool sync = true)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const int fd = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == bytes.size() && (!sync || ::fdatasync(fd) == 0);
    return ::close(fd) == 0 && ok;
}

void BM_SaveIntoPage(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("no page");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        if (!f.save(++round)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(f.page).size());
}
BENCHMARK(BM_SaveIntoPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CopyPage(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!copyPage(f.page, f.copy)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(f.page).size());
}
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CopyPageUnsynced(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!copyPage(f.page, f.copy, false)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(f.page).size());
}
BENCHMARK(BM_CopyPageUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The peak resident size of one save, from a peak reset just before it.
struct Peak {
    qint64 beforeKiB = -1;
    qint64 peakKiB = -1;
};
Peak measureSavePeak(Fixture &f)
{
    Peak p;
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return p;
    reset.close();
    p.beforeKiB = statusKiB("VmRSS");
    if (!f.save(0))
        return Peak();
    p.peakKiB = statusKiB("VmHWM");
    return p;
}

// Collects the real time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.run_name.function_name] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Fixture &f = fixture();
    if (!f.ok) {
        std::fprintf(stderr, "could not make the page\n");
        return 1;
    }
    // Memory first, before the benchmarks leave anything behind.
    const Peak peak = measureSavePeak(f);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double pageMiB = double(QFileInfo(f.page).size()) / (1024.0 * 1024.0);
    std::printf("\npage: %.1f MiB\n", pageMiB);
    const auto save = reporter.seconds.find("BM_SaveIntoPage");
    const auto copy = reporter.seconds.find("BM_CopyPage");
    if (save != reporter.seconds.end() && copy != reporter.seconds.end() && copy->second > 0) {
        const double ratio = save->second / copy->second;
        std::printf("save: %.1f ms, copy: %.1f ms, ratio save / copy: %.2f (budget 2.00: %s)\n",
                    save->second * 1e3, copy->second * 1e3, ratio, ratio <= 2.0 ? "met" : "MISSED");
        const auto unsynced = reporter.seconds.find("BM_CopyPageUnsynced");
        if (unsynced != reporter.seconds.end() && unsynced->second > 0)
            std::printf("for reference, a copy not flushed to the disk: %.1f ms (save / that copy: %.2f)\n",
                        unsynced->second * 1e3, save->second / unsynced->second);
    }
    if (peak.peakKiB > 0) {
        const double peakMiB = double(peak.peakKiB) / 1024.0;
        const double addedMiB = double(peak.peakKiB - peak.beforeKiB) / 1024.0;
        std::printf("save's peak resident size: %.1f MiB = %.2f x the page (budget 3.00: %s); "
                    "%.1f MiB above the %.1f MiB held before the save\n",
                    peakMiB, peakMiB / pageMiB, peakMiB < 3 * pageMiB ? "met" : "MISSED", addedMiB,
                    double(peak.beforeKiB) / 1024.0);
    } else {
        std::printf("save's peak resident size: not measurable here\n");
    }
    return 0;
}
