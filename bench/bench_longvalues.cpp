// Pages that hold one very long value, against pages of the same size
// without it: a picture written into the page as a data: address of 5 MB,
// which the program cannot fetch and so asks for in the file chooser (the
// chooser is Qt's real one, shown and painted, then answered with the
// picture); and maps whose area has a value of 8 MiB less 1 KiB: a text of
// one letter, a link of "a'" pieces (the other quote than the one around
// it) and a text of "b" and line ends.
//
// open: the page opened as the system hands it over, until the window is
// shown and painted (the chooser on the way for the data: page); compare:
// Save with the compare-code sheet shown with both codes, painted and
// answered Save (the map pages only). At the end the program prints both
// times of each step and their ratio, against a page of the same size
// without the value. The windows show the long value shortened, whatever
// it is made of, so what the ratio shows beyond 1 is the reading and
// writing of the value itself (the scan keeps it whole, where ordinary text
// is passed over), not its display; the chooser prints the longest title
// or prompt it was asked with (longest_prompt).

#include "benchdocuments.h"
#include "benchwindow.h"

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "files/comparecodewin.h"
#include "files/docdialog.h"
#include "inspector/attrwin.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

constexpr qsizetype kDataBytes = 5'000'000;
constexpr qsizetype kValueUnits = 8 * 1024 * 1024 - 1024;

QByteArray head()
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Map</title></head>\n<body>\n";
}

// A paragraph of ordinary text of about the given size.
QByteArray text(qsizetype size)
{
    QByteArray t = "<p>";
    for (int i = 0; t.size() < size; ++i)
        t += "Ein l\xc3\xa4ngerer Absatz, Satz " + QByteArray::number(i) + ". ";
    return t + "</p>\n";
}

QByteArray map(const QByteArray &alt, const QByteArray &href = "a.html")
{
    return "<map name=\"m\">\n<area shape=\"rect\" coords=\"10,10,100,100\" href=\"" + href + "\" alt=\"" + alt
           + "\">\n<area shape=\"circle\" coords=\"200,150,40\" href=\"b.html\" alt=\"B\">\n</map>\n";
}

// The picture written into the page: not one the program can fetch.
QByteArray dataPage()
{
    QByteArray png(kDataBytes / 4 * 3, 0);
    for (qsizetype i = 0; i < png.size(); ++i)
        png[i] = char(i * 131 + (i >> 8));
    return head() + "<img src=\"data:image/png;base64," + png.toBase64()
           + "\" width=\"400\" height=\"300\" usemap=\"#m\">\n" + map("A") + "</body></html>\n";
}

// The picture beside the page, and text of the data: address's size.
QByteArray picturePage(qsizetype size)
{
    QByteArray page = head() + "<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\">\n" + map("A");
    return page + text(size - page.size() - 16) + "</body></html>\n";
}

QByteArray mapPage(const QByteArray &map)
{
    return head() + "<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\">\n" + map
           + "</body></html>\n";
}

// A value of kValueUnits made of piece over and over.
QByteArray pieces(const QByteArray &piece)
{
    QByteArray value;
    value.reserve(kValueUnits);
    while (value.size() < kValueUnits)
        value += piece;
    return value;
}

// Qt's file chooser, built as the program builds it, shown until it is
// painted, then answered with the picture.
class ShownChooser : public seams::FileChooser {
public:
    QString answer;
    qsizetype longestText = 0;  // the longest title or prompt asked with
    QString openFile(const seams::FileRequest &r) override { return run(r, seams::FileAction::Open); }
    QString saveFile(const seams::FileRequest &r) override { return run(r, seams::FileAction::Save); }

private:
    QString run(const seams::FileRequest &r, seams::FileAction action)
    {
        longestText = std::max({longestText, r.title.size(), r.prompt.size()});
        const std::unique_ptr<QFileDialog> d = seams::makeFileDialog(r, action);
        benchwindow::PaintCounter paints;
        d->installEventFilter(&paints);
        d->show();
        QElapsedTimer waited;
        waited.start();
        while (paints.events == 0 && waited.elapsed() < 120000)
            QCoreApplication::processEvents();
        d->removeEventFilter(&paints);
        d->hide();
        return answer;
    }
};

enum Page { DataAddress, PictureBeside, LongValue, OrdinaryText, QuotesInLink, LineEndsInText };

// The application as the program has it, the pages and their picture.
struct Program {
    Program()
    {
        seams::setSystem(&system);
        seams::setFiles(&chooser);
        MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
        application.settings = std::make_unique<settingsClass>();
        application.settings->setDefaultSettings();
        application.settings->compareCode = false;
        application.settings->nameChangedWarning = false;
        application.settings->imgSizeWarning = false;
        QImage pic(400, 300, QImage::Format_RGB32);
        pic.fill(Qt::darkGreen);
        pic.save(dir.filePath(QStringLiteral("pic.png")), "PNG");
        chooser.answer = dir.filePath(QStringLiteral("pic.png"));
        const QByteArray data = dataPage();
        write(pathOf(DataAddress), data);
        write(pathOf(PictureBeside), picturePage(data.size()));
        const QByteArray value = mapPage(map(QByteArray(kValueUnits, 'v')));
        write(pathOf(LongValue), value);
        write(pathOf(QuotesInLink), mapPage(map("A", pieces("a'"))));
        write(pathOf(LineEndsInText), mapPage(map(pieces("b\n"))));
        QByteArray ordinary = head() + "<img src=\"pic.png\" width=\"400\" height=\"300\" usemap=\"#m\">\n" + map("A");
        ordinary += text(value.size() - ordinary.size() - 16) + "</body></html>\n";
        write(pathOf(OrdinaryText), ordinary);
    }
    ~Program()
    {
        closeAll();
        delete application.attributes.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seams::setFiles(nullptr);
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QString pathOf(int page) const
    {
        static const char *const names[] = {"data.html",     "beside.html", "long.html",
                                            "ordinary.html", "quotes.html", "lines.html"};
        return dir.filePath(QString::fromLatin1(names[page]));
    }

    mainWin *open(const QString &path) { return openDocument(application, path); }
    void closeAll() { closeAllDocuments(application); }

    BenchSystem system{QSize(2560, 1440)};
    ShownChooser chooser;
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
    state.counters["longest_prompt"] = double(p.chooser.longestText);
}
BENCHMARK(BM_Open)
    ->Arg(DataAddress)
    ->Arg(PictureBeside)
    ->Arg(LongValue)
    ->Arg(OrdinaryText)
    ->ArgName("page")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

// Save with the compare-code sheet shown, both codes in it, painted and
// answered Save.
void BM_SaveCompared(benchmark::State &state)
{
    Program &p = program();
    p.closeAll();
    mainWin *w = p.open(p.pathOf(int(state.range(0))));
    if (!w) {
        state.SkipWithError("the page did not open");
        return;
    }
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
        while (paints.events == 0 && waited.elapsed() < 120000)
            QCoreApplication::processEvents();
        compare->newCode->viewport()->removeEventFilter(&paints);
        compare->saveBtn->click();
    });
    bool right = true;
    for (auto _ : state) {
        state.PauseTiming();
        mainWin::menus().dispatch(QStringLiteral("EditSelectAll"));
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
BENCHMARK(BM_SaveCompared)
    ->Arg(LongValue)
    ->Arg(QuotesInLink)
    ->Arg(LineEndsInText)
    ->Arg(OrdinaryText)
    ->ArgName("page")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace

int main(int argc, char **argv)
{
    useQuietOffscreen();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    const struct {
        const char *step;
        int page, peer;
        const char *what;
    } pairs[] = {
        {"BM_Open", DataAddress, PictureBeside, "open, a data: address of 5 MB"},
        {"BM_Open", LongValue, OrdinaryText, "open, a value of 8 MiB"},
        {"BM_SaveCompared", LongValue, OrdinaryText, "compare sheet, a value of 8 MiB"},
        {"BM_SaveCompared", QuotesInLink, OrdinaryText, "compare sheet, a link of a' pieces"},
        {"BM_SaveCompared", LineEndsInText, OrdinaryText, "compare sheet, a text of b and line ends"},
    };
    for (const auto &c : pairs) {
        const auto arg = [](int page) { return "page:" + std::to_string(page); };
        const auto a = reporter.seconds.find(std::string(c.step) + '/' + arg(c.page));
        const auto b = reporter.seconds.find(std::string(c.step) + '/' + arg(c.peer));
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0)
            continue;
        std::printf("%-42s %9.1f ms, same size without it: %9.1f ms, ratio %5.2f\n", c.what, a->second * 1e3,
                    b->second * 1e3, a->second / b->second);
    }
    g_program.reset();
    return 0;
}
