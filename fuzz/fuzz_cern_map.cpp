// The CERN map-file reader on arbitrary bytes (see mapfile_check.h).
#include "mapfile_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzcheck::checkMapFile(data, size, mapFiles::Format::CERN);
}
