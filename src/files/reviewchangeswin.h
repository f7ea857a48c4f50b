#pragma once
// The review-changes dialog of a quit with several modified documents.
// "Review Changes…" closes the visible document windows front to back,
// each modified one asking with its own save-changes sheet, until one of
// them is cancelled; "Discard Changes" (also Ctrl+D) hides them all, so
// that the quit closes them without a question; Cancel abandons the quit.
// It answers through the application object: every button clears rwIsOpen,
// Cancel sets abortQuit. The attributes palette keeps its state.

#include "docdialog.h"

class reviewChangesWin : public documentDialog {
    Q_OBJECT
public:
    // count: the documents to review, shown in the headline.
    explicit reviewChangesWin(int count, QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QPushButton *discardBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *reviewBtn = nullptr;

    void reviewBtn_Action();
    void discardBtn_Action();
    void cancelBtn_Action();

    // The documents to review: the entries of Window > Maps whose document
    // is visible and has unsaved changes.
    static int documentsToReview();

protected:
    void cancelAnswer() override;
};
