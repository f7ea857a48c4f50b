#include "mainwin.h"

#include "app/app.h"
#include "app/mapsmenuitem.h"
#include "app/menubar.h"
#include "app/resources.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "document/canvas/canvasdraw.h"
#include "document/viewmath.h"
#include "files/picturedownload.h"
#include "files/savewin.h"
#include "inspector/attrwin.h"
#include "mapcode/codegen.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "platform/windowbond.h"
#include "platform/windowregister.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintEvent>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QWindow>

using localizationModule::lookup;

namespace {

// The window's content below the tool bar; its size hint is the content
// size the zoom code asks for.
class ContentArea : public QWidget {
public:
    using QWidget::QWidget;
    QSize hint{411, 325};
    QSize sizeHint() const override { return hint; }
};

bool showOrderMarkNow()
{
    MenuItem *i = ObjectShowObjectOrder();
    return i && i->checked();
}

canvasdraw::Look currentLook(const settingsClass &s)
{
    canvasdraw::Look look;
    look.dimObjectsVal = s.opacityClamped();
    look.dimObjectsColor = s.dimObjectsColor;
    look.focusColor = app().focusHiliteColor;
    return look;
}

} // namespace

imageCanvas::imageCanvas(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // Every paint covers all it is asked for: nothing under it need be
    // painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

namespace {

// The picture p paints into when it is the window's own raster buffer, in
// whole pixels, one to a pixel of the widget; at is where the widget's
// pixel (0, 0) lies in it. Null for anything else (a pixmap the widget is
// grabbed into, a scaled screen, a buffer another picture shares).
QImage *rasterBuffer(QPainter &p, QPoint &at)
{
    const QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *img = static_cast<QImage *>(device);
    if ((img->format() != QImage::Format_RGB32 && img->format() != QImage::Format_ARGB32_Premultiplied)
        || img->devicePixelRatio() != 1.0 || !img->isDetached())
        return nullptr;
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    at = QPoint(int(t.dx()), int(t.dy()));
    return img;
}

} // namespace

void imageCanvas::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect r = event->rect();
    const QRect canvas(QPoint(0, 0), backdrop.size());
    if (!canvas.contains(r))
        p.fillRect(r, Qt::white);
    const QRect part = r & canvas;
    if (part.isEmpty())
        return;
    // One rectangle to paint, on a window whose buffer is a picture: the
    // backdrop and the live layer go straight into the buffer, within that
    // rectangle (the painter's clip) and nowhere else.
    const QRegion exposed = event->region() & part;
    QPoint at;
    if (exposed.rectCount() == 1) {
        const QRect area = exposed.boundingRect();
        if (QImage *buffer = rasterBuffer(p, at); buffer && buffer->rect().contains(area.translated(at))) {
            // Writes go through constBits: bits() would copy a buffer that
            // something else shares, and rasterBuffer refuses those.
            const QPoint corner = area.topLeft() + at;
            auto *first = const_cast<uchar *>(buffer->constBits()) + corner.y() * buffer->bytesPerLine()
                          + corner.x() * 4;
            QImage frame(first, area.width(), area.height(), buffer->bytesPerLine(), QImage::Format_RGB32);
            if (paintHook)
                paintHook(frame, area.topLeft(), backdrop.copier(frame, area.topLeft(), area));
            else
                backdrop.copyInto(frame, area.topLeft(), area);
            return;
        }
    }
    // Otherwise they are composed in a picture of their own, which the live
    // layer's frames are filled into directly, and put on the screen in one
    // piece.
    if (m_frame.width() < part.width() || m_frame.height() < part.height())
        m_frame = QImage(part.size().expandedTo(m_frame.size()), QImage::Format_RGB32);
    QImage frame(m_frame.bits(), part.width(), part.height(), m_frame.bytesPerLine(), QImage::Format_RGB32);
    if (frame.isNull())
        return;
    for (const QRect &rect : exposed)
        backdrop.copyInto(frame, part.topLeft(), rect);
    if (paintHook)
        paintHook(frame, part.topLeft(), {});
    p.drawImage(part.topLeft(), frame);
}

void imageCanvas::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_pressClaimed)
        return;
    const QPoint pos = event->position().toPoint();
    m_pressClaimed = mouseDownHook && mouseDownHook(pos.x(), pos.y(), event->button());
}

void imageCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        if (mouseMoveHook)
            mouseMoveHook(pos.x(), pos.y());
    } else if (m_pressClaimed && mouseDragHook) {
        mouseDragHook(pos.x(), pos.y());
    }
}

void imageCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressClaimed || event->buttons() != Qt::NoButton)
        return;
    m_pressClaimed = false;
    const QPoint pos = event->position().toPoint();
    if (mouseUpHook)
        mouseUpHook(pos.x(), pos.y());
}

void imageCanvas::enterEvent(QEnterEvent *)
{
    if (mouseEnterHook)
        mouseEnterHook();
}

void imageCanvas::leaveEvent(QEvent *)
{
    if (mouseExitHook)
        mouseExitHook();
}

void imageCanvas::wheelEvent(QWheelEvent *event)
{
    // Pixels where the device gives them, else 40 pixels per wheel step;
    // a positive delta moves further into the picture.
    QPoint d = event->pixelDelta();
    if (d.isNull())
        d = event->angleDelta() / 3;
    const QPoint pos = event->position().toPoint();
    if (wheelHook)
        wheelHook(pos.x(), pos.y(), -d.x(), -d.y());
    event->ignore();
}

settingsClass &mainWin::settings()
{
    // The defaults stand in while no application object holds settings.
    static settingsClass defaults = [] {
        settingsClass s;
        s.setDefaultSettings();
        return s;
    }();
    return app().settings ? *app().settings : defaults;
}

MenuModel &mainWin::menus()
{
    if (MenuModel *bar = MenuModel::applicationMenuBar())
        return *bar;
    return defaultMenubar::instance();
}

mainWin::mainWin(QWidget *parent)
    : QMainWindow(parent)
    , m(settings(), showOrderMarkNow())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled[*]"));
    setMenuBar(menus().createMenuBar(this));

    auto *area = new ContentArea(this);
    content = area;
    content->setMinimumSize(viewmath::kMinWindowW, viewmath::kMinWindowH);
    content->setMaximumSize(32000, 32000);
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(bg())));
    content->setPalette(pal);
    setCentralWidget(content);
    content->resize(411, 325);

    imageLayer = new imageCanvas(content);
    imageLayer->setGeometry(0, 0, 396, 311);
    imageLayer->paintHook = [this](QImage &frame, QPoint origin, const canvasdraw::BackdropCopy &underlay) {
        imageLayer_Paint(frame, origin, underlay);
    };
    imageLayer->mouseEnterHook = [this] { imageLayer_MouseEnter(); };
    imageLayer->mouseExitHook = [this] { imageLayer_MouseExit(); };
    imageLayer->mouseMoveHook = [this](int x, int y) { imageLayer_MouseMove(x, y); };
    imageLayer->wheelHook = [this](int x, int y, int dx, int dy) { imageLayer_MouseWheel(x, y, dx, dy); };

    buildToolBar();

    hScroll = new QScrollBar(Qt::Horizontal, content);
    vScroll = new QScrollBar(Qt::Vertical, content);
    for (QScrollBar *s : {hScroll, vScroll}) {
        s->setRange(0, 0);
        s->setSingleStep(1);
        s->setPageStep(20);
        s->setTracking(true);
        s->setFocusPolicy(Qt::StrongFocus);
    }
    connect(hScroll, &QScrollBar::valueChanged, this, [this] { hScroll_ValueChanged(); });
    connect(vScroll, &QScrollBar::valueChanged, this, [this] { vScroll_ValueChanged(); });

    moveTimer = new QTimer(this);
    moveTimer->setInterval(500);
    moveTimer->setSingleShot(true);
    connect(moveTimer, &QTimer::timeout, this, [this] { moveTimer_Action(); });

    zoomVal = new QLineEdit(QStringLiteral("100%"), content);
    zoomVal->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(\d{0,3}%?)")), zoomVal));
    zoomVal->setReadOnly(true);
    zoomVal->setFrame(false);
    zoomVal->setAlignment(Qt::AlignLeft);
    QFont f = zoomVal->font();
    f.setPointSize(10);
    zoomVal->setFont(f);
    QPalette zp = zoomVal->palette();
    zp.setColor(QPalette::Base, Qt::white);
    zp.setColor(QPalette::Text, Qt::black);
    zoomVal->setPalette(zp);
    zoomVal->setAttribute(Qt::WA_MacShowFocusRect, false);
    zoomVal->installEventFilter(this);
    content->installEventFilter(this);
    Event_Resized();

    connect(&m, &MapDocument::changed, this, [this](MapDocument::Changes what) { documentChanged(what); });

    MenuModel &bar = menus();
    bar.addHandler(this, QStringLiteral("FileClose"), std::function<bool()>([this] { return FileClose_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowsMinimizewindow"), std::function<bool()>([this] { return WindowsMinimizewindow_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowsShowTagswindow"), std::function<bool()>([this] { return WindowsShowTagswindow_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowsBringAlltoFront"), std::function<bool()>([this] { return WindowsBringAlltoFront_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowZoomIn"), std::function<bool()>([this] { return WindowZoomIn_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowZoomOut"), std::function<bool()>([this] { return WindowZoomOut_Action(); }));
    bar.addHandler(this, QStringLiteral("WindowActualSize"), std::function<bool()>([this] { return WindowActualSize_Action(); }));
    bar.addHandler(this, QStringLiteral("FileCopycode"), std::function<bool()>([this] { return FileCopycode_Action(); }));
    bar.addHandler(this, QStringLiteral("FileCopyWithImage"), std::function<bool()>([this] { return FileCopyWithImage_Action(); }));
    bar.addHandler(this, QStringLiteral("ImportHTML"), std::function<bool()>([this] { return ImportHTML_Action(); }));
    installEditing();
    installSaveAs();
    installSaving();
    installMapFiles();
    bar.addEnabler(this, [this] { Event_EnableMenuItems(); });

    WindowRegister::instance().add(this, WindowRegister::Kind::Document);
}

mainWin::~mainWin()
{
    if (app().activeMainWin == this)
        app().activeMainWin = nullptr;
}

void mainWin::buildToolBar()
{
    struct ToolText {
        const char *caption;
        const char *help;
    };
    static const ToolText texts[4] = {
        {"Move tool", "Move tool*Use this tool to select, move and resize areas."},
        {"Rectangle", "Rectangle tool*Click this tool to select it, then click and drag the mouse over the image to create a new rectangle. Option-drag to create the rectangle from its center. Click the tool twice to create more rectangles."},
        {"Circle", "Circle tool*Click this tool to select it, then click and drag the mouse over the image to create a new circle. Option-drag to create a circle from its center. Click the tool twice to create more circles."},
        {"Polygon", "Polygon tool*Click this tool to select it, then click the image to create a new polygon. Click again for each new corner of the polygon. Click the tool twice to create more polygons."},
    };
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("tools"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(32, 32));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, toolBar);
    for (int i = 0; i < 4; ++i) {
        QString help = lookup(QString::fromUtf8(texts[i].help));
        const qsizetype le = help.indexOf(localizationModule::lineEnd());
        if (le >= 0)
            help.replace(le, localizationModule::lineEnd().size(),
                         QStringLiteral(" (%1)").arg(i + 1) + localizationModule::lineEnd());
        tool[i] = new QAction(QIcon(QPixmap::fromImage(getToolIcon(i, i == 0, false))),
                              lookup(QString::fromUtf8(texts[i].caption)), this);
        tool[i]->setToolTip(help);
        toolBar->addAction(tool[i]);
        if (i == 0)
            toolBar->addSeparator();
        connect(tool[i], &QAction::triggered, this, [this, i] { tool_Action(i); });
    }
}

QImage mainWin::getToolIcon(int index, bool selected, bool locked)
{
    return canvasdraw::toolIcon(index, selected, locked);
}

void mainWin::tool_Action(int index)
{
    setTool(index);
}

void mainWin::setTool(int index)
{
    const std::optional<Tool> t = toolAt(index);
    if (!t || !m.setTool(*t))
        return;
    showTool();
}

void mainWin::setCursors(const QCursor &cursor)
{
    imageLayer->setCursor(cursor);
    setCursor(cursor);
}

// ---- Hovering over the canvas

void mainWin::imageLayer_MouseEnter()
{
    // A drawing tool chosen while the pointer is over the canvas shows its
    // cursor from the next entry on.
    switch (m.currTool) {
    case Tool::Rectangle:
    case Tool::Circle:
        setCursors(crossCursor());
        break;
    case Tool::Polygon:
        setCursors(whiteArrowCursor());
        break;
    default:
        break;
    }
}

void mainWin::imageLayer_MouseExit()
{
    setCursors(QCursor(Qt::ArrowCursor));
}

void mainWin::imageLayer_MouseMove(int x, int y)
{
    // Only the rubber-band point of a polygon being drawn follows the pointer.
    if (!m.isMakingPoly || m.currTool != Tool::Polygon)
        return;
    autoScroll(x, y);
    m.pointerHover(x, y);
}

// ---- Opening

namespace {
// How many documents have been put on the screen; each knows its turn.
quint64 lastOpened = 0;
} // namespace

void mainWin::finalOpen()
{
    const bool wasVisible = isVisible();
    m.selectedItems.clear();
    m.isMakingPoly = false;
    m.showSelSpots = true;
    setWinTitle();
    if (wasVisible)
        return;
    // A preview page opened as this document's page or picture stays.
    app().documentOpened(m);
    addMeToMenu();
    // The document in front, whose frame a new one cascades from.
    QPointer<QWidget> front;
    for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document)) {
        if (w != this && w->isVisible()) {
            front = w;
            break;
        }
    }
    const auto frameOf = [](const QWidget *w) {
        return w && w->isVisible() ? std::optional<QPoint>(w->pos()) : std::nullopt;
    };
    const std::optional<QPoint> previous = frameOf(front);
    // Left alone, the window manager would put the first document where it
    // likes, and the room measured below would be wrong; it opens at the
    // top-left corner of the screen's free area instead.
    const bool placed = previous || !testAttribute(Qt::WA_Moved);
    if (placed)
        placeNew(previous);
    // The zoom measured the room from where the hidden window stood before
    // it was placed.
    fitToScreen();
    // A dialog shown for the hidden window (the file chooser, a question)
    // has made its native window already. Qt then puts the content, not the
    // frame, where such a window was moved, and the title bar would lie
    // above the place; the window system is told to put the frame there.
    if (QWindow *native = windowHandle()) {
        native->resize(size());
        native->setFramePosition(pos());
    }
    const QMargins estimated = frameMargins();
    m_openedAs = ++lastOpened;
    show();
    // Until the window manager has framed the new window, its frame was
    // taken from another window's, or guessed when none was framed yet
    // (documents handed over together open before any is framed). Once its
    // own is known, a frame that differs places and fits the window again,
    // from where the document it cascades from has come to rest, so that
    // the whole frame lies where the cascade puts it.
    if (placed) {
        const QPointer<mainWin> self = this;
        WindowRegister::whenFramed(this, [self, front, frameOf, estimated] {
            if (!self || self->m_closed || self->frameMargins() == estimated)
                return;
            self->placeNew(frameOf(front));
            self->fitToScreen();
        });
    }
    if (!previous || app().attributes)
        showAttributes();
}

void mainWin::placeNew(const std::optional<QPoint> &previous)
{
    const QMargins frame = frameMargins();
    const QSize smallest = QSize(viewmath::kMinWindowW, viewmath::kMinWindowH) + chromeSize()
                           + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    move(viewmath::newWindowPlace(previous, smallest, seams::system().screenRect(previous.value_or(pos()))));
}

// ---- Drawing, zoom and scrolling

void mainWin::paintShapes(bool full)
{
    // Only what changed is painted again: the parts of the backdrop under
    // areas drawn differently, and where the live layer's marks came or went.
    canvasdraw::DirtyParts dirty(imageLayer->size());
    if (full)
        dirty = imageLayer->backdrop.update(canvasdraw::makeScene(m, graphicImage, imageLayer->size(),
                                                                  currentLook(settings()),
                                                                  &imageLayer->backdrop.scene()));
    QList<canvasdraw::LiveMark> marks = canvasdraw::liveMarks(m, &imageLayer->backdrop.scene());
    for (const QRect &r : canvasdraw::liveChanges(m_liveMarks, marks))
        dirty.add(r);
    m_liveMarks = std::move(marks);
    // Parts out of view are drawn when they come into it. Nor is what the
    // scroll bars cover: asking for it would paint them again too.
    QRegion visible = imageLayer->visibleRegion();
    for (const QScrollBar *bar : {hScroll, vScroll})
        if (bar->isVisible())
            visible -= QRect(imageLayer->mapFrom(content, bar->pos()), bar->size());
    const QRect shown = visible.boundingRect();
    if (shown.isEmpty() || dirty.isEmpty())
        return;
    QRegion region;
    for (const QRect &r : dirty.rects(shown))
        region += r;
    region &= visible;
    // A change over most of its bounds is painted as one rectangle, which
    // goes straight into the window's buffer: the few pixels painted again
    // as they were cost less than composing the frame apart.
    const QRect bounds = region.boundingRect();
    qint64 changed = 0;
    for (const QRect &r : region)
        changed += qint64(r.width()) * r.height();
    if (region.rectCount() > 1 && changed * 4 >= qint64(bounds.width()) * bounds.height() * 3
        && (QRegion(bounds) - visible).isEmpty())
        region = bounds;
    imageLayer->update(region);
}

void mainWin::imageLayer_Paint(QImage &frame, QPoint origin, const canvasdraw::BackdropCopy &underlay)
{
    // The marks of the last change, which the backdrop shows too.
    canvasdraw::paintLiveLayer(frame, origin, m_liveMarks, currentLook(settings()), imageLayer->stamps, underlay);
}

QSize mainWin::chromeSize() const
{
    if (isVisible())
        return size() - content->size();
    return sizeHint() - content->sizeHint();
}

bool mainWin::setZoom()
{
    const int zoom = std::clamp(viewmath::zoomOfText(zoomVal->text()), viewmath::kMinZoom, viewmath::kMaxZoom);
    const int old = m.lastZoomVal;
    m.lastZoomVal = zoom;
    const QSize canvas(m.z(m.imageW), m.z(m.imageH));
    if (!canvasdraw::canvasFits(canvas)) {
        m.lastZoomVal = old;
        zoomVal->setText(viewmath::zoomText(old > 0 ? old : 100));
        return false;
    }
    imageLayer->resize(canvas);
    paintShapes(true);
    m.zoomApplied(zoom);
    fitToScreen();
    return true;
}

QMargins mainWin::frameMargins() const
{
    return WindowRegister::instance().frameMargins(this);
}

QPoint mainWin::contentOrigin() const
{
    if (isVisible())
        return content->mapToGlobal(QPoint(0, 0));
    // pos() is the frame's corner; the menu bar and tool bar sit above the
    // content.
    const QMargins frame = frameMargins();
    return pos() + QPoint(frame.left(), frame.top() + chromeSize().height());
}

void mainWin::fitToScreen()
{
    const QPoint origin = contentOrigin();
    const viewmath::WindowFit fit = viewmath::fitWindow(imageLayer->size(), origin, seams::system().screenRect(origin));
    const QSize chrome = chromeSize();
    static_cast<ContentArea *>(content)->hint = fit.size;
    // The hidden window's chrome is measured from the size hints.
    content->updateGeometry();
    content->setMaximumSize(fit.maximum);
    setMaximumSize(fit.maximum + chrome);
    resize(fit.size + chrome);
    content->resize(fit.size);
    fixScroll();
}

void mainWin::fixScroll()
{
    const int zoom = m.lastZoomVal > 0 ? m.lastZoomVal : 100;
    const viewmath::ScrollSetup s = viewmath::scrollSetup(imageLayer->size(), content->size(), zoom);
    hScroll->setMaximum(s.hMax);
    vScroll->setMaximum(s.vMax);
    for (QScrollBar *b : {hScroll, vScroll}) {
        b->setSingleStep(s.lineStep);
        b->setPageStep(s.pageStep);
    }
}

void mainWin::autoScroll(int x, int y)
{
    const QPoint v = viewmath::autoScroll(QPoint(x, y), QPoint(hScroll->value(), vScroll->value()),
                                          QPoint(hScroll->maximum(), vScroll->maximum()), content->size());
    if (v.x() != hScroll->value())
        hScroll->setValue(v.x());
    if (v.y() != vScroll->value())
        vScroll->setValue(v.y());
}

void mainWin::hScroll_ValueChanged()
{
    imageLayer->move(-hScroll->value(), imageLayer->y());
}

void mainWin::vScroll_ValueChanged()
{
    imageLayer->move(imageLayer->x(), -vScroll->value());
}

bool mainWin::imageLayer_MouseWheel(int, int, int deltaX, int deltaY)
{
    hScroll->setValue(hScroll->value() + deltaX);
    vScroll->setValue(vScroll->value() + deltaY);
    return false;
}

void mainWin::moveTimer_Action()
{
    moveTimer->stop();
    m.endNudgeRun();
}

// ---- Zoom field and commands

void mainWin::zoomVal_MouseEnter()
{
    zoomVal->setReadOnly(false);
}

void mainWin::zoomVal_GotFocus()
{
    if (zoomVal->isReadOnly()) {
        // Reached by the keyboard, not by a click: the focus goes on into
        // the palette.
        zoomVal->deselect();
        if (QWidget *f = QApplication::focusWidget(); f && f->window() == this)
            f->clearFocus();
        if (attrWin *p = app().attributes)
            p->setInfo(true);
        return;
    }
    m.lastZoomVal = viewmath::zoomOfText(zoomVal->text());
}

void mainWin::zoomVal_LostFocus()
{
    zoomVal->setText(viewmath::zoomText(m.lastZoomVal > 0 ? m.lastZoomVal : 100));
    zoomVal->deselect();
    zoomVal->setReadOnly(true);
}

bool mainWin::zoomVal_KeyDown(int key)
{
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Enter && key != Qt::Key_Return)
        return false;
    commitZoomField();
    return true;
}

void mainWin::commitZoomField()
{
    const int last = m.lastZoomVal > 0 ? m.lastZoomVal : 100;
    if (viewmath::zoomOfText(zoomVal->text()) < viewmath::kMinZoom)
        zoomVal->setText(viewmath::zoomText(last));
    const int v = std::min(viewmath::zoomOfText(zoomVal->text()), viewmath::kMaxZoom);
    zoomVal->setText(viewmath::zoomText(v));
    if (v != m.lastZoomVal)
        setZoom();
    zoomVal->setReadOnly(true);
    zoomVal->clearFocus();
    zoomVal_LostFocus();
}

bool mainWin::WindowZoomIn_Action()
{
    zoomVal->setText(viewmath::zoomText(viewmath::zoomInValue(m.lastZoomVal > 0 ? m.lastZoomVal : 100)));
    setZoom();
    return false;
}

bool mainWin::WindowZoomOut_Action()
{
    if (auto w = viewmath::zoomOutValue(m.lastZoomVal > 0 ? m.lastZoomVal : 100)) {
        zoomVal->setText(viewmath::zoomText(*w));
        setZoom();
    }
    return false;
}

bool mainWin::WindowActualSize_Action()
{
    if (zoomVal->text() != QStringLiteral("100%")) {
        zoomVal->setText(QStringLiteral("100%"));
        setZoom();
    }
    return false;
}

// ---- Title and Window > Maps

void mainWin::setWinTitle()
{
    m_title = viewmath::windowTitle(m.mapName, m.newNum, m.page.codeSrc, lookup(QStringLiteral("untitled")));
    QString shown = m_title;
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(shown + QStringLiteral("[*]"));
    if (menuRef)
        menuRef->setText(m_title);
}

void mainWin::addMeToMenu()
{
    MenuItem *maps = mapsMenu();
    if (!maps || menuRef)
        return;
    auto entry = std::make_unique<mapsMenuItem>(this);
    menuRef = entry.get();
    menuRef->setChecked(true);
    for (int i = 0; i < maps->count(); ++i)
        maps->child(i)->setChecked(mapsMenuItem::windowOf(maps->child(i)) == this);
    maps->append(std::move(entry));
}

// ---- Window events

void mainWin::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
    Event_Close();
}

bool mainWin::Event_CancelClose(bool)
{
    if (!m.winModified)
        hide();
    if (app().inWork || !isVisible())
        return false;
    // The wording follows the application's quit, whoever closes the window.
    {
        saveWin sheet(m, [this] { return save(false); }, this);
        sheet.saveTxt->setText(lookup(app().isQuitting ? QStringLiteral("Save imagemap before quitting?")
                                                       : QStringLiteral("Save imagemap before closing?")));
        sheet.ShowModal();
    }
    if (!m.getResult) {
        // The document stays, and so would a quit under way. Documents
        // that were already hidden on their way out go now, without a
        // question; one still being opened (not yet in Window > Maps) is
        // left to its opening.
        QList<QPointer<mainWin>> hidden;
        for (QWidget *w : WindowRegister::instance().windows(WindowRegister::Kind::Document)) {
            auto *d = qobject_cast<mainWin *>(w);
            if (d && d != this && !d->isVisible() && d->menuRef && !d->hasClosed())
                hidden << d;
        }
        app().inWork = true;
        for (const QPointer<mainWin> &d : hidden)
            if (d)
                d->close();
        app().inWork = false;
        app().abortQuit = true;
        return true;
    }
    hide();
    return false;
}

void mainWin::Event_Close()
{
    m_closed = true;
    moveTimer->stop();
    paletteLeaveFront();
    paletteCloseWithLastDocument();
    // A picture downloaded for this document goes with it.
    deleteDownloadedPicture(m);
    menus().requestEnableMenuItems();
}

void mainWin::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        Event_Activate();
    } else if (event->type() == QEvent::WindowStateChange) {
        // Minimized by the window manager (its button, its menu), or
        // brought back; Minimize Window has handed the palette on itself.
        const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
        if (isMinimized() && !was && !m_minimizing)
            paletteWentDown();
        else if (!isMinimized() && was)
            paletteBackFromMinimized();
    }
}

void mainWin::Event_Activate()
{
    if (app().activeMainWin == this || activationHeld())
        return;
    // A document off the screen takes neither the palette nor the keys: one
    // minimized, by the window manager or by the program on its way down
    // (the manager may hand it the focus as the palette leaves), or
    // minimized by the manager before Qt has heard of it. While the manager
    // is minimizing documents, what comes forward is decided once it has
    // done.
    if (isVisible() && (!onScreen() || handOverPending()))
        return;
    // Activated on another workspace than the one the window manager names
    // as shown: the manager is on its way there (xfwm4 names the workspace
    // a moment after it activates the document), or the user has left that
    // workspace since (Metacity activates a document as another leaves the
    // workspace, and the user goes on to the next). Decided once the
    // manager names the document's workspace, while it is still active.
    if (isVisible() && !onScreen(true)) {
        activateOnWorkspace(10);
        return;
    }
    if (isVisible() && !app().inWork) {
        // The document opened last comes up itself the first time it is
        // activated: some window managers (KWin) keep one that opened along
        // with others under those mapped before it, while it has the
        // palette and the keys. Only then: raised at every activation,
        // documents opened together pass the focus round among themselves
        // under others (xfwm4), which give it to a window that asks to be
        // raised, and an older one activated late would come over the
        // newest (Fluxbox).
        if (!m_cameUp) {
            m_cameUp = true;
            if (m_openedAs == lastOpened)
                raise();
        }
        paletteFollowActivation();
        // Some window managers take the palette shown over a minimized
        // document for a restore of the document (Metacity), or a raise of
        // it (xfwm4): one minimized an instant after the program looked at
        // it above goes down again.
        if (windowbond::minimizedSinceLook(windowHandle())) {
            paletteSentBackDown();
            return;
        }
        if (MenuItem *maps = mapsMenu())
            for (int i = 0; i < maps->count(); ++i)
                maps->child(i)->setChecked(mapsMenuItem::windowOf(maps->child(i)) == this);
    }
    if (MenuItem *order = ObjectShowObjectOrder())
        order->setChecked(m.showObjectOrder);
    app().activeMainWin = this;
}

void mainWin::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    Event_Moved();
}

void mainWin::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The content's resize places the palette too, but a zoom back narrows
    // the content before the window: the palette placed then measured the
    // window still wide.
    paletteFollowWindow();
}

void mainWin::activateOnWorkspace(int tries)
{
    QTimer::singleShot(100, this, [this, tries] {
        if (!isActiveWindow() || app().activeMainWin == this || !onScreen())
            return;
        if (onScreen(true))
            Event_Activate();
        else if (tries > 1)
            activateOnWorkspace(tries - 1);
    });
}

void mainWin::Event_Moved()
{
    paletteFollowWindow();
    comeForwardAfterMove();
}

void mainWin::comeForwardAfterMove()
{
    // The document in front, moved or resized, comes to the front. One
    // behind it stays where it is: the window manager moves a window when
    // it frames it, and the program places a new one again once it has
    // been framed; raised then, it would cover the document in front,
    // whose palette and keys it does not have.
    if (isVisible() && !app().inWork && app().activeMainWin == this)
        raise();
}

void mainWin::Event_Resized()
{
    const viewmath::Layout l = viewmath::layoutFor(content->size());
    hScroll->setGeometry(l.hScroll);
    vScroll->setGeometry(l.vScroll);
    zoomVal->setGeometry(l.zoomVal);
    fixScroll();
    paletteFollowWindow();
    // The resized window comes to the front like a moved one.
    comeForwardAfterMove();
}

void mainWin::Event_EnableMenuItems()
{
    // The document's menu states, the zoom items among them, come from one table.
    applyDocumentMenuState();
}

bool mainWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == content && event->type() == QEvent::Resize) {
        Event_Resized();
    } else if (watched == zoomVal) {
        switch (event->type()) {
        case QEvent::Enter:
            zoomVal_MouseEnter();
            break;
        case QEvent::FocusIn:
            zoomVal_GotFocus();
            break;
        case QEvent::FocusOut:
            zoomVal_LostFocus();
            break;
        case QEvent::KeyPress:
            if (zoomVal_KeyDown(static_cast<QKeyEvent *>(event)->key()))
                return true;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Window commands

bool mainWin::FileClose_Action()
{
    close();
    return false;
}

bool mainWin::WindowsMinimizewindow_Action()
{
    // The palette goes over to the next document before this one goes
    // down: a window manager minimizes a palette along with the document
    // it floats above.
    paletteLeaveFront();
    m_minimizing = true;
    showMinimized();
    m_minimizing = false;
    return false;
}

bool mainWin::WindowsShowTagswindow_Action()
{
    // A palette that is open but off the screen comes back beside this
    // window; only one on view closes. (One the window manager has taken
    // down, with its document or on another workspace, is not on view,
    // whatever Qt has heard of it yet.)
    attrWin *p = app().attributes;
    if (!p || !p->isVisible() || p->isDown())
        showAttributes();
    else
        p->close();
    return false;
}

bool mainWin::FileCopycode_Action()
{
    mapcode::copyCode(m, settings(), false, isVisible());
    return true;
}

bool mainWin::FileCopyWithImage_Action()
{
    mapcode::copyCode(m, settings(), true, isVisible());
    return true;
}

void mainWin::restoreMinimized()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
}

bool mainWin::WindowsBringAlltoFront_Action()
{
    WindowRegister &reg = WindowRegister::instance();
    attrWin *palette = app().attributes;
    // The palette comes with this document, which ends in front.
    if (palette && palette->isVisible() && palette->wRef() != this)
        paletteFollowActivation();
    holdPaletteWhileRaising();
    // Minimized maps come back first, and the raises wait until the window
    // manager shows them: one that brings a window back late (Fluxbox)
    // raises and activates it as it does, over this document.
    const QList<QWidget *> backToFront = [&] {
        QList<QWidget *> l = reg.windows();
        std::reverse(l.begin(), l.end());
        return l;
    }();
    QList<QWindow *> restored;
    for (QWidget *w : backToFront) {
        auto *map = qobject_cast<mainWin *>(w);
        if (map && map->isVisible() && map->isMinimized()) {
            map->restoreMinimized();
            restored << map->windowHandle();
        }
    }
    windowbond::waitUntilShown(restored);
    // Each window comes to the front once, backmost first, so their order
    // among themselves stays; hidden windows stay hidden. This document
    // comes last, with the palette above it.
    for (QWidget *w : backToFront) {
        if (w && w->isVisible() && w != this && w != palette) {
            w->raise();
            reg.bringToFront(w);
        }
    }
    raise();
    reg.bringToFront(this);
    if (palette && palette->isVisible() && palette->wRef() == this) {
        palette->raise();
        reg.bringToFront(palette);
    }
    activateWindow();
    reg.bringToFront(this);
    return false;
}
