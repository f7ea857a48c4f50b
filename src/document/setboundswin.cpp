/*
 * Asks for a new width, height or both for the selected areas and passes the numbers to the
 * document. The constructor builds both rows with the fields and the Change button disabled; the
 * caller then sets wRef and calls init, which reads the selection through it to choose rows and
 * texts. Ticking a box enables its field and the Change button. Change, Cancel and Escape all end
 * in close(), whose event restores the attributes palette that the constructor hid.
 */
#include "setboundswin.h"

#include "app/dialoglook.h"
#include "settings/localization.h"
#include "document/mainwin.h"
#include "files/docdialog.h"
#include "platform/numbers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using localizationModule::lookup;

namespace {

// Distances of the drawn layout, in pixels.
constexpr int kEdgeLeft = 10;
constexpr int kEdgeTop = 14;
constexpr int kEdgeRight = 14;
constexpr int kEdgeBottom = 20;
constexpr int kExplanationIndent = 20;   // under the check box's caption
constexpr int kRowGap = 8;
constexpr int kButtonGap = 12;

} // namespace

setBoundsWin::setBoundsWin(mainWin *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(dialogLook::commandTitle(QStringLiteral("Set Bounds…")));
    setSizeGripEnabled(false);

    // Each row: the check box, its field and "pixels" on one line, the
    // explanation under them. Hidden controls take no room, so the window
    // is only as tall as the rows it shows.
    auto *rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    rows->setVerticalSpacing(kRowGap);
    rows->setColumnStretch(0, 1);
    for (int i = 0; i < 2; ++i) {
        cChk[i] = new QCheckBox(this);
        dialogLook::setType(cChk[i], dialogLook::Type::SmallBold);
        // clicked fires for user actions, not for setChecked, so a box ticked from code would
        // leave its field disabled. The row number is captured by value because i is gone when the
        // click arrives.
        connect(cChk[i], &QCheckBox::clicked, this, [this, i] { cChk_Action(i); });

        cFld[i] = new QLineEdit(this);
        dialogLook::setType(cFld[i], dialogLook::Type::Small);
        // Up to three digits and nothing else; room for a prefilled size of
        // four digits and the cursor.
        cFld[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), cFld[i]));
        cFld[i]->setFixedWidth(cFld[i]->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
        QPalette p = cFld[i]->palette();
        // setColor without a colour group covers the disabled state too, so the field keeps these
        // colours before its box is ticked.
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        cFld[i]->setPalette(p);
        cFld[i]->setEnabled(false);

        pLbl[i] = new QLabel(lookup(QStringLiteral("pixels")), this);
        dialogLook::setType(pLbl[i], dialogLook::Type::SmallBold);

        cLbl[i] = new WrappedText(QString(), dialogLook::scaled(this, 338), this);
        dialogLook::setType(cLbl[i], dialogLook::Type::Small);

        // Each row takes two grid rows: i = 1 puts its controls in grid row 2 and its explanation
        // across the three columns of grid row 3.
        rows->addWidget(cChk[i], 2 * i, 0);
        rows->addWidget(cFld[i], 2 * i, 1);
        rows->addWidget(pLbl[i], 2 * i, 2);
        auto *under = new QHBoxLayout;
        under->setContentsMargins(kExplanationIndent, 0, 0, 0);
        under->addWidget(cLbl[i]);
        rows->addLayout(under, 2 * i + 1, 0, 1, 3);
    }
    // The height row shows only when an area other than a circle is selected.
    for (QWidget *w : {static_cast<QWidget *>(cChk[1]), static_cast<QWidget *>(cFld[1]),
                       static_cast<QWidget *>(pLbl[1]), static_cast<QWidget *>(cLbl[1])})
        w->setVisible(false);

    cancelBtn = new QPushButton(lookup(QStringLiteral("Cancel")), this);
    // Without this, Cancel would become the default button while it has focus, and Return would
    // press it instead of Change.
    cancelBtn->setAutoDefault(false);
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelBtn_Action(); });
    okBtn = new QPushButton(lookup(QStringLiteral("Change")), this);
    okBtn->setDefault(true);
    okBtn->setEnabled(false);
    connect(okBtn, &QPushButton::clicked, this, [this] { okBtn_Action(); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(okBtn);

    auto *window = new QVBoxLayout(this);
    window->setContentsMargins(kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom);
    window->setSpacing(kButtonGap);
    // The window follows the layout's size hint and can't be resized by hand, so it adapts when
    // init shows or hides rows.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addLayout(rows);
    window->addLayout(buttons);

    // The attributes palette is hidden while the dialog is open.
    documentDialog::attrPalette(false);
}

void setBoundsWin::init(int minW, int minH, int maxW, int maxH, bool multiple)
{
    bool heightRow = false;
    // wRef must be set before this call: when it is null the selection can't be read and the
    // height row stays hidden.
    if (wRef) {
        const MapDocument &d = wRef->doc();
        for (int i : d.selectedItems) {
            if (i < 0 || i >= d.attributes.size())
                continue;
            // One area that is not a circle is enough: a circle and a rectangle together show the
            // height row, two circles do not.
            if (d.attributes[i].value(u"SHAPE").compare(u"circle", Qt::CaseInsensitive) != 0) {
                heightRow = true;
                break;
            }
        }
    }
    cChk[1]->setVisible(heightRow);
    cFld[1]->setVisible(heightRow);
    pLbl[1]->setVisible(heightRow);
    cLbl[1]->setVisible(heightRow && multiple);
    cLbl[0]->setVisible(multiple);

    if (!multiple) {
        cChk[0]->setText(lookup(QStringLiteral("Change the width of the selected area to")));
        cChk[1]->setText(lookup(QStringLiteral("Change the height of the selected area to")));
    } else {
        cChk[0]->setText(lookup(QStringLiteral("Change the widths of the selected areas to")));
        cChk[1]->setText(lookup(QStringLiteral("Change the heights of the selected areas to")));
        // The placeholders are filled in after the lookup, so a translation
        // keeps them.
        auto rangeText = [](const char *varies, const char *same, int least, int greatest) {
            // Equal bounds choose the sentence with one number: 40 and 40 give "currently 40
            // pixels", while 20 and 50 fill both placeholders. A text without %2 passes the second
            // search unchanged.
            QString t = lookup(QString::fromUtf8(least == greatest ? same : varies));
            const qsizetype p1 = t.indexOf(u"%1");
            if (p1 >= 0)
                t.replace(p1, 2, QString::number(least));
            const qsizetype p2 = t.indexOf(u"%2");
            if (p2 >= 0)
                t.replace(p2, 2, QString::number(greatest));
            return t;
        };
        cLbl[0]->setText(rangeText("The width of each area currently varies between %1 and %2 pixels.",
                                   "The width of each area is currently %1 pixels.", minW, maxW));
        cLbl[1]->setText(rangeText("The heigth of each area currently varies between %1 and %2 pixels.",
                                   "The heigth of each area is currently %1 pixels.", minH, maxH));
    }
    // A size shared by the whole selection is offered as a start; with differing sizes the field
    // stays empty. The validator does not hold back setText, so a four-digit size can appear here.
    if (minW == maxW)
        cFld[0]->setText(QString::number(minW));
    if (minH == maxH)
        cFld[1]->setText(QString::number(minH));
    // The window takes the size of the rows and texts it now shows.
    layout()->activate();
}

void setBoundsWin::cChk_Action(int row)
{
    const int other = 1 - row;
    const bool on = cChk[row]->isChecked();
    cFld[row]->setEnabled(on);
    if (on) {
        cFld[row]->selectAll();
        cFld[row]->setFocus();
    } else {
        cFld[row]->deselect();
        if (cFld[other]->isEnabled()) {
            cFld[other]->selectAll();
            cFld[other]->setFocus();
        }
    }
    okBtn->setEnabled(cChk[0]->isChecked() || cChk[1]->isChecked());
}

void setBoundsWin::okBtn_Action()
{
    hide();
    // An unticked row becomes 0, which setBounds takes as "keep this dimension". With only the
    // width ticked at 120 the call is setBounds(120, 0), whatever the height field was prefilled
    // with.
    for (int i = 0; i < 2; ++i)
        if (!cChk[i]->isChecked())
            cFld[i]->setText(QStringLiteral("0"));
    const int w = num::saturate(num::leadingNumber(cFld[0]->text()));
    const int h = num::saturate(num::leadingNumber(cFld[1]->text()));
    if (wRef)
        wRef->doc().setBounds(w, h);
    close();
}

void setBoundsWin::cancelBtn_Action()
{
    close();
}

void setBoundsWin::reject()
{
    // QDialog turns Escape into reject, so sending it through close() makes closeEvent run and the
    // palette return.
    cancelBtn_Action();
}

void setBoundsWin::closeEvent(QCloseEvent *event)
{
    if (!m_closed) {
        // The flag is set before the work, so a repeated close event can't bring the palette back
        // twice.
        m_closed = true;
        Event_Close();
    }
    event->accept();
}

void setBoundsWin::Event_Close()
{
    hide();
    // The attributes palette, hidden while the dialog was open, comes back.
    documentDialog::attrPalette(true);
}
