// openCode on arbitrary code: two texts, any picture size, with and without
// a charset, opened and imported.
#include "settings/settingsclass.h"
#include "model/mapdocument.h"
#include "mapcode/codereader.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const int w = int(data[1]) * 8;
    const int h = int(data[2]) * 8;
    data += 3;
    size -= 3;
    // The texts are separated by the first NUL byte, if any.
    const void *nul = std::memchr(data, 0, size);
    const size_t lenA = nul ? size_t(static_cast<const uint8_t *>(nul) - data) : size;
    const QString a = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(lenA));
    const QString b = nul ? QString::fromUtf8(reinterpret_cast<const char *>(data) + lenA + 1,
                                              qsizetype(size - lenA - 1))
                          : QString();

    settingsClass settings;
    settings.setDefaultSettings();
    settings.alwaysConvertEntities = flags & 1;
    MapDocument doc;
    doc.imageW = w;
    doc.imageH = h;
    doc.page.mapEncoding = (flags & 2) ? QString() : QStringLiteral("utf-8");
    if (!openCode(doc, settings, flags & 4, a, b))
        return 0;
    for (const CaseDict &area : doc.attributes) {
        if (!area.hasKey(u"SHAPE") || !area.hasKey(u"COORDS") || area.hasKey(u"NOHREF")
            || area.hasKey(u"/"))
            __builtin_trap();
    }
    return 0;
}
