#pragma once
// The window that greets the user on a start without a settings file.

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

class welcomeWin : public QDialog {
    Q_OBJECT
public:
    explicit welcomeWin(QWidget *parent = nullptr);

    // The welcome text (English; looked up when the window opens).
    static QString welcomeText();
    // The logo as the canvas shows it: faded to 63/255 of its opacity.
    static QImage fadedLogo();

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *PushButton1 = nullptr;

private:
    void PushButton1_Action();
};

// The open welcome window, or a new one (shown at once).
welcomeWin *welcomeWinInstance();
