#include "platform/casedict.h"
#include "platform/charset.h"
#include "platform/numbers.h"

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

TEST(Charset, UnknownNameReadsAsLatin1AndKeepsName)
{
    const Charset cs = Charset::forName("x-no-such-charset");
    EXPECT_FALSE(cs.isKnown());
    EXPECT_EQ(cs.name(), "x-no-such-charset");
    EXPECT_EQ(cs.decode(QByteArray("caf\xe9")), QString::fromUtf8("café"));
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
        {"us-ascii", QByteArray("<&#233;")},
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
