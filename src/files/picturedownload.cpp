/*
 * Fetches one picture at a time into a newly created file and keeps a process-wide table telling
 * which document a stored picture belongs to. Get creates the file and starts the request; the
 * reply's signals then bring the data in, while a timer restarted by arriving data catches a
 * stall. A null m_reply means that no transfer is under way, and the handlers test it first. A
 * failed transfer drops both reply and file before its signal goes out. Success leaves the file in
 * place, but only recordDownloadedPicture enters it in the table.
 */
#include "picturedownload.h"

#include "model/mapdocument.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

PictureDownload::Config &configSlot()
{
    static PictureDownload::Config c;
    return c;
}

// Downloaded picture files and the document each was fetched for.
QHash<QString, const MapDocument *> &downloads()
{
    static QHash<QString, const MapDocument *> d;
    return d;
}

const QString kBaseName = QStringLiteral("ztrTempImage");

} // namespace

PictureDownload::Config PictureDownload::setConfig(const Config &config)
{
    Config old = configSlot();
    configSlot() = config;
    return old;
}

const PictureDownload::Config &PictureDownload::config()
{
    return configSlot();
}

PictureDownload::PictureDownload(QObject *parent)
    : QObject(parent)
{
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, &PictureDownload::onStalled);
}

PictureDownload::~PictureDownload()
{
    abort();
}

// For "pics/cat.gif?x/1" the text after the last dot is "gif?x/1", which becomes "gif?x_1". With
// the slash left in, the name would point into another folder.
QString PictureDownload::cleanExtension(const QString &url)
{
    const qsizetype dot = url.lastIndexOf(u'.');
    QString ext = dot < 0 ? url : url.mid(dot + 1);
    for (QChar &c : ext) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            c = u'_';
    }
    // Keep the whole name well inside the file system's limit.
    if (ext.size() > 64) {
        // Counts UTF-16 units. A cut between the halves of a surrogate pair would leave a lone
        // half, so the result is then 63 units long.
        qsizetype n = 64;
        if (ext.at(n - 1).isHighSurrogate())
            --n;
        ext.truncate(n);
    }
    return ext;
}

QString PictureDownload::tempImageName(const QString &url)
{
    return candidateName(url, 0);
}

QString PictureDownload::candidateName(const QString &url, int n)
{
    const QString number = n > 0 ? QString::number(n) : QString();
    return kBaseName + number + QLatin1Char('.') + cleanExtension(url);
}

void PictureDownload::Get(const QString &url)
{
    abort();
    m_url = url;
    m_received = 0;
    const QString folder = config().folder.isEmpty() ? QDir::tempPath() : config().folder;
    const QDir dir(folder);
    bool created = false;
    // Tries numbers 0 to 999. A failed open moves on only when something holds the name; the link
    // test is needed because exists() is false for a link whose target is gone.
    for (int n = 0; n < 1000 && !created; ++n) {
        const QString path = dir.filePath(candidateName(url, n));
        m_file.setFileName(path);
        // NewOnly: never follows or replaces what is already there.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_path = path;
            created = true;
        } else if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
            break; // the folder does not take new files at all
        }
    }
    if (!created) {
        // Reported like every outcome: after Get has returned.
        m_pendingError = true;
        // The flag makes isRunning() true until the error is delivered, and abort() cancels the
        // delivery by clearing it. With this as context, the call is dropped if the object is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (!m_pendingError)
                return;
            m_pendingError = false;
            Q_EMIT Error(StoreError);
        });
        return;
    }

    QNetworkAccessManager *network = config().network;
    if (!network) {
        // Created at the first need and reused by later downloads; a configured network access
        // stays its owner's.
        if (!m_ownNetwork)
            m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        network = m_ownNetwork.get();
    }
    QNetworkRequest request{QUrl(url)};
    m_reply = network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &PictureDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PictureDownload::onMetaData);
    connect(m_reply, &QNetworkReply::finished, this, &PictureDownload::onFinished);
    // Started with the request, so the wait for a connection counts as stall time too.
    m_stall.start(config().stallMs);
}

void PictureDownload::abort()
{
    m_pendingError = false;
    m_stall.stop();
    finishReply();
    dropFile();
}

bool PictureDownload::statusIsSuccess() const
{
    if (!m_reply)
        return false;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    const int s = status.toInt();
    return s >= 200 && s <= 299;
}

qint64 PictureDownload::declaredLength() const
{
    if (!m_reply)
        return 0;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? qMax<qint64>(0, length.toLongLong()) : 0;
}

void PictureDownload::onMetaData()
{
    // A body announced as longer than the limit is not waited for.
    if (m_reply && declaredLength() > config().maxBytes)
        fail(TooLargeError);
}

void PictureDownload::onReadyRead()
{
    if (!m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return;
    m_stall.start(config().stallMs);
    m_received += data.size();
    // Tested before writing, so the file never grows past the limit; exactly maxBytes is still
    // accepted. Bodies that are dropped count as well.
    if (m_received > config().maxBytes || declaredLength() > config().maxBytes) {
        fail(TooLargeError);
        return;
    }
    // The body of any other response is read and dropped.
    if (statusIsSuccess() && m_file.write(data) != data.size()) {
        fail(StoreError);
        return;
    }
    Q_EMIT ReceiveProgress(m_received, declaredLength());
}

void PictureDownload::onFinished()
{
    if (!m_reply)
        return;
    m_stall.stop();
    // Takes in what is still buffered before the outcome is judged, or the end of the picture
    // could be lost.
    if (m_reply->bytesAvailable() > 0) {
        onReadyRead();
        if (!m_reply)
            return; // failed while reading the rest
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = m_reply->error();
    // The status is judged before the error, because a 404 sets both: it is reported through
    // DownloadComplete with an empty file name, and only a reply without any HTTP status fails
    // here.
    if (!status.isValid()) {
        fail(error != QNetworkReply::NoError ? int(error) : int(QNetworkReply::UnknownNetworkError));
        return;
    }
    if (!statusIsSuccess()) {
        finishReply();
        dropFile();
        Q_EMIT DownloadComplete(m_url, status.toInt(), QString());
        return;
    }
    // A success status with an error means that the transfer broke off part way, so the partial
    // file must go.
    if (error != QNetworkReply::NoError) {
        fail(int(error));
        return;
    }
    // Closing flushes buffered writes, so a full disk may show up only now.
    m_file.close();
    if (m_file.error() != QFileDevice::NoError) {
        fail(StoreError);
        return;
    }
    finishReply();
    const QString stored = m_path;
    m_path.clear(); // the file is the picture now: no longer ours to remove
    Q_EMIT DownloadComplete(m_url, status.toInt(), stored);
}

// The timer can fire after a finished download, since reading the last bytes in onFinished
// restarts it; the null reply makes that harmless.
void PictureDownload::onStalled()
{
    if (m_reply)
        fail(StalledError);
}

void PictureDownload::fail(int code)
{
    m_stall.stop();
    finishReply();
    dropFile();
    Q_EMIT Error(code);
}

void PictureDownload::finishReply()
{
    if (!m_reply)
        return;
    QNetworkReply *r = m_reply;
    // Cleared and disconnected before the abort, which emits finished at once and would otherwise
    // re-enter onFinished. Deletion is deferred because this may run inside one of the reply's own
    // signals.
    m_reply = nullptr;
    disconnect(r, nullptr, this, nullptr);
    if (r->isRunning())
        r->abort();
    r->deleteLater();
}

void PictureDownload::dropFile()
{
    if (m_file.isOpen())
        m_file.close();
    // Only the file this download created, and only while it is unfinished.
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

// A path recorded again goes to the latest document. The stored pointer is only compared, never
// followed.
void recordDownloadedPicture(const MapDocument &doc, const QString &file)
{
    if (!file.isEmpty())
        downloads().insert(file, &doc);
}

bool isDownloadedPicture(const MapDocument &doc)
{
    // An unrecorded file yields a null pointer, which matches no document.
    return !doc.graphicSrc.isEmpty() && downloads().value(doc.graphicSrc) == &doc;
}

bool deleteDownloadedPicture(const MapDocument &doc)
{
    if (!isDownloadedPicture(doc))
        return false;
    const QString file = doc.graphicSrc;
    // The entry goes even if the removal then fails, so a second call answers false.
    downloads().remove(file);
    return QFile::remove(file);
}
