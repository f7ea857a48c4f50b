// The page readers as they stood before the speed work; see reference_scanner.h.
#include "reference_mapsinpage.h"

#include "mapcode/htmltext.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace refscan {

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

// Whether the tag lost a name or value that was too long to keep, and
// whether that of attribute key was one.
bool isCut(const TagToken &t)
{
    return t.find(u"ztr cut") != nullptr;
}

bool valueCut(const TagToken &t, const QString &key)
{
    const QString *names = t.find(u"ztr cut");
    return names && names->split(u' ').contains(key, Qt::CaseInsensitive);
}

struct ImgInfo {
    QString src, height, width;
    bool srcCut = false;
    qsizetype order = 0;  // the IMG's place among the kept ones
};

struct OpenMap {
    // The MAP tag's NAME and ID, and whether it has them.
    QString nameAttr;
    QString idAttr;
    bool hasNameAttr = false;
    bool hasIdAttr = false;
    qint64 start = 0;
    qint64 stop = 0;
    QString mapcode;
    QString code;
    QStringList content;  // the runs of bytes between its tags, "first-last"
    qint64 runFrom = 0;   // where the next run starts
    bool cut = false;

    void runBefore(const TagToken &t)
    {
        if (t.start > runFrom)
            content << QStringLiteral("%1-%2").arg(runFrom).arg(t.start - 1);
        runFrom = t.stop + 1;
    }
};

class MapSink : public TokenSink {
public:
    std::vector<OpenMap> maps;
    // The first IMG tag for each name a USEMAP gives: the text after the
    // first "#" of its value, references decoded.
    QHash<QString, ImgInfo> imgs;

    void beginPass() override
    {
        maps.clear();
        imgs.clear();
        m_inside = false;
        m_open = OpenMap();
    }

    void tag(TagToken &&t) override
    {
        if (t.nameIs(QLatin1String("IMG"))) {
            const QString *found = t.find(u"USEMAP");
            if (found && !valueCut(t, QStringLiteral("USEMAP"))) {
                const QString decoded = htmlModule::decodeAttributeValue(*found);
                const qsizetype hash = decoded.indexOf(u'#');
                const QString use = hash < 0 ? QString() : decoded.mid(hash + 1);
                if (!use.isEmpty() && !imgs.contains(use)) {
                    ImgInfo info;
                    info.order = imgs.size();
                    if (const QString *src = t.find(u"SRC")) {
                        info.src = *src;
                        info.srcCut = valueCut(t, QStringLiteral("SRC"));
                    }
                    const QString *h = t.find(u"HEIGHT");
                    if (h && !h->contains(u'%'))
                        info.height = *h;
                    const QString *w = t.find(u"WIDTH");
                    if (w && !w->contains(u'%'))
                        info.width = *w;
                    imgs.insert(use, info);
                }
            }
        } else if (!m_inside && t.nameIs(QLatin1String("MAP"))) {
            m_open = OpenMap();
            if (const QString *name = t.find(u"NAME")) {
                m_open.nameAttr = *name;
                m_open.hasNameAttr = true;
            }
            if (const QString *id = t.find(u"ID")) {
                m_open.idAttr = *id;
                m_open.hasIdAttr = true;
            }
            m_open.start = t.start;
            m_open.mapcode = attributeText(t.attrs, true);
            m_open.cut = isCut(t);
            m_open.runFrom = t.stop + 1;
            m_inside = true;
        } else if (m_inside && t.nameIs(QLatin1String("AREA"))) {
            // "<AREA", the attributes and ">" in one write.
            appendAttributeText(m_open.code, t.attrs, false, QLatin1String("<AREA"),
                                QLatin1String(">"));
            m_open.cut = m_open.cut || isCut(t);
            m_open.runBefore(t);
        } else if (m_inside && t.nameIs(QLatin1String("/MAP"))) {
            m_open.runBefore(t);
            m_open.stop = t.stop;
            maps.push_back(std::move(m_open));
            m_open = OpenMap();
            m_inside = false;
        }
    }

private:
    bool m_inside = false;
    OpenMap m_open;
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
    const QString undeclared = sum.header.value(u"ztr undeclared");
    const QString detected = sum.header.value(u"ztr detected");
    // Keys in the order the record has always had them. Every record starts
    // as a copy of this one and has its values set by position, which spares
    // the key look-ups of a page with many maps.
    enum {
        kName, kStart, kEncoding, kLang, kMapcode, kCode, kStop, kSrc, kHeight, kWidth, kUndeclared, kDetected, kContent
    };
    CaseDict proto;
    for (const QString &key : {QStringLiteral("name"), QStringLiteral("start"),
                               QStringLiteral("encoding"), QStringLiteral("lang"),
                               QStringLiteral("mapcode"), QStringLiteral("code"),
                               QStringLiteral("stop"), QStringLiteral("src"),
                               QStringLiteral("height"), QStringLiteral("width"),
                               QStringLiteral("undeclared"), QStringLiteral("detected"),
                               QStringLiteral("content")})
        proto.setValue(key, QString());
    proto.setValueAt(kEncoding, encoding);
    proto.setValueAt(kLang, lang);
    proto.setValueAt(kUndeclared, undeclared);
    proto.setValueAt(kDetected, detected);
    r.maps.reserve(qsizetype(sink.maps.size()));
    for (const OpenMap &m : sink.maps) {
        CaseDict &rec = r.maps.emplace_back(proto);
        rec.setValueAt(kStart, QString::number(m.start));
        rec.setValueAt(kMapcode, m.mapcode);
        rec.setValueAt(kCode, m.code);
        rec.setValueAt(kStop, QString::number(m.stop));
        if (!m.content.isEmpty())
            rec.setValueAt(kContent, m.content.join(u' '));
        // The map's picture: the first IMG whose USEMAP names the map by
        // its ID or NAME, references decoded in both; an empty or
        // value-less one names nothing. The map is named by the one that
        // IMG names it by, else by its NAME, else by its ID.
        const auto names = [](bool has, const QString &value) {
            return has && !value.isEmpty() && value != QLatin1String("\t");
        };
        const bool byName = names(m.hasNameAttr, m.nameAttr), byId = names(m.hasIdAttr, m.idAttr);
        const auto imgOf = [&sink](bool names, const QString &value) {
            return names ? sink.imgs.constFind(htmlModule::decodeAttributeValue(value)) : sink.imgs.constEnd();
        };
        const auto imgByName = imgOf(byName, m.nameAttr), imgById = imgOf(byId, m.idAttr);
        auto img = imgByName;
        if (imgById != sink.imgs.constEnd() && (img == sink.imgs.constEnd() || imgById->order < img->order)) {
            img = imgById;
            rec.setValueAt(kName, m.idAttr);
        } else if (byName) {
            rec.setValueAt(kName, m.nameAttr);
        } else if (byId) {
            rec.setValueAt(kName, m.idAttr);
        }
        if (img != sink.imgs.constEnd()) {
            rec.setValueAt(kSrc, img->src);
            rec.setValueAt(kHeight, img->height);
            rec.setValueAt(kWidth, img->width);
        }
        if (m.hasNameAttr)
            rec.setValue(QStringLiteral("nameAttr"), m.nameAttr);
        if (m.hasIdAttr)
            rec.setValue(QStringLiteral("idAttr"), m.idAttr);
        if (m.cut)
            rec.setValue(QStringLiteral("codeCut"), QStringLiteral("1"));
        if (img != sink.imgs.constEnd() && img->srcCut)
            rec.setValue(QStringLiteral("srcCut"), QStringLiteral("1"));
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
    r.undeclared = !sum.header.value(u"ztr undeclared").isEmpty();
    r.detected = !sum.header.value(u"ztr detected").isEmpty();
    return r;
}

} // namespace refscan
