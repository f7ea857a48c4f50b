// File > Save Into…: the map written into another page, over that page's
// first map of the same name after the question, or after its last BODY
// start tag; on a refusal or Cancel the document keeps its page,
// positions, charset, form and date, and the chosen page keeps its bytes.

#include "files/comparecodewin.h"
#include "files/pagesaving.h"
#include "files/replaceintowin.h"
#include "files/styledtextwin.h"
#include "saving_helpers.h"
#include "common/notices.h"
#include "common/undeclaredpages.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>

namespace {

const QString kHint = QStringLiteral(" Choose Copy Code to Clipboard from the File-menu instead.");

class SaveInto : public SavingTest {
protected:
    void SetUp() override
    {
        SavingTest::SetUp();
        // The document: map "nav" of a UTF-8 HTML page.
        own = write(QStringLiteral("own.html"),
                    "<html><head><meta charset=\"utf-8\"></head><body>\n<map name=\"nav\"><area shape=\"rect\" "
                    "coords=\"1,2,3,4\" href=\"a.html\" alt=\"\xc3\xa4\"></map>\n</body></html>\n");
        doc = open(own);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u00e9\u2713"));
        ownBytes = readBytes(own);
        oldPalette = documentDialog::setPaletteHook([this](bool visible) { palette << visible; });
    }
    void TearDown() override
    {
        documentDialog::setPaletteHook(oldPalette);
        SavingTest::TearDown();
    }
    // Chooses page in the file dialog.
    void choose(const QString &page) { chooser.fake.answers.push_back(page); }

public:
    QString own;
    QByteArray ownBytes;
    std::unique_ptr<MapDocument> doc;
    QList<bool> palette;
    documentDialog::PaletteHook oldPalette;
};

// The page's first map of the document's name (exactly) is replaced after
// the question; its second one and every other byte stay, and so does the
// ID of the map replaced, which the page's style sheets and scripts may
// find it by. The document now belongs to that page, with the page's
// charset, its own form, the new positions and date, not modified.
TEST_F(SaveInto, ReplacesTheFirstMapOfTheSameNameAfterAsking)
{
    const QByteArray page = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<body>\n<map name=\"Nav\"><area shape=\"rect\" coords=\"0,0,1,1\" /></map>\n"
                            "<map name=\"nav\" id=\"nav\">\n<area shape=\"circle\" coords=\"9,9,9\" alt=\"\x80\" />\n</map>\n"
                            "<map name=\"nav\"><area shape=\"rect\" coords=\"2,2,3,3\" /></map>\n</body></html>\n";
    const QString target = write(QStringLiteral("target.html"), page);
    const QList<CaseDict> maps = htmlModule::getMapsFromFile(target).maps;
    ASSERT_EQ(maps.size(), 3);
    const qint64 start = maps[1].value(u"start").toLongLong();
    const qint64 stop = maps[1].value(u"stop").toLongLong();
    ASSERT_EQ(maps[1].value(u"encoding"), QStringLiteral("windows-1252"));
    choose(target);

    QStringList asked;
    QString question, oldCode;
    ScopedDialogRunner runner([&](QDialog &d) {
        if (auto *r = dynamic_cast<replaceIntoWin *>(&d)) {
            asked << QStringLiteral("replace");
            question = r->infoTxt->text();
            EXPECT_EQ(r->windowModality(), Qt::ApplicationModal);
            r->okBtn->click();
        } else if (auto *c = dynamic_cast<compareCodeWin *>(&d)) {
            asked << QStringLiteral("compare");
            oldCode = c->oldCode->toPlainText();
            c->saveBtn->click();
        } else {
            ADD_FAILURE() << "unexpected dialog";
        }
    });
    NoticeLog log(*doc);
    const PageOrigin before = doc->page;
    EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));

    ASSERT_EQ(chooser.fake.requests.size(), 1);
    const seams::FileRequest &req = chooser.fake.requests[0];
    EXPECT_EQ(req.title, QStringLiteral("Save Into…"));
    EXPECT_EQ(req.prompt, QStringLiteral("Select a HTML-file to save into."));
    EXPECT_EQ(req.buttonCaption, QStringLiteral("Save"));
    EXPECT_EQ(req.fileTypes, QStringList({"text/html"}));
    EXPECT_EQ(palette, QList<bool>({false, true, false, true}));  // the file dialog, then the compare sheet
    EXPECT_EQ(asked, QStringList({"replace", "compare"}));
    EXPECT_EQ(question, QStringLiteral("An imagemap with the name \"nav\" does already exist in the file. Do you "
                                       "want to replace that map?"));
    EXPECT_EQ(oldCode, QString::fromUtf8("<map name=\"nav\" id=\"nav\">\n<area shape=\"circle\" coords=\"9,9,9\" "
                                         "alt=\"\u20ac\" />\n</map>"));

    // HTML code, as the document has it, in the page's charset.
    const QByteArray code = "<MAP NAME=\"nav\" ID=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                            "ALT=\"\xe9&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"\xe4\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    EXPECT_EQ(readBytes(target), page.left(start - 1) + code + page.mid(stop));
    EXPECT_EQ(readBytes(own), ownBytes);

    EXPECT_EQ(doc->page.codeSrc, QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(doc->page.mapEncoding, QStringLiteral("windows-1252"));
    EXPECT_FALSE(doc->page.isXHTML);
    EXPECT_EQ(doc->page.mapNameAttr, QStringLiteral("nav"));
    EXPECT_EQ(doc->page.mapIdAttr, QStringLiteral("nav"));
    EXPECT_EQ(doc->page.originalStart, start);
    EXPECT_EQ(doc->page.originalStop, start + code.size() - 1);
    EXPECT_EQ(doc->page.mapModificationDate, QFileInfo(target).lastModified());
    EXPECT_EQ(doc->page.pageSize, QFileInfo(target).size());
    EXPECT_EQ(doc->page.originalMapName, before.originalMapName);
    EXPECT_FALSE(doc->winModified);
    EXPECT_TRUE(log.all().testFlag(MapDocument::Change::Title));
}

// The map replaced is the one whose name is the document's as browsers
// match names: exactly, letter case and blanks included, once line ends
// (a CR LF is an LF, a CR by reference none) and references are read as
// HTML reads them. A map named in letters the page's charset
// lacks is written there as character references; Save Into such a page
// replaces that map, keeping its name as that page spells it, and adds
// none beside it.
TEST_F(SaveInto, ReplacesTheMapOfTheDocumentsNameAsBrowsersMatchNames)
{
    settings->compareCode = false;
    settings->nameChangedWarning = false;
    const struct {
        const char *name;       // the document's
        const char *other;      // a map of the page that is not the one
        const char *replaced;   // the map replaced, as the page writes it
    } cases[] = {
        {"\u5730\u56f3", "Karte", "&#22320;&#x56F3;"},
        {"a\u2013b", "a&#8211;b ", "a&#150;b"},
        {"Map", "map", "Map"},
        {"\u00dcbersicht", "\u00dcbersicht!", "&Uuml;bersicht"},
        {"a\nb", "a&#13;b", "a\r\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        doc = open(own);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u00e9\u2713"));
        doc->mapName = QString::fromUtf8(c.name);
        const QByteArray before = "<html><head><meta charset=\"windows-1252\"></head><body>\n<map name=\""
                                  + QByteArray(c.other) + "\"></map>\n";
        const QByteArray after = "\n</body></html>\n";
        const QByteArray map = "<map name=\"" + QByteArray(c.replaced) + "\"><area coords=\"1,1,2,2\"></map>";
        const QString target = write(QStringLiteral("target.html"), before + map + after);
        choose(target);
        QStringList asked;
        ScopedDialogRunner runner([&](QDialog &d) {
            auto *r = dynamic_cast<replaceIntoWin *>(&d);
            ASSERT_NE(r, nullptr) << "unexpected dialog";
            asked << r->infoTxt->text();
            r->okBtn->click();
        });
        EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
        EXPECT_EQ(asked, QStringList{QStringLiteral("An imagemap with the name \"%1\" does already exist in "
                                                    "the file. Do you want to replace that map?")
                                         .arg(QString::fromUtf8(c.name))});
        EXPECT_EQ(readBytes(target),
                  before + "<MAP NAME=\"" + c.replaced + "\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                           "ALT=\"\xe9&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"\xe4\">"
                           "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>" + after);
    }
}

// Save Into finds the page's map as the page's IMG does, by its NAME or its
// ID, and writes them as that page had them: the one that is the
// document's name, and the other beside it, even where the document's map
// was renamed to that name (which is no new name to that page: no notice).
// The ID of the document's own map goes into no map that had none, nor
// into a map put in after BODY, where another element may hold it.
TEST_F(SaveInto, KeepsTheNameAndIdOfThePagesMap)
{
    settings->compareCode = false;
    settings->nameChangedWarning = true;
    const struct {
        const char *what;
        QByteArray own;  // the document's MAP tag in its page, renamed "nav" where it is not
        QByteArray map;  // the page's MAP tag; none: a map put in after BODY
        QByteArray tag;  // the MAP tag written
    } cases[] = {
        {"the document's map renamed to the page map's ID", "<map name=\"a\">", "<map name=\"a\" id=\"nav\">",
         "<MAP NAME=\"a\" ID=\"nav\">"},
        {"the document's name as the ID, beside another NAME", "<map name=\"nav\">", "<map name=\"x\" id=\"nav\">",
         "<MAP NAME=\"x\" ID=\"nav\">"},
        {"the document's name as the NAME, beside another ID", "<map name=\"nav\">",
         "<map name=\"nav\" id=\"other\">", "<MAP NAME=\"nav\" ID=\"other\">"},
        {"the document's map had an ID, the page's none", "<map name=\"nav\" id=\"nav\">", "<map name=\"nav\">",
         "<MAP NAME=\"nav\">"},
        {"the document's map had another ID", "<map name=\"nav\" id=\"x\">", "<map name=\"nav\" id=\"nav\">",
         "<MAP NAME=\"nav\" ID=\"nav\">"},
        {"a map put in after BODY", "<map id=\"nav\" name=\"nav\">", "", "<MAP NAME=\"nav\">"},
    };
    const QByteArray head = "<html><head><meta charset=\"utf-8\"></head><body>";
    const QByteArray middle = "\n<div id=\"nav\"></div>\n";
    const QByteArray after = "\n</body></html>\n";
    const QByteArray areas = "<AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"\xc3\xa4\">"
                             "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc = open(write(QStringLiteral("own.html"), "<html><head><meta charset=\"utf-8\"></head><body>\n" + c.own
                                                         + "<area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" "
                                                           "alt=\"\xc3\xa4\"></map>\n</body></html>\n"));
        paletteedit::setMapName(*doc, QStringLiteral("nav"));
        const bool replaces = !c.map.isEmpty();
        const QString target = write(QStringLiteral("target.html"),
                                     head + middle + (replaces ? c.map + "<area coords=\"1,1,2,2\"></map>" : "") + after);
        choose(target);
        ScopedDialogRunner runner([](QDialog &d) {
            auto *r = dynamic_cast<replaceIntoWin *>(&d);
            ASSERT_NE(r, nullptr) << "unexpected dialog";
            r->okBtn->click();
        });
        ASSERT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
        const QByteArray code = c.tag + areas;
        EXPECT_EQ(readBytes(target).toStdString(),
                  (replaces ? head + middle + code + after : head + "\n" + code + middle + after).toStdString());
        // The next save keeps them so.
        ASSERT_TRUE(nudgeAllRight(*doc));
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_TRUE(readBytes(target).contains(c.tag + "<AREA SHAPE=\"rect\" COORDS=\"2,2,4,4\""));
    }
}

// Declining the replacement ends the command: the second map of the name
// is not offered, the map is not inserted elsewhere, nothing changes.
TEST_F(SaveInto, DecliningTheReplacementWritesNothing)
{
    const QByteArray page = "<html><body>\n<map name=\"nav\"></map>\n<map name=\"nav\"></map>\n</body></html>";
    const QString target = write(QStringLiteral("target.html"), page);
    choose(target);
    int questions = 0;
    ScopedDialogRunner runner([&](QDialog &d) {
        ASSERT_NE(dynamic_cast<replaceIntoWin *>(&d), nullptr);
        ++questions;
        static_cast<replaceIntoWin &>(d).cancelBtn->click();
    });
    const DocState before = docState(*doc);
    const PageState state = pageState(target);
    EXPECT_FALSE(pageSaving::saveInto(*doc, *settings, nullptr));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(pageState(target), state);
    expectSameDoc(before, *doc);
    EXPECT_TRUE(alerts.fake.shown.isEmpty());
}

// Without a map of exactly the document's name, the map goes in after the
// last BODY start tag, behind a line end, in the page's form and charset;
// the page then holds its own maps as well.
TEST_F(SaveInto, InsertsAfterTheLastBodyStartTag)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"iso-8859-15\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            "<body>\n<p>\xa4</p>\n<body class=\"second\">";
    const QByteArray rest = "\n<map name=\"NAV\" id=\"NAV\"><area shape=\"rect\" coords=\"0,0,1,1\" /></map>\n</body></html>\n";
    const QString target = write(QStringLiteral("target.html"), head + rest);
    choose(target);
    ScopedDialogRunner runner([](QDialog &) { ADD_FAILURE() << "no dialog expected"; });
    EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));

    const QByteArray code = "<map name=\"nav\" id=\"nav\"><area shape=\"rect\" coords=\"5,6,7,8\" href=\"new.html\" "
                            "alt=\"\xe9&#10003;\" /><area shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"\xe4\" />"
                            "<area shape=\"default\" coords=\"0,0,400,300\" nohref=\"nohref\" /></map>";
    EXPECT_EQ(readBytes(target), head + "\n" + code + rest);
    EXPECT_EQ(doc->page.codeSrc, QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(doc->page.mapEncoding, QStringLiteral("iso-8859-15"));
    EXPECT_TRUE(doc->page.isXHTML);
    EXPECT_EQ(doc->page.originalStart, head.size() + 2);
    EXPECT_EQ(doc->page.originalStop, head.size() + 1 + code.size());
    EXPECT_FALSE(doc->winModified);
    const QList<CaseDict> maps = htmlModule::getMapsFromFile(target).maps;
    ASSERT_EQ(maps.size(), 2);
    EXPECT_EQ(maps[0].value(u"name"), QStringLiteral("nav"));
    EXPECT_EQ(maps[0].value(u"start").toLongLong(), doc->page.originalStart);
    EXPECT_EQ(maps[0].value(u"stop").toLongLong(), doc->page.originalStop);

    // From now on Save writes into that page.
    addArea(*doc, QStringLiteral("9,9,10,10"), QStringLiteral("z"));
    settings->compareCode = false;
    EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_TRUE(readBytes(target).startsWith(head + "\n<map name=\"nav\" id=\"nav\"><area shape=\"rect\" coords=\"9,9,10,10\""));
    EXPECT_TRUE(readBytes(target).endsWith("</map>" + rest));
    EXPECT_EQ(readBytes(own), ownBytes);
}

// An ISO-2022-JP page whose BODY tag is read in Roman (ESC ( J) takes the
// map in Roman: its "~" goes in ASCII, and the page after the map is read
// in Roman again, as before. Saved again unchanged, it keeps its bytes.
TEST_F(SaveInto, InsertsIntoAnIso2022JpPageInTheStateOfItsBodyTag)
{
    const QByteArray head = "<html><head><meta charset=\"iso-2022-jp\"><title>\x1b(J\\100</title></head><body>";
    const QByteArray rest = "\n<p>\\100 ~</p></body></html>\n";
    const QString target = write(QStringLiteral("target.html"), head + rest);
    addArea(*doc, QStringLiteral("9,9,10,10"), QStringLiteral("x"), QStringLiteral("~me/a\\b.html"));
    choose(target);
    ScopedDialogRunner runner([](QDialog &) { ADD_FAILURE() << "no dialog expected"; });
    EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));

    const QByteArray code = "<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"9,9,10,10\" HREF=\"\x1b(B~me/a\\b.html\" "
                            "ALT=\"x\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                            "ALT=\"&#233;&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" "
                            "ALT=\"&#228;\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    const QByteArray page = head + "\n" + code + "\x1b(J" + rest;
    EXPECT_EQ(readBytes(target).toStdString(), page.toStdString());
    EXPECT_EQ(doc->page.originalStart, head.size() + 2);
    EXPECT_EQ(doc->page.originalStop, head.size() + 1 + code.size());

    settings->compareCode = false;
    EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(target).toStdString(), page.toStdString());
}

// An XHTML page without an XML declaration is in the charset its META tag
// names, in either form: the map goes in after its BODY tag in that charset,
// and from then on the document keeps it.
TEST_F(SaveInto, XhtmlPageTakesTheCharsetItsMetaNames)
{
    for (const MetaCharset &c : kMetaCharsets) {
        SCOPED_TRACE(c.what);
        const QByteArray head = kXhtmlHead + c.meta + "</head>\n<body>";
        const QByteArray rest = "\n<p>Gr\xfc\xdf" "e \xbd</p>\n</body></html>\n";
        const QString target = write(QStringLiteral("target.html"), head + rest);
        choose(target);
        EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));

        const QByteArray code = "<map name=\"nav\" id=\"nav\"><area shape=\"rect\" coords=\"5,6,7,8\" "
                                "href=\"new.html\" alt=\"\xe9&#10003;\" /><area shape=\"rect\" coords=\"1,2,3,4\" "
                                "href=\"a.html\" alt=\"\xe4\" /><area shape=\"default\" coords=\"0,0,400,300\" "
                                "nohref=\"nohref\" /></map>";
        EXPECT_EQ(readBytes(target), head + "\n" + code + rest);
        EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.charset));
        EXPECT_TRUE(doc->page.isXHTML);
    }
}

// A page whose scan keeps its starting charset gives an empty charset: the
// map goes in as ISO-8859-1 with entities.
TEST_F(SaveInto, PageWithoutCharsetTakesEntities)
{
    const QByteArray page = "<html><body>\n</body></html>";
    const QString target = write(QStringLiteral("target.html"), page);
    choose(target);
    EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
    EXPECT_EQ(doc->page.mapEncoding, QString());
    EXPECT_EQ(readBytes(target), "<html><body>\n<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" "
                                 "HREF=\"new.html\" ALT=\"&eacute;&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" "
                                 "HREF=\"a.html\" ALT=\"&auml;\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" "
                                 "NOHREF></MAP>\n</body></html>");
}

// A page that declares no charset is in the charset its bytes are read in:
// UTF-8 when they are UTF-8, as other image-map editors write them, else
// the charset detected from them when they read back in it, else
// ISO-8859-1 standing for bytes of a charset nobody knows. The map goes in
// in that charset, with no entities; into the page of unknown charset its
// letters beyond ASCII, none of which are that page's bytes, go as numeric
// references, in its name too, and the document holds them so from then
// on; into the page of a detected charset every one of them goes as a
// reference, even one the charset has ("\u0444" in windows-1251), as a
// byte could turn what is detected, while the document keeps its letters.
// From then on the document takes the page to be in that charset: the next
// Save writes the same, and the name is the one it was, with no notice of
// a change.
TEST_F(SaveInto, UndeclaredPagesTakeTheCharsetTheirBytesAreReadIn)
{
    const undeclaredpages::Sample &kJapanese = undeclaredpages::kSamples[0], &kCyrillic = undeclaredpages::kSamples[1];
    const QByteArray head = "<html><body>";
    const struct {
        const char *what;
        QByteArray rest;  // the page after its BODY tag
        const char *encoding;
        bool undeclared;
        QByteArray checked, umlaut;  // "é✓ф" and "ä" as written
        QString held;                // "é✓ф" as the document holds it after
    } cases[] = {
        {"UTF-8", "\n<p>Gr\xc3\xbc\xc3\x9f" "e</p></body></html>", "UTF-8", false,
         "\xc3\xa9\xe2\x9c\x93\xd1\x84", "\xc3\xa4", QStringLiteral(u"\u00e9\u2713\u0444")},
        // Read in the charset detected from its bytes, as if it declared it.
        {"windows-1251, detected", "\n<p>" + undeclaredpages::bytes(kCyrillic, kCyrillic.paragraph) + "</p></body></html>",
         "windows-1251", false, "&#233;&#10003;&#1092;", "&#228;", QStringLiteral(u"\u00e9\u2713\u0444")},
        {"Shift_JIS with a character that does not read back, not UTF-8",
         "\n<p>" + undeclaredpages::bytes(kJapanese, kJapanese.paragraph) + kJapanese.astray + "</p></body></html>",
         "iso-8859-1", true, "&#233;&#10003;&#1092;", "&#228;", QStringLiteral(u"&#233;\u2713\u0444")},
    };
    settings->compareCode = false;
    settings->nameChangedWarning = true;
    ScopedDialogRunner noDialog([](QDialog &) { ADD_FAILURE() << "unexpected dialog"; });
    // The document's map is named "nävi" on its UTF-8 page.
    const QString named =
        write(QStringLiteral("named.html"), QByteArray(ownBytes).replace("\"nav\"", "\"n\xc3\xa4vi\""));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc = open(named);
        addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u00e9\u2713\u0444"));
        const QString target = write(QStringLiteral("target.html"), head + c.rest);
        choose(target);
        EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
        EXPECT_EQ(doc->page.mapEncoding, QLatin1String(c.encoding));
        EXPECT_EQ(doc->page.charsetUndeclared, c.undeclared);
        EXPECT_EQ(doc->page.charsetDetected, QLatin1String(c.encoding) == QLatin1String("windows-1251"));
        const QByteArray code = "<MAP NAME=\"n" + c.umlaut + "vi\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" "
                                "HREF=\"new.html\" ALT=\"" + c.checked + "\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\""
                                + c.umlaut + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
        EXPECT_EQ(readBytes(target), head + "\n" + code + c.rest);
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), c.held);
        doc->setModified(true);
        EXPECT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(readBytes(target), head + "\n" + code + c.rest);
    }
}

// A map read from a windows-1251 page that declares no charset goes into
// another such page with every letter beyond ASCII as a reference, its own
// page's letters too (in its ALT and in the TITLE of its MAP tag): they are
// no text of that page. Saved back into its own page, those letters go as
// that page has them.
TEST_F(SaveInto, TheLettersOfAPageWhoseCharsetIsDetectedAreItsOwn)
{
    const undeclaredpages::Sample &kCyrillic = undeclaredpages::kSamples[1];
    const QByteArray word = undeclaredpages::bytes(kCyrillic, kCyrillic.typed);  // "карта"
    const QByteArray city = undeclaredpages::bytes(kCyrillic, u"\u041c\u043e\u0441\u043a\u0432\u0430");  // "Москва"
    const QByteArray body = "<html><body>";
    const QByteArray text = "\n<p>" + undeclaredpages::bytes(kCyrillic, kCyrillic.paragraph) + "</p>\n";
    const QByteArray map = "<MAP NAME=\"m\" TITLE=\"" + city + "\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" "
                           "HREF=\"a.html\" ALT=\"" + word + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
    const QByteArray references = "&#1082;&#1072;&#1088;&#1090;&#1072;";
    const QByteArray cityReferences = "&#1052;&#1086;&#1089;&#1082;&#1074;&#1072;";
    const QString first = write(QStringLiteral("first.html"), body + text + map + "</body></html>");
    settings->compareCode = false;
    settings->nameChangedWarning = false;
    ScopedDialogRunner replace([](QDialog &d) { static_cast<replaceIntoWin &>(d).okBtn->click(); });
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "its own page" : "another page");
        doc = open(first);
        ASSERT_TRUE(doc->page.charsetDetected);
        const QString target = own ? first : write(QStringLiteral("other.html"), body + text + "</body></html>");
        choose(target);
        ASSERT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr)) << qPrintable(alerts.fake.lastText());
        EXPECT_TRUE(doc->page.charsetDetected);
        EXPECT_EQ(doc->attributes[0].value(u"ALT"), QString::fromUtf16(kCyrillic.typed));
        const QByteArray written = own ? body + text + map + "</body></html>"
                                       : body + "\n" + QByteArray(map).replace(word, references).replace(city, cityReferences)
                                             + text + "</body></html>";
        EXPECT_EQ(readBytes(target), written);
        doc->setModified(true);
        ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
        EXPECT_EQ(readBytes(target), written);
    }
}

// The ways the command ends early: each leaves the document and the pages
// as they were, with the alert it calls for (or none).
TEST_F(SaveInto, RefusalsAndCancelsChangeNothing)
{
    struct Case {
        const char *what;
        QByteArray page;  // the chosen page; empty: none chosen
        std::function<void(SaveInto &)> arrange;
        QString alert;    // empty: no alert
        int requests;     // file dialogs shown
    };
    const QByteArray withBody = "<html><body>\n</body></html>";
    const QString named = "Could not save \"" + dir.filePath(QStringLiteral("target.html")) + "\"\n\n";
    const Case cases[] = {
        {"no file chosen", QByteArray(), {}, QString(), 1},
        {"a map without a name", withBody, [](SaveInto &t) { t.doc->mapName.clear(); },
         QStringLiteral("Could not save\n\nYou must set the name of the map. Deselect all items and set the name "
                        "in the Default Attributes window."),
         0},
        {"no BODY start tag and no map of the name",
         "<html><map name=\"other\"><area shape=\"rect\" coords=\"0,0,1,1\"></map></html>", {},
         named + "The document has no BODY-tag." + kHint, 1},
        {"the styled-text sheet cancelled", withBody,
         [](SaveInto &) { pageSaving::setStyledTextTest([](const QString &) { return true; }); }, QString(), 1},
        {"a full disk", withBody,
         [](SaveInto &) {
             atomicfile::setStepHook(
                 [](atomicfile::Step s, qint64) { return s == atomicfile::Step::Data ? ENOSPC : 0; });
         },
         named + "The disk is full." + kHint, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        alerts.fake.shown.clear();
        chooser.fake.requests.clear();
        QString target;
        if (!c.page.isEmpty())
            target = write(QStringLiteral("target.html"), c.page);
        choose(target);
        if (c.arrange)
            c.arrange(*this);
        ScopedDialogRunner runner([](QDialog &d) {
            if (auto *s = dynamic_cast<styledTextWin *>(&d))
                s->PushButton2->click();
            else
                ADD_FAILURE() << "unexpected dialog";
        });
        const DocState before = docState(*doc);
        const PageState state = target.isEmpty() ? PageState() : pageState(target);

        EXPECT_FALSE(pageSaving::saveInto(*doc, *settings, nullptr));
        pageSaving::setStyledTextTest({});
        atomicfile::setStepHook({});
        chooser.fake.answers.clear();

        EXPECT_EQ(alerts.fake.shown.size(), c.alert.isEmpty() ? 0 : 1);
        EXPECT_EQ(alerts.fake.lastText(), c.alert);
        EXPECT_EQ(chooser.fake.requests.size(), c.requests);
        expectSameDoc(before, *doc);
        if (!target.isEmpty()) {
            EXPECT_EQ(pageState(target), state);
            QFile::remove(target);
        }
        EXPECT_EQ(readBytes(own), ownBytes);
        EXPECT_EQ(files(), QStringList({"own.html"}));
        doc->mapName = QStringLiteral("nav");
    }
}

TEST_F(SaveInto, UnwritablePageIsRefused)
{
    const QString target = write(QStringLiteral("target.html"), "<html><body></body></html>");
    choose(target);
    const DocState before = docState(*doc);
    const PageState state = pageState(target);
    ReadOnlyGuard readOnly(target);
    if (!readOnly.active())
        GTEST_SKIP() << "cannot make a file unwritable here";
    EXPECT_FALSE(pageSaving::saveInto(*doc, *settings, nullptr));
    EXPECT_EQ(alerts.fake.lastText(),
              "Could not save \"" + target + "\"\n\nYou don't have writing priveleges to the file." + kHint);
    EXPECT_EQ(pageState(target), state);
    expectSameDoc(before, *doc);
}

// What a page's map holds besides its areas is that page's. Save Into over
// a map of the document's name keeps that map's paragraph, after the
// document's areas, and brings nothing of what the map held in the page the
// document came from; Save then writes the same bytes again. Put in after a
// BODY tag, the map brings nothing of it either.
TEST_F(SaveInto, KeepsWhatThePagesMapHoldsBesidesItsAreas)
{
    settings->compareCode = false;
    settings->nameChangedWarning = false;
    write(QStringLiteral("own.html"), "<html><head><meta charset=\"utf-8\"></head><body>\n<map name=\"nav\"><area "
                                      "shape=\"rect\" coords=\"1,2,3,4\" href=\"a.html\" alt=\"\xc3\xa4\">\n"
                                      "<p>Own links</p>\n</map>\n</body></html>\n");
    doc = open(own);
    addArea(*doc, QStringLiteral("5,6,7,8"), QString::fromUtf8("\u00e9\u2713"));
    ownBytes = readBytes(own);

    const QByteArray before = "<html><head><meta charset=\"windows-1252\"></head><body>\n";
    const QByteArray links = "<p>Target's links: <a href=\"x.html\">\x80</a></p>";
    const QByteArray after = "\n</body></html>\n";
    const QString target = write(QStringLiteral("target.html"), before + "<map name=\"nav\"><area shape=\"rect\" "
                                                                  "coords=\"0,0,1,1\">\n" + links + "\n</map>" + after);
    choose(target);
    ScopedDialogRunner runner([](QDialog &d) { static_cast<replaceIntoWin &>(d).okBtn->click(); });
    ASSERT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
    const QByteArray code = "<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\" HREF=\"new.html\" "
                            "ALT=\"\xe9&#10003;\"><AREA SHAPE=\"rect\" COORDS=\"1,2,3,4\" HREF=\"a.html\" ALT=\"\xe4\">"
                            "<AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF>" + links + "</MAP>";
    const QByteArray saved = readBytes(target);
    EXPECT_EQ(saved.toStdString(), (before + code + after).toStdString());
    EXPECT_EQ(doc->page.originalStop, before.size() + code.size());
    EXPECT_EQ(readBytes(own), ownBytes);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(target).toStdString(), saved.toStdString());

    const QString other = write(QStringLiteral("other.html"), "<html><body>\n<p>Other</p>\n</body></html>\n");
    choose(other);
    ASSERT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
    const QByteArray inserted = readBytes(other);
    EXPECT_TRUE(inserted.startsWith("<html><body>\n<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\""));
    EXPECT_TRUE(inserted.endsWith(" NOHREF></MAP>\n<p>Other</p>\n</body></html>\n")) << inserted.toStdString();
    EXPECT_EQ(readBytes(target).toStdString(), saved.toStdString());
}

// Save Into over a map whose pieces between its areas would join into a
// comment keeps them apart by an empty comment, so that the rest of the
// page stays shown and the map is found again; Save then writes the same
// bytes.
TEST_F(SaveInto, PiecesOfTheMapReplacedDoNotJoinIntoNewMarkup)
{
    settings->compareCode = false;
    settings->nameChangedWarning = false;
    const QByteArray before = "<html><head><meta charset=\"utf-8\"></head><body>\n";
    const QByteArray after = "\n<p>after the map</p></body></html>\n";
    const QString target =
        write(QStringLiteral("target.html"),
              before + "<map name=\"nav\">x<<area shape=\"rect\" coords=\"10,10,50,50\" href=\"a.html\">!--"
                       "<area shape=\"rect\" coords=\"60,60,90,90\" href=\"b.html\"></map>" + after);
    choose(target);
    ScopedDialogRunner runner([](QDialog &d) { static_cast<replaceIntoWin &>(d).okBtn->click(); });
    ASSERT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
    const QByteArray saved = readBytes(target);
    EXPECT_TRUE(saved.startsWith(before + "<MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\""));
    EXPECT_TRUE(saved.endsWith(" NOHREF>x<<!---->!--</MAP>" + after)) << saved.toStdString();
    ASSERT_EQ(htmlModule::getMapsFromFile(target).maps.size(), 1);
    ASSERT_TRUE(pageSaving::save(*doc, *settings, false, nullptr));
    EXPECT_EQ(readBytes(target).toStdString(), saved.toStdString());
}

// Choosing the document's own page finds its map again by the new scan and
// replaces the stretch found now, not the one remembered.
TEST_F(SaveInto, OwnPageIsScannedAgain)
{
    // Something was added before the map since the document read it.
    QByteArray page = ownBytes;
    page.insert(page.indexOf("<map"), "<p>neu</p>");
    const QString path = write(QStringLiteral("own.html"), page);
    ASSERT_EQ(path, own);
    choose(own);
    settings->compareCode = false;
    ScopedDialogRunner runner([](QDialog &d) { static_cast<replaceIntoWin &>(d).okBtn->click(); });
    EXPECT_TRUE(pageSaving::saveInto(*doc, *settings, nullptr));
    const QByteArray after = readBytes(own);
    EXPECT_TRUE(after.contains("<body>\n<p>neu</p><MAP NAME=\"nav\"><AREA SHAPE=\"rect\" COORDS=\"5,6,7,8\""));
    EXPECT_TRUE(after.endsWith("</MAP>\n</body></html>\n"));
    EXPECT_EQ(after.count("<MAP") + after.count("<map"), 1);
}

} // namespace
