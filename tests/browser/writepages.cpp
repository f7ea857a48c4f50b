// Writes pages with Save As for the browser test, offscreen: one map with
// every shape, a percentage and (in some pages) the default area, in the
// HTML and the XHTML form, in UTF-16 of both byte orders, and in the bytes
// of a windows-1251 page that names no charset; some pages, whose map is
// named in the letters of their charset or as pages name maps that no
// cleaning rule made, are then opened again and saved, so the IMG that
// Save As wrote must still find the map that Save wrote.
// Pages that name no charset are read again in the charset detected from
// their bytes, and in one a word of their script is typed in front of
// every link before Save: the browser, which detects their charset too,
// must read the links as typed. (Chromium takes a short Shift_JIS page that
// names no charset for windows-1252, which is why Save As and the preview
// name the charset detected; no such page is written here.) A manifest
// names the pages, the charset a browser should read each in, the map's
// name, what its links start with, and the points to probe with what a
// browser should find under each; for the short pages typed into (see
// kTypedPages), what their first area's ALT must end with, and the page as
// it came, which must be read in the same charset.
//
// Usage: zentar_writepages FOLDER

#include "common/fakeseams.h"
#include "common/testapp.h"
#include "model/mapdocument.h"
#include "files/pageopening.h"
#include "files/pagesaving.h"
#include "files/saveaspage.h"
#include "model/paletteedit.h"
#include "mapcode/mapsinpage.h"
#include "platform/atomicfile.h"
#include "platform/charset.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

struct Area {
    const char *shape;
    const char *coords;
    const char *href;
};

// Front to back. The percentage rectangle means 20,60 to 60,90 on this
// picture; browsers read its numbers as pixels (10,60 to 30,90).
const Area kAreas[] = {
    {"rect", "10,10,60,40", "rect.html"},
    {"circle", "100,50,20", "circle.html"},
    {"poly", "140,10,190,10,190,60", "poly.html"},
    {"rect", "10%,60%,30%,90%", "percent.html"},
};

// A point of the picture and the link a browser should find there: an
// area's, "default" for the default area (the picture itself when the page
// has none).
struct Probe {
    int x, y;
    const char *expect;
    const char *why;
};

const Probe kProbes[] = {
    {30, 25, "rect.html", "inside the rectangle"},
    {12, 38, "rect.html", "near the rectangle's corner"},
    {100, 50, "circle.html", "the circle's centre"},
    {113, 63, "circle.html", "inside the circle's edge"},
    {116, 66, "default", "just outside the circle"},
    {180, 20, "poly.html", "inside the triangle"},
    {150, 50, "default", "below the triangle's long side"},
    {20, 75, "percent.html", "inside the percentage rectangle read as pixels"},
    {50, 75, "default", "inside the percentage rectangle as meant, outside it as read"},
    {5, 95, "default", "outside every area"},
    {195, 95, "default", "outside every area, the other corner"},
};

struct PageToWrite {
    const char *file;
    bool xhtml;
    const char *encoding;
    bool defaultArea;
    // The browser's name of the charset it reads the page in; nullptr for a
    // page that names none, which the browser reads as it guesses.
    const char *readAs;
    // The map's name (UTF-8), and whether the page is opened again and saved.
    const char *mapName = "nav";
    bool reopened = false;
    // The map of a page in this charset (one of kUndeclaredTexts) that
    // names none: its links and texts hold that page's bytes, read as
    // ISO-8859-1 reads them. The page written names no charset either, and
    // the browser, which guesses the charset from the bytes, reads the
    // links as they were written.
    const char *undeclared = nullptr;
    // Typed in front of every link once the page is opened again, in the
    // charset detected for it.
    const char *typed = nullptr;
    // The map's name as the browser reads it (its references decoded), when
    // that is not mapName itself.
    const char *readName = nullptr;
};

const PageToWrite kPages[] = {
    {"html-default.html", false, "iso-8859-1", true, "windows-1252"},
    {"html-plain.html", false, "iso-8859-1", false, "windows-1252"},
    {"xhtml-default.html", true, "utf-8", true, "UTF-8"},
    {"xhtml-plain.html", true, "", false, nullptr},
    {"html-utf16le.html", false, "UTF-16LE", true, "UTF-16LE"},
    {"xhtml-utf16be.html", true, "UTF-16BE", false, "UTF-16BE"},
    {"html-windows-1252-name.html", false, "windows-1252", true, "windows-1252", "\u00dcbersicht", true},
    {"html-shift_jis-name.html", false, "shift_jis", false, "Shift_JIS", "\u5730\u56f3", true},
    {"html-windows-1251-name.html", false, "windows-1251", true, "windows-1251", "\u043a\u0430\u0440\u0442\u0430",
     true},
    {"html-undeclared-1251.html", false, "iso-8859-1", true, "windows-1251", "nav", true, "windows-1251"},
    {"html-detected-1251-typed.html", false, "iso-8859-1", true, "windows-1251", "nav", true, "windows-1251",
     "\u043a\u0430\u0440\u0442\u0430-"},  // "карта-"
    // Names as pages write them, which no cleaning rule made: opened and
    // saved again, they stay, and the IMG still finds the map.
    {"html-name-2nd-map.html", false, "utf-8", true, "UTF-8", "2nd map", true},
    {"html-name-marks.html", false, "utf-8", false, "UTF-8", "1a}b{c|d~e\\f", true},
    {"html-name-references.html", false, "utf-8", true, "UTF-8", "R&amp;D&#150;", true, nullptr, nullptr,
     "R&D\u2013"},
    {"xhtml-name-blank.html", true, "utf-8", false, "UTF-8", "m ", true},
};

// What the links of the maps of pages that name no charset start with,
// and their texts.
struct UndeclaredTexts {
    const char *charset;
    const char *link;
    const char *texts[4];
};
const UndeclaredTexts kUndeclaredTexts[] = {
    {"windows-1251",
     "\u0444\u043e\u0442\u043e-",  // "фото-"
     {
         "\u041f\u0440\u044f\u043c\u043e\u0443\u0433\u043e\u043b\u044c\u043d\u0438\u043a",  // Прямоугольник
         "\u041a\u0440\u0443\u0433 \u043d\u0430 \u043a\u0430\u0440\u0442\u0435",              // Круг на карте
         "\u0422\u0440\u0435\u0443\u0433\u043e\u043b\u044c\u043d\u0438\u043a",                // Треугольник
         "\u041f\u0440\u043e\u0446\u0435\u043d\u0442\u044b \u0438 \u0434\u043e\u043b\u0438", // Проценты и доли
     }},
};

const UndeclaredTexts *undeclaredTexts(const PageToWrite &want)
{
    for (const UndeclaredTexts &t : kUndeclaredTexts)
        if (want.undeclared && qstrcmp(t.charset, want.undeclared) == 0)
            return &t;
    return nullptr;
}

// What the links start with in the page written, as a browser reads them.
QString linkPrefix(const PageToWrite &want)
{
    const UndeclaredTexts *t = undeclaredTexts(want);
    return (want.typed ? QString::fromUtf8(want.typed) : QString()) + (t ? QString::fromUtf8(t->link) : QString());
}

// Reads the one map of a page into a document over the picture given, as
// Open Map reads it (in the charset detected for the page, when it names
// none): false when the page holds no map, more than one, or one that
// cannot be read.
bool openMap(MapDocument &doc, const QString &page, settingsClass &settings, const QString &picture)
{
    const htmlModule::MapsResult found = htmlModule::getMapsFromFile(page);
    if (!found.status.ok() || found.maps.size() != 1)
        return false;
    const QFileInfo info(page);
    pageOpening::ChosenMap chosen;
    chosen.page = info.absoluteFilePath();
    chosen.modified = info.lastModified();
    chosen.size = info.size();
    chosen.stamp = atomicfile::stampOf(chosen.page);
    chosen.map = found.maps.first();
    doc.graphicSrc = picture;
    doc.imageW = kWidth;
    doc.imageH = kHeight;
    pageOpening::takeOrigin(doc, chosen);
    return pageOpening::readAreas(doc, settings, chosen, false, nullptr);
}

// Opens the map of the page as Open Map reads it (in the charset detected
// for it, when it names none), types typed in front of every link when
// given, and saves it into the page.
bool openAndSave(const QString &page, settingsClass &settings, const QString &picture, const PageToWrite &want)
{
    MapDocument doc(settings, false);
    if (!openMap(doc, page, settings, picture))
        return false;
    if (want.undeclared && !Charset::sameCharset(doc.page.mapEncoding, QString::fromLatin1(want.undeclared))) {
        std::fprintf(stderr, "%s was read in %s\n", want.file, qPrintable(doc.page.mapEncoding));
        return false;
    }
    if (want.typed) {
        const QString typed = QString::fromUtf8(want.typed);
        const auto typeInFront = [&](const PaletteTargets &targets, const QString &before) {
            paletteedit::setValue(doc, targets, QStringLiteral("HREF"),
                                  paletteedit::typedText(doc, QStringLiteral("HREF"), before, typed + before));
        };
        for (int i = 0; i < doc.attributes.size(); ++i) {
            doc.selectedItems = {i};
            typeInFront(paletteedit::targetsOf(doc), doc.attributes[i].value(QStringLiteral("HREF")));
        }
        // The default area's link too, where there is one.
        doc.selectedItems.clear();
        if (const QString href = doc.defaultAttributes.value(QStringLiteral("HREF")); !href.isEmpty())
            typeInFront(paletteedit::targetsOf(doc), href);
    }
    doc.setModified(true);
    return pageSaving::save(doc, settings, false, nullptr);
}

// Short pages that name no charset, as they come, whose map's ALT is typed
// into (or pasted into) and saved: whatever charset the browser guesses for
// each, it must read the letters put in as they were typed, since they go
// in as references. A Greek page (read here as windows-1253, as Firefox
// reads it), a windows-1251 snippet, a windows-1251 page that uchardet
// takes for x-mac-cyrillic, which no browser detects, and KOI8-U and
// windows-1257 pages. Nor does the browser read the page in another
// charset than before.
struct TypedPage {
    const char *file;
    QByteArray bytes;
    std::vector<const char *> edits;  // put at the end of the first area's ALT, one after the other
};
const TypedPage kTypedPages[] = {
    {"typed-greek.html",
     "<img src=\"img/pic.png\" usemap=\"#map0\">\n<map name=\"map0\">\n<area shape=\"poly\" "
     "coords=\"10,10,60,10,60,40\" href=\"page1.html\" alt=\"\xc7\xf1\xdc\xea\xeb\xe5\xe9\xef\">\n</map>\n",
     {" \u0386\u03c1\u03c4\u03b1"}},  // " Άρτα"
    {"typed-1251-snippet.html",
     "<p>\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!</p><img src=\"img/pic.png\" usemap=\"#m\"><map name=\"m\">"
     "<area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\" alt=\"\xcc\xee\xf1\xea\xe2\xe0\"></map>",
     {"\u041f\u0440\u0438\u0432\u0435\u0442", " Zo\u00e9"}},  // "Привет", " Zoé"
    {"typed-not-mac-cyrillic.html",
     "<p>\xca\xf0\xe0\xf1\xed\xe0\xff \xef\xeb\xee\xf9\xe0\xe4\xfc</p><img src=\"img/pic.png\" "
     "usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\" "
     "alt=\"\xca\xf0\xe5\xec\xeb\xfc\x98\"></map>\n",
     {" \u041a\u0440\u0435\u043c\u043b\u044c"}},  // " Кремль"
    // A Ukrainian page in KOI8-U (read as KOI8-U, which uchardet calls
    // KOI8-R), and a Lithuanian one in windows-1257 with its quotes and
    // dashes in 0x80-0x9F (which uchardet takes for ISO-8859-13).
    {"typed-koi8-u.html",
     "<p>\xec\xc1\xd3\xcb\xc1\xd7\xcf \xd0\xd2\xcf\xd3\xc9\xcd\xcf \xc4\xcf \xc2\xa6\xc2\xcc\xa6\xcf\xd4\xc5\xcb\xc9 \xd5 "
     "\xeb\xc9\xa4\xd7\xa6. \xb7\xc4\xc1\xcc\xd8\xce\xd1 \xa6 \xde\xc9\xd4\xc1\xcc\xd8\xce\xd1 \xd0\xd2\xc1\xc3\xc0\xc0\xd4\xd8 "
     "\xdd\xcf\xc4\xce\xd1; \xad\xc1\xce\xcf\xcb \xd7\xa6\xc4\xd2\xc5\xcd\xcf\xce\xd4\xcf\xd7\xc1\xce\xcf, \xb4\xd7\xc7\xc5\xce "
     "\xde\xc5\xcb\xc1\xa4 \xce\xc1 \xd7\xc1\xd3.</p>\n<img src=\"img/pic.png\" usemap=\"#m\"><map name=\"m\"><area "
     "shape=\"rect\" coords=\"1,1,50,50\" href=\"filia.php\" alt=\"\xeb\xc9\xa7\xd7 \xa6 \xb6\xd2\xd0\xa6\xce\xd8\"></map>\n",
     {" \u0407\u0436\u0430\u043a"}},  // " Їжак"
    {"typed-windows-1257.html",
     "<title>Sodyba \x96 nuotrauk\xf8 galerija</title><p>Kvie\xe8iame apsilankyti \x84Pu\xf0ynas\x93 sodyboje prie "
     "e\xfe" "ero \x96 visi laukiami\x85</p>\n<img src=\"img/pic.png\" usemap=\"#m\"><map name=\"m\"><area "
     "shape=\"rect\" coords=\"1,1,50,50\" href=\"pilis.html\" alt=\"Trak\xf8 pilis \x96 vaizdas\"></map>\n",
     {" \u2013 \u201eSenamiestis\u201c"}},  // " – „Senamiestis“"
};

// Writes the page, opens its map, puts the edits into the first area's ALT
// as the palette puts them in, and saves. The text put in, or a null text
// after a failure.
QString writeTypedPage(const QString &folder, const TypedPage &want, const QString &picture)
{
    std::unique_ptr<App> application = makeTestApp();
    settingsClass &settings = *application->settings;
    settings.compareCode = false;
    settings.nameChangedWarning = false;
    const QString page = folder + QLatin1Char('/') + QLatin1String(want.file);
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly) || file.write(want.bytes) != want.bytes.size())
        return QString();
    file.close();
    MapDocument doc(settings, false);
    if (!openMap(doc, page, settings, picture) || doc.attributes.isEmpty())
        return QString();
    QString typed;
    doc.selectedItems = {0};
    for (const char *edit : want.edits) {
        const QString before = doc.attributes[0].value(QStringLiteral("ALT"));
        const QString after = before + QString::fromUtf8(edit);
        paletteedit::setValue(doc, paletteedit::targetsOf(doc), QStringLiteral("ALT"),
                              paletteedit::typedText(doc, QStringLiteral("ALT"), before, after));
        typed += QString::fromUtf8(edit);
    }
    // On a page read in the charset detected for it the map holds the
    // letters typed; Save writes them as references.
    if (doc.page.charsetDetected && !doc.attributes[0].value(QStringLiteral("ALT")).endsWith(typed)) {
        std::fprintf(stderr, "%s: the map does not hold the letters typed\n", want.file);
        return QString();
    }
    ScopedAlerts alerts;
    if (!pageSaving::save(doc, settings, false, nullptr)) {
        std::fprintf(stderr, "%s was not saved: %s\n", want.file, qPrintable(alerts.fake.lastText()));
        return QString();
    }
    // Saved again unchanged, the page is written alike.
    QFile saved(page);
    if (!saved.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray first = saved.readAll();
    saved.close();
    doc.setModified(true);
    if (!pageSaving::save(doc, settings, false, nullptr) || !saved.open(QIODevice::ReadOnly) || saved.readAll() != first) {
        std::fprintf(stderr, "%s was not saved again alike\n", want.file);
        return QString();
    }
    return typed;
}

bool writePage(const QString &folder, const PageToWrite &want, const QString &picture)
{
    std::unique_ptr<App> application = makeTestApp();
    settingsClass &settings = *application->settings;
    settings.newXhtml = want.xhtml;
    settings.alwaysCreateDefault = false;
    settings.compareCode = false;
    settings.nameChangedWarning = false;

    MapDocument doc(settings, false);
    doc.graphicSrc = picture;
    doc.imageW = kWidth;
    doc.imageH = kHeight;
    doc.mapName = QString::fromUtf8(want.mapName);
    doc.page.mapEncoding = QString::fromLatin1(want.encoding);
    const UndeclaredTexts *undeclared = undeclaredTexts(want);
    doc.page.charsetUndeclared = undeclared;
    // The bytes of a text in the page's charset, as the map of such a page
    // holds them.
    const auto pageBytes = [&](const char *text) {
        return QString::fromLatin1(Charset::forName(QString::fromLatin1(want.undeclared)).encode(QString::fromUtf8(text)));
    };
    const QString prefix = undeclared ? pageBytes(undeclared->link) : QString();
    for (qsizetype i = 0; i < qsizetype(std::size(kAreas)); ++i) {
        const Area &a = kAreas[i];
        const QString alt = undeclared ? pageBytes(undeclared->texts[i]) : QString::fromLatin1(a.href);
        doc.attributes << CaseDict{{"SHAPE", a.shape}, {"COORDS", a.coords}, {"HREF", prefix + a.href}, {"ALT", alt}};
    }
    doc.defaultAttributes = want.defaultArea ? CaseDict{{"HREF", prefix + "default.html"}} : CaseDict{{"HREF", ""}};

    ScopedFiles files;
    ScopedAlerts alerts;
    const QString page = folder + QLatin1Char('/') + QLatin1String(want.file);
    files.fake.answers.push_back(page);
    if (!saveAsPage::saveAs(doc, settings, nullptr)) {
        std::fprintf(stderr, "Save As refused %s: %s\n", want.file, qPrintable(alerts.fake.lastText()));
        return false;
    }
    if (want.reopened && !openAndSave(page, settings, picture, want)) {
        std::fprintf(stderr, "%s was not opened and saved again: %s\n", want.file,
                     qPrintable(alerts.fake.lastText()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication qapp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    ScopedSystem system; // the default settings ask about the network
    if (!QDir(folder).mkpath(QStringLiteral("img")))
        return 1;

    // A picture in one colour but for a darker band, so a screenshot shows it.
    const QString picture = folder + QStringLiteral("/img/pic.png");
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(0xff3060c0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < kWidth; ++x)
            img.setPixel(x, y, 0xff203080);
    if (!img.save(picture, "PNG"))
        return 1;

    QJsonArray pages;
    for (const PageToWrite &p : kPages) {
        if (!writePage(folder, p, picture))
            return 1;
        QJsonObject page{{"file", p.file},
                         {"defaultArea", p.defaultArea},
                         {"map", QString::fromUtf8(p.readName ? p.readName : p.mapName)}};
        if (p.readAs)
            page.insert("charset", p.readAs);
        if (!linkPrefix(p).isEmpty())
            page.insert("linkPrefix", linkPrefix(p));
        pages.append(page);
    }
    for (const TypedPage &p : kTypedPages) {
        // The page as it came, which the browser must read in the charset
        // it reads the saved page in.
        const QString original = QStringLiteral("original-") + QLatin1String(p.file);
        QFile file(folder + QLatin1Char('/') + original);
        if (!file.open(QIODevice::WriteOnly) || file.write(p.bytes) != p.bytes.size())
            return 1;
        file.close();
        const QString typed = writeTypedPage(folder, p, picture);
        if (typed.isNull())
            return 1;
        pages.append(QJsonObject{{"file", original}, {"probed", false}});
        pages.append(QJsonObject{{"file", p.file}, {"probed", false}, {"altEndsWith", typed}, {"sameCharsetAs", original}});
    }
    QJsonArray probes;
    for (const Probe &p : kProbes)
        probes.append(QJsonObject{{"x", p.x}, {"y", p.y}, {"expect", p.expect}, {"why", p.why}});
    QJsonObject manifest{{"width", kWidth}, {"height", kHeight}, {"pages", pages}, {"probes", probes}};
    QFile out(folder + QStringLiteral("/manifest.json"));
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(manifest).toJson()) < 0)
        return 1;
    return 0;
}
