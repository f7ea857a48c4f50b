#include "imgsizewin.h"

#include "settings/settingsclass.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

imgSizeWin::imgSizeWin(settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 398, 163, QString())
    , m_settings(settings)
{
    StaticText1 = addText(QStringLiteral("Image size does not match code"), QRect(99, 15, 279, 20), 0, true);
    styledTextWarning1 = addText(
        QStringLiteral("The height and width attributes in the IMG-tag does not match the actual size of the image. "
                       "Zentar will use the coded size of the image."),
        QRect(99, 40, 279, 55), 10, false);
    dontShowChk = addCheckBox(QStringLiteral("Don't show again"), QRect(99, 100, 170, 20), 10, true);
    PushButton1 = addButton(QStringLiteral("OK"), QRect(309, 123, 69, 20));
    setDefaultButton(PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &imgSizeWin::PushButton1_Action);
}

void imgSizeWin::PushButton1_Action()
{
    m_settings.imgSizeWarning = !dontShowChk->isChecked();
    Close(true);
}
