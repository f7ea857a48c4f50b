#include "addattrwin.h"

#include "attrwin.h"

#include "app/controls.h"
#include "platform/casekey.h"
#include "settings/localization.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using localizationModule::lookup;

namespace {

QPointer<addAttrWin> g_open;

// Names that belong to the map code itself: no area record holds them as
// an attribute of its own.
const QStringList &reservedNames()
{
    static const QStringList names = {QStringLiteral("SHAPE"), QStringLiteral("COORDS"), QStringLiteral("NOHREF"),
                                      QStringLiteral("MAP"),   QStringLiteral("AREA"),   QStringLiteral("USEMAP"),
                                      QStringLiteral("ISMAP")};
    return names;
}

bool nameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
}

} // namespace

addAttrWin::addAttrWin(QWidget *parent)
    : documentDialog(parent, 270, lookup(QStringLiteral("New Attribute")))
{
    setAttribute(Qt::WA_DeleteOnClose);

    StaticText1 = new QLabel(lookup(QStringLiteral("Attribute name:")), this);
    dialogLook::setType(StaticText1, Type::SmallBold);
    attrTxt = new extEditField(this);
    dialogLook::setType(attrTxt, Type::Small);
    attrTxt->setMaxLength(kMaxNameLength);
    attrTxt->setMinimumWidth(dialogLook::scaled(this, 138));
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(dialogLook::scaled(this, 13));
    nameRow->addWidget(StaticText1);
    nameRow->addWidget(attrTxt, 1);
    frame.addToColumn(nameRow);
    emptyValue = addCheckBox(QStringLiteral("This is an \"empty\" attribute without a value"), Type::Small);

    PushButton2 = addButton(QStringLiteral("Cancel"));
    okBtn = addButton(QStringLiteral("Add"));
    setDefaultButton(okBtn);
    setCancelButton(PushButton2);
    okBtn->setEnabled(false);

    connect(attrTxt, &QLineEdit::textChanged, this, &addAttrWin::attrTxt_TextChange);
    connect(okBtn, &QPushButton::clicked, this, &addAttrWin::okBtn_Action);
    connect(PushButton2, &QPushButton::clicked, this, &addAttrWin::PushButton2_Action);
    attrTxt->setFocus();
}

bool addAttrWin::nameAcceptable(const QString &name, const attrWin *palette)
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    // Whole names only: SHAPES or AREA1 are names of their own.
    if (casekey::contains(reservedNames(), name))
        return false;
    // A name a row shows already; row 0 (the map name or the coordinates)
    // is no attribute of the records.
    if (palette) {
        for (int r = 1; r < attrWin::kRows; ++r)
            if (casekey::same(name, palette->txt[size_t(r)]->tag))
                return false;
    }
    return std::all_of(name.begin(), name.end(), nameCharacter);
}

void addAttrWin::attrTxt_TextChange()
{
    okBtn->setEnabled(nameAcceptable(attrTxt->text(), wRef));
}

void addAttrWin::okBtn_Action()
{
    const QString name = attrTxt->text();
    if (!wRef) {
        Close(false);
        return;
    }
    // Return presses Add only while it is enabled; this holds for any other
    // way of pressing it as well.
    if (!nameAcceptable(name, wRef))
        return;
    // Hidden first, so that the focus the palette gives its new row stays there.
    hide();
    wRef->addAttr(where, name, name, !emptyValue->isChecked());
    Close(true);
}

void addAttrWin::PushButton2_Action()
{
    Close(false);
}

void addAttrWin::Event_Close()
{
    // A later "Other…" opens a new dialog, even before this one is gone.
    if (g_open == this)
        g_open = nullptr;
}

addAttrWin *addAttrWinInstance()
{
    if (!g_open)
        g_open = new addAttrWin;
    return g_open;
}
