#pragma once
// The document window: one open map, its canvas, tool bar, scroll bars and
// zoom field. The map itself and everything computed without a display live
// in the MapDocument the window owns.

#include "document/canvas/canvasdraw.h"
#include "model/mapdocument.h"
#include "platform/onscreen.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLineEdit;
class QScrollBar;
class QTimer;
class QToolBar;
class mapsMenuItem;
class MenuModel;
class settingsClass;

// The canvas: shows its backdrop and lets the window draw the live layer
// over it on every paint. Its events reach the window through the hooks,
// in view pixels (canvas coordinates at the current zoom).
class imageCanvas : public QWidget {
public:
    explicit imageCanvas(QWidget *parent);
    canvasdraw::TiledBackdrop backdrop;
    canvasdraw::LiveStamps stamps;

    // Draws the live layer into frame, a picture of the part of the canvas
    // being painted, whose pixel (0, 0) is canvas point origin. With
    // underlay, the backdrop is not in frame yet, and underlay copies in any
    // part of it, before the live layer goes over that part.
    std::function<void(QImage &frame, QPoint origin, const canvasdraw::BackdropCopy &underlay)> paintHook;
    std::function<void(int x, int y, int deltaX, int deltaY)> wheelHook;
    // A press; true claims it, so that the drag and the release of this
    // press follow (mouseDragHook, mouseUpHook). Any button; the right one
    // stands for the contextual-menu click.
    std::function<bool(int x, int y, Qt::MouseButton button)> mouseDownHook;
    std::function<void(int x, int y)> mouseDragHook;
    std::function<void(int x, int y)> mouseUpHook;
    // The pointer moves with no button pressed.
    std::function<void(int x, int y)> mouseMoveHook;
    std::function<void()> mouseEnterHook;
    std::function<void()> mouseExitHook;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_pressClaimed = false;
    QImage m_frame;                // the part being painted is composed here
};

class mainWin : public QMainWindow {
    Q_OBJECT
public:
    // A new, hidden document window with its controls, registered as a
    // document window.
    explicit mainWin(QWidget *parent = nullptr);
    ~mainWin() override;

    MapDocument &doc() { return m; }
    const MapDocument &doc() const { return m; }

    // Controls.
    QWidget *content = nullptr;        // the area below the tool bar
    imageCanvas *imageLayer = nullptr;
    QToolBar *toolBar = nullptr;
    QAction *tool[4] = {};
    QScrollBar *hScroll = nullptr;
    QScrollBar *vScroll = nullptr;
    QLineEdit *zoomVal = nullptr;
    QTimer *moveTimer = nullptr;

    QImage graphicImage;               // the picture at its own size; the canvas scales it to imageW by imageH
    mapsMenuItem *menuRef = nullptr;   // the entry in Window > Maps

    // Opening. openImage loads the picture named by graphicSrc, or asks
    // for one when graphicSrc is empty and map is null; false after the
    // window has been closed.
    bool openImage(const CaseDict *map);
    void finalOpen();
    // A map from an HTML page (mainwin_open.cpp). file empty asks
    // for the page; a visible window imports the page's map in front of its
    // own areas instead of opening it. False when nothing was opened or
    // imported; a hidden window has then been closed.
    bool openFromCode(const QString &file);
    // The picture of a page's map: openImage's half for a map record.
    bool openPageImage(const CaseDict &map);
    // Takes the loaded picture and applies the zoom; false (after the
    // alert, the window closed) when not even the canvas at 100% fits.
    bool showPicture(const QImage &picture);
    // Selects the areas an import put in front, repaints, marks modified.
    void finalOpenImport(int previousUbound, bool offset);

    // Drawing: full recomposes the backdrop where the areas changed;
    // otherwise the live layer is redrawn over the present backdrop where
    // its marks changed.
    void paintShapes(bool full);
    // Applies the zoom the zoom field shows. A zoom whose backdrop cannot
    // be made is refused: the old zoom and field text stay, answer false.
    bool setZoom();
    void fixScroll();
    void autoScroll(int x, int y);

    // Title and Window > Maps.
    void setWinTitle();
    QString winTitle() const { return m_title; }
    void addMeToMenu();

    // Tools.
    void setTool(int index);
    static QImage getToolIcon(int index, bool selected, bool locked);
    void tool_Action(int index);

    // The window's frame around its title bar, menu bar and contents: as
    // the window system drew it, or as it will be drawn.
    QMargins frameMargins() const;

    // The attributes palette (mainwin_palette.cpp). showAttributes makes a
    // palette for this window when there is none, else moves the one there
    // is beside this window; either way binds it to this window and fills it.
    void showAttributes();
    // Shows or hides the palette, when there is one.
    void attrHideShow(bool visible);

    // Canvas and control events.
    void imageLayer_MouseEnter();
    void imageLayer_MouseExit();
    void imageLayer_MouseMove(int x, int y);
    void imageLayer_Paint(QImage &frame, QPoint origin, const canvasdraw::BackdropCopy &underlay);
    bool imageLayer_MouseWheel(int x, int y, int deltaX, int deltaY);
    void hScroll_ValueChanged();
    void vScroll_ValueChanged();
    void moveTimer_Action();
    void zoomVal_MouseEnter();
    void zoomVal_GotFocus();
    void zoomVal_LostFocus();
    bool zoomVal_KeyDown(int key);

    // Window events. Event_CancelClose answers true to keep the window
    // open: a modified, visible document asks whether to save first.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_Activate();
    // Brings this window forward with the palette on the program's own
    // account (a hand-over): should the window manager bring it back from a
    // minimize for that, it goes down again (paletteSentBackDown).
    void bringForwardOnOwn();
    void paletteSentBackDown();
    void Event_Moved();
    void Event_Resized();
    void Event_EnableMenuItems();

    // Menu commands.
    bool FileClose_Action();
    bool WindowsMinimizewindow_Action();
    bool WindowsShowTagswindow_Action();
    bool WindowsBringAlltoFront_Action();
    // A minimized window comes back as it was before (a maximized one
    // maximized).
    void restoreMinimized();
    bool WindowZoomIn_Action();
    bool WindowZoomOut_Action();
    bool WindowActualSize_Action();
    bool FileCopycode_Action();
    bool FileCopyWithImage_Action();
    bool ImportHTML_Action();

    // Save As and Preview (mainwin_saveas.cpp): preview false writes a new
    // page that becomes the map's page, true writes the preview page and
    // sends it to the browser. True when the page was written (and sent).
    bool saveAs(bool preview);
    void installSaveAs();
    bool FileSaveas_Action();
    bool EditPreview_Action();
    // Saving (mainwin_save.cpp): into the page the map came from, into
    // another page, and back to what was saved. save answers true when the
    // page was written; a map without a page goes to saveAs.
    void installSaving();
    bool save(bool insertMode);
    bool FileSave_Action();
    bool FileSaveinto_Action();
    bool FileRevert_Action();
    // Server-side map files (mainwin_mapfiles.cpp): export as a CERN or
    // NCSA map, and import one (index 1 CERN, 2 NCSA) in front of the
    // document's areas.
    void installMapFiles();
    bool ExportCERN_Action();
    bool ExportNCSA_Action();
    bool ImportCERNNCSA_Action(int index);

    // Editing on the canvas, keys, Edit and Object commands (mainwin_edit.cpp).
    void installEditing();
    // contextualClick: the secondary button (the contextual menu).
    bool imageLayer_MouseDown(int x, int y, bool contextualClick);
    void imageLayer_MouseDrag(int x, int y);
    void imageLayer_MouseUp(int x, int y);
    bool xKeyDown(int code, Qt::KeyboardModifiers modifiers);
    void endPolyByKey();
    void showSetBounds();
    // The document's part of the enable-menu-items pass.
    void applyDocumentMenuState();
    bool EditUndo_Action();
    bool EditCut_Action();
    bool EditCopy_Action();
    bool EditPaste_Action();
    bool EditSelectAll_Action();
    bool EditDelete_Action();
    bool EditDuplicate_Action();
    bool ObjectSetBounds_Action();
    bool AlignMenu_Action(int index);
    bool OrderMove_Action(int index);
    bool ObjectShowObjectOrder_Action();

    // The menu bar model the program shows.
    static MenuModel &menus();
    // The code of a key press that the document's keys go by (the palette's
    // too, outside its fields).
    static int keyCodeOf(const QKeyEvent *event);

    // The window has closed and is only waiting to be deleted.
    bool hasClosed() const { return m_closed; }
    // Whether the window is on the screen: open, shown, and minimized
    // neither by the program nor by the window manager, as the manager has
    // it now; with thisWorkspace, also on the workspace the manager shows.
    bool onScreen(bool thisWorkspace = false) const;
    // The document that comes forward when this one leaves the screen: the
    // frontmost other document window on the screen, on the workspace
    // shown; none when there is none.
    mainWin *nextInFront() const;
    // The frontmost document window on the screen, on the workspace shown,
    // other than skip; none when there is none.
    static mainWin *firstOnScreen(const mainWin *skip);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QMenu *createPopupMenu() override { return nullptr; }
    void keyPressEvent(QKeyEvent *event) override;
    // Tab is one of the document's keys, not a step through its controls.
    bool focusNextPrevChild(bool next) override;

private:
    // The preferences in use (the opening may write the image-size
    // notice's box).
    static settingsClass &settings();
    void buildToolBar();
    void commitZoomField();
    QSize chromeSize() const;
    // Where the content's top-left corner is on the screen, or will be
    // once the hidden window is shown where it stands.
    QPoint contentOrigin() const;
    // Sizes the window to the zoomed canvas and the room on the screen.
    void fitToScreen();
    // Puts the frame of a new window at the top-left corner of the screen's
    // free area, or kCascade pixels right of and below previous, the frame
    // of the document in front, where a frame of the smallest size fits.
    void placeNew(const std::optional<QPoint> &previous);
    // The same cursor on the canvas and on the window.
    void setCursors(const QCursor &cursor);
    // Editing helpers (mainwin_edit.cpp).
    void showAreaMenu(int x, int y);
    void showTool();
    // The palette's part of the window's activation, moves and resizes,
    // and closing (mainwin_palette.cpp).
    void paletteFollowActivation();
    void paletteFollowWindow();
    void paletteCloseWithLastDocument();
    // This window leaves the screen (it closes or is minimized): when it is
    // the document in front, the next document on view comes forward with
    // the palette, and without one the palette is hidden.
    void paletteLeaveFront();
    // The window manager minimized this window (its button, a task bar, a
    // "minimize all"): when it is the document in front, the palette leaves
    // the screen with it, and once the manager has done with the minimizes
    // under way, the document it shows in front comes forward with the
    // palette.
    void paletteWentDown();
    // This window is no longer minimized: with no document in front, it
    // comes forward with the palette.
    void paletteBackFromMinimized();
    // Window > Bring All to Front raises every window, and some window
    // managers take each raise for an activation: while they come, the
    // palette stays with this document (holdPaletteWhileRaising), and an
    // activation of another document is held (true) instead of taking it.
    void holdPaletteWhileRaising();
    bool activationHeld();
    // An activation on another workspace than the one shown is taken once
    // the window manager shows this document's workspace, asked again every
    // tenth of a second, so many times, while the document stays active.
    void activateOnWorkspace(int tries);
    // A hand-over of the palette waits for the window manager to finish
    // minimizing documents (paletteWentDown).
    static bool handOverPending();
    // What the program and the window manager (unless askManager is false)
    // know of this window now.
    onscreen::Facts screenFacts(bool askManager = true) const;
    // Raises the window after it was moved or resized, when it is the
    // document in front.
    void comeForwardAfterMove();
    // The window's part of every change notice of its document: repaint,
    // modified mark, title, tool bar and menus.
    void documentChanged(MapDocument::Changes what);

    MapDocument m;
    QString m_title;
    bool m_closed = false;
    bool m_cameUp = false;   // activated once already
    bool m_minimizing = false;  // Minimize Window under way: the palette has been handed on
    quint64 m_openedAs = 0;  // its turn among the documents put on the screen
    QList<canvasdraw::LiveMark> m_liveMarks;   // what the live layer showed at the last change
};
