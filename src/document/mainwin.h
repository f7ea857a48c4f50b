#pragma once
// The document window: one open map, its canvas, tool bar, scroll bars and
// zoom field. The map itself and everything computed without a display live
// in the MapDocument the window owns.

#include "document/model/mapdocument.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QScrollBar;
class QTimer;
class QToolBar;
class mapsMenuItem;
class MenuModel;
class settingsClass;

// The canvas: shows its backdrop picture and lets the window draw the live
// layer over it on every paint.
class imageCanvas : public QWidget {
public:
    explicit imageCanvas(QWidget *parent);
    QImage backdrop;
    std::function<void(QPainter &)> paintHook;
    std::function<void(int x, int y, int deltaX, int deltaY)> wheelHook;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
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

    QImage graphicImage;               // the picture at imageW by imageH
    mapsMenuItem *menuRef = nullptr;   // the entry in Window > Maps

    // Opening. openImage loads the picture named by graphicSrc, or asks
    // for one when graphicSrc is empty and map is null; false after the
    // window has been closed.
    bool openImage(const CaseDict *map);
    void finalOpen();

    // Drawing: full recomposes the backdrop; otherwise the live layer is
    // redrawn over the present backdrop.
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

    // The attributes palette comes with the inspector.
    void showAttributes() {}

    // Canvas and control events.
    void imageLayer_Paint(QPainter &g);
    bool imageLayer_MouseWheel(int x, int y, int deltaX, int deltaY);
    void hScroll_ValueChanged();
    void vScroll_ValueChanged();
    void moveTimer_Action();
    void zoomVal_MouseEnter();
    void zoomVal_GotFocus();
    void zoomVal_LostFocus();
    bool zoomVal_KeyDown(int key);

    // Window events.
    bool Event_CancelClose(bool appQuitting);
    void Event_Close();
    void Event_Activate();
    void Event_Resized();
    void Event_EnableMenuItems();

    // Menu commands.
    bool FileClose_Action();
    bool WindowsMinimizewindow_Action();
    bool WindowsShowTagswindow_Action();
    bool WindowsBringAlltoFront_Action();
    bool WindowZoomIn_Action();
    bool WindowZoomOut_Action();
    bool WindowActualSize_Action();
    bool FileCopycode_Action();
    bool FileCopyWithImage_Action();

    // The menu bar model the program shows.
    static MenuModel &menus();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QMenu *createPopupMenu() override { return nullptr; }

private:
    static const settingsClass &settings();
    void buildToolBar();
    void commitZoomField();
    QSize chromeSize() const;

    MapDocument m;
    QString m_title;
};
