// The palette window: its geometry, its controls and their events, its
// opening and closing, the keys that reach it, and its moves and resizes.

#include "attrwin.h"

#include "attrtable.h"

#include "app/app.h"
#include "app/menubar.h"
#include "app/resources.h"
#include "document/mainwin.h"
#include "model/keyboard.h"
#include "inspector/docking.h"
#include "inspector/keyfilter.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "platform/windowregister.h"
#include "platform/windowbond.h"
#include "settings/localization.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <limits>

using localizationModule::lookup;

// ---- Geometry

PaletteGeometry PaletteGeometry::design()
{
    return PaletteGeometry();
}

PaletteGeometry PaletteGeometry::forFonts(const QFont &field, const QFont &label)
{
    PaletteGeometry g;
    const QFontMetrics fm(field);
    const QFontMetrics lm(label);
    // A frameless line edit draws its text one pixel in from top and bottom.
    g.lineH = std::max({12, fm.height() + 2, lm.height()});
    // The label column takes the longest label the palette itself gives.
    QStringList labels = attrtable::displayNames();
    labels << QStringLiteral("Coordinates") << QStringLiteral("Map Name");
    int widest = 0;
    for (const QString &l : std::as_const(labels))
        widest = std::max(widest, lm.horizontalAdvance(lookup(l) + u':'));
    g.labelW = std::max(90, widest + 2);
    const QStringList notice =
        lookup(QStringLiteral("Can't display all attributes\nA maximum of 20 attributes can be displayed"))
            .split(localizationModule::lineEnd());
    for (const QString &l : notice)
        g.noticeW = std::max(g.noticeW, fm.horizontalAdvance(l) + 4);
    return g;
}

int PaletteGeometry::minWidth() const
{
    return std::max(txtLeft() + 80 + 64, noticeW + 20);
}

int PaletteGeometry::heightFor(int n) const
{
    if (n > 20)
        return sentinelTop() + sentinelH() + 7;
    return rowTop(std::max(n, 0)) + lineH + 7;
}

// ---- The row controls

attrTxt::attrTxt(attrWin *palette, int index)
    : extEditField(palette)
    , index(index)
    , m_palette(palette)
{
    // A value is held whole however long it is (a long link, a polygon's
    // coordinates): the line edit's own limit of 32,767 characters is lifted.
    setMaxLength(std::numeric_limits<int>::max());
    // The Edit menu, not the field's own menu and shortcuts, edits the text.
    setContextMenuPolicy(Qt::NoContextMenu);
    // A click or the palette's Tab gives a field the focus; the palette
    // coming to the front does not.
    setFocusPolicy(Qt::ClickFocus);
    if (MenuModel *bar = MenuModel::applicationMenuBar()) {
        bar->addHandler(this, QStringLiteral("EditCopy"), std::function<bool()>([this] { return EditCopy_Action(); }));
        bar->addHandler(this, QStringLiteral("EditCut"), std::function<bool()>([this] { return EditCut_Action(); }));
        bar->addHandler(this, QStringLiteral("EditPaste"), std::function<bool()>([this] { return EditPaste_Action(); }));
        // Copy and Cut take the field's selected text.
        bar->addEnabler(this, [this, bar] {
            if (MenuItem *i = bar->item(QStringLiteral("EditCopy")))
                i->setEnabled(hasSelectedText());
            if (MenuItem *i = bar->item(QStringLiteral("EditCut")))
                i->setEnabled(hasSelectedText() && !isReadOnly());
        });
    }
    connect(this, &QLineEdit::textChanged, this, [this] {
        m_palette->txt_TextChange(this->index);
        lastText = text();
        fitShaping();
        // A text short enough is laid out whole, however it came.
        if (echoMode() != QLineEdit::Normal && text().size() <= kHugeText)
            setEchoMode(QLineEdit::Normal);
    });
}

void attrTxt::setValue(const QString &value)
{
    // The echo mode is set before the text, so that the text is never laid
    // out whole on the way.
    if (value.size() > kHugeText && !hasFocus())
        setEchoMode(QLineEdit::NoEcho);
    setText(value);
}

void attrTxt::paintEvent(QPaintEvent *e)
{
    if (echoMode() != QLineEdit::NoEcho) {
        extEditField::paintEvent(e);
        return;
    }
    // The panel, and the end of the text where the line edit puts it with
    // the cursor at the end: its last pixel in the last column of the
    // text's line, which lies two pixels in from the contents' sides and is
    // centred upright; drawn as far as the contents reach.
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    const QRect line(contents.x() + 2, contents.y() + (contents.height() - fm.height() + 1) / 2,
                     contents.width() - 4, fm.height());
    // Four characters for every pixel of the contents fill them, marks that
    // take no room of their own and all.
    const QString whole = text();
    qsizetype from = std::max<qsizetype>(0, whole.size() - 4 * (std::max(contents.width(), 0) + 4));
    if (from > 0 && whole.at(from).isLowSurrogate())
        ++from;
    // Laid out as the line edit lays out its text, so that the stretch's
    // glyphs stand where they would in the whole line (to a fraction of a
    // pixel where the font's advances are not whole pixels).
    QTextLayout layout(whole.mid(from), font());
    QTextOption option = layout.textOption();
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    layout.endLayout();
    if (!l.isValid())
        return;
    p.setClipRect(contents);
    p.setPen(opt.palette.color(QPalette::Text));
    layout.draw(&p, QPointF(line.x() + line.width() - 1 - l.naturalTextWidth(), line.y()));
}

void attrTxt::fitShaping()
{
    // Only a stretch of a text this long shows at a time.
    constexpr qsizetype kLongText = 1000;
    const bool unshaped = text().size() > kLongText;
    QFont f = font();
    if (((f.styleStrategy() & QFont::PreferNoShaping) != 0) == unshaped)
        return;
    f.setStyleStrategy(QFont::StyleStrategy(unshaped ? f.styleStrategy() | QFont::PreferNoShaping
                                                     : f.styleStrategy() & ~QFont::PreferNoShaping));
    setFont(f);
}

bool attrTxt::EditCopy_Action()
{
    if (hasSelectedText())
        copySelected();
    return true;
}

bool attrTxt::EditCut_Action()
{
    if (hasSelectedText() && !isReadOnly()) {
        copySelected();
        del();
    }
    return true;
}

bool attrTxt::EditPaste_Action()
{
    if (isReadOnly())
        return true;
    const QString text = seams::clipboard().text();
    // Text copied from this map's fields is the map's own, as the map
    // holds it; anything else comes in from elsewhere.
    m_palette->m_asStored = !text.isEmpty() && text == m_palette->m_copiedText && m_palette->m_copiedFrom
                            && m_palette->m_copiedFrom == m_palette->m_wRef;
    insert(text);
    m_palette->m_asStored = false;
    return true;
}

void attrTxt::copySelected()
{
    seams::clipboard().setText(selectedText());
    m_palette->m_copiedText = selectedText();
    m_palette->m_copiedFrom = m_palette->m_wRef;
}

bool attrTxt::event(QEvent *e)
{
    // The field takes Tab and Shift+Tab itself: the palette decides where
    // the focus goes.
    if (QKeyEvent *k = keyfilter::plainTab(e)) {
        keyPressEvent(k);
        return true;
    }
    return extEditField::event(e);
}

namespace {

// With Ctrl held a field takes only moves and erasures by word.
int controlKeyCode(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: return keyfilter::Left;
    case Qt::Key_Right: return keyfilter::Right;
    case Qt::Key_Home: return keyfilter::Home;
    case Qt::Key_End: return keyfilter::End;
    case Qt::Key_Backspace: return keyfilter::Backspace;
    case Qt::Key_Delete: return keyfilter::Delete;
    default: return -1;
    }
}

} // namespace

void attrTxt::keyPressEvent(QKeyEvent *e)
{
    if (keyboard::isModifierKey(e->key())) {
        extEditField::keyPressEvent(e);
        return;
    }
    if (m_palette->menuShortcut(e)) {
        e->accept();
        return;
    }
    int code = 0;
    QString key;
    if (e->modifiers() & Qt::ControlModifier) {
        code = controlKeyCode(e);
        if (code < 0) {
            // The field's own shortcuts (undo, select all, ...) do not
            // act behind the palette's back.
            e->accept();
            return;
        }
    } else {
        code = keyfilter::keyCodeOf(e);
        key = e->text();
    }
    if (!m_palette->txt_KeyDown(index, code, key))
        extEditField::keyPressEvent(e);
    // A key typed into a field never goes on to the document.
    e->accept();
}

void attrTxt::focusInEvent(QFocusEvent *e)
{
    // Edited, the text is laid out whole.
    if (echoMode() != QLineEdit::Normal)
        setEchoMode(QLineEdit::Normal);
    extEditField::focusInEvent(e);
    // A menu popping up over the field does not end its visit.
    if (e->reason() != Qt::PopupFocusReason)
        m_palette->txt_GotFocus(index);
}

void attrTxt::focusOutEvent(QFocusEvent *e)
{
    extEditField::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        m_palette->txt_LostFocus(index);
}

attrLabel::attrLabel(attrWin *palette, int index)
    : QLabel(palette)
    , index(index)
    , m_palette(palette)
{
}

void attrLabel::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->label_MouseDown(index, p.x(), p.y());
}

void attrLabel::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->label_MouseDrag(index, p.x(), p.y());
}

void attrLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->label_MouseUp(index, p.x(), p.y());
}

attrButton::attrButton(attrWin *palette, Kind kind, int index)
    : QWidget(palette)
    , kind(kind)
    , index(index)
    , m_palette(palette)
{
    setFocusPolicy(Qt::NoFocus);
}

void attrButton::setBackdrop(const QImage &picture)
{
    backdrop = picture;
    // At once, also inside a press that waits for a menu.
    repaint();
}

void attrButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, backdrop);
}

void attrButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    if (kind == Kind::Remove)
        m_tracking = m_palette->remove_MouseDown(index, p.x(), p.y());
    else
        m_palette->add_MouseDown(index, p.x(), p.y());
}

void attrButton::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_tracking)
        return;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->remove_MouseDrag(index, p.x(), p.y());
}

void attrButton::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_tracking || e->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->remove_MouseUp(index, p.x(), p.y());
}

attrPop::attrPop(attrWin *palette, int index)
    : QWidget(palette)
    , index(index)
    , m_palette(palette)
{
    setFocusPolicy(Qt::NoFocus);
}

void attrPop::paintEvent(QPaintEvent *)
{
    // A small arrow pointing down, like a pop-up menu's.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QPointF tri[3] = {QPointF(1, 3), QPointF(9, 3), QPointF(5, 8)};
    p.drawPolygon(tri, 3);
}

void attrPop::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = mapTo(m_palette, e->position().toPoint());
    m_palette->invokePop_MouseDown(index, p.x(), p.y());
}

// ---- The palette

attrWin::attrWin(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    Layout();
    CreateControls();
    Event_Open();
    for (int i = 0; i < kRows; ++i) {
        remove_Open(i);
        add_Open(i);
        invokePop_Open(i);
    }
    TooManyFld_Open();

    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    // A window manager reports a drag as many moves; the docking rules
    // look at where the palette comes to rest.
    m_settle->setInterval(250);
    connect(m_settle, &QTimer::timeout, this, [this] { userGeometryChanged(); });
    m_placeCheck = new QTimer(this);
    m_placeCheck->setSingleShot(true);
    m_placeCheck->setInterval(400);
    connect(m_placeCheck, &QTimer::timeout, this, [this] { checkPlace(); });
    m_desktopCheck = new QTimer(this);
    m_desktopCheck->setSingleShot(true);
    m_desktopCheck->setInterval(300);
    connect(m_desktopCheck, &QTimer::timeout, this, [this] { checkDesktop(); });
    m_holdTimer = new QTimer(this);
    m_holdTimer->setInterval(15);
    connect(m_holdTimer, &QTimer::timeout, this, [this] { holdTick(); });

    WindowRegister::instance().add(this, WindowRegister::Kind::Floating);

    // The palette goes with its document to the document's workspace,
    // whoever moves the document there. The window manager may also put the
    // palette back on another workspace after it was asked to move it
    // (Metacity, taking on a palette shown a moment before): it follows its
    // document again then.
    m_desktopWatch = std::make_unique<windowbond::DesktopWatch>([this](WId moved) {
        const mainWin *w = m_wRef;
        const QWindow *own = windowHandle();
        if ((w && w->windowHandle() && w->windowHandle()->winId() == moved) || (own && own->winId() == moved))
            QMetaObject::invokeMethod(this, [this] { followDesktop(); }, Qt::QueuedConnection);
    });

    // F10 opens the first menu of the document the palette shows.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (m_wRef)
            mainWin::menus().openFirstMenu(m_wRef->menuBar());
    });
}

attrWin::~attrWin()
{
    disconnect(m_docConnection);
}

void attrWin::Layout()
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Shown beside the document the user works in, never taking its place
    // as the active window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Attributes"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    m_geometry = PaletteGeometry::forFonts(QApplication::font(), bold);
    const PaletteGeometry &g = m_geometry;
    const int h = g.heightFor(21) + 1;
    setMinimumSize(g.minWidth(), h - 61);
    setMaximumSize(32000, h);
    resize(g.width(), h);
    ownGeometry(geometry());
}

void attrWin::CreateControls()
{
    const PaletteGeometry &g = m_geometry;
    const int w = g.width();
    QFont bold = font();
    bold.setBold(true);

    auto makeTxt = [&](int i) {
        auto *t = new attrTxt(this, i);
        t->setFrame(false);
        QPalette pal = t->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        t->setPalette(pal);
        if (i == kRows) {
            t->setGeometry(g.txtLeft(), g.sentinelTop(), 160, g.lineH);
            t->setFocusPolicy(Qt::NoFocus);
            t->hide();
        } else {
            t->setGeometry(g.txtLeft(), g.rowTop(i), g.txtWidth(w), g.lineH);
        }
        txt[size_t(i)] = t;
    };
    auto makeLabel = [&](int i) {
        auto *l = new attrLabel(this, i);
        l->setFont(bold);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        if (i == kRows) {
            l->setGeometry(20, g.sentinelTop(), g.labelW - 10, g.sentinelH());
            l->hide();
        } else {
            l->setGeometry(g.labelLeft(), g.rowTop(i), g.labelW, g.lineH);
            l->setText(i == 0 ? QStringLiteral("Name:") : QStringLiteral("Tag %1:").arg(i));
            if (i == 0)
                l->setToolTip(QStringLiteral("COORDS"));
        }
        label[size_t(i)] = l;
    };
    auto makeButton = [&](attrButton::Kind kind, int i) {
        auto *b = new attrButton(this, kind, i);
        b->setBackdrop(pm());
        const bool isRemove = kind == attrButton::Kind::Remove;
        b->setGeometry(isRemove ? g.removeLeft(w) : g.addLeft(w), g.buttonTop(i), 14, 14);
        b->setToolTip(isRemove ? QStringLiteral("Remove this attribute") : QStringLiteral("Add new attribute"));
        if (isRemove) {
            remove[size_t(i)] = b;
            if (i == 0)
                b->hide();
        } else {
            add[size_t(i)] = b;
        }
    };
    auto makePop = [&](int i) {
        auto *p = new attrPop(this, i);
        p->setGeometry(g.popLeft(w), g.popTop(i), 10, 10);
        p->setToolTip(QStringLiteral("Shortcuts"));
        if (i == 0)
            p->hide();
        invokePop[size_t(i)] = p;
    };

    // The order in which the controls were laid out, which is also the
    // order the platform would step through them.
    for (int i : {11, 20, 21, 1, 0})
        makeTxt(i);
    for (int i = 0; i <= 13; ++i)
        makeLabel(i);
    for (int i = 0; i <= 13; ++i)
        makeButton(attrButton::Kind::Remove, i);
    for (int i = 0; i <= 13; ++i)
        makeButton(attrButton::Kind::Add, i);
    makeLabel(21);
    for (int i : {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13})
        makeTxt(i);
    for (int i = 1; i <= 13; ++i)
        makePop(i);
    makePop(0);
    for (int i = 14; i <= 20; ++i)
        makeLabel(i);
    for (int i = 14; i <= 20; ++i)
        makeButton(attrButton::Kind::Remove, i);
    for (int i = 14; i <= 20; ++i)
        makeButton(attrButton::Kind::Add, i);
    for (int i = 14; i <= 19; ++i)
        makeTxt(i);
    for (int i = 14; i <= 20; ++i)
        makePop(i);

    multiSelLabel = new QLabel(QStringLiteral("2 selected"), this);
    multiSelLabel->setAlignment(Qt::AlignCenter);
    multiSelLabel->setGeometry(62, g.rowTop(0), w - 124, g.lineH);
    multiSelLabel->hide();
    TooManyFld = new QLabel(QStringLiteral("Can't display all attributes\nA maximum of 20 attributes can be displayed"), this);
    TooManyFld->setAlignment(Qt::AlignCenter);
    TooManyFld->setGeometry(9, g.noticeTop(), w - 20, g.noticeH());
    for (QLabel *l : {multiSelLabel, TooManyFld}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }
}

void attrWin::anchorControls()
{
    if (!TooManyFld)
        return;
    const PaletteGeometry &g = m_geometry;
    const int w = width();
    for (int i = 0; i < kRows; ++i) {
        txt[size_t(i)]->setGeometry(g.txtLeft(), g.rowTop(i), std::max(0, g.txtWidth(w)), g.lineH);
        invokePop[size_t(i)]->move(g.popLeft(w), g.popTop(i));
        remove[size_t(i)]->move(g.removeLeft(w), g.buttonTop(i));
        add[size_t(i)]->move(g.addLeft(w), g.buttonTop(i));
    }
    multiSelLabel->resize(std::max(0, w - 124), g.lineH);
    TooManyFld->resize(std::max(0, w - 20), g.noticeH());
}

void attrWin::Event_Open()
{
    // The five faces of the buttons, cut from the strip; all share its
    // last cell as their shape.
    const QImage &strip = pm();
    const QImage mask = strip.copy(70, 0, 14, 14);
    auto cell = [&](int x) { return withMask(strip.copy(x, 0, 14, 14), mask); };
    minus0 = cell(14);
    minus1 = cell(42);
    plus0 = cell(0);
    plus1 = cell(28);
    plusd = cell(56);
    for (int i = 0; i < kRows; ++i) {
        if (i >= 1)
            remove[size_t(i)]->setBackdrop(minus0);
        add[size_t(i)]->setBackdrop(plus0);
    }
    strHelper = txt[0]->font();
    hasTxtFocus = -1;
}

void attrWin::remove_Open(int row)
{
    remove[size_t(row)]->setToolTip(lookup(remove[size_t(row)]->toolTip()));
}

void attrWin::add_Open(int row)
{
    add[size_t(row)]->setToolTip(lookup(add[size_t(row)]->toolTip()));
}

void attrWin::invokePop_Open(int row)
{
    invokePop[size_t(row)]->setToolTip(lookup(invokePop[size_t(row)]->toolTip()));
}

void attrWin::TooManyFld_Open()
{
    TooManyFld->setText(lookup(TooManyFld->text()));
}

mainWin *attrWin::wRef() const
{
    return m_wRef;
}

void attrWin::bind(mainWin *w)
{
    if (m_wRef != w || (!w && m_docConnection)) {
        disconnect(m_docConnection);
        m_docConnection = {};
        m_wRef = w;
        if (w)
            m_docConnection = connect(&w->doc(), &MapDocument::changed, this,
                                      [this](MapDocument::Changes what) { documentChanged(what); });
    }
    // Bound first: a palette put back on the screen for its new document
    // (IceWM) goes on that document's workspace, not the old one's.
    floatAbove(w);
    followDesktop();
}

void attrWin::floatAbove(QWidget *document)
{
    // A window manager keeps a window above the one it is a transient of,
    // and above no other program's windows. A hidden document window not
    // yet made has no native window to be bound to; the palette is bound
    // when the document is shown or activated.
    QWindow *doc = document ? document->windowHandle() : nullptr;
    if (!doc)
        return;
    if (!windowHandle())
        create();
    QWindow *own = windowHandle();
    if (!own || own->transientParent() == doc)
        return;
    const bool shown = isVisible();
    if (shown && windowbond::followsBondInPlace() && windowbond::rebindInPlace(own, doc)) {
        // A palette the window manager minimized along with its old
        // document comes back, now bound to this one; one on view comes up
        // above this document, which has just come forward. (A window
        // manager takes a raise of a minimized window for a restore, and
        // may restore the old document with it.)
        if (isDown())
            showOnScreen();
        else
            raise();
        return;
    }
    // Where the bond is read only when a window is put on the screen, a
    // palette on view is taken off it and put there again, once the window
    // manager has let go of it. It is taken off before it leaves its old
    // document: a window manager minimizes a palette along with that
    // document, and brings the document back with the palette should the
    // palette come back while still bound to it.
    if (shown) {
        hide();
        windowbond::waitUntilReleased(own);
    }
    own->setTransientParent(doc);
    if (shown)
        showOnScreen();
}

bool attrWin::isDown()
{
    if (isVisible())
        if (const std::optional<bool> down = windowbond::minimizedByManager(windowHandle()))
            return *down;
    return isMinimized();
}

bool attrWin::takeOffIfDown()
{
    if (!isVisible() || !isDown())
        return false;
    // The window manager took the palette down along with the document it
    // was bound to then. Moved or brought back as it is, some managers
    // (Openbox) bring that document back with it, even when the palette
    // has been bound to another since: it is taken off the screen for good,
    // and put back later as a new window, bound to the document it has then.
    hide();
    if (QWindow *own = windowHandle())
        windowbond::waitUntilReleased(own);
    return true;
}

bool attrWin::documentOnView() const
{
    const mainWin *w = m_wRef;
    return w && w->onScreen();
}

void attrWin::showAgain()
{
    if (documentOnView())
        show();
}

void attrWin::showOnScreen()
{
    takeOffIfDown();
    // Qt puts a window it takes for a minimized one back on the screen as
    // soon as that state is cleared, before it writes the window's bond as
    // it shows it: a palette off the screen gets its bond first, or it
    // would come back bound to the document it went down with.
    QWindow *own = windowHandle();
    if (!isVisible() && own && own->transientParent())
        windowbond::rebindInPlace(own, own->transientParent());
    followDesktop();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (own)
        own->setWindowStates(own->windowStates() & ~Qt::WindowMinimized);
    show();
}

void attrWin::followDesktop()
{
    // Window managers keep a window above the one it floats above on the
    // same workspace, but not all of them (Metacity) take it along when
    // that window moves to another: there it would wait unseen, and Show
    // Attributes would close it.
    QWindow *own = windowHandle();
    const mainWin *w = m_wRef;
    if (!own || !w)
        return;
    const std::optional<quint32> to = windowbond::desktopOf(w->windowHandle());
    if (to && windowbond::desktopOf(own) != to) {
        windowbond::moveToDesktop(own, *to);
        // A palette on view is moved by the window manager, which may let
        // the request go (Metacity, now and then, just after taking the
        // palette on): one still elsewhere a moment later is put on the
        // screen again, where a window manager reads the workspace a window
        // asks for.
        if (isVisible())
            m_desktopCheck->start();
    }
}

void attrWin::checkDesktop()
{
    QWindow *own = windowHandle();
    const mainWin *w = m_wRef;
    if (!own || !w || !isVisible())
        return;
    const std::optional<quint32> to = windowbond::desktopOf(w->windowHandle());
    if (!to || windowbond::desktopOf(own) == to)
        return;
    hide();
    windowbond::waitUntilReleased(own);
    showOnScreen();
}

void attrWin::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // A window manager that minimizes a document takes its transients down
    // with it, also one that was bound to another document a moment
    // before: a palette whose document is on view comes back at once.
    QTimer::singleShot(0, this, [this] {
        if (isMinimized() && isVisible() && documentOnView()) {
            showOnScreen();
            raise();
        }
    });
}

MapDocument *attrWin::document() const
{
    return m_wRef ? &m_wRef->doc() : nullptr;
}

void attrWin::documentChanged(MapDocument::Changes what)
{
    // The palette's own edits are shown already; while a gesture is under
    // way the rows wait for its settled state.
    if (m_ownEdit > 0)
        return;
    using C = MapDocument::Change;
    if (what & (C::Areas | C::Selection | C::DefaultAttributes | C::MapName | C::AreaAttributes))
        setInfo(false);
}

// ---- Closing

void attrWin::closeEvent(QCloseEvent *e)
{
    e->accept();
    Event_Close();
}

void attrWin::Event_Close()
{
    if (app().attributes == this)
        app().attributes = nullptr;
    if (MenuItem *i = WindowsShowTagswindow())
        i->setChecked(false);
}

// ---- Keys

bool attrWin::menuShortcut(QKeyEvent *e)
{
    if (!(e->modifiers() & Qt::ControlModifier) || keyboard::isModifierKey(e->key()))
        return false;
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(e->key())));
    MenuModel &bar = mainWin::menus();
    // The palette has no menu bar of its own: its keys run the commands of
    // the menu bar its documents show, as they stand now (the pass also
    // sets the keys that some items take only at times).
    bar.enableMenuItems();
    std::function<MenuItem *(MenuItem *)> find = [&](MenuItem *it) -> MenuItem * {
        for (int i = 0; i < it->count(); ++i) {
            MenuItem *c = it->child(i);
            if (c->isMenu()) {
                if (MenuItem *hit = find(c))
                    return hit;
            } else if (!c->isSeparator()
                       && ((!c->shortcut().isEmpty() && c->shortcut().keySequence() == pressed)
                           || (!c->alternateKey().isEmpty() && c->alternateKey() == pressed))) {
                return c;
            }
        }
        return nullptr;
    };
    MenuItem *hit = find(&bar.root());
    if (!hit)
        return false;
    bool usable = true;
    for (MenuItem *it = hit; it && it != &bar.root(); it = it->parent())
        usable = usable && it->enabled();
    if (usable)
        bar.dispatch(hit);
    return true;
}

void attrWin::keyPressEvent(QKeyEvent *e)
{
    if (menuShortcut(e)) {
        e->accept();
        return;
    }
    if (keyboard::isModifierKey(e->key())) {
        QWidget::keyPressEvent(e);
        return;
    }
    if (Event_KeyDown(mainWin::keyCodeOf(e), e->modifiers()))
        e->accept();
    else
        e->ignore();
}

bool attrWin::Event_KeyDown(int code, Qt::KeyboardModifiers modifiers)
{
    // Keys never reach a document off the screen.
    if (!documentOnView())
        return false;
    return m_wRef->xKeyDown(code, modifiers);
}

bool attrWin::focusNextPrevChild(bool)
{
    // Tab outside a field is the document's key (it brings the focus back
    // into the first field).
    return false;
}

// ---- Moves and resizes

void attrWin::placeContent(const QPoint &topLeft, int width)
{
    QRect r(topLeft, size());
    if (width > 0)
        r.setWidth(std::clamp(width, minimumWidth(), maximumWidth()));
    ownGeometry(r);
    setGeometry(r);
    m_askedAt = r.topLeft();
    m_placeTries = 0;
    m_placeCheck->start();
}

void attrWin::checkPlace()
{
    // Placed several times in quick succession (maps opening and coming
    // forward one after another), the palette may be left where an earlier
    // placement put it: a window manager busy with one request can let the
    // next go (Metacity, resizing the palette at the same time), and the
    // answers to the earlier requests, coming late, are taken for the
    // window manager's own few pixels. Still off the place asked for a
    // moment later, it is put there again; a window manager that keeps it
    // a few pixels off is left to do so.
    if (!isVisible() || (geometry().topLeft() - m_askedAt).manhattanLength() <= docking::kTolerance
        || ++m_placeTries > 2)
        return;
    const QRect r(m_askedAt, size());
    ownGeometry(r);
    setGeometry(r);
    m_placeCheck->start();
}

void attrWin::ownGeometry(const QRect &r)
{
    m_ownGeometry = r;
    m_ownSince.start();
}

bool attrWin::isOwnGeometry()
{
    if (geometry() == m_ownGeometry)
        return true;
    // A window manager may put a window a few pixels off the place asked
    // for, answering at once: taking that for the user's move would have
    // the palette placed again, and put off again, without end.
    if (m_ownSince.isValid() && m_ownSince.elapsed() < 200) {
        m_ownGeometry = geometry();
        return true;
    }
    return false;
}

void attrWin::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (isVisible() && !isOwnGeometry()) {
        // The user's move is where the palette goes.
        m_placeCheck->stop();
        m_settle->start();
    }
}

void attrWin::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    anchorControls();
    // The fields widen with the palette, the program's resizes included:
    // whether a text fits its field decides its "Edit…" item.
    if (TooManyFld && e->size().width() != e->oldSize().width())
        setPops();
    if (isVisible() && !isOwnGeometry())
        m_settle->start();
}

void attrWin::userGeometryChanged()
{
    if (isOwnGeometry())
        return;
    const bool resized = size() != m_ownGeometry.size();
    // Where the user left it is where the palette stays, unless it docks.
    m_ownGeometry = geometry();
    if (resized)
        Event_Resized();
    else
        Event_Moved();
}

void attrWin::Event_Moved()
{
    app().moveAttrWin(m_wRef);
}

void attrWin::Event_Resized()
{
    app().moveAttrWin(m_wRef);
    setPops();
}
