// Scanning generated pages for maps, images and charsets, against libxml2's
// HTML push parser on the same bytes. libxml2 gets a SAX handler that only
// counts elements, so it builds no tree: the peer does the least work it can.
//
// How it measures. A user opens a page in a new process, where every byte a
// job touches is fresh memory: the kernel hands out a zeroed page on its
// first touch, which costs about as much as the scan itself. A job that runs
// again in the same process gets back the memory of its last run already
// touched, and looks much faster than it is; and a job that runs all its
// repetitions before the next one starts meets the machine in another state
// (other loads, other caches) than its peer, so their ratio swings from run
// to run. Here therefore:
//  - every repetition of every job runs in a new process (this program,
//    started again with --child), which first does a small run of the same
//    job to load the libraries and tables, then hands its free heap back to
//    the kernel (malloc_trim, which also unmaps the free pages inside the
//    heap), so that the timed run touches only pages it never touched
//    before, as in a new process. Forking without a new program would not
//    do: the child would share the parent's touched heap copy-on-write, and
//    inherit its raised mmap threshold;
//  - the repetitions of all jobs run in one shuffled order, from a fixed
//    seed that is printed (--seed=N repeats an order), so every job meets
//    the same mix of machine states;
//  - the figures are the medians of the repetitions (--repetitions=N, 9 by
//    default).
// The jobs, by the names the table gives them: libxml2; maps (finding the
// maps, getMapsFromFile, as opening a page does) on the 32 and the 128 MiB
// page; maps-undeclared (the same on the 32 MiB page without its charset
// declaration, every byte of which is then checked as UTF-8);
// maps-shift_jis (the same on a 32 MiB page of Japanese text in Shift_JIS,
// which the scan decodes block by block with the offset of every unit);
// maps-shift_jis-undeclared (the same page without its declaration: its
// charset is detected, and the page checked to read back in it as it is
// scanned); maps-shift_jis-undeclared-late (the same with one pair at its
// end that does not read back: read in Shift_JIS to its end, then again as
// bytes of no known charset); maps-windows-1251, maps-iso-8859-7,
// maps-iso-8859-2 and maps-windows-1257 (64 MiB pages of Russian, Greek,
// Polish and Lithuanian text, declaring their charset) and the same with
// -undeclared (the charset detected, and every byte of the Greek, Polish
// and Lithuanian pages checked before the page is read in it: the Polish
// page's first block settles the check, the others are checked to their
// end); string
// (string mode: renderHtml over the page as decoded text, the text made
// before the clock starts); string-all and maps-all (the same with every
// token or record built as a dictionary, which no caller does); file-tokens
// (renderHtml in file mode); core (the scan keeping nothing).
// The memory column is the growth of the resident size while the job ran
// (its peak), as a multiple of the page's size.
//
// At the end it prints, against their budgets, finding the maps and string
// mode as ratios to libxml2, the pages that declare no charset as ratios to
// the same pages declaring it, the time per MiB of finding the maps at 128 MiB
// over that at 32 MiB, and the memory finding the maps of the 32 MiB page
// takes.
//
// --run=JOB/MIB runs one job once as a child does and prints its figures
// (for a profiler); --warm runs the jobs under Google Benchmark in this one
// process, memory reused (other arguments go to Google Benchmark).

#include "memstatus.h"

#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef ZENTAR_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#endif

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kMainPage = 32;  // MiB; the page the ratios are taken on
constexpr int kLargePage = 128;
constexpr int kLettersPage = 64;  // MiB; the pages of text in a single-byte charset
constexpr qsizetype kChunk = 256 * 1024;
constexpr unsigned kDefaultSeed = 20240611;
constexpr int kDefaultRepetitions = 9;

// The markup of one item of a page: text with non-ASCII characters, a
// link, a picture, a map with three areas, a comment and a script; about
// 700 bytes, so a 32 MiB page holds some 48,000 maps.
QByteArray item(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "<div class=\"item\" id=\"i" + n + "\"><h2>Abschnitt " + n + "</h2>\n"
           "<p>Dies ist ein l\xc3\xa4ngerer Absatz mit \xc3\xbc" "blichem Text, "
           "<a href=\"seite" + n + ".html\" title=\"Seite " + n + "\">einem Verweis</a>, "
           "<em>Betonung</em> &amp; Entit\xc3\xa4ten; caf\xc3\xa9, na\xc3\xafve, \xe2\x82\xac 5.</p>\n"
           "<!-- Kommentar " + n + " -->\n"
           "<img src=\"bilder/karte" + n + ".png\" width=\"400\" height=\"300\" usemap=\"#karte"
           + n + "\" alt=\"Karte " + n + "\">\n"
           "<map name=\"karte" + n + "\">\n"
           "<area shape=\"rect\" coords=\"10,20,110,120\" href=\"a" + n + ".html\" alt=\"Links\">\n"
           "<area shape=\"circle\" coords=\"200,150,40\" href=\"b" + n + ".html\" alt=\"Mitte\">\n"
           "<area shape=\"poly\" coords=\"300,10,390,10,345,90\" nohref>\n"
           "</map>\n"
           "<ul><li>Eins</li><li>Zwei</li><li>Drei</li></ul>\n"
           "<script>var x" + n + " = 1 < 2 && 3 > 2;</script>\n"
           "</div>\n";
}

// The same item in Japanese, in Shift_JIS: its text is mostly characters of
// two bytes, some of whose second bytes are those of ASCII letters and of
// "\\", so the page is decoded block by block rather than scanned as bytes.
QByteArray itemShiftJis(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "<div class=\"item\" id=\"i" + n + "\"><h2>\x91\xe6" + n
           + "\x90\xdf \x92n\x90}\x82\xcc\x90\xe0\x96\xbe</h2>\n<p>"
             "\x82\xb1\x82\xea\x82\xcd\x95\\\x8e\xa6\x94\\\x97\xcd\x82\xf0\x8am\x82\xa9\x82\xdf\x82\xe9\x82\xbd"
             "\x82\xdf\x82\xcc\x92\xb7\x82\xdf\x82\xcc\x92i\x97\x8e\x82\xc5\x81" "A\x83\\\x83t\x83g\x82\xcc"
             "\x95\x81\x92\xca\x82\xcc\x95\xb6\x8f\xcd\x82\xf0\x8a\xdc\x82\xdd\x82\xdc\x82\xb7\x81" "B"
             "<a href=\"seite" + n + ".html\" title=\"\x83y\x81[\x83W" + n + "\">"
           "\x8eQ\x8f\xc6\x90\xe6\x82\xd6\x82\xcc\x83\x8a\x83\x93\x83N</a>, <em>\x8b\xad\x92\xb2</em> &amp; "
           "\x8e\xc0\x91\xcc\x8eQ\x8f\xc6\x81" "A\x83J\x83t\x83" "F\x81" "A\x83i\x83" "C\x81[\x83u\x81" "A"
           "\x97\\\x92\xe8\x95\\\x81" "B</p>\n"
           "<!-- \x92\x8d\x8e\xdf " + n + " -->\n"
           "<img src=\"bilder/karte" + n + ".png\" width=\"400\" height=\"300\" usemap=\"#karte"
           + n + "\" alt=\"\x92n\x90} " + n + "\">\n"
           "<map name=\"karte" + n + "\">\n"
           "<area shape=\"rect\" coords=\"10,20,110,120\" href=\"a" + n + ".html\" alt=\"\x8d\xb6\x91\xa4\">\n"
           "<area shape=\"circle\" coords=\"200,150,40\" href=\"b" + n + ".html\" alt=\"\x92\x86\x89\x9b\">\n"
           "<area shape=\"poly\" coords=\"300,10,390,10,345,90\" nohref>\n"
           "</map>\n"
           "<ul><li>\x88\xea</li><li>\x93\xf1</li><li>\x8eO</li></ul>\n"
           "<script>var x" + n + " = 1 < 2 && 3 > 2;</script>\n"
           "</div>\n";
}

// The pages of text in a single-byte charset: Russian in windows-1251, in
// which every byte reads back; Greek in ISO-8859-7, in which three do not,
// so that a page that declares none is checked byte by byte; Polish in
// ISO-8859-2, whose letters at bytes that windows-1250 reads otherwise
// settle that check in the page's first block; and Lithuanian in
// windows-1257 with quotes and dashes in 0x80-0x9F, which uchardet takes
// for ISO-8859-13, checked to its end for a byte the two read otherwise.
struct Letters {
    const char *charset;
    const char *lang;
    const char16_t *text;  // a sentence of the paragraphs
    const char16_t *word;  // the title, the maps' texts
};
const Letters kRussian = {
    "windows-1251", "ru",
    u"\u042d\u0442\u043e \u0434\u043b\u0438\u043d\u043d\u044b\u0439 \u0430\u0431\u0437\u0430\u0446 "
    u"\u043e\u0431\u044b\u0447\u043d\u043e\u0433\u043e \u0442\u0435\u043a\u0441\u0442\u0430 \u0441\u043e "
    u"\u0441\u0441\u044b\u043b\u043a\u043e\u0439 \u043d\u0430 \u0434\u0440\u0443\u0433\u0443\u044e "
    u"\u0441\u0442\u0440\u0430\u043d\u0438\u0446\u0443, \u0432\u044b\u0434\u0435\u043b\u0435\u043d\u0438"
    u"\u0435\u043c \u0438 \u0441\u0443\u0449\u043d\u043e\u0441\u0442\u044f\u043c\u0438: \u043a\u043e\u0444"
    u"\u0435, \u043d\u0430\u0438\u0432\u043d\u043e, \u00ab\u0446\u0438\u0442\u0430\u0442\u0430\u00bb "
    u"\u2014 \u0432\u0441\u0451 \u0437\u0434\u0435\u0441\u044c. ",
    u"\u043a\u0430\u0440\u0442\u0430",
};
const Letters kGreek = {
    "ISO-8859-7", "el",
    u"\u0391\u03c5\u03c4\u03ae \u03b5\u03af\u03bd\u03b1\u03b9 \u03bc\u03b9\u03b1 \u03bc\u03b5\u03b3\u03ac"
    u"\u03bb\u03b7 \u03c0\u03b1\u03c1\u03ac\u03b3\u03c1\u03b1\u03c6\u03bf\u03c2 \u03c3\u03c5\u03bd\u03b7"
    u"\u03b8\u03b9\u03c3\u03bc\u03ad\u03bd\u03bf\u03c5 \u03ba\u03b5\u03b9\u03bc\u03ad\u03bd\u03bf\u03c5 "
    u"\u03bc\u03b5 \u03ad\u03bd\u03b1\u03bd \u03c3\u03cd\u03bd\u03b4\u03b5\u03c3\u03bc\u03bf \u03c3\u03b5 "
    u"\u03ac\u03bb\u03bb\u03b7 \u03c3\u03b5\u03bb\u03af\u03b4\u03b1, \u00ab\u03b1\u03c0\u03cc\u03c3\u03c0"
    u"\u03b1\u03c3\u03bc\u03b1\u00bb \u03ba\u03b1\u03b9 \u03ac\u03bb\u03bb\u03b1. ",
    u"\u03c7\u03ac\u03c1\u03c4\u03b7\u03c2",
};
const Letters kPolish = {
    "ISO-8859-2", "pl",
    u"To jest d\u0142ugi akapit zwyk\u0142ego tekstu z odno\u015bnikiem do innej strony, wyr\u00f3\u017cnieniem "
    u"i encjami: kawiarnia, naiwno\u015b\u0107, 'cytat' - wszystko tutaj. \u0179r\u00f3d\u0142a m\u00f3wi\u0105, "
    u"\u017ce miasto ma bogat\u0105 histori\u0119. ",
    u"mapa",
};
const Letters kLithuanian = {
    "windows-1257", "lt",
    u"Tai ilgas \u012fprasto teksto paragrafas su nuoroda \u012f kit\u0105 puslap\u012f, pary\u0161kinimu ir "
    u"esyb\u0117mis: kavin\u0117, naivumas, \u201ecitata\u201c \u2013 viskas \u010dia. \u0160altiniai sako, kad "
    u"miestas turi turting\u0105 istorij\u0105. ",
    u"\u017eem\u0117lapis",
};

// An item of a page of such text: paragraphs, mostly letters of one byte
// beyond ASCII each, and a map with two areas; about 3,000 bytes, of which
// some nine in ten are letters and blanks.
QByteArray itemLetters(int i, const Letters &letters)
{
    const Charset cs = Charset::forName(QString::fromLatin1(letters.charset));
    const QByteArray text = cs.encode(QString::fromUtf16(letters.text));
    const QByteArray word = cs.encode(QString::fromUtf16(letters.word));
    const QByteArray n = QByteArray::number(i);
    QByteArray out = "<h2>" + word + " " + n + "</h2>\n";
    while (out.size() < 2700)
        out += "<p>" + text + text + text + "</p>\n";
    return out + "<img src=\"img/map" + n + ".png\" width=\"400\" height=\"300\" usemap=\"#map" + n
           + "\" alt=\"" + word + " " + n + "\">\n<map name=\"map" + n + "\">\n"
           "<area shape=\"rect\" coords=\"10,20,110,120\" href=\"a" + n + ".html\" alt=\"" + word + "\">\n"
           "<area shape=\"circle\" coords=\"200,150,40\" href=\"b" + n + ".html\" alt=\"" + word + "\">\n"
           "</map>\n";
}

// The kinds of page: in UTF-8 and declaring it at the top; in UTF-8
// declaring no charset, which the scan takes for UTF-8 while it checks that
// its bytes are; in Shift_JIS, declaring it or not (then detected), and not
// declaring it with one pair at its very end that does not read back in it
// (the page is read in Shift_JIS to its end before it is read as one of no
// known charset); in Russian and in Greek, declaring their charset or not.
enum class PageKind {
    Utf8,
    Undeclared,
    ShiftJis,
    ShiftJisUndeclared,
    ShiftJisUndeclaredLate,
    Russian,
    RussianUndeclared,
    Greek,
    GreekUndeclared,
    Polish,
    PolishUndeclared,
    Lithuanian,
    LithuanianUndeclared,
};

// The letters of a page of text in a single-byte charset; nullptr for the
// other kinds.
const Letters *lettersOf(PageKind kind)
{
    switch (kind) {
    case PageKind::Russian:
    case PageKind::RussianUndeclared:
        return &kRussian;
    case PageKind::Greek:
    case PageKind::GreekUndeclared:
        return &kGreek;
    case PageKind::Polish:
    case PageKind::PolishUndeclared:
        return &kPolish;
    case PageKind::Lithuanian:
    case PageKind::LithuanianUndeclared:
        return &kLithuanian;
    default:
        return nullptr;
    }
}

// Writes a page of about bytes bytes of ordinary markup to path, in pieces
// (the largest page is never held in memory whole). Returns its size.
qint64 writePage(const QString &path, qint64 bytes, PageKind kind)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    qint64 size = 0;
    const bool japanese = kind == PageKind::ShiftJis || kind == PageKind::ShiftJisUndeclared
                          || kind == PageKind::ShiftJisUndeclaredLate;
    const Letters *letters = lettersOf(kind);
    const bool declared = kind == PageKind::Utf8 || kind == PageKind::ShiftJis || kind == PageKind::Russian
                          || kind == PageKind::Greek || kind == PageKind::Polish || kind == PageKind::Lithuanian;
    const char *charset = japanese ? "shift_jis" : letters ? letters->charset : "utf-8";
    const QByteArray title =
        japanese  ? QByteArray("\x91\xe5\x82\xab\x82\xc8\x92n\x90}\x82\xcc\x88\xea\x97\x97")
        : letters ? Charset::forName(QString::fromLatin1(letters->charset)).encode(QString::fromUtf16(letters->word))
                  : QByteArray("Gro\xc3\x9f\xc3\xa4rtige Karten");
    QByteArray piece = QByteArray("<!DOCTYPE html>\n<html lang=\"") + (japanese ? "ja" : letters ? letters->lang : "de")
                       + "\"><head>" + (declared ? "<meta charset=\"" + QByteArray(charset) + "\">" : QByteArray())
                       + "<title>" + title + "</title></head>\n<body class=\"page\">\n";
    for (int i = 0; size + piece.size() < bytes; ++i) {
        piece += japanese ? itemShiftJis(i) : letters ? itemLetters(i, *letters) : item(i);
        if (piece.size() >= kChunk) {
            size += f.write(piece);
            piece.clear();
        }
    }
    // The NEC selection of an IBM extension, which Shift_JIS writes as FA 5C.
    if (kind == PageKind::ShiftJisUndeclaredLate)
        piece += "<p>\xed\x40</p>\n";
    piece += "</body></html>\n";
    size += f.write(piece);
    return size;
}

// The pages, in one temporary folder, written when first asked for. Size 0
// is the small page of the kind that the children warm up on.
class Pages {
public:
    const QString &path(int mib, PageKind kind)
    {
        const std::pair key(mib, kind);
        auto it = m_paths.find(key);
        if (it == m_paths.end()) {
            const QString p = m_dir.filePath(QStringLiteral("page%1-%2.html").arg(mib).arg(int(kind)));
            m_sizes[key] = writePage(p, mib ? mib * kMiB : 16 * 1024, kind);
            it = m_paths.emplace(key, p).first;
        }
        return it->second;
    }
    qint64 size(int mib, PageKind kind)
    {
        path(mib, kind);
        return m_sizes[std::pair(mib, kind)];
    }

private:
    QTemporaryDir m_dir;
    std::map<std::pair<int, PageKind>, QString> m_paths;
    std::map<std::pair<int, PageKind>, qint64> m_sizes;
};

// ---------------------------------------------------------------------------
// The jobs. Each runs once over a page and ends with its result freed.

// The scanner's core: the scan with a sink that keeps nothing.
class NullSink : public htmlModule::TokenSink {
public:
    qsizetype tags = 0;
    void beginPass() override { tags = 0; }
    void tag(htmlModule::TagToken &&) override { ++tags; }
};

#ifdef ZENTAR_HAVE_LIBXML2
void countElement(void *ctx, const xmlChar *, const xmlChar **)
{
    ++*static_cast<long *>(ctx);
}
#endif

enum class Kind {
    Libxml2,      // libxml2's HTML push parser, reading the file in blocks
    Maps,         // finding the maps (getMapsFromFile), as opening a page does
    String,       // string mode: renderHtml over the page as decoded text
    EveryToken,   // string mode with every token built, as no caller does
    FileTokens,   // file mode: renderHtml over the page's file
    EveryRecord,  // finding the maps with every record built, as no caller does
    Core,         // the scan alone, keeping nothing
};

struct Job {
    const char *name;
    Kind kind;
    int mib;
    PageKind page = PageKind::Utf8;
};

const Job kJobs[] = {
    {"libxml2", Kind::Libxml2, kMainPage},
    {"maps", Kind::Maps, kMainPage},
    {"maps", Kind::Maps, kLargePage},
    {"maps-undeclared", Kind::Maps, kMainPage, PageKind::Undeclared},
    {"maps-shift_jis", Kind::Maps, kMainPage, PageKind::ShiftJis},
    {"maps-shift_jis-undeclared", Kind::Maps, kMainPage, PageKind::ShiftJisUndeclared},
    {"maps-shift_jis-undeclared-late", Kind::Maps, kMainPage, PageKind::ShiftJisUndeclaredLate},
    {"maps-windows-1251", Kind::Maps, kLettersPage, PageKind::Russian},
    {"maps-windows-1251-undeclared", Kind::Maps, kLettersPage, PageKind::RussianUndeclared},
    {"maps-iso-8859-7", Kind::Maps, kLettersPage, PageKind::Greek},
    {"maps-iso-8859-7-undeclared", Kind::Maps, kLettersPage, PageKind::GreekUndeclared},
    {"maps-iso-8859-2", Kind::Maps, kLettersPage, PageKind::Polish},
    {"maps-iso-8859-2-undeclared", Kind::Maps, kLettersPage, PageKind::PolishUndeclared},
    {"maps-windows-1257", Kind::Maps, kLettersPage, PageKind::Lithuanian},
    {"maps-windows-1257-undeclared", Kind::Maps, kLettersPage, PageKind::LithuanianUndeclared},
    {"string", Kind::String, kMainPage},
    {"string-all", Kind::EveryToken, kMainPage},
    {"file-tokens", Kind::FileTokens, kMainPage},
    {"maps-all", Kind::EveryRecord, kMainPage},
    {"core", Kind::Core, kMainPage},
};

std::string jobName(const Job &j)
{
    return std::string(j.name) + '/' + std::to_string(j.mib);
}

// The page as text for string mode, decoded in small blocks: a large block
// freed before the job would raise the allocator's mmap threshold, which a
// new process does not have raised.
QString decodedPage(const QString &path)
{
    QString text;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return text;
    text.reserve(qsizetype(f.size()));
    Charset::Decoder dec(Charset::utf8());
    QByteArray block(32 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = f.read(block.data(), block.size());
        dec.decode(block.constData(), qsizetype(qMax<qint64>(got, 0)), 0, got <= 0, text, nullptr);
        if (got <= 0)
            break;
    }
    return text;
}

// Runs job over the page at path (text: that page decoded, for string
// mode); false when it failed.
bool runJob(Kind kind, const QString &path, const QString &text)
{
    switch (kind) {
    case Kind::Libxml2: {
#ifdef ZENTAR_HAVE_LIBXML2
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        htmlSAXHandler sax{};
        sax.startElement = countElement;
        long elements = 0;
        htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &elements, nullptr, 0, nullptr,
                                                          XML_CHAR_ENCODING_NONE);
        htmlCtxtUseOptions(ctxt, HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        QByteArray block(kChunk, Qt::Uninitialized);
        for (;;) {
            const qint64 got = file.read(block.data(), block.size());
            htmlParseChunk(ctxt, block.constData(), int(got > 0 ? got : 0), got <= 0);
            if (got <= 0)
                break;
        }
        htmlFreeParserCtxt(ctxt);
        benchmark::DoNotOptimize(elements);
        return elements > 0;
#else
        return false;
#endif
    }
    case Kind::Maps: {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(path);
        benchmark::DoNotOptimize(r.maps.size());
        return r.status.ok() && !r.maps.isEmpty();
    }
    case Kind::String: {
        const htmlModule::ScanResult r = htmlModule::renderHtml(QString(), text);
        benchmark::DoNotOptimize(r.tokens.size());
        return r.status.ok() && r.tokens.size() > 1;
    }
    case Kind::EveryToken: {
        const htmlModule::ScanResult r = htmlModule::renderHtml(QString(), text);
        const QList<CaseDict> all = r.tokens.toList();
        benchmark::DoNotOptimize(all.size());
        return r.status.ok() && all.size() > 1;
    }
    case Kind::FileTokens: {
        const htmlModule::ScanResult r = htmlModule::renderHtml(path, QString());
        benchmark::DoNotOptimize(r.tokens.size());
        return r.status.ok() && r.tokens.size() > 1;
    }
    case Kind::EveryRecord: {
        const htmlModule::MapsResult r = htmlModule::getMapsFromFile(path);
        const QList<CaseDict> all = r.maps.toList();
        benchmark::DoNotOptimize(all.size());
        return r.status.ok() && !all.isEmpty();
    }
    case Kind::Core: {
        NullSink sink;
        const htmlModule::ScanSummary s = htmlModule::scanFile(path, sink);
        benchmark::DoNotOptimize(sink.tags);
        return s.status.ok() && sink.tags > 0;
    }
    }
    return false;
}

struct Figures {
    double seconds = -1;
    qint64 grownKiB = -1;  // peak resident growth during the job; -1 unknown
};

// One repetition as a new process runs it: a small warm-up run, the free
// heap handed back, then the timed run.
Figures runFresh(Kind kind, const QString &path, const QString &warmPath)
{
    Figures fig;
    // The page as text is the input of string mode, made before the clock starts.
    const bool fromText = kind == Kind::String || kind == Kind::EveryToken;
    const QString text = fromText ? decodedPage(path) : QString();
    {
        const QString warmText = fromText ? decodedPage(warmPath) : QString();
        if (!runJob(kind, warmPath, warmText))
            return fig;
    }
    malloc_trim(0);
    // Resets the peak resident size to the present one.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    const qint64 before = statusKiB("VmRSS");
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = runJob(kind, path, text);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok)
        return fig;
    fig.seconds = std::chrono::duration<double>(t1 - t0).count();
    const qint64 peak = statusKiB("VmHWM");
    if (peakReset && before >= 0 && peak >= 0)
        fig.grownKiB = peak - before;
    return fig;
}

// Runs a repetition in a new process of this program; seconds < 0 when it failed.
Figures runChild(const Job &job, const QString &path, const QString &warmPath)
{
    Figures fig;
    int fds[2];
    if (pipe(fds) != 0)
        return fig;
    const std::string jobArg = "--child=" + std::to_string(&job - kJobs);
    const std::string pageArg = "--page=" + path.toStdString();
    const std::string warmArg = "--warm-page=" + warmPath.toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        char *const argv[] = {const_cast<char *>("bench_scan"), const_cast<char *>(jobArg.c_str()),
                              const_cast<char *>(pageArg.c_str()),
                              const_cast<char *>(warmArg.c_str()), nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) != 0;) {
        if (got > 0)
            out.append(buf, size_t(got));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fig;
    double secs = -1;
    long long kib = -1;
    if (std::sscanf(out.c_str(), "%lf %lld", &secs, &kib) == 2) {
        fig.seconds = secs;
        fig.grownKiB = kib;
    }
    return fig;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value of --name=value among the arguments, or fallback.
std::string option(const std::vector<std::string> &args, const std::string &name,
                   const std::string &fallback = {})
{
    const std::string prefix = "--" + name + '=';
    for (const std::string &a : args)
        if (a.compare(0, prefix.size(), prefix) == 0)
            return a.substr(prefix.size());
    return fallback;
}

bool flag(const std::vector<std::string> &args, const std::string &name)
{
    return std::find(args.begin(), args.end(), "--" + name) != args.end();
}

const Job *jobNamed(const std::string &name)
{
    for (const Job &j : kJobs)
        if (jobName(j) == name)
            return &j;
    return nullptr;
}

// The jobs under Google Benchmark in this process, memory reused.
int runWarm(int argc, char **argv, Pages &pages)
{
    for (const Job &j : kJobs) {
        const QString path = pages.path(j.mib, j.page);
        const qint64 size = pages.size(j.mib, j.page);
        benchmark::RegisterBenchmark(("BM_" + jobName(j)).c_str(), [&j, path, size](benchmark::State &state) {
            const bool fromText = j.kind == Kind::String || j.kind == Kind::EveryToken;
            const QString text = fromText ? decodedPage(path) : QString();
            for (auto _ : state) {
                if (!runJob(j.kind, path, text))
                    state.SkipWithError("the job failed");
            }
            state.SetBytesProcessed(int64_t(state.iterations()) * size);
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int runInterleaved(const std::vector<std::string> &args, Pages &pages)
{
    const unsigned seed = unsigned(std::stoul(option(args, "seed", std::to_string(kDefaultSeed))));
    const int reps = std::max(1, std::stoi(option(args, "repetitions", std::to_string(kDefaultRepetitions))));
    const size_t jobs = std::size(kJobs);
    for (const Job &j : kJobs)
        pages.path(j.mib, j.page);
    std::vector<size_t> order;
    for (int r = 0; r < reps; ++r)
        for (size_t j = 0; j < jobs; ++j)
            order.push_back(j);
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    std::printf("%d repetitions of %zu jobs in one shuffled order, seed %u (--seed=N for another),\n"
                "each in a new process with fresh memory\n\n",
                reps, jobs, seed);

    std::vector<std::vector<double>> secs(jobs), kib(jobs);
    int failed = 0;
    for (const size_t j : order) {
        const Job &job = kJobs[j];
        const Figures f = runChild(job, pages.path(job.mib, job.page), pages.path(0, job.page));
        if (f.seconds < 0) {
            ++failed;
            continue;
        }
        secs[j].push_back(f.seconds);
        if (f.grownKiB >= 0)
            kib[j].push_back(double(f.grownKiB));
    }
    if (failed)
        std::printf("%d repetitions failed\n", failed);

    std::printf("%-34s %10s %10s %10s %9s %12s\n", "job", "median ms", "least ms", "most ms",
                "MB/s", "memory/page");
    std::vector<double> med(jobs, 0);
    for (size_t j = 0; j < jobs; ++j) {
        if (secs[j].empty())
            continue;
        med[j] = median(secs[j]);
        const double bytes = double(pages.size(kJobs[j].mib, kJobs[j].page));
        std::printf("%-34s %10.1f %10.1f %10.1f %9.0f", jobName(kJobs[j]).c_str(), med[j] * 1e3,
                    *std::min_element(secs[j].begin(), secs[j].end()) * 1e3,
                    *std::max_element(secs[j].begin(), secs[j].end()) * 1e3, bytes / 1e6 / med[j]);
        if (!kib[j].empty())
            std::printf(" %11.2fx", median(kib[j]) * 1024 / bytes);
        std::printf("\n");
    }

    const auto at = [&](Kind kind, int mib, PageKind page = PageKind::Utf8) -> size_t {
        for (size_t j = 0; j < jobs; ++j)
            if (kJobs[j].kind == kind && kJobs[j].mib == mib && kJobs[j].page == page)
                return j;
        return jobs;
    };
    const size_t peer = at(Kind::Libxml2, kMainPage), maps = at(Kind::Maps, kMainPage),
                 large = at(Kind::Maps, kLargePage), string = at(Kind::String, kMainPage),
                 undeclared = at(Kind::Maps, kMainPage, PageKind::Undeclared),
                 shiftJis = at(Kind::Maps, kMainPage, PageKind::ShiftJis),
                 shiftJisUndeclared = at(Kind::Maps, kMainPage, PageKind::ShiftJisUndeclared),
                 shiftJisLate = at(Kind::Maps, kMainPage, PageKind::ShiftJisUndeclaredLate),
                 russian = at(Kind::Maps, kLettersPage, PageKind::Russian),
                 russianUndeclared = at(Kind::Maps, kLettersPage, PageKind::RussianUndeclared),
                 greek = at(Kind::Maps, kLettersPage, PageKind::Greek),
                 greekUndeclared = at(Kind::Maps, kLettersPage, PageKind::GreekUndeclared),
                 polish = at(Kind::Maps, kLettersPage, PageKind::Polish),
                 polishUndeclared = at(Kind::Maps, kLettersPage, PageKind::PolishUndeclared),
                 lithuanian = at(Kind::Maps, kLettersPage, PageKind::Lithuanian),
                 lithuanianUndeclared = at(Kind::Maps, kLettersPage, PageKind::LithuanianUndeclared);
    std::printf("\n");
    const auto ratio = [&](const char *what, size_t j, double aim) {
        if (med[peer] <= 0 || med[j] <= 0)
            return;
        const double r = med[peer] / med[j];
        std::printf("%s: %.2fx libxml2 (budget: at least %.1fx)%s\n", what, r, aim,
                    r >= aim ? "" : ", NOT MET");
    };
    ratio("finding the maps, 32 MiB page", maps, 3.0);
    ratio("finding the maps, 32 MiB page declaring no charset (its bytes checked as UTF-8)", undeclared, 3.0);
    ratio("string mode (renderHtml over the decoded page), 32 MiB page", string, 1.0);
    if (med[peer] > 0 && med[shiftJis] > 0)
        std::printf("finding the maps, 32 MiB Shift_JIS page (decoded block by block): %.2fx libxml2 on "
                    "the UTF-8 page (no budget)\n",
                    med[peer] / med[shiftJis]);
    // A page that declares no charset against the same page declaring it.
    const auto undeclaredRatio = [&](const char *what, size_t j, size_t declared, double most) {
        if (med[declared] <= 0 || med[j] <= 0)
            return;
        const double r = med[j] / med[declared];
        std::printf("%s: %.2fx the time of the same page declared (budget: at most %.0fx)%s\n", what, r, most,
                    r <= most ? "" : ", NOT MET");
    };
    undeclaredRatio("finding the maps, 32 MiB Shift_JIS page declaring no charset (detected, checked to read "
                    "back)",
                    shiftJisUndeclared, shiftJis, 2);
    undeclaredRatio("finding the maps, 32 MiB Shift_JIS page declaring no charset whose last pair does not read "
                    "back (read in Shift_JIS, then as bytes of no known charset)",
                    shiftJisLate, shiftJis, 3);
    undeclaredRatio("finding the maps, 64 MiB windows-1251 page declaring no charset (detected; every byte reads "
                    "back in it)",
                    russianUndeclared, russian, 2);
    undeclaredRatio("finding the maps, 64 MiB ISO-8859-7 page declaring no charset (detected, every byte checked "
                    "to read back)",
                    greekUndeclared, greek, 2);
    undeclaredRatio("finding the maps, 64 MiB ISO-8859-2 page declaring no charset (detected, its check settled "
                    "in the first block)",
                    polishUndeclared, polish, 2);
    undeclaredRatio("finding the maps, 64 MiB windows-1257 page declaring no charset (detected as ISO-8859-13, "
                    "every byte checked to read alike in windows-1257)",
                    lithuanianUndeclared, lithuanian, 2);
    if (med[maps] > 0 && med[large] > 0) {
        const double perMib = med[maps] / double(pages.size(kMainPage, PageKind::Utf8));
        const double perMibLarge = med[large] / double(pages.size(kLargePage, PageKind::Utf8));
        const double r = perMibLarge / perMib;
        std::printf("time per MiB of finding the maps, 128 MiB page / 32 MiB page: %.2f (budget: at "
                    "most 1.15)%s\n",
                    r, r <= 1.15 ? "" : ", NOT MET");
    }
    if (!kib[maps].empty()) {
        const double r = median(kib[maps]) * 1024 / double(pages.size(kMainPage, PageKind::Utf8));
        std::printf("memory for finding the maps of the 32 MiB page: %.2fx the page (budget: below "
                    "4x)%s\n",
                    r, r < 4 ? "" : ", NOT MET");
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A child: one repetition, its figures on stdout.
    if (const std::string child = option(args, "child"); !child.empty()) {
        const size_t j = std::stoul(child);
        if (j >= std::size(kJobs))
            return 2;
        const Figures f = runFresh(kJobs[j].kind, QString::fromStdString(option(args, "page")),
                                   QString::fromStdString(option(args, "warm-page")));
        if (f.seconds < 0)
            return 1;
        std::printf("%.9f %lld\n", f.seconds, static_cast<long long>(f.grownKiB));
        return 0;
    }
    Pages pages;
    if (const std::string run = option(args, "run"); !run.empty()) {
        const Job *j = jobNamed(run);
        if (!j) {
            std::fprintf(stderr, "no job %s; the jobs are:", run.c_str());
            for (const Job &k : kJobs)
                std::fprintf(stderr, " %s", jobName(k).c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
        const Figures f = runFresh(j->kind, pages.path(j->mib, j->page), pages.path(0, j->page));
        if (f.seconds < 0)
            return 1;
        std::printf("%s: %.1f ms, %.0f MB/s, memory %.2fx the page\n", run.c_str(), f.seconds * 1e3,
                    double(pages.size(j->mib, j->page)) / 1e6 / f.seconds,
                    double(f.grownKiB) * 1024 / double(pages.size(j->mib, j->page)));
        return 0;
    }
    if (flag(args, "warm")) {
        std::vector<char *> rest{argv[0]};
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--warm") != 0)
                rest.push_back(argv[i]);
        int count = int(rest.size());
        rest.push_back(nullptr);
        return runWarm(count, rest.data(), pages);
    }
    return runInterleaved(args, pages);
}
