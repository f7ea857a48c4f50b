#include "hugepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace hugepages {

void advise(const void *p, size_t bytes)
{
    if (!p || bytes < kWorthFrom)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (begin + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    const uintptr_t end = (begin + bytes) & ~uintptr_t(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}

} // namespace hugepages
