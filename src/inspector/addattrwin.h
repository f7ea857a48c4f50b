#pragma once
// The add-attribute dialog ("New Attribute"): adds to the shown areas, or
// to the map's default attributes, an attribute that the palette's add menu
// does not offer, by its name. The name is checked at every change of the
// field (typed, deleted or pasted); Add is enabled only for a name that is
// not empty, not reserved for the map code itself, not shown in a row
// already, and made of ASCII letters, digits, "-" and "_". Add hands the
// name to the palette, which does all the editing; the dialog itself
// changes nothing.

#include "files/docdialog.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class attrWin;
class extEditField;

class addAttrWin : public documentDialog {
    Q_OBJECT
public:
    // A new dialog in its initial state: empty name, box off, Add disabled.
    explicit addAttrWin(QWidget *parent = nullptr);

    // The row after which the new attribute's row goes, and the palette
    // that receives it; both set by the palette before the dialog runs.
    int where = 0;
    QPointer<attrWin> wRef;

    QLabel *StaticText1 = nullptr;
    extEditField *attrTxt = nullptr;
    QCheckBox *emptyValue = nullptr;
    QPushButton *PushButton2 = nullptr;   // Cancel
    QPushButton *okBtn = nullptr;         // Add

    static constexpr int kMaxNameLength = 20;

    // Whether name may be added to the palette shown: the check that
    // enables Add.
    static bool nameAcceptable(const QString &name, const attrWin *palette);

    void attrTxt_TextChange();
    void okBtn_Action();
    void PushButton2_Action();

protected:
    void Event_Close() override;
};

// The open add-attribute dialog, or a new one in its initial state.
addAttrWin *addAttrWinInstance();
