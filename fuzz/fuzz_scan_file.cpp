// The tag scanner in file mode (charsets, restarts, byte positions) and the
// page readers built on it, on arbitrary page bytes.
#include "mapcode/mapsinpage.h"
#include "mapcode/scanner.h"
#include "platform/charset.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const htmlModule::ScanResult r = htmlModule::renderHtml(path, QString());
    if (!r.status.ok() || r.tokens.isEmpty() || r.passes < 1 || r.passes > 3)
        __builtin_trap();
    // Every position lies inside the file, and a tag ends after it starts.
    for (qsizetype i = 1; i < r.tokens.size(); ++i) {
        const qint64 start = r.tokens[i].value(u"ztr start").toLongLong();
        const qint64 stop = r.tokens[i].value(u"ztr stop").toLongLong();
        if (start < 1 || stop <= start || stop > qint64(size))
            __builtin_trap();
    }
    // A map's bytes, read in the page's charset, run from a "<" to a ">"
    // (in UTF-16 and UTF-32 these are more than one byte each).
    const htmlModule::MapsResult maps = htmlModule::getMapsFromFile(path);
    for (const CaseDict &m : maps.maps) {
        const qint64 start = m.value(u"start").toLongLong();
        const qint64 stop = m.value(u"stop").toLongLong();
        if (start < 1 || stop <= start || stop > qint64(size))
            __builtin_trap();
        const QString code = Charset::forName(m.value(u"encoding"))
                                 .decode(QByteArray(reinterpret_cast<const char *>(data) + start - 1,
                                                    qsizetype(stop - start + 1)));
        if (!code.startsWith(u'<') || !code.endsWith(u'>'))
            __builtin_trap();
        // What the map holds besides its areas lies between its tags, in
        // page order.
        const QString content = m.value(u"content");
        const std::vector<textpos::ByteRun> runs = htmlModule::contentRuns(content);
        if (runs.empty() != content.isEmpty())
            __builtin_trap();
        qint64 after = start;
        for (const textpos::ByteRun &r : runs) {
            if (r.first <= after || r.last < r.first || r.last >= stop)
                __builtin_trap();
            after = r.last;
        }
    }
    const htmlModule::BodyRecord body = htmlModule::findBodyTagInFile(path);
    if (body.pos < 0 || body.pos > qint64(size) + 1)
        __builtin_trap();
    return 0;
}
