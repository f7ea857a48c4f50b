#pragma once
// The program speaks of text and file positions 1-based, as users and pages
// do; C++ containers index from 0. These two are the only conversions.

#include <QtGlobal>

namespace textpos {

// 1-based position to 0-based index.
constexpr qsizetype toIndex(qint64 pos) { return qsizetype(pos - 1); }
// 0-based index to 1-based position.
constexpr qint64 toPos(qsizetype index) { return qint64(index) + 1; }

} // namespace textpos
