// Save As and the preview page: the whole page in both forms, byte for
// byte; the page the document has afterwards; UTF-16 and UTF-32 pages and
// their byte-order mark; the refusals that must leave the document and
// every file as they were; the preview's file, address and deletion.

#include "app/app.h"
#include "common/descriptors.h"
#include "common/fakeopener.h"
#include "common/fakeseams.h"
#include "common/testapp.h"
#include "common/undeclaredpages.h"
#include "model/mapdocument.h"
#include "model/paletteedit.h"
#include "files/pageopening.h"
#include "files/pagesaving.h"
#include "files/saveaspage.h"
#include "files_helpers.h"
#include "mapcode/codegen.h"
#include "mapcode/mapsinpage.h"
#include "platform/charset.h"
#include "platform/showntext.h"
#include "platform/stringstable.h"
#include "settings/settingsclass.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "%1" stands for the file's path.
const QString kPriveleges = QStringLiteral("Could not save \"%1\"\n\nYou don't have writing priveleges to the file. ");
const QString kUnnamed = QStringLiteral(
    "Could not save\n\nYou must set the name of the map. Deselect all items and set the name in "
    "the Default Attributes window.");
const QString kQuotes = QStringLiteral("Could not save\n\nSome of the values contains both ' and \".");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An expected page of tests/data/saveas, with this program's generator text
// in place of "@GENERATOR@".
QByteArray expectedPage(const char *name)
{
    QByteArray bytes = readFile(QStringLiteral(ZENTAR_TEST_DATA "/saveas/") + QLatin1String(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes.replace("@GENERATOR@", saveAsPage::generatorText().toUtf8());
}

// Every file under a folder with its bytes: what a refused save must leave.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out.insert(f, readFile(f));
    }
    return out;
}

// The files of one snapshot that the other lacks or holds other bytes of,
// one to a line: empty when the two are the same.
std::string changed(const QMap<QString, QByteArray> &now, const QMap<QString, QByteArray> &before)
{
    QStringList out;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            out << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()))
            out << it.key() + QStringLiteral(" (gone)");
    return out.join(u'\n').toStdString();
}

// The document's page and the state that goes with it, comparable.
struct DocState {
    PageOrigin page;
    QString mapName;
    bool modified;
    bool undo;
    QList<CaseDict> areas;

    explicit DocState(const MapDocument &d)
        : page(d.page), mapName(d.mapName), modified(d.winModified), undo(d.winUC.enabled), areas(d.attributes)
    {
    }
    bool operator==(const DocState &o) const
    {
        const PageOrigin &a = page, &b = o.page;
        return a.codeSrc == b.codeSrc && a.originalStart == b.originalStart && a.originalStop == b.originalStop
               && a.mapEncoding == b.mapEncoding && a.isXHTML == b.isXHTML
               && a.mapModificationDate == b.mapModificationDate && a.pageSize == b.pageSize
               && a.originalCode == b.originalCode && a.originalMapName == b.originalMapName
               && mapName == o.mapName && modified == o.modified && undo == o.undo && areas == o.areas;
    }
};

// The fixture's members are public: the tables of cases below prepare
// them from outside.
class SaveAs : public ::testing::Test {
public:
    void SetUp() override
    {
        application = makeTestApp();
        site = dir.filePath(QStringLiteral("site"));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("site/img")));
        picture = site + QStringLiteral("/img/pic.png");
        ASSERT_TRUE(savePicture(picture, 200, 100));
        paletteHook = documentDialog::setPaletteHook([this](bool visible) { palette << visible; });
        doc = std::make_unique<MapDocument>(settings(), false);
        fill(*doc);
        // Modified, with an undo step, as a document being saved is.
        doc->winUC.dump(true, QStringLiteral("Delete"));
        doc->setModified(true);
        QObject::connect(doc.get(), &MapDocument::changed, [this](MapDocument::Changes c) { notices << c; });
    }
    void TearDown() override
    {
        documentDialog::setPaletteHook(paletteHook);
        doc.reset();
        application.reset();
    }
    settingsClass &settings() { return *application->settings; }

    // A map made from a picture: every shape, a percentage, a default link.
    void fill(MapDocument &d) const
    {
        d.graphicSrc = picture;
        d.imageW = 200;
        d.imageH = 100;
        d.mapName = QStringLiteral("nav");
        d.page.originalMapName = d.mapName;
        d.page.mapEncoding = QStringLiteral("iso-8859-1");
        d.attributes = {
            CaseDict{{"SHAPE", "rect"}, {"COORDS", "10,10,60,40"}, {"HREF", "rect.html"}, {"ALT", "Rect"}},
            CaseDict{{"SHAPE", "circle"}, {"COORDS", "100,50,20"}, {"HREF", "circle.html"}, {"ALT", "Circle"}},
            CaseDict{{"SHAPE", "poly"}, {"COORDS", "140,10,190,10,190,60"}, {"HREF", "poly.html"}, {"ALT", "Poly"}},
            CaseDict{{"SHAPE", "rect"}, {"COORDS", "10%,60%,30%,90%"}, {"HREF", "percent.html"}, {"ALT", "Percent"}},
        };
        d.defaultAttributes = CaseDict{{"HREF", "default.html"}};
    }
    // The bytes of the map's code in the page as the document records them.
    static QByteArray mapStretch(const QByteArray &page, const PageOrigin &o)
    {
        return page.mid(o.originalStart - 1, o.originalStop - o.originalStart + 1);
    }
    bool saveAs(const QString &answer)
    {
        files.fake.answers.push_back(answer);
        return saveAsPage::saveAs(*doc, settings(), nullptr);
    }

    std::unique_ptr<App> application;
    QTemporaryDir dir;
    QString site;
    QString picture;
    std::unique_ptr<MapDocument> doc;
    QList<MapDocument::Changes> notices;
    QList<bool> palette;
    documentDialog::PaletteHook paletteHook;
    ScopedAlerts alerts;
    ScopedFiles files;
    ScopedSystem system;
};

TEST(SaveAsText, GeneratorTextWritesAllThreeNumbers)
{
    EXPECT_EQ(saveAsPage::generatorText(2, 5, 0), QStringLiteral("Zentar 2.5.0"));
    EXPECT_EQ(saveAsPage::generatorText(0, 0, 0), QStringLiteral("Zentar 0.0.0"));
    EXPECT_EQ(saveAsPage::generatorText(), QStringLiteral("Zentar %1.%2.%3")
                                               .arg(ZENTAR_VERSION_MAJOR)
                                               .arg(ZENTAR_VERSION_MINOR)
                                               .arg(ZENTAR_VERSION_FIX));
}

struct PageCase {
    const char *what;
    const char *fixture;
    const char *target;        // under the site folder
    std::function<void(MapDocument &, settingsClass &)> setup;
    const char *readBackLang;  // what the page scanner says of the written page
};

void PrintTo(const PageCase &c, std::ostream *os) { *os << c.what; }

class SaveAsPages : public SaveAs, public ::testing::WithParamInterface<PageCase> {};

TEST_P(SaveAsPages, WritesThePageByteForByteAndTakesItAsTheMapsPage)
{
    const PageCase &c = GetParam();
    c.setup(*doc, settings());
    const QString target = site + QLatin1Char('/') + QLatin1String(c.target);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
    const QString oldCode = mapcode::getHTML(*doc, settings(), true, false, true, true, false);
    const QString encoding = doc->page.mapEncoding;
    const bool newXhtml = settings().newXhtml;

    ASSERT_TRUE(saveAs(target));
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
    const QByteArray written = readFile(target);
    EXPECT_EQ(written, expectedPage(c.fixture));

    // The document's page is the new file, in the form of new maps.
    const PageOrigin &p = doc->page;
    EXPECT_EQ(p.codeSrc, target);
    EXPECT_EQ(p.isXHTML, newXhtml);
    EXPECT_EQ(p.mapEncoding, encoding);
    EXPECT_EQ(p.originalCode, oldCode);
    EXPECT_EQ(p.originalMapName, doc->mapName);
    EXPECT_EQ(p.mapModificationDate, QFileInfo(target).lastModified());
    EXPECT_EQ(p.pageSize, written.size());
    EXPECT_FALSE(doc->winModified);
    EXPECT_FALSE(doc->winUC.enabled);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last() & MapDocument::Change::Title);

    // The recorded stretch is exactly the map element, counted in bytes;
    // a Save replaces it there. The page scanner finds it at the same place.
    const Charset cs = mapcode::getMapEncoding(*doc);
    EXPECT_EQ(mapStretch(written, p), cs.encode(mapcode::getHTML(*doc, settings(), true, false, true, false, false)));
    const htmlModule::MapsResult read = htmlModule::getMapsFromFile(target);
    ASSERT_EQ(read.maps.size(), 1);
    const CaseDict &map = read.maps.first();
    EXPECT_EQ(map.value("start").toLongLong(), p.originalStart);
    EXPECT_EQ(map.value("stop").toLongLong(), p.originalStop);
    EXPECT_EQ(map.value("lang"), QLatin1String(c.readBackLang));
}

const PageCase kPages[] = {
    {"HTML in ISO-8859-1: a title with a letter of the charset and one it lacks", "html-latin1.html",
     "cafe.html",
     [](MapDocument &d, settingsClass &) {
         d.mapName = QStringLiteral("Café €");
         d.attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("Ré €"));
     },
     "html"},
    {"XHTML in UTF-8, deeper than the picture: bytes of every letter count", "xhtml-utf8.html",
     "pages/sub/größe.html",
     [](MapDocument &d, settingsClass &s) {
         s.newXhtml = true;
         d.page.mapEncoding = QStringLiteral("utf-8");
         d.mapName = QStringLiteral("Größe");
         d.attributes[1].setValue(QStringLiteral("ALT"), QStringLiteral("日本 – Kreis"));
     },
     "xhtml"},
    {"HTML without a charset: entities in the code, none in the title", "html-entities.html", "plain.html",
     [](MapDocument &d, settingsClass &) {
         d.page.mapEncoding.clear();
         d.mapName = QStringLiteral("Café");
         d.attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("Größe & <mehr>"));
     },
     "html"},
    {"XHTML without a charset begins with the document type and reads back as HTML",
     "xhtml-nocharset.html", "x.html",
     [](MapDocument &d, settingsClass &s) {
         s.newXhtml = true;
         d.page.mapEncoding.clear();
     },
     "html"},
    {"The code style shapes the map and the picture, not the page around them", "html-style.html",
     "style.html",
     [](MapDocument &d, settingsClass &s) {
         s.trimCode = 2;
         s.trimIndent = 3;
         s.caseTagsUppercase = false;
         s.caseAttrsUppercase = false;
         s.alwaysConvertEntities = true;
         s.safariSavvy = false;
         d.mapCode = QStringLiteral(" class=\"nav\"");
         d.attributes[2].setValue(QStringLiteral("TITLE"), QStringLiteral("Gänse"));
     },
     "html"},
    {"A picture given by its address", "html-url.html", "url.html",
     [](MapDocument &d, settingsClass &) {
         d.graphicUrl = QStringLiteral("http://example.org/maps/pic.png");
     },
     "html"},
};

INSTANTIATE_TEST_SUITE_P(Forms, SaveAsPages, ::testing::ValuesIn(kPages));

TEST_F(SaveAs, AsksWhereWithThePaletteHiddenAndStartsBesideThePictureOrThePage)
{
    ASSERT_TRUE(saveAs(site + QStringLiteral("/first.html")));
    ASSERT_EQ(files.fake.requests.size(), 1);
    const seams::FileRequest &r = files.fake.requests.first();
    EXPECT_EQ(r.title, QStringLiteral("Save As…"));
    EXPECT_EQ(r.prompt, QStringLiteral("Save new HTML-document"));
    EXPECT_EQ(r.buttonCaption, QStringLiteral("Save"));
    EXPECT_EQ(r.fileTypes, QStringList{QStringLiteral("text/html")});
    EXPECT_EQ(r.suggestedName, QStringLiteral("nav.html"));
    EXPECT_EQ(r.startFolder, site + QStringLiteral("/img"));
    EXPECT_EQ(palette, (QList<bool>{false, true}));

    // With a page, the dialog starts beside it.
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("pages")));
    ASSERT_TRUE(saveAs(site + QStringLiteral("/pages/second.html")));
    ASSERT_TRUE(saveAs(QString()) == false);
    ASSERT_EQ(files.fake.requests.size(), 3);
    EXPECT_EQ(files.fake.requests.last().startFolder, site + QStringLiteral("/pages"));
    EXPECT_EQ(palette, (QList<bool>{false, true, false, true, false, true}));
}

TEST_F(SaveAs, ADocumentWithAPageGetsANewOneAndTheOldPageStays)
{
    // A document read from an XHTML page; new maps are HTML.
    const QString old = site + QStringLiteral("/old.html");
    const QByteArray oldBytes = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>\n<p>Kept</p>"
                                "<map name=\"nav\" id=\"nav\"><p>Links</p></map></body></html>\n";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(oldBytes);
    }
    doc->page.codeSrc = old;
    doc->page.isXHTML = true;
    doc->page.originalStart = oldBytes.indexOf("<map") + 1;
    doc->page.originalStop = oldBytes.indexOf("</map>") + 6;
    doc->page.mapContent = {{oldBytes.indexOf("<p>Links") + 1, oldBytes.indexOf("</map>")}};
    const QString xhtmlCode = mapcode::getHTML(*doc, settings(), true, false, true, true, false);
    ASSERT_TRUE(xhtmlCode.contains(QStringLiteral(" />")));

    const QString target = site + QStringLiteral("/new.html");
    ASSERT_TRUE(saveAs(target));
    EXPECT_EQ(readFile(old), oldBytes);
    const QByteArray written = readFile(target);
    // What the old page holds, in its map too, stays the old page's.
    EXPECT_FALSE(written.contains("Kept"));
    EXPECT_FALSE(written.contains("Links"));
    EXPECT_TRUE(doc->page.mapContent.empty());
    EXPECT_TRUE(written.startsWith("<HTML><HEAD>\n<TITLE>nav</TITLE>\n"));
    EXPECT_TRUE(written.contains("<IMG SRC=\"img/pic.png\""));
    EXPECT_FALSE(doc->page.isXHTML);
    // The code as it was checked, in the form the document had then.
    EXPECT_EQ(doc->page.originalCode, xhtmlCode);
    EXPECT_TRUE(mapStretch(written, doc->page).startsWith("<MAP NAME=\"nav\">"));
    EXPECT_TRUE(mapStretch(written, doc->page).endsWith("</MAP>"));
}

// In ISO-2022-JP a yen sign switches to Roman (ESC ( J), which stays on
// for all that reads alike in it: the stretch recorded for the new page is
// the map's code where it stands, without the escape back to ASCII that a
// text of its own would end with, so the page is read with the map there
// and Save writes the map into it again in the same bytes.
TEST_F(SaveAs, Iso2022JpPageInRomanRecordsItsMapWhereItStands)
{
    settings().compareCode = false;
    doc->page.mapEncoding = QStringLiteral("iso-2022-jp");
    doc->mapName = QStringLiteral("nav\u00a5");
    doc->attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("\u00a5100"));
    const QString target = site + QStringLiteral("/jp.html");
    ASSERT_TRUE(saveAs(target));
    const QByteArray written = readFile(target);
    EXPECT_TRUE(written.contains("<TITLE>nav\x1b(J\\</TITLE>")) << written.toStdString();
    EXPECT_TRUE(mapStretch(written, doc->page).startsWith("<MAP NAME=\"nav\\\">")) << written.toStdString();
    EXPECT_TRUE(mapStretch(written, doc->page).endsWith("</MAP>")) << written.toStdString();
    const htmlModule::MapsResult read = htmlModule::getMapsFromFile(target);
    ASSERT_EQ(read.maps.size(), 1);
    EXPECT_EQ(read.maps[0].value("start").toLongLong(), doc->page.originalStart);
    EXPECT_EQ(read.maps[0].value("stop").toLongLong(), doc->page.originalStop);

    ASSERT_TRUE(pageSaving::save(*doc, settings(), false, nullptr)) << alerts.fake.lastText().toStdString();
    EXPECT_EQ(readFile(target).toStdString(), written.toStdString());
}

struct WideForm {
    const char *name;      // the map's charset
    const char *order;     // the byte order written; "" for the machine's, which ICU picks
    bool xhtml;
};

void PrintTo(const WideForm &f, std::ostream *os) { *os << f.name << (f.xhtml ? " XHTML" : " HTML"); }

class UnicodePages : public SaveAs, public ::testing::WithParamInterface<WideForm> {};

// A UTF-16 or UTF-32 page starts with one byte-order mark, counted in the
// map's positions, whether Save As, the preview or a later Save writes it,
// and the scanner reads it back in that byte order.
TEST_P(UnicodePages, StartWithOneByteOrderMarkThatSaveKeepsAndReadingFollows)
{
    const WideForm &f = GetParam();
    settings().newXhtml = f.xhtml;
    settings().compareCode = false;
    doc->page.mapEncoding = QLatin1String(f.name);
    const int width = Charset::forName(doc->page.mapEncoding).minCharBytes();
    const QString target = site + QStringLiteral("/wide.html");
    ASSERT_TRUE(saveAs(target));
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();

    QString order;
    // The page in the byte order of its mark: the mark once, then the text;
    // the stretch recorded is the map's code there.
    const auto checkPage = [&](const QByteArray &written, bool preview) {
        const QString marked = Charset::fromByteOrderMark(written.first(4));
        if (order.isEmpty())
            order = marked;
        EXPECT_EQ(marked, order);
        EXPECT_EQ(Charset::forName(order).minCharBytes(), width);
        const QString text = Charset::forName(order).decode(written);
        ASSERT_TRUE(text.startsWith(QChar(0xFEFF))) << text.left(40).toStdString();
        EXPECT_EQ(text.count(QChar(0xFEFF)), 1);
        const QString named = QLatin1String(width == 2 ? "utf-16" : "utf-32");
        EXPECT_TRUE(text.contains(f.xhtml ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(named)
                                          : QStringLiteral("charset=%1\">").arg(named)))
            << text.left(200).toStdString();
        if (preview)
            return;
        const QString code = mapcode::getHTML(*doc, settings(), true, false, true, false, false);
        EXPECT_EQ(Charset::forName(order).decode(mapStretch(written, doc->page)), code);
        const htmlModule::MapsResult read = htmlModule::getMapsFromFile(target);
        ASSERT_EQ(read.maps.size(), 1);
        const CaseDict map = read.maps.first();
        EXPECT_EQ(map.value("encoding"), order);
        EXPECT_EQ(map.value("start").toLongLong(), doc->page.originalStart);
        EXPECT_EQ(map.value("stop").toLongLong(), doc->page.originalStop);
        EXPECT_EQ(map.value("name"), QStringLiteral("nav"));
    };
    if (f.order[0])
        order = QLatin1String(f.order);
    checkPage(readFile(target), false);
    checkPage(saveAsPage::buildPage(*doc, settings(), true).bytes, true);

    // Save puts the new code in the page's byte order, without a mark of its
    // own; the page keeps its one mark.
    doc->attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("Zweite Fassung – Größe"));
    doc->setModified(true);
    ASSERT_TRUE(pageSaving::save(*doc, settings(), false, nullptr));
    EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
    const QByteArray saved = readFile(target);
    checkPage(saved, false);
    EXPECT_TRUE(Charset::forName(order).decode(saved).contains(QStringLiteral("Zweite Fassung – Größe")));
}

const WideForm kWideForms[] = {
    {"utf-16", "", false},
    {"UTF-16LE", "UTF-16LE", false},
    {"UTF-16BE", "UTF-16BE", true},
    {"UTF-32", "", true},
    {"UTF-32LE", "UTF-32LE", false},
    {"UTF-32BE", "UTF-32BE", false},
};

INSTANTIATE_TEST_SUITE_P(Forms, UnicodePages, ::testing::ValuesIn(kWideForms));

struct Refusal {
    const char *what;
    // Prepares the case; answers the path the save dialog gives, or
    // nullopt when no dialog may be shown.
    std::function<std::optional<QString>(SaveAs &)> setup;
    QString alert;             // the alert's text ("%1" the chosen path); empty: none; "*" the write's own reason
    QList<bool> palette;
};

TEST_F(SaveAs, RefusalsLeaveTheDocumentAndEveryFileAsTheyWere)
{
    const QString longName = QString(300, u'n') + QStringLiteral(".html");
    const Refusal cases[] = {
        {"an unnamed map", [](SaveAs &t) -> std::optional<QString> { t.doc->mapName.clear(); return std::nullopt; },
         kUnnamed, {}},
        {"a value with both quote characters",
         [](SaveAs &t) -> std::optional<QString> {
             t.doc->attributes[0].setValue(QStringLiteral("ALT"), QStringLiteral("a \"b\" 'c'"));
             return std::nullopt;
         },
         kQuotes, {}},
        {"a charset nobody knows",
         [](SaveAs &t) -> std::optional<QString> {
             t.doc->page.mapEncoding = QStringLiteral("x-no-such-charset");
             return std::nullopt;
         },
         QStringLiteral("Could not save\n\nThe charset of the map is not known (x-no-such-charset)."), {}},
        {"cancel", [](SaveAs &) -> std::optional<QString> { return QString(); }, QString(), {false, true}},
        {"a folder that does not exist",
         [](SaveAs &t) -> std::optional<QString> { return t.site + QStringLiteral("/missing/new.html"); },
         kPriveleges, {false, true}},
        {"a folder in the file's place",
         [](SaveAs &t) -> std::optional<QString> {
             QDir(t.site).mkpath(QStringLiteral("taken.html"));
             return t.site + QStringLiteral("/taken.html");
         },
         kPriveleges, {false, true}},
        {"a name no file system takes",
         [longName](SaveAs &t) -> std::optional<QString> { return t.site + QLatin1Char('/') + longName; },
         QStringLiteral("*"), {false, true}},
    };
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.what);
        doc = std::make_unique<MapDocument>(settings(), false);
        fill(*doc);
        doc->page.codeSrc = site + QStringLiteral("/index.html");
        doc->page.originalStart = 7;
        doc->page.originalStop = 20;
        doc->page.originalCode = QStringLiteral("<MAP NAME=\"old\"></MAP>");
        doc->winUC.dump(true, QStringLiteral("Delete"));
        doc->setModified(true);
        alerts.fake.shown.clear();
        files.fake.requests.clear();
        files.fake.answers.clear();
        palette.clear();
        const std::optional<QString> answer = c.setup(*this);
        if (answer)
            files.fake.answers.push_back(*answer);
        const DocState before(*doc);
        const auto filesBefore = snapshot(dir.path());

        EXPECT_FALSE(saveAsPage::saveAs(*doc, settings(), nullptr));
        EXPECT_TRUE(DocState(*doc) == before);
        EXPECT_EQ(snapshot(dir.path()), filesBefore);
        EXPECT_EQ(files.fake.requests.size(), answer ? 1 : 0);
        EXPECT_EQ(palette, c.palette);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty());
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            if (c.alert == u"*")
                EXPECT_TRUE(alerts.fake.lastText().startsWith(
                    "Could not save \"" + showntext::shortened(answer.value_or(QString()))
                    + "\"\n\nThe file could not be written ("))
                    << alerts.fake.lastText().toStdString();
            else
                EXPECT_EQ(alerts.fake.lastText(), QString(c.alert).replace(QStringLiteral("%1"), answer.value_or(QString())));
        }
    }
}

// The new page's map has the NAME and ID of the old page's, as Save writes
// them: those that held the map's name take its new name; the other stays.
// The new page's IMG finds the map by its name, and the next Save writes
// the tag alike.
TEST_F(SaveAs, KeepsTheMapsNameAndIdAsSaveWritesThem)
{
    settings().compareCode = false;
    const struct {
        const char *what;
        const char *name;  // the old page's NAME and ID, the map's name "nav"
        const char *id;
        QByteArray tag;    // the MAP tag written once the map is renamed "graph"
    } cases[] = {
        {"both held the name", "nav", "nav", "<MAP NAME=\"graph\" ID=\"graph\">"},
        {"the NAME held it, beside another ID", "nav", "other", "<MAP NAME=\"graph\" ID=\"other\">"},
        {"the ID held it, beside another NAME", "x", "nav", "<MAP NAME=\"x\" ID=\"graph\">"},
        {"no ID", "nav", nullptr, "<MAP NAME=\"graph\">"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fill(*doc);
        doc->page.mapNameAttr = QString::fromLatin1(c.name);
        doc->page.mapIdAttr = c.id ? QString::fromLatin1(c.id) : QString();
        paletteedit::setMapName(*doc, QStringLiteral("graph"));
        const QString target = site + QStringLiteral("/new.html");
        ASSERT_TRUE(saveAs(target));
        EXPECT_TRUE(mapStretch(readFile(target), doc->page).startsWith(c.tag));
        EXPECT_TRUE(readFile(target).contains(" USEMAP=\"#graph\""));
        doc->setModified(true);
        ASSERT_TRUE(pageSaving::save(*doc, settings(), false, nullptr));
        EXPECT_TRUE(mapStretch(readFile(target), doc->page).startsWith(c.tag));
    }
}

TEST_F(SaveAs, ASaveAsOverItsOwnPageKeepsTheTitle)
{
    const QString target = site + QStringLiteral("/same.html");
    ASSERT_TRUE(saveAs(target));
    doc->setModified(true);
    notices.clear();
    ASSERT_TRUE(saveAs(target));
    EXPECT_FALSE(doc->winModified);
    for (MapDocument::Changes c : notices)
        EXPECT_FALSE(c & MapDocument::Change::Title);
}

// A map from a page that declares no charset and is not UTF-8 keeps that
// page's bytes in the pages Save As and the preview write, and they declare
// no charset either: browsers guess the page's charset from its bytes, as
// they did for the page the map came from, and the link reads as it did
// there. Typed letters go in as references. The new page is the map's page
// from then on, of undeclared charset as the old one.
TEST_F(SaveAs, AMapFromAPageOfUndeclaredCharsetKeepsItsBytesAndDeclaresNone)
{
    // Detection, which reads a page that declares nothing in a charset of
    // its own, is tested on its own: here such a page that is not UTF-8
    // reads as ISO-8859-1, every byte kept.
    const undeclaredpages::NoDetection noDetection;
    // "фото.html" and "Карта" in windows-1251, no charset named.
    const QByteArray link = "\xf4\xee\xf2\xee.html", alt = "\xca\xe0\xf0\xf2\xe0";
    const QString old = site + QStringLiteral("/old.html");
    QFile page(old);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><p>\xcf\xf0\xe8\xe2\xe5\xf2</p><img src=\"img/pic.png\" usemap=\"#nav\"><map name=\"nav\">"
               "<area shape=\"rect\" coords=\"10,10,60,40\" href=\"" + link + "\" alt=\"" + alt
               + "\"></map></body></html>\n");
    page.close();
    pageOpening::ChosenMap chosen;
    chosen.page = old;
    chosen.map = htmlModule::getMapsFromFile(old).maps.first();
    pageOpening::takeOrigin(*doc, chosen);
    ASSERT_TRUE(pageOpening::readAreas(*doc, settings(), chosen, false, nullptr));
    ASSERT_TRUE(doc->page.charsetUndeclared);
    doc->selectedItems = {0};
    paletteedit::setValue(*doc, paletteedit::targetsOf(*doc), QStringLiteral("ALT"),
                          paletteedit::typedText(*doc, QStringLiteral("ALT"), QString::fromLatin1(alt),
                                                 QString::fromLatin1(alt) + QStringLiteral(" Caf\u00e9")));
    // The link and the ALT as the new pages hold them.
    const QByteArray values[] = {"=\"" + link + "\"", "=\"" + alt + " Caf&#233;\""};
    // The program's own words are letters too.
    stringstable::install({{QStringLiteral("Created using"), QStringLiteral("Cr\u00e9\u00e9 avec")},
                           {QStringLiteral("Preview"), QStringLiteral("Aper\u00e7u")}});
    struct Untranslated {
        ~Untranslated() { stringstable::install({}); }
    } untranslated;

    for (const bool xhtml : {false, true}) {
        SCOPED_TRACE(xhtml ? "XHTML" : "HTML");
        settings().newXhtml = xhtml;
        const QString target = site + (xhtml ? QStringLiteral("/new.xhtml.html") : QStringLiteral("/new.html"));
        ASSERT_TRUE(saveAs(target));
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        const QByteArray saved = readFile(target), preview = saveAsPage::buildPage(*doc, settings(), true).bytes;
        for (const QByteArray &bytes : {saved, preview}) {
            EXPECT_FALSE(bytes.contains("charset")) << bytes.toStdString();
            EXPECT_FALSE(bytes.contains("encoding=")) << bytes.toStdString();
            for (const QByteArray &value : values)
                EXPECT_TRUE(bytes.contains(value)) << bytes.toStdString();
        }
        EXPECT_TRUE(saved.contains("Cr&#233;&#233; avec")) << saved.toStdString();
        EXPECT_TRUE(preview.contains("Aper&#231;u")) << preview.toStdString();
        EXPECT_TRUE(doc->page.charsetUndeclared);
        const CaseDict map = htmlModule::getMapsFromFile(target).maps.first();
        EXPECT_EQ(map.value("undeclared"), QStringLiteral("1"));
        EXPECT_EQ(map.value("start").toLongLong(), doc->page.originalStart);
        EXPECT_EQ(map.value("stop").toLongLong(), doc->page.originalStop);
    }
}

// A map from a page that declares no charset but was read in the one
// detected from its bytes is written by Save As and the preview in that
// charset, which the new page declares (a short page without it is read
// in another by browsers), in either form; the new page reads so, with the
// map's letters.
TEST_F(SaveAs, AMapFromAPageOfDetectedCharsetDeclaresIt)
{
    for (const auto &s : undeclaredpages::kSamples) {
        SCOPED_TRACE(s.what);
        const QString old = site + QStringLiteral("/old.html");
        QFile page(old);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write(undeclaredpages::page(s).replace("pic.png", "img/pic.png"));
        page.close();
        pageOpening::ChosenMap chosen;
        chosen.page = old;
        chosen.map = htmlModule::getMapsFromFile(old).maps.first();
        pageOpening::takeOrigin(*doc, chosen);
        ASSERT_TRUE(pageOpening::readAreas(*doc, settings(), chosen, false, nullptr));
        const QString detected = QString::fromLatin1(s.detected);
        ASSERT_EQ(doc->page.mapEncoding, detected);
        ASSERT_FALSE(doc->page.charsetUndeclared);
        ASSERT_TRUE(doc->page.charsetDetected);
        const QByteArray alt = undeclaredpages::bytes(s, s.alt);
        for (const bool xhtml : {false, true}) {
            SCOPED_TRACE(xhtml ? "XHTML" : "HTML");
            settings().newXhtml = xhtml;
            const QString target = site + (xhtml ? QStringLiteral("/new.xhtml.html") : QStringLiteral("/new.html"));
            ASSERT_TRUE(saveAs(target));
            EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
            const QString preview = site + QStringLiteral("/preview.html");
            QFile previewFile(preview);
            ASSERT_TRUE(previewFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
            previewFile.write(saveAsPage::buildPage(*doc, settings(), true).bytes);
            previewFile.close();
            for (const QString &written : {target, preview}) {
                const QByteArray bytes = readFile(written);
                EXPECT_TRUE(bytes.contains(xhtml ? "encoding=\"" + detected.toLatin1() + '"'
                                                 : "charset=" + detected.toLatin1() + '"'))
                    << bytes.toStdString();
                EXPECT_TRUE(bytes.contains("=\"" + alt + '"')) << bytes.toStdString();
                const htmlModule::MapsResult found = htmlModule::getMapsFromFile(written);
                ASSERT_EQ(found.maps.size(), 1);
                EXPECT_EQ(found.maps.first().value(u"encoding"), detected);
                EXPECT_EQ(found.maps.first().value(u"undeclared"), QString());
                EXPECT_EQ(found.maps.first().value(u"detected"), QString());
                EXPECT_TRUE(found.maps.first().value(u"code").contains(QString::fromUtf16(s.alt)));
            }
            // The new page declares the charset: letters typed into the map
            // from now on go in as its bytes.
            EXPECT_EQ(doc->page.mapEncoding, detected);
            EXPECT_FALSE(doc->page.charsetDetected);
        }
    }
}

// ---- Preview

// A system whose browser cannot be started.
class NoBrowser : public FakeSystem {
public:
    bool openUrl(const QUrl &u, std::function<void()>) override
    {
        openedUrls << u;
        return false;
    }
};

class Preview : public SaveAs {
protected:
    bool preview() { return saveAsPage::preview(*doc, settings(), nullptr); }
};

TEST_F(Preview, WritesBesideThePictureAndSendsItsFileAddress)
{
    const DocState before(*doc);
    settings().newXhtml = true; // the preview keeps the document's form
    ASSERT_TRUE(preview());
    const QString path = site + QStringLiteral("/img/.ztrpreview.html");
    EXPECT_EQ(saveAsPage::previewPath(*doc), path);
    EXPECT_EQ(readFile(path), expectedPage("preview-picture.html"));
    ASSERT_EQ(system.fake.openedUrls.size(), 1);
    EXPECT_EQ(system.fake.openedUrls.first(), QUrl::fromLocalFile(path));
    EXPECT_EQ(application->previewFile, path);
    EXPECT_TRUE(DocState(*doc) == before);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(files.fake.requests.isEmpty());
    EXPECT_TRUE(palette.isEmpty());
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

TEST_F(Preview, BesideThePageWithThePagesPictureAndAProperFileAddress)
{
    // A folder whose name a URL must escape.
    const QString folder = site + QStringLiteral("/My Maps #1 100%");
    ASSERT_TRUE(QDir().mkpath(folder));
    doc->page.codeSrc = folder + QStringLiteral("/index.html");
    doc->mapName.clear(); // no strict check: an unnamed map previews as "untitled"
    ASSERT_TRUE(preview());
    const QString path = folder + QStringLiteral("/.ztrpreview.html");
    const QByteArray page = readFile(path);
    EXPECT_TRUE(page.contains("<IMG SRC=\"../img/pic.png\""));
    EXPECT_TRUE(page.contains("<MAP NAME=\"untitled\">"));
    EXPECT_TRUE(page.contains("USEMAP=\"#untitled\""));
    EXPECT_TRUE(page.contains("<TITLE>Preview</TITLE>"));
    EXPECT_FALSE(page.contains("Created using"));
    EXPECT_TRUE(page.endsWith("BORDER=\"0\"></BODY></HTML>"));
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
    ASSERT_EQ(system.fake.openedUrls.size(), 1);
    const QUrl url = system.fake.openedUrls.first();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile(), path);
    EXPECT_TRUE(url.toEncoded().contains("/My%20Maps%20%231%20100%25/"));

    // The next preview replaces the page.
    doc->mapName = QStringLiteral("again");
    ASSERT_TRUE(preview());
    EXPECT_TRUE(readFile(path).contains("<MAP NAME=\"again\">"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".ztrpreview.html")});
}

TEST_F(Preview, GoesWhenTheUserComesBackFromTheBrowserOrAtQuit)
{
    const QString path = saveAsPage::previewPath(*doc);
    ASSERT_TRUE(preview());
    application->Event_Activate();
    EXPECT_TRUE(QFile::exists(path));
    application->Event_Deactivate();
    application->Event_Activate();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(preview());
    application->Event_Close();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(application->previewFile, path);
}

// A link of the preview's name planted beside the page, to someone's private
// file or to a name where no file is yet: Preview replaces the link itself
// and writes nothing where it points. Quit deletes only the page Preview
// wrote: a link put in its place afterwards stays, and so does its target.
TEST_F(Preview, ALinkOfItsNameIsReplacedNotWrittenThrough)
{
    const QString path = saveAsPage::previewPath(*doc);
    const QString secret = dir.filePath(QStringLiteral("secret"));
    const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
    }
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    const QFile::Permissions privateMode = QFile::permissions(secret);
    for (const QString &target : {secret, nowhere}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        ASSERT_TRUE(preview());
        EXPECT_TRUE(alerts.fake.shown.isEmpty());
        EXPECT_EQ(readFile(secret), "private\n");
        EXPECT_EQ(QFile::permissions(secret), privateMode);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readFile(path), expectedPage("preview-picture.html"));
    }

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(secret, path));
    application->Event_Close();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readFile(secret), "private\n");
}

// Each preview page deleted, when the user comes back from the browser, at
// quit, or at once when no browser could be started, leaves the program
// with no more descriptors than before it was written: one lost to each
// would in the end leave it unable to open any file.
TEST_F(Preview, DeletingThePageLeavesNoDescriptorOpen)
{
    const QString path = saveAsPage::previewPath(*doc);
    // Whatever the first preview sets up for good is in place.
    ASSERT_TRUE(preview());
    application->Event_Close();
    ASSERT_FALSE(QFile::exists(path));

    // While the page waits to go, the program holds its folder open: one
    // descriptor, however often the map is previewed meanwhile, and one
    // that no program started (the browser's opener) inherits.
    {
        const int before = openDescriptors();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(preview());
        EXPECT_EQ(openDescriptors(), before + 1);
        const QString folder = QFileInfo(path).absolutePath();
        int held = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() != folder)
                continue;
            ++held;
            EXPECT_TRUE(::fcntl(fd.fileName().toInt(), F_GETFD) & FD_CLOEXEC);
        }
        EXPECT_EQ(held, 1);
        application->Event_Close();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(openDescriptors(), before);
    }

    NoBrowser noBrowser;
    const struct {
        const char *what;
        std::function<bool()> previewAndDelete;
    } cases[] = {
        {"coming back",
         [&] {
             const bool sent = preview();
             application->Event_Deactivate();
             application->Event_Activate();
             return sent;
         }},
        {"quit",
         [&] {
             const bool sent = preview();
             application->Event_Close();
             return sent;
         }},
        {"no browser",
         [&] {
             seams::System *old = seams::setSystem(&noBrowser);
             const bool sent = preview();
             seams::setSystem(old);
             return !sent;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = openDescriptors();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(c.previewAndDelete());
            ASSERT_FALSE(QFile::exists(path));
        }
        EXPECT_EQ(openDescriptors(), before);
    }
}

// Previews in one run, twice of one map (the second page replacing the
// first) and once of a map in another folder: quitting leaves none of them.
TEST_F(Preview, TwiceThenQuitLeavesNoPage)
{
    ASSERT_TRUE(preview());
    ASSERT_TRUE(preview());
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("pages")));
    MapDocument other(settings(), false);
    fill(other);
    other.page.codeSrc = site + QStringLiteral("/pages/index.html");
    ASSERT_TRUE(saveAsPage::preview(other, settings(), nullptr));
    ASSERT_TRUE(QFile::exists(site + QStringLiteral("/pages/.ztrpreview.html")));
    ASSERT_TRUE(preview());
    ASSERT_TRUE(QFile::exists(saveAsPage::previewPath(*doc)));
    EXPECT_EQ(system.fake.openedUrls.size(), 4);

    application->Event_Close();
    QStringList left;
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString f = it.next(); f.endsWith(QStringLiteral(".ztrpreview.html")))
            left << f;
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// A link of the preview's name to a folder or to a FIFO: Preview replaces
// the link itself and succeeds. It writes nothing into the folder, and
// never opens the FIFO, where a writer would wait for a reader for good.
TEST_F(Preview, ALinkOfItsNameToAFolderOrAFifoIsReplaced)
{
    const QString path = saveAsPage::previewPath(*doc);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // The test holds the FIFO open for reading: a writer would not wait,
    // and what it wrote would be there to read.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    for (const QString &target : {folder, fifo}) {
        SCOPED_TRACE(target.toStdString());
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        EXPECT_TRUE(preview());
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(readFile(path), expectedPage("preview-picture.html"));
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        char byte = 0;
        EXPECT_LE(::read(reader, &byte, 1), 0);
    }
    ::close(reader);
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(system.fake.openedUrls.size(), 2);
}

// The map's own page or picture with the preview's name, or as the file
// that name has: the preview takes the next name that neither has, beside
// the page (beside the picture while there is no page), and writes nothing
// over them, nor does Quit delete them.
TEST_F(Preview, NeverWritesOverTheMapsOwnPageOrPicture)
{
    const QString page = site + QStringLiteral("/.ztrpreview.html");
    const QString pageTwo = site + QStringLiteral("/.ztrpreview2.html");
    const QString index = site + QStringLiteral("/index.html");
    const struct {
        const char *what;
        QString codeSrc;      // empty: no page
        QString graphicSrc;
        QStringList files;    // the map's own files
        QString link;         // when not empty, a link to the first of them
        QString preview;
    } cases[] = {
        {"a page of the preview's name", page, picture, {page}, {}, pageTwo},
        {"a picture of it, without a page", QString(), site + QStringLiteral("/img/.ztrpreview.html"),
         {site + QStringLiteral("/img/.ztrpreview.html")}, {}, site + QStringLiteral("/img/.ztrpreview2.html")},
        {"a page and a picture of the first two", page, pageTwo, {page, pageTwo}, {},
         site + QStringLiteral("/.ztrpreview3.html")},
        {"a page opened through a link to a page of that name", index, picture, {page}, index, pageTwo},
        {"a page opened through a link to its folder", dir.filePath(QStringLiteral("link/.ztrpreview.html")),
         picture, {page}, {}, dir.filePath(QStringLiteral("link/.ztrpreview2.html"))},
    };
    ASSERT_TRUE(QFile::link(site, dir.filePath(QStringLiteral("link"))));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc->page.codeSrc = c.codeSrc;
        doc->graphicSrc = c.graphicSrc;
        for (const QString &own : c.files) {
            QFile f(own);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the map's own\n");
        }
        if (!c.link.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.files.first(), c.link));
        }
        const QMap<QString, QByteArray> before = snapshot(dir.path());
        const QString previewName = u'/' + QFileInfo(c.preview).fileName();

        EXPECT_EQ(saveAsPage::previewPath(*doc).toStdString(), c.preview.toStdString());
        ASSERT_TRUE(preview());
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        ASSERT_FALSE(system.fake.openedUrls.isEmpty());
        EXPECT_EQ(system.fake.openedUrls.last().toLocalFile().toStdString(), c.preview.toStdString());
        EXPECT_TRUE(readFile(c.preview).contains("<TITLE>Preview</TITLE>"));
        QMap<QString, QByteArray> after = snapshot(dir.path());
        for (const QString &file : after.keys())
            if (file.endsWith(previewName))
                after.remove(file);
        EXPECT_EQ(changed(after, before), "");
        EXPECT_TRUE(c.link.isEmpty() || QFileInfo(c.link).isSymLink());

        application->Event_Close();
        EXPECT_FALSE(QFileInfo::exists(c.preview));
        EXPECT_EQ(changed(snapshot(dir.path()), before), "");
        for (const QString &own : c.files)
            ASSERT_TRUE(QFile::remove(own));
        if (!c.link.isEmpty()) {
            ASSERT_TRUE(QFile::remove(c.link));
        }
    }
}

// A page at a path as long as the system takes: its preview page, whose
// path is longer still, goes again as it came, by its name in its folder,
// at quit and when no browser could be started, also after that folder has
// been renamed.
TEST_F(Preview, BesideAPageAtTheLongestPathsLeavesNothingBehind)
{
    for (const qsizetype pathBytes : {qsizetype(4090), qsizetype(4095)}) {
        SCOPED_TRACE(pathBytes);
        QTemporaryDir root;
        const QString folder = deepFolder(root.path(), pathBytes - 11);
        ASSERT_FALSE(folder.isEmpty()) << std::strerror(errno);
        const QString page = folder + QStringLiteral("/index.html");
        ASSERT_EQ(QFile::encodeName(page).size(), pathBytes);
        doc->page.codeSrc = page;
        const std::string entries = "index.html";
        const auto left = [&folder] {
            return QDir(folder)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .join(u' ')
                .toStdString();
        };
        {
            QFile f(page);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<html></html>\n");
        }

        ASSERT_TRUE(preview());
        EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
        EXPECT_EQ(left(), ".ztrpreview.html index.html");
        application->Event_Close();
        EXPECT_EQ(left(), entries);

        NoBrowser noBrowser;
        seams::System *old = seams::setSystem(&noBrowser);
        EXPECT_FALSE(preview());
        seams::setSystem(old);
        EXPECT_EQ(alerts.fake.lastText(),
                  QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page."));
        EXPECT_EQ(left(), entries);
        alerts.fake.shown.clear();

        // The folder renamed after the preview, to a name that takes even
        // its own path beyond what the system takes whole: the page goes
        // from it all the same, at quit and when its opener fails.
        const QByteArray name = QFile::encodeName(QFileInfo(folder).fileName());
        const QByteArray longer = name + QByteArray(15, 'r');
        const int parent = ::open(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(),
                                  O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(parent, 0);
        const auto leftRenamed = [parent, &longer] {
            QStringList names;
            const int fd = ::openat(parent, longer.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (DIR *d = fd >= 0 ? ::fdopendir(fd) : nullptr) {
                while (const dirent *e = ::readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        names << QString::fromUtf8(e->d_name);
                ::closedir(d);
            }
            names.sort();
            return names.join(u' ').toStdString();
        };
        for (const bool quit : {true, false}) {
            SCOPED_TRACE(quit ? "quit" : "the opener failing");
            ASSERT_TRUE(preview());
            ASSERT_EQ(::renameat(parent, name.constData(), parent, longer.constData()), 0);
            EXPECT_EQ(leftRenamed(), ".ztrpreview.html index.html");
            if (quit)
                application->Event_Close();
            else
                system.fake.openerFailures.last()();
            EXPECT_EQ(leftRenamed(), entries);
            ASSERT_EQ(::renameat(parent, longer.constData(), parent, name.constData()), 0);
        }
        ::close(parent);
        alerts.fake.shown.clear();
    }
}

// The system's own opener, found first on PATH, ends some time after
// Preview has sent it the page, while the program goes on: with a failure
// status (3: no browser set up; 4: one that refused to start, as Chromium
// does for root) the user gets the alert of a browser that cannot be
// started and the page goes; with status 0 the page stays for the browser.
TEST_F(Preview, TheOpenersEndIsHeardWithoutWaitingForIt)
{
    const QString path = saveAsPage::previewPath(*doc);
    const struct {
        int status;
        bool shown;
    } cases[] = {{4, false}, {3, false}, {0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        alerts.fake.shown.clear();
        FakeOpener opener(c.status);
        seams::System *fake = seams::setSystem(nullptr);
        ASSERT_TRUE(preview());
        seams::setSystem(fake);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(application->previewFile, path);

        // The opener waits for a word that only the program's event loop
        // gives: a program that waited for the opener would never give it.
        int turns = 0;
        QTimer loop;
        QObject::connect(&loop, &QTimer::timeout, [&] {
            if (++turns == 5)
                opener.go();
        });
        loop.start(10);
        ASSERT_TRUE(opener.waitReaped());
        loop.stop();
        EXPECT_GE(turns, 5);
        EXPECT_EQ(opener.opened(), QStringList{QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded())});
        if (c.shown) {
            EXPECT_TRUE(alerts.fake.shown.isEmpty()) << alerts.fake.lastText().toStdString();
            EXPECT_EQ(readFile(path), expectedPage("preview-picture.html"));
        } else {
            ASSERT_EQ(alerts.fake.shown.size(), 1);
            EXPECT_EQ(alerts.fake.lastText(),
                      QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page."));
            EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
}

// A failing opener takes away only the page it was sent: not the page of
// a later preview of the same name, nor a file that has taken the name.
TEST_F(Preview, AFailingOpenerDeletesOnlyThePageItWasSent)
{
    const QString path = saveAsPage::previewPath(*doc);
    const QString kFailed = QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page.");
    FakeOpener opener(0);
    seams::System *fake = seams::setSystem(nullptr);
    opener.setStatus(1, 4);
    ASSERT_TRUE(preview());
    ASSERT_TRUE(opener.waitStarted(1));
    doc->mapName = QStringLiteral("later");
    ASSERT_TRUE(preview());
    opener.go();
    ASSERT_TRUE(opener.waitReaped(2));
    EXPECT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(), kFailed);
    EXPECT_TRUE(readFile(path).contains("<MAP NAME=\"later\">"));

    // Someone's file in the page's place.
    alerts.fake.shown.clear();
    opener.setStatus(3, 4);
    ASSERT_TRUE(preview());
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile other(path);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone's\n");
    }
    ASSERT_TRUE(opener.waitReaped(3));
    seams::setSystem(fake);
    EXPECT_EQ(alerts.fake.lastText(), kFailed);
    EXPECT_EQ(readFile(path), "someone's\n");
}

// An opener heard to fail after the user closed the map's window: the alert
// then belongs to no window.
TEST_F(Preview, AnOpenerThatFailsAfterTheWindowClosedAlertsWithoutIt)
{
    const QString path = saveAsPage::previewPath(*doc);
    auto window = std::make_unique<QWidget>();
    ASSERT_TRUE(saveAsPage::preview(*doc, settings(), window.get()));
    ASSERT_EQ(system.fake.openerFailures.size(), 1);
    ASSERT_TRUE(system.fake.openerFailures.first());
    window.reset();
    system.fake.openerFailures.first()();
    ASSERT_EQ(alerts.fake.shown.size(), 1);
    EXPECT_EQ(alerts.fake.shown.first().parent, nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(Preview, RefusalsWriteNoFileAndKeepTheLastPreview)
{
    const QString earlier = site + QStringLiteral("/earlier/.ztrpreview.html");
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("earlier")));
    ASSERT_TRUE(sendPreview(*application, earlier));

    // A folder in the preview's place.
    ASSERT_TRUE(QDir(site).mkpath(QStringLiteral("img/.ztrpreview.html")));
    auto filesBefore = snapshot(dir.path());
    EXPECT_FALSE(preview());
    EXPECT_EQ(alerts.fake.lastText(),
              QString(kPriveleges).replace(QStringLiteral("%1"), site + QStringLiteral("/img/.ztrpreview.html")));
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());
    EXPECT_EQ(snapshot(dir.path()), filesBefore);
    ASSERT_TRUE(QDir(site).rmdir(QStringLiteral("img/.ztrpreview.html")));

    // A charset nobody knows.
    doc->page.mapEncoding = QStringLiteral("x-no-such-charset");
    EXPECT_FALSE(preview());
    EXPECT_EQ(alerts.fake.lastText(),
              QStringLiteral("Could not save\n\nThe charset of the map is not known (x-no-such-charset)."));
    EXPECT_TRUE(system.fake.openedUrls.isEmpty());
    doc->page.mapEncoding = QStringLiteral("iso-8859-1");

    // No browser to send it to: the page goes again at once.
    NoBrowser noBrowser;
    seams::System *old = seams::setSystem(&noBrowser);
    EXPECT_FALSE(preview());
    seams::setSystem(old);
    EXPECT_EQ(noBrowser.openedUrls.size(), 1);
    EXPECT_EQ(alerts.fake.lastText(),
              QStringLiteral("Could not show the preview\n\nNo web browser could be started for the page."));
    EXPECT_EQ(snapshot(dir.path()), filesBefore);
    EXPECT_EQ(application->previewFile, earlier);
}

} // namespace
