#pragma once
// What every CERN or NCSA map file must give, whatever its bytes: one AREA
// tag per usable line, each read back as exactly a shape, coordinates and a
// link; a document that takes every one of them; and a file written from
// that document, each link as a URL of printable ASCII that the reader
// takes whole, that gives the same areas again with links to the same
// URLs, less those whose links give no URL, which write no line.

#include "model/mapdocument.h"
#include "files/mapfiles.h"
#include "mapcode/codereader.h"
#include "settings/settingsclass.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace fuzzcheck {

// Whole, small, non-negative numbers: the coordinates a map file carries
// through export and import unchanged.
inline bool plainCoords(const QString &coords)
{
    const QStringList fields = coords.split(u',');
    for (const QString &f : fields) {
        if (f.isEmpty() || f.size() > 6)
            return false;
        for (QChar c : f)
            if (c < u'0' || c > u'9')
                return false;
    }
    return true;
}

// A URL as written is one field of its line that the reader takes whole:
// printable ASCII without a blank, a comma, a parenthesis or a quote.
inline void checkUrl(const QString &url)
{
    for (QChar c : url) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || u == u',' || u == u'(' || u == u')' || u == u'\'' || u == u'"')
            __builtin_trap();
    }
}

inline void readInto(MapDocument &doc, const settingsClass &settings, const mapFiles::Imported &file)
{
    doc.attributes.clear();
    if (!openCode(doc, settings, true, file.code, QString())) {
        // Only a tag too long to hold stops the reading.
        if (file.code.size() < htmlModule::kMaxTagText)
            __builtin_trap();
        return;
    }
    if (doc.attributes.size() != file.areas)
        __builtin_trap();
}

inline int checkMapFile(const uint8_t *data, size_t size, mapFiles::Format format)
{
    const mapFiles::Imported file =
        mapFiles::readMapFile(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)), format);
    if ((file.areas == 0) != file.code.isEmpty())
        __builtin_trap();
    if (file.points && format != mapFiles::Format::NCSA)
        __builtin_trap();

    htmlModule::ScanStatus status;
    const QList<CaseDict> records = htmlModule::getAreasFromText(file.code, &status);
    if (!status.ok())
        return 0;
    if (records.size() != file.areas)
        __builtin_trap();
    for (const CaseDict &r : records) {
        const QString shape = r.value(u"SHAPE");
        if (r.count() != 3 || !r.hasKey(u"COORDS") || r.value(u"HREF").isEmpty()
            || (shape != u"rect" && shape != u"circle" && shape != u"poly"))
            __builtin_trap();
    }

    settingsClass settings;
    settings.setDefaultSettings();
    settings.alwaysConvertEntities = false;
    MapDocument doc;
    doc.imageW = 640;
    doc.imageH = 480;
    doc.page.mapEncoding = QStringLiteral("utf-8");
    readInto(doc, settings, file);

    // Written and read again: every area whose link gives a URL comes back
    // with a link to that URL, and those with plain coordinates come back
    // as they were otherwise; an area whose link gives none writes no line.
    MapDocument again;
    again.imageW = doc.imageW;
    again.imageH = doc.imageH;
    again.page.mapEncoding = doc.page.mapEncoding;
    const QByteArray written = mapFiles::mapFileText(doc, format);
    const mapFiles::Imported reread = mapFiles::readMapFile(written, format);
    QList<CaseDict> linked;
    QStringList urls;
    for (const CaseDict &a : std::as_const(doc.attributes)) {
        const QString url = mapFiles::linkUrl(a.value(u"HREF"));
        checkUrl(url);
        if (!url.isEmpty()) {
            linked << a;
            urls << url;
        }
    }
    if (reread.areas != linked.size())
        __builtin_trap();
    readInto(again, settings, reread);
    if (again.attributes.size() != linked.size())
        return 0; // too long to hold, as the first reading may have been
    for (qsizetype i = 0; i < linked.size(); ++i) {
        CaseDict back = again.attributes[i];
        if (mapFiles::linkUrl(back.value(u"HREF")) != urls[i])
            __builtin_trap();
        back.setValue(QStringLiteral("HREF"), linked[i].value(u"HREF"));
        if (plainCoords(linked[i].value(u"COORDS")) && back != linked[i])
            __builtin_trap();
    }
    return 0;
}

} // namespace fuzzcheck
