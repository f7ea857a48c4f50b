// Finding a page's picture (beside the page, asked for, downloaded), the
// coordinate space from the IMG size with the image-size notice, and the
// alerts of a picture that cannot be opened.

#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "document/model/mapdocument.h"
#include "files/getnetwin.h"
#include "files/imgsizewin.h"
#include "files/picturedownload.h"
#include "files/pictureopening.h"
#include "files_helpers.h"
#include "platform/casedict.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using pictureOpening::getMixedFolderItem;

namespace {

// site/pages/page.html with pictures around it.
class PageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("site/pages/img")));
        site = root.filePath(QStringLiteral("site"));
        pages = site + QStringLiteral("/pages");
        page = pages + QStringLiteral("/page.html");
        touch(page);
        ASSERT_TRUE(savePicture(pages + QStringLiteral("/img/a.gif"), 200, 100));
        ASSERT_TRUE(savePicture(site + QStringLiteral("/a.gif"), 200, 100));
        ASSERT_TRUE(savePicture(pages + QStringLiteral("/a%20b.png"), 200, 100));
        ASSERT_TRUE(savePicture(pages + QStringLiteral("/x.png?v=2"), 200, 100));
        settings.setDefaultSettings();
        doc.page.codeSrc = page;
    }
    static void touch(const QString &path, const QByteArray &content = "<html></html>")
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static CaseDict record(const QString &src, const QString &w = QString(), const QString &h = QString())
    {
        return CaseDict{{QStringLiteral("name"), QStringLiteral("m")},
                        {QStringLiteral("src"), src},
                        {QStringLiteral("height"), h},
                        {QStringLiteral("width"), w}};
    }

    QTemporaryDir root;
    QString site, pages, page;
    MapDocument doc;
    settingsClass settings;
    ScopedAlerts alerts;
    ScopedFiles files;
};

TEST_F(PageFolder, MixedFolderItemFollowsTheRelativePath)
{
    struct Case {
        const char *path;
        const char *found;  // relative to site, "" for none
    } cases[] = {
        {"img/a.gif", "pages/img/a.gif"},
        {"../a.gif", "a.gif"},
        {"img/../img/a.gif", "pages/img/a.gif"},
        {"./img/a.gif", "pages/img/a.gif"},
        {"a%20b.png", "pages/a%20b.png"},      // nothing is decoded
        {"a b.png", ""},
        {"x.png?v=2", "pages/x.png?v=2"},      // a query stays part of the name
        {"IMG/a.gif", ""},                     // names compare exactly
        {"img/none.gif", ""},
        {"nofolder/a.gif", ""},
        {"img\\a.gif", ""},                    // only "/" separates
        {"/a.gif", ""},
        {"img//a.gif", ""},
        {"img/", ""},
        {"", ""},
        {"../../../../../../../../../../../../../../../../../../../a.gif", ""},
    };
    for (const Case &c : cases) {
        const QString expected = *c.found ? site + QLatin1Char('/') + QString::fromLatin1(c.found) : QString();
        EXPECT_EQ(getMixedFolderItem(page, QString::fromLatin1(c.path)), expected) << c.path;
    }
    EXPECT_EQ(getMixedFolderItem(QString(), QStringLiteral("a.gif")), QString());
}

TEST_F(PageFolder, PictureBesideThePageIsUsedWithoutAQuestion)
{
    const QImage img = pictureOpening::openPagePicture(doc, record(QStringLiteral("../a.gif"), "200", "100"),
                                                       settings, nullptr);
    EXPECT_EQ(img.size(), QSize(200, 100));
    EXPECT_EQ(doc.graphicSrc, site + QStringLiteral("/a.gif"));
    EXPECT_TRUE(doc.graphicUrl.isEmpty());
    EXPECT_TRUE(files.fake.requests.isEmpty());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(PageFolder, MissingPictureIsAskedFor)
{
    files.fake.answers.push_back(site + QStringLiteral("/a.gif"));
    const QImage img = pictureOpening::openPagePicture(doc, record(QStringLiteral("gone/a.gif"), "200", "100"),
                                                       settings, nullptr);
    ASSERT_EQ(files.fake.requests.size(), 1);
    const seams::FileRequest &r = files.fake.requests.first();
    EXPECT_EQ(r.title, QStringLiteral("Can't find image a.gif"));
    EXPECT_EQ(r.prompt, QStringLiteral("Where is the file \"gone/a.gif\"?"));
    EXPECT_EQ(r.startFolder, pages);
    EXPECT_EQ(r.buttonCaption, QStringLiteral("Open"));
    EXPECT_EQ(r.fileTypes, (QStringList{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/gif")}));
    EXPECT_EQ(img.size(), QSize(200, 100));
    EXPECT_EQ(doc.graphicSrc, site + QStringLiteral("/a.gif"));
}

TEST_F(PageFolder, MapThatNoImageUsesAsksAndTakesThePicturesSize)
{
    files.fake.answers.push_back(pages + QStringLiteral("/img/a.gif"));
    // Width and height are not read without a picture name.
    const QImage img = pictureOpening::openPagePicture(doc, record(QString(), "50", "60"), settings, nullptr);
    ASSERT_EQ(files.fake.requests.size(), 1);
    EXPECT_EQ(files.fake.requests.first().title, QStringLiteral("Choose Image…"));
    EXPECT_EQ(files.fake.requests.first().prompt,
              QStringLiteral("Can't find any images in the code that uses the imagemap."));
    EXPECT_TRUE(files.fake.requests.first().startFolder.isEmpty());
    EXPECT_EQ(QSize(doc.imageW, doc.imageH), QSize(200, 100));
    EXPECT_EQ(img.size(), QSize(200, 100));
}

TEST_F(PageFolder, HttpAddressGoesToTheDownloadDialog)
{
    // "Choose local file…": then the user is asked, naming the address's file.
    {
        ScopedDialogRunner runner([](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            EXPECT_EQ(g.url, QStringLiteral("HTTP://example.invalid/pics/b.png"));
            g.localBtn->click();
        });
        files.fake.answers.push_back(site + QStringLiteral("/a.gif"));
        const QImage img = pictureOpening::openPagePicture(
            doc, record(QStringLiteral("HTTP://example.invalid/pics/b.png"), "200", "100"), settings, nullptr);
        EXPECT_EQ(runner.shown, 1);
        ASSERT_EQ(files.fake.requests.size(), 1);
        EXPECT_EQ(files.fake.requests.first().title, QStringLiteral("Choose Image…"));
        EXPECT_EQ(files.fake.requests.first().prompt, QStringLiteral("Please locate a file to use instead of 'b.png'"));
        EXPECT_EQ(files.fake.requests.first().startFolder, pages);
        EXPECT_EQ(doc.graphicUrl, QStringLiteral("HTTP://example.invalid/pics/b.png"));
        EXPECT_FALSE(img.isNull());
    }
    // Cancel: the opening stops, nothing asked, nothing told.
    MapDocument other;
    other.page.codeSrc = page;
    files.fake.requests.clear();
    {
        ScopedDialogRunner runner([](QDialog &d) { dynamic_cast<getNetWin &>(d).cancelBtn->click(); });
        const QImage img = pictureOpening::openPagePicture(
            other, record(QStringLiteral("http://example.invalid/b.png")), settings, nullptr);
        EXPECT_TRUE(img.isNull());
    }
    EXPECT_TRUE(files.fake.requests.isEmpty());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    EXPECT_TRUE(other.graphicSrc.isEmpty());
}

TEST_F(PageFolder, DownloadedPictureIsOpened)
{
    TestServer server;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
    }
    server.answers["/pics/b.png"] = {TestServer::response("200 OK", png)};
    QTemporaryDir temp;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PictureDownload::Config c;
    c.folder = temp.path();
    c.network = &network;
    const PictureDownload::Config old = PictureDownload::setConfig(c);
    ScopedDialogRunner runner([](QDialog &d) {
        auto &g = dynamic_cast<getNetWin &>(d);
        g.connectBtn->click();
        waitUntil([&] { return !g.isVisible(); });
    });
    const QString url = server.url(QStringLiteral("/pics/b.png"));
    const QImage img = pictureOpening::openPagePicture(doc, record(url, "30", "20"), settings, nullptr);
    PictureDownload::setConfig(old);
    EXPECT_EQ(img.size(), QSize(30, 20));
    EXPECT_EQ(img.pixel(5, 5), QColor(Qt::green).rgb());
    EXPECT_EQ(doc.graphicSrc, QDir(temp.path()).filePath(QStringLiteral("ztrTempImage.png")));
    EXPECT_EQ(doc.graphicUrl, url);
    EXPECT_TRUE(files.fake.requests.isEmpty());
    EXPECT_TRUE(deleteDownloadedPicture(doc));
}

TEST_F(PageFolder, CodedSizeAndTheImageSizeNotice)
{
    struct Case {
        const char *w;
        const char *h;
        QSize space;
        bool notice;
    } cases[] = {
        {"200", "100", {200, 100}, false},
        {"200", "120", {200, 120}, true},
        {"150", "100", {150, 100}, true},
        {"", "", {200, 100}, false},
        {"0", "-5", {200, 100}, false},
        {"300", "", {300, 100}, true},
        {"120.7", "50px", {120, 50}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.w) + "x" + c.h);
        MapDocument d;
        d.page.codeSrc = page;
        ScopedDialogRunner runner([](QDialog &n) { dynamic_cast<imgSizeWin &>(n).PushButton1->click(); });
        const QImage img = pictureOpening::openPagePicture(
            d, record(QStringLiteral("img/a.gif"), QString::fromLatin1(c.w), QString::fromLatin1(c.h)), settings, nullptr);
        EXPECT_EQ(QSize(d.imageW, d.imageH), c.space);
        EXPECT_EQ(img.size(), c.space);
        EXPECT_EQ(runner.shown, c.notice ? 1 : 0);
        EXPECT_TRUE(settings.imgSizeWarning);
    }
}

TEST_F(PageFolder, PictureIsStretchedToTheCodedSizeOnWhite)
{
    // Left half red, right half transparent.
    QImage split(200, 100, QImage::Format_ARGB32);
    split.fill(Qt::transparent);
    QPainter(&split).fillRect(0, 0, 100, 100, Qt::red);
    ASSERT_TRUE(split.save(pages + QStringLiteral("/split.png")));
    settings.imgSizeWarning = false;
    ScopedDialogRunner runner([](QDialog &) { ADD_FAILURE() << "no notice while the warning is off"; });
    const QImage img = pictureOpening::openPagePicture(doc, record(QStringLiteral("split.png"), "100", "50"),
                                                       settings, nullptr);
    ASSERT_EQ(img.size(), QSize(100, 50));
    EXPECT_EQ(img.pixel(20, 25), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(80, 25), qRgb(255, 255, 255));
    EXPECT_FALSE(img.hasAlphaChannel());
}

TEST_F(PageFolder, DontShowAgainTurnsTheNoticeOff)
{
    int notices = 0;
    ScopedDialogRunner runner([&](QDialog &d) {
        ++notices;
        auto &n = dynamic_cast<imgSizeWin &>(d);
        n.dontShowChk->setChecked(true);
        n.PushButton1->click();
    });
    for (int i = 0; i < 2; ++i) {
        MapDocument d;
        d.page.codeSrc = page;
        EXPECT_EQ(pictureOpening::openPagePicture(d, record(QStringLiteral("img/a.gif"), "100", "100"), settings,
                                                  nullptr).size(),
                  QSize(100, 100));
    }
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(settings.imgSizeWarning);
}

TEST_F(PageFolder, PicturesThatCannotBeOpened)
{
    touch(pages + QStringLiteral("/text.gif"), "not a picture");
    struct Case {
        const char *chosen;   // answer of the file chooser ("" cancels)
        const char *alert;    // "" for none
    } cases[] = {
        {"", ""},
        {"nothere.gif", "Can't open the file\n\nIt may be locked, or you don't have reading priveleges."},
        {"text.gif", "Could not open the image, and I don't know why. Sorry."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        alerts.fake.shown.clear();
        MapDocument d;
        d.page.codeSrc = page;
        files.fake.answers.push_back(*c.chosen ? pages + QLatin1Char('/') + QString::fromLatin1(c.chosen) : QString());
        EXPECT_TRUE(pictureOpening::openPagePicture(d, record(QStringLiteral("gone.gif")), settings, nullptr).isNull());
        if (*c.alert) {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(), QString::fromUtf8(c.alert));
        } else {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        }
    }
    // A coded size too large to hold is refused the same way.
    alerts.fake.shown.clear();
    settings.imgSizeWarning = false;
    EXPECT_TRUE(pictureOpening::openPagePicture(doc, record(QStringLiteral("img/a.gif"), "2000000000", "2000000000"),
                                                settings, nullptr)
                    .isNull());
    EXPECT_EQ(alerts.fake.lastText(), QStringLiteral("Could not open the image, and I don't know why. Sorry."));
}

} // namespace
