/*
 * Asks whether a map already in the page may be replaced and leaves the answer in the document's
 * getResult. The constructor builds the dialog with an empty message, so init has to run before it
 * is shown. Both buttons store their answer first and call Close after it, and cancelAnswer takes
 * the same way as the Cancel button.
 */
#include "replaceintowin.h"

#include "settings/localization.h"
#include "model/mapdocument.h"
#include "platform/showntext.h"

#include <QLabel>
#include <QPushButton>

replaceIntoWin::replaceIntoWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 304, dialogLook::commandTitle(QStringLiteral("Save Into…")))
    , wRef(&doc)
{
    StaticText1 = addText(QStringLiteral("Replace imagemap?"), Type::Bold);
    infoTxt = addText(QString(), Type::Small, false);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    okBtn = addButton(QStringLiteral("Replace"));
    connect(okBtn, &QPushButton::clicked, this, &replaceIntoWin::okBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &replaceIntoWin::cancelBtn_Action);
}

void replaceIntoWin::init(const QString &mapName)
{
    QString text = localizationModule::lookup(
        QStringLiteral("An imagemap with the name \"%1\" does already exist in the file. Do you want to replace "
                       "that map?"));
    // Only the first marker takes the name, and a marker in the name stays as typed.
    const int at = text.indexOf(QLatin1String("%1"));
    // A translation without the marker gives -1 here and is shown as it stands, without the name.
    if (at >= 0)
        text.replace(at, 2, showntext::shortened(mapName));
    infoTxt->setText(text);
}

void replaceIntoWin::okBtn_Action()
{
    wRef->getResult = true;
    Close(true);
}

void replaceIntoWin::cancelBtn_Action()
{
    wRef->getResult = false;
    Close(false);
}

// Puts back false, so that a true left by an earlier question of the same document can't pass for
// a new answer.
void replaceIntoWin::resetAnswer()
{
    wRef->getResult = false;
}

void replaceIntoWin::cancelAnswer()
{
    cancelBtn_Action();
}
