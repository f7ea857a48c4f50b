#include "comparecodewin.h"

#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "document/model/mapdocument.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

using localizationModule::lookup;

namespace {

QPlainTextEdit *codeField(QWidget *parent, const QRect &geometry)
{
    auto *f = new QPlainTextEdit(parent);
    f->setReadOnly(true);
    f->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    f->setFrameShape(QFrame::NoFrame);
    QFont font = f->font();
    font.setPixelSize(9);
    f->setFont(font);
    f->setGeometry(geometry);
    return f;
}

} // namespace

compareCodeWin::compareCodeWin(MapDocument &doc, settingsClass &settings, QWidget *parent)
    : documentDialog(parent, 420, kOpenHeight, QString())
    , wRef(&doc)
    , m_settings(settings)
{
    makeSheet();
    StaticText1 = addText(QStringLiteral("Overwrite existing code"), QRect(99, 15, 305, 20), 0, true);
    changedTextWarning = addText(
        QStringLiteral("The program is about to replace the original imagemap with the new one. You may want to "
                       "check that nothing of value in the code is accidently replaced and deleted before you "
                       "continue."),
        QRect(99, 40, 311, 75), 11, false);
    disTriangle = new QToolButton(this);
    disTriangle->setCheckable(true);
    disTriangle->setAutoRaise(true);
    disTriangle->setArrowType(Qt::RightArrow);
    disTriangle->setGeometry(12, 131, 12, 12);
    inspectLabel = addText(QStringLiteral("Inspect code"), QRect(31, 128, 73, 20), 11, false);
    inspectLabel->installEventFilter(this);
    dontChk = addCheckBox(QStringLiteral("Don't show again"), QRect(116, 128, 132, 20), 11, false);
    cancelBtn = addButton(QStringLiteral("Cancel"), QRect(260, 128, 69, 20));
    saveBtn = addButton(QStringLiteral("Save"), QRect(341, 128, 69, 20));
    setDefaultButton(saveBtn);
    setCancelButton(cancelBtn);
    GroupBox1 = new QGroupBox(lookup(QStringLiteral("Old code")), this);
    GroupBox1->setGeometry(10, 160, 400, 97);
    oldCode = codeField(this, QRect(20, 186, 380, 62));
    GroupBox2 = new QGroupBox(lookup(QStringLiteral("New code")), this);
    GroupBox2->setGeometry(10, 262, 400, 97);
    newCode = codeField(this, QRect(20, 288, 380, 62));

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
    setFixedSize(width(), open ? kOpenHeight : kClosedHeight);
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
