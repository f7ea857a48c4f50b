#include "platform/casedict.h"
#include "platform/charset.h"
#include "platform/numbers.h"
#include "platform/showntext.h"

#include <QSysInfo>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(CaseDict, KeysMatchWithoutCaseAndKeepFirstSpellingAndOrder)
{
    CaseDict d;
    d.setValue("HREF", "a.html");
    d.setValue("alt", "x");
    d.setValue("href", "b.html");
    EXPECT_EQ(d.count(), 2);
    EXPECT_EQ(d.keys(), QStringList({"HREF", "alt"}));
    EXPECT_EQ(d.value("Href"), "b.html");
    EXPECT_TRUE(d.remove("ALT"));
    EXPECT_FALSE(d.hasKey("alt"));
    EXPECT_EQ(d.value("missing", "fallback"), "fallback");
    d.setValueAt(0, "c.html");
    EXPECT_EQ(d.keys(), QStringList({"HREF"}));
    EXPECT_EQ(d.value("href"), "c.html");
}

TEST(Numbers, LeadingNumber)
{
    struct Case { const char *text; double value; };
    const Case cases[] = {
        {"12", 12}, {"12.5px", 12.5}, {"-3", -3}, {"+4", 4}, {".5", 0.5}, {"abc", 0},
        {"", 0}, {"-", 0}, {"7=8", 7}, {" 9", 9}, {"3.", 3}, {"1e5", 1},
        // Whole numbers are added up digit by digit up to 15 digits, longer
        // and fractional ones parsed: the same values either way.
        {"-007", -7}, {"999999999999999", 999999999999999.0}, {"1234567890123456789", 1234567890123456789.0},
        {"12.50", 12.5}, {"+120,5", 120},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(num::leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_TRUE(std::signbit(num::leadingNumber(u"-0")));
}

TEST(Numbers, TextRoundingAndSaturation)
{
    EXPECT_EQ(num::numberText(3.0), "3");
    EXPECT_EQ(num::numberText(-2.5), "-2.5");
    EXPECT_EQ(num::numberText(0.125), "0.125");
    EXPECT_EQ(num::numberText(1e20), "100000000000000000000");
    EXPECT_EQ(num::roundHalfAway(2.5), 3);
    EXPECT_EQ(num::roundHalfAway(-2.5), -3);
    EXPECT_EQ(num::roundHalfAway(2.4999), 2);
    EXPECT_EQ(num::saturate(std::nan("")), 0);
    EXPECT_EQ(num::saturate(num::leadingNumber(QString(400, u'9'))), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(num::saturate(num::leadingNumber(QStringLiteral("-") + QString(400, u'9'))), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(num::saturate(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(num::saturate(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(num::roundInt(-0.5), -1);
    EXPECT_EQ(num::addSat(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(num::mulSat(-70000, 70000), std::numeric_limits<int32_t>::min());
}

// Digit runs too long for a double read as the largest double of their sign,
// as a number of a dozen digits reads as itself: never as an infinity, and
// never written as one.
TEST(Numbers, DigitRunsBeyondADoubleReadAsTheLargest)
{
    const double largest = std::numeric_limits<double>::max();
    const QString zeros(400, u'0');
    struct Case {
        QString text;
        double value;
    };
    const Case cases[] = {
        {QString(309, u'9'), largest},
        {QString(400, u'9') + QStringLiteral(",10"), largest},
        {QStringLiteral("-") + QString(309, u'9'), -largest},
        {QStringLiteral("+18") + QString(307, u'0') + QStringLiteral(".5%"), largest},
        {QStringLiteral("1") + QString(308, u'0'), 1e308},          // still a double
        {QStringLiteral("1") + zeros, largest},                      // 10^400, one digit not a zero
        {QStringLiteral("-1") + zeros + QStringLiteral(".5"), -largest},
        {zeros + QStringLiteral("7"), 7},                            // leading zeros
        {QStringLiteral("0.") + zeros + QStringLiteral("1"), 0},     // too small: 0
        {QStringLiteral("-0.") + zeros + QStringLiteral("1"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(8).toStdString() + "... of " + std::to_string(c.text.size()));
        const double v = num::leadingNumber(c.text);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(v, c.value);
    }
    const QString largestText = num::numberText(largest);
    EXPECT_EQ(largestText.size(), 309);
    EXPECT_TRUE(largestText.startsWith(u"17976931348623157"));
    EXPECT_EQ(num::numberText(HUGE_VAL), largestText);
    EXPECT_EQ(num::numberText(-HUGE_VAL), u'-' + largestText);
    EXPECT_EQ(num::numberText(num::leadingNumber(QString(400, u'9'))), largestText);
}

// A name, path or value quoted in a window: whole up to the most it shows,
// beyond that its head and tail around "…", as many characters in all,
// with no character beyond U+FFFF cut in two.
TEST(ShownText, LongTextShowsItsHeadAndTail)
{
    EXPECT_EQ(showntext::shortened(u""), QString());
    const QString most(showntext::kMost, u'a');
    EXPECT_EQ(showntext::shortened(most), most);
    const QString longer = QString(150, u'h') + QString(5'000'000, u'm') + QString(150, u't');
    const QString shown = showntext::shortened(longer);
    EXPECT_EQ(shown.size(), showntext::kMost);
    EXPECT_EQ(shown, QString(132, u'h') + QChar(0x2026) + QString(67, u't'));
    EXPECT_EQ(showntext::shortened(u"abcdefghij", 6), QStringLiteral("abc\u2026ij"));
    // A pair of surrogates at either cut stays whole or goes whole.
    const QString face = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(showntext::shortened(QStringLiteral("abc") + face + QStringLiteral("defghi") + face, 7),
              QStringLiteral("abc\u2026") + face);
    EXPECT_EQ(showntext::shortened(QStringLiteral("abcdefgh") + face + QStringLiteral("i"), 7),
              QStringLiteral("abcd\u2026i"));
}

TEST(Charset, UnknownNameReadsAsLatin1AndKeepsName)
{
    const Charset cs = Charset::forName("x-no-such-charset");
    EXPECT_FALSE(cs.isKnown());
    EXPECT_EQ(cs.name(), "x-no-such-charset");
    EXPECT_EQ(cs.decode(QByteArray("caf\xe9")), QString::fromUtf8("café"));
}

// A charset label means what it means to browsers: the page is read, and
// written, in the charset the label stands for; a label they do not know,
// or one of a charset whose bytes are not ASCII's, declares nothing.
TEST(Charset, LabelsAreTheCharsetsBrowsersReadThemAs)
{
    const struct {
        const char *label;
        bool declares;
        QByteArray bytes;  // "" when the label declares nothing
        const char *text;  // what the bytes read as, in UTF-8
    } cases[] = {
        // Windows' wider Korean charset: 똠 and 쀍 are not in strict EUC-KR.
        {"euc-kr", true, "\x8c" "c\xb9\xe6\x97\xcd", "\xeb\x98\xa0\xeb\xb0\xa9\xec\x80\x8d"},
        {" KS_C_5601-1987\t", true, "\xb0\xa1\x8c" "c", "\xea\xb0\x80\xeb\x98\xa0"},
        // GBK as gb18030 reads it, 0x80 being the euro sign.
        {"gb2312", true, "\xe9" "F\x88\xd2\x80", "\xe9\x95\x95\xe5\xa0\x83\xe2\x82\xac"},
        {"GB_2312-80", true, "\xe9" "F", "\xe9\x95\x95"},
        {"x-gbk", true, "\xa6\xd9", "\xef\xb8\x90"},
        {"gb18030", true, "\x81\x30\x81\x30\xa2\xe3", "\xc2\x80\xe2\x82\xac"},
        {"big5", true, "\xa4\x40\xb0\x5f", "\xe4\xb8\x80\xe8\xb5\xb7"},
        // windows-1252, where the Latin-1 labels stay Latin-1.
        {"us-ascii", true, "caf\xe9\x80", "caf\xc3\xa9\xe2\x82\xac"},
        {"ANSI_X3.4-1968", true, "\x80", "\xe2\x82\xac"},
        {"x-user-defined", true, "\x80", "\xe2\x82\xac"},
        {"iso-8859-1", true, "\x80\xe9", "\xc2\x80\xc3\xa9"},
        {"latin1", true, "\x80", "\xc2\x80"},
        {"iso-8859-9", true, "\x80\xfd", "\xe2\x82\xac\xc4\xb1"},
        {"tis-620", true, "\x80\xa1", "\xe2\x82\xac\xe0\xb8\x81"},
        {"shift_jis", true, "\x87\x40\xfa\x40\xfa\x5c", "\xe2\x91\xa0\xe2\x85\xb0\xe7\xba\x8a"},
        {"logical", true, "\xe0", "\xd7\x90"},
        {"unicode-1-1-utf-8", true, "\xc3\xa9", "\xc3\xa9"},
        {"koi8-u", true, "\xa4", "\xd1\x94"},
        {"\fkoi8-r\f", true, "\xc1", "\xd0\xb0"},
        {"\f ISO-8859-16\t", true, "\xa4", "\xe2\x82\xac"},
        {"x-mac-cyrillic", true, "\x80", "\xd0\x90"},
        // Declaring nothing: names browsers do not know, charsets whose
        // bytes are not ASCII's, and the replacement encoding.
        {"utf-7", false, "", ""},
        {"cp037", false, "", ""},
        {"ibm037", false, "", ""},
        {"utf-32", false, "", ""},
        {"utf-16", false, "", ""},
        {"UTF-16LE", false, "", ""},
        {"iso-2022-kr", false, "", ""},
        {"hz-gb-2312", false, "", ""},
        {"bogus-42", false, "", ""},
        {"", false, "", ""},
        {"utf\xc4\xb1-8", false, "", ""},  // a dotless i is not an i
    };
    for (const auto &c : cases) {
        const QString label = QString::fromUtf8(c.label);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Charset::declaresPageCharset(label), c.declares);
        if (c.bytes.isEmpty())
            continue;
        const Charset cs = Charset::forName(label);
        ASSERT_TRUE(cs.isKnown());
        EXPECT_EQ(cs.name(), label);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(cs.decode(c.bytes), text);
        EXPECT_EQ(cs.encode(text), c.bytes);
    }
    // GBK writes the euro sign in one byte, gb18030 in two; GBK reads what
    // gb18030 writes in four bytes, but writes no such sequence other than
    // those of U+0080 to U+009F, which no reference names.
    EXPECT_EQ(Charset::forName("gbk").encode(QString::fromUtf8("\xe2\x82\xac\xe9\x95\x95")),
              QByteArray("\x80\xe9" "F"));
    EXPECT_EQ(Charset::forName("gb18030").decode("\x80"), QString::fromUtf8("\xe2\x82\xac"));
    EXPECT_EQ(Charset::forName("gb18030").encode(QString::fromUtf8("\xe2\x82\xac")), QByteArray("\xa2\xe3"));
    EXPECT_EQ(Charset::forName("x-gbk").decode("\x81\x30\x81\x30"), QString::fromUtf8("\xc2\x80"));
    EXPECT_EQ(Charset::forName("x-gbk").encode(QString::fromUtf8("\xc2\x80")), QByteArray("\x81\x30\x81\x30"));
    EXPECT_EQ(Charset::forName("x-gbk").encode(QString::fromUtf8("\xc3\xa4")), QByteArray("&#228;"));
    // Big5 reads the Hong Kong extensions, but writes none below leading
    // byte 0xA1.
    EXPECT_EQ(Charset::forName("big5").decode("\x87\x40"), QString::fromUtf8("\xe4\x8f\xb0"));
    EXPECT_EQ(Charset::forName("big5").encode(QString::fromUtf8("\xe4\x8f\xb0")), QByteArray("&#17392;"));
    // Names of charsets outside the table are still ICU's.
    EXPECT_TRUE(Charset::forName("UTF-32BE").isKnown());
    EXPECT_TRUE(Charset::forName("utf-16").isUtf16Or32());
}

// UTF-16 is a charset browsers know by its labels; UTF-32 is not, nor is
// the replacement encoding's label a UTF-16 one.
TEST(Charset, Utf16LabelsAreKnownAsSuch)
{
    for (const char *label : {"utf-16", "UTF-16LE", " utf-16be\f", "unicode", "ucs-2", "csunicode",
                              "iso-10646-ucs-2", "unicodefffe"})
        EXPECT_TRUE(Charset::namesUtf16(QString::fromLatin1(label))) << label;
    for (const char *label : {"utf-32", "UTF-32LE", "ucs-4", "utf-8", "iso-2022-kr", "utf-16x", ""})
        EXPECT_FALSE(Charset::namesUtf16(QString::fromLatin1(label))) << label;
}

TEST(Charset, SameCharsetComparesWhatNamesStandFor)
{
    EXPECT_TRUE(Charset::sameCharset("utf8", "UTF-8"));
    EXPECT_TRUE(Charset::sameCharset("euc-kr", "windows-949"));
    EXPECT_TRUE(Charset::sameCharset("us-ascii", "cp1252"));
    EXPECT_FALSE(Charset::sameCharset("us-ascii", "iso-8859-1"));
    EXPECT_FALSE(Charset::sameCharset("gbk", "gb18030"));
    EXPECT_TRUE(Charset::sameCharset("x-no-such", "X-NO-SUCH"));
    EXPECT_FALSE(Charset::sameCharset("x-no-such", "iso-8859-1"));
}

// The check of an undeclared page: which bytes are UTF-8, block by block.
TEST(Charset, Utf8CheckFindsTheFirstSequenceThatIsNotUtf8)
{
    const struct {
        const char *what;
        std::vector<QByteArray> blocks;
        int faultBlock;      // -1: no fault, blocks.size(): at the end
        qsizetype goodBytes; // of the block at fault, before the sequence at fault
        bool nonAscii;
    } cases[] = {
        {"ASCII", {"plain text, longer than eight bytes"}, -1, 0, false},
        {"nothing", {}, -1, 0, false},
        {"every length", {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"}, -1, 0, true},
        {"split across blocks", {"ab\xf0\x9f", "\x98", "\x80" "cd"}, -1, 0, true},
        {"Latin-1", {"0123456789caf\xe9 au lait"}, 0, 13, true},
        {"a lone continuation byte", {"ab\x80"}, 0, 2, true},
        {"overlong two bytes", {"\xc0\xaf"}, 0, 0, true},
        {"overlong three bytes", {"x\xe0\x9f\xbf"}, 0, 1, true},
        {"overlong four bytes", {"\xf0\x8f\xbf\xbf"}, 0, 0, true},
        {"a surrogate", {"\xed\xa0\x80"}, 0, 0, true},
        {"beyond U+10FFFF", {"\xf4\x90\x80\x80"}, 0, 0, true},
        {"no such lead byte", {"\xf5\x80\x80\x80"}, 0, 0, true},
        {"cut by ASCII", {"\xe2\x82" "a"}, 0, 0, true},
        {"at fault in the next block, begun in this one", {"abc\xe2\x82", "a"}, 1, 0, true},
        {"unfinished at the end", {"abc\xe2\x82"}, 1, 0, true},
        {"a fault past an ASCII run", {QByteArray(100, 'a') + "\xff"}, 0, 100, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Charset::Utf8Check check;
        int fault = -1;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const qsizetype good = check.feed(c.blocks[i].constData(), c.blocks[i].size());
            if (good < c.blocks[i].size() && fault < 0) {
                fault = int(i);
                EXPECT_EQ(good, c.goodBytes);
            }
        }
        if (!check.finish() && fault < 0)
            fault = int(c.blocks.size());
        EXPECT_EQ(fault, c.faultBlock);
        EXPECT_EQ(check.valid(), c.faultBlock < 0);
        EXPECT_EQ(check.sawNonAscii(), c.nonAscii);
    }
}

TEST(Charset, Utf16And32AreToldApartByWhatTheyAreNotByName)
{
    for (const char *n : {"utf-16", "UTF-16LE", "utf-16be", "UTF-32", "utf-32le", "UTF-32BE",
                          "ucs-2", "iso-10646-ucs-2", "ucs-4", "UnicodeLittle"})
        EXPECT_TRUE(Charset::forName(n).isUtf16Or32()) << n;
    for (const char *n : {"utf-8", "UTF8", "iso-8859-1", "windows-1252", "shift_jis", "utf-7",
                          "x-utf-16-no-such", ""})
        EXPECT_FALSE(Charset::forName(n).isUtf16Or32()) << n;
}

TEST(Charset, ByteOrderMarksNameTheirCharsetWithItsByteOrder)
{
    const struct {
        QByteArray head;
        const char *charset;  // "" for none
        int minCharBytes;
    } cases[] = {
        {QByteArray("\xef\xbb\xbf<html>"), "UTF-8", 1},
        {QByteArray("\xff\xfe<\0", 4), "UTF-16LE", 2},
        {QByteArray("\xfe\xff\0<", 4), "UTF-16BE", 2},
        // The UTF-32LE mark begins with the UTF-16LE one and wins.
        {QByteArray("\xff\xfe\0\0", 4), "UTF-32LE", 4},
        {QByteArray("\0\0\xfe\xff", 4), "UTF-32BE", 4},
        {QByteArray("\xff\xfe", 2), "UTF-16LE", 2},
        {QByteArray("\xef\xbb"), "", 0},
        {QByteArray("\0\0\xfe", 3), "", 0},
        {QByteArray("<html>"), "", 0},
        {QByteArray(), "", 0},
    };
    for (const auto &c : cases) {
        const QString name = Charset::fromByteOrderMark(c.head);
        EXPECT_EQ(name, QString::fromLatin1(c.charset)) << c.head.toHex().constData();
        if (name.isEmpty())
            continue;
        const Charset cs = Charset::forName(name);
        EXPECT_TRUE(cs.isKnown());
        EXPECT_EQ(cs.minCharBytes(), c.minCharBytes) << c.charset;
        // Text encoded in it carries no mark: it can go inside a page.
        EXPECT_EQ(cs.encode(QStringLiteral("<")).size(), c.minCharBytes) << c.charset;
    }
    for (const char *n : {"iso-8859-1", "windows-1252", "shift_jis", "x-no-such"})
        EXPECT_EQ(Charset::forName(n).minCharBytes(), 1) << n;
}

TEST(Charset, EncodeWritesMissingCharactersAsReferences)
{
    const Charset latin1 = Charset::latin1();
    EXPECT_EQ(latin1.encode(QString::fromUtf8("é€")), QByteArray("\xe9&#8364;"));
    EXPECT_FALSE(latin1.canEncode(QString::fromUtf8("€")));
    EXPECT_TRUE(Charset::forName("windows-1252").canEncode(QString::fromUtf8("€")));
    // A character outside the BMP is one reference, not two.
    EXPECT_EQ(latin1.encode(QString::fromUtf8("😀")), QByteArray("&#128512;"));
}

TEST(Charset, AFileInUtf16Or32StartsWithOneMarkInTheOrderOfItsText)
{
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const struct {
        const char *name;
        QByteArray file;  // of "<é"
    } cases[] = {
        {"UTF-16LE", QByteArray("\xff\xfe<\0\xe9\0", 6)},
        {"utf-16be", QByteArray("\xfe\xff\0<\0\xe9", 6)},
        {"UTF-32LE", QByteArray("\xff\xfe\0\0<\0\0\0\xe9\0\0\0", 12)},
        {"UTF-32BE", QByteArray("\0\0\xfe\xff\0\0\0<\0\0\0\xe9", 12)},
        // These write a mark of their own, in the machine's byte order.
        {"utf-16", little ? QByteArray("\xff\xfe<\0\xe9\0", 6) : QByteArray("\xfe\xff\0<\0\xe9", 6)},
        {"unicode", little ? QByteArray("\xff\xfe<\0\xe9\0", 6) : QByteArray("\xfe\xff\0<\0\xe9", 6)},
        {"UTF-32", little ? QByteArray("\xff\xfe\0\0<\0\0\0\xe9\0\0\0", 12)
                          : QByteArray("\0\0\xfe\xff\0\0\0<\0\0\0\xe9", 12)},
        {"x-utf-16le-bom", QByteArray("\xff\xfe<\0\xe9\0", 6)},
        // No mark in any other charset.
        {"utf-8", QByteArray("<\xc3\xa9")},
        {"iso-8859-1", QByteArray("<\xe9")},
        // us-ascii is windows-1252, as browsers read it.
        {"us-ascii", QByteArray("<\xe9")},
        {"koi8-r", QByteArray("<&#233;")},
        {"x-no-such-charset", QByteArray("<\xe9")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Charset::forName(c.name).encodeFile(QString::fromUtf8("<é")).toHex(' '), c.file.toHex(' '))
            << c.name;
}

TEST(Charset, DecoderReportsByteOffsetsAcrossBlocks)
{
    const QByteArray bytes = QString::fromUtf8("aé€b").toUtf8(); // 1 + 2 + 3 + 1 bytes
    Charset::Decoder dec(Charset::utf8());
    QString out;
    std::vector<qint64> offsets;
    // Split inside the euro sign.
    dec.decode(bytes.constData(), 4, 0, false, out, &offsets);
    dec.decode(bytes.constData() + 4, bytes.size() - 4, 4, true, out, &offsets);
    EXPECT_EQ(out, QString::fromUtf8("aé€b"));
    EXPECT_EQ(offsets, (std::vector<qint64>{0, 1, 3, 6}));

    // A malformed byte after a character split between blocks.
    {
        const QByteArray b = QByteArray("a\xe2\x82\xac" "b\xff" "c");
        Charset::Decoder d(Charset::utf8());
        QString text;
        std::vector<qint64> offs;
        d.decode(b.constData(), 2, 0, false, text, &offs);
        d.decode(b.constData() + 2, b.size() - 2, 2, true, text, &offs);
        EXPECT_EQ(text, QString::fromUtf8("a€b") + QChar(0xFFFD) + u'c');
        EXPECT_EQ(offs, (std::vector<qint64>{0, 1, 4, 5, 6}));
    }

    // Multi-byte charsets whose converter reports held-over characters apart.
    struct Case { const char *charset; QByteArray bytes; int split; std::vector<qint64> want; };
    const Case cases[] = {
        {"shift_jis", QByteArray("a\x82\xa0\x82\xa2" "b"), 2, {0, 1, 3, 5}},
        {"euc-jp", QByteArray("a\xa4\xa2\xa4\xa4" "b"), 2, {0, 1, 3, 5}},
        {"gb18030", QByteArray("a\x81\x30\x81\x30" "b"), 3, {0, 1, 5}},
    };
    for (const auto &c : cases) {
        Charset::Decoder d(Charset::forName(c.charset));
        QString text;
        std::vector<qint64> offs;
        d.decode(c.bytes.constData(), c.split, 0, false, text, &offs);
        d.decode(c.bytes.constData() + c.split, c.bytes.size() - c.split, c.split, true, text, &offs);
        EXPECT_EQ(offs, c.want) << c.charset;
    }
}

TEST(Charset, ByteTablesAgreeWithDecoding)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    struct Case { const char *charset; bool utf8; bool singleByte; };
    const Case cases[] = {
        {"utf-8", true, false},        {"iso-8859-1", false, true}, {"windows-1252", false, true},
        {"koi8-r", false, true},       {"us-ascii", false, true},   {"ibm-037", false, true},
        {"x-no-such-charset", false, true}, {"shift_jis", false, false}, {"utf-16le", false, false},
    };
    for (const auto &c : cases) {
        const Charset cs = Charset::forName(c.charset);
        EXPECT_EQ(cs.isUtf8(), c.utf8) << c.charset;
        char16_t table[256] = {};
        ASSERT_EQ(cs.singleByteTable(table), c.singleByte) << c.charset;
        if (c.singleByte) {
            EXPECT_EQ(QString::fromUtf16(table, 256), cs.decode(all)) << c.charset;
        }
    }
}
