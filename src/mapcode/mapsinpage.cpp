#include "mapsinpage.h"

#include "growbuffer.h"
#include "htmltext.h"
#include "platform/casekey.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace htmlModule {

namespace {

// Whether s holds the unit c; inline, as the texts here are short.
[[gnu::always_inline]] inline bool holds(const QString &s, char16_t c)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    return std::find(p, p + s.size(), c) != p + s.size();
}

[[gnu::always_inline]] inline bool isInternal(const QString &key)
{
    return holds(key, u' ');
}

[[gnu::always_inline]] inline bool isTab(const QString &value)
{
    return value.size() == 1 && value.front() == u'\t';
}

[[gnu::always_inline]] inline bool isNameOrId(const QString &key)
{
    return casekey::same(key, QLatin1String("NAME")) || casekey::same(key, QLatin1String("ID"));
}

// attributeText, appended to out, between the ASCII texts before and after
// (written even when no attribute is).
void appendAttributeText(QString &out, const std::vector<std::pair<QString, QString>> &attrs,
                         bool skipNameAndId, QLatin1String before = {}, QLatin1String after = {})
{
    const auto skipped = [skipNameAndId](const QString &key) __attribute__((always_inline)) {
        return isInternal(key) || (skipNameAndId && isNameOrId(key));
    };
    // The exact length first, then the characters straight into place.
    const qsizetype at = out.size();
    qsizetype size = at + before.size() + after.size();
    for (const auto &[key, value] : attrs) {
        if (!skipped(key))
            size += 1 + key.size() + (isTab(value) ? 0 : 3 + value.size());
    }
    if (size == at)
        return;
    // A map's code grows by one AREA at a time: start it with room for a
    // few, then double.
    if (size > out.capacity())
        out.reserve(qMax(size, qMax<qsizetype>(2 * out.capacity(), 256)));
    out.resize(size);
    QChar *d = out.data() + at;
    const auto put = [&d](const QString &s) {
        std::memcpy(static_cast<void *>(d), s.constData(), size_t(s.size()) * sizeof(QChar));
        d += s.size();
    };
    for (const char c : before)
        *d++ = QLatin1Char(c);
    for (const auto &[key, value] : attrs) {
        if (skipped(key))
            continue;
        *d++ = u' ';
        put(key);
        if (isTab(value))
            continue;
        const QChar q = holds(value, u'"') ? QChar(u'\'') : QChar(u'"');
        *d++ = u'=';
        *d++ = q;
        put(value);
        *d++ = q;
    }
    for (const char c : after)
        *d++ = QLatin1Char(c);
}

// A map's name as browsers match it: its line ends read as HTML reads a
// page (a CR LF or a lone CR is one LF) and its character references
// decoded as HTML decodes them, so that "&Uuml;bersicht" is the name
// "Übersicht" and "a&#150;b" is "a–b". Most names hold neither and are
// taken as they stand; a decoded one is made in scratch.
QStringView matchedName(QStringView name, QString &scratch)
{
    const auto plain = [](char16_t c) { return c != u'&' && c != u'\r'; };
    if (std::all_of(name.utf16(), name.utf16() + name.size(), plain))
        return name;
    scratch = decodeAttributeValue(name.toString());
    return scratch;
}

// The name a USEMAP gives, as browsers read it: its value decoded, then
// what follows the first "#", exactly. A null view when the value holds no
// "#" (no map is named then).
QStringView usemapName(const QString &use, QString &scratch)
{
    const QStringView value = matchedName(use, scratch);
    const qsizetype hash = value.indexOf(u'#');
    return hash < 0 ? QStringView() : value.mid(hash + 1);
}

// The IMG tags that may give a map its picture. A map's record takes the
// first IMG whose USEMAP names the map (usemapName equal to the map's ID or
// NAME, as matchedName gives them), so only the first IMG of each such
// name is kept, under that name: the key in a buffer of the table, the
// texts the record takes in the records' block. The index grows as they
// come, so a map finds an IMG that came before it while that is still
// fresh in the cache.
class ImgTable {
public:
    void clear()
    {
        m_keys.truncate(0);
        m_imgs.truncate(0);
        m_slots.clear();
    }

    // Keeps an IMG under key, where no IMG was kept under it before;
    // texts: where its texts lie in the records' block.
    void add(QStringView key, uint64_t texts)
    {
        const size_t count = m_imgs.size() / sizeof(Img);
        if (2 * (count + 1) > m_slots.size())
            grow();
        const Img img{m_keys.size(), uint64_t(key.size()), texts};
        m_keys.append(key.utf16(), size_t(key.size()) * sizeof(char16_t));
        m_imgs.append(&img, sizeof img);
        const uint32_t h = hash(key);
        const size_t mask = m_slots.size() - 1;
        size_t at = h & mask;
        while (m_slots[at].img)
            at = (at + 1) & mask;
        m_slots[at] = Slot{h, uint32_t(count + 1)};
    }

    // Where the texts of the IMG kept under key lie; -1 when there is none.
    int64_t find(QStringView key) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        const uint32_t h = hash(key);
        for (size_t at = h & mask; m_slots[at].img; at = (at + 1) & mask) {
            if (m_slots[at].hash != h)
                continue;
            const Img img = imgAt(m_slots[at].img - 1);
            if (keyOf(img) == key)
                return int64_t(img.texts);
        }
        return -1;
    }

private:
    struct Img {
        uint64_t key;  // byte offset of the key in m_keys
        uint64_t keyLen;
        uint64_t texts;
    };
    // A slot of the index: the key's hash beside the IMG, so that probing
    // past other keys does not read their texts.
    struct Slot {
        uint32_t hash = 0;
        uint32_t img = 0;  // index + 1 into m_imgs; 0 for a free slot
    };

    Img imgAt(size_t i) const
    {
        Img img;
        std::memcpy(&img, m_imgs.data() + i * sizeof img, sizeof img);
        return img;
    }
    QStringView keyOf(const Img &img) const
    {
        return QStringView(reinterpret_cast<const char16_t *>(m_keys.data() + img.key),
                           qsizetype(img.keyLen));
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : 2 * old.size(), Slot());
        const size_t mask = m_slots.size() - 1;
        for (const Slot &s : old) {
            if (!s.img)
                continue;
            size_t at = s.hash & mask;
            while (m_slots[at].img)
                at = (at + 1) & mask;
            m_slots[at] = s;
        }
    }

    // A hash of a short name, four units at a time.
    static uint32_t hash(QStringView s)
    {
        const char16_t *p = s.utf16();
        const qsizetype n = s.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(n);
        qsizetype i = 0;
        for (; i + 4 <= n; i += 4) {
            uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            h = (h ^ w) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        if (i < n)
            std::memcpy(&w, p + i, size_t(n - i) * sizeof(char16_t));
        h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
        return uint32_t(h ^ (h >> 32));
    }

    GrowBuffer m_keys;
    GrowBuffer m_imgs;
    std::vector<Slot> m_slots;
};

// The runs of bytes between a map's tags, as the records' block keeps them:
// an eight-byte size, then for each run the distance from the end of the one
// before (from the map's start for the first) to its first byte and its
// length, each as a number of seven bits a byte (the high bit set on every
// byte but a number's last), padded to four bytes. Most runs are a line end
// or a few blanks between two tags, which take two bytes so.
class RunWriter {
public:
    void start(qint64 mapStart)
    {
        m_bytes.clear();
        m_after = mapStart;
    }
    void add(textpos::ByteRun r)
    {
        put(uint64_t(r.first - m_after));
        put(uint64_t(r.last - r.first));
        m_after = r.last;
    }
    void writeTo(GrowBuffer &block) const
    {
        const uint64_t size = m_bytes.size();
        char *p = block.extend((sizeof size + m_bytes.size() + 3) & ~size_t(3));
        std::memcpy(p, &size, sizeof size);
        std::memcpy(p + sizeof size, m_bytes.data(), m_bytes.size());
    }

private:
    void put(uint64_t n)
    {
        for (; n >= 0x80; n >>= 7)
            m_bytes.push_back(char(0x80 | (n & 0x7F)));
        m_bytes.push_back(char(n));
    }
    std::string m_bytes;
    qint64 m_after = 0;
};

// The runs RunWriter wrote at offset at of data, for the map that starts
// at mapStart; *end receives the offset after them.
std::vector<textpos::ByteRun> readRuns(const char *data, size_t at, qint64 mapStart, size_t *end)
{
    uint64_t size;
    std::memcpy(&size, data + at, sizeof size);
    const auto *p = reinterpret_cast<const uchar *>(data + at + sizeof size);
    const uchar *const stop = p + size;
    *end = at + ((sizeof size + size + 3) & ~size_t(3));
    const auto get = [&p] {
        uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const uchar b = *p++;
            n |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return n;
        }
    };
    std::vector<textpos::ByteRun> runs;
    qint64 after = mapStart;
    while (p < stop) {
        const qint64 first = after + qint64(get());
        after = first + qint64(get());
        runs.push_back({first, after});
    }
    return runs;
}

} // namespace

// The records: for each map its positions, where its texts lie in the
// block (its MAP tag's NAME and ID, each a null text where the tag has
// none, mapcode, code, the cut mark and the map's content one after the
// other; src, height, width and the cut mark of its picture one after the
// other, -1 when no IMG names the map) and which of NAME and ID names it.
// A cut mark is a null text, or "1" when a name or value of the map's
// tags, or its picture's SRC, was too long to keep. The content is the
// runs between the map's tags (see RunWriter), of which a map of thousands
// of areas has thousands.
struct MapRecords::Data {
    struct Map {
        enum Named : int64_t { Unnamed, ByName, ById };
        qint64 start;
        qint64 stop;
        uint64_t texts;
        int64_t img;
        Named named;
    };
    GrowBuffer maps;
    GrowBuffer text;
    QString encoding;
    QString lang;
    QString undeclared;
    QString detected;

    qsizetype count() const { return qsizetype(maps.size() / sizeof(Map)); }
    Map map(qsizetype i) const
    {
        Map m;
        std::memcpy(&m, maps.data() + size_t(i) * sizeof m, sizeof m);
        return m;
    }
};

// Digests the tag tokens of a scan into MapRecords: the texts of a map are
// gathered while it is open and written into the records' block at its
// </MAP>, so a map costs no allocation of its own.
class MapRecordsBuilder : public TokenSink {
public:
    // pageBytes: the page's size, or 0 when it is not known. A page of
    // ordinary markup keeps less than half its size in the texts of its
    // maps, and less than a sixteenth in their positions: the blocks make
    // that much room at once (see GrowBuffer::reserve).
    explicit MapRecordsBuilder(qint64 pageBytes) : m_data(std::make_shared<MapRecords::Data>())
    {
        if (pageBytes > 0) {
            m_data->text.reserve(size_t(pageBytes / 2));
            m_data->maps.reserve(size_t(pageBytes / 16));
        }
    }

    void beginPass() override
    {
        m_data->maps.truncate(0);
        m_data->text.truncate(0);
        m_imgs.clear();
        m_later.clear();
        m_inside = false;
    }

    void tag(TagToken &&t) override
    {
        GrowBuffer &text = m_data->text;
        if (t.nameIs(QLatin1String("IMG"))) {
            const QString *use = t.find(u"USEMAP");
            const QStringView key = use ? usemapName(*use, m_key) : QStringView();
            // A USEMAP too long to keep names no map, nor does an empty name.
            if (!key.isEmpty() && m_imgs.find(key) < 0 && !t.valueCut(u"USEMAP")) {
                const uint64_t at = text.size();
                const QString *src = t.find(u"SRC");
                const QString *height = t.find(u"HEIGHT");
                const QString *width = t.find(u"WIDTH");
                // A size in percent is not taken.
                if (height && holds(*height, u'%'))
                    height = nullptr;
                if (width && holds(*width, u'%'))
                    width = nullptr;
                for (const QString *s : {src, height, width})
                    text.putText(s ? QStringView(*s) : QStringView(), !s);
                putMark(src && t.valueCut(u"SRC"));
                m_imgs.add(key, at);
            }
        } else if (!m_inside && t.nameIs(QLatin1String("MAP"))) {
            m_start = t.start;
            // Copied, so that the scan's buffers for them stay free.
            const auto take = [](const QString *value, QString &into) {
                into.resize(0);
                if (value)
                    into.append(QStringView(*value));
                return value != nullptr;
            };
            m_hasNameAttr = take(t.find(u"NAME"), m_nameAttr);
            m_hasIdAttr = take(t.find(u"ID"), m_idAttr);
            m_mapcode.resize(0);
            appendAttributeText(m_mapcode, t.attrs, true);
            m_code.resize(0);
            m_cut = t.isCut();
            m_runs.start(m_start);
            m_runFrom = t.stop + 1;
            m_inside = true;
        } else if (m_inside && t.nameIs(QLatin1String("AREA"))) {
            // "<AREA", the attributes and ">" in one write.
            appendAttributeText(m_code, t.attrs, false, QLatin1String("<AREA"), QLatin1String(">"));
            m_cut = m_cut || t.isCut();
            takeRunBefore(t);
        } else if (m_inside && t.nameIs(QLatin1String("/MAP"))) {
            takeRunBefore(t);
            // The IMG, when it came before the map; else looked for at the end.
            const QStringView name = m_hasNameAttr ? QStringView(m_nameAttr) : QStringView();
            const QStringView id = m_hasIdAttr ? QStringView(m_idAttr) : QStringView();
            const MapRecords::Data::Map m = mapOf(m_start, t.stop, text.size(), name, id);
            if (m.img < 0)
                m_later.push_back(m_data->count());
            text.putText(name, !m_hasNameAttr);
            text.putText(id, !m_hasIdAttr);
            // An empty mapcode or code has always been a null text.
            text.putText(m_mapcode, m_mapcode.isEmpty());
            text.putText(m_code, m_code.isEmpty());
            putMark(m_cut);
            m_runs.writeTo(text);
            m_data->maps.append(&m, sizeof m);
            m_inside = false;
        }
    }

    // After the scan: gives the maps whose picture came after them its
    // texts, and the records the page's charset and language as the scan's
    // header tells them. (A map left open was never written.)
    MapRecords finish(const CaseDict &header)
    {
        MapRecords::Data &d = *m_data;
        d.encoding = header.value(u"ztr encoding");
        d.lang = header.value(u"ztr lang");
        d.undeclared = header.value(u"ztr undeclared");
        d.detected = header.value(u"ztr detected");
        QString nameScratch, idScratch;
        for (const qsizetype i : m_later) {
            const MapRecords::Data::Map before = d.map(i);
            size_t next = size_t(before.texts);
            const QStringView name = d.text.textView(next, nameScratch, &next);
            const QStringView id = d.text.textView(next, idScratch);
            const MapRecords::Data::Map m = mapOf(before.start, before.stop, before.texts, name, id);
            std::memcpy(d.maps.data() + size_t(i) * sizeof m, &m, sizeof m);
        }
        MapRecords r;
        r.m_data = std::move(m_data);
        return r;
    }

private:
    // The record of a map whose MAP tag has the NAME and ID given (a null
    // view for one it lacks), with the first IMG that names it by either
    // (-1 when none does, yet) and the one of the two that names it: the one
    // that IMG names it by, else its NAME, else its ID; neither when both
    // name nothing.
    MapRecords::Data::Map mapOf(qint64 start, qint64 stop, uint64_t texts, QStringView name, QStringView id)
    {
        using Map = MapRecords::Data::Map;
        const bool hasName = namesMap(name), hasId = namesMap(id);
        const int64_t byName = hasName ? m_imgs.find(matchedName(name, m_key)) : -1;
        const int64_t byId = hasId ? m_imgs.find(matchedName(id, m_key)) : -1;
        // Of two, the one that came first: texts lie in page order.
        if (byId >= 0 && (byName < 0 || byId < byName))
            return Map{start, stop, texts, byId, Map::ById};
        if (byName >= 0)
            return Map{start, stop, texts, byName, Map::ByName};
        return Map{start, stop, texts, -1, hasName ? Map::ByName : hasId ? Map::ById : Map::Unnamed};
    }

    // The bytes between the last tag of the open map and t, when there are any.
    void takeRunBefore(const TagToken &t)
    {
        if (t.start > m_runFrom)
            m_runs.add(textpos::ByteRun{m_runFrom, t.start - 1});
        m_runFrom = t.stop + 1;
    }

    // A mark the record reads back: "1" when set, else a null text.
    void putMark(bool set)
    {
        m_data->text.putText(set ? QStringView(u"1") : QStringView(), !set);
    }

    std::shared_ptr<MapRecords::Data> m_data;
    ImgTable m_imgs;
    std::vector<qsizetype> m_later;  // the maps whose IMG may come after them
    // The map whose </MAP> is still to come.
    bool m_inside = false;
    qint64 m_start = 0;
    // Its runs between tags so far, and where the next one starts: after
    // the ">" of its MAP tag or of its last AREA.
    RunWriter m_runs;
    qint64 m_runFrom = 0;
    // Its MAP tag's NAME and ID, and whether it has them.
    bool m_hasNameAttr = false;
    bool m_hasIdAttr = false;
    QString m_nameAttr;
    QString m_idAttr;
    bool m_cut = false;
    QString m_key;  // a name with its references decoded
    QString m_mapcode;
    QString m_code;
};

namespace {

class BodySink : public TokenSink {
public:
    qint64 pos = 0;
    void beginPass() override { pos = 0; }
    void tag(TagToken &&t) override
    {
        if (t.nameIs(QLatin1String("BODY")))
            pos = t.stop + 1;
    }
};

} // namespace

QString attributeText(const CaseDict &token, bool skipNameAndId)
{
    return attributeText(token.entries(), skipNameAndId);
}

QString attributeText(const std::vector<std::pair<QString, QString>> &attrs, bool skipNameAndId)
{
    QString out;
    appendAttributeText(out, attrs, skipNameAndId);
    return out;
}

MapsResult getMapsFromFile(const QString &file, const ScanOptions &options)
{
    MapsResult r;
    MapRecordsBuilder sink(QFileInfo(file).size());
    const ScanSummary sum = scanFile(file, sink, options);
    r.status = sum.status;
    if (!sum.status.ok() && sum.status.error != ScanError::Cancelled)
        return r;
    r.maps = sink.finish(sum.header);
    return r;
}

qsizetype MapRecords::size() const
{
    return m_data ? m_data->count() : 0;
}

QString MapRecords::name(qsizetype i) const
{
    const Data::Map m = m_data->map(i);
    size_t at = size_t(m.texts);
    if (m.named == Data::Map::Unnamed)
        return QString();
    if (m.named == Data::Map::ById)
        m_data->text.text(at, &at);
    return m_data->text.text(at);
}

CaseDict MapRecords::at(qsizetype i) const
{
    // Keys in the order the record has always had them. Every record starts
    // as a copy of this one, sharing its keys, and has its values set by
    // position.
    enum {
        kName, kStart, kEncoding, kLang, kMapcode, kCode, kStop, kSrc, kHeight, kWidth, kUndeclared, kDetected, kContent
    };
    static const CaseDict proto = [] {
        CaseDict d;
        for (const char *key : {"name", "start", "encoding", "lang", "mapcode", "code", "stop",
                                "src", "height", "width", "undeclared", "detected", "content"})
            d.setValue(QString::fromLatin1(key), QString());
        return d;
    }();
    const Data &d = *m_data;
    const Data::Map m = d.map(i);
    CaseDict rec = proto;
    size_t next = size_t(m.texts);
    const QString nameAttr = d.text.text(next, &next);
    const QString idAttr = d.text.text(next, &next);
    if (m.named != Data::Map::Unnamed)
        rec.setValueAt(kName, m.named == Data::Map::ByName ? nameAttr : idAttr);
    rec.setValueAt(kStart, positionText(m.start));
    rec.setValueAt(kEncoding, d.encoding);
    rec.setValueAt(kLang, d.lang);
    rec.setValueAt(kUndeclared, d.undeclared);
    rec.setValueAt(kDetected, d.detected);
    rec.setValueAt(kMapcode, d.text.text(next, &next));
    rec.setValueAt(kCode, d.text.text(next, &next));
    rec.setValueAt(kStop, positionText(m.stop));
    const bool codeCut = !d.text.text(next, &next).isNull();
    const std::vector<textpos::ByteRun> content = readRuns(d.text.data(), next, m.start, &next);
    if (!content.empty())
        rec.setValueAt(kContent, contentText(content));
    bool srcCut = false;
    if (m.img >= 0) {
        next = size_t(m.img);
        rec.setValueAt(kSrc, d.text.text(next, &next));
        rec.setValueAt(kHeight, d.text.text(next, &next));
        rec.setValueAt(kWidth, d.text.text(next, &next));
        srcCut = !d.text.text(next, &next).isNull();
    }
    if (!nameAttr.isNull())
        rec.setValue(QStringLiteral("nameAttr"), nameAttr);
    if (!idAttr.isNull())
        rec.setValue(QStringLiteral("idAttr"), idAttr);
    if (codeCut) [[unlikely]]
        rec.setValue(QStringLiteral("codeCut"), QStringLiteral("1"));
    if (srcCut) [[unlikely]]
        rec.setValue(QStringLiteral("srcCut"), QStringLiteral("1"));
    return rec;
}

bool namesMap(QStringView value)
{
    return !value.isEmpty() && value != u"\t";
}

QString contentText(const std::vector<textpos::ByteRun> &runs)
{
    QString out;
    for (const textpos::ByteRun &r : runs) {
        if (!out.isEmpty())
            out += u' ';
        out += positionText(r.first);
        out += u'-';
        out += positionText(r.last);
    }
    return out;
}

std::vector<textpos::ByteRun> contentRuns(QStringView text)
{
    std::vector<textpos::ByteRun> runs;
    for (const QStringView run : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype dash = run.indexOf(u'-');
        bool firstOk = false, lastOk = false;
        const textpos::ByteRun r{dash < 0 ? 0 : run.first(dash).toLongLong(&firstOk),
                                 dash < 0 ? 0 : run.sliced(dash + 1).toLongLong(&lastOk)};
        if (!firstOk || !lastOk || r.first < 1 || r.last < r.first)
            return {};
        runs.push_back(r);
    }
    return runs;
}

QList<CaseDict> MapRecords::toList() const
{
    QList<CaseDict> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

BodyRecord findBodyTagInFile(const QString &file, const ScanOptions &options)
{
    BodySink sink;
    const ScanSummary sum = scanFile(file, sink, options);
    BodyRecord r;
    r.status = sum.status;
    if (!sum.status.ok() && sum.status.error != ScanError::Cancelled)
        return r;
    r.pos = sink.pos;
    r.encoding = sum.header.value(u"ztr encoding");
    r.lang = sum.header.value(u"ztr lang");
    r.undeclared = !sum.header.value(u"ztr undeclared").isEmpty();
    r.detected = !sum.header.value(u"ztr detected").isEmpty();
    return r;
}

} // namespace htmlModule
