#include "revertwin.h"

#include "document/model/mapdocument.h"

#include <QLabel>
#include <QPushButton>

revertWin::revertWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 423, 131, QString())
    , wRef(&doc)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Discard changes?"), QRect(99, 15, 304, 20), 0, true);
    StaticText2 = addText(QStringLiteral("Do you want to revert to the last saved version of the imagemap? "
                                         "This can not be undone."),
                          QRect(99, 40, 304, 39), 11, false);
    cancelBtn = addButton(QStringLiteral("Cancel"), QRect(253, 91, 69, 20));
    okBtn = addButton(QStringLiteral("Revert"), QRect(334, 91, 69, 20));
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
