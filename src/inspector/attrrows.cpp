// Adding, removing and rearranging rows: the add-attribute menu, a new row
// below a given one, the remove buttons, and dragging a row by its label.
// Each change of the records is one undo step of the document.

#include "attrwin.h"

#include "addattrwin.h"
#include "attrtable.h"

#include "app/app.h"
#include "app/hmenu.h"
#include "app/resources.h"
#include "document/mainwin.h"
#include "platform/casekey.h"
#include "platform/seams.h"
#include "settings/localization.h"

#include <QCursor>
#include <QPixmap>
#include <QTimer>

#include <memory>

using localizationModule::lookup;

namespace {

// Half a second, in ticks, that a label must be held still to pick its row up.
constexpr qint64 kHoldTicks = 30;

void setLabelColour(QLabel *l, const QColor &c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

} // namespace

// ---- The add-attribute menu

bool attrWin::add_MouseDown(int row, int, int)
{
    MapDocument *d = document();
    if (!d || d->isMakingPoly)
        return false;
    attrButton *button = add[size_t(row)];
    button->setBackdrop(plus1);

    QStringList shown;
    for (int r = 0; r < kRows; ++r)
        if (!txt[size_t(r)]->tag.isEmpty())
            shown << txt[size_t(r)]->tag;
    const QList<const CaseDict *> recs = paletteedit::records(static_cast<const MapDocument &>(*d), targets);

    const ::HMenu fallback;
    const ::HMenu &factory = app().HMenu ? *app().HMenu : fallback;
    MenuItem menu;
    auto events = std::make_unique<MenuItem>(lookup(QStringLiteral("Script Events")));
    events->setSubmenu(true);
    bool pendingSeparator = false;
    const QStringList &names = attrtable::names();
    const QStringList &display = attrtable::displayNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &n = names.at(i);
        if (n == u"-") {
            if (pendingSeparator) {
                events->append(factory.getSeparator());
                pendingSeparator = false;
            }
            continue;
        }
        if (casekey::contains(shown, n))
            continue;
        bool checked = false;
        for (const CaseDict *rec : recs)
            checked = checked || rec->hasKey(n);
        const QString text = lookup(display.at(i));
        QImage badge;
        if (!casekey::hasLower(n)) {
            if ((casekey::same(n, u"HREF") || casekey::same(n, u"ALT")) && !d->selectedItems.isEmpty()) {
                badge = p32();
            } else if (casekey::same(n, u"HIDEFOCUS")) {
                if (menu.count() > 0)
                    menu.append(factory.getSeparator());
                badge = pIE();
            } else {
                badge = p40();
            }
            menu.append(factory.getHMenu(text, n, QPixmap::fromImage(badge), checked));
        } else {
            pendingSeparator = true;
            badge = casekey::same(n, u"onContextMenu") ? pIE() : p40();
            events->append(factory.getHMenu(text, n, QPixmap::fromImage(badge), checked));
        }
    }
    if (events->count() > 0) {
        if (menu.count() > 0)
            menu.append(factory.getSeparator());
        menu.append(std::move(events));
    }
    if (menu.count() > 0)
        menu.append(factory.getSeparator());
    menu.append(factory.getHMenu(lookup(QStringLiteral("Other…")), QStringLiteral("other"), false));

    MenuItem *chosen = menu.popUp(QCursor::pos());
    button->setBackdrop(plus0);
    if (!chosen)
        return false;
    const QString tag = chosen->tag().toString();
    if (casekey::same(tag, u"other")) {
        // Any other attribute by name: the dialog hands it to addAttr.
        addAttrWin *dialog = addAttrWinInstance();
        dialog->where = row;
        dialog->wRef = this;
        dialog->ShowModal();
        return false;
    }
    addAttr(row, chosen->text(), tag, !casekey::same(tag, u"HIDEFOCUS"));
    return false;
}

// ---- A new row

void attrWin::addAttr(int row, const QString &label, const QString &name, bool hasValue)
{
    MapDocument *d = document();
    // Room for one more row below row, of at most 20.
    if (!d || row < 0 || row >= kMaxAttributes || rowInUse(kMaxAttributes))
        return;
    const QString labelText = hasValue ? label + u':' : label;
    // The visit under way ends first, so nothing written into the rows
    // below reaches the records.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    hasTxtFocus = -1;

    bool copied = false;
    for (int j = kMaxAttributes; j >= row + 2; --j) {
        if (!rowInUse(j - 1))
            continue;
        setRowContent(j, rowContent(j - 1));
        if (!copied) {
            setWinHeight(j);
            copied = true;
        }
    }
    const int at = row + 1;
    attrTxt *f = txt[size_t(at)];
    f->tag = name;
    this->label[size_t(at)]->setText(labelText);
    this->label[size_t(at)]->setToolTip(getHelpTag(name, false));
    f->setText(QString());
    f->setVisible(hasValue);
    if (!copied)
        setWinHeight(at);

    {
        OwnEdit own(this);
        paletteedit::addAttribute(*d, targets, name, hasValue, rowOrder());
    }
    invokePop[size_t(at)]->setVisible(valPopHandler(at, false));
    // A value-less attribute has no field to type into.
    if (hasValue) {
        if (isVisible() && !isActiveWindow())
            activateWindow();
        f->setFocus(Qt::OtherFocusReason);
    }
}

// ---- Remove buttons

bool attrWin::hitsButton(const attrButton *b, int x, int y) const
{
    // The button's own left column and top row count as outside.
    return b->x() < x && x < b->x() + b->width() && b->y() < y && y < b->y() + b->height();
}

bool attrWin::remove_MouseDown(int row, int, int)
{
    MapDocument *d = document();
    if (!d || d->isMakingPoly)
        return false;
    remove[size_t(row)]->setBackdrop(minus1);
    return true;
}

void attrWin::remove_MouseDrag(int row, int x, int y)
{
    attrButton *b = remove[size_t(row)];
    b->setBackdrop(hitsButton(b, x, y) ? minus1 : minus0);
}

void attrWin::remove_MouseUp(int row, int x, int y)
{
    attrButton *b = remove[size_t(row)];
    b->setBackdrop(minus0);
    MapDocument *d = document();
    if (!d || !hitsButton(b, x, y))
        return;
    for (int r = 1; r < kRows; ++r)
        txt[size_t(r)]->deselect();
    if (QWidget *f = focusWidget())
        f->clearFocus();
    hasTxtFocus = -1;
    const QString name = txt[size_t(row)]->tag;
    // The rows below close up; the sentinel row below row 20 is empty.
    for (int k = row; k < kRows; ++k) {
        RowContent c = rowContent(k + 1);
        if (k + 1 == kRows)
            c.popVisible = false;
        setRowContent(k, c);
        if (!rowInUse(k + 1))
            break;
    }
    {
        OwnEdit own(this);
        paletteedit::removeAttribute(*d, targets, name, rowOrder());
    }
    setInfo(false);
}

// ---- Dragging a row by its label

bool attrWin::label_MouseDown(int row, int x, int y)
{
    MapDocument *d = document();
    // Row 0 never moves. While a polygon is drawn the rows may not match
    // the areas, and no row is picked up.
    if (row == 0 || row >= kRows || !d || d->isMakingPoly)
        return false;
    m_dragState = DragState::Holding;
    m_dragRow = row;
    m_pressPoint = QPoint(x, y);
    m_holdStart = seams::system().ticks();
    m_holdTimer->start();
    return false;
}

void attrWin::holdTick()
{
    if (m_dragState != DragState::Holding) {
        m_holdTimer->stop();
        return;
    }
    if (seams::system().ticks() >= m_holdStart + kHoldTicks) {
        m_holdTimer->stop();
        beginRowDrag();
    }
}

void attrWin::label_MouseDrag(int, int x, int y)
{
    if (m_dragState == DragState::Holding) {
        // Not a pixel of movement while the row is being picked up.
        if (QPoint(x, y) != m_pressPoint) {
            m_holdTimer->stop();
            m_dragState = DragState::Idle;
        }
        return;
    }
    if (m_dragState == DragState::Dragging)
        rowDragPass(y);
}

void attrWin::label_MouseUp(int, int x, int y)
{
    if (m_dragState == DragState::Holding) {
        m_holdTimer->stop();
        if (QPoint(x, y) != m_pressPoint) {
            m_dragState = DragState::Idle;
            return;
        }
        // Released still within the half second: a drag that ends where it began.
        beginRowDrag();
    }
    if (m_dragState != DragState::Dragging)
        return;
    rowDragPass(y);
    endRowDrag();
}

void attrWin::beginRowDrag()
{
    if (QWidget *f = focusWidget())
        f->clearFocus();
    hasTxtFocus = -1;
    m_dragged = rowContent(m_dragRow);
    setLabelColour(label[size_t(m_dragRow)], QColor(127, 127, 127));
    m_dragAt = m_dragRow;
    m_dragState = DragState::Dragging;
    repaint();
}

void attrWin::rowDragPass(int y)
{
    // Only the height counts: each row's band is its label's, and a
    // pointer in no band leaves the dragged row where it is.
    for (int i = 1; i < kRows; ++i) {
        attrLabel *l = label[size_t(i)];
        const bool place = !l->isHidden() && !txt[size_t(i)]->tag.isEmpty();
        if (!place || !(y < l->y() + l->height() && l->y() < y))
            continue;
        const int c = m_dragAt;
        if (c < i) {
            for (int j = c; j < i; ++j) {
                setRowContent(j, rowContent(j + 1));
                setLabelColour(label[size_t(j)], Qt::black);
            }
        } else if (c > i) {
            for (int j = c; j > i; --j) {
                setRowContent(j, rowContent(j - 1));
                setLabelColour(label[size_t(j)], Qt::black);
            }
        }
        setRowContent(i, m_dragged);
        setLabelColour(l, QColor(127, 127, 127));
        m_dragAt = i;
        repaint();
    }
}

void attrWin::endRowDrag()
{
    m_dragState = DragState::Idle;
    setLabelColour(label[size_t(m_dragAt)], Qt::black);
    MapDocument *d = document();
    if (!d)
        return;
    // Also a row put back where it was: the shown records take the rows'
    // order, without an undo step.
    OwnEdit own(this);
    paletteedit::arrangeAttributes(*d, targets, rowOrder(), m_dragAt != m_dragRow);
}
