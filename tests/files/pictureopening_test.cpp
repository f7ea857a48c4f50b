// Finding a page's picture (beside the page, asked for, downloaded), the
// coordinate space from the IMG size with the image-size notice, the
// alerts of a picture that cannot be opened, the picture as the canvas
// shows it, and pictures up to and beyond the size the program holds.

#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/fifo.h"
#include "document/canvas/canvasdraw.h"
#include "model/mapdocument.h"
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
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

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

// The picture is the file a browser loads for the page's address: its
// references decoded, TABs and line ends dropped, blanks and controls at its
// ends dropped, its escapes decoded, its query and fragment left out.
TEST_F(PageFolder, PictureIsTheFileABrowserLoads)
{
    const struct {
        const char *src;   // as the page writes it, once its TABs and line ends are gone
        const char *file;  // relative to pages
    } cases[] = {
        {"my%20pic.png", "my pic.png"},
        {"p&#32;q.png", "p q.png"},
        {"p&nbsp;q.png", "p\u00A0q.png"},
        {"p&#9;q.png", "pq.png"},
        {"&#32;pic.png&#32;", "pic.png"},
        {"&#12;pic.png\v", "pic.png"},
        {"\vpic.png&#11;", "pic.png"},
        {"img%5Ca%2Egif?v=2#top", "img\\a.gif"},
        {"img\\a.gif", "img/a.gif"},
        {"/ABS/img/a.gif", "img/a.gif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        const QString file = pages + QLatin1Char('/') + QString::fromUtf8(c.file);
        ASSERT_TRUE(QFile::exists(file) || savePicture(file, 200, 100));
        const QString src = QString::fromUtf8(c.src).replace(QStringLiteral("/ABS"), pages);
        MapDocument d;
        d.page.codeSrc = page;
        const QImage img = pictureOpening::openPagePicture(d, record(src, "200", "100"), settings, nullptr);
        EXPECT_EQ(d.graphicSrc, file);
        EXPECT_EQ(img.size(), QSize(200, 100));
        EXPECT_TRUE(d.graphicUrl.isEmpty());
    }
    EXPECT_TRUE(files.fake.requests.isEmpty()) << qPrintable(files.fake.requests.value(0).title);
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
    EXPECT_EQ(files.fake.requests.first().startFolder, pages);
    EXPECT_EQ(QSize(doc.imageW, doc.imageH), QSize(200, 100));
    EXPECT_EQ(img.size(), QSize(200, 100));
}

// An address too long for the page's scan to keep (a picture written into
// the page as a data: address) is only its head: it is neither downloaded
// nor looked for beside the page, and the picture is asked for as a missing
// one, under that head.
TEST_F(PageFolder, PictureWhoseAddressWasCutIsAskedForAsAMissingOne)
{
    ASSERT_TRUE(savePicture(pages + QStringLiteral("/a.gif\u2026"), 200, 100));
    settings.imgSizeWarning = false;
    const struct {
        QString src;
        const char *title;
    } cases[] = {
        {QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC\u2026"),
         "Can't find image data:image/png;base64,\u2026"},
        {QStringLiteral("http://example.invalid/pics/b.png\u2026"), "Can't find image b.png\u2026"},
        {QStringLiteral("a.gif\u2026"), "Can't find image a.gif\u2026"},
    };
    ScopedDialogRunner runner([](QDialog &d) {
        ADD_FAILURE() << "no download";
        d.reject();
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src.toStdString());
        MapDocument d;
        d.page.codeSrc = page;
        files.fake.requests.clear();
        files.fake.answers.push_back(site + QStringLiteral("/a.gif"));
        CaseDict rec = record(c.src, "150", "120");
        rec.setValue(QStringLiteral("srcCut"), QStringLiteral("1"));
        const QImage img = pictureOpening::openPagePicture(d, rec, settings, nullptr);
        ASSERT_EQ(files.fake.requests.size(), 1);
        EXPECT_EQ(files.fake.requests.first().title, QString::fromUtf8(c.title));
        EXPECT_EQ(files.fake.requests.first().prompt, "Where is the file \"" + c.src + "\"?");
        EXPECT_EQ(files.fake.requests.first().startFolder, pages);
        EXPECT_EQ(img.size(), QSize(200, 100));
        EXPECT_EQ(d.graphicSrc, site + QStringLiteral("/a.gif"));
        EXPECT_TRUE(d.graphicUrl.isEmpty());
        EXPECT_EQ(QSize(d.imageW, d.imageH), QSize(150, 120));
    }
    EXPECT_EQ(runner.shown, 0);
}

// A picture written into the page is asked for by the head of its address,
// which says what it holds, not by a slice of its data after the last "/";
// the prompt still quotes the address.
TEST_F(PageFolder, ADataAddressIsAskedForByItsHead)
{
    const struct {
        const char *src, *title;
    } cases[] = {
        {"data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=", "data:image/gif;base64,\u2026"},
        {"DATA:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'/%3E", "DATA:image/svg+xml,\u2026"},
        {"data:,a/b", "data:,\u2026"},
        {"data:image/png", "data:image/png"},
        {"pics/data:x,y/a.gif", "a.gif"},
    };
    settings.imgSizeWarning = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src);
        MapDocument d;
        d.page.codeSrc = page;
        files.fake.requests.clear();
        files.fake.answers.push_back(site + QStringLiteral("/a.gif"));
        const QString src = QString::fromUtf8(c.src);
        pictureOpening::openPagePicture(d, record(src, "200", "100"), settings, nullptr);
        ASSERT_EQ(files.fake.requests.size(), 1);
        EXPECT_EQ(files.fake.requests.first().title, "Can't find image " + QString::fromUtf8(c.title));
        EXPECT_EQ(files.fake.requests.first().prompt, "Where is the file \"" + src + "\"?");
        EXPECT_EQ(files.fake.requests.first().startFolder, pages);
    }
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
    LoopbackServer server;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
    }
    server.answers["/pics/b&c.png"] = {LoopbackServer::response("200 OK", png)};
    QTemporaryDir temp;
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    PictureDownload::Config c;
    c.folder = temp.path();
    c.network = &network;
    c.stallMs = kNeverStalls;
    const PictureDownload::Config old = PictureDownload::setConfig(c);
    ScopedDialogRunner runner([](QDialog &d) {
        auto &g = dynamic_cast<getNetWin &>(d);
        g.connectBtn->click();
        EXPECT_TRUE(waitUntil([&] { return !g.isVisible(); }, kHangMs));
    });
    // The address is fetched as a browser reads it from the page: its
    // references decoded, the blank before it and the TAB in it dropped.
    const QString url = "&#32;" + server.url(QStringLiteral("/pics/b&amp;c&#9;.png"));
    const QImage img = pictureOpening::openPagePicture(doc, record(url, "30", "20"), settings, nullptr);
    PictureDownload::setConfig(old);
    EXPECT_EQ(server.paths, QList<QByteArray>{"/pics/b&c.png"});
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
        EXPECT_EQ(img.size(), QSize(200, 100)); // the picture keeps its own size
        EXPECT_EQ(runner.shown, c.notice ? 1 : 0);
        EXPECT_TRUE(settings.imgSizeWarning);
    }
}

TEST_F(PageFolder, PictureIsShownStretchedToTheCodedSizeOnWhite)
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
    ASSERT_EQ(img.size(), QSize(200, 100));
    EXPECT_EQ(img.pixel(20, 25), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(180, 25), qRgb(255, 255, 255));
    EXPECT_FALSE(img.hasAlphaChannel());
    // The canvas shows it squeezed to the coded size.
    doc.lastZoomVal = 100;
    canvasdraw::TiledBackdrop b;
    b.setScene(canvasdraw::makeScene(doc, img, QSize(100, 50), canvasdraw::Look()));
    const QImage shown = b.render(QRect(0, 0, 100, 50));
    EXPECT_EQ(shown.pixel(45, 25), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(55, 25), qRgb(255, 255, 255));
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
        EXPECT_FALSE(pictureOpening::openPagePicture(d, record(QStringLiteral("img/a.gif"), "100", "100"), settings,
                                                     nullptr).isNull());
        EXPECT_EQ(QSize(d.imageW, d.imageH), QSize(100, 100));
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
        {"nothere.gif", "Can't open the file \"%1\"\n\nThe file does not exist."},
        {"text.gif", "Can't open the file \"%1\"\n\nCould not open the image, and I don't know why. Sorry."},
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
            EXPECT_EQ(alerts.fake.lastText(),
                      QString::fromUtf8(c.alert).replace(QStringLiteral("%1"),
                                                         pages + QLatin1Char('/') + QString::fromLatin1(c.chosen)));
        } else {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        }
    }
}

// What is no file where a picture should be (a FIFO, a folder, a device),
// named by the page's IMG or handed over as the picture to open, gets the
// alert of a file that cannot be read, at once: nothing waits for a writer.
TEST_F(PageFolder, PicturesThatAreNoFilesAreRefusedAtOnce)
{
    const QString fifo = pages + QStringLiteral("/fifo.gif");
    const FifoGuard guard(fifo);
    ASSERT_TRUE(guard.made());
    const struct {
        const char *what;
        QString src;   // the IMG's SRC; none: file is opened as the picture
        QString file;
    } cases[] = {
        {"a FIFO the page names", QStringLiteral("fifo.gif"), fifo},
        {"a FIFO opened as the picture", QString(), fifo},
        {"a folder the page names", QStringLiteral("img"), pages + QStringLiteral("/img")},
        {"a device opened as the picture", QString(), QStringLiteral("/dev/zero")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        MapDocument d;
        d.page.codeSrc = page;
        const QImage picture = c.src.isEmpty() ? pictureOpening::loadPicture(d, c.file, settings, nullptr)
                                               : pictureOpening::openPagePicture(d, record(c.src), settings, nullptr);
        EXPECT_TRUE(picture.isNull());
        EXPECT_TRUE(files.fake.requests.isEmpty());
        ASSERT_EQ(alerts.fake.shown.size(), 1);
        EXPECT_EQ(alerts.fake.lastText(), "Can't open the file \"" + c.file
                                              + "\"\n\nIt may be locked, or you don't have reading priveleges.");
    }
    EXPECT_FALSE(guard.fired());
}

} // namespace

namespace {

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override { settings.setDefaultSettings(); }
    QTemporaryDir dir;
    MapDocument doc;
    settingsClass settings;
    ScopedAlerts alerts;
};

} // namespace

namespace {

// The picture as the canvas showed it while pictures were held at the coded
// size: drawn on white at that size, stretched to it when it differs.
QImage atCodedSize(const QString &file, QSize coded)
{
    const QImage picture(file);
    QImage out(coded, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    if (coded == picture.size())
        p.drawImage(0, 0, picture);
    else
        p.drawImage(QRect(QPoint(0, 0), coded), picture);
    return out;
}

QImage shown(const MapDocument &doc, const QImage &picture)
{
    canvasdraw::TiledBackdrop b;
    const QSize canvas(doc.z(doc.imageW), doc.z(doc.imageH));
    b.setScene(canvasdraw::makeScene(doc, picture, canvas, canvasdraw::Look()));
    return b.render(QRect(QPoint(0, 0), canvas));
}

} // namespace

TEST_F(PictureFile, PixelsShownAtEachZoomStayAsTheyWere)
{
    // Noise in every channel, alpha included, in the forms the readers give:
    // 32-bit with alpha, opaque 32-bit, indexed with alpha, grey, 16 bits a
    // channel, and a JPEG.
    QImage noise(123, 77, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, seed ^ (seed >> 13));
        }
    // Fully transparent and fully opaque pixels too.
    for (int x = 0; x < 20; ++x) {
        noise.setPixel(x, 0, noise.pixel(x, 0) & 0x00ffffff);
        noise.setPixel(x, 1, noise.pixel(x, 1) | 0xff000000);
    }
    struct Case {
        const char *name;
        QImage image;
        const char *format;
    } cases[] = {
        {"argb.png", noise, "PNG"},
        {"rgb.png", noise.convertToFormat(QImage::Format_RGB32), "PNG"},
        {"indexed.png", noise.convertToFormat(QImage::Format_Indexed8), "PNG"},
        {"grey.png", noise.convertToFormat(QImage::Format_Grayscale8), "PNG"},
        {"deep.png", noise.convertToFormat(QImage::Format_RGBA64), "PNG"},
        {"photo.jpg", noise.convertToFormat(QImage::Format_RGB32), "JPEG"},
    };
    settings.imgSizeWarning = false;
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.image.save(path, c.format)) << c.name;
        // At its own size the picture shows exactly as before at every zoom.
        // Stretched to another coded size it is now scaled once instead of
        // twice: the same at 100%, while the pixels picked at other zooms
        // may differ by one source pixel.
        struct Look {
            QSize coded;
            int zoom;
        } looks[] = {{{123, 77}, 100}, {{123, 77}, 37}, {{123, 77}, 250}, {{250, 40}, 100}};
        for (const Look &l : looks) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(l.coded.width()) + " at "
                         + std::to_string(l.zoom) + "%");
            MapDocument d;
            d.imageW = l.coded.width();
            d.imageH = l.coded.height();
            const QImage picture = pictureOpening::loadPicture(d, path, settings, nullptr);
            ASSERT_EQ(picture.size(), QSize(123, 77));
            EXPECT_FALSE(picture.hasAlphaChannel());
            d.lastZoomVal = l.zoom;
            const QImage now = shown(d, picture);
            const QImage before = shown(d, atCodedSize(path, l.coded));
            ASSERT_EQ(now.size(), before.size());
            if (picture.size() == l.coded || c.image.depth() <= 32) {
                EXPECT_TRUE(now == before);
                continue;
            }
            // 16 bits a channel: stretched at their depth before, now after
            // they were brought to 8 bits; the rounding may differ by one.
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x) {
                    const QRgb n = now.pixel(x, y), b = before.pixel(x, y);
                    ASSERT_LE(std::max({std::abs(qRed(n) - qRed(b)), std::abs(qGreen(n) - qGreen(b)),
                                        std::abs(qBlue(n) - qBlue(b))}),
                              1) << x << "," << y;
                }
        }
    }
}

namespace {

// Peak memory of the process so far, in KiB.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

quint32 crc32(const QByteArray &bytes)
{
    static const QList<quint32> table = [] {
        QList<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (char b : bytes)
        c = table[(c ^ quint8(b)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 v)
{
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

// A black PNG of w by h pixels, written without ever holding the picture:
// 8-bit RGB, or with palette a 1-bit picture of two colours. Large ones are
// small on disk, since every row is the same.
bool saveBlackPng(const QString &path, int w, int h, bool palette)
{
    const qsizetype row = 1 + (palette ? (qsizetype(w) + 7) / 8 : qsizetype(w) * 3);
    QByteArray zlib = qCompress(QByteArray(row * h, '\0'), 1);
    zlib.remove(0, 4); // qCompress puts the length before the zlib stream
    // Bit depth, colour type, then compression, filter and interlace 0.
    const char kind[] = {char(palette ? 1 : 8), char(palette ? 3 : 2), 0, 0, 0};
    const QByteArray header = bigEndian(quint32(w)) + bigEndian(quint32(h)) + QByteArray(kind, 5);
    QByteArray png = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    if (palette)
        png += pngChunk("PLTE", QByteArray("\0\0\0\xff\xff\xff", 6));
    png += pngChunk("IDAT", zlib) + pngChunk("IEND", QByteArray());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(png) == png.size();
}

} // namespace

TEST_F(PictureFile, PicturesUpToAGibibyteOpenAndLargerOnesAreRefusedUnread)
{
    // 16500 x 16400 pixels take more than 1 GiB shown at 32 bits a pixel,
    // though its two colours would read in 33 MB: it is refused from its
    // size alone.
    const int limit = QImageReader::allocationLimit();
    const QString over = dir.filePath(QStringLiteral("over.png"));
    ASSERT_TRUE(saveBlackPng(over, 16500, 16400, true));
    ASSERT_EQ(QImageReader(over).size(), QSize(16500, 16400));
    const long before = peakKiB();
    EXPECT_TRUE(pictureOpening::loadPicture(doc, over, settings, nullptr).isNull());
    EXPECT_LT(peakKiB() - before, 20 * 1024);
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(),
              QStringLiteral("The picture is too large to open\n\n"
                             "At 16500 by 16400 pixels it would take more than 1 GB of memory."));

    // 6000 x 6000 pixels decode to 144 MB, over the image reader's own
    // default limit of 128 MB, and open.
    alerts.fake.shown.clear();
    const QString under = dir.filePath(QStringLiteral("under.png"));
    ASSERT_TRUE(saveBlackPng(under, 6000, 6000, false));
    const QImage img = pictureOpening::loadPicture(doc, under, settings, nullptr);
    ASSERT_EQ(img.size(), QSize(6000, 6000));
    EXPECT_EQ(img.pixel(5999, 5999), qRgb(0, 0, 0));
    EXPECT_EQ(QSize(doc.imageW, doc.imageH), QSize(6000, 6000));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    // The raised limit was for that picture alone.
    EXPECT_EQ(QImageReader::allocationLimit(), limit);
}
