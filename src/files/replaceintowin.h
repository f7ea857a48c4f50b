#pragma once
// The Save Into question: the chosen page already holds a map of the
// document's name; replace it? "Replace" answers true, "Cancel" false,
// through the document's getResult. Both are plain buttons: Return presses
// neither, and the dialog is answered with the mouse. Escape and the close
// box still answer as Cancel.

#include "docdialog.h"

class MapDocument;

class replaceIntoWin : public documentDialog {
    Q_OBJECT
public:
    explicit replaceIntoWin(MapDocument &doc, QWidget *parent = nullptr);

    MapDocument *wRef;

    QLabel *StaticText1 = nullptr;
    QLabel *infoTxt = nullptr;       // set by init
    QPushButton *cancelBtn = nullptr;
    QPushButton *okBtn = nullptr;    // "Replace"

    // The question names the map; the name is shown unchanged.
    void init(const QString &mapName);
    void okBtn_Action();
    void cancelBtn_Action();

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
};
