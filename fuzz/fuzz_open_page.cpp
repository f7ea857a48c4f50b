// A page of arbitrary bytes opened in a document window as File > Open Map
// opens it, beside a small picture of the target's own: the window's canvas
// painted offscreen at several zooms with every area selected, nudged and
// undone, and the map saved back into the page, which goes through the
// atomic writer. Dialogs answer Cancel, alerts their default button, a
// file chooser the small picture (or nothing, when asked where to save).

#include "app/app.h"
#include "app/menubar.h"
#include "document/mainwin.h"
#include "files/docdialog.h"
#include "model/keyboard.h"
#include "model/mapdocument.h"
#include "platform/guardedapplication.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "platform/windowregister.h"
#include "settings/settingsclass.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Pages larger than this are not tried: the work of a run stays bounded.
constexpr size_t kMaxPage = 64 * 1024;

class Alerts : public seams::Alerts {
public:
    int show(const seams::Alert &a) override { return a.defaultButton; }
};

class Files : public seams::FileChooser {
public:
    QString picture;
    QString openFile(const seams::FileRequest &) override { return picture; }
    QString saveFile(const seams::FileRequest &) override { return QString(); }
};

struct Fixture {
    QTemporaryDir dir;
    QString page;
    Alerts alerts;
    Files files;
    std::unique_ptr<App> app;
};

Fixture *fixture = nullptr;

void setZoom(mainWin *w, int zoom)
{
    w->zoomVal->setText(QString::number(zoom) + u'%');
    w->setZoom();
}

void paint(mainWin *w)
{
    (void)w->grab();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on every window would drown the
    // fuzzer's own report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Lives as long as the process, as the program's own does.
    new GuardedApplication(*argc, *argv);
    fixture = new Fixture;
    const QString picture = fixture->dir.filePath(QStringLiteral("pic.png"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(40, 120, 200));
    if (!fixture->dir.isValid() || !img.save(picture, "PNG"))
        abort();
    // The fixture lives until the end, but its folder goes when the run
    // ends at its time or number of runs.
    std::atexit([] { fixture->dir.remove(); });
    fixture->files.picture = picture;
    fixture->page = fixture->dir.filePath(QStringLiteral("page.html"));
    seams::setAlerts(&fixture->alerts);
    seams::setFiles(&fixture->files);
    documentDialog::setRunner([](QDialog &dialog) { dialog.reject(); });

    MenuModel::setApplicationMenuBar(&defaultMenubar::instance());
    fixture->app = std::make_unique<App>();
    fixture->app->settings = std::make_unique<settingsClass>();
    settingsClass &s = *fixture->app->settings;
    s.setDefaultSettings();
    s.compareCode = false;
    s.imgSizeWarning = false;
    s.nameChangedWarning = false;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > kMaxPage)
        return 0;
    {
        QFile f(fixture->page);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            abort();
    }
    App &app = *fixture->app;
    const QList<QWidget *> before = WindowRegister::instance().windows(WindowRegister::Kind::Document);
    app.Event_OpenDocument(fixture->page);
    mainWin *w = nullptr;
    for (QWidget *widget : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        if (auto *m = qobject_cast<mainWin *>(widget); m && !before.contains(widget) && !m->hasClosed())
            w = m;
    if (w) {
        MapDocument &doc = w->doc();
        paint(w);
        w->EditSelectAll_Action();
        doc.nudge(keyboard::Right, false);
        doc.nudge(keyboard::Down, true);
        paint(w);
        w->moveTimer_Action();
        w->ObjectShowObjectOrder_Action();
        for (int zoom : {999, 10, 100}) {
            setZoom(w, zoom);
            paint(w);
        }
        w->FileSave_Action();
        w->EditUndo_Action();
        paint(w);
        doc.setModified(false);
        w->close();
    }
    // Closed windows go, and with them what they held.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
