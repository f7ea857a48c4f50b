// A page with one huge polygon: 10^5 and 10^6 coordinate values in one
// AREA, over a 1600 x 1200 picture. Each size is measured in a process of
// its own (the program starts itself again with --values=N), so that one
// size's memory never hides the next one's peak.
//
// Opening: from the open-document event to the end of the first paint of
// the shown window (scanning the page, reading the areas, the canvas and
// the live layer, the palette), with the peak resident size above what the
// process held before. Then the polygon is selected and nudged: one arrow
// key to the end of the paint it causes, and the end of that run of nudges
// (the polygon settling into the backdrop) likewise; and a click on it
// (the Move tool's hit test).
//
// Budgets: at 10^6 values, opening within 1.5 s and 100 bytes per value of
// peak memory, both growing linearly with the values (10^6 against 10^5);
// a nudge on the screen within 100 ms.

#include "benchwindow.h"
#include "memstatus.h"

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

namespace {

using benchwindow::BenchSystem;
using benchwindow::PaintCounter;

constexpr int kW = 1600;
constexpr int kH = 1200;

// The polygon's coordinate values: a closed wavy outline over most of the
// picture, its vertices a pixel or less apart and jittered by a few pixels,
// like an outline traced by a program.
QByteArray coordsText(int values)
{
    const int vertices = values / 2;
    QByteArray out;
    out.reserve(qsizetype(values) * 5);
    for (int k = 0; k < vertices; ++k) {
        const double a = 2 * M_PI * k / vertices;
        const double wave = 40 * std::sin(64 * a) + ((k * 7919) % 9) - 4;
        if (k > 0)
            out += ',';
        out += QByteArray::number(int(std::lround(kW / 2 + (700 + wave) * std::cos(a)))) + ','
               + QByteArray::number(int(std::lround(kH / 2 + (520 + wave) * std::sin(a))));
    }
    return out;
}

bool writeCase(const QString &folder, int values, QString &page)
{
    QImage pic(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
        auto *line = reinterpret_cast<QRgb *>(pic.scanLine(y));
        for (int x = 0; x < kW; ++x)
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
    }
    if (!pic.save(folder + QStringLiteral("/pic.png")))
        return false;
    page = folder + QStringLiteral("/page.html");
    QFile f(page);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("<html><head><title>Polygon</title></head><body>\n"
            "<img src=\"pic.png\" width=\"1600\" height=\"1200\" usemap=\"#big\">\n"
            "<map name=\"big\">\n<area shape=\"poly\" coords=\"");
    f.write(coordsText(values));
    f.write("\" href=\"a.html\" alt=\"Big\">\n</map>\n</body></html>\n");
    return f.error() == QFileDevice::NoError;
}



double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs events until the canvas has painted after `since` events, or a
// minute has gone.
void settle(const PaintCounter &counter, qint64 since)
{
    QElapsedTimer t;
    t.start();
    QCoreApplication::processEvents();
    while (counter.events <= since && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One size, in this process: prints one line of figures.
int runCase(int values)
{
    QTemporaryDir dir;
    QString page;
    if (!dir.isValid() || !writeCase(dir.path(), values, page)) {
        std::fprintf(stderr, "could not write the page\n");
        return 1;
    }
    BenchSystem system{QSize(1920, 1440)}; // the whole canvas shows at 100%
    seams::setSystem(&system);
    MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
    App application;
    application.settings = std::make_unique<settingsClass>();
    application.settings->setDefaultSettings();
    QCoreApplication::processEvents();
    malloc_trim(0);

    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakKnown = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 beforeKiB = statusKiB("VmRSS");
    const double cpu0 = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    application.Event_OpenDocument(page);
    mainWin *w = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<mainWin *>(top); m && !m->hasClosed() && m->isVisible())
            w = m;
    if (!w || w->doc().attributes.size() != 1) {
        std::fprintf(stderr, "the page did not open\n");
        return 1;
    }
    PaintCounter counter;
    w->imageLayer->installEventFilter(&counter);
    settle(counter, 0);
    const double openS = double(timer.nsecsElapsed()) * 1e-9;
    const double openCpu = cpuSeconds() - cpu0;
    const qint64 peakKiB = peakKnown ? statusKiB("VmHWM") : -1;

    MapDocument &doc = w->doc();
    doc.selectAll();
    settle(counter, counter.events);
    QList<double> nudges, ends, clicks;
    // Right, down, left and up in turn, so that no run ends where the run
    // before the last began: going back there would take the backdrop kept
    // from then, as Undo does.
    const int ways[] = {keyboard::Right, keyboard::Down, keyboard::Left, keyboard::Up};
    for (int n = 0; n < 5; ++n) {
        qint64 e0 = counter.events;
        timer.restart();
        w->xKeyDown(ways[n % 4], Qt::NoModifier);
        settle(counter, e0);
        nudges << double(timer.nsecsElapsed()) * 1e-6;
        e0 = counter.events;
        timer.restart();
        w->moveTimer_Action();
        settle(counter, e0);
        ends << double(timer.nsecsElapsed()) * 1e-6;
    }
    // A click inside the polygon, near its centre.
    for (int n = 0; n < 5; ++n) {
        timer.restart();
        const QList<int> hit = doc.findSelShape(kW / 2 + n, kH / 2, true);
        clicks << double(timer.nsecsElapsed()) * 1e-6;
        if (hit != QList<int>{0}) {
            std::fprintf(stderr, "the click missed the polygon\n");
            return 1;
        }
    }
    const qint64 endKiB = statusKiB("VmRSS");
    std::printf("values=%d open_s=%.3f open_cpu_s=%.3f before_kib=%lld peak_kib=%lld end_kib=%lld "
                "nudge_ms=%.1f run_end_ms=%.1f click_ms=%.1f\n",
                values, openS, openCpu, (long long)beforeKiB, (long long)peakKiB, (long long)endKiB,
                median(nudges), median(ends), median(clicks));
    std::fflush(stdout);
    delete w;
    return 0;
}

struct Figures {
    int values = 0;
    double openS = 0, openCpu = 0, nudgeMs = 0, runEndMs = 0, clickMs = 0;
    qint64 beforeKiB = -1, peakKiB = -1;
    double bytesPerValue() const { return peakKiB < 0 ? -1 : double(peakKiB - beforeKiB) * 1024.0 / values; }
};

bool parse(const QByteArray &line, Figures &f)
{
    for (const QByteArray &field : line.trimmed().split(' ')) {
        const qsizetype eq = field.indexOf('=');
        const QByteArray key = field.left(eq), value = field.mid(eq + 1);
        if (key == "values")
            f.values = value.toInt();
        else if (key == "open_s")
            f.openS = value.toDouble();
        else if (key == "open_cpu_s")
            f.openCpu = value.toDouble();
        else if (key == "before_kib")
            f.beforeKiB = value.toLongLong();
        else if (key == "peak_kib")
            f.peakKiB = value.toLongLong();
        else if (key == "nudge_ms")
            f.nudgeMs = value.toDouble();
        else if (key == "run_end_ms")
            f.runEndMs = value.toDouble();
        else if (key == "click_ms")
            f.clickMs = value.toDouble();
    }
    return f.values > 0;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const QString &arg : QCoreApplication::arguments())
        if (arg.startsWith(QLatin1String("--values=")))
            return runCase(arg.mid(9).toInt());

    QList<Figures> all;
    for (int values : {100000, 1000000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--values=%1").arg(values)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the run with %d values failed\n", values);
            return 1;
        }
        Figures f;
        if (!parse(child.readAllStandardOutput(), f))
            return 1;
        all << f;
    }
    std::printf("%9s %8s %8s %10s %9s %9s %10s %9s\n", "values", "open_s", "cpu_s", "peak_MiB", "bytes/val",
                "nudge_ms", "run_end_ms", "click_ms");
    for (const Figures &f : all)
        std::printf("%9d %8.3f %8.3f %10.1f %9.0f %9.1f %10.1f %9.1f\n", f.values, f.openS, f.openCpu,
                    double(f.peakKiB - f.beforeKiB) / 1024.0, f.bytesPerValue(), f.nudgeMs, f.runEndMs, f.clickMs);
    const Figures &small = all[0], &large = all[1];
    std::printf("\nopening 10^6 values: %.2f s (budget 1.50 s: %s), %.0f bytes per value of peak memory above "
                "the %.1f MiB held before (budget 100: %s)\n",
                large.openS, verdict(large.openS <= 1.5), large.bytesPerValue(), double(large.beforeKiB) / 1024.0,
                verdict(large.bytesPerValue() >= 0 && large.bytesPerValue() <= 100));
    // Linear: ten times the values take at most ten times as long, and as
    // many bytes per value (with some room for the fixed costs).
    const double timeRatio = large.openS / std::max(small.openS, 1e-6);
    const double memRatio = large.bytesPerValue() / std::max(small.bytesPerValue(), 1.0);
    std::printf("growth from 10^5 to 10^6 values: time x %.1f (linear: at most x 10: %s), bytes per value x %.2f "
                "(linear: at most x 1: %s)\n",
                timeRatio, verdict(timeRatio <= 10.0), memRatio, verdict(memRatio <= 1.0));
    std::printf("nudge of the polygon to the screen: %.1f ms at 10^6 values (budget 100 ms: %s); the end of the "
                "run: %.1f ms (%s)\n",
                large.nudgeMs, verdict(large.nudgeMs <= 100), large.runEndMs, verdict(large.runEndMs <= 100));
    return 0;
}
