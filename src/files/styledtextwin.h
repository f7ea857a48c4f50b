#pragma once
// The styled-text sheet: the page carries styled-text information that the
// saved page will no longer have. Save answers true, Cancel false, through
// the document's getResult. The attributes palette is hidden while the
// sheet is open.

#include "docdialog.h"

class MapDocument;

class styledTextWin : public documentDialog {
    Q_OBJECT
public:
    explicit styledTextWin(MapDocument &doc, QWidget *parent = nullptr);

    MapDocument *wRef;

    QLabel *StaticText1 = nullptr;
    QLabel *styledTextWarning = nullptr;
    QPushButton *PushButton2 = nullptr;   // "Cancel"
    QPushButton *PushButton1 = nullptr;   // "Save"

    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
    void Event_Close() override;
};
