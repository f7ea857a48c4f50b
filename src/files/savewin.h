#pragma once
// The save-changes sheet of a modified document that is being closed.
// "Save" answers what saving the document into its page answers (true when
// it was written), "Don't save" (also Ctrl+D) true, Cancel false, through
// the document's getResult. The closing document sets the headline. The
// attributes palette is hidden while the sheet is open; when it closes the
// palette comes back if the document stays open, or if another visible
// document window remains.

#include "docdialog.h"

#include <functional>

class MapDocument;

class saveWin : public documentDialog {
    Q_OBJECT
public:
    // save writes the document into its page (Save As for a map without
    // one) and answers whether it was written; parent is the document
    // window the sheet belongs to.
    saveWin(MapDocument &doc, std::function<bool()> save, QWidget *parent = nullptr);

    MapDocument *wRef;
    iconCanvas *Canvas1 = nullptr;

    QLabel *saveTxt = nullptr;
    QLabel *info = nullptr;
    QPushButton *dontSaveBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *okBtn = nullptr;   // "Save"

    void okBtn_Action();
    void dontSaveBtn_Action();
    void cancelBtn_Action();

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
    void Event_Close() override;

private:
    std::function<bool()> m_save;
};
