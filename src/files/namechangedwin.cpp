#include "namechangedwin.h"

#include "settings/settingsclass.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

nameChangedWin::nameChangedWin(settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 398, 163, QString())
    , m_settings(settings)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Map name has changed"), QRect(99, 15, 279, 20), 0, true);
    styledTextWarning1 = addText(
        QStringLiteral("You will need to manually update any IMG-tags in your code that uses the map."),
        QRect(99, 40, 279, 55), 10, false);
    dontShowChk = addCheckBox(QStringLiteral("Don't show again"), QRect(99, 100, 170, 20), 10, true);
    PushButton1 = addButton(QStringLiteral("OK"), QRect(309, 123, 69, 20));
    setDefaultButton(PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &nameChangedWin::PushButton1_Action);
}

void nameChangedWin::PushButton1_Action()
{
    m_settings.nameChangedWarning = !dontShowChk->isChecked();
    Close(true);
}
