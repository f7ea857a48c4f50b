/*
 * Shows the outcome of an update check and offers the download page when there is news. The
 * constructor builds the window in a neutral state; showResult or showNoServer then fills in the
 * headline and the text. The buttons share one handler that goes by their current caption, because
 * showResult swaps the captions for news. The check box writes straight into the application's
 * settings.
 */
#include "checkforupdatewin.h"

#include "app/app.h"
#include "app/dialoglook.h"
#include "info/updatecheck.h"
#include "platform/seams.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>

using localizationModule::lookup;

checkForUpdateWin::checkForUpdateWin(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // No close box: a button or Escape ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(dialogLook::commandTitle(QStringLiteral("Check for Updates…")));

    DialogFrame frame(this, 290);
    titleTxt = frame.addText(lookup(QStringLiteral("Check for Updates")), dialogLook::Type::Bold);

    infoTxt = new QPlainTextEdit(this);
    infoTxt->setReadOnly(true);
    infoTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dialogLook::setType(infoTxt, dialogLook::Type::Small);
    // Five lines of text, as drawn; longer news scrolls.
    const int lines = 5;
    // The font must be set before this, since the height comes from its line spacing. With a
    // spacing of 14, a frame of 1 and a document margin of 4 it is 70 + 2 + 8 = 80 pixels.
    infoTxt->setFixedHeight(infoTxt->fontMetrics().lineSpacing() * lines + 2 * infoTxt->frameWidth()
                            + int(2 * infoTxt->document()->documentMargin()));
    frame.addToColumn(infoTxt);

    autoChk = frame.addCheckBox(lookup(QStringLiteral("Check automatically at startup")), dialogLook::Type::Small);
    if (app().settings)
        autoChk->setChecked(app().settings->checkForUpdatesAtStartup);
    // Connected only after the box has its initial state, so that setting it does not count as a
    // change by the user. Without settings the box starts unchecked and toggling it stores
    // nothing.
    connect(autoChk, &QCheckBox::toggled, this, &checkForUpdateWin::autoChk_Action);

    btn[1] = new QPushButton(lookup(QStringLiteral("Download")), this);
    btn[2] = new QPushButton(lookup(QStringLiteral("Close")), this);
    frame.addToButtonRow(btn[1], DialogFrame::End::Right);
    frame.addToButtonRow(btn[2], DialogFrame::End::Right);
    btn[1]->hide();
    // With autoDefault on, this button would take over Return whenever it had the focus.
    btn[1]->setAutoDefault(false);
    // The right button answers Return in every state; Escape only closes.
    btn[2]->setDefault(true);
    btn[2]->setAutoDefault(true);
    btn[2]->setFocus();
    for (int i : {1, 2})
        connect(btn[i], &QPushButton::clicked, this, [this, i] { btn_Action(i); });
}

void checkForUpdateWin::showResult(const QString &s)
{
    switch (checkForUpdate::meaning(s)) {
    case checkForUpdate::Meaning::UpToDate:
        titleTxt->setText(lookup(QStringLiteral("No updates available")));
        infoTxt->setPlainText(lookup(QStringLiteral("Your version of Zentar is up to date.")));
        break;
    case checkForUpdate::Meaning::Failed:
        titleTxt->setText(lookup(QStringLiteral("An error occured")));
        infoTxt->setPlainText(
            lookup(QStringLiteral("Could not check for updates because of an error. Try again later.")));
        break;
    case checkForUpdate::Meaning::News:
        // The captions change places, so the default button on the right becomes the download and
        // Return starts it. The left button, hidden until now, becomes the way to decline.
        btn[1]->setText(lookup(QStringLiteral("Close")));
        btn[2]->setText(lookup(QStringLiteral("Download")));
        btn[1]->show();
        titleTxt->setText(lookup(QStringLiteral("A new version of Zentar is available")));
        // The server's own text, never looked up.
        infoTxt->setPlainText(s);
        break;
    }
}

void checkForUpdateWin::showNoServer()
{
    // This has to come first: showResult writes infoTxt as well and would replace the message set
    // below.
    showResult(QStringLiteral("error"));
    const QString folder = QDir::toNativeSeparators(QFileInfo(updateServer::filePath()).absolutePath());
    // Both values go into a single arg() call, so a folder whose own name contains "%1" or "%2" is
    // not taken for a placeholder.
    infoTxt->setPlainText(lookup(QStringLiteral("No update server is named. Name one with a line "
                                                "\"address=\" in the file \"%1\" in %2."))
                              .arg(QString::fromLatin1(updateServer::fileName()), folder));
}

void checkForUpdateWin::btn_Action(int index)
{
    // The caption decides, so a translated "Download" is recognised too.
    if (btn[index]->text().compare(lookup(QStringLiteral("Download")), Qt::CaseInsensitive) == 0) {
        // The address is read at the moment of the click. When it is empty no page is opened and
        // the window just closes.
        const QUrl page = updateServer::read().downloadUrl();
        if (!page.isEmpty())
            seams::system().openUrl(page, {});
    }
    close();
}

void checkForUpdateWin::autoChk_Action()
{
    // In memory at once; the settings file gets it at quit.
    if (app().settings)
        app().settings->checkForUpdatesAtStartup = autoChk->isChecked();
}
