#include "comparecodewin.h"

#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using localizationModule::lookup;

namespace {

// A group box around a read-only code field that the user can scroll,
// select and copy from.
QGroupBox *codeBox(QWidget *parent, const QString &title, QPlainTextEdit **field)
{
    auto *box = new QGroupBox(lookup(title), parent);
    auto *f = new QPlainTextEdit(box);
    f->setReadOnly(true);
    f->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    f->setFrameShape(QFrame::NoFrame);
    dialogLook::setType(f, dialogLook::Type::Small);
    // Room for five lines of code; longer code scrolls.
    const int margins = 2 * int(f->document()->documentMargin()) + 2 * f->frameWidth();
    f->setMinimumWidth(dialogLook::scaled(parent, 380));
    f->setFixedHeight(5 * f->fontMetrics().lineSpacing() + margins);
    auto *inside = new QVBoxLayout(box);
    inside->addWidget(f);
    *field = f;
    return box;
}

} // namespace

compareCodeWin::compareCodeWin(MapDocument &doc, settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 311, dialogLook::commandTitle(QStringLiteral("Save")))
    , wRef(&doc)
    , m_settings(settings)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Overwrite existing code"), Type::Bold);
    changedTextWarning = addText(
        QStringLiteral("The program is about to replace the original imagemap with the new one. You may want to "
                       "check that nothing of value in the code is accidently replaced and deleted before you "
                       "continue."),
        Type::Small);

    // The bottom row runs from the window's left edge: the triangle and its
    // label, the box, then the buttons.
    frame.buttonRowFromEdge();
    disTriangle = new QToolButton(this);
    disTriangle->setCheckable(true);
    disTriangle->setAutoRaise(true);
    disTriangle->setArrowType(Qt::RightArrow);
    // A bare triangle, not a button that stays pressed while open.
    disTriangle->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    inspectLabel = new QLabel(lookup(QStringLiteral("Inspect code")), this);
    dialogLook::setType(inspectLabel, Type::Small);
    inspectLabel->installEventFilter(this);
    auto *inspect = new QHBoxLayout;
    inspect->setSpacing(4);
    inspect->addWidget(disTriangle);
    inspect->addWidget(inspectLabel);
    frame.addToButtonRow(inspect, End::Left);
    dontChk = new QCheckBox(lookup(QStringLiteral("Don't show again")), this);
    dialogLook::setType(dontChk, Type::Small);
    frame.addToButtonRow(dontChk, End::Left);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    saveBtn = addButton(QStringLiteral("Save"));
    setDefaultButton(saveBtn);
    setCancelButton(cancelBtn);

    // The code, below the buttons, shown while the triangle is open.
    GroupBox1 = codeBox(this, QStringLiteral("Old code"), &oldCode);
    GroupBox2 = codeBox(this, QStringLiteral("New code"), &newCode);
    frame.rows->addWidget(GroupBox1);
    frame.rows->addWidget(GroupBox2);

    connect(saveBtn, &QPushButton::clicked, this, &compareCodeWin::saveBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &compareCodeWin::cancelBtn_Action);
    connect(disTriangle, &QToolButton::toggled, this, &compareCodeWin::disTriangle_Action);
    addKeyEquivalent(Qt::Key_D, [this] { dontChk->toggle(); });
    addKeyEquivalent(Qt::Key_I, [this] { disTriangle->toggle(); });
    Event_Open();
}

void compareCodeWin::Event_Open()
{
    attrPalette(false);
    {
        const QSignalBlocker block(disTriangle);
        disTriangle->setChecked(m_settings.compareCodeShowCode);
    }
    disTriangle_Action();
}

void compareCodeWin::disTriangle_Action()
{
    const bool open = disTriangle->isChecked();
    disTriangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    GroupBox1->setVisible(open);
    GroupBox2->setVisible(open);
    // The window takes its new height at once, not at the next turn of the
    // event loop.
    layout()->activate();
    m_settings.compareCodeShowCode = open;
}

bool compareCodeWin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == inspectLabel) {
        // The label takes the press so that its release turns the triangle.
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::MouseButtonRelease) {
            disTriangle->toggle();
            return true;
        }
    }
    return documentDialog::eventFilter(watched, event);
}

void compareCodeWin::saveBtn_Action()
{
    wRef->getResult = true;
    m_settings.compareCode = !dontChk->isChecked();
    Close(true);
}

void compareCodeWin::cancelBtn_Action()
{
    wRef->getResult = false;
    Close(false);
}

void compareCodeWin::resetAnswer()
{
    wRef->getResult = false;
}

void compareCodeWin::cancelAnswer()
{
    cancelBtn_Action();
}

void compareCodeWin::Event_Close()
{
    hide();
    attrPalette(true);
}
