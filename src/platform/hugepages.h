#pragma once
// Large buffers and the cost of first touching memory.
//
// Memory a process never used costs the kernel a page fault for every
// 4 KiB on its first write, which for a buffer of megabytes can take longer
// than the work that fills it. Where the system gives huge pages (2 MiB)
// to those who ask, a buffer asks for them before it is written: a few
// faults instead of thousands.

#include <cstddef>

namespace hugepages {

constexpr size_t kHugePage = size_t(2) << 20;
// From this size on a buffer asks: a smaller one holds one whole huge page
// at the most, which saves too little to be worth asking.
constexpr size_t kWorthFrom = size_t(4) << 20;

// Asks for huge pages for the whole huge pages within the bytes from p on,
// when there are that many bytes; they should not have been written yet. A
// hint only: where the system does not give them, nothing changes.
void advise(const void *p, size_t bytes);

} // namespace hugepages
