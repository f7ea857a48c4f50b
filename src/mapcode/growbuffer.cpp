#include "growbuffer.h"

#include "platform/hugepages.h"

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cstdint>
#include <new>
#include <utility>

namespace htmlModule {

namespace {

// The first mapping; small pages never need more.
constexpr size_t kFirstSize = 64 * 1024;
// From this size on the block is a whole number of huge pages and asks for
// them.
constexpr size_t kHugeFrom = hugepages::kWorthFrom;
constexpr size_t kHugePage = hugepages::kHugePage;

// A text's header: its length in units, or kLong with the length in the
// eight bytes that follow, and its form.
constexpr uint32_t kLenMask = 0x3FFFFFFF;
constexpr uint32_t kLong = kLenMask;
constexpr uint32_t kNull = 0x40000000;
constexpr uint32_t kWide = 0x80000000;

struct TextAt {
    const char *units;
    size_t length;
    bool wide;
    bool null;
    size_t end;  // offset after the text
};

TextAt readText(const char *base, size_t at)
{
    const char *p = base + at;
    uint32_t head;
    std::memcpy(&head, p, sizeof head);
    size_t length = head & kLenMask;
    size_t headSize = sizeof head;
    if (length == kLong) {
        uint64_t n;
        std::memcpy(&n, p + headSize, sizeof n);
        length = size_t(n);
        headSize += sizeof n;
    }
    const bool wide = head & kWide;
    const size_t bytes = wide ? 2 * length : length;
    return {p + headSize, length, wide, bool(head & kNull), at + ((headSize + bytes + 3) & ~size_t(3))};
}

// Whether every unit of u[0..n) lies below U+0100.
bool allLatin1(const char16_t *u, size_t n)
{
    size_t i = 0;
    char16_t high = 0;
#ifdef __SSE2__
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i)));
    const __m128i highBytes = _mm_and_si128(any, _mm_set1_epi16(short(0xFF00)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(highBytes, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    for (; i < n; ++i)
        high |= u[i];
    return high < 0x100;
}

// Writes the units u[0..n), all below U+0100, as bytes to d.
void narrow(const char16_t *u, char *d, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(u + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i)
        d[i] = char(u[i]);
}

size_t pageRounded(size_t n)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (n + page - 1) / page * page;
}

} // namespace

GrowBuffer::~GrowBuffer()
{
    if (m_data)
        munmap(m_data, m_capacity);
}

GrowBuffer::GrowBuffer(GrowBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

GrowBuffer &GrowBuffer::operator=(GrowBuffer &&other) noexcept
{
    if (this != &other) {
        if (m_data)
            munmap(m_data, m_capacity);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

// Address space for size bytes (a multiple of kHugePage) that starts on a
// huge page, readable and writable; nullptr when the system refuses.
char *hugeAlignedSpace(size_t size)
{
    // One huge page more than asked for, to cut the aligned stretch out of.
    char *p = static_cast<char *>(mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED)
        return nullptr;
    char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(p) + kHugePage - 1)
                                             & ~uintptr_t(kHugePage - 1));
    if (aligned > p)
        munmap(p, size_t(aligned - p));
    char *end = p + size + kHugePage;
    if (aligned + size < end)
        munmap(aligned + size, size_t(end - (aligned + size)));
    return aligned;
}

void GrowBuffer::reserve(size_t bytes)
{
    if (!m_data && bytes >= kHugeFrom && bytes <= size_t(-1) / 4)
        growTo(bytes);
}

void GrowBuffer::growFor(size_t n)
{
    if (n > size_t(-1) / 4 - m_size)
        throw std::bad_alloc();
    size_t capacity = m_capacity ? m_capacity : kFirstSize;
    while (capacity - m_size < n)
        capacity *= 2;
    if (!growTo(capacity))
        throw std::bad_alloc();
}

bool GrowBuffer::growTo(size_t capacity)
{
    // A large block starts on a huge page and is a whole number of them, so
    // that all of it can take them.
    const bool huge = capacity >= kHugeFrom;
    capacity = huge ? (capacity + kHugePage - 1) / kHugePage * kHugePage : pageRounded(capacity);
    void *p = MAP_FAILED;
    // In place where the address space after the block is free: no move.
    if (m_data)
        p = mremap(m_data, m_capacity, capacity, 0);
    if (p == MAP_FAILED) {
        char *space = huge ? hugeAlignedSpace(capacity) : nullptr;
        if (m_data) {
            // The kernel moves the pages: no copy.
            p = space ? mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE | MREMAP_FIXED, space)
                      : mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
            if (p == MAP_FAILED && space)
                munmap(space, capacity);
        } else {
            p = space ? space
                      : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
        }
    }
    if (p == MAP_FAILED)
        return false;
    m_data = static_cast<char *>(p);
    m_capacity = capacity;
    hugepages::advise(m_data, m_capacity);
    return true;
}

size_t GrowBuffer::putText(QStringView text, bool isNull)
{
    const size_t at = m_size;
    const char16_t *u = text.utf16();
    const size_t n = size_t(text.size());
    const bool wide = !allLatin1(u, n);
    const bool isLong = n >= kLong;
    const size_t headSize = isLong ? sizeof(uint32_t) + sizeof(uint64_t) : sizeof(uint32_t);
    const size_t bytes = wide ? 2 * n : n;
    char *p = extend((headSize + bytes + 3) & ~size_t(3));
    const uint32_t head = uint32_t(isLong ? kLong : n) | (isNull ? kNull : 0) | (wide ? kWide : 0);
    std::memcpy(p, &head, sizeof head);
    if (isLong) {
        const uint64_t length = n;
        std::memcpy(p + sizeof head, &length, sizeof length);
    }
    p += headSize;
    if (wide)
        std::memcpy(p, u, bytes);
    else
        narrow(u, p, n);
    return at;
}

QString GrowBuffer::text(size_t at, size_t *end) const
{
    const TextAt t = readText(m_data, at);
    if (end)
        *end = t.end;
    if (t.null)
        return QString();
    if (!t.wide)
        return QString::fromLatin1(t.units, qsizetype(t.length));
    QString s(qsizetype(t.length), Qt::Uninitialized);
    std::memcpy(s.data(), t.units, 2 * t.length);
    return s;
}

QStringView GrowBuffer::textView(size_t at, QString &scratch, size_t *end) const
{
    const TextAt t = readText(m_data, at);
    if (end)
        *end = t.end;
    if (t.null)
        return QStringView();
    if (t.wide)
        return QStringView(reinterpret_cast<const char16_t *>(t.units), qsizetype(t.length));
    scratch.resize(qsizetype(t.length));
    char16_t *d = reinterpret_cast<char16_t *>(scratch.data());
    const uchar *s = reinterpret_cast<const uchar *>(t.units);
    for (size_t i = 0; i < t.length; ++i)
        d[i] = s[i];
    return scratch;
}

} // namespace htmlModule
