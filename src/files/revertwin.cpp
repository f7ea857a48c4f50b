/*
 * Asks whether the unsaved changes of a map may be thrown away and leaves the answer in the
 * document's getResult. Nothing is reverted here: the buttons only store true or false and then
 * call Close. Building the sheet already switches the attributes palette off, and Event_Close
 * switches it on again, so a sheet that was built must also be closed.
 */
#include "revertwin.h"

#include "model/mapdocument.h"

#include <QLabel>
#include <QPushButton>

revertWin::revertWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 304, dialogLook::commandTitle(QStringLiteral("Revert…")))
    , wRef(&doc)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Discard changes?"), Type::Bold);
    StaticText2 = addText(QStringLiteral("Do you want to revert to the last saved version of the imagemap? "
                                         "This can not be undone."),
                          Type::Small);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    okBtn = addButton(QStringLiteral("Revert"));
    setDefaultButton(okBtn);
    setCancelButton(cancelBtn);
    connect(okBtn, &QPushButton::clicked, this, &revertWin::okBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &revertWin::cancelBtn_Action);
    attrPalette(false);
}

void revertWin::okBtn_Action()
{
    wRef->getResult = true;
    Close(true);
}

void revertWin::cancelBtn_Action()
{
    wRef->getResult = false;
    Close(false);
}

// Clears a true that an earlier question may have left in the document.
void revertWin::resetAnswer()
{
    wRef->getResult = false;
}

void revertWin::cancelAnswer()
{
    cancelBtn_Action();
}

void revertWin::Event_Close()
{
    hide();
    attrPalette(true);
}
