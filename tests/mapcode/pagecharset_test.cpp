// Pages that declare no charset and are not UTF-8, read in the charset
// detected from their bytes when they read back in it byte for byte, as
// before when they do not; what the detector's names stand for; the check
// that a page reads back, fed in blocks as the scan reads it.

#include "common/undeclaredpages.h"
#include "mapcode/mapsinpage.h"
#include "mapcode/pagecharset.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"
#include "scan_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace htmlModule;
using namespace scantest;
using undeclaredpages::kSamples;

namespace {

// The first AREA token's HREF and ALT, and the header, of a scan (UTF-8).
struct Read {
    std::string encoding, undeclared, detected, href, alt;
    int passes = 0;
};

std::string utf8(const QString &s)
{
    return s.toStdString();
}
std::string utf8(const char16_t *s)
{
    return QString::fromUtf16(s).toStdString();
}

Read readPage(const QByteArray &bytes)
{
    const TempPage p(bytes);
    const ScanResult r = renderHtml(p.path(), QString());
    EXPECT_TRUE(r.status.ok());
    Read out;
    out.encoding = utf8(r.tokens[0].value(u"ztr encoding"));
    out.undeclared = utf8(r.tokens[0].value(u"ztr undeclared"));
    out.detected = utf8(r.tokens[0].value(u"ztr detected"));
    out.passes = r.passes;
    for (const CaseDict &t : r.tokens) {
        if (t.value(u"ztr name").compare(u"area", Qt::CaseInsensitive) == 0) {
            out.href = utf8(t.value(u"HREF"));
            out.alt = utf8(t.value(u"ALT"));
            break;
        }
    }
    // The map records say the same.
    const MapsResult maps = getMapsFromFile(p.path());
    EXPECT_EQ(maps.maps.size(), 1);
    if (!maps.maps.isEmpty()) {
        EXPECT_EQ(utf8(maps.maps.first().value(u"encoding")), out.encoding);
        EXPECT_EQ(utf8(maps.maps.first().value(u"undeclared")), out.undeclared);
        EXPECT_EQ(utf8(maps.maps.first().value(u"detected")), out.detected);
    }
    return out;
}

// What a page is read as: the charset, whether it stands for bytes of no
// known charset ("undeclared") or was detected, and the ALT read.
struct Reading {
    const char *what;
    QByteArray page;
    const char *encoding;
    bool undeclared, detected;
    QString alt;
};

// Each page of a table of cases is read as the case says.
void expectReadings(std::initializer_list<Reading> cases)
{
    for (const Reading &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readPage(c.page);
        EXPECT_EQ(r.encoding, c.encoding);
        EXPECT_EQ(r.undeclared, c.undeclared ? "1" : "");
        EXPECT_EQ(r.detected, c.detected ? "1" : "");
        EXPECT_EQ(r.alt, utf8(c.alt));
    }
}

} // namespace

// Each page is read in its own charset, as if it declared it: its letters
// in the map, no "undeclared" mark. It takes a pass read as UTF-8 up to its
// first byte that is not, and one in the charset detected.
TEST(DetectedCharset, UndeclaredPagesAreReadInTheCharsetDetected)
{
    for (const auto &s : kSamples) {
        SCOPED_TRACE(s.what);
        const Read r = readPage(undeclaredpages::page(s));
        EXPECT_EQ(r.encoding, s.detected);
        EXPECT_EQ(r.undeclared, "");
        EXPECT_EQ(r.detected, "1");
        EXPECT_EQ(r.alt, utf8(s.alt));
        EXPECT_EQ(r.href, utf8(s.link) + ".html");
        EXPECT_EQ(r.passes, 2);
    }
}

// The same pages with two bytes that do not read back in the charset
// detected (windows-1251 has none: every byte reads back) are read as
// before, as ISO-8859-1 with every byte kept: a pass in the charset
// detected finds that they do not read back, and one more reads them.
TEST(DetectedCharset, PagesThatDoNotReadBackAreReadAsBefore)
{
    for (const auto &s : kSamples) {
        if (s.astray.isEmpty())
            continue;
        SCOPED_TRACE(s.what);
        for (const bool late : {false, true}) {
            SCOPED_TRACE(late ? "the bytes after the map" : "the bytes before the map");
            const QByteArray bytes = late ? undeclaredpages::before(s) + undeclaredpages::map(s) + "<p>" + s.astray
                                                + undeclaredpages::kAfter
                                          : undeclaredpages::page(s, s.astray);
            const Read r = readPage(bytes);
            EXPECT_EQ(r.encoding, "iso-8859-1");
            EXPECT_EQ(r.undeclared, "1");
            EXPECT_EQ(r.detected, "");
            EXPECT_EQ(r.alt, utf8(QString::fromLatin1(undeclaredpages::bytes(s, s.alt))));
            EXPECT_EQ(r.passes, 3);
        }
    }
}

// Guesses other than those a page is read in so leave it as before: an
// ISO-2022-JP page (its escapes in ASCII) with a no-break space in
// ISO-8859-1, which is not UTF-8 and which uchardet takes for ISO-2022-JP;
// a page of random bytes, of which uchardet makes nothing; a UTF-8 page with
// one Latin-1 byte, which it takes for UTF-8; a page uchardet takes for a
// charset that browsers' detectors never name. An ISO-2022-JP page of ASCII
// bytes alone is read as plain ASCII, as before.
TEST(DetectedCharset, OtherGuessesLeaveThePageAsBefore)
{
    const QString japanese = QString::fromUtf16(
        u"\u4eac\u90fd\u306e\u91d1\u95a3\u5bfa\u306f\u3001\u5ba4\u753a\u6642\u4ee3\u306b\u5efa\u3066\u305f\u5bfa"
        u"\u3067\u3059\u3002\u6c60\u306b\u6620\u308b\u91d1\u8272\u306e\u59ff\u3002");
    const QByteArray jis = Charset::forName(QStringLiteral("iso-2022-jp")).encode(japanese);
    // (Its bytes hold quotes and "<": it stands in the text, not in a value.)
    const QByteArray map = "<map name=\"m\"><area shape=\"rect\" coords=\"1,2,3,4\" alt=\"map\"></map>";
    QByteArray random;
    uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245 + 12345;
        const char b = char(x >> 23);
        random += b == '<' || b == '>' || b == '"' ? 'x' : b;
    }
    expectReadings({
        {"ISO-2022-JP and a no-break space", "<html><body><p>" + jis + "\xa0</p>" + map + "</body></html>",
         "iso-8859-1", true, false, QStringLiteral("map")},
        {"ISO-2022-JP alone", "<html><body><p>" + jis + "</p>" + map + "</body></html>", "", false, false,
         QStringLiteral("map")},
        {"random bytes", "<html><body><p>" + random + "</p><map name=\"m\"><area alt=\"\xe9\"></map></body></html>",
         "iso-8859-1", true, false, QString::fromUtf16(u"\u00e9")},
        {"UTF-8 and one Latin-1 byte",
         "<html><body><p>Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln, caf\xc3\xa9 cr\xc3\xa8me \xa9 2024</p>"
         "<map name=\"m\"><area alt=\"\xc3\xa9t\xc3\xa9\"></map></body></html>",
         "iso-8859-1", true, false, QString::fromUtf16(u"\u00c3\u00a9t\u00c3\u00a9")},
        // A short windows-1251 page whose one 0x98 has uchardet name
        // x-mac-cyrillic, which no browser detects.
        {"a guess of x-mac-cyrillic",
         "<p>\xca\xf0\xe0\xf1\xed\xe0\xff \xef\xeb\xee\xf9\xe0\xe4\xfc</p><img src=\"t.gif\" usemap=\"#m\">"
         "<map name=\"m\"><area shape=\"rect\" coords=\"0,0,10,10\" href=\"a.html\" "
         "alt=\"\xca\xf0\xe5\xec\xeb\xfc\x98\"></map>\n",
         "iso-8859-1", true, false, QString::fromLatin1("\xca\xf0\xe5\xec\xeb\xfc\x98")},
    });
}

// Detection reads the page's letters wherever they stand, not only beside
// its first byte beyond ASCII: a "\u00a9" in its first line, then 70,000
// bytes of ASCII, then the map and paragraphs in windows-1251; a page whose
// first byte beyond ASCII comes 110 KB in; and one whose first comes just
// after the scan's first read block, the bytes before it in that block.
TEST(DetectedCharset, DetectionReadsTheLettersWhereverTheyStand)
{
    const auto &sjis = kSamples[0];
    const auto &cp1251 = kSamples[1];
    const QByteArray copyright = "<p>\xa9 2003</p>\n<!-- " + QByteArray(70000, 'x') + " -->\n";
    const auto late = [](const undeclaredpages::Sample &s, qsizetype ascii) {
        return QByteArray(undeclaredpages::page(s)).replace("<html><head><title>" + undeclaredpages::bytes(s, s.alt),
                                                             "<html><head><title>" + QByteArray(ascii, '-'))
            .replace("<body>\n", "<body>\n<!-- " + QByteArray(ascii, 'x') + " -->\n");
    };
    expectReadings({
        {"a copyright sign, then windows-1251 letters 70 KB in",
         copyright + "<img src=\"karta.png\" usemap=\"#m\">\n" + undeclaredpages::map(cp1251) + "\n<p>"
             + undeclaredpages::bytes(cp1251, cp1251.paragraph) + "</p>\n",
         "windows-1251", false, true, QString::fromUtf16(cp1251.alt)},
        {"Shift_JIS letters 110 KB in", late(sjis, 110 * 1024), "Shift_JIS", false, true, QString::fromUtf16(sjis.alt)},
        {"Shift_JIS letters just after the first read block", late(sjis, 1024 * 1024 - 40), "Shift_JIS", false, true,
         QString::fromUtf16(sjis.alt)},
    });
}

// What detection reads: each run of bytes beyond ASCII with the bytes on
// either side of it, wherever in the page, runs that close in on each other
// as one stretch, other stretches set apart by a line end; across the
// blocks the page is read in; and no more than its bound, however long the
// page's text.
TEST(DetectedCharset, DetectionReadsEachRunOfLettersWithTheBytesAroundIt)
{
    std::vector<QByteArray> fed;
    const Detector old = setDetector([&fed](QByteArrayView bytes) {
        fed.push_back(bytes.toByteArray());
        return QStringLiteral("windows-1251");
    });
    const qsizetype c = kDetectContext;
    const QByteArray word = "\xea\xe0\xf0\xf2\xe0";  // "карта"
    // Bytes of ASCII that tell where they stand.
    const auto ascii = [](qsizetype n) {
        QByteArray out;
        for (qsizetype i = 0; out.size() < n; ++i)
            out += QByteArray::number(i) + ' ';
        return out.left(n);
    };
    // The stretches of the second and third words meet; the fourth's
    // begins a byte after the third's ends.
    QByteArray page = "<p>\xa9 2003</p>" + ascii(70000);
    const qsizetype first = 3, second = page.size();
    page += word + ascii(2 * c) + word + ascii(2 * c + 1) + word;
    const qsizetype third = second + word.size() + 2 * c, fourth = third + word.size() + 2 * c + 1;
    // The next just after the first block of 1 MiB, its bytes before in it;
    // the last just before the second block ends, its bytes after in the
    // third.
    page += ascii(1024 * 1024 + 10 - page.size());
    const qsizetype fifth = page.size();
    page += word + ascii(2 * 1024 * 1024 - 10 - page.size());
    const qsizetype sixth = page.size();
    page += word + ascii(500);
    const auto around = [&page, c](qsizetype from, qsizetype to) { return page.mid(from - c, to - from + 2 * c); };
    const QByteArray expected = page.left(first + 1 + c) + '\n' + around(second, third + word.size()) + '\n'
                                + around(fourth, fourth + word.size()) + '\n' + around(fifth, fifth + word.size())
                                + '\n' + around(sixth, sixth + word.size());
    const auto fedFor = [&fed](const QByteArray &bytes) {
        fed.clear();
        const TempPage p(bytes);
        EXPECT_TRUE(renderHtml(p.path(), QString()).status.ok());
        EXPECT_EQ(fed.size(), 1u);
        return fed.empty() ? std::string() : fed[0].toStdString();
    };
    EXPECT_EQ(fedFor(page), expected.toStdString());

    // Letters all along: the bound's worth, from the first stretch on.
    QByteArray letters = "<p>";
    while (letters.size() < 3 * kDetectBudget)
        letters += word + ' ';
    EXPECT_EQ(fedFor(letters), letters.left(kDetectBudget).toStdString());
    setDetector(old);
}

// A Greek page that uchardet takes for ISO-8859-7 is read as windows-1253,
// the name browsers give such pages, when each of its bytes reads as the
// same character in both; one with a byte that reads otherwise in
// windows-1253 (0xB6, "\u0386" in ISO-8859-7) stays ISO-8859-7. One that
// uchardet takes for windows-1253 (its "\u0386" at 0xA2) is read so.
TEST(DetectedCharset, GreekPagesAreReadAsBrowsersNameThem)
{
    // "Ηράκλειο"; "Άρτα" as ISO-8859-7 writes it.
    const QByteArray page = "<img src=\"t.gif\" usemap=\"#map0\">\n<map name=\"map0\">\n<area shape=\"poly\" "
                            "coords=\"205,164,255,169,245,214,208,209\" href=\"page1.html\" "
                            "alt=\"\xc7\xf1\xdc\xea\xeb\xe5\xe9\xef\">\n</map>\n";
    const QString heraklion = QString::fromUtf16(u"\u0397\u03c1\u03ac\u03ba\u03bb\u03b5\u03b9\u03bf");
    const QByteArray arta = " \xb6\xf1\xf4\xe1";
    const QByteArray withArta = QByteArray(page).replace("\xef\"", "\xef" + arta + "\"");
    expectReadings({
        {"letters alike in both", page, "windows-1253", false, true, heraklion},
        {"a letter at a byte windows-1253 reads otherwise", withArta, "ISO-8859-7", false, true,
         heraklion + QString::fromUtf16(u" \u0386\u03c1\u03c4\u03b1")},
        {"the letter as windows-1253 writes it", QByteArray(withArta).replace('\xb6', '\xa2'), "windows-1253", false,
         true, heraklion + QString::fromUtf16(u" \u0386\u03c1\u03c4\u03b1")},
    });
}

// A KOI8 page that declares nothing is read as KOI8-U, which browsers read
// it in: uchardet names KOI8-R for Ukrainian pages too, whose і, ї, є and
// ґ KOI8-R reads as box-drawing characters. Russian letters read alike in
// both.
TEST(DetectedCharset, Koi8PagesAreReadAsKoi8U)
{
    const Charset koi8u = Charset::forName(QStringLiteral("KOI8-U"));
    const auto page = [&koi8u](const char16_t *title, const char16_t *text, const char16_t *link,
                               const char16_t *alt) {
        return koi8u.encode(QStringLiteral("<html><head><title>%1</title></head><body>\n<p>%2</p>\n<img src=\"p.png\" "
                                           "usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" "
                                           "coords=\"1,1,50,50\" href=\"%3\" alt=\"%4\"></map>\n</body></html>\n")
                                .arg(QString::fromUtf16(title), QString::fromUtf16(text), QString::fromUtf16(link),
                                     QString::fromUtf16(alt)));
    };
    const QByteArray ukrainian = page(
        u"Бібліотека",
        u"Ласкаво просимо до "
        u"бібліотеки у Києві. "
        u"Їдальня і читальня "
        u"працюють щодня; ґан"
        u"ок відремонтовано, "
        u"Євген чекає на вас.",
        u"filia.php?misto=Київ", u"Київ і Ірпінь");
    ASSERT_EQ(ukrainian.size(), 325);
    const QByteArray russian = page(
        u"Библиотека",
        u"Добро пожаловать в "
        u"библиотеку в Москве. "
        u"Столовая и читальны"
        u"й зал работают ежедн"
        u"евно; Евгений ждёт вас.",
        u"filial.php?gorod=Москва",
        u"Москва и Подмосковье");
    for (const auto &[what, bytes, href, alt] :
         {std::tuple{"Ukrainian", ukrainian, u"filia.php?misto=Київ",
                     u"Київ і Ірпінь"},
          std::tuple{"Russian", russian, u"filial.php?gorod=Москва",
                     u"Москва и Подмосков"
                     u"ье"}}) {
        SCOPED_TRACE(what);
        const Read r = readPage(bytes);
        EXPECT_EQ(r.encoding, "KOI8-U");
        EXPECT_EQ(r.detected, "1");
        EXPECT_EQ(r.href, utf8(href));
        EXPECT_EQ(r.alt, utf8(alt));
    }
}

// A page that holds bytes 0x80-0x9F is not read in an ISO charset, which
// reads them as invisible controls, where the windows charset of its
// script reads them as the quotes, dashes and letters they are and reads
// every other byte of the page as the ISO charset does: Lithuanian and
// Latvian pages in windows-1257, which uchardet takes for ISO-8859-13,
// with their „“, – and …; a Lithuanian page whose only such byte is the
// euro sign (0x80, the first of them); a Polish page in windows-1250
// whose only one is "ź" (0x9F, the last), taken for ISO-8859-2. Where
// another byte reads otherwise in the windows charset, or there is no such
// control, the ISO charset stays; Greek and Baltic pages are read in the
// windows charset also without one.
TEST(DetectedCharset, ControlsOfAnIsoCharsetAreReadInItsWindowsCharset)
{
    const auto page = [](const char *charset, const char16_t *title, const char16_t *text, const char16_t *alt) {
        return Charset::forName(QString::fromLatin1(charset))
            .encode(QStringLiteral("<html><head><title>%1</title></head><body>\n<p>%2</p>\n<img "
                                   "src=\"p.png\" usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" "
                                   "coords=\"1,1,50,50\" href=\"a.html\" alt=\"%3\"></map>\n</body></html>\n")
                        .arg(QString::fromUtf16(title), QString::fromUtf16(text), QString::fromUtf16(alt)));
    };
    const char16_t *lithuanianAlt = u"Trakų pilis – vaizdas";
    const QByteArray lithuanian =
        page("windows-1257", u"Sodyba – nuotraukų galerija",
             u"Kviečiame apsilankyti „Pušynas“ sodyboje prie ežero. Čia rasite "
             u"ramybę, šiltą pirtį ir gražią gamtą – visi laukiami…",
             lithuanianAlt);
    const char16_t *latvianAlt = u"Rīgas pils – skats";
    const QByteArray latvian =
        page("windows-1257", u"Viesnīca – attēlu galerija",
             u"Laipni lūdzam viesnīcā „Jūrmala“ pie jūras. Šeit "
             u"atradīsiet mieru, siltu pirti un skaistu dabu – gaidām jūs…",
             latvianAlt);
    const char16_t *euroAlt = u"Bilietas 5 €";
    const QByteArray euro = page("windows-1257", u"Trakų pilis",
                                 u"Trakų salos pilis atvira kasdien. Bilietas suaugusiems kainuoja 5 €, "
                                 u"moksleiviams ir studentams pigiau; ekskursijos vyksta lietuvių ir anglų "
                                 u"kalbomis, o vaikų grupėms siūlomos edukacinės programos.",
                                 euroAlt);
    ASSERT_TRUE(lithuanian.contains('\x96') && lithuanian.contains('\x84') && latvian.contains('\x93'));
    expectReadings({
        {"Lithuanian", lithuanian, "windows-1257", false, true, QString::fromUtf16(lithuanianAlt)},
        {"Latvian", latvian, "windows-1257", false, true, QString::fromUtf16(latvianAlt)},
        {"Lithuanian with a euro sign", euro, "windows-1257", false, true, QString::fromUtf16(euroAlt)},
    });
    // uchardet names windows-1250 for this page; a detector may take it for
    // ISO-8859-2, whose letters it holds but for "ź".
    const char16_t *polishAlt = u"Łódź, Piotrkowska";
    const QByteArray polish = page("windows-1250", u"Łódź, mapa",
                                   u"Miasto Łódź leży w centrum Polski; to miejsce pełne fabryk, "
                                   u"teatrów i muzeów.",
                                   polishAlt);
    ASSERT_EQ(std::count_if(polish.begin(), polish.end(), [](char c) { return uchar(c) >= 0x80 && uchar(c) < 0xA0; }),
              3);
    const Detector old = setDetector([](QByteArrayView) { return QStringLiteral("ISO-8859-2"); });
    expectReadings({{"Polish, taken for ISO-8859-2", polish, "windows-1250", false, true,
                     QString::fromUtf16(polishAlt)}});
    setDetector(old);

    // The rule on the bytes a page holds, for each ISO charset with a
    // windows charset of its script: the charset read, and whether any
    // byte more could change it (then the page is read on).
    const struct {
        const char *detected;
        QByteArray bytes;
        const char *reading;
        bool settled;
    } cases[] = {
        {"ISO-8859-2", "\xb3\xe6", "ISO-8859-2", false},           // "łć" alike in both, no control
        {"ISO-8859-2", "\xb3\x9f", "windows-1250", false},         // "ź" in windows-1250
        {"ISO-8859-2", "\xb3\x80", "windows-1250", false},         // the euro sign in windows-1250
        {"ISO-8859-2", "\xb3\x81", "ISO-8859-2", false},           // a control in both
        {"ISO-8859-2", "\xb3\xb1", "ISO-8859-2", true},            // 0xB1: "ą", in windows-1250 "±"
        {"ISO-8859-2", "\x9f\xb1", "ISO-8859-2", true},
        {"ISO-8859-4", "\xe8\x96", "windows-1257", false},         // "č" alike, a dash
        {"ISO-8859-4", "\xe8", "ISO-8859-4", false},
        {"ISO-8859-4", "\xe8\x96\xb1", "ISO-8859-4", true},       // 0xB1: "ą", in windows-1257 "±"
        {"ISO-8859-5", "\xd0\x96", "ISO-8859-5", true},            // Cyrillic of another place in windows-1251
        {"ISO-8859-6", "\xc1\xc7\x81", "windows-1256", false},    // "ءا" alike, "پ" in windows-1256
        {"ISO-8859-6", "\xc1\xc7", "ISO-8859-6", false},
        {"ISO-8859-6", "\xc7\xe4\x81", "ISO-8859-6", false},      // 0xE4: "ل", in windows-1256 "ن"
        {"ISO-8859-6", "\xc7\xa1", "", true},                      // 0xA1: no character in ISO-8859-6
        {"ISO-8859-7", "\xe1\x96", "windows-1253", false},
        {"ISO-8859-7", "\xe1", "windows-1253", false},              // Greek pages also without a control
        {"ISO-8859-7", "\xb6\x96", "ISO-8859-7", false},           // 0xB6: "Ά", in windows-1253 "¶"
        {"ISO-8859-7", "\xb6\xd2", "", true},                      // 0xD2: no character in either
        {"ISO-8859-8", "\xe0\xe1\x96", "windows-1255", false},    // "אב" alike, a dash
        {"ISO-8859-8", "\xe0\xe1", "ISO-8859-8", false},
        {"ISO-8859-8", "\xe0\xa4\x96", "ISO-8859-8", false},      // 0xA4: "¤", in windows-1255 "₪"
        {"ISO-8859-13", "\xe0\xeb", "windows-1257", false},        // Baltic pages also without a control
        {"ISO-8859-13", "\xe0\x96\x84\x93", "windows-1257", false},
        {"ISO-8859-13", "\xe0\x80", "windows-1257", false},        // the euro sign in windows-1257
        {"ISO-8859-13", "\xe0\x81", "windows-1257", false},        // a control in both
        {"ISO-8859-13", "\xe0\xff", "ISO-8859-13", true},          // 0xFF: "’", in windows-1257 "˙"
        {"ISO-8859-13", "\xe0\x96\xff", "ISO-8859-13", true},
        {"windows-1257", "\x96", "windows-1257", false},
        {"windows-1257", "\x96\xa1", "", true},                    // 0xA1: no character in windows-1257
        {"windows-1250", "\xba\xfe\x9f", "windows-1250", true},   // every byte reads back
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.detected) + " " + c.bytes.toHex(' ').toStdString());
        ByteValues values;
        values.feed(c.bytes.constData(), c.bytes.size());
        SingleByteCheck byValue(QString::fromLatin1(c.detected)), byByte(QString::fromLatin1(c.detected));
        byValue.feed(values);
        byByte.feed(c.bytes.constData(), c.bytes.size());
        EXPECT_EQ(byValue.reading().toStdString(), c.reading);
        EXPECT_EQ(byByte.reading().toStdString(), c.reading);
        EXPECT_EQ(byValue.settled(), c.settled);
        EXPECT_EQ(byByte.settled(), c.settled);
    }
}

// A page detected in a single-byte charset is checked on its bytes as far
// as a byte more could change what it is read in: a Lithuanian page of
// 1.2 MB in windows-1257, which uchardet takes for ISO-8859-13, whose only
// dash stands past the first block the check reads, is read in
// windows-1257; with a byte there that windows-1257 reads otherwise (0xFF,
// "˙", in ISO-8859-13 "’") it is read in ISO-8859-13, the dash a control.
TEST(DetectedCharset, TheCheckReadsOnWhileItsAnswerMayChange)
{
    const Charset baltic = Charset::forName(QStringLiteral("windows-1257"));
    const QByteArray paragraph =
        "<p>" + baltic.encode(QString::fromUtf16(u"Vilnius yra Lietuvos sostinė ir didžiausias šalies miestas; "
                                                 u"senamiestyje gausu bažnyčių ir kiemelių.")) + "</p>\n";
    QByteArray head = "<html><head><title>Vilnius</title></head><body>\n";
    while (head.size() < 1100 * 1024)
        head += paragraph;
    const QByteArray map = "<img src=\"p.png\" usemap=\"#m\"><map name=\"m\"><area shape=\"rect\" "
                           "coords=\"1,1,50,50\" href=\"a.html\" alt=\""
                           + baltic.encode(QString::fromUtf16(u"Trakų pilis – vaizdas")) + "\"></map>\n";
    QByteArray tail;
    while (tail.size() < 100 * 1024)
        tail += paragraph;
    tail += "</body></html>\n";
    const QByteArray page = head + map + tail;
    ASSERT_EQ(page.count('\x96'), 1);
    ASSERT_GT(page.indexOf('\x96'), 1024 * 1024);
    ASSERT_GT(page.size(), 1200 * 1024);
    const QByteArray withDot = head + map + "<p>\xff</p>\n" + tail;
    expectReadings({
        {"the dash past the first block", page, "windows-1257", false, true,
         QString::fromUtf16(u"Trakų pilis – vaizdas")},
        {"and a byte read otherwise", withDot, "ISO-8859-13", false, true,
         QString::fromUtf16(u"Trakų pilis \u0096 vaizdas")},
    });
}

// A page detected in a single-byte charset is checked on every byte it
// holds before it is read in it: a Greek page whose one byte without a
// character (0xD2) stands past what detection reads, at any place of a
// group of 16 bytes, is read as before: 70 KB in, in the block detection
// reads, and as far past the end of that block.
TEST(DetectedCharset, EveryByteOfASingleByteCharsetIsChecked)
{
    const Charset greek = Charset::forName(QStringLiteral("ISO-8859-7"));
    const QByteArray paragraph = "<p>" + greek.encode(QString::fromUtf16(
                                             u"\u0397 \u0391\u03b8\u03ae\u03bd\u03b1 \u03b5\u03af\u03bd\u03b1\u03b9 "
                                             u"\u03b7 \u03c0\u03c1\u03c9\u03c4\u03b5\u03cd\u03bf\u03c5\u03c3\u03b1 "
                                             u"\u03c4\u03b7\u03c2 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1\u03c2."))
                                 + "</p>\n";
    const QByteArray letters = greek.encode(QString::fromUtf16(u"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8"
                                                               u"\u03b9\u03ba\u03bb\u03bc\u03bd\u03be\u03bf\u03c0"));
    ASSERT_EQ(letters.size(), 16);
    // The page up to a group of 16 bytes at about offset, and after it.
    const auto text = [&paragraph](qsizetype size) {
        QByteArray out;
        while (out.size() < size)
            out += paragraph;
        return out;
    };
    const QByteArray map = "<map name=\"m\"><area alt=\"" + letters + "\"></map>\n";
    for (const qsizetype offset : {70 * 1024, 1024 * 1024 + 70 * 1024}) {
        SCOPED_TRACE(offset);
        QByteArray head = map + text(offset - map.size());
        head += QByteArray(16 - head.size() % 16, ' ');
        const QByteArray tail = "\n" + text(100 * 1024);
        for (int at = 0; at < 16; ++at) {
            SCOPED_TRACE(at);
            QByteArray group = letters;
            group[at] = '\xd2';
            const Read r = readPage(head + group + tail);
            EXPECT_EQ(r.encoding, "iso-8859-1");
            EXPECT_EQ(r.undeclared, "1");
        }
        EXPECT_EQ(readPage(head + letters + tail).encoding, "windows-1253");
    }
}

// A page detected in Big5 whose one character Big5 cannot write back
// stands past what detection reads: "\u00ca" (88 66), which reads as a
// character of U+0080 to U+00FF, after a CJK character. It is read as
// before.
TEST(DetectedCharset, ACharacterOfTheLatinRangeThatDoesNotReadBack)
{
    const auto &big5 = kSamples[4];
    QByteArray body;
    while (body.size() < 2 * kDetectBudget)
        body += "<p>" + undeclaredpages::bytes(big5, big5.paragraph) + "</p>\n";
    const QByteArray page = undeclaredpages::page(big5, body);
    EXPECT_EQ(readPage(page).encoding, "Big5");
    const QString cjk = QString::fromUtf16(u"\u53f0");
    for (const QByteArray &after : {QByteArray("</p>"), QByteArray("x</p>"), QByteArray("xy</p>")}) {
        SCOPED_TRACE(after.toStdString());
        const Read r = readPage(page + "<p>" + undeclaredpages::bytes(big5, u"\u53f0") + "\x88\x66" + after + "\n");
        EXPECT_EQ(r.encoding, "iso-8859-1");
        EXPECT_EQ(r.undeclared, "1");
    }
}

// Only a page that declares nothing at all is detected. A declaration
// where browsers take one decides, also after the first byte that is not
// UTF-8; a META naming a charset browsers do not know declares nothing, so
// the page is detected; an XML declaration of ISO-8859-1 and a META naming
// UTF-16 have the page read as before.
TEST(DetectedCharset, DeclarationsComeFirst)
{
    const auto &sjis = kSamples[0];
    const QByteArray alt = undeclaredpages::bytes(sjis, sjis.alt);
    const QString letters = QString::fromUtf16(sjis.alt);
    const QString asLatin1 = QString::fromLatin1(alt);
    const auto &cp1251 = kSamples[1];
    const auto withHead = [&](const QByteArray &head) {
        QByteArray page = undeclaredpages::page(sjis);
        return page.replace("<html><head>", "<html><head>" + head);
    };
    expectReadings({
        {"a META after the title's letters", withHead("<title>x" + alt + "</title><meta charset=\"euc-jp\">"),
         "euc-jp", false, false, Charset::forName(QStringLiteral("euc-jp")).decode(alt)},
        {"a META of a charset browsers do not know", withHead("<meta charset=\"x-no-such\">"), "Shift_JIS", false,
         true, letters},
        {"an XML declaration of ISO-8859-1",
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + undeclaredpages::page(sjis), "iso-8859-1", true,
         false, asLatin1},
        {"a META naming UTF-16", withHead("<meta charset=\"utf-16\">"), "iso-8859-1", true, false, asLatin1},
        // Found while the page is read in the charset detected: it is read
        // again, as before.
        {"a META naming UTF-16 after the title's letters",
         undeclaredpages::page(sjis).replace("</title>", "</title><meta charset=\"utf-16\">"), "iso-8859-1", true,
         false, asLatin1},
        // Detected as a single-byte charset, declared a multi-byte one
        // after its first letters: read in the one declared.
        {"a META of a multi-byte charset after windows-1251 letters",
         undeclaredpages::page(cp1251).replace("</title>", "</title><meta charset=\"shift_jis\">"), "shift_jis",
         false, false, Charset::forName(QStringLiteral("shift_jis")).decode(undeclaredpages::bytes(cp1251, cp1251.alt))},
    });
}

// A page of several read blocks, whose characters straddle the blocks'
// ends, reads back; the same page with one character that does not, in its
// last block or in its first, is read as before, unless a declaration that
// still counts after that character names its charset.
TEST(DetectedCharset, LongPagesAreCheckedToTheirEnd)
{
    for (const auto &s : kSamples) {
        if (s.astray.isEmpty())
            continue;
        SCOPED_TRACE(s.what);
        // One byte of ASCII more each time, so that the characters straddle
        // the blocks' ends at every offset.
        QByteArray body;
        for (int i = 0; body.size() < 2600 * 1024; ++i)
            body += "<p>" + QByteArray(i % 5, 'x') + undeclaredpages::bytes(s, s.paragraph) + "</p>\n";
        const QByteArray page = undeclaredpages::page(s);
        const Read whole = readPage(page + body);
        EXPECT_EQ(whole.encoding, s.detected);
        EXPECT_EQ(whole.alt, utf8(s.alt));
        const Read astray = readPage(page + body + s.astray);
        EXPECT_EQ(astray.encoding, "iso-8859-1");
        EXPECT_EQ(astray.undeclared, "1");
        // Found early, where no declaration can come any more: the same.
        const Read early = readPage(undeclaredpages::page(s, s.astray) + body);
        EXPECT_EQ(early.encoding, "iso-8859-1");
        EXPECT_EQ(early.undeclared, "1");
        EXPECT_EQ(early.passes, 3);
        // Found early, but in a head where a META after the first 1,024
        // bytes still counts, and names the charset.
        QByteArray declared = undeclaredpages::page(s, s.astray) + body;
        declared.replace("</title>", "</title><style>" + QByteArray(2000, ' ') + "</style><meta charset=\"euc-jp\">");
        EXPECT_EQ(readPage(declared).encoding, "euc-jp");
    }
}

// uchardet's names, as the charsets a page is read in: the Encoding
// Standard's encodings that browsers' detectors name too, by the
// Standard's names (KOI8-R as KOI8-U, as browsers read every KOI8 page,
// and ISO-8859-16 as windows-1250, as they read Romanian pages); none for
// any other, the Standard's single-byte encodings that no browser
// detects among them.
TEST(DetectedCharset, TheDetectorsNames)
{
    const struct {
        const char *name;
        const char *charset;
    } cases[] = {
        {"SHIFT_JIS", "Shift_JIS"}, {"EUC-JP", "EUC-JP"},          {"GB18030", "GBK"},
        {"BIG5", "Big5"},           {"UHC", "EUC-KR"},             {"EUC-KR", "EUC-KR"},
        {"WINDOWS-1251", "windows-1251"}, {"KOI8-R", "KOI8-U"},    {"IBM866", "IBM866"},
        {"ISO-8859-5", "ISO-8859-5"}, {"ISO-8859-7", "ISO-8859-7"}, {"WINDOWS-1253", "windows-1253"},
        {"ISO-8859-2", "ISO-8859-2"}, {"ISO-8859-13", "ISO-8859-13"}, {"KOI8-U", "KOI8-U"},
        // Browsers read ISO-8859-1 as windows-1252, TIS-620 as windows-874,
        // the Romanian pages uchardet takes for ISO-8859-16 as windows-1250.
        {"ISO-8859-1", "windows-1252"}, {"WINDOWS-1252", "windows-1252"}, {"TIS-620", "windows-874"},
        {"ISO-8859-16", "windows-1250"},
        {"ISO-8859-9", "windows-1254"}, {"ISO-8859-8", "ISO-8859-8"},
        // Not ASCII's bytes, other encodings, or none.
        {"ISO-2022-JP", ""}, {"ISO-2022-KR", ""}, {"ISO-2022-CN", ""}, {"HZ-GB-2312", ""}, {"UTF-16", ""},
        {"UTF-32", ""}, {"UTF-8", ""}, {"EUC-TW", ""}, {"IBM852", ""}, {"IBM855", ""},
        {"MAC-CENTRALEUROPE", ""}, {"VISCII", ""}, {"", ""},
        {"MAC-CYRILLIC", ""}, {"ISO-8859-3", ""}, {"ISO-8859-10", ""}, {"ISO-8859-15", ""},
        // What uchardet says of bytes whose only ones beyond ASCII are
        // no-break spaces (A0), as browsers read them.
        {"ASCII", "windows-1252"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detectableCharset(QString::fromLatin1(c.name)).toStdString(), c.charset) << c.name;
}

// Bytes that read back in a charset, and bytes that do not: fed whole, and
// in two blocks cut at every byte, through the decoder as the scan of a
// decoded page feeds it, and for a single-byte charset also as the byte
// values that the page holds, on which such a charset is checked before
// the page is read in it.
TEST(DetectedCharset, RoundTripInBlocks)
{
    const struct {
        const char *label;
        QByteArray bytes;
        bool holds;
    } cases[] = {
        {"shift_jis", "a\x93\xfa\x96\x7b\xb1\x80z", true},  // 日本, a half-width katakana, U+0080
        {"shift_jis", "a\xed\x40z", false},                 // U+7E8A, written FA 5C
        {"shift_jis", "a\x81<", false},                     // a leading byte without its trail
        {"shift_jis", "a\xa0", false},
        {"gbk", "\xb1\xb1\xbe\xa9\x80", true},              // 北京 and the euro sign, written 80
        {"gbk", "\xa2\xe3", false},                         // the euro sign, written 80
        {"gbk", "\x81\x30\x81\x30", true},                  // U+0080, which GBK writes in four bytes
        {"big5", "\xa5\x78\xa5\x5f", true},                 // 台北
        {"big5", "\x88\x62", false},                        // U+00CA U+0304
        {"euc-kr", "\xbc\xad\xbf\xef", true},               // 서울
        {"euc-kr", "\xc9\xa1", false},
        {"euc-jp", "\xc6\xfc\xcb\xdc\x8e\xb1", true},       // 日本 and a half-width katakana
        {"euc-jp", "\x8f\xb0\xa1", false},                  // JIS X 0212, which EUC-JP does not write
        {"windows-1251", QByteArray("\x80\x98\xff"), true},
        {"windows-1253", "\xe1\xaa", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.bytes.toHex(' ').toStdString());
        const Charset cs = Charset::forName(QString::fromLatin1(c.label));
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            RoundTrip check(cs);
            Charset::Decoder decoder(cs);
            qint64 base = 0;
            for (const QByteArray &block : {c.bytes.left(cut), c.bytes.mid(cut), QByteArray()}) {
                QString text;
                std::vector<qint64> offsets;
                decoder.decode(block.constData(), block.size(), base, block.isEmpty(), text, &offsets);
                check.feedText(block.constData(), block.size(), base, text, offsets.data());
                base += block.size();
            }
            EXPECT_EQ(check.holds(), c.holds) << "as text, cut at " << cut;
        }
        // A single-byte charset is checked on the bytes a page holds, taken
        // by their values or one by one.
        char16_t units[256];
        if (cs.singleByteTable(units)) {
            ByteValues values;
            values.feed(c.bytes.constData(), c.bytes.size());
            SingleByteCheck byValue(QString::fromLatin1(c.label)), byByte(QString::fromLatin1(c.label));
            byValue.feed(values);
            byByte.feed(c.bytes.constData(), c.bytes.size());
            EXPECT_EQ(!byValue.reading().isEmpty(), c.holds) << "by value";
            EXPECT_EQ(!byByte.reading().isEmpty(), c.holds) << "by byte";
        }
        // The rule the check stands for: decoded whole and encoded again.
        EXPECT_EQ(cs.encode(cs.decode(c.bytes)) == c.bytes, c.holds);
    }
}
