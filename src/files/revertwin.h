#pragma once
// The revert sheet: throw away the changes since the map was last read or
// saved? "Revert" answers true, Cancel false, through the document's
// getResult. The attributes palette is hidden while the sheet is open.

#include "docdialog.h"

class MapDocument;

class revertWin : public documentDialog {
    Q_OBJECT
public:
    explicit revertWin(MapDocument &doc, QWidget *parent = nullptr);

    MapDocument *wRef;

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *okBtn = nullptr;   // "Revert"

    void okBtn_Action();
    void cancelBtn_Action();

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
    void Event_Close() override;
};
