#include "oldoswin.h"

#include "app/controls.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<oldOSWin> g_notice;
}

oldOSWin::oldOSWin(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QString());
    setFixedSize(440, 148);

    auto *icon = new iconCanvas(this);
    icon->move(24, 15);

    StaticText1 = new QLabel(QStringLiteral("This program requires MacOS X 10.2 or later"), this);
    StaticText1->setGeometry(99, 15, 321, 20);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);

    StaticText2 = new QLabel(QStringLiteral("Contact your nearest Apple reseller to upgrade,\nor live without Zentar. Sorry."), this);
    StaticText2->setGeometry(99, 40, 321, 56);
    StaticText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = StaticText2->font();
    small.setPointSize(10);
    StaticText2->setFont(small);

    PushButton1 = new QPushButton(QStringLiteral("Quit"), this);
    PushButton1->setGeometry(351, 108, 69, 20);
    PushButton1->setDefault(true);
    PushButton1->setAutoDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &oldOSWin::PushButton1_Action);
}

void oldOSWin::PushButton1_Action()
{
    QCoreApplication::exit(0);
}

void oldOSWin::reject()
{
    QDialog::reject();
    PushButton1_Action();
}

oldOSWin *oldOSWinInstance()
{
    if (!g_notice)
        g_notice = new oldOSWin();
    return g_notice;
}
