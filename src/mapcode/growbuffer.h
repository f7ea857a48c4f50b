#pragma once
// A block of memory for the many records a scan of a large page keeps,
// filled at its end and read back by offset.
//
// The first touch of memory a process never used costs the kernel a page
// fault for every 4 KiB, and filling tens of MiB that way costs more than
// scanning the page. So the block is an anonymous mapping of its own: when
// it grows, the kernel moves its pages instead of copying them, and once it
// is large it asks for huge pages (2 MiB each) where the system gives them,
// which makes a few hundred faults of the thousands. Offsets stay valid when
// it grows; pointers into it do not.

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstring>

namespace htmlModule {

class GrowBuffer {
public:
    GrowBuffer() = default;
    ~GrowBuffer();
    GrowBuffer(const GrowBuffer &) = delete;
    GrowBuffer &operator=(const GrowBuffer &) = delete;
    GrowBuffer(GrowBuffer &&other) noexcept;
    GrowBuffer &operator=(GrowBuffer &&other) noexcept;

    size_t size() const { return m_size; }
    const char *data() const { return m_data; }
    char *data() { return m_data; }

    // Adds n bytes at the end and returns where they start; their values
    // are the caller's to write. Throws std::bad_alloc when the system has
    // no memory to give.
    char *extend(size_t n)
    {
        if (m_capacity - m_size < n)
            growFor(n);
        char *p = m_data + m_size;
        m_size += n;
        return p;
    }
    void append(const void *p, size_t n)
    {
        if (n)
            std::memcpy(extend(n), p, n);
    }
    // Makes room for about bytes at once, in a block that is still empty:
    // where that is large enough for huge pages, the block is one mapping
    // aligned to them, so that it takes them from its first byte on. The
    // room is only address space until it is written. Does nothing when the
    // block has memory already or the system refuses.
    void reserve(size_t bytes);
    // Drops the bytes from size on (size <= size()).
    void truncate(size_t size) { m_size = size; }

    // Texts. putText writes a text at the end and returns its offset: a
    // header with its length and form, then its units, one byte each when
    // all lie below U+0100 (most texts of a page), else two; the end is
    // padded to four bytes. isNull keeps a null text apart from an empty one.
    size_t putText(QStringView text, bool isNull = false);
    // The text at offset at; end, when given, receives the offset after it.
    QString text(size_t at, size_t *end = nullptr) const;
    // The text at offset at as a view (a null one for a null text), made in
    // scratch when it is stored one byte a unit; valid until scratch or the
    // buffer changes.
    QStringView textView(size_t at, QString &scratch, size_t *end = nullptr) const;

private:
    void growFor(size_t n);
    // Gives the block room for capacity bytes; false when the system refuses.
    bool growTo(size_t capacity);

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace htmlModule
