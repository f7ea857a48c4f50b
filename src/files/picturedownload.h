#pragma once
// Fetching a page's picture over HTTP into the temporary folder.
//
// Each download goes to a new file, created exclusively, whose name is
// "ztrTempImage" and the address's extension (the text after its last ".",
// with characters that would leave the folder replaced). An existing file is
// never overwritten: when the name is taken a number follows "ztrTempImage".
// Only a 2xx response is stored; a download ends with an error when more
// than the size limit arrives or nothing arrives for the stall time.
//
// The file a download stored is recorded with the document it was fetched
// for; closing that document deletes it (deleteDownloadedPicture), and no
// other file is ever deleted that way.

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class MapDocument;
class QNetworkAccessManager;
#include <QNetworkReply>

class PictureDownload : public QObject {
    Q_OBJECT
public:
    // Error codes of our own, besides QNetworkReply::NetworkError's.
    enum : int {
        StalledError = 4,         // nothing arrived for the stall time (QNetworkReply::TimeoutError)
        StoreError = 1001,        // the target file could not be created or written
        TooLargeError = 1002,     // more than the size limit arrived
    };

    struct Config {
        qint64 maxBytes = 100LL * 1024 * 1024;
        int stallMs = 30000;
        QString folder;                           // empty: the temporary folder
        QNetworkAccessManager *network = nullptr; // null: a network access of the download's own
    };
    // Replaces the configuration (tests: a loopback-only network access,
    // small limits, a folder of their own); answers the previous one.
    static Config setConfig(const Config &config);
    static const Config &config();

    explicit PictureDownload(QObject *parent = nullptr);
    // Ends a download under way, as abort() does.
    ~PictureDownload() override;

    // Starts the GET of url into a new file of the download folder and
    // returns at once; the outcome comes as one of DownloadComplete or Error.
    void Get(const QString &url);
    // Ends a download under way: no further signal, and its partly written
    // file is removed.
    void abort();
    bool isRunning() const { return m_reply != nullptr || m_pendingError; }
    // The file being written, once Get has created it.
    QString targetFile() const { return m_path; }

    // "ztrTempImage." and the cleaned extension of url.
    static QString tempImageName(const QString &url);
    // The cleaned extension: after the last "." (the whole address when it
    // holds none), with "/", "\" and control characters made "_", and at
    // most 64 characters long.
    static QString cleanExtension(const QString &url);
    // The candidate name for attempt n (0: tempImageName, then a number
    // after "ztrTempImage").
    static QString candidateName(const QString &url, int n);

Q_SIGNALS:
    // Bytes received so far and the total expected (0 when not known).
    void ReceiveProgress(qint64 received, qint64 total);
    // The response ended. file is the stored picture, or empty when nothing
    // was stored (a status other than 2xx).
    void DownloadComplete(const QString &url, int status, const QString &file);
    // The transfer failed: a QNetworkReply::NetworkError or a code above.
    void Error(int code);

private:
    void onReadyRead();
    void onMetaData();
    qint64 declaredLength() const;
    void onFinished();
    void onStalled();
    void fail(int code);
    void finishReply();
    void dropFile();
    bool statusIsSuccess() const;

    QString m_url;
    QString m_path;
    QFile m_file;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QTimer m_stall;
    qint64 m_received = 0;
    bool m_pendingError = false;
};

// Records that file was downloaded for doc.
void recordDownloadedPicture(const MapDocument &doc, const QString &file);
// Whether doc's picture is a file downloaded for doc.
bool isDownloadedPicture(const MapDocument &doc);
// Closing a document: deletes its picture when it is a file downloaded for
// it; true when a file was deleted.
bool deleteDownloadedPicture(const MapDocument &doc);
