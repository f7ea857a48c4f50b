#pragma once
// The application object: start-up, the application's own menu commands,
// the files handed to the program, and shut-down. There is one, reached
// through app().

#include "platform/atomicfile.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

class attrWin;
class mainWin;
class HMenu;
class MapDocument;
class MenuModel;
class ApplicationMenuWindow;
class QuitSignals;
class settingsClass;
class QWidget;

class App : public QObject {
    Q_OBJECT
public:
    App();
    ~App() override;

    // Properties.
    QPointer<attrWin> attributes;        // the attributes palette while it is open
    bool inWork = false;                 // a document is being opened
    mainWin *activeMainWin = nullptr;
    int numOfNews = 0;                   // maps made from pictures so far
    std::unique_ptr<settingsClass> settings;
    bool isCheckingUpdate = false;
    QColor focusHiliteColor = QColor(0, 0, 0);
    QString previewFile;                 // the preview page handed to the browser last, if any
    bool abortQuit = false;
    bool rwIsOpen = false;
    bool isQuitting = false;
    std::unique_ptr<::HMenu> HMenu;

    // Events.
    void Event_Open();
    void Event_Activate();
    // The program has lost activation: the user went to another program.
    void Event_Deactivate();
    void Event_Close();
    void Event_OpenDocument(const QString &path);
    void Event_EnableMenuItems();
    // A run-time error that no handler caught: asks whether to quit at
    // once, discarding changes. True when the program goes on.
    bool Event_UnhandledException(std::exception_ptr error);

    // Application menu commands; each answers whether it handled the command.
    bool FileOpenMap_Action();
    bool AppleAboutzentar_Action();
    bool FileNewMapfromGraphic_Action();
    bool FilePreferences_Action();
    bool FileCheckforUpdates_Action();
    bool WindowTips_Action();
    // Asks about the unsaved documents; true when the quit is abandoned.
    bool FileQuit_Action();

    // The attributes palette beside its document (app_palette.cpp).
    // One measure of a window's outer bounds (see docking::winRect).
    static int winRect(const QWidget *w, const QString &which);
    // Places the palette on side of document window w (a side other than
    // "right" and "bottom" leaves it where it is) and binds it to w.
    void placeAttrWin(mainWin *w, const QString &side);
    // After the user moved or resized the palette: docks it to w when it
    // was dropped near one of w's docking places, else leaves it free.
    void moveAttrWin(mainWin *w);

    // The relative "/" path from the page base to the file target.
    static QString getRelPath(const QString &target, const QString &base);
    // Whether v is among values.
    template <typename Container>
    static bool isInArray(const Container *values, int v)
    {
        if (!values)
            return false;
        for (const auto &x : *values)
            if (x == v)
                return true;
        return false;
    }

    // A preview page has been handed to the browser. It is deleted when the
    // program becomes active again after it has lost activation since then
    // (the user comes back from the browser), or at quit; deleting it at the
    // first activation could take it away before the browser has read it.
    // written: the page's file as written, held by its folder; only that
    // file is deleted, not whatever has its name by then, and it is found
    // in that folder wherever the folder has been moved or renamed since.
    void previewSent(const QString &file, std::shared_ptr<const atomicfile::HeldFile> written);
    // The browser's opener failed after all: the page of that preview goes
    // now, unless a document has opened it meanwhile or it has gone already.
    void previewNotShown(const atomicfile::HeldFile &written);
    // A document window has opened doc: a preview page that is now its page
    // or its picture is the user's file from then on. It is not deleted,
    // neither while the document is open nor after it has been closed.
    void documentOpened(const MapDocument &doc);

    // Whether the start-up stopped at the old-system notice.
    bool stoppedAtOldSystem() const { return m_oldSystem; }

    // What a file handed to the program opens as, by its last extension.
    enum class DocumentKind { None, Page, Picture };
    static DocumentKind documentKindFor(const QString &fileName);

    // The message of the unhandled-error alert, by the kind of the error.
    static QString unhandledErrorText(std::exception_ptr error);

    // The end of a quit that goes on: every document window closes through
    // its cancel-close; when one stays open the quit stops there, else the
    // event loop ends. False when the quit stopped.
    bool closeWindowsAndQuit();

    // What Quit does, without a question, when the desktop session ends,
    // the display goes, or the program gets SIGTERM, SIGHUP or SIGINT:
    // every document window closes as it is (a picture downloaded for it
    // goes with it; unsaved changes are not saved), App.Event_Close deletes
    // the preview pages and writes the settings, and the event loop ends. Alerts meanwhile go to
    // the error output, as nobody may be there to answer them. Only the
    // first call does anything.
    void quitWithoutAsking();
    // Has those ends reach quitWithoutAsking: the three signals, the loss
    // of the display, and Qt's quit event when no Quit command sent it (the
    // session manager's end of the session); and has the end of the event
    // loop run App.Event_Close, unless quitWithoutAsking did.
    void watchProgramEnd();

    // Start-up steps before the event loop: file types, menu bar, handlers.
    static void InitFileTypes();
    void ApplicationAddMenuHandlers(MenuModel &bar);

    // Queues App.Event_Open and then one open-document event per path, to
    // run once the event loop starts.
    void start(const QStringList &documents);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void deletePreviews();

    bool m_oldSystem = false;
    struct Preview {
        QString file;
        std::shared_ptr<const atomicfile::HeldFile> written;
    };
    QList<Preview> m_previews;           // preview pages sent and not deleted yet
    bool m_leftSincePreview = false;     // activation was lost after the last one was sent
    QPointer<ApplicationMenuWindow> m_appWindow;
    QuitSignals *m_quitSignals = nullptr;
    bool m_quitCommandEnding = false;    // a Quit command is ending the event loop
    bool m_quitWithoutAsking = false;
};

// The one application object.
App &app();
