#pragma once
// The update check: one GET of the version-check script on the update
// server, with the program's version in the query, and the answer shown in
// the result window.
//
// The server is not built into the program: its address, and the user name
// and password that answer its request for credentials, are settings of
// their own in the file "Zentar update server" beside the settings file.
// With no address nothing is sent and the check counts as failed.
//
// The request never blocks the interface: a small HTTP/1.0 client of its
// own reads the socket as the event loop delivers it. It ends as failed when
// nothing arrives for the time-out, when the whole check takes longer than
// its deadline, when the answer's head grows beyond its cap, when the status
// is anything but 2xx (a redirect is not followed), or when the server
// refuses the credentials. These go as HTTP Basic authentication, at most
// once per check whatever realm the server names, only to the configured
// server and only when it asks for them that way. The request carries the
// Host header and nothing else of its own: no language, no program name.
// At most the first 64 KiB of the answer are read, and the connection is
// closed the moment the check ends.
//
// What the answer means, compared whole and letter case ignored: empty,
// the program is up to date; "error", the check failed on the server's
// side; any other text is news of a newer version, shown as it came.

#include <QByteArray>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class App;
class QTcpSocket;

// The update server's settings.
struct updateServer {
    QString address;    // "host", "http://host:port" or "https://host/folder"
    QString user;
    QString password;

    // The file beside the settings file; lines "address=", "user=", "password=".
    static QString filePath();
    static const char *fileName() { return "Zentar update server"; }
    // The settings as the file has them now; all empty when there is none.
    static updateServer read();
    // Reads the text of such a file.
    static updateServer parse(const QString &text);

    // The server's address as an http or https URL without a query, or an
    // empty URL when none is configured or it is not one.
    QUrl base() const;
    bool isConfigured() const { return !base().isEmpty(); }
    // The version-check script, asked about this version.
    QUrl checkUrl(int major, int minor, int bug) const;
    // The download page; empty when no server is configured.
    QUrl downloadUrl() const;
};

// The HTTP client of one check: a GET that ends in finished() exactly once.
class intHTTP : public QObject {
    Q_OBJECT
public:
    // Where a check gives up.
    struct Limits {
        int timeoutMs = 30000;                  // without anything arriving
        int deadlineMs = 2 * 60 * 1000;         // for the whole check
        qint64 maxHeadBytes = 16 * 1024;        // of the answer's status line and headers
        qint64 maxBytes = 64 * 1024;            // of the answer
    };

    intHTTP(const updateServer &server, const QNetworkProxy &proxy, QObject *parent = nullptr);
    ~intHTTP() override;

    // Starts the GET and returns at once.
    void Get(const QUrl &url, const Limits &limits);
    // Ends the request and closes its connection; no finished() follows.
    void Close();

    // The server asks for credentials: sets name and password to the
    // configured ones when the request goes to the configured server,
    // there are some, and they have not been offered in this check yet.
    // True when they were given.
    bool Event_AuthenticationRequired(const QUrl &url, QString &name, QString &password);

    // Whether a URL is the configured server's (scheme, host and port).
    static bool sameServer(const QUrl &a, const QUrl &b);

Q_SIGNALS:
    // ok: a 2xx answer arrived; answer is its body as text (UTF-8).
    void finished(bool ok, const QString &answer);

private:
    enum class Phase { Head, Body };
    void send();
    void dropSocket();
    void onReadyRead();
    void onDisconnected();
    bool takeHead();
    void end(bool ok);
    static QString decode(QByteArray body, qint64 maxBytes);

    updateServer m_server;
    QNetworkProxy m_proxy;
    QUrl m_url;
    Limits m_limits;
    QTcpSocket *m_socket = nullptr;
    QTimer m_silence;
    QTimer m_deadline;
    QByteArray m_authorization;     // the header line that answers a refusal, once given
    Phase m_phase = Phase::Head;
    QByteArray m_head;
    QByteArray m_body;
    qint64 m_contentLength = -1;    // -1: the body ends with the connection
    bool m_credentialsOffered = false;
};

class checkForUpdate : public QObject {
    Q_OBJECT
public:
    struct Config : intHTTP::Limits {
        QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::DefaultProxy);
    };
    // Replaces the configuration (tests: short time limits, no proxy for
    // the loopback server); answers the previous one.
    static Config setConfig(const Config &config);
    static const Config &config();

    // A check for the application; it belongs to it until it ends.
    explicit checkForUpdate(App &application);
    ~checkForUpdate() override;

    // Also show the result window when the program is up to date or the
    // check failed (the menu command); else only news is shown (start-up).
    bool ShowAnyway = false;

    // Starts the check and returns at once. App::isCheckingUpdate is set
    // while the request runs; the check deletes itself when it has ended.
    void Run();

    // The version digits of the query: 1.5.2 asks with "152".
    static QString versionQuery(int major, int minor, int bug);

    // What an answer says.
    enum class Meaning { UpToDate, Failed, News };
    static Meaning meaning(const QString &answer);

private:
    void finish(bool ok, const QString &answer);

    QPointer<App> m_app;
    intHTTP *m_http = nullptr;
};
