#pragma once
// The name-changed notice: the map's name differs from the one it had in
// the page, so IMG tags that use the map by its former name need changing
// by hand. One "OK" and a "Don't show again" box, which turns the notice
// off through nameChangedWarning. A sheet that leaves the attributes
// palette as it is.

#include "docdialog.h"

class settingsClass;

class nameChangedWin : public documentDialog {
    Q_OBJECT
public:
    explicit nameChangedWin(settingsClass &settings, QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr;
    QLabel *styledTextWarning1 = nullptr;
    QCheckBox *dontShowChk = nullptr;
    QPushButton *PushButton1 = nullptr;

    // "OK": nameChangedWarning = not the box, then close.
    void PushButton1_Action();

private:
    settingsClass &m_settings;
};
