// The update check against a version server of the test's own on
// 127.0.0.1: the three answers, credentials, refusals, redirects, stalls and
// long answers, from the menu and at start-up; and the result window.

#include "common/loopback.h"
#include "app/app.h"
#include "app/menubar.h"
#include "common/fakeseams.h"
#include "common/fifo.h"
#include "common/testapp.h"
#include "info/checkforupdatewin.h"
#include "info/updatecheck.h"
#include "info/welcomewin.h"
#include "settings/settingsclass.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using VersionServer = LoopbackServer;

// The server asking for credentials.
QByteArray refusal(const QByteArray &realm = "updates", const QByteArray &scheme = "Basic")
{
    return VersionServer::response("401 Unauthorized", "who are you?",
                                   "WWW-Authenticate: " + scheme + " realm=\"" + realm + "\"\r\n");
}

// The names of the headers of a request head, in lower case, in order.
std::string headerNames(const QByteArray &request)
{
    QByteArrayList names;
    for (const QByteArray &line : request.split('\n').mid(1))
        if (const qsizetype colon = line.indexOf(':'); colon > 0)
            names << line.left(colon).trimmed().toLower();
    return names.join(' ').toStdString();
}

QList<checkForUpdateWin *> resultWindows()
{
    QList<checkForUpdateWin *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<checkForUpdateWin *>(w); r && r->isVisible())
            out << r;
    return out;
}

void closeResultWindows()
{
    for (checkForUpdateWin *w : resultWindows())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const QByteArray kScript = "/internal/versioncheck/zentar.pl?"
                           + checkForUpdate::versionQuery(ZENTAR_VERSION_MAJOR, ZENTAR_VERSION_MINOR,
                                                          ZENTAR_VERSION_FIX)
                                 .toLatin1();

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.server.isListening());
        settingsClass::setFolderOverride(dir.path());
        application = makeTestApp();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
        checkForUpdate::Config c;
        c.timeoutMs = 10000;
        c.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        oldConfig = checkForUpdate::setConfig(c);
    }
    void TearDown() override
    {
        closeResultWindows();
        application.reset();
        checkForUpdate::setConfig(oldConfig);
        settingsClass::setFolderOverride(QString());
    }

    void configure(const QString &address, const QString &user = QStringLiteral("zentar"),
                   const QString &password = QStringLiteral("4711"))
    {
        QFile f(updateServer::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("address=%1\nuser=%2\npassword=%3\n").arg(address, user, password).toUtf8());
    }

    // Chooses "Check for Updates…" and waits until the check has ended.
    void checkFromMenu()
    {
        defaultMenubar::instance().enableMenuItems();
        ASSERT_TRUE(FileCheckforUpdates()->enabled());
        defaultMenubar::instance().dispatch(QStringLiteral("FileCheckforUpdates"));
        ASSERT_TRUE(waitUntil([&] { return !application->isCheckingUpdate; }));
    }

    QTemporaryDir dir;
    ScopedSystem system;
    VersionServer server;
    std::unique_ptr<App> application;
    checkForUpdate::Config oldConfig;
};

TEST_F(UpdateCheck, FromTheMenuEveryAnswerEndsInTheResultWindow)
{
    const QByteArray credentials = "Basic " + QByteArray("zentar:4711").toBase64();
    const QString upToDate = QStringLiteral("No updates available");
    const QString failed = QStringLiteral("An error occured");
    const QString news = QStringLiteral("A new version of Zentar is available");
    const QString failure = QStringLiteral("Could not check for updates because of an error. Try again later.");
    using A = VersionServer::Answer;
    struct Case {
        const char *name;
        QList<A> answers;
        QString title;
        QString info;
        int requests;
    } cases[] = {
        {"empty answer", {A{VersionServer::response("200 OK", "")}}, upToDate,
         QStringLiteral("Your version of Zentar is up to date."), 1},
        {"error", {A{VersionServer::response("200 OK", "error")}}, failed, failure, 1},
        {"error in capitals", {A{VersionServer::response("200 OK", "ERROR")}}, failed, failure, 1},
        {"error and a line end", {A{VersionServer::response("200 OK", "error\n")}}, news, QStringLiteral("error\n"), 1},
        {"news", {A{VersionServer::response("200 OK", "Zentar 9.1 is out.\nIt draws faster.")}}, news,
         QStringLiteral("Zentar 9.1 is out.\nIt draws faster."), 1},
        {"news in UTF-8", {A{VersionServer::response("200 OK", "Zentar 9.1 – schneller, größer")}}, news,
         QStringLiteral("Zentar 9.1 – schneller, größer"), 1},
        {"news as markup stays text", {A{VersionServer::response("200 OK", "<b>9.1</b>")}}, news,
         QStringLiteral("<b>9.1</b>"), 1},
        {"401, then news", {A{refusal()}, A{VersionServer::response("200 OK", "9.1")}}, news,
         QStringLiteral("9.1"), 2},
        {"always 401", {A{refusal()}}, failed, failure, 2},
        {"401 naming a new realm each time", [] {
             QList<A> list;
             for (int i = 0; i < 40; ++i)
                 list << A{refusal("realm " + QByteArray::number(i))};
             return list;
         }(), failed, failure, 2},
        {"401 offering Basic among others, then news",
         {A{VersionServer::response("401 Unauthorized", "", "WWW-Authenticate: Negotiate, basic realm=\"u\"\r\n")},
          A{VersionServer::response("200 OK", "9.1")}}, news, QStringLiteral("9.1"), 2},
        {"401 without Basic", {A{refusal("updates", "Digest")}}, failed, failure, 1},
        {"404 with a text", {A{VersionServer::response("404 Not Found", "no such script")}}, failed, failure, 1},
        {"500 without a text", {A{VersionServer::response("500 Internal Server Error", "")}}, failed, failure, 1},
        {"redirect", {A{VersionServer::response("302 Found", "", "Location: /elsewhere\r\n")}}, failed, failure, 1},
        // Head lines may end in a bare LF; the length given there holds.
        {"head lines ending in LF", {A{"HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 3\n\n9.1 and more"}},
         news, QStringLiteral("9.1"), 1},
        {"head lines ending in LF and CR LF", {A{"HTTP/1.0 200 OK\r\nContent-Length: 3\n\r\n9.1 and more"}}, news,
         QStringLiteral("9.1"), 1},
        // Two lengths that differ leave the answer's end in doubt.
        {"two different lengths", {A{VersionServer::response("200 OK", "9.1", "Content-Length: 2\r\n")}}, failed,
         failure, 1},
        {"the same length twice", {A{VersionServer::response("200 OK", "9.1", "Content-Length: 3\r\n")}}, news,
         QStringLiteral("9.1"), 1},
    };
    server.answers["/elsewhere"] = {A{VersionServer::response("200 OK", "9.1")}};
    configure(server.url());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answers[kScript] = c.answers;
        server.paths.clear();
        server.requests.clear();
        checkFromMenu();
        ASSERT_EQ(resultWindows().size(), 1);
        checkForUpdateWin *w = resultWindows().first();
        EXPECT_EQ(w->titleTxt->text(), c.title);
        EXPECT_EQ(w->infoTxt->toPlainText(), c.info);
        EXPECT_TRUE(w->infoTxt->isReadOnly());
        EXPECT_EQ(w->btn[1]->isVisible(), c.title == news);
        // Nothing is asked of anything but the script, and a redirect is
        // not followed.
        EXPECT_EQ(server.paths.size(), c.requests);
        EXPECT_EQ(server.paths.count(kScript), server.paths.size());
        // Credentials go only as the answer to a refusal, and only once.
        ASSERT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(VersionServer::authorization(server.requests.first()), QByteArray());
        // Nothing about the user goes along: no language, no program name.
        EXPECT_EQ(headerNames(server.requests.first()), "host");
        if (c.requests == 2) {
            EXPECT_EQ(VersionServer::authorization(server.requests.last()), credentials);
            EXPECT_EQ(headerNames(server.requests.last()), "host authorization");
        }
        // The check leaves no connection open.
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
        closeResultWindows();
        flushWindows();
        EXPECT_TRUE(FileCheckforUpdates()->enabled());
    }
}

TEST_F(UpdateCheck, NoCredentialsConfiguredNoneAreSent)
{
    configure(server.url(), QString(), QString());
    server.answers[kScript] = {VersionServer::Answer{refusal()}};
    checkFromMenu();
    ASSERT_EQ(resultWindows().size(), 1);
    EXPECT_EQ(resultWindows().first()->titleTxt->text(), QStringLiteral("An error occured"));
    EXPECT_EQ(server.paths.size(), 1);
}

TEST_F(UpdateCheck, TheServerAddressMayNameAFolderAndHttps)
{
    struct Case {
        const char *address;
        const char *check;
        const char *download;
    } cases[] = {
        {"updates.example.org", "http://updates.example.org/internal/versioncheck/zentar.pl?152",
         "http://updates.example.org/download/"},
        {" https://updates.example.org:8443/zentar/ ", "https://updates.example.org:8443/zentar/internal/versioncheck/zentar.pl?152",
         "https://updates.example.org:8443/zentar/download/"},
        // Credentials are never part of the address.
        {"http://me:secret@updates.example.org/?x=1#top", "http://updates.example.org/internal/versioncheck/zentar.pl?152",
         "http://updates.example.org/download/"},
        {"", "", ""},
        {"ftp://updates.example.org", "", ""},
        {"http://", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        updateServer s;
        s.address = QString::fromLatin1(c.address);
        EXPECT_EQ(s.checkUrl(1, 5, 2).toString(), QString::fromLatin1(c.check));
        EXPECT_EQ(s.downloadUrl().toString(), QString::fromLatin1(c.download));
        EXPECT_EQ(s.isConfigured(), c.check[0] != 0);
    }
    EXPECT_EQ(checkForUpdate::versionQuery(2, 0, 0), QStringLiteral("200"));
    EXPECT_EQ(checkForUpdate::versionQuery(2, 10, 1), QStringLiteral("2101"));

    const updateServer s = updateServer::parse(QStringLiteral("# where to ask\r\nAddress = host.example \r\n"
                                                              "user=someone\r\npassword= 12 34\r\nother=1"));
    EXPECT_EQ(s.address, QStringLiteral("host.example"));
    EXPECT_EQ(s.user, QStringLiteral("someone"));
    EXPECT_EQ(s.password, QStringLiteral(" 12 34"));
}

TEST_F(UpdateCheck, AnHttpsServerIsAskedOnlyOverTls)
{
    // A server that speaks plain HTTP: it gets the start of a TLS
    // handshake and never a request it could read.
    checkForUpdate::Config c = checkForUpdate::config();
    c.timeoutMs = 300;
    checkForUpdate::setConfig(c);
    configure(server.url().replace(QStringLiteral("http:"), QStringLiteral("https:")));
    server.answers[kScript] = {VersionServer::Answer{VersionServer::response("200 OK", "9.1")}};
    checkFromMenu();
    ASSERT_EQ(resultWindows().size(), 1);
    EXPECT_EQ(resultWindows().first()->titleTxt->text(), QStringLiteral("An error occured"));
    EXPECT_EQ(server.connections.size(), 1);
    EXPECT_TRUE(server.paths.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

TEST_F(UpdateCheck, WithoutAnAddressNothingIsSentAndTheCheckFails)
{
    // No file at all, a file without an address, and a FIFO in the file's
    // place, which counts as no file and is not waited on.
    enum class File { None, NoAddress, Fifo };
    for (File file : {File::None, File::NoAddress, File::Fifo}) {
        SCOPED_TRACE(int(file));
        std::unique_ptr<FifoGuard> fifo;
        if (file == File::NoAddress)
            configure(QString());
        if (file == File::Fifo) {
            QFile::remove(updateServer::filePath());
            fifo = std::make_unique<FifoGuard>(updateServer::filePath());
            ASSERT_TRUE(fifo->made());
        }
        checkFromMenu();
        if (fifo) {
            EXPECT_FALSE(fifo->fired());
        }
        ASSERT_EQ(resultWindows().size(), 1);
        // Where to name a server, since trying again would not help.
        checkForUpdateWin *w = resultWindows().first();
        EXPECT_EQ(w->titleTxt->text(), QStringLiteral("An error occured"));
        EXPECT_EQ(w->infoTxt->toPlainText(),
                  QStringLiteral("No update server is named. Name one with a line \"address=\" in the file "
                                 "\"Zentar update server\" in %1.")
                      .arg(dir.path()));
        EXPECT_FALSE(w->btn[1]->isVisible());
        closeResultWindows();
    }
    EXPECT_TRUE(server.paths.isEmpty());
}

TEST_F(UpdateCheck, AStalledAnswerTimesOutAndTheMenuItemWaitsMeanwhile)
{
    checkForUpdate::Config c = checkForUpdate::config();
    c.timeoutMs = 400;
    checkForUpdate::setConfig(c);
    configure(server.url());
    // Headers and the start of the body, then nothing; and nothing at all.
    for (const QByteArray &sent : {QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 900\r\n\r\nZentar 9"), QByteArray()}) {
        SCOPED_TRACE(sent.toStdString());
        server.answers[kScript] = {VersionServer::Answer{sent, true}};
        defaultMenubar::instance().dispatch(QStringLiteral("FileCheckforUpdates"));
        EXPECT_TRUE(application->isCheckingUpdate);
        defaultMenubar::instance().enableMenuItems();
        EXPECT_FALSE(FileCheckforUpdates()->enabled());
        ASSERT_TRUE(waitUntil([&] { return !server.paths.isEmpty(); }));
        EXPECT_TRUE(resultWindows().isEmpty());

        ASSERT_TRUE(waitUntil([&] { return !application->isCheckingUpdate; }, 5000));
        ASSERT_EQ(resultWindows().size(), 1);
        EXPECT_EQ(resultWindows().first()->titleTxt->text(), QStringLiteral("An error occured"));
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
        defaultMenubar::instance().enableMenuItems();
        EXPECT_TRUE(FileCheckforUpdates()->enabled());
        closeResultWindows();
        server.paths.clear();
    }
}

TEST_F(UpdateCheck, AServerThatNeverEndsCannotKeepTheCheckGoing)
{
    // Only the limit under test can end these checks in time.
    checkForUpdate::Config c = checkForUpdate::config();
    c.timeoutMs = 60000;
    c.deadlineMs = 60000;
    configure(server.url());
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    using A = VersionServer::Answer;
    struct Case {
        const char *name;
        A answer;
        int deadlineMs;
        bool news;
    } cases[] = {
        // As fast as it is read: the head's cap ends it.
        {"a header that never ends", A{head + "X-Long: ", true, QByteArray(4096, 'a')}, 60000, false},
        {"header lines without end", A{head, true, QByteArray(4096, 'x') + ": 1\r\n"}, 60000, false},
        // A byte at a time, never silent for long: the deadline ends it.
        {"a header that trickles", A{head + "X-Long: ", true, "a", 20}, 300, false},
        {"a body that trickles", A{head + "\r\n9", true, ".", 20}, 300, false},
        // As fast as it is read: the first 64 KiB are the answer.
        {"a body that never ends", A{head + "\r\n", true, QByteArray(4096, 'b')}, 60000, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c.deadlineMs = k.deadlineMs;
        checkForUpdate::setConfig(c);
        server.answers[kScript] = {k.answer};
        checkFromMenu();
        ASSERT_EQ(resultWindows().size(), 1);
        EXPECT_EQ(resultWindows().first()->btn[1]->isVisible(), k.news);
        if (k.news) {
            EXPECT_EQ(resultWindows().first()->infoTxt->toPlainText(), QString(65536, u'b'));
        }
        // The check's end closes the connection: nothing more is read.
        EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
        closeResultWindows();
    }
}

TEST_F(UpdateCheck, TheAnswersHeadIsCapped)
{
    configure(server.url());
    // The status line and headers take up to 16 KiB, the blank line included.
    const qint64 cap = 16 * 1024;
    // The status line, a header that fills the head to its size, the blank line.
    auto answerWithHead = [](qint64 size) {
        const QByteArray start = "HTTP/1.1 200 OK\r\nX-Fill: ";
        const QByteArray end = "\r\n\r\n";
        return start + QByteArray(size - start.size() - end.size(), 'f') + end + "9.1";
    };
    for (qint64 size : {cap, cap + 1}) {
        SCOPED_TRACE(size);
        server.answers[kScript] = {VersionServer::Answer{answerWithHead(size)}};
        checkFromMenu();
        ASSERT_EQ(resultWindows().size(), 1);
        EXPECT_EQ(resultWindows().first()->infoTxt->toPlainText(),
                  size <= cap ? QStringLiteral("9.1")
                              : QStringLiteral("Could not check for updates because of an error. Try again later."));
        closeResultWindows();
    }
}

TEST_F(UpdateCheck, AnAnswerOver64KiBIsCut)
{
    configure(server.url());
    struct Case {
        QByteArray body;
        QString shown;
    } cases[] = {
        {QByteArray(70000, 'a'), QString(65536, u'a')},
        {QByteArray(65536, 'b'), QString(65536, u'b')},
        // Two bytes a character: the cut does not split one.
        {QString(40000, QChar(0xE9)).toUtf8(), QString(32768, QChar(0xE9))},
        {QByteArray("x") + QString(40000, QChar(0xE9)).toUtf8(), u'x' + QString(32767, QChar(0xE9))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.size());
        server.answers[kScript] = {VersionServer::Answer{VersionServer::response("200 OK", c.body)}};
        checkFromMenu();
        ASSERT_EQ(resultWindows().size(), 1);
        const QString shown = resultWindows().first()->infoTxt->toPlainText();
        EXPECT_EQ(shown.size(), c.shown.size());
        EXPECT_TRUE(shown == c.shown);
        closeResultWindows();
    }
}

TEST_F(UpdateCheck, ResultWindowButtonsAndCheckBox)
{
    configure(server.url(QStringLiteral("/zentar")));
    const QUrl download(server.url(QStringLiteral("/zentar/download/")));
    auto open = [](const QString &answer) {
        auto *w = new checkForUpdateWin;
        w->showResult(answer);
        w->show();
        return QPointer<checkForUpdateWin>(w);
    };

    // Up to date and failed: one button, "Close", which Return and Escape press.
    for (const char *answer : {"", "error"}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(answer) + " key " + std::to_string(int(key)));
            QPointer<checkForUpdateWin> w = open(QString::fromLatin1(answer));
            EXPECT_FALSE(w->btn[1]->isVisible());
            EXPECT_EQ(w->btn[2]->text(), QStringLiteral("Close"));
            QTest::keyClick(w, key);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(w);
        }
    }
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());

    // News: "Close" on the left, "Download" on the right, which Return presses.
    QPointer<checkForUpdateWin> w = open(QStringLiteral("9.1"));
    EXPECT_EQ(w->btn[1]->text(), QStringLiteral("Close"));
    EXPECT_EQ(w->btn[2]->text(), QStringLiteral("Download"));
    EXPECT_LT(w->btn[1]->x(), w->btn[2]->x());
    QTest::keyClick(w, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(system.fake.openedUrls, QList<QUrl>{download});

    // Escape and the left button only close.
    system.fake.openedUrls.clear();
    w = open(QStringLiteral("9.1"));
    QTest::keyClick(w, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    w = open(QStringLiteral("9.1"));
    w->btn[1]->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());

    // The check box shows the setting and changes it at once.
    application->settings->checkForUpdatesAtStartup = true;
    w = open(QString());
    EXPECT_TRUE(w->autoChk->isChecked());
    w->autoChk->click();
    EXPECT_FALSE(application->settings->checkForUpdatesAtStartup);
    w->close();
    w = open(QString());
    EXPECT_FALSE(w->autoChk->isChecked());
    w->close();
}

// The start-up road: a started application with its settings file.
class StartUpCheck : public UpdateCheck {
protected:
    void SetUp() override
    {
        UpdateCheck::SetUp();
        application.reset();
    }
    // Starts the application with the start-up check on or off and waits
    // until any check it made has ended.
    void start(bool check)
    {
        QFile f(settingsClass::filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(check ? "checkforupdate=true\n" : "checkforupdate=false\n");
        f.close();
        application = std::make_unique<App>();
        application->ApplicationAddMenuHandlers(defaultMenubar::instance());
        application->Event_Open();
        if (check && !server.answers.isEmpty()) {
            EXPECT_TRUE(application->isCheckingUpdate);
            defaultMenubar::instance().enableMenuItems();
            EXPECT_FALSE(FileCheckforUpdates()->enabled());
        }
        ASSERT_TRUE(waitUntil([&] { return !application->isCheckingUpdate; }));
        defaultMenubar::instance().enableMenuItems();
        EXPECT_TRUE(FileCheckforUpdates()->enabled());
    }
};

TEST_F(StartUpCheck, SilentUnlessThereIsNews)
{
    checkForUpdate::Config c = checkForUpdate::config();
    c.timeoutMs = 400;
    checkForUpdate::setConfig(c);
    using A = VersionServer::Answer;
    struct Case {
        const char *name;
        A answer;
        bool window;
    } cases[] = {
        {"empty answer", A{VersionServer::response("200 OK", "")}, false},
        {"error", A{VersionServer::response("200 OK", "Error")}, false},
        {"404", A{VersionServer::response("404 Not Found", "9.1")}, false},
        {"always 401", A{refusal()}, false},
        {"stall", A{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n9.", true}, false},
        {"news", A{VersionServer::response("200 OK", "9.1")}, true},
    };
    configure(server.url());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.answers[kScript] = {c.answer};
        server.paths.clear();
        start(true);
        EXPECT_FALSE(server.paths.isEmpty());
        EXPECT_EQ(resultWindows().size(), c.window ? 1 : 0);
        if (c.window) {
            EXPECT_EQ(resultWindows().first()->infoTxt->toPlainText(), QStringLiteral("9.1"));
        }
        closeResultWindows();
        application.reset();
    }
}

TEST_F(StartUpCheck, NothingIsSentWhenTurnedOffOrWithoutAnAddress)
{
    start(true);
    EXPECT_TRUE(resultWindows().isEmpty());
    application.reset();

    configure(server.url());
    server.answers[kScript] = {VersionServer::Answer{VersionServer::response("200 OK", "9.1")}};
    start(false);
    QTest::qWait(100);
    EXPECT_FALSE(application->isCheckingUpdate);
    EXPECT_TRUE(resultWindows().isEmpty());
    EXPECT_TRUE(server.paths.isEmpty());
    // The menu command still asks.
    checkFromMenu();
    EXPECT_EQ(resultWindows().size(), 1);
    EXPECT_EQ(server.paths.size(), 1);
}

} // namespace
