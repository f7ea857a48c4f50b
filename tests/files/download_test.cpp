// The picture download against an HTTP server of the test's own on
// 127.0.0.1: stored pictures, refused responses, stalls, too-long bodies,
// the temporary file's name and who may delete it.

#include "common/fakeseams.h"
#include "model/mapdocument.h"
#include "files/getnetwin.h"
#include "files/picturedownload.h"
#include "files_helpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

class Download : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.server.isListening());
        network.setProxy(QNetworkProxy::NoProxy);
        PictureDownload::Config c;
        c.folder = temp.path();
        c.network = &network;
        c.maxBytes = 1000;
        c.stallMs = kNeverStalls;
        old = PictureDownload::setConfig(c);
    }
    void TearDown() override { PictureDownload::setConfig(old); }

    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::System); }

    // Opens the download dialog for url, presses "Connect" and waits until
    // the dialog closes or shows a failure; then after(dialog) runs.
    void connectTo(const QString &url, const std::function<void(getNetWin &)> &after = {})
    {
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            g.connectBtn->click();
            EXPECT_TRUE(waitUntil([&] { return !g.isVisible() || g.infoTxt[2]->isVisible(); }, kHangMs));
            if (after)
                after(g);
        });
        getNetWin g;
        g.init(url, doc);
        g.ShowModal();
    }

    QTemporaryDir temp;
    LoopbackServer server;
    QNetworkAccessManager network;
    PictureDownload::Config old;
    MapDocument doc;
};

TEST_F(Download, StoresThePictureInANewFileKeepingTheExtension)
{
    const QByteArray png = pngBytes(20, 10);
    ASSERT_LT(png.size(), 1000);
    server.answers["/pics/map.png"] = {LoopbackServer::response("200 OK", png)};

    connectTo(server.url(QStringLiteral("/pics/map.png")));
    ASSERT_TRUE(doc.getResult);
    EXPECT_EQ(doc.graphicSrc, QDir(temp.path()).filePath(QStringLiteral("ztrTempImage.png")));
    QFile f(doc.graphicSrc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png);

    // A second picture with the same extension never replaces the first.
    MapDocument other;
    const QString first = doc.graphicSrc;
    {
        ScopedDialogRunner runner([](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            g.connectBtn->click();
            EXPECT_TRUE(waitUntil([&] { return !g.isVisible(); }, kHangMs));
        });
        getNetWin g;
        g.init(server.url(QStringLiteral("/pics/map.png")), other);
        g.ShowModal();
    }
    ASSERT_TRUE(other.getResult);
    EXPECT_EQ(other.graphicSrc, QDir(temp.path()).filePath(QStringLiteral("ztrTempImage1.png")));
    EXPECT_TRUE(QFile::exists(first));

    // Each document deletes only the file downloaded for it.
    EXPECT_TRUE(isDownloadedPicture(doc));
    MapDocument stranger;
    stranger.graphicSrc = first;  // a local copy that happens to be that file
    EXPECT_FALSE(deleteDownloadedPicture(stranger));
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(deleteDownloadedPicture(doc));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(deleteDownloadedPicture(doc));
    EXPECT_TRUE(deleteDownloadedPicture(other));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(Download, RefusedAndBrokenDownloadsStoreNothingAndKeepTheDialogOpen)
{
    QByteArray tooLong(5000, 'x');
    server.answers["/missing.gif"] = {LoopbackServer::response("404 Not Found", "<html>gone</html>")};
    server.answers["/busy.gif"] = {LoopbackServer::response("503 Service Unavailable", "later")};
    server.answers["/stall.gif"] = {LoopbackServer::Answer{"HTTP/1.0 200 OK\r\nContent-Length: 900\r\n\r\nGIF89a", true}};
    server.answers["/long.gif"] = {LoopbackServer::response("200 OK", tooLong)};
    server.answers["/longer.gif"] = {LoopbackServer::response("200 OK", tooLong, {}, false)};
    struct Case {
        const char *path;
        const char *explanation;
        int stallMs = kNeverStalls;
    } cases[] = {
        {"/missing.gif", "The requested file does not exist (404)."},
        {"/busy.gif", "The server returned an error id 503."},
        {"/stall.gif", "An error id 4 occured.", kStallMs},
        {"/long.gif", "An error id 1002 occured."},     // a declared length over the limit
        {"/longer.gif", "An error id 1002 occured."},   // no length given: counted as it arrives
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        doc.getResult = true;
        doc.graphicSrc.clear();
        setDownloadStallMs(c.stallMs);
        connectTo(server.url(QString::fromLatin1(c.path)), [&](getNetWin &g) {
            EXPECT_TRUE(g.isVisible());
            EXPECT_EQ(g.infoTxt[1]->text(), QStringLiteral("Could not download the image"));
            EXPECT_EQ(g.infoTxt[2]->text(), QString::fromLatin1(c.explanation));
            EXPECT_FALSE(g.progress->isVisible());
            EXPECT_FALSE(g.connectBtn->isEnabled());
            EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u',').toStdString();
            g.cancelBtn->click();
        });
        EXPECT_FALSE(doc.getResult);
        EXPECT_TRUE(doc.graphicSrc.isEmpty());
    }
    EXPECT_TRUE(server.paths.contains("/longer.gif"));
}

TEST_F(Download, ConnectionRefusedShowsTheClientsError)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    connectTo(QStringLiteral("http://127.0.0.1:%1/a.gif").arg(port), [&](getNetWin &g) {
        EXPECT_EQ(g.infoTxt[2]->text(), QStringLiteral("An error id %1 occured.").arg(int(QNetworkReply::ConnectionRefusedError)));
        g.cancelBtn->click();
    });
    EXPECT_FALSE(doc.getResult);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(Download, ChoosingALocalCopyDuringADownloadEndsItAndRemovesThePartialFile)
{
    server.answers["/slow.png"] = {LoopbackServer::Answer{"HTTP/1.0 200 OK\r\nContent-Length: 900\r\n\r\n\x89PNG", true}};
    bool progressShown = false;
    {
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            g.connectBtn->click();
            EXPECT_EQ(g.infoTxt[1]->text(), QStringLiteral("Connecting…"));
            EXPECT_FALSE(g.infoTxt[2]->isVisible());
            EXPECT_TRUE(g.progress->isVisible());
            progressShown = waitUntil(
                [&] { return g.infoTxt[1]->text() == QStringLiteral("Receiving 4 bytes of 900 bytes"); }, kHangMs);
            EXPECT_EQ(tempFiles(), QStringList{QStringLiteral("ztrTempImage.png")});
            g.localBtn->click();
        });
        getNetWin g;
        g.init(server.url(QStringLiteral("/slow.png")), doc);
        g.ShowModal();
        EXPECT_FALSE(g.myTCP->isRunning());
    }
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(doc.getResult);
    EXPECT_TRUE(doc.graphicSrc.isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST(DownloadFileName, ExtensionOfTheAddressCleanedOfPathCharacters)
{
    struct Case {
        const char *url;
        const char *name;
    } cases[] = {
        {"http://example.com/map.gif", "ztrTempImage.gif"},
        {"http://example.com/pic.jpeg?size=2", "ztrTempImage.jpeg?size=2"},
        {"http://example.com/pics/b", "ztrTempImage.com_pics_b"},
        {"http://example.com/x.", "ztrTempImage."},
        {"http://localhost/pic", "ztrTempImage.http:__localhost_pic"},
        {"http://h/x.gif/../../etc/passwd", "ztrTempImage._etc_passwd"},
        {"http://h/a.g\\if", "ztrTempImage.g_if"},
        {"http://h/a.g\nif", "ztrTempImage.g_if"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PictureDownload::tempImageName(QString::fromLatin1(c.url)), QString::fromLatin1(c.name)) << c.url;
    EXPECT_EQ(PictureDownload::cleanExtension(QStringLiteral("http://h/a.") + QString(200, u'x')).size(), 64);
    EXPECT_EQ(PictureDownload::candidateName(QStringLiteral("http://h/a.gif"), 3), QStringLiteral("ztrTempImage3.gif"));
}

TEST(DownloadFileName, NeverWritesThroughAnExistingNameOrLink)
{
    QTemporaryDir temp, elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim"));
    {
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
    }
    ASSERT_TRUE(QFile::link(victim, temp.filePath(QStringLiteral("ztrTempImage.gif"))));
    {
        QFile f(temp.filePath(QStringLiteral("ztrTempImage1.gif")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    PictureDownload::Config c;
    c.folder = temp.path();
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    c.network = &network;
    const PictureDownload::Config old = PictureDownload::setConfig(c);
    {
        PictureDownload d;
        // A port nobody listens on: the file is made before anything is sent.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        d.Get(QStringLiteral("http://127.0.0.1:%1/a.gif").arg(port));
        EXPECT_EQ(d.targetFile(), temp.filePath(QStringLiteral("ztrTempImage2.gif")));
        d.abort();
        EXPECT_FALSE(QFile::exists(temp.filePath(QStringLiteral("ztrTempImage2.gif"))));
    }
    PictureDownload::setConfig(old);
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
    QFile mine(temp.filePath(QStringLiteral("ztrTempImage1.gif")));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
}

} // namespace
