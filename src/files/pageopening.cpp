#include "pageopening.h"

#include "files/filealerts.h"
#include "files/selectmapwin.h"
#include "mapcode/codereader.h"
#include "mapcode/mapsinpage.h"
#include "platform/seams.h"
#include "settings/localization.h"
#include "settings/settingsclass.h"
#include "model/mapdocument.h"

#include <QFileInfo>
#include <utility>

using localizationModule::lookup;

namespace pageOpening {

std::optional<ChosenMap> chooseMap(MapDocument &doc, const QString &file, bool importing, QWidget *parent)
{
    QString page = file;
    if (page.isEmpty()) {
        seams::FileRequest req;
        req.title = importing ? lookup(QStringLiteral("Import")) : lookup(QStringLiteral("Open Map…"));
        req.prompt = lookup(QStringLiteral("Select a HTML-file to read."));
        req.buttonCaption = lookup(QStringLiteral("Open"));
        req.fileTypes = {QStringLiteral("text/html")};
        req.parent = parent;
        page = seams::files().openFile(req);
        if (page.isEmpty())
            return std::nullopt;
    }
    const QFileInfo info(page);
    if (!info.isFile() || !info.isReadable()) {
        seams::alert(fileAlerts::cantOpen(info.absoluteFilePath()), seams::AlertIcon::Note, parent);
        return std::nullopt;
    }

    ChosenMap chosen;
    chosen.page = info.absoluteFilePath();
    // The date and size are taken before the scan, so a change made while
    // the page is read is noticed by the next save.
    chosen.modified = info.lastModified();
    chosen.size = info.size();
    chosen.stamp = atomicfile::stampOf(chosen.page);
    const htmlModule::MapsResult found = htmlModule::getMapsFromFile(chosen.page);
    if (!found.status.ok()) {
        // Unreadable part way.
        seams::alert(fileAlerts::cantOpen(chosen.page, found.status), seams::AlertIcon::Note, parent);
        return std::nullopt;
    }
    if (found.maps.isEmpty()) {
        seams::alert(fileAlerts::cantOpen(chosen.page, lookup(QStringLiteral("Couldn't find any imagemaps in the file."))),
                     seams::AlertIcon::Note, parent);
        return std::nullopt;
    }
    int use = 0;
    if (found.maps.size() > 1) {
        // The list shows the names only: no other record is built.
        QStringList names;
        names.reserve(found.maps.size());
        for (qsizetype i = 0; i < found.maps.size(); ++i)
            names << found.maps.name(i);
        use = selectMapWin::chooseMap(doc, names, parent);
        if (use < 0 || use >= found.maps.size())
            return std::nullopt;
    }
    chosen.map = found.maps.at(use);
    if (chosen.map.hasKey(u"codeCut")) {
        // A value too long to hold would be lost from the map's code when
        // the map is saved: only this map is refused, the page's others open.
        seams::alert(fileAlerts::cantOpen(chosen.page, lookup(QStringLiteral(
                                                            "One of the map's tags has a name or value too long to read"))),
                     seams::AlertIcon::Note, parent);
        return std::nullopt;
    }
    return chosen;
}

void takeOrigin(MapDocument &doc, const ChosenMap &chosen)
{
    const CaseDict &map = chosen.map;
    PageOrigin origin;
    origin.codeSrc = chosen.page;
    origin.originalStart = map.value(QStringLiteral("start")).toLongLong();
    origin.originalStop = map.value(QStringLiteral("stop")).toLongLong();
    origin.mapEncoding = map.value(QStringLiteral("encoding"));
    origin.charsetUndeclared = !map.value(QStringLiteral("undeclared")).isEmpty();
    origin.charsetDetected = !map.value(QStringLiteral("detected")).isEmpty();
    origin.isXHTML = map.value(QStringLiteral("lang")).compare(QStringLiteral("xhtml"), Qt::CaseInsensitive) == 0;
    origin.mapNameAttr = map.value(QStringLiteral("nameAttr"));
    origin.mapIdAttr = map.value(QStringLiteral("idAttr"));
    origin.mapModificationDate = chosen.modified;
    origin.pageSize = chosen.size;
    origin.pageStamp = chosen.stamp;
    origin.originalCode = map.value(QStringLiteral("code"));
    origin.originalMapName = map.value(QStringLiteral("name"));
    origin.mapContent = htmlModule::contentRuns(map.value(QStringLiteral("content")));
    doc.page = std::move(origin);
    doc.mapName = doc.page.originalMapName;
    doc.mapCode = map.value(QStringLiteral("mapcode"));
}

bool readAreas(MapDocument &doc, settingsClass &settings, const ChosenMap &chosen, bool importing, QWidget *parent)
{
    const QString code = chosen.map.value(QStringLiteral("code"));
    QList<CaseDict> existing;
    if (importing) {
        // Only the page's code is read; the document's own areas stay as
        // they are, behind the imported ones.
        existing = std::move(doc.attributes);
        doc.attributes.clear();
    }
    htmlModule::ScanStatus status;
    if (!::openCode(doc, settings, importing, code, QString(), &status)) {
        if (importing)
            doc.attributes = std::move(existing);
        seams::alert(fileAlerts::cantOpen(chosen.page, status), seams::AlertIcon::Note, parent);
        return false;
    }
    // On a page read in the charset detected for it, Save writes the texts
    // the page holds as it has them, and what came from elsewhere as
    // references.
    const auto takeTexts = [&doc](const QList<CaseDict> &areas) {
        for (const CaseDict &area : areas)
            doc.page.textRead.addRecord(area);
    };
    if (importing) {
        // Into a map whose page's charset is undeclared, the letters of a
        // page read in its charset come as references: they are no bytes
        // of that page.
        if (doc.page.charsetUndeclared && chosen.map.value(QStringLiteral("undeclared")).isEmpty()) {
            for (CaseDict &area : doc.attributes)
                referenceLatin1(area);
        } else if (doc.page.charsetDetected && chosen.page == doc.page.codeSrc
                   && chosen.map.value(QStringLiteral("encoding")) == doc.page.mapEncoding) {
            // The page's own letters.
            takeTexts(doc.attributes);
        }
        doc.attributes.append(std::move(existing));
    } else if (doc.page.charsetDetected) {
        doc.page.textRead.clear();
        takeTexts(doc.attributes);
        doc.page.textRead.addRecord(doc.defaultAttributes);
        doc.page.textRead.addMap(doc.mapName, doc.mapCode);
    }
    return true;
}

} // namespace pageOpening
