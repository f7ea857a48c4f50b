/*
 * Carries a modal document dialog from the reset of its answer to the hook that follows its
 * closing. ShowModal calls resetAnswer, then hands the dialog to the installed runner or, without
 * one, to exec. A subclass's buttons write their answer and call Close, while Escape and the close
 * box arrive through reject and cancelAnswer. The runner and the palette hook are static, shared
 * by the dialogs of the whole program until they are replaced.
 */
#include "docdialog.h"

#include "app/app.h"
#include "inspector/attrwin.h"
#include "settings/localization.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

using localizationModule::lookup;

namespace {

documentDialog::Runner &runnerSlot()
{
    static documentDialog::Runner r;
    return r;
}

documentDialog::PaletteHook &paletteSlot()
{
    static documentDialog::PaletteHook h;
    return h;
}

} // namespace

documentDialog::documentDialog(QWidget *parent, int textWidth, const QString &title)
    : QDialog(parent)
    , frame(this, textWidth)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(title);
    Canvas11 = frame.icon;
}

documentDialog::~documentDialog() = default;

documentDialog::Runner documentDialog::setRunner(Runner runner)
{
    // A moved-from std::function is left in an unspecified state, so the slot must be assigned
    // right after.
    Runner old = std::move(runnerSlot());
    runnerSlot() = std::move(runner);
    return old;
}

documentDialog::PaletteHook documentDialog::setPaletteHook(PaletteHook hook)
{
    PaletteHook old = std::move(paletteSlot());
    paletteSlot() = std::move(hook);
    return old;
}

QString documentDialog::chooseFile(const seams::FileRequest &request, FileAction action)
{
    attrPalette(false);
    const QString chosen =
        action == FileAction::Save ? seams::files().saveFile(request) : seams::files().openFile(request);
    attrPalette(true);
    return chosen;
}

void documentDialog::attrPalette(bool visible)
{
    if (paletteSlot()) {
        paletteSlot()(visible);
        return;
    }
    if (attrWin *p = app().attributes) {
        if (visible)
            p->showAgain();
        else
            p->hide();
    }
}

void documentDialog::makeSheet()
{
    if (parentWidget())
        setWindowModality(Qt::WindowModal);
}

void documentDialog::addKeyEquivalent(Qt::Key letter, std::function<void()> action)
{
    // A key sequence matches its modifiers exactly, so Shift needs a shortcut of its own.
    for (const QKeyCombination keys : {QKeyCombination(Qt::CTRL, letter), QKeyCombination(Qt::CTRL | Qt::SHIFT, letter)}) {
        auto *s = new QShortcut(QKeySequence(keys), this);
        connect(s, &QShortcut::activated, this, action);
    }
}

void documentDialog::ShowModal()
{
    resetAnswer();
    if (runnerSlot())
        runnerSlot()(*this);
    else
        exec();
}

QLabel *documentDialog::addText(const QString &text, Type type, bool lookUp)
{
    return frame.addText(lookUp ? lookup(text) : text, type);
}

QPushButton *documentDialog::addButton(const QString &caption, End end)
{
    auto *b = new QPushButton(lookup(caption), this);
    // Only the default button answers Return, wherever the focus is.
    b->setAutoDefault(false);
    frame.addToButtonRow(b, end);
    return b;
}

QCheckBox *documentDialog::addCheckBox(const QString &caption, Type type)
{
    return frame.addCheckBox(lookup(caption), type);
}

void documentDialog::setDefaultButton(QPushButton *button)
{
    button->setDefault(true);
}

void documentDialog::setCancelButton(QPushButton *button)
{
    // Call this once per dialog: a second shortcut with the same keys makes both ambiguous, and
    // neither then emits activated.
    auto *s = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(s, &QShortcut::activated, button, [button] {
        if (button->isEnabled() && button->isVisible())
            button->click();
    });
}

void documentDialog::cancelAnswer()
{
    Close(false);
}

void documentDialog::Close(bool accepted)
{
    // done hides the dialog first, so Event_Close finds it closed, yet runs before exec returns to
    // ShowModal. done is virtual, so a subclass's clean-up runs here too.
    done(accepted ? QDialog::Accepted : QDialog::Rejected);
    Event_Close();
}

// QDialog's own reject would call done directly, skipping both the answer and Event_Close.
void documentDialog::reject()
{
    // Escape and the close box.
    cancelAnswer();
}
