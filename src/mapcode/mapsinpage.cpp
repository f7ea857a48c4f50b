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

bool isNameOrId(const QString &key)
{
    return (key.size() == 4 && key.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0)
           || (key.size() == 2 && key.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0);
}

// attributeText, appended to out, between the ASCII texts before and after
// (written even when no attribute is).
void appendAttributeText(QString &out, const std::vector<std::pair<QString, QString>> &attrs,
                         bool skipNameAndId, QLatin1String before = {}, QLatin1String after = {})
{
    const auto skipped = [skipNameAndId](const QString &key) {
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
        m_text.clear();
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
        m_slots.assign(size, 0);
        for (size_t i = 0; i < m_imgs.size(); ++i) {
            const QStringView key = view(m_imgs[i].key, m_imgs[i].keyLen);
            size_t at = hash(key) & (size - 1);
            while (m_slots[at] && view(m_imgs[m_slots[at] - 1].key, m_imgs[m_slots[at] - 1].keyLen) != key)
                at = (at + 1) & (size - 1);
            if (!m_slots[at])
                m_slots[at] = uint32_t(i + 1);
        }
    }

    // The first IMG whose USEMAP is "#" and name; nullptr when there is none.
    const Img *find(QStringView name) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash(name) & mask; m_slots[at]; at = (at + 1) & mask) {
            const Img &img = m_imgs[m_slots[at] - 1];
            if (view(img.key, img.keyLen) == name)
                return &img;
        }
        return nullptr;
    }

    // A text of an IMG; null when the IMG did not give it.
    QString text(qsizetype at, int len) const
    {
        return len < 0 ? QString() : QString(reinterpret_cast<const QChar *>(m_text.data() + at), len);
    }

private:
    int put(QStringView s, qsizetype &at)
    {
        at = qsizetype(m_text.size());
        m_text.append(s.utf16(), size_t(s.size()));
        return int(s.size());
    }
    QStringView view(qsizetype at, int len) const { return QStringView(m_text.data() + at, len); }
    static size_t hash(QStringView s)
    {
        // FNV-1a over the units: the keys are short names.
        uint64_t h = 14695981039346656037ull;
        for (const QChar c : s)
            h = (h ^ c.unicode()) * 1099511628211ull;
        return size_t(h ^ (h >> 29));
    }

    std::u16string m_text;
    std::vector<Img> m_imgs;
    std::vector<uint32_t> m_slots;  // index + 1 into m_imgs; 0 for a free slot
};

struct OpenMap {
    QString name;
    qint64 start = 0;
    qint64 stop = 0;
    QString mapcode;
    QString code;
};

class MapSink : public TokenSink {
public:
    std::vector<OpenMap> maps;
    ImgTable imgs;

    void beginPass() override
    {
        maps.clear();
        imgs.clear();
        m_inside = false;
        m_open = OpenMap();
        m_code.resize(0);
    }

    void tag(TagToken &&t) override
    {
        if (t.nameIs(QLatin1String("IMG"))) {
            const QString *use = t.find(u"USEMAP");
            if (use && use->startsWith(u'#'))
                imgs.add(*use, t.find(u"SRC"), t.find(u"HEIGHT"), t.find(u"WIDTH"));
        } else if (!m_inside && t.nameIs(QLatin1String("MAP"))) {
            m_open = OpenMap();
            m_code.resize(0);
            if (const QString *name = t.find(u"NAME"))
                m_open.name = *name;
            if (const QString *id = t.find(u"ID"))
                m_open.name = *id;
            m_open.start = t.start;
            m_open.mapcode = attributeText(t.attrs, true);
            m_inside = true;
        } else if (m_inside && t.nameIs(QLatin1String("AREA"))) {
            // "<AREA", the attributes and ">" in one write.
            appendAttributeText(m_code, t.attrs, false, QLatin1String("<AREA"), QLatin1String(">"));
        } else if (m_inside && t.nameIs(QLatin1String("/MAP"))) {
            m_open.stop = t.stop;
            // The code grows in a buffer kept for every map; the record
            // gets a string of just its size.
            if (!m_code.isEmpty())
                m_open.code = QString(m_code.constData(), m_code.size());
            m_code.resize(0);
            maps.push_back(std::move(m_open));
            m_open = OpenMap();
            m_inside = false;
        }
    }

private:
    bool m_inside = false;
    OpenMap m_open;
    QString m_code;  // the open map's AREA tags
};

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
    MapSink sink;
    const ScanSummary sum = scanFile(file, sink, options);
    MapsResult r;
    r.status = sum.status;
    if (!sum.status.ok() && sum.status.error != ScanError::Cancelled)
        return r;
    const QString encoding = sum.header.value(u"ztr encoding");
    const QString lang = sum.header.value(u"ztr lang");
    // Keys in the order the record has always had them. Every record starts
    // as a copy of this one and has its values set by position, which spares
    // the key look-ups of a page with many maps.
    enum { kName, kStart, kEncoding, kLang, kMapcode, kCode, kStop, kSrc, kHeight, kWidth };
    CaseDict proto;
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("start"),
                               QStringLiteral("encoding"), QStringLiteral("lang"),
                               QStringLiteral("mapcode"), QStringLiteral("code"),
                               QStringLiteral("stop"), QStringLiteral("src"),
                               QStringLiteral("height"), QStringLiteral("width")})
        proto.setValue(key, QString());
    proto.setValueAt(kEncoding, encoding);
    proto.setValueAt(kLang, lang);
    r.maps.reserve(qsizetype(sink.maps.size()));
    sink.imgs.index();
    for (OpenMap &m : sink.maps) {
        CaseDict &rec = r.maps.emplace_back(proto);
        // The map's picture: the first IMG whose USEMAP is exactly "#" and the name.
        if (const ImgTable::Img *img = sink.imgs.find(m.name)) {
            rec.setValueAt(kSrc, sink.imgs.text(img->src, img->srcLen));
            rec.setValueAt(kHeight, sink.imgs.text(img->height, img->heightLen));
            rec.setValueAt(kWidth, sink.imgs.text(img->width, img->widthLen));
        }
        rec.setValueAt(kName, std::move(m.name));
        rec.setValueAt(kStart, positionText(m.start));
        rec.setValueAt(kMapcode, std::move(m.mapcode));
        rec.setValueAt(kCode, std::move(m.code));
        rec.setValueAt(kStop, positionText(m.stop));
    }
    return r;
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
