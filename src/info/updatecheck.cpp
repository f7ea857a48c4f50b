#include "updatecheck.h"

#include "app/app.h"
#include "info/checkforupdatewin.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

checkForUpdate::Config &configSlot()
{
    static checkForUpdate::Config c;
    return c;
}

// The file holds three short lines; nothing larger is read.
constexpr qint64 kServerFileLimit = 4096;

} // namespace

// --- updateServer ---

QString updateServer::filePath()
{
    return QFileInfo(settingsClass::filePath()).dir().filePath(QString::fromLatin1(fileName()));
}

updateServer updateServer::read()
{
    QFile f(filePath());
    if (!f.open(QIODevice::ReadOnly))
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
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setProxy(proxy);
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, [this] { end(false); });
    connect(m_network.get(), &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *authenticator) {
                m_stall.start();
                Event_AuthenticationRequired(reply, authenticator);
            });
}

intHTTP::~intHTTP()
{
    Close();
}

void intHTTP::Get(const QUrl &url, int timeoutMs, qint64 maxBytes)
{
    Close();
    m_body.clear();
    m_maxBytes = maxBytes;
    m_credentialsOffered = false;
    QNetworkRequest request(url);
    // A redirect is an answer other than 2xx: the check fails, and nothing
    // is sent to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    // Qt keeps no more of the answer than is read.
    m_reply->setReadBufferSize(maxBytes + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, &intHTTP::onReadyRead);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { m_stall.start(); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this] { m_stall.start(); });
    connect(m_reply, &QNetworkReply::finished, this, &intHTTP::onFinished);
    m_stall.start(timeoutMs);
}

void intHTTP::Close()
{
    m_stall.stop();
    if (!m_reply)
        return;
    QNetworkReply *r = m_reply;
    m_reply = nullptr;
    disconnect(r, nullptr, this, nullptr);
    if (r->isRunning())
        r->abort();
    r->deleteLater();
}

bool intHTTP::sameServer(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

bool intHTTP::Event_AuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Once per check: a second request means the server refused them, and
    // the check ends with that refusal.
    if (m_credentialsOffered || !reply || !authenticator || !sameServer(reply->url(), m_server.base()))
        return false;
    if (m_server.user.isEmpty() && m_server.password.isEmpty())
        return false;
    m_credentialsOffered = true;
    authenticator->setUser(m_server.user);
    authenticator->setPassword(m_server.password);
    return true;
}

void intHTTP::onReadyRead()
{
    if (!m_reply)
        return;
    m_stall.start();
    m_body += m_reply->read(m_maxBytes + 1 - m_body.size());
    if (m_body.size() > m_maxBytes) {
        // Enough: the rest is not waited for.
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        end(status.isValid() && status.toInt() / 100 == 2);
    }
}

void intHTTP::onFinished()
{
    if (!m_reply)
        return;
    if (m_reply->bytesAvailable() > 0) {
        onReadyRead();
        if (!m_reply)
            return;
    }
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    end(m_reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() / 100 == 2);
}

void intHTTP::end(bool ok)
{
    Close();
    const QString answer = ok ? decode(m_body, m_maxBytes) : QString();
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
        // Nowhere to ask: nothing is sent, and that is a failed check.
        finish(false, QString());
        return;
    }
    if (m_app)
        m_app->isCheckingUpdate = true;
    m_http = new intHTTP(server, config().proxy, this);
    connect(m_http, &intHTTP::finished, this, &checkForUpdate::finish);
    m_http->Get(server.checkUrl(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR, ZENTAR_VERSION_FIX),
                config().timeoutMs, config().maxBytes);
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
