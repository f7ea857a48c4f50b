#pragma once
// The image-size notice: the IMG tag gives the picture another size than
// its own, and the map keeps the coded size. One "OK" and a "Don't show
// again" box, which turns the notice off through imgSizeWarning.

#include "docdialog.h"

class settingsClass;

class imgSizeWin : public documentDialog {
    Q_OBJECT
public:
    explicit imgSizeWin(settingsClass &settings, QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr;
    QLabel *styledTextWarning1 = nullptr;
    QCheckBox *dontShowChk = nullptr;
    QPushButton *PushButton1 = nullptr;

    // "OK": imgSizeWarning = not the box, then close.
    void PushButton1_Action();

private:
    settingsClass &m_settings;
};
