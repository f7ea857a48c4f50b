#pragma once
// What the benchmarks that open pages in real windows share: the offscreen
// platform without its notices, opening a page as the system hands it over
// and closing every map window again, the time of opening a page, and a
// reporter that keeps each run's time for the ratios printed at the end.

#include "app/app.h"
#include "document/mainwin.h"
#include "platform/windowregister.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace benchwindow {

// Has Qt use the offscreen platform, and keeps the notices it gives at every
// window shown of what it cannot do off the console. Called before the
// QApplication is made.
inline void useQuietOffscreen()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static const QtMessageHandler earlier = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(QLatin1String("This plugin does not support")))
                earlier(type, context, message);
        });
}

// Opens the page as the system hands it over; returns the window shown and
// painted, or null when none opened.
inline mainWin *openDocument(App &application, const QString &path)
{
    const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
    application.Event_OpenDocument(path);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mainWin *opened = nullptr;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (!before.contains(w))
            if (auto *m = qobject_cast<mainWin *>(w); m && !m->hasClosed())
                opened = m;
    QCoreApplication::processEvents();
    return opened;
}

// Closes every map window, asking nothing.
inline void closeAllDocuments(App &application)
{
    application.inWork = true;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    application.inWork = false;
}

// Times opening the page at path to its first window; the windows are
// closed between the iterations, off the clock.
inline void timeOpening(benchmark::State &state, App &application, const QString &path)
{
    for (auto _ : state) {
        mainWin *w = openDocument(application, path);
        state.PauseTiming();
        if (!w) {
            state.SkipWithError("the page did not open");
            break;
        }
        closeAllDocuments(application);
        state.ResumeTiming();
    }
}

// The console reporter, keeping the real time per iteration of each
// benchmark run, by "function/arguments".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
                seconds[r.run_name.function_name + '/' + r.run_name.args] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace benchwindow
