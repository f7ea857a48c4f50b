#include "replaceintowin.h"

#include "settings/localization.h"
#include "document/model/mapdocument.h"

#include <QLabel>
#include <QPushButton>

replaceIntoWin::replaceIntoWin(MapDocument &doc, QWidget *parent)
    : documentDialog(parent, 423, 136, QString())
    , wRef(&doc)
{
    StaticText1 = addText(QStringLiteral("Replace imagemap?"), QRect(99, 15, 304, 20), 0, true);
    infoTxt = addText(QString(), QRect(99, 40, 304, 44), 11, false, false);
    cancelBtn = addButton(QStringLiteral("Cancel"), QRect(253, 96, 69, 20));
    okBtn = addButton(QStringLiteral("Replace"), QRect(334, 96, 69, 20));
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
    if (at >= 0)
        text.replace(at, 2, mapName);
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

void replaceIntoWin::resetAnswer()
{
    wRef->getResult = false;
}

void replaceIntoWin::cancelAnswer()
{
    cancelBtn_Action();
}
