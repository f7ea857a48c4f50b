/*
 * Turns AREA tags into attribute records and rebuilds a document's areas from them. The scanner
 * hands its tags to a sink, which gathers the AREA records and remembers the first tag that was
 * cut; getAreasFromText then gives all the records or, on an error, none. openCode reads both
 * texts before it touches the document, so a failed read changes nothing. After that a record is
 * normalised, appended, pulled back to the picture if needed and only then given its other
 * attributes, because the move works on the entry in doc.attributes.
 */
#include "codereader.h"

#include "htmltext.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "platform/casekey.h"
#include "platform/numbers.h"

namespace htmlModule {

namespace {

class AreaSink : public TokenSink {
public:
    QList<CaseDict> records;
    // Not ok once an AREA had a name or value too long to keep: such code
    // cannot be read as it stands.
    ScanStatus status;
    void beginPass() override
    {
        // Without this a further pass would add its records to those of the pass before.
        records.clear();
        status = ScanStatus();
    }
    void tag(TagToken &&t) override
    {
        if (!t.nameIs(QLatin1String("AREA")))
            return;
        if (t.isCut()) {
            // Only the first cut tag is reported; later ones leave its message alone.
            if (status.ok()) {
                status.error = ScanError::TagTooLong;
                status.message = QStringLiteral("One of the page's %1 tags has a name or value too long to read.")
                                     .arg(t.name);
            }
            return;
        }
        const QStringList &canon = canonicalAttributeNames();
        CaseDict rec;
        rec.reserve(int(t.attrs.size()));
        for (const auto &[key, value] : t.attrs) {
            // A name that matches no canonical one keeps the spelling of the tag.
            QString name = key;
            for (const QString &c : canon) {
                if (casekey::same(c, key)) {
                    name = c;
                    break;
                }
            }
            rec.setValue(name, value);
        }
        records.append(std::move(rec));
    }
};

} // namespace

const QStringList &canonicalAttributeNames()
{
    static const QStringList names = {
        QStringLiteral("SHAPE"),       QStringLiteral("NAME"),       QStringLiteral("COORDS"),
        QStringLiteral("HREF"),        QStringLiteral("ALT"),        QStringLiteral("TARGET"),
        QStringLiteral("TITLE"),       QStringLiteral("ACCESSKEY"),  QStringLiteral("TABINDEX"),
        QStringLiteral("ID"),          QStringLiteral("onMouseOver"), QStringLiteral("onMouseOut"),
        QStringLiteral("onMouseMove"), QStringLiteral("onClick"),    QStringLiteral("onDblClick"),
        QStringLiteral("onFocus"),     QStringLiteral("onBlur"),     QStringLiteral("onKeyPress"),
        QStringLiteral("onKeyDown"),   QStringLiteral("onKeyUp"),
    };
    return names;
}

QList<CaseDict> getAreasFromText(const QString &code, ScanStatus *status)
{
    AreaSink sink;
    const ScanSummary sum = scanText(code, sink);
    // An error of the scan itself goes before one the sink noted.
    const ScanStatus &st = sum.status.ok() ? sink.status : sum.status;
    if (status)
        *status = st;
    if (!st.ok())
        return {};
    // A member of a local is not moved by a plain return, so the move is spelt out.
    return std::move(sink.records);
}

} // namespace htmlModule

namespace {

bool isKey(const QString &key, QLatin1String name)
{
    return key.compare(name, Qt::CaseInsensitive) == 0;
}

// Keys that a stored record never takes over from the tag.
bool isNeverCopied(const QString &key)
{
    // SHAPE and COORDS are stored in normalised form beforehand, and copying the raw values would
    // undo that. NOHREF lives on only as an emptied HREF.
    return casekey::same(key, QLatin1String("SHAPE")) || casekey::same(key, QLatin1String("COORDS"))
           || casekey::same(key, QLatin1String("NOHREF")) || key == QLatin1String("/");
}

QString storedShape(const QString &shape)
{
    if (isKey(shape, QLatin1String("circle")) || isKey(shape, QLatin1String("circ")))
        return QStringLiteral("circle");
    if (isKey(shape, QLatin1String("poly")) || isKey(shape, QLatin1String("polygon")))
        return QStringLiteral("poly");
    // Whatever is left counts as a rectangle: "rectangle", an unknown word, or the TAB of a SHAPE
    // without a value.
    return QStringLiteral("rect");
}

} // namespace

bool openCode(MapDocument &doc, const settingsClass &settings, bool isImport,
              const QString &codeA, const QString &codeB, htmlModule::ScanStatus *status)
{
    using namespace htmlModule;
    QString a = codeA;
    QString b = codeB;
    // The entities written in the map of a page of undeclared charset stay
    // as written: the letters they name would be written back as bytes.
    if (doc.page.mapEncoding.isEmpty() || (settings.alwaysConvertEntities && !doc.page.charsetUndeclared)) {
        a = convertEntities(a, QStringLiteral("htmlToText"));
        b = convertEntities(b, QStringLiteral("htmlToText"));
    }
    ScanStatus st;
    QList<CaseDict> records = getAreasFromText(a, &st);
    if (st.ok())
        records.append(getAreasFromText(b, &st));
    if (status)
        *status = st;
    if (!st.ok())
        return false;

    doc.attributes.clear();
    if (!isImport)
        doc.defaultAttributes.clear();

    const QString shapeKey = QStringLiteral("SHAPE");
    const QString coordsKey = QStringLiteral("COORDS");
    const QString hrefKey = QStringLiteral("HREF");
    for (CaseDict &rec : records) {
        if (!rec.hasKey(shapeKey))
            rec.setValue(shapeKey, QStringLiteral("rect"));
        const QString shape = rec.value(shapeKey);
        // NOHREF matters only beside an HREF, which is then stored empty; without one there is
        // nothing to override.
        const bool noLink = rec.hasKey(u"NOHREF") && rec.hasKey(hrefKey);

        if (isKey(shape, QLatin1String("default"))) {
            if (isImport)
                continue;
            // Several default areas merge: a later one replaces the keys it shares with an earlier
            // one and leaves the others.
            for (const auto &[key, value] : rec.entries())
                if (!isNeverCopied(key))
                    doc.defaultAttributes.setValue(key, value);
            if (noLink)
                doc.defaultAttributes.setValue(hrefKey, QString());
            continue;
        }
        // Tested after the default shape, which needs no coordinates.
        if (!rec.hasKey(coordsKey))
            continue;

        const QString newShape = storedShape(shape);
        CaseDict area;
        area.setValue(shapeKey, newShape);
        area.setValue(coordsKey, doc.getHTMLCoords(rec.value(coordsKey), newShape));
        doc.attributes.append(area);
        const int i = int(doc.attributes.size()) - 1;

        // An area wholly outside the picture comes back to its edge.
        const auto extent = [&] {
            // Looks the entry up at each call, so that it sees the coordinates a move has just
            // written.
            return doc.getExtentBox(newShape, doc.attributes[i].value(coordsKey));
        };
        const MapDocument::Box box = extent();
        bool moved = false;
        // With a picture 400 wide, a box from 450 to 500 is shifted by -450 and one from -80 to
        // -30 by 80; both then span 0 to 50. A box that just touches the edge stays.
        if (box.left > doc.imageW || box.right < 0) {
            doc.moveObjects(num::subSat(0, box.left), 0, {i});
            moved = true;
        }
        // A move writes every value anew, which may round the bottom.
        if (box.top > doc.imageH || (moved ? extent().bottom : box.bottom) < 0) {
            doc.moveObjects(0, num::subSat(0, box.top), {i});
            moved = true;
        }
        // Sides beyond the largest number move by less than they lie apart
        // and may meet: the area is put in order again, never left empty.
        if (moved)
            doc.attributes[i].setValue(coordsKey, doc.getHTMLCoords(doc.attributes[i].value(coordsKey), newShape));

        CaseDict &stored = doc.attributes[i];
        stored.reserve(rec.count());
        for (const auto &[key, value] : rec.entries())
            if (!isNeverCopied(key))
                stored.setValue(key, value);
        // Has to follow the loop, which would otherwise put the tag's own HREF back.
        if (noLink)
            stored.setValue(hrefKey, QString());
    }
    return true;
}
