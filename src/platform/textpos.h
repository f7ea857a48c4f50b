#pragma once
// The program speaks of text and file positions 1-based, as users and pages
// do; C++ containers index from 0. These two are the only conversions.

#include <QtGlobal>

namespace textpos {

// 1-based position to 0-based index.
constexpr qsizetype toIndex(qint64 pos) { return qsizetype(pos - 1); }
// 0-based index to 1-based position.
constexpr qint64 toPos(qsizetype index) { return qint64(index) + 1; }

// A run of a file's bytes: the positions of its first and last byte.
struct ByteRun {
    qint64 first = 0;
    qint64 last = 0;
    bool operator==(const ByteRun &) const = default;
};

} // namespace textpos
