#include "editvaluewin.h"

#include "attrwin.h"
#include "keyfilter.h"

#include "app/app.h"
#include "app/dialoglook.h"
#include "document/mainwin.h"
#include "model/keyboard.h"
#include "mapcode/htmltext.h"
#include "platform/casekey.h"
#include "platform/numbers.h"
#include "platform/seams.h"
#include "platform/showntext.h"
#include "settings/localization.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using localizationModule::lookup;

namespace {

// Distances of the drawn layout, in pixels.
constexpr int kEdge = 10;          // the field's distance to the left, top and right edges
constexpr int kButtonGap = 20;     // above and below the Close button
constexpr int kFieldW = 348;
constexpr int kFieldH = 110;
constexpr int kButtonW = 69;
constexpr int kButtonH = 20;
constexpr int kMinW = 64;
constexpr int kMinH = 100;
constexpr int kDrawnBottom = kButtonGap + kButtonH + kButtonGap;

// With Ctrl held: moves and erasures by word, and a line feed or carriage
// return typed as a control character; -1 for any other key.
int controlKeyCode(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Left: return keyfilter::Left;
    case Qt::Key_Right: return keyfilter::Right;
    case Qt::Key_Up: return keyfilter::Up;
    case Qt::Key_Down: return keyfilter::Down;
    case Qt::Key_Home: return keyfilter::Home;
    case Qt::Key_End: return keyfilter::End;
    case Qt::Key_Backspace: return keyfilter::Backspace;
    case Qt::Key_Delete: return keyfilter::Delete;
    case Qt::Key_Return: return keyfilter::Return;
    case Qt::Key_Enter: return keyfilter::Enter;
    default: break;
    }
    if (e->text() == u"\n")
        return keyfilter::LineFeed;
    if (e->text() == u"\r")
        return keyfilter::Return;
    return -1;
}

} // namespace

// ---- The field

editValueFld::editValueFld(editValueWin *owner)
    : QPlainTextEdit(owner)
    , m_owner(owner)
{
    // The clipboard and the filter see every change; the field's own menu
    // would go around both.
    setContextMenuPolicy(Qt::NoContextMenu);
    setTabChangesFocus(false);
    // Long links and handlers have few blanks: a line breaks where it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void editValueFld::selectAllText()
{
    QTextCursor c = textCursor();
    c.setPosition(0);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

bool editValueFld::event(QEvent *e)
{
    // Tab is a key of the value (a blank), not a move to the Close button.
    if (QKeyEvent *k = keyfilter::plainTab(e)) {
        keyPressEvent(k);
        return true;
    }
    return QPlainTextEdit::event(e);
}

void editValueFld::keyPressEvent(QKeyEvent *e)
{
    if (keyboard::isModifierKey(e->key())) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    e->accept();
    int code = 0;
    QString key;
    if (e->modifiers() & Qt::ControlModifier) {
        // Text that arrives by the clipboard is not filtered: Close cleans it.
        if (e->matches(QKeySequence::Paste)) {
            insertPlainText(seams::clipboard().text());
            return;
        }
        if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)) {
            const QString selected = textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
            if (!selected.isEmpty()) {
                seams::clipboard().setText(selected);
                if (e->matches(QKeySequence::Cut))
                    textCursor().removeSelectedText();
            }
            return;
        }
        if (e->matches(QKeySequence::SelectAll)) {
            selectAllText();
            return;
        }
        code = controlKeyCode(e);
        // The field's other shortcuts (undo among them, which would bring
        // back text around the filter) do nothing here.
        if (code < 0)
            return;
    } else {
        code = keyfilter::keyCodeOf(e);
        key = e->text();
    }
    if (!m_owner->editFld_KeyDown(code, key))
        QPlainTextEdit::keyPressEvent(e);
}

// ---- The window

editValueWin::editValueWin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Untitled"));
    // The size box; no close, minimise or zoom button.
    setSizeGripEnabled(true);

    editFld = new editValueFld(this);
    dialogLook::setType(editFld, dialogLook::Type::Small);
    closeBtn = new QPushButton(QStringLiteral("Close"), this);
    closeBtn->setDefault(true);
    connect(closeBtn, &QPushButton::clicked, this, [this] { closeBtn_Action(); });
    closeBtn_Open();

    // The drawn layout, its widths in the system font; the button as large
    // as its caption needs, and the room under the field grown with it.
    const QSize button(std::max(dialogLook::scaled(this, kButtonW), closeBtn->sizeHint().width()),
                       std::max(kButtonH, closeBtn->sizeHint().height()));
    closeBtn->resize(button);
    m_bottom = kButtonGap + button.height() + kButtonGap;
    // The field shows about eight lines of its type, as drawn.
    const int lines = editFld->fontMetrics().lineSpacing();
    const int fieldH = std::max(kFieldH, 8 * lines + 2 * editFld->frameWidth() + 8);
    setMinimumSize(kMinW, kMinH - kDrawnBottom + m_bottom);
    setMaximumSize(32000, 32000);
    resize(kEdge + dialogLook::scaled(this, kFieldW) + kEdge, kEdge + fieldH + m_bottom);
    Event_Resized();
    if (parent)
        parent->installEventFilter(this);
}

bool editValueWin::eventFilter(QObject *watched, QEvent *e)
{
    // The document takes no keys while the editor is open, yet the window
    // manager may still hand it the activation as the editor opens (from
    // the palette's menu, the palette having had the focus): the editor
    // takes it, so that what the user types goes into its field at once.
    if (watched == parentWidget() && e->type() == QEvent::WindowActivate && isVisible() && !m_closing)
        activateWindow();
    return QDialog::eventFilter(watched, e);
}

void editValueWin::closeBtn_Open()
{
    closeBtn->setText(lookup(closeBtn->text()));
}

void editValueWin::init()
{
    w = app().attributes;
    if (!w || txtIndex < 0 || txtIndex >= attrWin::kRows)
        return;
    wRef = w->wRef();
    const attrTxt *row = w->txt[size_t(txtIndex)];
    editFld->setPlainText(row->text());
    editFld->tag = row->tag;
    m_rowTag = row->tag;
    QString title = w->label[size_t(txtIndex)]->text();
    const qsizetype colon = title.indexOf(u':');
    if (colon >= 0)
        title.remove(colon, 1);
    setWindowTitle(showntext::shortened(title));
    editFld->moveCursor(QTextCursor::End);
    editFld->setFocus(Qt::OtherFocusReason);
}

bool editValueWin::editFld_KeyDown(int code, const QString &key)
{
    keyfilter::Field f;
    f.tag = editFld->tag;
    f.text = editFld->toPlainText();
    const QTextCursor c = editFld->textCursor();
    f.selStart = c.selectionStart();
    f.selLength = c.selectionEnd() - c.selectionStart();
    if (casekey::same(f.tag, u"COORDS") && w && wRef && w->wRef() == wRef) {
        const QList<const CaseDict *> recs =
            paletteedit::records(static_cast<const MapDocument &>(wRef->doc()), w->targets);
        if (!recs.isEmpty())
            f.shape = recs.first()->value(u"SHAPE");
    }
    int tested = code;
    QString k = key;
    switch (keyfilter::decideInEditor(f, tested, k)) {
    case keyfilter::Verdict::Swallow:
        return true;
    case keyfilter::Verdict::Navigate:
    case keyfilter::Verdict::Erase:
    case keyfilter::Verdict::Tab:
        return false;
    case keyfilter::Verdict::Accept:
        if (code == keyfilter::Tab) {
            // The field puts the blank that was tested, not a TAB.
            editFld->insertPlainText(k);
            return true;
        }
        return false;
    case keyfilter::Verdict::Enter:
        closeBtn->click();
        return true;
    case keyfilter::Verdict::InsertComma:
        editFld->insertPlainText(QStringLiteral(","));
        return true;
    case keyfilter::Verdict::ReplaceAll:
        editFld->setPlainText(k);
        editFld->selectAllText();
        return true;
    }
    return true;
}

bool editValueWin::rowStillShown() const
{
    if (!w || !wRef || w->wRef() != wRef || txtIndex < 0 || txtIndex >= attrWin::kRows)
        return false;
    const attrTxt *row = w->txt[size_t(txtIndex)];
    return !row->isHidden() && row->tag == m_rowTag;
}

void editValueWin::closeBtn_Action()
{
    if (m_closing)
        return;
    m_closing = true;
    // A palette refilled for another document, or a row that went away or
    // shows another attribute now, is not what the user edited: nothing is
    // written anywhere.
    if (rowStillShown()) {
        attrTxt *row = w->txt[size_t(txtIndex)];
        const QString text = editFld->toPlainText();
        QString value;
        if (text == row->text()) {
            // Left as it was: a name read from a page stays as written.
            value = text;
        } else if (casekey::same(editFld->tag, u"COORDS")) {
            const QList<const CaseDict *> recs =
                paletteedit::records(static_cast<const MapDocument &>(wRef->doc()), w->targets);
            value = wRef->doc().getHTMLCoords(text, recs.isEmpty() ? QString() : recs.first()->value(u"SHAPE"));
        } else {
            value = htmlModule::trimHtml(text, editFld->tag);
        }
        // Compared exactly: a change of letter case alone is a change.
        if (row->text() != value) {
            hide();
            wRef->doc().winUC.dump(true, QStringLiteral("Edit Attribute"));
            // The step just taken is the one of this change: the row's
            // handling of it takes no second one.
            row->hasBeenClicked = true;
            // The palette applies a row's text change only while that row
            // holds the focus: this change is the user's edit of the row.
            w->hasTxtFocus = txtIndex;
            row->setValue(value);
        }
    }
    // Closed before the row takes the focus: a modal window that closes
    // hands the activation back to its document, which would take the
    // focus from the row again.
    close();
    if (rowStillShown()) {
        attrTxt *row = w->txt[size_t(txtIndex)];
        w->hasTxtFocus = txtIndex;
        if (w->isVisible() && !w->isActiveWindow())
            w->activateWindow();
        row->setFocus(Qt::OtherFocusReason);
        row->setSelection(0, int(row->text().size()));
        // A key typed there next takes an undo step of its own.
        row->hasBeenClicked = false;
    }
}

void editValueWin::Event_Resized()
{
    const int wd = width();
    const int ht = height();
    editFld->setGeometry(kEdge, kEdge, std::max(0, wd - 2 * kEdge), std::max(0, ht - kEdge - m_bottom));
    const int bw = closeBtn->width();
    const int left = int(num::roundHalfAway(wd / 2.0 - bw / 2.0));
    closeBtn->move(left, ht - kButtonGap - closeBtn->height());
}

void editValueWin::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    Event_Resized();
}

void editValueWin::closeEvent(QCloseEvent *e)
{
    // Every way out applies the value, also the window system's close.
    if (!m_closing)
        closeBtn_Action();
    e->accept();
}

void editValueWin::reject()
{
}

// ---- Opening, from the palette

void attrWin::editLongValue(int row)
{
    if (row < 0 || row >= kRows || !m_wRef)
        return;
    auto *editor = new editValueWin(m_wRef);
    editor->txtIndex = row;
    editor->init();
    editor->show();
}
