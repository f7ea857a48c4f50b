#include "savewin.h"

#include "app/app.h"
#include "model/mapdocument.h"
#include "platform/windowregister.h"

#include <QLabel>
#include <QPushButton>

saveWin::saveWin(MapDocument &doc, std::function<bool()> save, QWidget *parent)
    // The sheet belongs to the command that closes the document: Quit
    // while the application is quitting, Close otherwise.
    : documentDialog(parent, 313,
                     dialogLook::commandTitle(app().isQuitting ? QStringLiteral("Quit") : QStringLiteral("Close")))
    , wRef(&doc)
    , m_save(std::move(save))
{
    makeSheet();
    Canvas1 = Canvas11;
    saveTxt = addText(QStringLiteral("Save changes?"), Type::Bold);
    info = addText(QStringLiteral("If you don't save, your changes will be lost."), Type::Small);
    dontSaveBtn = addButton(QStringLiteral("Don't save"), End::Left);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    okBtn = addButton(QStringLiteral("Save"));
    setDefaultButton(okBtn);
    setCancelButton(cancelBtn);
    connect(okBtn, &QPushButton::clicked, this, &saveWin::okBtn_Action);
    connect(dontSaveBtn, &QPushButton::clicked, this, &saveWin::dontSaveBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &saveWin::cancelBtn_Action);
    addKeyEquivalent(Qt::Key_D, [this] {
        if (dontSaveBtn->isVisible() && dontSaveBtn->isEnabled())
            dontSaveBtn->click();
    });
    attrPalette(false);
}

void saveWin::okBtn_Action()
{
    // Out of the way, so that the dialogs of saving can show on the document.
    hide();
    wRef->getResult = m_save ? m_save() : false;
    Close(true);
}

void saveWin::dontSaveBtn_Action()
{
    wRef->getResult = true;
    Close(true);
}

void saveWin::cancelBtn_Action()
{
    wRef->getResult = false;
    Close(false);
}

void saveWin::resetAnswer()
{
    wRef->getResult = false;
}

void saveWin::cancelAnswer()
{
    cancelBtn_Action();
}

void saveWin::Event_Close()
{
    hide();
    if (!wRef->getResult) {
        // The document stays open.
        attrPalette(true);
        return;
    }
    // The document is about to close: the palette comes back only for
    // another visible document window.
    const QWidget *own = parentWidget() ? parentWidget()->window() : nullptr;
    WindowRegister &windows = WindowRegister::instance();
    for (int i = 0; i < windows.count(); ++i) {
        QWidget *w = windows.windowAt(i);
        if (w && w != own && windows.kindAt(i) == WindowRegister::Kind::Document && w->isVisible()) {
            attrPalette(true);
            return;
        }
    }
}
