#pragma once
// The Set Bounds dialog: asks for the new width and/or height of the
// selected areas of one document. It is window-modal to its document and a
// child of it, so it closes with it; it applies its values itself, through
// the document, when the user clicks Change.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class mainWin;

class setBoundsWin : public QDialog {
    Q_OBJECT
public:
    // A new, hidden dialog on the document window.
    explicit setBoundsWin(mainWin *parent);

    // The document whose selected areas the dialog resizes; null once it
    // has gone.
    QPointer<mainWin> wRef;

    // Rows: index 0 is the width row, 1 the height row.
    QCheckBox *cChk[2] = {};
    QLineEdit *cFld[2] = {};
    QLabel *pLbl[2] = {};
    QLabel *cLbl[2] = {};
    QPushButton *cancelBtn = nullptr;
    QPushButton *okBtn = nullptr;

    // Fills the rows from the selection of wRef: the least and greatest
    // width and height of the selected areas (picture pixels), and whether
    // more than one is selected. Called once, before the dialog is shown.
    void init(int minW, int minH, int maxW, int maxH, bool multiple);

    // Events.
    void cChk_Action(int row);
    void okBtn_Action();
    void cancelBtn_Action();
    void Event_Close();

    // Escape answers as Cancel.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closed = false;
};
