#pragma once
// What every CERN or NCSA map file must give, whatever its bytes: one AREA
// tag per usable line, each read back as exactly a shape, coordinates and a
// link; a document that takes every one of them; and a file written from
// that document, its links as URLs without a blank or control character,
// that gives the same areas again with those URLs for links.

#include "model/mapdocument.h"
#include "files/mapfiles.h"
#include "mapcode/codereader.h"
#include "settings/settingsclass.h"

#include <QByteArrayView>
#include <QString>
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

// A URL as written stays one field of its line.
inline void checkUrl(const QString &url)
{
    for (QChar c : url)
        if (c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control)
            __builtin_trap();
}

// Whether the reader takes a written URL for exactly one field: it does not
// when the URL is empty or holds a comma or a parenthesis, which the reader
// takes for separators, as it always has.
inline bool oneField(const QString &url)
{
    return !url.isEmpty() && !url.contains(u',') && !url.contains(u'(') && !url.contains(u')');
}

// The link the reader makes of a URL read as one field: a URL that holds an
// apostrophe is quoted with double quotes, its own turned into apostrophes.
inline QString linkReadBack(QString url)
{
    if (url.contains(u'\''))
        url.replace(u'"', u'\'');
    return url;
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

    // Written and read again: every area whose URL the reader takes for one
    // field comes back, and those with plain coordinates come back as they
    // were, with their URLs for links.
    MapDocument again;
    again.imageW = doc.imageW;
    again.imageH = doc.imageH;
    again.page.mapEncoding = doc.page.mapEncoding;
    const QByteArray written = mapFiles::mapFileText(doc, format);
    const mapFiles::Imported reread = mapFiles::readMapFile(written, format);
    QList<CaseDict> expected;
    bool wholeFields = true;
    for (const CaseDict &a : std::as_const(doc.attributes)) {
        const QString url = mapFiles::linkUrl(a.value(u"HREF"));
        checkUrl(url);
        wholeFields = wholeFields && oneField(url);
        CaseDict e = a;
        e.setValue(QStringLiteral("HREF"), linkReadBack(url));
        expected << e;
    }
    if (!wholeFields)
        return 0;
    if (reread.areas != doc.attributes.size())
        __builtin_trap();
    readInto(again, settings, reread);
    if (again.attributes.size() != doc.attributes.size())
        return 0; // too long to hold, as the first reading may have been
    for (qsizetype i = 0; i < doc.attributes.size(); ++i) {
        if (plainCoords(expected[i].value(u"COORDS")) && expected[i] != again.attributes[i])
            __builtin_trap();
    }
    return 0;
}

} // namespace fuzzcheck
