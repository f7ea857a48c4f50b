/*
 * Builds a one-button sheet and writes the user's choice into the shared settings only when the
 * button is clicked.
 */
#include "namechangedwin.h"

#include "settings/settingsclass.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

nameChangedWin::nameChangedWin(settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 279, dialogLook::commandTitle(QStringLiteral("Save")))
    , m_settings(settings)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Map name has changed"), Type::Bold);
    styledTextWarning1 = addText(
        QStringLiteral("You will need to manually update any IMG-tags in your code that uses the map."),
        Type::Small);
    dontShowChk = addCheckBox(QStringLiteral("Don't show again"), Type::SmallBold);
    PushButton1 = addButton(QStringLiteral("OK"));
    setDefaultButton(PushButton1);
    connect(PushButton1, &QPushButton::clicked, this, &nameChangedWin::PushButton1_Action);
}

void nameChangedWin::PushButton1_Action()
{
    // The setting is the inverse of the box: ticked stores false, and saveTo then skips this
    // notice.
    m_settings.nameChangedWarning = !dontShowChk->isChecked();
    // saveTo reads no answer from this sheet and goes on to write the page.
    Close(true);
}
