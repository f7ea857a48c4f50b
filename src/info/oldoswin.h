#pragma once
// The notice shown instead of the program on a system that is too old.
// Always in English.

#include <QDialog>

class QLabel;
class QPushButton;

class oldOSWin : public QDialog {
    Q_OBJECT
public:
    explicit oldOSWin(QWidget *parent = nullptr);
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *PushButton1 = nullptr;
protected:
    // Escape and the close box quit as the button does: there is nothing else to do here.
    void reject() override;
private:
    void PushButton1_Action();
};

// The open notice, or a new one.
oldOSWin *oldOSWinInstance();

// The lowest system version the program runs on (10.2.0).
constexpr int32_t kLowestSystemVersion = 0x1020;
