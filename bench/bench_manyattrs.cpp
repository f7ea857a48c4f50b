// One area with very many attributes, against the same bytes in ordinary
// areas: a page whose one AREA holds 40,000 distinct attribute names
// (a0="0" a1="1" ..., about 580 KB), and a page of the same size whose
// areas hold a shape, coordinates, a link and an alternate text each.
//
// Each step runs as the program runs it, in a shown document window with
// its palette: open: the page opened as the system hands it over, until
// the window is shown and painted; select: Select All, the palette filled
// and painted; nudge: one arrow key with its undo step, then the end of
// the run; save: Save of the nudged map into the page. Budget: each step
// of the many-attribute page within a few times (say 5) the ordinary
// page's. At the end the program prints both times of each step and their
// ratio, and the time one page of 200,000 names takes to open (about
// 3.2 MB; --many_open_200k=0 leaves it out).

#include "benchdocuments.h"
#include "benchwindow.h"

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "files/comparecodewin.h"
#include "files/docdialog.h"
#include "inspector/attrwin.h"
#include "model/paletteedit.h"
#include "platform/menumodel.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using benchwindow::BenchSystem;
using benchwindow::RatioReporter;
using benchwindow::timeOpening;
using benchwindow::useQuietOffscreen;
using benchwindow::closeAllDocuments;
using benchwindow::openDocument;

constexpr int kManyNames = 40000;
constexpr int kLargeNames = 200000;

QByteArray pageHead()
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Map</title></head>\n<body>\n"
           "<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\">\n<map name=\"m\">\n";
}

QByteArray pageTail()
{
    return "</map>\n</body></html>\n";
}

// One area of names distinct attribute names besides its shape, coordinates and link.
QByteArray manyNamesPage(int names)
{
    QByteArray page = pageHead();
    page += "<area shape=\"rect\" coords=\"10,10,100,100\" href=\"a.html\"";
    for (int i = 0; i < names; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += " a" + n + "=\"" + n + '"';
    }
    page += ">\n" + pageTail();
    return page;
}

// Ordinary areas up to the given size.
QByteArray ordinaryPage(qsizetype size)
{
    QByteArray page = pageHead();
    const QByteArray tail = pageTail();
    for (int i = 0; page.size() + tail.size() < size; ++i) {
        const int x = (i * 37) % 360, y = (i * 53) % 260;
        page += "<area shape=\"rect\" coords=\"" + QByteArray::number(x) + ',' + QByteArray::number(y) + ','
                + QByteArray::number(x + 30) + ',' + QByteArray::number(y + 30) + "\" href=\"p"
                + QByteArray::number(i) + ".html\" alt=\"Area " + QByteArray::number(i) + "\">\n";
    }
    return page + tail;
}

// The application as the program has it, the pages and their picture.
struct Program {
    Program()
    {
        seams::setSystem(&system);
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application.settings = std::make_unique<settingsClass>();
        application.settings->setDefaultSettings();
        // No dialog may come up in the middle of a save.
        application.settings->compareCode = false;
        application.settings->nameChangedWarning = false;
        QImage pic(400, 300, QImage::Format_RGB32);
        pic.fill(Qt::darkGreen);
        pic.save(dir.filePath(QStringLiteral("pic.png")), "PNG");
        const QByteArray many = manyNamesPage(kManyNames);
        write(manyPath(), many);
        write(ordinaryPath(), ordinaryPage(many.size()));
    }
    ~Program()
    {
        closeAll();
        delete application.attributes.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QString manyPath() const { return dir.filePath(QStringLiteral("many.html")); }
    QString ordinaryPath() const { return dir.filePath(QStringLiteral("ordinary.html")); }
    QString largePath()
    {
        const QString path = dir.filePath(QStringLiteral("large.html"));
        if (!QFile::exists(path))
            write(path, manyNamesPage(kLargeNames));
        return path;
    }
    QString pathOf(int page) { return page == 0 ? ordinaryPath() : manyPath(); }

    mainWin *open(const QString &path) { return openDocument(application, path); }
    void closeAll() { closeAllDocuments(application); }

    BenchSystem system{QSize(2560, 1440)};
    App application;
    QTemporaryDir dir;
};

std::unique_ptr<Program> g_program;

Program &program()
{
    if (!g_program)
        g_program = std::make_unique<Program>();
    return *g_program;
}

void BM_Open(benchmark::State &state)
{
    Program &p = program();
    const QString path = p.pathOf(int(state.range(0)));
    timeOpening(state, p.application, path);
}
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A window of the page, open while the benchmark runs.
mainWin *openWindow(benchmark::State &state, Program &p)
{
    p.closeAll();
    mainWin *w = p.open(p.pathOf(int(state.range(0))));
    if (!w)
        state.SkipWithError("the page did not open");
    return w;
}

void selectAll(mainWin *w)
{
    mainWin::menus().dispatch(QStringLiteral("EditSelectAll"));
    QCoreApplication::processEvents();
    Q_UNUSED(w);
}

// The first area selected and shown in the palette.
void selectFirst(mainWin *w)
{
    w->doc().selectedItems = {0};
    w->doc().announce(MapDocument::Change::Selection);
    QCoreApplication::processEvents();
}

void BM_Select(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        w->doc().selectedItems.clear();
        w->doc().announce(MapDocument::Change::Selection);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        selectAll(w);
    }
    state.counters["selected"] = double(w->doc().selectedItems.size());
    p.closeAll();
}
BENCHMARK(BM_Select)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_Nudge(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectAll(w);
    bool right = true;
    for (auto _ : state) {
        QTest::keyClick(w, right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        w->moveTimer_Action();
        QCoreApplication::processEvents();
    }
    p.closeAll();
}
BENCHMARK(BM_Nudge)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_Save(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectAll(w);
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClick(w, right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        w->moveTimer_Action();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        mainWin::menus().dispatch(QStringLiteral("FileSave"));
        QCoreApplication::processEvents();
        if (w->doc().winModified) {
            state.SkipWithError("the page was not saved");
            break;
        }
    }
    p.closeAll();
}
BENCHMARK(BM_Save)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The steps that follow have no budget of their own; they show what the
// palette and the code cost with one area of many attributes.

// One key typed into the first row's field (the link) of the palette
// showing the first area, timed to the end of the field's repaint: a
// letter and Backspace by turns.
void BM_Type(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectFirst(w);
    attrWin *palette = p.application.attributes;
    attrTxt *field = palette ? palette->txt[1] : nullptr;
    if (!field || field->isHidden()) {
        state.SkipWithError("no field in the first row");
        return;
    }
    QApplication::setActiveWindow(palette);
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    field->end(false);
    benchwindow::PaintCounter paints;
    field->installEventFilter(&paints);
    bool typed = false;
    for (auto _ : state) {
        const qint64 before = paints.events;
        QTest::keyClick(field, typed ? Qt::Key_Backspace : Qt::Key_A);
        typed = !typed;
        QElapsedTimer waited;
        waited.start();
        while (paints.events == before && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
    }
    field->removeEventFilter(&paints);
    field->clearFocus();
    p.closeAll();
}
BENCHMARK(BM_Type)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// A palette row dragged below the next one and back, by turns: the undo
// step and the shown records put into the rows' order.
void BM_Arrange(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectFirst(w);
    attrWin *palette = p.application.attributes;
    QStringList rows = palette->rowOrder();
    if (rows.size() < 3) {
        state.SkipWithError("too few rows");
        return;
    }
    for (auto _ : state) {
        rows.swapItemsAt(1, 2);
        paletteedit::arrangeAttributes(w->doc(), palette->targets, rows, true);
        QCoreApplication::processEvents();
    }
    p.closeAll();
}
BENCHMARK(BM_Arrange)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Undo of a nudge and its redo, by turns, with every area selected.
void BM_Undo(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectAll(w);
    QTest::keyClick(w, Qt::Key_Right);
    w->moveTimer_Action();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        mainWin::menus().dispatch(QStringLiteral("EditUndo"));
        QCoreApplication::processEvents();
    }
    p.closeAll();
}
BENCHMARK(BM_Undo)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Copy Code, with the attribute names written in upper case.
void BM_CopyCode(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    const bool upper = p.application.settings->caseAttrsUppercase;
    p.application.settings->caseAttrsUppercase = true;
    for (auto _ : state) {
        mainWin::menus().dispatch(QStringLiteral("FileCopycode"));
        QCoreApplication::processEvents();
    }
    p.application.settings->caseAttrsUppercase = upper;
    p.closeAll();
}
BENCHMARK(BM_CopyCode)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Save as the program does it by default: the dialog that compares the
// old code with the new comes up, here with both codes shown, is painted
// and answered Save.
void BM_SaveCompared(benchmark::State &state)
{
    Program &p = program();
    mainWin *w = openWindow(state, p);
    if (!w)
        return;
    selectAll(w);
    settingsClass &settings = *p.application.settings;
    settings.compareCode = true;
    settings.compareCodeShowCode = true;
    bool asked = false;
    const documentDialog::Runner before = documentDialog::setRunner([&](QDialog &dialog) {
        auto *compare = qobject_cast<compareCodeWin *>(&dialog);
        if (!compare) {
            dialog.reject();
            return;
        }
        asked = true;
        benchwindow::PaintCounter paints;
        compare->newCode->viewport()->installEventFilter(&paints);
        compare->show();
        QElapsedTimer waited;
        waited.start();
        while (paints.events == 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents();
        compare->newCode->viewport()->removeEventFilter(&paints);
        compare->saveBtn->click();
    });
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClick(w, right ? Qt::Key_Right : Qt::Key_Left);
        right = !right;
        w->moveTimer_Action();
        QCoreApplication::processEvents();
        asked = false;
        state.ResumeTiming();
        mainWin::menus().dispatch(QStringLiteral("FileSave"));
        QCoreApplication::processEvents();
        if (!asked || w->doc().winModified) {
            state.SkipWithError("the page was not saved after the comparison");
            break;
        }
    }
    documentDialog::setRunner(before);
    settings.compareCode = false;
    settings.compareCodeShowCode = false;
    p.closeAll();
}
BENCHMARK(BM_SaveCompared)->Arg(0)->Arg(1)->ArgName("many")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    useQuietOffscreen();
    QApplication app(argc, argv);
    bool large = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--many_open_200k=0") == 0) {
            large = false;
            for (int j = i; j < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    struct Step {
        const char *name;
        bool budgeted;
    };
    const Step steps[] = {{"BM_Open", true}, {"BM_Select", true}, {"BM_Nudge", true}, {"BM_Save", true},
                          {"BM_SaveCompared", false}, {"BM_Type", false}, {"BM_Arrange", false},
                          {"BM_Undo", false}, {"BM_CopyCode", false}};
    for (const auto &[step, budgeted] : steps) {
        const std::string base = std::string(step);
        const auto plain = reporter.seconds.find(base + "/many:0");
        const auto many = reporter.seconds.find(base + "/many:1");
        if (plain == reporter.seconds.end() || many == reporter.seconds.end() || plain->second <= 0)
            continue;
        const double ratio = many->second / plain->second;
        std::printf("%-12s ordinary: %9.2f ms, many: %9.2f ms, ratio many / ordinary: %6.2f%s\n", step + 3,
                    plain->second * 1e3, many->second * 1e3, ratio,
                    budgeted ? (ratio <= 5.0 ? " (budget 5.00: met)" : " (budget 5.00: MISSED)") : "");
    }
    if (large) {
        Program &p = program();
        p.closeAll();
        const QString path = p.largePath();
        QElapsedTimer t;
        t.start();
        mainWin *w = p.open(path);
        const qint64 ms = t.elapsed();
        std::printf("opening one area of %d names (%.1f MB): %s in %lld ms\n", kLargeNames,
                    double(QFile(path).size()) / 1e6, w ? "opened" : "FAILED", static_cast<long long>(ms));
    }
    g_program.reset();
    return 0;
}
