// A page with one huge polygon over a 1600 x 1200 picture: an outline
// traced by a program, of 10^5 and 10^6 coordinate values in one AREA, and
// a star of 10^6 values whose neighbouring vertices zigzag 160 pixels apart
// round the centre, whose edges cross every row of its ring tens of
// thousands of times. Each case is measured in a process of its own (the
// program starts itself again with --values=N and --star), so that one
// case's memory never hides the next one's peak.
//
// Opening: from the open-document event to the end of the first paint of
// the shown window (scanning the page, reading the areas, the canvas and
// the live layer, the palette), with the peak resident size above what the
// process held before; then the processor time the process spends after
// that paint until it falls idle, in this thread and any other. Then the
// polygon is selected and nudged: one arrow key to the end of the paint it
// causes, and the end of that run of nudges (the polygon settling into the
// backdrop) likewise; and a click on it (the Move tool's hit test).
//
// Budgets: at 10^6 values of the traced outline, opening within 1.5 s and
// 100 bytes per value of peak memory, both growing linearly with the
// values (10^6 against 10^5); a nudge on the screen within 100 ms. The
// star's figures are shown beside them.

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
#include <QThread>
#include <QThreadPool>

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
// like an outline traced by a program; or, for a star, vertices at 400 and
// 560 pixels from the centre in turn.
QByteArray coordsText(int values, bool star)
{
    const int vertices = values / 2;
    QByteArray out;
    out.reserve(qsizetype(values) * 5);
    for (int k = 0; k < vertices; ++k) {
        const double a = 2 * M_PI * k / vertices;
        const double wave = 40 * std::sin(64 * a) + ((k * 7919) % 9) - 4;
        const double rx = star ? (k % 2 ? 560 : 400) : 700 + wave;
        const double ry = star ? rx : 520 + wave;
        if (k > 0)
            out += ',';
        out += QByteArray::number(int(std::lround(kW / 2 + rx * std::cos(a)))) + ','
               + QByteArray::number(int(std::lround(kH / 2 + ry * std::sin(a))));
    }
    return out;
}

bool writeCase(const QString &folder, int values, bool star, QString &page)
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
    f.write(coordsText(values, star));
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

// Runs events until the process falls idle: no thread of the pool busy, and
// less than a hundredth of a processor used over a tenth of a second; or
// until five minutes have gone. Answers the wall time taken, in seconds.
double settleIdle()
{
    QElapsedTimer t;
    t.start();
    double lastCpu = cpuSeconds();
    qint64 lastAt = 0;
    while (t.elapsed() < 300000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        if (t.elapsed() - lastAt < 100)
            continue;
        const double cpu = cpuSeconds();
        const bool quiet = cpu - lastCpu < 0.001 * double(t.elapsed() - lastAt) / 100;
        lastCpu = cpu;
        lastAt = t.elapsed();
        if (quiet && QThreadPool::globalInstance()->activeThreadCount() == 0)
            break;
    }
    return double(t.elapsed()) * 1e-3;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// One size, in this process: prints one line of figures.
int runCase(int values, bool star)
{
    QTemporaryDir dir;
    QString page;
    if (!dir.isValid() || !writeCase(dir.path(), values, star, page)) {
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
    const double shownCpu = cpuSeconds();
    const double idleS = settleIdle();
    const double afterCpu = cpuSeconds() - shownCpu;
    const qint64 peakKiB = peakKnown ? statusKiB("VmHWM") : -1;

    MapDocument &doc = w->doc();
    timer.restart();
    doc.selectAll();
    settle(counter, counter.events);
    const double selectMs = double(timer.nsecsElapsed()) * 1e-6;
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
    std::printf("values=%d star=%d open_s=%.3f open_cpu_s=%.3f after_cpu_s=%.3f idle_s=%.3f before_kib=%lld "
                "peak_kib=%lld end_kib=%lld select_ms=%.1f nudge_ms=%.1f run_end_ms=%.1f click_ms=%.1f\n",
                values, star ? 1 : 0, openS, openCpu, afterCpu, idleS, (long long)beforeKiB, (long long)peakKiB,
                (long long)endKiB, selectMs, median(nudges), median(ends), median(clicks));
    std::fflush(stdout);
    delete w;
    return 0;
}

struct Figures {
    int values = 0;
    bool star = false;
    double openS = 0, openCpu = 0, afterCpu = 0, idleS = 0, selectMs = 0, nudgeMs = 0, runEndMs = 0, clickMs = 0;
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
        else if (key == "star")
            f.star = value == "1";
        else if (key == "open_s")
            f.openS = value.toDouble();
        else if (key == "open_cpu_s")
            f.openCpu = value.toDouble();
        else if (key == "after_cpu_s")
            f.afterCpu = value.toDouble();
        else if (key == "idle_s")
            f.idleS = value.toDouble();
        else if (key == "before_kib")
            f.beforeKiB = value.toLongLong();
        else if (key == "peak_kib")
            f.peakKiB = value.toLongLong();
        else if (key == "select_ms")
            f.selectMs = value.toDouble();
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
    const QStringList args = QCoreApplication::arguments();
    for (const QString &arg : args)
        if (arg.startsWith(QLatin1String("--values=")))
            return runCase(arg.mid(9).toInt(), args.contains(QLatin1String("--star")));

    struct Case {
        int values;
        bool star;
    };
    QList<Figures> all;
    for (const Case c : {Case{100000, false}, Case{1000000, false}, Case{1000000, true}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList childArgs{QStringLiteral("--values=%1").arg(c.values)};
        if (c.star)
            childArgs << QStringLiteral("--star");
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        if (!child.waitForFinished(900000) || child.exitCode() != 0) {
            std::fprintf(stderr, "the run with %d values%s failed\n", c.values, c.star ? " (star)" : "");
            return 1;
        }
        Figures f;
        if (!parse(child.readAllStandardOutput(), f))
            return 1;
        all << f;
    }
    std::printf("%7s %9s %8s %8s %9s %8s %10s %9s %10s %9s %10s %9s\n", "shape", "values", "open_s", "cpu_s",
                "after_cpu", "idle_s", "peak_MiB", "bytes/val", "select_ms", "nudge_ms", "run_end_ms", "click_ms");
    for (const Figures &f : all)
        std::printf("%7s %9d %8.3f %8.3f %9.3f %8.3f %10.1f %9.0f %10.1f %9.1f %10.1f %9.1f\n",
                    f.star ? "star" : "traced", f.values, f.openS, f.openCpu, f.afterCpu, f.idleS,
                    double(f.peakKiB - f.beforeKiB) / 1024.0, f.bytesPerValue(), f.selectMs, f.nudgeMs, f.runEndMs,
                    f.clickMs);
    const Figures &small = all[0], &large = all[1], &star = all[2];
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
    std::printf("the star of 10^6 values: open in %.2f s with %.2f s of processor time, and %.2f s of it once on "
                "the screen; %.0f bytes per value; selected in %.1f ms; a nudge %.1f ms, the end of the run %.1f ms\n",
                star.openS, star.openCpu, star.afterCpu, star.bytesPerValue(), star.selectMs, star.nudgeMs,
                star.runEndMs);
    return 0;
}
