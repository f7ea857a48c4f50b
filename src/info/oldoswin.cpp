/*
 * Builds a modal notice whose button, Escape and close box all end the application's event loop
 * with code 0, and hands out one shared instance of it.
 */
#include "oldoswin.h"

#include "app/dialoglook.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Becomes null when the dialog is destroyed, so the accessor then builds a fresh one.
QPointer<oldOSWin> g_notice;
}

oldOSWin::oldOSWin(QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    // Nothing here is translated, the title neither: the program's name.
    setWindowTitle(QStringLiteral("Zentar"));

    DialogFrame frame(this, 321);
    StaticText1 = frame.addText(QStringLiteral("This program requires MacOS X 10.2 or later"), dialogLook::Type::Bold);
    StaticText2 = frame.addText(
        QStringLiteral("Contact your nearest Apple reseller to upgrade,\nor live without Zentar. Sorry."),
        dialogLook::Type::Small);

    PushButton1 = new QPushButton(QStringLiteral("Quit"), this);
    frame.addToButtonRow(PushButton1, DialogFrame::End::Right);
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
    // Hides the dialog without deleting it, so g_notice stays set.
    QDialog::reject();
    PushButton1_Action();
}

oldOSWin *oldOSWinInstance()
{
    // The new dialog has no parent and is still hidden; showing it is left to the caller.
    if (!g_notice)
        g_notice = new oldOSWin();
    return g_notice;
}
