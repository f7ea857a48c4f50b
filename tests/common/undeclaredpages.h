#pragma once
// Pages that declare no charset, of a paragraph of real text and a map, in
// the charsets whose pages are read in the charset detected from their
// bytes: what they say, the charset each is written in, the one it is read
// in, and two bytes that keep it from reading back in that charset.

#include "mapcode/pagecharset.h"
#include "platform/charset.h"

#include <QByteArray>
#include <QString>

namespace undeclaredpages {

struct Sample {
    const char *what;
    const char *label;     // the page is written in this
    const char *detected;  // the Encoding Standard's name it is read in
    const char16_t *paragraph;
    const char16_t *alt;   // the map's ALT, and the page's title
    const char16_t *link;  // the link's name, before ".html"
    const char16_t *typed; // a word of the same script typed into the map
    // Two bytes that read as a character this charset writes otherwise, or
    // as none; empty where every byte reads back in the charset the page is
    // read in: windows-1251, windows-1250, and windows-1257 (a page with a
    // byte that windows-1257 reads as none is read in ISO-8859-13, which
    // has a character for every byte).
    QByteArray astray;
};

inline const Sample kSamples[] = {
    {"Shift_JIS", "shift_jis", "Shift_JIS",
     u"\u4eac\u90fd\u306e\u91d1\u95a3\u5bfa\u306f\u3001\u5ba4\u753a\u6642\u4ee3\u306b\u8db3\u5229\u7fa9\u6e80"
     u"\u304c\u5efa\u3066\u305f\u5bfa\u3067\u3059\u3002\u6c60\u306b\u6620\u308b\u91d1\u8272\u306e\u59ff\u306f"
     u"\u3001\u56db\u5b63\u3092\u901a\u3058\u3066\u591a\u304f\u306e\u4eba\u3005\u3092\u9b45\u4e86\u3057\u3066"
     u"\u304d\u307e\u3057\u305f\u3002\u5ead\u5712\u3092\u6b69\u304f\u3068\u3001\u9759\u304b\u306a\u6642\u9593"
     u"\u304c\u6d41\u308c\u307e\u3059\u3002",
     u"\u91d1\u95a3\u5bfa", u"\u5199\u771f", u"\u5730\u56f3",
     // The NEC selection of an IBM extension: Shift_JIS writes U+7E8A as FA 5C.
     QByteArray("\xED\x40")},
    {"windows-1251", "windows-1251", "windows-1251",
     u"\u041c\u043e\u0441\u043a\u0432\u0430 \u2014 \u0441\u0442\u043e\u043b\u0438\u0446\u0430 \u0420\u043e\u0441"
     u"\u0441\u0438\u0438 \u0438 \u043a\u0440\u0443\u043f\u043d\u0435\u0439\u0448\u0438\u0439 \u0433\u043e\u0440"
     u"\u043e\u0434 \u0441\u0442\u0440\u0430\u043d\u044b. \u0417\u0434\u0435\u0441\u044c \u043d\u0430\u0445\u043e"
     u"\u0434\u044f\u0442\u0441\u044f \u041a\u0440\u0435\u043c\u043b\u044c, \u041a\u0440\u0430\u0441\u043d\u0430"
     u"\u044f \u043f\u043b\u043e\u0449\u0430\u0434\u044c \u0438 \u043c\u043d\u043e\u0436\u0435\u0441\u0442\u0432"
     u"\u043e \u043c\u0443\u0437\u0435\u0435\u0432. \u041b\u0435\u0442\u043e\u043c \u043f\u043e \u0440\u0435\u043a"
     u"\u0435 \u0445\u043e\u0434\u044f\u0442 \u043f\u0440\u043e\u0433\u0443\u043b\u043e\u0447\u043d\u044b\u0435 "
     u"\u0442\u0435\u043f\u043b\u043e\u0445\u043e\u0434\u044b.",
     u"\u041a\u0440\u0435\u043c\u043b\u044c", u"\u0444\u043e\u0442\u043e", u"\u043a\u0430\u0440\u0442\u0430",
     QByteArray()},
    {"GBK", "gbk", "GBK",
     u"\u5317\u4eac\u662f\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u7684\u9996\u90fd\uff0c\u4e5f\u662f\u5168"
     u"\u56fd\u7684\u653f\u6cbb\u548c\u6587\u5316\u4e2d\u5fc3\u3002\u6545\u5bab\u3001\u5929\u575b\u548c\u957f"
     u"\u57ce\u5438\u5f15\u7740\u6765\u81ea\u4e16\u754c\u5404\u5730\u7684\u6e38\u5ba2\u3002\u6625\u5929\u7684"
     u"\u516c\u56ed\u91cc\u5f00\u6ee1\u4e86\u9c9c\u82b1\u3002",
     u"\u6545\u5bab", u"\u7167\u7247", u"\u5730\u56fe",
     // The euro sign, which GBK writes as 80.
     QByteArray("\xA2\xE3")},
    {"EUC-KR", "euc-kr", "EUC-KR",
     u"\uc11c\uc6b8\uc740 \ub300\ud55c\ubbfc\uad6d\uc758 \uc218\ub3c4\uc774\uba70 \uac00\uc7a5 \ud070 \ub3c4"
     u"\uc2dc\uc785\ub2c8\ub2e4. \uacbd\ubcf5\uad81\uacfc \ub0a8\uc0b0\ud0c0\uc6cc\ub294 \ub9ce\uc740 \uad00"
     u"\uad11\uac1d\uc774 \ucc3e\ub294 \uba85\uc18c\uc785\ub2c8\ub2e4. \ud55c\uac15 \uacf5\uc6d0\uc5d0\uc11c"
     u"\ub294 \uc0ac\ub78c\ub4e4\uc774 \uc790\uc804\uac70\ub97c \ud0d1\ub2c8\ub2e4.",
     u"\uacbd\ubcf5\uad81", u"\uc0ac\uc9c4", u"\uc9c0\ub3c4",
     // A leading and a trailing byte that make no character.
     QByteArray("\xC9\xA1")},
    {"Big5", "big5", "Big5",
     u"\u81fa\u5317\u662f\u81fa\u7063\u7684\u9996\u90fd\uff0c\u4e5f\u662f\u653f\u6cbb\u8207\u7d93\u6fdf\u7684"
     u"\u4e2d\u5fc3\u3002\u6545\u5bae\u535a\u7269\u9662\u6536\u85cf\u4e86\u8a31\u591a\u73cd\u8cb4\u7684\u6587"
     u"\u7269\u3002\u591c\u5e02\u88e1\u6709\u5404\u5f0f\u5404\u6a23\u7684\u5c0f\u5403\uff0c\u5438\u5f15\u4e86"
     u"\u5f88\u591a\u904a\u5ba2\u3002",
     u"\u6545\u5bae", u"\u7167\u7247", u"\u5730\u5716",
     // Two code points, U+00CA U+0304, which Big5 writes otherwise.
     QByteArray("\x88\x62")},
    // Romanian, which uchardet takes for ISO-8859-16: its s and t with a
    // cedilla (0xBA, 0xFE) stand where ISO-8859-16 has them with a comma.
    {"windows-1250, Romanian", "windows-1250", "windows-1250",
     u"Bucure\u015fti este capitala \u015fi cel mai mare ora\u015f al Rom\u00e2niei. \u0162ara are o istorie "
     u"bogat\u0103, iar \u00een fiecare an mul\u0163i turi\u015fti viziteaz\u0103 Palatul Parlamentului \u015fi "
     u"str\u0103zile vechi ale ora\u015fului.",
     u"Bucure\u015fti", u"hart\u0103", u"\u0162ar\u0103", QByteArray()},
    // Lithuanian without a byte in 0x80-0x9F, which uchardet takes for
    // ISO-8859-13; typed: quotes that the two charsets write otherwise.
    {"windows-1257, Lithuanian", "windows-1257", "windows-1257",
     u"Vilnius yra Lietuvos sostin\u0117 ir did\u017eiausias \u0161alies miestas. Senamiestis \u012ftrauktas "
     u"\u012f UNESCO pasaulio paveldo s\u0105ra\u0161\u0105, \u010dia gausu ba\u017eny\u010di\u0173, "
     u"kiemeli\u0173 ir jauki\u0173 kavini\u0173.",
     u"Trak\u0173 pilis", u"\u017eem\u0117lapis", u"\u201e\u017dalgiris\u201c", QByteArray()},
};

// The text in the sample's charset.
inline QByteArray bytes(const Sample &s, const char16_t *text)
{
    return Charset::forName(QString::fromLatin1(s.label)).encode(QString::fromUtf16(text));
}

// The page before its map: a head with the ALT as title, the paragraph
// (followed by extra), the picture.
inline QByteArray before(const Sample &s, const QByteArray &extra = {})
{
    return "<html><head><title>" + bytes(s, s.alt) + "</title></head>\n<body>\n<p>" + bytes(s, s.paragraph) + extra
           + "</p>\n<img src=\"pic.png\" usemap=\"#m\">\n";
}

// The map as Save writes it, with its one rectangle at coords.
inline QByteArray map(const Sample &s, const QByteArray &coords = "50,50,250,200", const QByteArray &typed = {})
{
    return "<MAP NAME=\"m\"><AREA SHAPE=\"rect\" COORDS=\"" + coords + "\" HREF=\"" + bytes(s, s.link)
           + ".html\" ALT=\"" + bytes(s, s.alt) + typed + "\"><AREA SHAPE=\"default\" COORDS=\"0,0,400,300\" NOHREF></MAP>";
}

inline const QByteArray kAfter = "\n<p>&copy; 2024</p>\n</body></html>\n";

// The whole page.
inline QByteArray page(const Sample &s, const QByteArray &extra = {})
{
    return before(s, extra) + map(s) + kAfter;
}

// While it lives, a page that declares no charset is not detected: one
// that is not UTF-8 reads as ISO-8859-1, every byte kept, as the tests of
// declarations and of such pages take it.
class NoDetection {
public:
    NoDetection() : m_old(htmlModule::setDetector([](QByteArrayView) { return QString(); })) {}
    ~NoDetection() { htmlModule::setDetector(std::move(m_old)); }
    NoDetection(const NoDetection &) = delete;
    NoDetection &operator=(const NoDetection &) = delete;

private:
    htmlModule::Detector m_old;
};

} // namespace undeclaredpages
