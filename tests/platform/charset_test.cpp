// The encodings of the Encoding Standard as browsers read and write them:
// every entry of every index (the project's copy of the Standard's files,
// read here on their own), the label table against the Standard's, the
// bytes that are no character, what the encoders write for what they lack,
// and decoding that carries its state across blocks.

#include "platform/charset.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QString kData = QStringLiteral(ZENTAR_ENCODING_DATA);

// An index file: its pointers and their code points.
std::map<int, char32_t> readIndex(const QString &name)
{
    std::map<int, char32_t> index;
    QFile f(kData + "/index-" + name + ".txt");
    if (!f.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no index " << name.toStdString();
        return index;
    }
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        index[fields[0].trimmed().toInt()] = char32_t(fields[1].mid(2).toUInt(nullptr, 16));
    }
    return index;
}

// The first pointer of each code point, or the last.
std::map<char32_t, int> pointersOf(const std::map<int, char32_t> &index, bool last = false)
{
    std::map<char32_t, int> pointers;
    for (const auto &[p, c] : index) {
        if (last || !pointers.count(c))
            pointers[c] = p;
    }
    return pointers;
}

QString text(char32_t c)
{
    if (c <= 0xFFFF)
        return QString(QChar(char16_t(c)));
    const QChar pair[2] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(pair, 2);
}

QByteArray reference(char32_t c)
{
    return "&#" + QByteArray::number(uint(c)) + ';';
}

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(char(v));
    return out;
}

std::string units(const QString &s)
{
    std::string out;
    for (const QChar c : s)
        out += QString::asprintf("%04X ", c.unicode()).toStdString();
    return out;
}

// Counts the differences of a loop over thousands of entries and shows
// only the first few.
class Differences {
public:
    explicit Differences(std::string what) : m_what(std::move(what)) {}
    ~Differences() { EXPECT_EQ(m_count, 0) << m_what << ": differences in all"; }
    void decoded(const QString &got, const QString &want, const QByteArray &from)
    {
        if (got != want && ++m_count <= 5)
            ADD_FAILURE() << m_what << ": " << from.toHex(' ').toStdString() << " reads as " << units(got)
                          << "instead of " << units(want);
    }
    void encoded(const QByteArray &got, const QByteArray &want, char32_t from)
    {
        if (got != want && ++m_count <= 5)
            ADD_FAILURE() << m_what << ": U+" << QString::number(uint(from), 16).toStdString() << " is written "
                          << got.toHex(' ').toStdString() << " instead of " << want.toHex(' ').toStdString();
    }

private:
    std::string m_what;
    int m_count = 0;
};

// The encoders write these code points their own way before they look in
// an index; the table of cases below has them.
bool writtenOnItsOwn(char32_t c)
{
    return c == 0x80 || (c >= 0xFF61 && c <= 0xFF9F);
}

} // namespace

// Each byte of a single-byte encoding reads as its index says (U+FFFD where
// it has nothing), the table the scanner reads bytes by is the same, and
// each code point is written as the first byte the index gives it.
TEST(Encodings, SingleByteIndexesReadAndWriteEveryByte)
{
    const QSet<QString> multiByte = {"big5", "euc-kr", "gb18030", "gb18030-ranges", "jis0208", "jis0212",
                                     "iso-2022-jp-katakana"};
    int indexes = 0;
    for (QString file : QDir(kData).entryList({QStringLiteral("index-*.txt")})) {
        const QString name = file.mid(6).chopped(4);
        if (multiByte.contains(name))
            continue;
        ++indexes;
        // The index's name is one of its encoding's labels.
        const Charset cs = Charset::forName(name);
        ASSERT_TRUE(cs.isKnown()) << name.toStdString();
        const auto index = readIndex(name);
        const auto pointers = pointersOf(index);
        char16_t table[256];
        ASSERT_TRUE(cs.singleByteTable(table)) << name.toStdString();
        Differences d(name.toStdString());
        QByteArray all;
        QString allText;
        for (int b = 0; b < 256; ++b) {
            const auto it = index.find(b - 0x80);
            const char32_t want = b < 0x80 ? char32_t(b) : it != index.end() ? it->second : 0xFFFD;
            const QByteArray one(1, char(b));
            d.decoded(cs.decode(one), text(want), one);
            d.decoded(QString(QChar(table[b])), text(want), one);
            if (b >= 0x80 && it != index.end())
                d.encoded(cs.encode(text(want)), QByteArray(1, char(pointers.at(want) + 0x80)), want);
            all += one;
            allText += text(want);
        }
        d.decoded(cs.decode(all), allText, "all bytes");
    }
    EXPECT_EQ(indexes, 27);
}

// Every pointer of every multi-byte index, as the bytes each encoding
// writes it in, reads as the index's code point; and each code point is
// written as the encoder writes it: GBK in four bytes only U+0080 to
// U+009F, Big5 never below leading byte 0xA1 and with the last pointer of
// six code points, Shift_JIS past the NEC selection of the IBM extensions,
// EUC-JP and ISO-2022-JP never in JIS X 0212, ISO-2022-JP half-width
// katakana under ESC ( I; anything else as "&#N;".
TEST(Encodings, MultiByteIndexesReadAndWriteEveryPointer)
{
    const Charset gbk = Charset::forName("gbk"), gb18030 = Charset::forName("gb18030");
    const Charset big5 = Charset::forName("big5"), eucJp = Charset::forName("euc-jp");
    const Charset iso2022Jp = Charset::forName("iso-2022-jp"), shiftJis = Charset::forName("shift_jis");
    const Charset eucKr = Charset::forName("euc-kr");

    {
        const auto index = readIndex("gb18030");
        const auto pointers = pointersOf(index);
        const auto gbBytes = [](int p) {
            const int trail = p % 190;
            return bytes({p / 190 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x41)});
        };
        Differences d("gb18030 and GBK, two bytes");
        for (const auto &[p, c] : index) {
            d.decoded(gbk.decode(gbBytes(p)), text(c), gbBytes(p));
            d.decoded(gb18030.decode(gbBytes(p)), text(c), gbBytes(p));
            d.encoded(gbk.encode(text(c)), c == 0x20AC ? QByteArray("\x80") : gbBytes(pointers.at(c)), c);
            d.encoded(gb18030.encode(text(c)), gbBytes(pointers.at(c)), c);
        }
    }
    {
        // The four-byte ranges: each pointer of the BMP's, and a sample of
        // those beyond it.
        const auto ranges = readIndex("gb18030-ranges");
        const auto twoBytes = readIndex("gb18030");
        std::set<char32_t> inTwoBytes;
        for (const auto &e : twoBytes)
            inTwoBytes.insert(e.second);
        const auto fourBytes = [](int p) {
            return bytes({p / 12600 + 0x81, p / 1260 % 10 + 0x30, p / 10 % 126 + 0x81, p % 10 + 0x30});
        };
        Differences d("gb18030, four bytes");
        std::vector<int> sample;
        for (int p = 0; p <= 39419; ++p)
            sample.push_back(p);
        for (int p = 189000; p <= 1237575; p += 997)
            sample.push_back(p);
        sample.push_back(1237575);
        for (const int p : sample) {
            auto it = ranges.upper_bound(p);
            --it;
            const char32_t c = p == 7457 ? 0xE7C7 : it->second + char32_t(p - it->first);
            d.decoded(gb18030.decode(fourBytes(p)), text(c), fourBytes(p));
            d.decoded(gbk.decode(fourBytes(p)), text(c), fourBytes(p));
            if (inTwoBytes.count(c) || c == 0xE5E5 || (c >= 0xE78D && c <= 0xE864))
                continue;  // written in two bytes, or in the table of cases
            d.encoded(gb18030.encode(text(c)), fourBytes(p), c);
            d.encoded(gbk.encode(text(c)), c >= 0x80 && c <= 0x9F ? fourBytes(p) : reference(c), c);
        }
        // Beyond the ranges: no character.
        for (const int p : {39420, 188999, 1237576}) {
            d.decoded(gb18030.decode(fourBytes(p)), QString(QChar(0xFFFD)), fourBytes(p));
        }
    }
    {
        const auto index = readIndex("big5");
        std::map<int, char32_t> written;
        for (const auto &[p, c] : index) {
            if (p >= (0xA1 - 0x81) * 157)
                written[p] = c;
        }
        const auto first = pointersOf(written), last = pointersOf(written, true);
        const auto big5Bytes = [](int p) {
            const int trail = p % 157;
            return bytes({p / 157 + 0x81, trail + (trail < 0x3F ? 0x40 : 0x62)});
        };
        Differences d("Big5");
        for (const auto &[p, c] : index) {
            d.decoded(big5.decode(big5Bytes(p)), text(c), big5Bytes(p));
            QByteArray want = reference(c);
            if (first.count(c)) {
                const bool takesLast = c == 0x2550 || c == 0x255E || c == 0x2561 || c == 0x256A || c == 0x5341
                                       || c == 0x5345;
                want = big5Bytes(takesLast ? last.at(c) : first.at(c));
            }
            d.encoded(big5.encode(text(c)), want, c);
        }
    }
    {
        const auto index = readIndex("jis0208");
        const auto first = pointersOf(index);
        std::map<int, char32_t> shiftJisIndex = index;
        for (int p = 8272; p <= 8835; ++p)
            shiftJisIndex.erase(p);
        const auto shiftJisFirst = pointersOf(shiftJisIndex);
        const auto sjisBytes = [](int p) {
            const int lead = p / 188, trail = p % 188;
            return bytes({lead + (lead < 0x1F ? 0x81 : 0xC1), trail + (trail < 0x3F ? 0x40 : 0x41)});
        };
        const auto eucBytes = [](int p) { return bytes({p / 94 + 0xA1, p % 94 + 0xA1}); };
        const auto isoBytes = [](int p) { return bytes({0x1B, '$', 'B', p / 94 + 0x21, p % 94 + 0x21}); };
        Differences d("JIS X 0208");
        for (const auto &[p, c] : index) {
            d.decoded(shiftJis.decode(sjisBytes(p)), text(c), sjisBytes(p));
            if (p < 94 * 94) {
                d.decoded(eucJp.decode(eucBytes(p)), text(c), eucBytes(p));
                d.decoded(iso2022Jp.decode(isoBytes(p)), text(c), isoBytes(p));
            }
            if (writtenOnItsOwn(c))
                continue;
            d.encoded(shiftJis.encode(text(c)),
                      shiftJisFirst.count(c) ? sjisBytes(shiftJisFirst.at(c)) : reference(c), c);
            d.encoded(eucJp.encode(text(c)), eucBytes(first.at(c)), c);
            d.encoded(iso2022Jp.encode(text(c)), isoBytes(first.at(c)) + "\x1B(B", c);
        }
        // Shift_JIS's end-user-defined characters: private use, and written
        // as references.
        for (int p = 8836; p <= 10715; ++p) {
            const char32_t c = 0xE000 + char32_t(p - 8836);
            d.decoded(shiftJis.decode(sjisBytes(p)), text(c), sjisBytes(p));
            d.encoded(shiftJis.encode(text(c)), reference(c), c);
        }
        // Half-width katakana, which ISO-2022-JP writes as they are.
        for (char32_t c = 0xFF61; c <= 0xFF9F; ++c)
            d.encoded(iso2022Jp.encode(text(c)), bytes({0x1B, '(', 'I', int(c - 0xFF61 + 0x21), 0x1B, '(', 'B'}), c);
    }
    {
        const auto index = readIndex("jis0212");
        const auto jis0208 = pointersOf(readIndex("jis0208"));
        Differences d("JIS X 0212");
        for (const auto &[p, c] : index) {
            const QByteArray b = bytes({0x8F, p / 94 + 0xA1, p % 94 + 0xA1});
            d.decoded(eucJp.decode(b), text(c), b);
            if (writtenOnItsOwn(c))
                continue;
            const auto it = jis0208.find(c);
            d.encoded(eucJp.encode(text(c)),
                      it != jis0208.end() ? bytes({it->second / 94 + 0xA1, it->second % 94 + 0xA1}) : reference(c),
                      c);
        }
    }
    {
        const auto index = readIndex("euc-kr");
        const auto first = pointersOf(index);
        const auto krBytes = [](int p) { return bytes({p / 190 + 0x81, p % 190 + 0x41}); };
        Differences d("EUC-KR");
        for (const auto &[p, c] : index) {
            d.decoded(eucKr.decode(krBytes(p)), text(c), krBytes(p));
            d.encoded(eucKr.encode(text(c)), krBytes(first.at(c)), c);
        }
    }
}

// Every label of the Standard's table stands for the Standard's encoding,
// in any letter case and with blanks around it; the few this program
// reads otherwise are the ones it must: the iso-8859-1 labels keep every
// byte, x-user-defined declares windows-1252 in a page, and the labels
// of UTF-16 and of the replacement encoding declare nothing.
TEST(Encodings, TheLabelTableIsTheStandards)
{
    QFile f(kData + "/encodings.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonArray groups = QJsonDocument::fromJson(f.readAll()).array();
    const QSet<QString> latin1 = {"cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1",
                                  "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1"};
    int labels = 0;
    for (const QJsonValue &g : groups) {
        for (const QJsonValue &e : g.toObject().value("encodings").toArray()) {
            const QString name = e.toObject().value("name").toString();
            for (const QJsonValue &l : e.toObject().value("labels").toArray()) {
                const QString label = l.toString();
                ++labels;
                SCOPED_TRACE(label.toStdString());
                QString want = name;
                bool declares = true;
                if (latin1.contains(label))
                    want = QStringLiteral("ISO-8859-1");
                else if (name == u"x-user-defined")
                    want = QStringLiteral("windows-1252");
                else if (name == u"ISO-8859-8-I")
                    want = QStringLiteral("ISO-8859-8");
                else if (name == u"replacement" || name.startsWith(u"UTF-16"))
                    declares = false;
                for (const QString &spelled : {label, "\f\t " + label.toUpper() + "\n\r"}) {
                    EXPECT_EQ(Charset::declaresPageCharset(spelled), declares);
                    // ICU's, by the label itself.
                    const bool icus = name == u"replacement"
                                      || (name == u"UTF-16LE" && label != u"utf-16le" && label != u"unicodefeff");
                    if (icus)
                        continue;
                    const Charset cs = Charset::forName(spelled);
                    EXPECT_TRUE(cs.isKnown());
                    EXPECT_EQ(cs.canonicalName(), want);
                    EXPECT_TRUE(Charset::sameCharset(spelled, want));
                }
            }
        }
    }
    EXPECT_EQ(labels, 228);
}

// Bytes that are no character read as browsers read them: one U+FFFD for
// each bad sequence, at the offset where it starts; an ASCII byte after a
// bad leading byte read again as itself, never swallowed; a leading byte
// at the end of the text one U+FFFD. The same bytes fed in blocks cut
// anywhere, or one byte at a time, read the same, offsets and all.
TEST(Encodings, BadBytesReadAsBrowsersReadThem)
{
    const QString r = QString(QChar(0xFFFD));
    const struct {
        const char *label;
        QByteArray bytes;
        QString text;
        std::vector<qint64> offsets;
    } cases[] = {
        // An ASCII byte after a bad leading byte.
        {"euc-kr", "a\xC7" "b", "a" + r + "b", {0, 1, 2}},
        {"euc-kr", "\xC7z", r + "z", {0, 1}},
        {"euc-kr", "\x81_t", r + "_t", {0, 1, 2}},
        {"euc-kr", "\x81\xFF", r, {0}},  // not ASCII: both bytes are the U+FFFD
        {"shift_jis", "\x82" "A", r + "A", {0, 1}},
        {"big5", "\x85@", r + "@", {0, 1}},
        {"big5", "\x81\"", r + "\"", {0, 1}},
        {"gbk", "\x81\x7F", r + "\x7F", {0, 1}},
        {"euc-jp", "\x8E\"", r + "\"", {0, 1}},
        {"euc-jp", "\x8F\xA1" "b", r + "b", {0, 2}},
        {"euc-jp", "\x8E\xE0", r, {0}},
        // A leading byte at the end.
        {"euc-kr", "a\xB0", "a" + r, {0, 1}},
        {"shift_jis", "\x82", r, {0}},
        {"big5", "\xA4", r, {0}},
        {"gbk", "\x81", r, {0}},
        {"euc-jp", "\x8E", r, {0}},
        {"euc-jp", "\x8F\xA2", r, {0}},
        {"gb18030", "\x81\x30", r, {0}},
        {"gb18030", "\x81\x30\x81", r, {0}},
        {"utf-16le", QByteArray("a\0b", 3), "a" + r, {0, 2}},
        {"utf-16be", "\xD8\x3D", r, {0}},
        // gb18030's four bytes: the bytes after the first read again.
        {"gb18030", "\x81\x30\x81 ", r + "0" + r + " ", {0, 1, 2, 3}},
        {"gb18030", "\x81\x30 ", r + "0 ", {0, 1, 2}},
        {"gb18030", "\x84\x31\xA4\x39\x84\x31\xA5\x30", QString(QChar(0xFFFF)) + r, {0, 4}},
        {"gb18030", "\x90\x30\x81\x30\xE3\x32\x9A\x35\xE3\x32\x9A\x36",
         QString::fromUcs4(U"\U00010000\U0010FFFF\uFFFD"), {0, 0, 4, 4, 8}},
        {"gb18030", "\x81\x35\xF4\x37\xA3\xA0\x80", QString::fromUtf16(u"\uE7C7\u3000\u20AC"), {0, 4, 6}},
        {"gbk", "\xA6\xD9\xFE\x59", QString::fromUtf16(u"\uFE10\u9FB4"), {0, 2}},
        // Bytes that read as themselves, or as a character of their own.
        {"shift_jis", "\x80\xA1\xDF\xA0", QString::fromUtf16(u"\u0080\uFF61\uFF9F\uFFFD"), {0, 1, 2, 3}},
        {"shift_jis", "\xF0\x40\xF9\xFC", QString::fromUtf16(u"\uE000\uE757"), {0, 2}},
        {"big5", "\x80\xFF" "a", r + r + "a", {0, 1, 2}},
        {"big5", "\x88\x62\x88\xA5" "b", QString::fromUtf16(u"\u00CA\u0304\u00EA\u030C") + "b", {0, 0, 2, 2, 4}},
        {"big5", "\x87\xA4\x8F\xFE\x87\x40", QString::fromUtf16(u"\u9F97\u8D77\u43F0"), {0, 2, 4}},
        {"euc-kr", "\x80\xFF", r + r, {0, 1}},
        {"euc-jp", "\x8E\xA1\x8F\xB0\xA1\xA4\xA2", QString::fromUtf16(u"\uFF61\u4E02\u3042"), {0, 2, 5}},
        {"windows-1255", "\xCA\xD9", QString::fromUtf16(u"\u05BA\uFFFD"), {0, 1}},
        {"koi8-u", "\xAE\xBE", QString::fromUtf16(u"\u045E\u040E"), {0, 1}},
        {"iso-8859-16", "\xA4\xFF", QString::fromUtf16(u"\u20AC\u00FF"), {0, 1}},
        // Each trailing byte's range: the bytes just outside it (an ASCII one
        // read again, any other taken with the leading byte), and the top of
        // each range.
        {"euc-kr", "\xB1@x", r + "@x", {0, 1, 2}},
        {"euc-kr", "\xB0\xFE\xB0\xFF" "x\xFF\xA1", QString::fromUtf16(u"\uAD06") + r + "x" + r + r, {0, 2, 4, 5, 6}},
        {"big5", "\xA4\xA0x", r + "x", {0, 2}},
        {"big5", "\xA5?\xA4\x7F\xA4\xFF", r + "?" + r + "\x7F" + r, {0, 1, 2, 3, 4}},
        {"big5", "\xA4\x7E\xA4\xA1\xA4\xFE\xFE\xFE", QString::fromUtf16(u"\u624D\u4E11\u4E19\u79D4"), {0, 2, 4, 6}},
        {"gbk", "\x82?\x81\xFF" "a", r + "?" + r + "a", {0, 1, 2, 4}},
        {"gbk", "\x81\x7E\x81\xFE\xFE\xFE", QString::fromUtf16(u"\u4E8A\u4FA2\uE4C5"), {0, 2, 4}},
        {"gb18030", "\x81/", r + "/", {0, 1}},
        {"gb18030", "\x81:\x81\x30", r + ":" + r, {0, 1, 2}},
        {"gb18030", "\x81\x30\x80\x30\x81\x30\xFF\x30", r + QString::fromUtf16(u"0\u20AC0") + r + "0" + r + "0",
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"gb18030", "\x81\x30\x81/\x81\x30\x81:", r + "0" + r + "/" + r + "0" + r + ":", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"gb18030", "\x81\x30\xFE\x39\x81\x39\xFE\x39", QString::fromUtf16(u"\u0609\u34A2"), {0, 4}},
        {"euc-jp", "\xB1\xA0\xB0\xFF\x8E\xA0\x8F\xA0\x8F\xB0\xFF", r + r + r + r + r, {0, 2, 4, 6, 8}},
        {"euc-jp", "\xB0\xFE\x8E\xDF\x8F\xB0\xFE", QString::fromUtf16(u"\u852D\uFF9F\u4F84"), {0, 2, 4}},
        {"shift_jis", "\x89?\x89\x7F\x88\xFD\xFD\xA1", r + "?" + r + "\x7F" + r + r + QString::fromUtf16(u"\uFF61"),
         {0, 1, 2, 3, 4, 6, 7}},
        {"shift_jis", "\x9F\x40\x9F\xFC\xE0\x40\xFC\x4B", QString::fromUtf16(u"\u6A97\u6ECC\u6F3E\u9ED1"),
         {0, 2, 4, 6}},
        {"iso-2022-jp", "\x1B(I!_ `", QString::fromUtf16(u"\uFF61\uFF9F") + r + r, {3, 4, 5, 6}},
        {"iso-2022-jp", "\x1B$Bt&0\x7F\x7F 0 ", QString::fromUtf16(u"\u7199") + r + r + r + r, {3, 5, 7, 8, 9}},
        {"utf-16be", QByteArray("\xDB\xFF\xDF\xFF\xD8\x00\xE0\x00", 8),
         QString::fromUcs4(U"\U0010FFFF") + r + QString::fromUtf16(u"\uE000"), {0, 0, 4, 6}},
        // UTF-16: lone surrogates.
        {"utf-16be", QByteArray("\xD8\x00\0a\xDC\x00", 6), r + "a" + r, {0, 2, 4}},
        {"utf-16le", QByteArray("=\xD8\0\xDE", 4), QString::fromUcs4(U"\U0001F600"), {0, 0}},
        {"utf-16le", QByteArray("=\xD8=\xD8\0\xDE", 6), r + QString::fromUcs4(U"\U0001F600"), {0, 2, 2}},
        // ISO-2022-JP: escapes, the states they switch to, and bad ones.
        {"iso-2022-jp", "a\x1B$BF|\x1B(Bb", QString::fromUtf16(u"a\u65E5b"), {0, 4, 9}},
        {"iso-2022-jp", "\x1B(Ja\\~\x1B(I1\x1B(B~", QString::fromUtf16(u"a\u00A5\u203E\uFF71~"), {3, 4, 5, 9, 13}},
        {"iso-2022-jp", "\x1B(B\x1B(Bx", r + "x", {3, 6}},
        {"iso-2022-jp", "\x1B$BF\x1B(Bx", r + "x", {3, 7}},
        {"iso-2022-jp", "\x1B$BF\nx", r + r, {3, 5}},
        {"iso-2022-jp", "\x1B(Qa", r + "(Qa", {0, 1, 2, 3}},
        {"iso-2022-jp", "\x1Bz", r + "z", {0, 1}},
        {"iso-2022-jp", "a\x0E\x0F\x80", "a" + r + r + r, {0, 1, 2, 3}},
        {"iso-2022-jp", "\x1B$", r + "$", {0, 1}},
        {"iso-2022-jp", "\x1B", r, {0}},
        {"iso-2022-jp", "\x1B$BF", r, {3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + c.bytes.toHex(' ').toStdString());
        const Charset cs = Charset::forName(c.label);
        ASSERT_TRUE(cs.isKnown());
        std::vector<qint64> offsets;
        EXPECT_EQ(units(cs.decode(c.bytes, &offsets)), units(c.text));
        EXPECT_EQ(offsets, c.offsets);
        // In blocks: cut at each place, and one byte at a time, the blocks
        // starting anywhere in a longer file.
        const qint64 base = 1000;
        std::vector<qint64> want;
        for (const qint64 o : c.offsets)
            want.push_back(base + o);
        for (qsizetype cut = 0; cut <= c.bytes.size() + 1; ++cut) {
            Charset::Decoder d(cs);
            QString out;
            std::vector<qint64> got;
            const qsizetype step = cut > c.bytes.size() ? 1 : c.bytes.size();
            qsizetype at = 0;
            if (cut <= c.bytes.size()) {
                d.decode(c.bytes.constData(), cut, base, false, out, &got);
                at = cut;
            }
            for (; at < c.bytes.size(); at += step)
                d.decode(c.bytes.constData() + at, qMin(step, c.bytes.size() - at), base + at, false, out, &got);
            d.decode(nullptr, 0, base + c.bytes.size(), true, out, &got);
            EXPECT_EQ(units(out), units(c.text)) << "cut at " << cut;
            EXPECT_EQ(got, want) << "cut at " << cut;
        }
    }
}

// What the encoders write for what they lack, and their own ways with a
// few code points: a character the encoding has no bytes for is "&#N;".
TEST(Encodings, EncodersWriteWhatBrowsersWrite)
{
    const struct {
        const char *label;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"gbk", QString::fromUtf16(u"\u00E4\u20AC\u9555"), "&#228;\x80\xE9" "F"},
        {"gb18030", QString::fromUtf16(u"\u00E4\u20AC"), "\x81\x30\x8A\x31\xA2\xE3"},
        {"gb18030", QString::fromUtf16(u"\uE5E5\uE7C7\u3000"), "&#58853;\x81\x35\xF4\x37\xA1\xA1"},
        // Private-use code points that gave their bytes to new characters.
        {"gbk", QString::fromUtf16(u"\uE78D\uFE10\uE864"), "\xA6\xD9\xA6\xD9\xFE\xA0"},
        // Every one of them, in GBK and in gb18030.
        {"gbk",
         QString::fromUtf16(u"\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796\uE81E\uE826\uE82B"
                            u"\uE82C\uE832\uE843\uE854\uE864"),
         "\xA6\xD9\xA6\xDA\xA6\xDB\xA6\xDC\xA6\xDD\xA6\xDE\xA6\xDF\xA6\xEC\xA6\xED\xA6\xF3\xFE\x59\xFE\x61"
         "\xFE\x66\xFE\x67\xFE\x6D\xFE\x7E\xFE\x90\xFE\xA0"},
        {"gb18030",
         QString::fromUtf16(u"\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796\uE81E\uE826\uE82B"
                            u"\uE82C\uE832\uE843\uE854\uE864"),
         "\xA6\xD9\xA6\xDA\xA6\xDB\xA6\xDC\xA6\xDD\xA6\xDE\xA6\xDF\xA6\xEC\xA6\xED\xA6\xF3\xFE\x59\xFE\x61"
         "\xFE\x66\xFE\x67\xFE\x6D\xFE\x7E\xFE\x90\xFE\xA0"},
        {"gb18030", QString::fromUcs4(U"\U00010000\U0010FFFF"), "\x90\x30\x81\x30\xE3\x32\x9A\x35"},
        {"gbk", QString::fromUcs4(U"\U00010000"), "&#65536;"},
        // No reference names U+0080 to U+009F ("&#128;" reads as the euro
        // sign): GBK writes them in four bytes, and only them.
        {"gbk", QString::fromUtf16(u"\u007F\u0080\u009F\u00A0"), "\x7F\x81\x30\x81\x30\x81\x30\x84\x31&#160;"},
        // Big5: the Hong Kong extensions below 0xA1 only read; the last
        // pointer of the box-drawing duplicates.
        {"big5", QString::fromUtf16(u"\u43F0\u9F97\u8D77\u4E00"), "&#17392;&#40855;\xB0\x5F\xA4\x40"},
        {"big5", QString::fromUtf16(u"\u2550\u5341\u00CA\u0304"), "\xF9\xF9\xA4\x51&#202;&#772;"},
        // A character goes in bytes only when they read back as it: the
        // forms' encoders write U+00A5 and U+203E as "\" and "~" (in
        // Shift_JIS and EUC-JP) and U+2212 as U+FF0D's bytes. ISO-2022-JP
        // writes the first two in Roman, which reads them back (below).
        {"euc-jp", QString::fromUtf16(u"\u00A5\u203E\u2212\uFF61\u4E02\u65E5"),
         "&#165;&#8254;&#8722;\x8E\xA1&#19970;\xC6\xFC"},
        {"euc-jp", QString::fromUtf16(u"\u4E2D\uFF0D\\~"), "\xC3\xE6\xA1\xDD\\~"},
        {"shift_jis", QString::fromUtf16(u"\u00A5" "1000 \u4E2D\uFF0D\\~"), "&#165;1000 \x92\x86\x81\x7C\\~"},
        {"iso-2022-jp", QString::fromUtf16(u"\u2212\u4E2D\uFF0D"), "&#8722;\x1B$BCf!]\x1B(B"},
        // The last of the half-width katakana.
        {"euc-jp", QString::fromUtf16(u"\uFF9F"), "\x8E\xDF"},
        {"shift_jis", QString::fromUtf16(u"\uFF9F"), "\xDF"},
        {"shift_jis", QString::fromUtf16(u"\u0080\u00A5\u203E\u2212\uFF61\u7E8A\uE000"),
         "\x80&#165;&#8254;&#8722;\xA1\xFA\x5C&#57344;"},
        {"iso-2022-jp", QString::fromUtf16(u"\u65E5a"), "\x1B$BF|\x1B(Ba"},
        {"iso-2022-jp", QString::fromUtf16(u"a\u00A5b\\\u65E5"), "a\x1B(J\\b\x1B(B\\\x1B$BF|\x1B(B"},
        {"iso-2022-jp", QString::fromUtf16(u"\u65E5\u20AC\u65E5"), "\x1B$BF|\x1B(B&#8364;\x1B$BF|\x1B(B"},
        {"iso-2022-jp", QString::fromUtf16(u"\u00A5\u20AC"), "\x1B(J\\&#8364;\x1B(B"},
        {"iso-2022-jp", QString::fromUtf16(u"\uFF71\u2212"), "\x1B(I1\x1B(B&#8722;"},
        {"iso-2022-jp", QString::fromUtf16(u"a\uFF61\uFF9F" "b\uFF71\u00A5\uFF71"),
         "a\x1B(I!_\x1B(Bb\x1B(I1\x1B(J\\\x1B(I1\x1B(B"},
        {"iso-2022-jp", QString::fromUtf16(u"\x0E\x1B" "a"), "&#65533;&#65533;a"},
        {"iso-2022-jp", QString::fromUtf16(u"\u65E5\x0F"), "\x1B$BF|\x1B(B&#65533;"},
        // Roman writes no "~" or "\", which it reads as U+203E and U+00A5.
        {"iso-2022-jp", QString::fromUtf16(u"\u00A5" "1000~2000"), "\x1B(J\\1000\x1B(B~2000"},
        {"iso-2022-jp", QString::fromUtf16(u"\u203E" "a\\"), "\x1B(J~a\x1B(B\\"},
        {"euc-kr", QString::fromUtf16(u"\uB620\u00E4\u20AC"), "\x8C" "c&#228;\xA2\xE6"},
        {"koi8-u", QString::fromUtf16(u"\u045E\u20AC"), "\xAE&#8364;"},
        {"iso-8859-16", QString::fromUtf16(u"\u20AC\u0218"), "\xA4\xAA"},
        {"windows-1255", QString::fromUtf16(u"\u05BA"), "\xCA"},
        // U+FFFD, which stands where an index has no code point, has no
        // byte of its own (0xAA has none in windows-1253).
        {"windows-1253", QString(QChar(0xFFFD)) + "a", "&#65533;a"},
        // A lone surrogate is U+FFFD.
        {"euc-kr", QString(QChar(0xD800)) + "a", "&#65533;a"},
        {"utf-16be", QString(QChar(0xDC00)) + QString::fromUcs4(U"\U0001F600"),
         QByteArray("\xFF\xFD\xD8\x3D\xDE\x00", 6)},
        {"utf-16le", QStringLiteral("<"), QByteArray("<\0", 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + units(c.text));
        const Charset cs = Charset::forName(c.label);
        EXPECT_EQ(cs.encode(c.text).toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
        EXPECT_EQ(cs.canEncode(c.text), !c.bytes.contains("&#"));
    }
}

// A URL's query is written as browsers send it from a page in the charset:
// by the Standard's encoder as it stands, without the ways in which a page
// is written to read back as it was (the yen sign as 0x5C, the minus sign
// as U+FF0D's bytes, half-width katakana full-width in ISO-2022-JP, GBK
// without four-byte sequences), a character it lacks as "%26%23N%3B".
TEST(Encodings, UrlQueriesAreWrittenAsBrowsersSendThem)
{
    const struct {
        const char *label;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"shift_jis", QString::fromUtf16(u"\u00A5\u2212\uFF71\u4E2D\u20AC"), "\\\x81\x7C\xB1\x92\x86%26%238364%3B"},
        {"euc-jp", QString::fromUtf16(u"\u00A5\u203E\u2212"), "\\~\xA1\xDD"},
        {"iso-2022-jp", QString::fromUtf16(u"\uFF71\u00A5\u20AC\u65E5"),
         "\x1B$B%\"\x1B(J\\%26%238364%3B\x1B$BF|\x1B(B"},
        {"gbk", QString::fromUtf16(u"\u0080\u20AC\u9555"), "%26%23128%3B\x80\xE9" "F"},
        {"gb18030", QString::fromUtf16(u"\u0080"), "\x81\x30\x81\x30"},
        {"windows-1251", QString::fromUtf16(u"\u0427\u2713"), "\xD7%26%2310003%3B"},
        // Outside the Standard: ICU's converter, one character at a time.
        {"iso-8859-1", QString::fromUtf16(u"\u00E9\u20AC\U0001F600"), "\xE9%26%238364%3B%26%23128512%3B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.label) + " " + units(c.text));
        EXPECT_EQ(Charset::forName(c.label).encodeUrlQuery(c.text).toHex(' ').toStdString(),
                  c.bytes.toHex(' ').toStdString());
    }
}

// Whatever an encoder writes in bytes reads back as what it wrote: each
// code point of the BMP, and a sample beyond it, either reads back from
// its bytes or is written as a reference, in every encoding of the
// Standard's table. The one exception is the Standard's own: the
// private-use code points that older GBK converters read some bytes as,
// which gb18030 has since given to the characters those bytes stand for,
// are written in those bytes.
TEST(Encodings, WhatIsWrittenInBytesReadsBackAsItself)
{
    QFile f(kData + "/encodings.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<char32_t> codePoints;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            codePoints.push_back(c);
    }
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 0x3FF)
        codePoints.push_back(c);
    const std::set<char32_t> movedInGb18030 = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                               0xE793, 0xE794, 0xE795, 0xE796, 0xE81E, 0xE826,
                                               0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};
    int encodings = 0;
    for (const QJsonValue &g : QJsonDocument::fromJson(f.readAll()).array()) {
        for (const QJsonValue &e : g.toObject().value("encodings").toArray()) {
            const QString name = e.toObject().value("name").toString();
            if (name == "replacement" || name == "x-user-defined")
                continue;
            ++encodings;
            const Charset cs = Charset::forName(name);
            const bool gb = name == "GBK" || name == "gb18030";
            // Each in bytes, a line of its own, read back all at once.
            const QByteArray lineEnd = cs.encode(QStringLiteral("\n"));
            QByteArray all;
            QString written;
            for (const char32_t c : codePoints) {
                const QByteArray b = cs.encode(text(c));
                if (b == reference(c) || b == reference(0xFFFD) || (gb && movedInGb18030.count(c)))
                    continue;
                all += b + lineEnd;
                written += text(c) + u'\n';
            }
            const QStringList read = cs.decode(all).split(u'\n');
            const QStringList want = written.split(u'\n');
            ASSERT_EQ(read.size(), want.size()) << name.toStdString();
            Differences d(name.toStdString());
            for (qsizetype i = 0; i < want.size(); ++i)
                d.decoded(read[i], want[i], cs.encode(want[i]));
        }
    }
    EXPECT_EQ(encodings, 38);
}

// Random bytes, rich in leading bytes, escapes and the bytes that follow
// them, read the same whole and in blocks of random sizes: the same text,
// each unit at the same offset, offsets never going back.
TEST(Encodings, BlocksOfAnySizeReadAsTheWholeText)
{
    const QByteArray alphabet = QByteArray("\x1B$(BJI@\x0E\x0F\\~a\"<> 0189\x7F", 22)
                                + "\x80\x81\x82\x84\x87\x88\x8E\x8F\x90\xA0\xA1\xA4\xB0\xC7\xD8\xDC\xDF\xE0\xE3\xF0"
                                  "\xF9\xFC\xFE\xFF";
    quint32 seed = 12345;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (const char *label : {"gb18030", "gbk", "big5", "euc-jp", "iso-2022-jp", "shift_jis", "euc-kr", "utf-16be",
                              "utf-16le", "koi8-u"}) {
        SCOPED_TRACE(label);
        const Charset cs = Charset::forName(label);
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes;
            for (quint32 i = 0, n = next(40); i < n; ++i)
                bytes += alphabet[qsizetype(next(quint32(alphabet.size())))];
            std::vector<qint64> whole;
            const QString text = cs.decode(bytes, &whole);
            ASSERT_EQ(whole.size(), size_t(text.size()));
            for (size_t i = 0; i < whole.size(); ++i) {
                ASSERT_GE(whole[i], i ? whole[i - 1] : 0) << bytes.toHex(' ').toStdString();
                ASSERT_LT(whole[i], bytes.size()) << bytes.toHex(' ').toStdString();
            }
            Charset::Decoder d(cs);
            QString out;
            std::vector<qint64> got;
            for (qsizetype at = 0; at < bytes.size();) {
                const qsizetype len = qMin(qsizetype(next(6)), bytes.size() - at);
                d.decode(bytes.constData() + at, len, at, false, out, &got);
                at += len;
            }
            d.decode(nullptr, 0, bytes.size(), true, out, &got);
            ASSERT_EQ(units(out), units(text)) << bytes.toHex(' ').toStdString();
            ASSERT_EQ(got, whole) << bytes.toHex(' ').toStdString();
        }
    }
}
