#include "app.h"

#include "app/hmenu.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"
#include "document/mainwin.h"
#include "files/filealerts.h"
#include "files/reviewchangeswin.h"
#include "info/aboutwin.h"
#include "inspector/attrwin.h"
#include "info/oldoswin.h"
#include "info/tipswin.h"
#include "info/updatecheck.h"
#include "info/welcomewin.h"
#include "mapcode/relpath.h"
#include "model/mapdocument.h"
#include "platform/filetypes.h"
#include "platform/guardedapplication.h"
#include "platform/menumodel.h"
#include "platform/modalfocus.h"
#include "platform/quitsignals.h"
#include "platform/seams.h"
#include "platform/windowregister.h"
#include "preferences/settingswin.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace {
App *g_app = nullptr;

// Alerts while the program ends without asking: their text goes to the
// error output, and they answer as dismissed.
class UnattendedAlerts : public seams::Alerts {
public:
    int show(const seams::Alert &alert) override
    {
        std::fprintf(stderr, "%s\n", alert.text.toLocal8Bit().constData());
        return alert.cancelButton;
    }
};
} // namespace

App &app()
{
    Q_ASSERT(g_app);
    return *g_app;
}

App::App()
{
    g_app = this;
    // Alerts, notices and sheets take the keys as they open, whatever
    // window the window manager activates meanwhile.
    modalfocus::install();
    GuardedApplication::setErrorHandler([this](std::exception_ptr error) { return Event_UnhandledException(error); });
}

App::~App()
{
    if (m_appWindow)
        delete m_appWindow.data();
    if (g_app == this) {
        g_app = nullptr;
        GuardedApplication::setErrorHandler(nullptr);
    }
}

void App::InitFileTypes()
{
    filetypes::initialize();
}

void App::ApplicationAddMenuHandlers(MenuModel &bar)
{
    bar.addApplicationHandler(QStringLiteral("FileOpenMap"), std::function<bool()>([this] { return FileOpenMap_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("FileNewMapfromGraphic"), std::function<bool()>([this] { return FileNewMapfromGraphic_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("FileQuit"), std::function<bool()>([this] { return FileQuit_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("FilePreferences"), std::function<bool()>([this] { return FilePreferences_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("AppleAboutzentar"), std::function<bool()>([this] { return AppleAboutzentar_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("FileCheckforUpdates"), std::function<bool()>([this] { return FileCheckforUpdates_Action(); }), this);
    bar.addApplicationHandler(QStringLiteral("WindowTips"), std::function<bool()>([this] { return WindowTips_Action(); }), this);
    // When no handler stops the quit, the Quit item's own action ends it.
    bar.setQuitAction([guard = QPointer<App>(this)] {
        if (guard)
            guard->closeWindowsAndQuit();
        else
            QCoreApplication::quit();
    });
    // About, Preferences, Check for Updates and Tips are attached with the
    // windows they show. An item without a handler is disabled by the enable
    // pass, so none of them sits in the menu doing nothing meanwhile.
    bar.setApplicationEnabler([this] { Event_EnableMenuItems(); }, this);
}

void App::start(const QStringList &documents)
{
    QTimer::singleShot(0, this, [this, documents] {
        Event_Open();
        if (m_oldSystem)
            return;
        for (const QString &d : documents)
            Event_OpenDocument(d);
    });
}

void App::Event_Open()
{
    // The system version is binary-coded decimal; below 10.2 only the notice shows.
    const int32_t version = seams::system().systemVersion();
    if (version < kLowestSystemVersion) {
        m_oldSystem = true;
        oldOSWinInstance()->show();
        return;
    }

    isCheckingUpdate = false;
    attributes = nullptr;
    inWork = false;
    numOfNews = 0;

    MenuModel &bar = MenuModel::applicationMenuBar() ? *MenuModel::applicationMenuBar()
                                                     : static_cast<MenuModel &>(defaultMenubar::instance());
    // The small window that carries the menu bar while no document is
    // visible; it comes first so that the welcome window opens in front of it.
    m_appWindow = new ApplicationMenuWindow(bar);
    m_appWindow->refresh();

    settings = std::make_unique<settingsClass>();
    settings->showOrderMark = [] {
        MenuItem *i = ObjectShowObjectOrder();
        return i && i->checked();
    };
    settings->setShowOrderMark = [](bool on) {
        if (MenuItem *i = ObjectShowObjectOrder())
            i->setChecked(on);
    };
    settings->onFirstStart = [] { welcomeWinInstance()->show(); };
    settings->readSettings();

    HMenu = std::make_unique<::HMenu>();

    // Silent unless the server has news; the start-up does not wait for it.
    if (settings->checkForUpdatesAtStartup) {
        auto *check = new checkForUpdate(*this);
        check->ShowAnyway = false;
        check->Run();
    }

    initMenus(bar);

    // The theme's focus brush is not available here: the highlight colour serves.
    focusHiliteColor = QGuiApplication::palette().color(QPalette::Highlight);

    bar.enableMenuItems();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            Event_Activate();
        else
            Event_Deactivate();
    });
}

void App::Event_Activate()
{
    if (m_leftSincePreview)
        deletePreviews();
}

void App::Event_Deactivate()
{
    if (!m_previews.isEmpty())
        m_leftSincePreview = true;
}

void App::previewSent(const QString &file, std::shared_ptr<const atomicfile::HeldFile> written)
{
    previewFile = file;
    // A new preview of the same name replaced the last one.
    const auto same = [&file](const Preview &p) { return p.file == file; };
    m_previews.removeIf(same);
    m_previews.append(Preview{file, std::move(written)});
    m_leftSincePreview = false;
}

void App::previewNotShown(const atomicfile::HeldFile &written)
{
    const auto it = std::find_if(m_previews.cbegin(), m_previews.cend(),
                                 [&written](const Preview &p) { return p.written.get() == &written; });
    if (it == m_previews.cend())
        return;
    const Preview page = *it;
    m_previews.erase(it);
    page.written->removeIfSame();
}

void App::documentOpened(const MapDocument &doc)
{
    // The document's page as it was when the document read it, and its
    // picture: the same file as a preview page only while that is still
    // the very file written, whatever path led the document to it.
    const atomicfile::Stamp page = doc.page.pageStamp;
    const atomicfile::Stamp picture = atomicfile::stampOf(doc.graphicSrc);
    m_previews.removeIf([&](const Preview &p) {
        const atomicfile::Stamp &written = p.written->stamp();
        return (page.exists && page == written) || (picture.exists && picture == written);
    });
}

void App::deletePreviews()
{
    // previewFile keeps naming the last one.
    // Only the pages written: a link or another file that has taken a
    // page's name since stays, and so does the file a link names.
    for (const Preview &p : std::as_const(m_previews))
        p.written->removeIfSame();
    m_previews.clear();
    m_leftSincePreview = false;
}

void App::Event_Close()
{
    deletePreviews();
    if (settings)
        settings->writeSettings();
}

App::DocumentKind App::documentKindFor(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString ext = name.section(u'.', -1).toLower();
    if (ext == u"htm" || ext == u"html")
        return DocumentKind::Page;
    static const QStringList pictures = {"jpg", "jpeg", "jpe", "jfif", "png", "gif"};
    if (pictures.contains(ext))
        return DocumentKind::Picture;
    return DocumentKind::None;
}

void App::Event_OpenDocument(const QString &path)
{
    // A path that names no file the program could read (a folder, a file
    // that is not there or may not be read) is named in the alert that the
    // Open command gives for it, whatever its extension: otherwise a path
    // mistyped on the command line would go without a word.
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        seams::alert(fileAlerts::cantOpen(info.absoluteFilePath()), seams::AlertIcon::Note, nullptr);
        return;
    }
    switch (documentKindFor(path)) {
    case DocumentKind::None:
        return;
    case DocumentKind::Page: {
        // The window shows itself, or closes itself when the opening fails.
        auto *w = new mainWin();
        inWork = true;
        w->openFromCode(QFileInfo(path).absoluteFilePath());
        inWork = false;
        return;
    }
    case DocumentKind::Picture: {
        auto *w = new mainWin();
        inWork = true;
        w->doc().graphicSrc = QFileInfo(path).absoluteFilePath();
        if (w->openImage(nullptr))
            w->finalOpen();
        inWork = false;
        return;
    }
    }
}

void App::Event_EnableMenuItems()
{
    if (MenuItem *i = FileCheckforUpdates())
        i->setEnabled(!isCheckingUpdate);
    // A hidden document window still counts.
    if (WindowRegister::instance().windows(WindowRegister::Kind::Document).isEmpty()) {
        for (MenuItem *i : {EditMenu(), ObjectMenu(), FileImport(), FileExport(), mapsMenu()})
            if (i)
                i->setEnabled(false);
    }
}

bool App::FileOpenMap_Action()
{
    auto *w = new mainWin();
    inWork = true;
    w->openFromCode(QString());
    inWork = false;
    return false;
}
bool App::AppleAboutzentar_Action()
{
    aboutWin *w = aboutWinInstance();
    w->show();
    w->raise();
    w->activateWindow();
    return false;
}
bool App::FileNewMapfromGraphic_Action()
{
    auto *w = new mainWin();
    inWork = true;
    if (w->openImage(nullptr)) {
        w->finalOpen();
        w->doc().setModified(true);
    }
    inWork = false;
    return false;
}
bool App::FilePreferences_Action()
{
    // A new window at every use; it stores into the settings on Save.
    if (settings)
        (new settingsWin(*settings))->Show();
    return false;
}
bool App::FileCheckforUpdates_Action()
{
    // Whatever the answer, the result window shows it.
    auto *check = new checkForUpdate(*this);
    check->ShowAnyway = true;
    check->Run();
    return false;
}
bool App::WindowTips_Action()
{
    tipsWin *w = tipsWinInstance();
    w->show();
    w->raise();
    w->activateWindow();
    return false;
}

bool App::FileQuit_Action()
{
    // Only visible documents with unsaved changes are asked about.
    int count = 0;
    QPointer<mainWin> last;
    if (MenuItem *maps = mapsMenu()) {
        for (int i = 0; i < maps->count(); ++i) {
            auto *w = qobject_cast<mainWin *>(mapsMenuItem::windowOf(maps->child(i)));
            if (w && w->isVisible() && w->doc().winModified) {
                ++count;
                last = w;
            }
        }
    }
    abortQuit = false;
    isQuitting = true;
    if (count == 1) {
        // Its cancel-close asks, and sets abortQuit when the answer keeps it.
        last->close();
    } else if (count > 1) {
        rwIsOpen = true;
        reviewChangesWin review(count);
        // Returns once the dialog has closed; each of its buttons clears
        // rwIsOpen. A dialog that went without an answer abandons the quit.
        review.ShowModal();
        if (rwIsOpen) {
            rwIsOpen = false;
            abortQuit = true;
        }
    }
    isQuitting = false;
    return abortQuit;
}

bool App::closeWindowsAndQuit()
{
    // Taken before any window closes: front to back, hidden ones included.
    // Those hidden by Discard Changes, and those without changes, close
    // without a question.
    QList<QPointer<QWidget>> documents;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        documents << w;
    for (const QPointer<QWidget> &w : documents) {
        if (!w)
            continue;
        // A document whose save question is still open (its window was
        // closed before the quit began) answers the close as done without
        // having closed: it stops the quit all the same.
        const auto *d = qobject_cast<mainWin *>(w.data());
        if (!w->close() || (w && d && !d->hasClosed())) {
            abortQuit = true;
            return false;
        }
    }
    // Qt's quit event that follows is this command's own.
    m_quitCommandEnding = true;
    QCoreApplication::quit();
    m_quitCommandEnding = false;
    return true;
}

void App::quitWithoutAsking()
{
    if (m_quitWithoutAsking)
        return;
    m_quitWithoutAsking = true;
    UnattendedAlerts unattended;
    seams::Alerts *alerts = seams::setAlerts(&unattended);
    // Front to back, hidden ones included. A document window closes
    // without its question while inWork is set, as the hidden ones do
    // when a close is cancelled.
    QList<QPointer<QWidget>> documents;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document))
        documents << w;
    const bool wasInWork = inWork;
    inWork = true;
    for (const QPointer<QWidget> &w : documents)
        if (w)
            w->close();
    inWork = wasInWork;
    Event_Close();
    seams::setAlerts(alerts);
    QCoreApplication::exit(0);
}

void App::watchProgramEnd()
{
    if (m_quitSignals)
        return;
    m_quitSignals = new QuitSignals(this);
    connect(m_quitSignals, &QuitSignals::received, this, [this] { quitWithoutAsking(); });
    // No event loop runs after this one: the quit is done before it returns.
    connect(m_quitSignals, &QuitSignals::displayLost, this, [this] { quitWithoutAsking(); }, Qt::DirectConnection);
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_quitWithoutAsking)
            Event_Close();
    });
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    // On X11 the session manager's end of the session reaches the program
    // as Qt's quit event, which would close every window the way the Quit
    // command does, asking about unsaved changes.
    if (event->type() == QEvent::Quit && watched == qApp && !m_quitCommandEnding) {
        quitWithoutAsking();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool App::Event_UnhandledException(std::exception_ptr error)
{
    seams::Alert a;
    a.text = unhandledErrorText(error);
    a.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    a.defaultButton = 0;
    // Escape and the close box keep the program running.
    a.cancelButton = 1;
    a.icon = seams::AlertIcon::Caution;
    return seams::alerts().show(a) != 0;
}

QString App::unhandledErrorText(std::exception_ptr error)
{
    // The kinds of run-time error the message names, most telling first.
    // Calling an empty function or an expired weak pointer is this
    // program's nil object; a text that cannot be read as what was asked
    // for (a number, a pattern) is an unsupported format.
    const char *kind = "an unknown";
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::bad_function_call &) {
        kind = "A nil object";
    } catch (const std::bad_weak_ptr &) {
        kind = "A nil object";
    } catch (const std::out_of_range &) {
        kind = "An out of bounds";
    } catch (const std::bad_alloc &) {
        kind = "An out of memory";
    } catch (const std::bad_cast &) {
        kind = "A type mismatch";
    } catch (const std::bad_variant_access &) {
        kind = "A type mismatch";
    } catch (const std::invalid_argument &) {
        kind = "An unsupported format";
    } catch (const std::regex_error &) {
        kind = "An unsupported format";
    } catch (...) {
    }
    // Always English: the message must not depend on anything that may
    // have failed.
    return QStringLiteral("Unhandled error.\n\n") + QLatin1String(kind)
           + QStringLiteral(" error occured.\nQuit the application and discard changes?");
}

QString App::getRelPath(const QString &target, const QString &base)
{
    return ::getRelPath(target, base);
}
