#pragma once
// The compare-code sheet: before Save overwrites a map's code in its page
// the user confirms here, and may first open the lower half ("Inspect
// code") to read the old code of the page above the new code. Save answers
// true, Cancel false, through the document's getResult. "Don't show again"
// is stored into compareCode by Save only; the state of the disclosure
// triangle lives on in compareCodeShowCode. The attributes palette is
// hidden while the sheet is open.

#include "docdialog.h"

class MapDocument;
class QGroupBox;
class QPlainTextEdit;
class QToolButton;
class settingsClass;

class compareCodeWin : public documentDialog {
    Q_OBJECT
public:
    compareCodeWin(MapDocument &doc, settingsClass &settings, QWidget *parent = nullptr);

    MapDocument *wRef;

    QLabel *StaticText1 = nullptr;
    QLabel *changedTextWarning = nullptr;
    QToolButton *disTriangle = nullptr;   // checked: the code is shown
    QLabel *inspectLabel = nullptr;
    QCheckBox *dontChk = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *saveBtn = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *oldCode = nullptr;    // the caller fills both, unchanged
    QGroupBox *GroupBox2 = nullptr;
    QPlainTextEdit *newCode = nullptr;

    void saveBtn_Action();
    void cancelBtn_Action();
    // Every change of the triangle: the height follows it and the setting
    // stores it.
    void disTriangle_Action();
    void Event_Open();

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
    void Event_Close() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    settingsClass &m_settings;
};
