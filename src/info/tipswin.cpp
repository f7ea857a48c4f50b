#include "tipswin.h"

#include "app/dialoglook.h"
#include "platform/seams.h"
#include "platform/windowregister.h"
#include "settings/localization.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

using localizationModule::lookup;

namespace {
QPointer<tipsWin> g_tips;

// Margins of the drawn window: the texts stand 11 pixels in from the sides
// and the heading 4 from the top.
constexpr int kSide = 11;
constexpr int kTop = 4;
constexpr int kBottom = 6;
} // namespace

QString tipsWin::tipsText()
{
    // The English wording is each tip's key; the strings tables word the
    // tips for this platform.
    static const char *const list[] = {
        "you can right-click (or control-click) in the main window to select an area covered by another?",
        "when you copy areas, they are copied as HTML-code which you can paste directly into an HTML-editor?",
        "you can click the small black arrow next to the Link-attribute to automatically get the relative path to a file?",
        "you can significally speed up drawing on slow machines if you set areas to be transparent?",
        "area coordinates can be set as percentage values, related to the image width and height?",
        "you can move selected areas with the arrow-keys? Pressing shift moves them quicker.",
        "you can drag and drop images or HTML-documents onto Zentar's icon in Finder or the dock?",
        "you can paste HTML-code which is automatically converted into areas?",
        "Zentar automatically downloads images from the internet if the IMG-tag in a document points to a URL?",
        "you can click on the small black arrows in the Attributes-window to copy the value from any area in any open window?",
        "you can add a new point in a polygon by holding shift and drag an existing point, or remove a point by holding option down?",
        "you can click a tool twice to lock it, allowing you to create more areas without having to reselect the tool?",
        "you can resize multiple selected areas with overlapping corner points simultaneously?",
        "you can re-arrange the attributes by holding the mouse down over an attributes name and drag it around in the window?",
    };
    QStringList lines;
    for (const char *tip : list)
        lines << QString::fromUtf8(tip);
    return lines.join(localizationModule::lineEnd());
}

QStringList tipsWin::tips()
{
    return tipsText().split(localizationModule::lineEnd());
}

tipsWin::tipsWin(QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(lookup(QStringLiteral("Tips")));

    StaticText1 = new QLabel(lookup(QStringLiteral("Did you know that...")), this);
    dialogLook::setType(StaticText1, dialogLook::Type::SmallBold);
    tipsFld = new QLabel(this);
    dialogLook::setType(tipsFld, dialogLook::Type::Small);
    tipsFld->setTextFormat(Qt::PlainText);
    tipsFld->setWordWrap(true);
    tipsFld->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The texts take no clicks: every click reaches the window.
    StaticText1->setAttribute(Qt::WA_TransparentForMouseEvents);
    tipsFld->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSide, kTop, kSide, kBottom);
    layout->setSpacing(1);
    layout->addWidget(StaticText1, 0, Qt::AlignLeft);
    layout->addWidget(tipsFld, 1);

    // As wide as drawn, never so narrow that the heading is cut; only the
    // width is the user's to change.
    setMinimumWidth(qMax(dialogLook::scaled(this, 100), StaticText1->sizeHint().width() + 2 * kSide));
    setMaximumWidth(32000);
    resize(dialogLook::scaled(this, 360), height());

    setTips(true);
    fitHeight();
}

void tipsWin::setTips(bool random)
{
    const QStringList list = tips();
    if (random) {
        currTip = seams::system().random(0, int(list.size()) - 1);
    } else {
        ++currTip;
        if (currTip < 0 || currTip >= list.size())
            currTip = 0;
    }
    tipsFld->setText(lookup(list.value(currTip)));
}

void tipsWin::fitHeight()
{
    const int textWidth = qMax(1, width() - 2 * kSide);
    const QFontMetrics metrics(tipsFld->font());
    int tallest = 0;
    for (const QString &tip : tips()) {
        const QRect r = metrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                             lookup(tip));
        tallest = qMax(tallest, r.height());
    }
    const int h = kTop + StaticText1->sizeHint().height() + layout()->spacing() + tallest + kBottom;
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}

void tipsWin::mousePressEvent(QMouseEvent *event)
{
    setTips(false);
    event->accept();
}

void tipsWin::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    placeAtBottomLeft();
    // The frame was taken from another window's, or guessed: once the
    // window manager has drawn this one's, a different one places the
    // window again, so that the whole frame ends at the bottom edge.
    const QMargins estimated = WindowRegister::instance().frameMargins(this);
    const QPointer<tipsWin> self = this;
    WindowRegister::whenFramed(this, [self, estimated] {
        if (self && WindowRegister::instance().frameMargins(self) != estimated)
            self->placeAtBottomLeft();
    });
}

void tipsWin::placeAtBottomLeft()
{
    // The frame's bottom-left corner, 20 pixels in from the left, at the
    // bottom left of the main screen's free area.
    const QRect screen = seams::system().screenRect(QPoint());
    const QMargins frame = WindowRegister::instance().frameMargins(this);
    const QPoint corner(screen.left() + 20, screen.top() + screen.height() - (height() + frame.top() + frame.bottom()));
    move(corner);
    // A window already made for the screen is put by its content where it
    // is moved until it is framed; the window system is told to put the
    // frame there.
    if (QWindow *native = windowHandle())
        native->setFramePosition(corner);
}

void tipsWin::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void tipsWin::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

tipsWin *tipsWinInstance()
{
    if (!g_tips) {
        g_tips = new tipsWin();
        g_tips->show();
    }
    return g_tips;
}
