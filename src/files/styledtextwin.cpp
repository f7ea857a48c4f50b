/*
 * Asks for consent before a page is saved without its text styles, and leaves the answer in the
 * document's getResult. Both buttons write the answer before they call Close, and cancelAnswer
 * takes the same path as the Cancel button. The constructor hides the attributes palette and
 * Event_Close brings it back.
 */
#include "styledtextwin.h"

#include "model/mapdocument.h"

#include <QLabel>
#include <QPushButton>

styledTextWin::styledTextWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 213, dialogLook::commandTitle(QStringLiteral("Save")))
    , wRef(&doc)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Remove textstyles"), Type::Bold);
    styledTextWarning = addText(
        QStringLiteral("The text in the file seems to be styled. The text in the saved file will not be. "
                       "Please see the documentation for more information."),
        Type::Small);
    PushButton2 = addButton(QStringLiteral("Cancel"));
    PushButton1 = addButton(QStringLiteral("Save"));
    setDefaultButton(PushButton1);
    setCancelButton(PushButton2);
    connect(PushButton1, &QPushButton::clicked, this, &styledTextWin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &styledTextWin::PushButton2_Action);
    attrPalette(false);
}

void styledTextWin::PushButton1_Action()
{
    wRef->getResult = true;
    Close(true);
}

void styledTextWin::PushButton2_Action()
{
    wRef->getResult = false;
    Close(false);
}

void styledTextWin::resetAnswer()
{
    wRef->getResult = false;
}

void styledTextWin::cancelAnswer()
{
    PushButton2_Action();
}

void styledTextWin::Event_Close()
{
    // The palette returns after either answer, since neither one closes the document here.
    hide();
    attrPalette(true);
}
