/*
 * Shows a notice that the coded image size differs from the real one, and lets OK store whether
 * the notice appears again.
 */
#include "imgsizewin.h"

#include "settings/settingsclass.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

imgSizeWin::imgSizeWin(settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 279, dialogLook::commandTitle(QStringLiteral("Open Map…")))
    , m_settings(settings)
{
    StaticText1 = addText(QStringLiteral("Image size does not match code"), Type::Bold);
    styledTextWarning1 = addText(
        QStringLiteral("The height and width attributes in the IMG-tag does not match the actual size of the image. "
                       "Zentar will use the coded size of the image."),
        Type::Small);
    dontShowChk = addCheckBox(QStringLiteral("Don't show again"), Type::SmallBold);
    PushButton1 = addButton(QStringLiteral("OK"));
    setDefaultButton(PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &imgSizeWin::PushButton1_Action);
}

void imgSizeWin::PushButton1_Action()
{
    // The box means "don't show" and the setting "show", so a ticked box stores false. Escape and
    // the close box take the inherited cancelAnswer and leave the setting alone, even with the box
    // ticked.
    m_settings.imgSizeWarning = !dontShowChk->isChecked();
    Close(true);
}
