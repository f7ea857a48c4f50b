// Opening a map from an HTML page into a document window (pages handed to
// the program and "Open Map…"), and "Import from HTML…" into an open
// document: the document's areas, defaults, name, title, charset, form and
// picture, the dialogs on the way, and the bad pages and pictures that must
// leave no window behind.

#include "app/app.h"
#include "app/menubar.h"
#include "settings/settingsclass.h"
#include "common/fakeseams.h"
#include "common/undeclaredpages.h"
#include "common/testapp.h"
#include "document/mainwin.h"
#include "files/getnetwin.h"
#include "files/imgsizewin.h"
#include "files/mapfiles.h"
#include "files/picturedownload.h"
#include "files/selectmapwin.h"
#include "files_helpers.h"
#include "platform/charset.h"
#include "mapcode/scanner.h"
#include "platform/menumodel.h"
#include "platform/seams.h"
#include "platform/showntext.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

const QString kPicture = QStringLiteral("img/pic.png");
// The alerts for a page that cannot be read; "%1" stands for its path.
const char *const kMissing = "Can't open the file \"%1\"\n\nThe file does not exist.";
const char *const kLocked = "Can't open the file \"%1\"\n\nIt may be locked, or you don't have reading priveleges.";
const char *const kNoMaps = "Can't open the file \"%1\"\n\nCouldn't find any imagemaps in the file.";

// Peak memory of the process so far, in KiB.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

class OpenPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        application = makeTestApp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("site/img")));
        site = dir.filePath(QStringLiteral("site"));
        ASSERT_TRUE(savePicture(site + QLatin1Char('/') + kPicture, 200, 100));
        network.setProxy(QNetworkProxy::NoProxy);
        PictureDownload::Config c;
        c.folder = temp.path();
        c.network = &network;
        c.maxBytes = 4000;
        c.stallMs = kNeverStalls;
        oldConfig = PictureDownload::setConfig(c);
    }
    void TearDown() override
    {
        closeDocuments(*application);
        PictureDownload::setConfig(oldConfig);
        application.reset();
    }
    static void flush()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QList<mainWin *> windows()
    {
        QList<mainWin *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<mainWin *>(w); m && !m->hasClosed())
                out << m;
        return out;
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = site + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A page with one map "m" on the picture, its areas given as code.
    static QByteArray onePage(const QByteArray &areas, const QByteArray &src = kPicture.toLatin1(),
                              const QByteArray &size = "width=\"200\" height=\"100\"")
    {
        return "<html><body>\n<img src=\"" + src + "\" " + size + " usemap=\"#m\">\n<map name=\"m\">" + areas
               + "</map>\n</body></html>\n";
    }
    // Hands the page to the program as the system would; the window it
    // opened, or null when none stayed open.
    mainWin *open(const QString &path)
    {
        const QList<mainWin *> before = windows();
        application->Event_OpenDocument(path);
        flush();
        EXPECT_FALSE(application->inWork);
        for (mainWin *w : windows())
            if (!before.contains(w))
                return w;
        return nullptr;
    }
    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::System); }

    std::unique_ptr<App> application;
    QTemporaryDir dir;
    QTemporaryDir temp;
    QString site;
    QNetworkAccessManager network;
    PictureDownload::Config oldConfig;
    ScopedAlerts alerts;
    ScopedFiles files;
    ScopedSystem system;
};

TEST_F(OpenPage, SeveralMapsAskWhichOneAndTheChosenMapBecomesTheDocument)
{
    const QByteArray page =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head><body>\n"
        "<img src=\"img/pic.png\" width=\"200\" height=\"100\" usemap=\"#first\">\n"
        "<map name=\"first\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\"></map>\n"
        "<img src=\"img/pic.png\" width=\"200\" height=\"120\" usemap=\"#zweite\">\n"
        "<map name=\"zweite\" class=\"nav\"><area shape=\"circle\" coords=\"50,50,10\" href=\"b.html\" "
        "alt=\"Gr\xc3\xbc\xc3\x9f" "e\"><area shape=\"polygon\" coords=\"1,1,20,1,20,20\" href=\"c.html\" nohref>"
        "<area shape=\"default\" href=\"home.html\" title=\"Start\"></map>\n</body></html>\n";
    const QString path = write(QStringLiteral("page.html"), page);

    QStringList rows;
    bool hiddenAtNotice = false;
    ScopedDialogRunner runner([&](QDialog &d) {
        if (auto *s = dynamic_cast<selectMapWin *>(&d)) {
            EXPECT_EQ(s->windowTitle(), QStringLiteral("Select Map"));
            for (int i = 0; i < s->mapList->count(); ++i)
                rows << s->mapList->item(i)->text();
            EXPECT_EQ(s->mapList->currentRow(), 0);
            EXPECT_TRUE(s->mapList_KeyDown(QStringLiteral("Z")));
            s->okBtn->click();
        } else if (auto *n = dynamic_cast<imgSizeWin *>(&d)) {
            const QList<mainWin *> open = windows();
            hiddenAtNotice = open.size() == 1 && !open.first()->isVisible();
            n->PushButton1->click();
        } else {
            ADD_FAILURE() << "unexpected dialog";
        }
    });
    mainWin *w = open(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(runner.shown, 2);
    EXPECT_EQ(rows, QStringList({QStringLiteral("first"), QStringLiteral("zweite")}));
    EXPECT_TRUE(hiddenAtNotice);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());

    const MapDocument &d = w->doc();
    EXPECT_EQ(d.page.codeSrc, path);
    EXPECT_EQ(d.mapName, QStringLiteral("zweite"));
    EXPECT_EQ(d.page.originalMapName, QStringLiteral("zweite"));
    EXPECT_EQ(d.page.mapEncoding.toLower(), QStringLiteral("utf-8"));
    EXPECT_FALSE(d.page.isXHTML);
    EXPECT_EQ(d.mapCode, QStringLiteral(" class=\"nav\""));
    const qsizetype start = page.indexOf("<map name=\"zweite\"");
    const qsizetype stop = page.indexOf("</map>", start) + 5;
    EXPECT_EQ(d.page.originalStart, start + 1);
    EXPECT_EQ(d.page.originalStop, stop + 1);
    EXPECT_EQ(d.page.mapModificationDate, QFileInfo(path).lastModified());
    EXPECT_EQ(d.page.pageSize, page.size());
    EXPECT_TRUE(d.page.originalCode.startsWith(QStringLiteral("<AREA shape=\"circle\"")));

    ASSERT_EQ(d.attributes.size(), 2);
    EXPECT_EQ(d.attributes[0].value("SHAPE"), QStringLiteral("circle"));
    EXPECT_EQ(d.attributes[0].value("COORDS"), QStringLiteral("50,50,10"));
    EXPECT_EQ(d.attributes[0].value("ALT"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(d.attributes[1].value("SHAPE"), QStringLiteral("poly"));
    EXPECT_EQ(d.attributes[1].value("HREF"), QString());
    EXPECT_FALSE(d.attributes[1].hasKey(QStringLiteral("NOHREF")));
    EXPECT_EQ(d.defaultAttributes.value("HREF"), QStringLiteral("home.html"));
    EXPECT_EQ(d.defaultAttributes.value("TITLE"), QStringLiteral("Start"));

    // The coded size wins; the picture keeps its own and the canvas shows it
    // stretched.
    EXPECT_EQ(QSize(d.imageW, d.imageH), QSize(200, 120));
    EXPECT_EQ(w->graphicImage.size(), QSize(200, 100));
    EXPECT_EQ(w->imageLayer->size(), QSize(200, 120));
    EXPECT_EQ(d.graphicSrc, site + QLatin1Char('/') + kPicture);
    EXPECT_EQ(w->winTitle(), QStringLiteral("zweite (page.html)"));
    EXPECT_FALSE(d.winModified);
    EXPECT_TRUE(d.selectedItems.isEmpty());

    // The next page opens beside it.
    runner.shown = 0;
    mainWin *second = open(write(QStringLiteral("one.html"), onePage("<area coords=\"1,2,3,4\">")));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(runner.shown, 0);
    EXPECT_EQ(second->pos(), w->pos() + QPoint(20, 20));
}

TEST_F(OpenPage, CharsetsAndXhtml)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    struct Case {
        const char *name;
        QByteArray head;
        QByteArray alt;       // bytes of the ALT value as the page stores them
        const char *encoding; // the document's charset
        bool undeclared;      // ... standing for bytes of a charset the page does not declare
        bool xhtml;
    } cases[] = {
        {"latin1-undeclared", "<html>", "Caf\xe9", "iso-8859-1", true, false},
        {"latin1-meta", "<html><meta http-equiv=\"content-type\" content=\"text/html; charset=iso-8859-1\">",
         "Caf\xe9", "iso-8859-1", false, false},
        {"utf8-meta", "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", "Caf\xc3\xa9",
         "utf-8", false, false},
        {"xhtml-namespace", "<html xmlns=\"http://www.w3.org/1999/xhtml\">", "Caf\xc3\xa9", "utf-8", false, true},
        {"xml-declaration", "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?><html xmlns=\"http://www.w3.org/1999/xhtml\">",
         "Caf\xe9", "iso-8859-1", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray page = c.head + "<body><img src=\"img/pic.png\" usemap=\"#m\" />"
                                         "<map name=\"m\" id=\"m\"><area shape=\"rect\" coords=\"5,6,50,60\" alt=\""
                                + c.alt + "\" href=\"x.html\" /></map></body></html>";
        mainWin *w = open(write(QString::fromLatin1(c.name) + QStringLiteral(".html"), page));
        ASSERT_NE(w, nullptr);
        const MapDocument &d = w->doc();
        EXPECT_EQ(d.page.mapEncoding.toLower(), QString::fromLatin1(c.encoding));
        EXPECT_EQ(d.page.charsetUndeclared, c.undeclared);
        EXPECT_EQ(d.page.isXHTML, c.xhtml);
        ASSERT_EQ(d.attributes.size(), 1);
        EXPECT_EQ(d.attributes[0].value("ALT"), QString::fromUtf8("Café"));
        EXPECT_EQ(d.attributes[0].value("COORDS"), QStringLiteral("5,6,50,60"));
        EXPECT_FALSE(d.attributes[0].hasKey(QStringLiteral("/")));
        EXPECT_EQ(QSize(d.imageW, d.imageH), QSize(200, 100)); // no size coded: the picture's
        w->close();
        flush();
    }
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

// Maps named in the page's own letters, or as no cleaning rule would name
// them: Select Map lists their names as written, and the map chosen is the
// document under its name, with the picture its IMG names, found without
// asking. So too on a page that declares no charset, of a paragraph whose
// charset is detected.
TEST_F(OpenPage, MapsNamedInThePagesOwnLettersAreListedAndFindTheirPictures)
{
    const struct {
        const char *charset;
        const char *names[2];
        const undeclaredpages::Sample *undeclared;  // the paragraph of a page without a META
    } cases[] = {
        {"windows-1252", {"\u00dcbersicht", "\u00c4rzte"}, nullptr},
        {"shift_jis", {"\u5730\u56f3", "\u6848\u5185"}, nullptr},
        {"windows-1251", {"\u043a\u0430\u0440\u0442\u0430", "\u0441\u0445\u0435\u043c\u0430"}, nullptr},
        {"shift_jis", {"\u5730\u56f3", "\u6848\u5185"}, &undeclaredpages::kSamples[0]},
        {"windows-1251", {"\u043a\u0430\u0440\u0442\u0430", "\u0441\u0445\u0435\u043c\u0430"},
         &undeclaredpages::kSamples[1]},
        // Names that no cleaning rule made, kept as the page writes them.
        {"utf-8", {"2nd map", "a}b"}, nullptr},
        {"utf-8", {"_nav", "m "}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.charset) + (c.undeclared ? ", no META" : ""));
        const QStringList names{QString::fromUtf8(c.names[0]), QString::fromUtf8(c.names[1])};
        QString page = c.undeclared ? QStringLiteral("<html><body><p>") + QString::fromUtf16(c.undeclared->paragraph)
                                          + QStringLiteral("</p>\n")
                                    : QStringLiteral("<html><head><meta charset=\"%1\"></head><body>\n")
                                          .arg(QLatin1String(c.charset));
        for (const QString &name : names)
            page += QStringLiteral("<img src=\"img/pic.png\" usemap=\"#%1\">\n<map name=\"%1\">"
                                   "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\"></map>\n")
                        .arg(name);
        page += QStringLiteral("</body></html>\n");
        const QString path = write(QStringLiteral("page.html"), Charset::forName(QLatin1String(c.charset)).encode(page));

        QStringList rows;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto *s = dynamic_cast<selectMapWin *>(&d);
            ASSERT_NE(s, nullptr) << "unexpected dialog";
            for (int i = 0; i < s->mapList->count(); ++i)
                rows << s->mapList->item(i)->text();
            s->mapList->setCurrentRow(1);
            s->okBtn->click();
        });
        mainWin *w = open(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(rows, names);
        EXPECT_TRUE(files.fake.requests.isEmpty());
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
        EXPECT_EQ(w->doc().mapName, names[1]);
        EXPECT_EQ(w->doc().graphicSrc, site + QLatin1Char('/') + kPicture);
        EXPECT_EQ(w->winTitle(), names[1] + QStringLiteral(" (page.html)"));
        w->close();
        flush();
    }
}

// A page that declares no charset, read in the one detected from its
// bytes, shows its letters as a page that declares it does: the map named
// in them in the window's title, its values in the document, Copy Code
// puts them on the clipboard, and Export writes its link as the URL of
// those letters.
TEST_F(OpenPage, APageOfDetectedCharsetShowsItsLetters)
{
    ScopedClipboard clipboard;
    for (const auto &s : undeclaredpages::kSamples) {
        SCOPED_TRACE(s.what);
        const QString name = QString::fromUtf16(s.typed);
        const QByteArray nameBytes = undeclaredpages::bytes(s, s.typed);
        QByteArray page = undeclaredpages::page(s);
        page.replace("\"pic.png\"", "\"" + kPicture.toLatin1() + "\"")
            .replace("#m\"", "#" + nameBytes + '"')
            .replace("NAME=\"m\"", "NAME=\"" + nameBytes + '"');
        mainWin *w = open(write(QStringLiteral("page.html"), page));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << qPrintable(alerts.fake.lastText());
        EXPECT_EQ(w->winTitle(), name + QStringLiteral(" (page.html)"));
        const MapDocument &d = w->doc();
        EXPECT_EQ(d.page.mapEncoding, QString::fromLatin1(s.detected));
        ASSERT_EQ(d.attributes.size(), 1);
        const QString alt = QString::fromUtf16(s.alt), link = QString::fromUtf16(s.link);
        EXPECT_EQ(d.attributes[0].value("ALT"), alt);
        EXPECT_TRUE(mainWin::menus().dispatch(QStringLiteral("FileCopycode")));
        EXPECT_TRUE(clipboard.fake.content.contains(QStringLiteral("<MAP NAME=\"") + name + u'"'))
            << qPrintable(clipboard.fake.content);
        EXPECT_TRUE(clipboard.fake.content.contains(QStringLiteral("ALT=\"") + alt + u'"'));
        EXPECT_TRUE(mapFiles::mapFileText(d, mapFiles::Format::NCSA).contains(QUrl::toPercentEncoding(link)));
        w->close();
        flush();
    }
}

TEST_F(OpenPage, OpenMapAsksForThePageAndAMissingPictureIsAskedFor)
{
    const QString path = write(QStringLiteral("page.html"),
                               onePage("<area coords=\"1,2,3,4\">", "gone/pic.png", ""));
    files.fake.answers.push_back(path);
    files.fake.answers.push_back(site + QLatin1Char('/') + kPicture);
    application->FileOpenMap_Action();
    flush();
    EXPECT_FALSE(application->inWork);
    ASSERT_EQ(files.fake.requests.size(), 2);
    const seams::FileRequest &page = files.fake.requests[0];
    EXPECT_EQ(page.title, QStringLiteral("Open Map…"));
    EXPECT_EQ(page.prompt, QStringLiteral("Select a HTML-file to read."));
    EXPECT_EQ(page.buttonCaption, QStringLiteral("Open"));
    EXPECT_EQ(page.fileTypes, QStringList{QStringLiteral("text/html")});
    EXPECT_TRUE(page.startFolder.isEmpty());
    EXPECT_EQ(files.fake.requests[1].title, QStringLiteral("Can't find image pic.png"));
    EXPECT_EQ(files.fake.requests[1].startFolder, site);
    const QList<mainWin *> open = windows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.first()->isVisible());
    EXPECT_EQ(open.first()->doc().graphicSrc, site + QLatin1Char('/') + kPicture);
    EXPECT_EQ(open.first()->doc().attributes.size(), 1);
}

// A picture whose file name holds two blanks side by side opens as the
// page names it, as browsers fetch it: the blanks inside an address stay.
TEST_F(OpenPage, APictureNamedWithBlanksInsideOpensAsNamed)
{
    const QString picture = site + QStringLiteral("/img/my  pic.png");
    ASSERT_TRUE(savePicture(picture, 200, 100));
    const QString path = write(QStringLiteral("page.html"),
                               onePage("<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a  b.html\">", "img/my  pic.png"));
    mainWin *w = open(path);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(files.fake.requests.isEmpty()) << qPrintable(files.fake.requests.value(0).title);
    EXPECT_EQ(w->doc().graphicSrc, picture);
    ASSERT_EQ(w->doc().attributes.size(), 1);
    EXPECT_EQ(w->doc().attributes[0].value(u"HREF"), QStringLiteral("a  b.html"));
}

// A page's picture is the file browsers load for its address: escapes and
// references decoded, TABs dropped, and the blanks and controls at its
// ends (form feeds and vertical tabs as well) dropped.
TEST_F(OpenPage, APictureOpensAsTheFileBrowsersLoad)
{
    const struct {
        QByteArray src;
        const char *file;  // in the site's folder
    } cases[] = {
        {"img/my%20pic.png", "img/my pic.png"},
        {"img/p&#32;q.png", "img/p q.png"},
        {"img/p&nbsp;q.png", "img/p\u00A0q.png"},
        {"img/p&#9;q.png", "img/pq.png"},
        {"&#32;img/pic.png&#32;", "img/pic.png"},
        {"\f img/pic.png\f", "img/pic.png"},
        {"\vimg/pic.png\v", "img/pic.png"},
        {"&#12;img/pic.png&#11;", "img/pic.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.src.toStdString());
        const QString picture = site + QLatin1Char('/') + QString::fromUtf8(c.file);
        ASSERT_TRUE(QFile::exists(picture) || savePicture(picture, 200, 100));
        const QString path = write(QStringLiteral("page.html"), onePage("<area coords=\"1,2,3,4\">", c.src));
        mainWin *w = open(path);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(files.fake.requests.isEmpty()) << qPrintable(files.fake.requests.value(0).title);
        EXPECT_EQ(w->doc().graphicSrc, picture);
        EXPECT_EQ(w->graphicImage.size(), QSize(200, 100));
        w->close();
        flush();
    }
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

// The picture of a map that no IMG uses is asked for in the page's folder,
// whether the map is the page's only one or the one chosen in Select Map.
TEST_F(OpenPage, APictureForAMapWithoutAnImageIsAskedForInThePagesFolder)
{
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("pages")));
    const QByteArray lone = "<map name=\"lone\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\"></map>\n";
    const struct {
        const char *what;
        QByteArray page;
        int selectMapShown;
    } cases[] = {
        {"the only map", "<html><body>\n" + lone + "</body></html>\n", 0},
        {"chosen in Select Map",
         "<html><body>\n<img src=\"../img/pic.png\" width=\"200\" height=\"100\" usemap=\"#first\">\n"
         "<map name=\"first\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"b.html\"></map>\n"
             + lone + "</body></html>\n",
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = write(QStringLiteral("pages/page.html"), c.page);
        files.fake.requests.clear();
        files.fake.answers = {site + QLatin1Char('/') + kPicture};
        ScopedDialogRunner runner([](QDialog &d) {
            auto &s = dynamic_cast<selectMapWin &>(d);
            s.mapList->setCurrentRow(1);
            s.okBtn->click();
        });
        mainWin *w = open(path);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(runner.shown, c.selectMapShown);
        EXPECT_EQ(w->doc().mapName, QStringLiteral("lone"));
        ASSERT_EQ(files.fake.requests.size(), 1);
        EXPECT_EQ(files.fake.requests.first().title, QStringLiteral("Choose Image…"));
        EXPECT_EQ(files.fake.requests.first().startFolder, site + QStringLiteral("/pages"));
        EXPECT_EQ(w->doc().graphicSrc, site + QLatin1Char('/') + kPicture);
        w->close();
        flush();
    }
}

TEST_F(OpenPage, PictureFromAnHttpAddressIsDownloadedAndGoesWithTheDocument)
{
    LoopbackServer server;
    QByteArray png;
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    server.answers["/pics/b.png"] = {LoopbackServer::response("200 OK", png)};
    const QString url = server.url(QStringLiteral("/pics/b.png"));
    const QString path = write(QStringLiteral("page.html"), onePage("<area coords=\"1,2,3,4\">", url.toLatin1(), ""));

    QStringList progress;
    ScopedDialogRunner runner([&](QDialog &d) {
        auto &g = dynamic_cast<getNetWin &>(d);
        EXPECT_EQ(g.windowTitle(), QStringLiteral("Connect"));
        g.connectBtn->click();
        EXPECT_FALSE(g.connectBtn->isEnabled());
        EXPECT_TRUE(waitUntil([&] { return !g.isVisible(); }, kHangMs));
        progress << g.infoTxt[1]->text();
    });
    mainWin *w = open(path);
    ASSERT_NE(w, nullptr);
    const QString stored = QDir(temp.path()).filePath(QStringLiteral("ztrTempImage.png"));
    EXPECT_EQ(w->doc().graphicSrc, stored);
    EXPECT_EQ(w->doc().graphicUrl, url);
    EXPECT_EQ(QSize(w->doc().imageW, w->doc().imageH), QSize(40, 30));
    EXPECT_EQ(w->graphicImage.pixel(3, 3), QColor(Qt::red).rgb());
    ASSERT_EQ(progress.size(), 1);
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral("Receiving "))) << progress.first().toStdString();
    EXPECT_TRUE(QFile::exists(stored));
    w->close();
    flush();
    EXPECT_FALSE(QFile::exists(stored));
}

TEST_F(OpenPage, FailedDownloadsShowTheirTextAndCancelLeavesNoWindow)
{
    LoopbackServer server;
    server.answers["/err.png"] = {LoopbackServer::response("500 Internal Server Error", "oops")};
    server.answers["/big.png"] = {LoopbackServer::response("200 OK", QByteArray(5000, 'x'))};
    server.answers["/slow.png"] = {LoopbackServer::Answer{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nabc", true}};
    struct Case {
        const char *path;
        const char *text;
        int stallMs = kNeverStalls;
    } cases[] = {
        {"/err.png", "The server returned an error id 500."},
        {"/big.png", "An error id 1002 occured."},
        {"/slow.png", "An error id 4 occured.", kStallMs},
        {"/none.png", "The requested file does not exist (404)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString url = server.url(QString::fromLatin1(c.path));
        const QString path = write(QStringLiteral("page.html"), onePage("<area coords=\"1,2,3,4\">", url.toLatin1()));
        QString shown;
        setDownloadStallMs(c.stallMs);
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &g = dynamic_cast<getNetWin &>(d);
            g.connectBtn->click();
            EXPECT_TRUE(waitUntil([&] { return g.infoTxt[2]->isVisible(); }, kHangMs));
            EXPECT_EQ(g.infoTxt[1]->text(), QStringLiteral("Could not download the image"));
            shown = g.infoTxt[2]->text();
            EXPECT_TRUE(g.isVisible());
            EXPECT_FALSE(g.connectBtn->isEnabled());
            g.cancelBtn->click();
        });
        EXPECT_EQ(open(path), nullptr);
        EXPECT_EQ(shown, QString::fromLatin1(c.text));
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(u' ').toStdString();
    }
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(OpenPage, BadPagesAndPicturesLeaveNoWindow)
{
    write(QStringLiteral("img/text.png"), "not a picture");
    ASSERT_TRUE(QDir(site).mkdir(QStringLiteral("folder.html")));
    struct Case {
        const char *page;        // file name in the site
        QByteArray content;      // empty: not written
        const char *alert;       // "" for none
        int dialogs;             // document dialogs answered with Cancel
    } cases[] = {
        {"missing.html", "", kMissing, 0},
        {"folder.html", "", kLocked, 0},
        {"nomaps.html", "<html><body><img src=\"img/pic.png\"></body></html>", kNoMaps, 0},
        // The picture's alert names the picture.
        {"notapicture.html", onePage("<area coords=\"1,2,3,4\">", "img/text.png"),
         "Can't open the file \"%2/img/text.png\"\n\nCould not open the image, and I don't know why. Sorry.", 0},
        {"twomaps.html", "<map name=\"a\"><area coords=\"1,2,3,4\"></map><map name=\"b\"></map>", "", 1},
        {"unterminated.html", "<map name=\"a\"><area coords=\"1,2,3,4\">", kNoMaps, 0},
        // A map with a value beyond what the scan holds could not be saved
        // as it was: it is refused, and the alert says why.
        {"toolong.html", "<map name=\"a\"><area coords=\"1,2,3,4\" alt=\"" + QByteArray(9 * 1024 * 1024, 'x') + "\"></map>",
         "Can't open the file \"%1\"\n\nOne of the map's tags has a name or value too long to read.", 0},
        // A coded size that no canvas can show; the image-size notice comes first.
        {"hugesize.html", onePage("<area coords=\"1,2,3,4\">", kPicture.toLatin1(),
                                  "width=\"2000000000\" height=\"2000000000\""),
         "Can't open the file \"%2/img/pic.png\"\n\nCould not open the image, and I don't know why. Sorry.", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        alerts.fake.shown.clear();
        const QString path = site + QLatin1Char('/') + QString::fromLatin1(c.page);
        if (!c.content.isEmpty())
            write(QString::fromLatin1(c.page), c.content);
        ScopedDialogRunner runner([](QDialog &d) { d.reject(); });
        EXPECT_EQ(open(path), nullptr);
        EXPECT_TRUE(windows().isEmpty());
        EXPECT_EQ(runner.shown, c.dialogs);
        if (*c.alert) {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(),
                      QString::fromUtf8(c.alert).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), site));
        } else {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        }
    }
    // "Open Map…" cancelled: no window, no message.
    alerts.fake.shown.clear();
    files.fake.answers.push_back(QString());
    application->FileOpenMap_Action();
    flush();
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    EXPECT_FALSE(application->inWork);
}

// A page as browsers read it, with a picture written into it as a data:
// address of 9 MB and a description of 9 MiB, opens: the picture, which
// cannot be fetched, is asked for as a missing one, under the head of its
// address; a map of the page whose own code has a value that long is
// refused alone, when it is the one chosen.
TEST_F(OpenPage, PageWithAPictureWrittenIntoItOpens)
{
    QByteArray png(6700 * 1000, 0);
    for (qsizetype i = 0; i < png.size(); ++i)
        png[i] = char(i * 131 + (i >> 8));
    const QByteArray src = "data:image/png;base64," + png.toBase64();
    ASSERT_GT(src.size(), 8 * 1024 * 1024);
    const QByteArray page =
        "<html><head><meta name=\"description\" content=\"" + QByteArray(9 * 1024 * 1024, 'd')
        + "\"></head><body>\n<img src=\"" + src + "\" width=\"200\" height=\"100\" usemap=\"#m\">\n"
        + "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,30,40\" href=\"a.html\"></map>\n"
        + "<map name=\"long\"><area shape=\"rect\" coords=\"1,2,30,40\" onclick=\"" + QByteArray(9 * 1024 * 1024, 'c')
        + "\"></map>\n</body></html>\n";
    const QString path = write(QStringLiteral("data.html"), page);
    const QString head = QString::fromLatin1(src.left(htmlModule::kCutHead)) + u'\u2026';

    for (const int row : {1, 0}) {
        SCOPED_TRACE(row);
        alerts.fake.shown.clear();
        files.fake.requests.clear();
        files.fake.answers = {site + QLatin1Char('/') + kPicture};
        ScopedDialogRunner runner([&](QDialog &d) {
            auto &s = dynamic_cast<selectMapWin &>(d);
            s.mapList->setCurrentRow(row);
            s.okBtn->click();
        });
        mainWin *w = open(path);
        EXPECT_EQ(runner.shown, 1);
        if (row == 1) {
            EXPECT_EQ(w, nullptr);
            EXPECT_TRUE(files.fake.requests.isEmpty());
            EXPECT_EQ(alerts.fake.lastText(), "Can't open the file \"" + path
                                                  + "\"\n\nOne of the map's tags has a name or value too long to read.");
            continue;
        }
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
        ASSERT_EQ(files.fake.requests.size(), 1);
        const seams::FileRequest &r = files.fake.requests.first();
        EXPECT_EQ(r.title, QStringLiteral("Can't find image data:image/png;base64,\u2026"));
        EXPECT_EQ(r.prompt, "Where is the file \"" + head + "\"?");
        EXPECT_EQ(r.startFolder, site);
        const MapDocument &d = w->doc();
        EXPECT_EQ(d.mapName, QStringLiteral("m"));
        EXPECT_EQ(d.graphicSrc, site + QLatin1Char('/') + kPicture);
        EXPECT_TRUE(d.graphicUrl.isEmpty());
        EXPECT_EQ(QSize(d.imageW, d.imageH), QSize(200, 100));
        ASSERT_EQ(d.attributes.size(), 1);
        EXPECT_EQ(d.attributes[0].value("COORDS"), QStringLiteral("1,2,30,40"));
        EXPECT_EQ(d.page.originalStart, page.indexOf("<map name=\"m\">") + 1);
    }
}

// Qt's file chooser as the program builds it, shown until it is painted,
// then answered: how long it took to come up, and what it was asked with.
class ShownChooser : public seams::FileChooser, public QObject {
public:
    QList<seams::FileRequest> requests;
    QString answer;
    qint64 shownMs = -1;
    QString openFile(const seams::FileRequest &r) override
    {
        requests << r;
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QFileDialog> d = seams::makeFileDialog(r, seams::FileAction::Open);
        d->installEventFilter(this);
        m_painted = false;
        d->show();
        while (!m_painted && clock.elapsed() < 120000)
            QApplication::processEvents();
        shownMs = clock.elapsed();
        d->removeEventFilter(this);
        return answer;
    }
    QString saveFile(const seams::FileRequest &) override { return QString(); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        m_painted = m_painted || e->type() == QEvent::Paint;
        return false;
    }

private:
    bool m_painted = false;
};

// A picture written into the page as a data: address of 5 MB (less than
// the scan cuts) cannot be fetched: it is asked for under the head and
// tail of its address, in a chooser of the usual size that comes up at
// once, not after seconds of laying out millions of characters.
TEST_F(OpenPage, APictureWrittenIntoThePageIsAskedForUnderItsAddressShortened)
{
    QByteArray png(3'750'000, 0);
    for (qsizetype i = 0; i < png.size(); ++i)
        png[i] = char(i * 131 + (i >> 8));
    const QString address = "data:image/png;base64," + QString::fromLatin1(png.toBase64());
    ASSERT_GT(address.size(), 5'000'000);
    ASSERT_LT(address.size(), htmlModule::kMaxTagText);
    const QString path = write(QStringLiteral("data.html"),
                               onePage("<area shape=\"rect\" coords=\"1,2,30,40\" href=\"a.html\">", address.toLatin1()));
    ShownChooser shown;
    shown.answer = site + QLatin1Char('/') + kPicture;
    seams::FileChooser *const before = seams::setFiles(&shown);
    mainWin *w = open(path);
    seams::setFiles(before);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shown.requests.size(), 1);
    const seams::FileRequest &r = shown.requests.first();
    EXPECT_EQ(r.title, QStringLiteral("Can't find image data:image/png;base64,\u2026"));
    EXPECT_EQ(r.prompt, "Where is the file \"" + showntext::shortened(address) + "\"?");
    EXPECT_LT(r.prompt.size(), 250);
    EXPECT_LT(shown.shownMs, 5000);
    EXPECT_EQ(w->doc().graphicSrc, site + QLatin1Char('/') + kPicture);
    EXPECT_EQ(w->doc().attributes.size(), 1);
}

TEST_F(OpenPage, HugeCodedSizeOpensAtOnceWithThePictureScaledAsItShows)
{
    // A 400 x 300 picture, red left of x = 200 and blue right of it, coded
    // as 30000 x 30000: the coordinate space is that large, the picture
    // stays small and is scaled where the canvas shows it.
    QImage halves(400, 300, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x)
            halves.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(halves.save(site + QStringLiteral("/img/halves.png")));
    QByteArray areas;
    for (int i = 0; i < 20; ++i)
        areas += "\n<area shape=\"rect\" coords=\"" + QByteArray::number(i * 1000) + ",100,"
                 + QByteArray::number(i * 1000 + 500) + ",600\" href=\"part" + QByteArray::number(i) + ".html\">";
    const QByteArray page = onePage(areas, "img/halves.png", "width=\"30000\" height=\"30000\"");
    EXPECT_LT(page.size(), 2000);
    const QString path = write(QStringLiteral("huge.html"), page);

    ScopedDialogRunner runner([](QDialog &d) { dynamic_cast<imgSizeWin &>(d).PushButton1->click(); });
    const long before = peakKiB();
    QElapsedTimer clock;
    clock.start();
    mainWin *w = open(path);
    const qint64 ms = clock.elapsed();
    const long grown = peakKiB() - before;
    ASSERT_NE(w, nullptr);
    EXPECT_LT(ms, 1000);
    // A picture of the coded size would take 3.6 GB.
    EXPECT_LT(grown, 200 * 1024);
    EXPECT_EQ(runner.shown, 1); // the coded size differs: the notice still comes
    EXPECT_EQ(QSize(w->doc().imageW, w->doc().imageH), QSize(30000, 30000));
    EXPECT_EQ(w->graphicImage.size(), QSize(400, 300));
    EXPECT_EQ(w->doc().attributes.size(), 20);

    // At 100%, 250% and 999%, either side of the seam that lies at the middle of
    // the coded width, and at the far corner.
    for (int zoom : {100, 250, 999}) {
        SCOPED_TRACE(zoom);
        w->zoomVal_MouseEnter();
        w->zoomVal->setText(QString::number(zoom));
        QTest::keyClick(w->zoomVal, Qt::Key_Return);
        ASSERT_EQ(w->doc().lastZoomVal, zoom);
        const int mid = 15000 * zoom / 100, far = 30000 * zoom / 100;
        EXPECT_EQ(w->imageLayer->size(), QSize(far, far));
        canvasdraw::TiledBackdrop &b = w->imageLayer->backdrop;
        const QImage seam = b.render(QRect(mid - 2, 10, 4, 1)); // above the areas
        EXPECT_EQ(seam.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(seam.pixelColor(1, 0), QColor(Qt::red));
        EXPECT_EQ(seam.pixelColor(2, 0), QColor(Qt::blue));
        EXPECT_EQ(seam.pixelColor(3, 0), QColor(Qt::blue));
        EXPECT_EQ(b.render(QRect(far - 1, far - 1, 1, 1)).pixelColor(0, 0), QColor(Qt::blue));
        EXPECT_EQ(b.render(QRect(0, far - 1, 1, 1)).pixelColor(0, 0), QColor(Qt::red));
    }
}

TEST_F(OpenPage, ImportFromHtmlPutsTheMapsAreasInFrontAsOneUndoStep)
{
    mainWin *w = open(write(QStringLiteral("page.html"),
                            onePage("<area coords=\"0,0,10,10\" href=\"1\"><area coords=\"20,20,30,30\" href=\"2\">"
                                    "<area shape=\"circle\" coords=\"50,50,5\" href=\"3\">"
                                    "<area shape=\"default\" href=\"home\">")));
    ASSERT_NE(w, nullptr);
    MapDocument &d = w->doc();
    ASSERT_EQ(d.attributes.size(), 3);
    d.selectedItems = {2};
    const QList<CaseDict> before = d.attributes;

    const QString other = write(QStringLiteral("other.html"),
                                "<map name=\"x\"><area coords=\"5,5,15,15\" href=\"i1\">"
                                "<area shape=\"poly\" coords=\"1,1,9,1,9,9\" href=\"i2\">"
                                "<area shape=\"default\" href=\"elsewhere\"></map>");
    files.fake.answers.push_back(other);
    mainWin::menus().dispatch(QStringLiteral("ImportHTML"));
    ASSERT_EQ(files.fake.requests.size(), 1);
    EXPECT_EQ(files.fake.requests.first().title, QStringLiteral("Import"));
    EXPECT_EQ(files.fake.requests.first().prompt, QStringLiteral("Select a HTML-file to read."));
    EXPECT_EQ(files.fake.requests.first().fileTypes, QStringList{QStringLiteral("text/html")});

    ASSERT_EQ(d.attributes.size(), 5);
    EXPECT_EQ(d.attributes[0].value("HREF"), QStringLiteral("i1"));
    EXPECT_EQ(d.attributes[1].value("HREF"), QStringLiteral("i2"));
    EXPECT_EQ(d.attributes.mid(2), before);
    EXPECT_EQ(d.selectedItems, QList<int>({0, 1}));
    EXPECT_EQ(d.attributes[0].value("COORDS"), QStringLiteral("5,5,15,15")); // not offset
    EXPECT_EQ(d.defaultAttributes.value("HREF"), QStringLiteral("home"));
    EXPECT_TRUE(d.winModified);
    EXPECT_EQ(d.mapName, QStringLiteral("m"));
    EXPECT_EQ(d.page.codeSrc, site + QStringLiteral("/page.html"));
    EXPECT_EQ(d.graphicSrc, site + QLatin1Char('/') + kPicture);
    EXPECT_TRUE(d.winUC.enabled);
    EXPECT_EQ(d.winUC.undoRedoWhat, QStringLiteral("Import"));
    d.winUC.undo();
    EXPECT_EQ(d.attributes, before);

    // Failures change nothing but empty the undo snapshot.
    const QList<CaseDict> now = d.attributes;
    const QList<int> selection = d.selectedItems;
    struct Case {
        const char *answer;   // "" cancels the file dialog
        const char *alert;
    } cases[] = {
        {"", ""},
        {"nomaps.html", kNoMaps},
        {"missing.html", kMissing},
        {"two.html", ""},
    };
    write(QStringLiteral("nomaps.html"), "<html></html>");
    write(QStringLiteral("two.html"), "<map name=\"a\"><area coords=\"1,2,3,4\"></map><map name=\"b\"></map>");
    ScopedDialogRunner runner([](QDialog &dlg) { dynamic_cast<selectMapWin &>(dlg).cBtn->click(); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        alerts.fake.shown.clear();
        files.fake.answers.push_back(*c.answer ? site + QLatin1Char('/') + QString::fromLatin1(c.answer) : QString());
        EXPECT_FALSE(w->ImportHTML_Action());
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(d.attributes, now);
        EXPECT_EQ(d.selectedItems, selection);
        EXPECT_FALSE(d.winUC.enabled);
        EXPECT_EQ(alerts.fake.shown.size(), *c.alert ? 1 : 0);
        if (*c.alert) {
            EXPECT_EQ(alerts.fake.lastText(),
                      QString::fromUtf8(c.alert).replace(QStringLiteral("%1"),
                                                         site + QLatin1Char('/') + QString::fromLatin1(c.answer)));
        }
    }
    EXPECT_EQ(runner.shown, 1);
}

// Into a map whose page declares no charset and is not UTF-8, the letters
// of a page with a charset come as references, not as bytes they are not;
// the bytes of another such page come as they are.
TEST_F(OpenPage, ImportIntoAPageOfUndeclaredCharsetTakesLettersAsReferences)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    mainWin *w = open(write(QStringLiteral("page.html"), onePage("<area coords=\"0,0,10,10\" alt=\"\xf4\xee\xf2\xee\">")));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->doc().page.charsetUndeclared);
    const struct {
        const char *what;
        QByteArray page;
        QString alt;
    } cases[] = {
        {"a page in UTF-8", "<meta charset=\"utf-8\"><map name=\"x\"><area coords=\"1,1,9,9\" alt=\"Caf\xc3\xa9\"></map>",
         QStringLiteral("Caf&#233;")},
        {"a page declaring ISO-8859-1", "<meta charset=\"iso-8859-1\"><map name=\"x\"><area coords=\"1,1,9,9\" "
                                        "alt=\"Caf\xe9\"></map>",
         QStringLiteral("Caf&#233;")},
        {"another page of undeclared charset", "<map name=\"x\"><area coords=\"1,1,9,9\" alt=\"Caf\xe9\"></map>",
         QStringLiteral("Caf\u00e9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        files.fake.answers.push_back(write(QStringLiteral("other.html"), c.page));
        w->ImportHTML_Action();
        ASSERT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        EXPECT_EQ(w->doc().attributes.first().value("ALT"), c.alt);
        EXPECT_EQ(w->doc().attributes.last().value("ALT"), QString::fromLatin1("\xf4\xee\xf2\xee"));
    }
}

// Into a map whose page declares no charset and is read in the one
// detected for it, the letters of another page come as letters, as into a
// map whose page declares its charset: the palette shows them so. Save
// writes them into the page as references, also those the charset has;
// those of the same page it writes as the page has them.
TEST_F(OpenPage, ImportIntoAPageOfDetectedCharsetTakesLettersAsLetters)
{
    const undeclaredpages::Sample &cyrillic = undeclaredpages::kSamples[1];
    const QByteArray photo = undeclaredpages::bytes(cyrillic, cyrillic.typed);
    const QString page = write(QStringLiteral("page.html"),
                               "<p>" + undeclaredpages::bytes(cyrillic, cyrillic.paragraph) + "</p>\n"
                                   + onePage("<area coords=\"0,0,10,10\" alt=\"" + photo + "\">"));
    mainWin *w = open(page);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->doc().page.charsetDetected);
    const QString letters = QString::fromUtf16(cyrillic.typed);
    QString references;
    for (const char32_t c : letters.toUcs4())
        references += QStringLiteral("&#%1;").arg(uint(c));
    const struct {
        const char *what;
        QString path;
        QString alt, written;
    } cases[] = {
        {"a page in UTF-8",
         write(QStringLiteral("other.html"), "<meta charset=\"utf-8\"><map name=\"x\"><area coords=\"1,1,9,9\" alt=\""
                                                 + letters.toUtf8() + "!\"></map>"),
         letters + u'!', references + u'!'},
        {"the same page", page, letters, letters},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        files.fake.answers.push_back(c.path);
        w->ImportHTML_Action();
        ASSERT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        EXPECT_EQ(w->doc().attributes.first().value("ALT"), c.alt);
        EXPECT_EQ(w->doc().page.textRead.valueToWrite(u"ALT", c.alt), c.written);
        EXPECT_EQ(w->doc().attributes.last().value("ALT"), letters);
    }
}

} // namespace
