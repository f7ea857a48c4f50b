#pragma once
// The result of an update check: up to date, failed, or news of a newer
// version with the server's text and a button to the download page. It also
// carries the check box of the start-up check.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class checkForUpdateWin : public QDialog {
    Q_OBJECT
public:
    explicit checkForUpdateWin(QWidget *parent = nullptr);

    QLabel *titleTxt = nullptr;
    QPlainTextEdit *infoTxt = nullptr;
    QCheckBox *autoChk = nullptr;
    QPushButton *btn[3] = {};     // indexes 1 (left, hidden at first) and 2 (right)

    // Fills the window for the answer of a check: empty, "error" (letter
    // case ignored) or the text of news, shown as it is.
    void showResult(const QString &s);
    // Fills the window for a check that had no server to ask: where to
    // name one.
    void showNoServer();

    void btn_Action(int index);
    void autoChk_Action();
};
