#include "updatecheck.h"

#include "app/app.h"
#include "info/checkforupdatewin.h"
#include "platform/regularfile.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

checkForUpdate::Config &configSlot()
{
    static checkForUpdate::Config c;
    return c;
}

// The file holds three short lines; nothing larger is read.
constexpr qint64 kServerFileLimit = 4096;

// What the socket keeps unread at most, and what is read of it at a time.
constexpr qint64 kSocketBuffer = 64 * 1024;
constexpr qint64 kReadChunk = 16 * 1024;

// Where the status line and headers end, counting the blank line: they end
// at the first blank line (CR LF or a lone LF); -1 while there is none.
qsizetype headEnd(const QByteArray &bytes, qsizetype from)
{
    for (qsizetype i = bytes.indexOf('\n', from); i >= 0; i = bytes.indexOf('\n', i + 1)) {
        if (i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            return i + 2;
        if (i + 2 < bytes.size() && bytes.at(i + 1) == '\r' && bytes.at(i + 2) == '\n')
            return i + 3;
    }
    return -1;
}

// The parts of an answer's head that the check uses.
struct Head {
    int status = 0;
    qint64 contentLength = -1;
    bool offersBasic = false;   // a WWW-Authenticate header offers Basic authentication
};

// False when the head is not an HTTP answer's.
bool parseHead(const QByteArray &head, Head &out)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    if (!statusLine.startsWith("HTTP/"))
        return false;
    const QList<QByteArray> parts = statusLine.simplified().split(' ');
    bool ok = false;
    const QByteArray code = parts.value(1);
    out.status = code.size() == 3 ? code.toInt(&ok) : 0;
    if (!ok)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0 || (out.contentLength >= 0 && out.contentLength != n))
                return false;
            out.contentLength = n;
        } else if (name == "www-authenticate") {
            // One header may list several challenges, each led by its scheme.
            for (const QByteArray &challenge : value.split(',')) {
                const QByteArray scheme = challenge.trimmed().split(' ').value(0);
                if (scheme.compare("basic", Qt::CaseInsensitive) == 0)
                    out.offersBasic = true;
            }
        }
    }
    return true;
}

} // namespace

// --- updateServer ---

QString updateServer::filePath()
{
    return QFileInfo(settingsClass::filePath()).dir().filePath(QString::fromLatin1(fileName()));
}

updateServer updateServer::read()
{
    // Only a regular file: a FIFO there would keep the check waiting for
    // a writer. Anything else counts as no file, and no server.
    QFile f;
    if (!regularfile::open(f, filePath()))
        return {};
    return parse(QString::fromUtf8(f.read(kServerFileLimit)));
}

updateServer updateServer::parse(const QString &text)
{
    updateServer s;
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1);
        // Blanks around the address and the name are the editor's; a
        // password is taken exactly as written.
        if (key == u"address")
            s.address = value.trimmed();
        else if (key == u"user")
            s.user = value.trimmed();
        else if (key == u"password")
            s.password = value;
    }
    return s;
}

QUrl updateServer::base() const
{
    QString a = address.trimmed();
    if (a.isEmpty())
        return {};
    // A host name alone is asked over HTTP.
    if (!a.contains(QStringLiteral("://")))
        a.prepend(QStringLiteral("http://"));
    QUrl u(a, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    // Credentials travel only as the answer to the server's request.
    u = u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    QString path = u.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    u.setPath(path);
    return u;
}

QUrl updateServer::checkUrl(int major, int minor, int bug) const
{
    QUrl u = base();
    if (u.isEmpty())
        return {};
    u.setPath(u.path() + QStringLiteral("/internal/versioncheck/zentar.pl"));
    u.setQuery(checkForUpdate::versionQuery(major, minor, bug));
    return u;
}

QUrl updateServer::downloadUrl() const
{
    QUrl u = base();
    if (u.isEmpty())
        return {};
    u.setPath(u.path() + QStringLiteral("/download/"));
    return u;
}

// --- intHTTP ---

intHTTP::intHTTP(const updateServer &server, const QNetworkProxy &proxy, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_proxy(proxy)
{
    m_silence.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] { end(false); });
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(false); });
}

intHTTP::~intHTTP()
{
    Close();
}

void intHTTP::Get(const QUrl &url, const Limits &limits)
{
    Close();
    m_url = url;
    m_limits = limits;
    m_authorization.clear();
    m_credentialsOffered = false;
    m_silence.setInterval(limits.timeoutMs);
    m_deadline.start(limits.deadlineMs);
    send();
}

void intHTTP::send()
{
    dropSocket();
    m_phase = Phase::Head;
    m_head.clear();
    m_body.clear();
    m_contentLength = -1;

    QString target = m_url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    if (m_url.hasQuery())
        target += u'?' + m_url.query(QUrl::FullyEncoded);
    QString host = m_url.host(QUrl::FullyEncoded);
    if (host.contains(u':'))
        host = u'[' + host + u']';
    if (m_url.port() >= 0)
        host += u':' + QString::number(m_url.port());
    // Nothing about the user: no language, no program or system name.
    const QByteArray request = "GET " + target.toLatin1() + " HTTP/1.0\r\nHost: " + host.toLatin1() + "\r\n"
                               + m_authorization + "\r\n";

    const bool tls = m_url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    QTcpSocket *socket = nullptr;
#if QT_CONFIG(ssl)
    if (tls)
        socket = new QSslSocket(this);
#endif
    if (!socket)
        socket = new QTcpSocket(this);
    m_socket = socket;
    socket->setProxy(m_proxy);
    // The socket holds no more than this unread; the rest waits in the system.
    socket->setReadBufferSize(kSocketBuffer);
    connect(socket, &QAbstractSocket::stateChanged, this, [this] { m_silence.start(); });
    connect(socket, &QIODevice::readyRead, this, &intHTTP::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &intHTTP::onDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The server closing the connection ends a body without a length.
        if (error != QAbstractSocket::RemoteHostClosedError)
            end(false);
    });
    const int port = m_url.port(tls ? 443 : 80);
    if (tls) {
#if QT_CONFIG(ssl)
        auto *ssl = static_cast<QSslSocket *>(socket);
        connect(ssl, &QSslSocket::encrypted, this, [ssl, request] { ssl->write(request); });
        ssl->connectToHostEncrypted(m_url.host(), quint16(port));
#else
        end(false);
        return;
#endif
    } else {
        connect(socket, &QAbstractSocket::connected, this, [socket, request] { socket->write(request); });
        socket->connectToHost(m_url.host(), quint16(port));
    }
    m_silence.start();
}

void intHTTP::dropSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    // At once: nothing more is read or sent.
    socket->abort();
    socket->deleteLater();
}

void intHTTP::Close()
{
    m_silence.stop();
    m_deadline.stop();
    dropSocket();
}

bool intHTTP::sameServer(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

bool intHTTP::Event_AuthenticationRequired(const QUrl &url, QString &name, QString &password)
{
    // Once per check, whatever realm the server names: a second refusal
    // ends the check.
    if (m_credentialsOffered || !sameServer(url, m_server.base()))
        return false;
    if (m_server.user.isEmpty() && m_server.password.isEmpty())
        return false;
    m_credentialsOffered = true;
    name = m_server.user;
    password = m_server.password;
    return true;
}

void intHTTP::onReadyRead()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        m_silence.start();
        if (m_phase == Phase::Head) {
            const qsizetype from = qMax<qsizetype>(0, m_head.size() - 2);
            m_head += m_socket->read(kReadChunk);
            const qsizetype end = headEnd(m_head, from);
            if (end < 0 ? m_head.size() > m_limits.maxHeadBytes : end > m_limits.maxHeadBytes) {
                // A head that does not end where an answer's would.
                this->end(false);
                return;
            }
            if (end < 0)
                continue;
            m_body = m_head.mid(end);
            m_head.truncate(end);
            if (!takeHead())
                return;
        } else {
            qint64 want = m_limits.maxBytes + 1;
            if (m_contentLength >= 0)
                want = qMin(want, m_contentLength);
            m_body += m_socket->read(qMin(kReadChunk, want - m_body.size()));
        }
        // Enough: the whole body, or more than is kept of it.
        if (m_body.size() > m_limits.maxBytes || (m_contentLength >= 0 && m_body.size() >= m_contentLength)) {
            end(true);
            return;
        }
    }
}

bool intHTTP::takeHead()
{
    Head head;
    if (!parseHead(m_head, head)) {
        end(false);
        return false;
    }
    if (head.status == 401 && head.offersBasic) {
        QString name;
        QString password;
        if (Event_AuthenticationRequired(m_url, name, password)) {
            // The same request again, on a new connection.
            m_authorization = "Authorization: Basic " + (name + u':' + password).toUtf8().toBase64() + "\r\n";
            send();
            return false;
        }
    }
    if (head.status / 100 != 2) {
        end(false);
        return false;
    }
    m_phase = Phase::Body;
    m_contentLength = head.contentLength;
    if (m_body.size() > m_limits.maxBytes + 1)
        m_body.truncate(m_limits.maxBytes + 1);
    if (m_contentLength >= 0 && m_body.size() > m_contentLength)
        m_body.truncate(m_contentLength);
    return true;
}

void intHTTP::onDisconnected()
{
    onReadyRead();
    if (!m_socket)
        return;
    // A body without a length ends here; anything else was cut short.
    end(m_phase == Phase::Body && m_contentLength < 0);
}

void intHTTP::end(bool ok)
{
    Close();
    const QString answer = ok ? decode(m_body, m_limits.maxBytes) : QString();
    m_head.clear();
    m_body.clear();
    Q_EMIT finished(ok, answer);
}

QString intHTTP::decode(QByteArray body, qint64 maxBytes)
{
    if (body.size() > maxBytes) {
        // Not through the middle of a character.
        qsizetype n = qsizetype(maxBytes);
        while (n > 0 && (uchar(body.at(n)) & 0xC0) == 0x80)
            --n;
        body.truncate(n);
    }
    return QString::fromUtf8(body);
}

// --- checkForUpdate ---

checkForUpdate::Config checkForUpdate::setConfig(const Config &config)
{
    Config old = configSlot();
    configSlot() = config;
    return old;
}

const checkForUpdate::Config &checkForUpdate::config()
{
    return configSlot();
}

checkForUpdate::checkForUpdate(App &application)
    : QObject(&application)
    , m_app(&application)
{
}

checkForUpdate::~checkForUpdate() = default;

QString checkForUpdate::versionQuery(int major, int minor, int bug)
{
    return QString::number(major) + QString::number(minor) + QString::number(bug);
}

checkForUpdate::Meaning checkForUpdate::meaning(const QString &answer)
{
    if (answer.isEmpty())
        return Meaning::UpToDate;
    if (answer.compare(QStringLiteral("error"), Qt::CaseInsensitive) == 0)
        return Meaning::Failed;
    return Meaning::News;
}

void checkForUpdate::Run()
{
    const updateServer server = updateServer::read();
    if (!server.isConfigured()) {
        // Nowhere to ask: nothing is sent, and that is a failed check,
        // which the menu command explains.
        if (ShowAnyway) {
            auto *w = new checkForUpdateWin;
            w->showNoServer();
            w->show();
        }
        deleteLater();
        return;
    }
    if (m_app)
        m_app->isCheckingUpdate = true;
    m_http = new intHTTP(server, config().proxy, this);
    connect(m_http, &intHTTP::finished, this, &checkForUpdate::finish);
    m_http->Get(server.checkUrl(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR, ZENTAR_VERSION_FIX), config());
}

void checkForUpdate::finish(bool ok, const QString &answer)
{
    // A check that failed on this side reads as the server's own "error".
    const QString s = ok ? answer : QStringLiteral("error");
    if (ShowAnyway || meaning(s) == Meaning::News) {
        auto *w = new checkForUpdateWin;
        w->showResult(s);
        w->show();
    }
    if (m_app)
        m_app->isCheckingUpdate = false;
    deleteLater();
}
