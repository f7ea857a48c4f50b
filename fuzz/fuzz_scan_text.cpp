// The tag scanner in string mode and the area reader on arbitrary text.
#include "mapcode/codereader.h"
#include "mapcode/scanner.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const htmlModule::ScanResult r = htmlModule::renderHtml(QString(), text);
    if (r.tokens.isEmpty())
        __builtin_trap();  // the header token is always there
    htmlModule::getAreasFromText(text);
    return 0;
}
