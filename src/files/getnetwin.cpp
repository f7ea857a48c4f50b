/*
 * Asks whether to download a picture, fetches it while showing the progress, and leaves the
 * outcome in the document. init has to come before ShowModal, because the reset of the answer and
 * the download use the document and address it stores. Connect starts the transfer, whose signals
 * then drive the texts and the bar. Success writes the answer and closes the dialog; a failure
 * puts its reason where the bar was and leaves the dialog open for Cancel or a local file.
 */
#include "getnetwin.h"

#include "settings/localization.h"
#include "model/mapdocument.h"
#include "picturedownload.h"
#include "platform/numbers.h"
#include "platform/showntext.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using localizationModule::lookup;

getNetWin::getNetWin(QWidget *parent)
    : documentDialog(parent, 304, lookup(QStringLiteral("Connect")))
{
    // Both texts are always set by code.
    infoTxt[1] = addText(QString(), Type::Bold, false);
    infoTxt[2] = frame.makeText(QString(), Type::Small);
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->hide();
    // The bar lies in the place of the explanation, which keeps that place
    // while the bar stands in for it, so the window does not jump.
    QSizePolicy keep = infoTxt[2]->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    infoTxt[2]->setSizePolicy(keep);
    auto *barBox = new QVBoxLayout;
    barBox->setContentsMargins(5, 20, 7, 0);
    barBox->addWidget(progress);
    auto *place = new QGridLayout;
    place->setContentsMargins(0, 0, 0, 0);
    place->addWidget(infoTxt[2], 0, 0);
    // Text and bar share cell 0,0; the top alignment keeps the bar from being centred in the
    // height of the text.
    place->addLayout(barBox, 0, 0, Qt::AlignTop);
    frame.addToColumn(place);
    localBtn = addButton(QStringLiteral("Choose local file…"), End::Left);
    cancelBtn = addButton(QStringLiteral("Cancel"));
    connectBtn = addButton(QStringLiteral("Connect"));
    setDefaultButton(connectBtn);
    setCancelButton(cancelBtn);
    myTCP = new PictureDownload(this);
    connect(connectBtn, &QPushButton::clicked, this, &getNetWin::connectBtn_Action);
    connect(cancelBtn, &QPushButton::clicked, this, &getNetWin::cancelBtn_Action);
    connect(localBtn, &QPushButton::clicked, this, &getNetWin::localBtn_Action);
    connect(myTCP, &PictureDownload::ReceiveProgress, this, &getNetWin::myTCP_ReceiveProgress);
    connect(myTCP, &PictureDownload::DownloadComplete, this, &getNetWin::myTCP_DownloadComplete);
    connect(myTCP, &PictureDownload::Error, this, &getNetWin::myTCP_Error);
}

getNetWin::~getNetWin() = default;

void getNetWin::init(const QString &address, MapDocument &doc)
{
    url = address;
    wRef = &doc;
    infoTxt[1]->setText(lookup(QStringLiteral("Connect to Internet?")));
    QString question = lookup(QStringLiteral("Do you want to download the image \"%1\"?"));
    // Shortened for display alone: url keeps the whole address, which the download needs.
    question.replace(QStringLiteral("%1"), showntext::shortened(address));
    infoTxt[2]->setText(question + localizationModule::lineEnd()
                        + lookup(QStringLiteral("The downloaded file will be saved in your Temorary Folder and is "
                                                "automatically removed. You can also choose to use a local copy of "
                                                "the image on your computer.")));
}

void getNetWin::connectBtn_Action()
{
    progress->show();
    // Disabled, the button answers neither a click nor Return, so no second transfer can start
    // beside this one.
    connectBtn->setEnabled(false);
    infoTxt[1]->setText(lookup(QStringLiteral("Connecting")) + QChar(0x2026));
    infoTxt[2]->hide();
    myTCP->Get(url);
}

void getNetWin::cancelBtn_Action()
{
    if (wRef)
        wRef->getResult = false;
    Close(false);
}

void getNetWin::localBtn_Action()
{
    if (wRef) {
        wRef->getResult = true;
        // A path left from before would make the caller take this answer for a finished download.
        wRef->graphicSrc.clear();
    }
    Close(true);
}

QString getNetWin::byteText(qint64 n)
{
    // Exactly 1024 still counts as bytes: 1024 gives "1024 bytes", 1025 gives "1 K", and 1536 is
    // 1.5, which rounds away from zero to "2 K".
    if (n > 1024)
        return QString::number(qint64(num::roundHalfAway(double(n) / 1024.0))) + QStringLiteral(" K");
    return QString::number(n) + QLatin1Char(' ') + lookup(QStringLiteral("bytes"));
}

void getNetWin::myTCP_ReceiveProgress(qint64 received, qint64 total)
{
    // The bar counts in kibibytes above what an int holds.
    const int scale = total > 0x7fffffff ? 1024 : 1;
    // The maximum goes first, since QProgressBar ignores a value outside its range; for the same
    // reason received is capped at total. A total of 3221225472 is scaled to 3145728, which fits
    // an int.
    progress->setMaximum(int(total / scale));
    progress->setValue(int(qMin(received, total) / scale));
    QString text = lookup(QStringLiteral("Receiving %1 of %2 bytes"));
    text.replace(QStringLiteral("%1"), byteText(received));
    // The text already ends in the word for bytes: a total of 1024 or less
    // is only its number, so the unit is not written twice.
    text.replace(QStringLiteral("%2"), total > 1024 ? byteText(total) : QString::number(total));
    infoTxt[1]->setText(text);
}

void getNetWin::myTCP_DownloadComplete(const QString &, int status, const QString &file)
{
    // A file name is the sign of success; the status matters just for the failure text. The answer
    // must be complete before Close, which ends the modal run.
    if (!file.isEmpty()) {
        progress->setValue(progress->maximum());
        if (wRef) {
            wRef->graphicSrc = file;
            recordDownloadedPicture(*wRef, file);
            wRef->getResult = true;
        }
        Close(true);
        return;
    }
    infoTxt[1]->setText(lookup(QStringLiteral("Could not download the image")));
    progress->hide();
    if (status == 404)
        infoTxt[2]->setText(lookup(QStringLiteral("The requested file does not exist")) + QStringLiteral(" (404)."));
    else
        infoTxt[2]->setText(lookup(QStringLiteral("The server returned an error id")) + QLatin1Char(' ')
                            + QString::number(status) + QLatin1Char('.'));
    infoTxt[2]->show();
}

// Leaves getResult at the false that resetAnswer wrote, so closing the dialog afterwards counts as
// cancelled.
void getNetWin::myTCP_Error(int code)
{
    infoTxt[1]->setText(lookup(QStringLiteral("Could not download the image")));
    QString text = lookup(QStringLiteral("An error id %1 occured"));
    text.replace(QStringLiteral("%1"), QString::number(code));
    infoTxt[2]->setText(text + QLatin1Char('.'));
    progress->hide();
    infoTxt[2]->show();
}

void getNetWin::resetAnswer()
{
    if (wRef)
        wRef->getResult = false;
}

void getNetWin::cancelAnswer()
{
    // The inherited version would close without writing false into the document.
    cancelBtn_Action();
}

// Reached from Close on success, local choice and cancel alike. So abort is also called when no
// transfer was started, and from inside the DownloadComplete handler; PictureDownload has to allow
// both.
void getNetWin::done(int result)
{
    // The transfer ends with the dialog; nothing of it reaches a closed dialog.
    myTCP->abort();
    documentDialog::done(result);
}
