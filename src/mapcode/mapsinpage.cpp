#include "mapsinpage.h"

#include "htmltext.h"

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

// Whether key is w, an upper-case ASCII word, without regard to letter
// case: inline for ASCII, as QString::compare would find it for the rest.
[[gnu::always_inline]] inline bool isWord(const QString &key, QLatin1String w)
{
    if (key.size() != w.size())
        return false;
    const char16_t *k = reinterpret_cast<const char16_t *>(key.constData());
    for (qsizetype i = 0; i < w.size(); ++i) {
        const char16_t c = k[i];
        if (c >= 0x80)
            return key.compare(w, Qt::CaseInsensitive) == 0;
        if ((c >= u'a' && c <= u'z' ? char16_t(c - 32) : c) != char16_t(uchar(w.data()[i])))
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool isNameOrId(const QString &key)
{
    return isWord(key, QLatin1String("NAME")) || isWord(key, QLatin1String("ID"));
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

// The IMG tags that may give a map its picture. A map's record looks for
// the first IMG whose USEMAP is exactly "#" and the map's name, so only
// those whose USEMAP starts with "#" are kept, under the rest of it. Their
// texts go into one buffer, so that a page with many pictures costs no
// allocation per picture; the index is built once, when the scan is done.
class ImgTable {
public:
    struct Img {
        // Where each text lies in the buffer; a length of -1 for a text
        // the IMG did not give.
        qsizetype key = 0, src = 0, height = 0, width = 0;
        int keyLen = 0, srcLen = -1, heightLen = -1, widthLen = -1;
    };

    void clear()
    {
        m_text.resize(0);
        m_imgs.clear();
        m_slots.clear();
    }

    void add(const QString &usemap, const QString *src, const QString *height,
             const QString *width)
    {
        Img img;
        img.keyLen = put(QStringView(usemap).mid(1), img.key);
        if (src)
            img.srcLen = put(*src, img.src);
        if (height && !holds(*height, u'%'))
            img.heightLen = put(*height, img.height);
        if (width && !holds(*width, u'%'))
            img.widthLen = put(*width, img.width);
        m_imgs.push_back(img);
    }

    // Indexes the first IMG of each key.
    void index()
    {
        size_t size = 16;
        while (size < 2 * m_imgs.size())
            size *= 2;
        m_slots.assign(size, Slot());
        for (size_t i = 0; i < m_imgs.size(); ++i) {
            const Img &img = m_imgs[i];
            const QStringView key = view(img.key, img.keyLen);
            const uint32_t h = hash(key);
            size_t at = h & (size - 1);
            while (m_slots[at].img && !(m_slots[at].hash == h && keyIs(m_imgs[m_slots[at].img - 1], key)))
                at = (at + 1) & (size - 1);
            if (!m_slots[at].img)
                m_slots[at] = Slot{h, uint32_t(i + 1)};
        }
    }

    // The first IMG whose USEMAP is "#" and name; nullptr when there is none.
    const Img *find(QStringView name) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        const uint32_t h = hash(name);
        for (size_t at = h & mask; m_slots[at].img; at = (at + 1) & mask) {
            if (m_slots[at].hash != h)
                continue;
            const Img &img = m_imgs[m_slots[at].img - 1];
            if (keyIs(img, name))
                return &img;
        }
        return nullptr;
    }

    // The buffer the texts lie in, taken away.
    QString takeText() { return std::move(m_text); }

private:
    int put(QStringView s, qsizetype &at)
    {
        at = m_text.size();
        m_text.append(s);
        return int(s.size());
    }
    QStringView view(qsizetype at, int len) const { return QStringView(m_text.constData() + at, len); }
    // Whether the key of img is name; inline, as the names are short.
    bool keyIs(const Img &img, QStringView name) const
    {
        if (img.keyLen != name.size())
            return false;
        const char16_t *k = reinterpret_cast<const char16_t *>(m_text.constData()) + img.key;
        const char16_t *n = name.utf16();
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (k[i] != n[i])
                return false;
        }
        return true;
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

    // A slot of the index: the key's hash beside the IMG, so that probing
    // past other keys does not read their texts.
    struct Slot {
        uint32_t hash = 0;
        uint32_t img = 0;  // index + 1 into m_imgs; 0 for a free slot
    };

    QString m_text;
    std::vector<Img> m_imgs;
    std::vector<Slot> m_slots;
};

} // namespace

// Digests the tag tokens of a scan into MapRecords: the texts of a map are
// written into the records' buffer as its tags come, so a map costs no
// allocation of its own.
class MapRecordsBuilder : public TokenSink {
public:
    explicit MapRecordsBuilder(MapRecords &records) : m_r(records) {}

    void beginPass() override
    {
        m_r.m_maps.clear();
        m_r.m_text.resize(0);
        m_imgs.clear();
        m_inside = false;
    }

    void tag(TagToken &&t) override
    {
        QString &text = m_r.m_text;
        if (t.nameIs(QLatin1String("IMG"))) {
            const QString *use = t.find(u"USEMAP");
            if (use && use->startsWith(u'#'))
                m_imgs.add(*use, t.find(u"SRC"), t.find(u"HEIGHT"), t.find(u"WIDTH"));
        } else if (!m_inside && t.nameIs(QLatin1String("MAP"))) {
            m_open = MapRecords::Map();
            m_open.start = t.start;
            m_open.at = text.size();
            // ID wins over NAME.
            const QString *name = t.find(u"ID");
            if (!name)
                name = t.find(u"NAME");
            if (name) {
                text.append(*name);
                m_open.nameLen = int(name->size());
            }
            const qsizetype mapcode = text.size();
            appendAttributeText(text, t.attrs, true);
            m_open.mapcodeLen = text.size() - mapcode;
            m_inside = true;
        } else if (m_inside && t.nameIs(QLatin1String("AREA"))) {
            // "<AREA", the attributes and ">" in one write.
            appendAttributeText(text, t.attrs, false, QLatin1String("<AREA"), QLatin1String(">"));
        } else if (m_inside && t.nameIs(QLatin1String("/MAP"))) {
            m_open.stop = t.stop;
            m_open.codeLen = text.size() - m_open.at - qMax(m_open.nameLen, 0) - m_open.mapcodeLen;
            m_r.m_maps.push_back(m_open);
            m_inside = false;
        }
    }

    // After the scan: drops a map left open, gives every map the texts of
    // its picture, and the page's charset and language as the scan's
    // header tells them.
    void finish(const CaseDict &header)
    {
        m_r.m_encoding = header.value(u"ztr encoding");
        m_r.m_lang = header.value(u"ztr lang");
        if (m_inside)
            m_r.m_text.truncate(m_open.at);
        m_inside = false;
        m_imgs.index();
        for (MapRecords::Map &m : m_r.m_maps) {
            const QStringView name(m_r.m_text.constData() + m.at, qMax(m.nameLen, 0));
            if (const ImgTable::Img *img = m_imgs.find(name)) {
                m.src = img->src;
                m.srcLen = img->srcLen;
                m.height = img->height;
                m.heightLen = img->heightLen;
                m.width = img->width;
                m.widthLen = img->widthLen;
            }
        }
        m_r.m_imgText = m_imgs.takeText();
    }

private:
    MapRecords &m_r;
    ImgTable m_imgs;
    bool m_inside = false;
    MapRecords::Map m_open;  // the map whose </MAP> is still to come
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
    MapRecordsBuilder sink(r.maps);
    const ScanSummary sum = scanFile(file, sink, options);
    r.status = sum.status;
    if (!sum.status.ok() && sum.status.error != ScanError::Cancelled) {
        r.maps = MapRecords();
        return r;
    }
    sink.finish(sum.header);
    return r;
}

namespace {

// A text of the records' buffers; null for a length of -1.
QString textAt(const QString &buffer, qsizetype at, qsizetype len)
{
    return len < 0 ? QString() : QString(buffer.constData() + at, len);
}

} // namespace

QString MapRecords::name(qsizetype i) const
{
    const Map &m = m_maps[size_t(i)];
    return textAt(m_text, m.at, m.nameLen);
}

CaseDict MapRecords::at(qsizetype i) const
{
    // Keys in the order the record has always had them. Every record starts
    // as a copy of this one, sharing its keys, and has its values set by
    // position.
    enum { kName, kStart, kEncoding, kLang, kMapcode, kCode, kStop, kSrc, kHeight, kWidth };
    static const CaseDict proto = [] {
        CaseDict d;
        for (const char *key : {"name", "start", "encoding", "lang", "mapcode", "code", "stop",
                                "src", "height", "width"})
            d.setValue(QString::fromLatin1(key), QString());
        return d;
    }();
    const Map &m = m_maps[size_t(i)];
    CaseDict rec = proto;
    const qsizetype mapcode = m.at + qMax(m.nameLen, 0);
    const qsizetype code = mapcode + m.mapcodeLen;
    rec.setValueAt(kName, textAt(m_text, m.at, m.nameLen));
    rec.setValueAt(kStart, positionText(m.start));
    rec.setValueAt(kEncoding, m_encoding);
    rec.setValueAt(kLang, m_lang);
    // An empty mapcode or code has always been a null text.
    if (m.mapcodeLen)
        rec.setValueAt(kMapcode, textAt(m_text, mapcode, m.mapcodeLen));
    if (m.codeLen)
        rec.setValueAt(kCode, textAt(m_text, code, m.codeLen));
    rec.setValueAt(kStop, positionText(m.stop));
    rec.setValueAt(kSrc, textAt(m_imgText, m.src, m.srcLen));
    rec.setValueAt(kHeight, textAt(m_imgText, m.height, m.heightLen));
    rec.setValueAt(kWidth, textAt(m_imgText, m.width, m.widthLen));
    return rec;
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
    return r;
}

} // namespace htmlModule
