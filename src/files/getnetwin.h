#pragma once
// The picture download dialog: the map's picture has an "http://" address.
// "Connect" downloads it into the temporary folder while the dialog shows
// the progress; "Choose local file…" lets the user pick a copy instead.
// Answers through the document: getResult (false: cancelled) and
// graphicSrc (the downloaded file, or empty for a local copy).

#include "docdialog.h"

class MapDocument;
class PictureDownload;
class QProgressBar;

class getNetWin : public documentDialog {
    Q_OBJECT
public:
    explicit getNetWin(QWidget *parent = nullptr);
    ~getNetWin() override;

    QString url;                       // the picture's address, as the page gives it
    MapDocument *wRef = nullptr;

    QLabel *infoTxt[3] = {};           // indexes 1 (headline) and 2 (explanation)
    QProgressBar *progress = nullptr;
    QPushButton *localBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
    QPushButton *connectBtn = nullptr;
    PictureDownload *myTCP = nullptr;

    // Stores the address and the document and fills the texts.
    void init(const QString &address, MapDocument &doc);

    void connectBtn_Action();
    void cancelBtn_Action();
    void localBtn_Action();
    void myTCP_ReceiveProgress(qint64 received, qint64 total);
    void myTCP_DownloadComplete(const QString &address, int status, const QString &file);
    void myTCP_Error(int code);

    // A byte count as the progress text writes it: "512 bytes", "2 K".
    static QString byteText(qint64 n);

protected:
    void resetAnswer() override;
    void cancelAnswer() override;
    void done(int result) override;
};
