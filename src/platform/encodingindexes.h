#pragma once
// The index tables of the WHATWG Encoding Standard, made at build time from
// the index files in encodings/ (see its README for their source and
// licence). A table holds the code point of each pointer, 0 where the index
// has none (no index gives a pointer U+0000).

#include <cstdint>

namespace encodingindexes {

// The index of a single-byte encoding: the code points of bytes 0x80 to
// 0xFF, U+FFFD where the index has none (no index gives a byte U+FFFD).
struct SingleByte {
    const char *name;  // the Standard's name: "windows-1252", "KOI8-U", ...
    char16_t units[128];
};
extern const SingleByte kSingleByte[];
extern const int kSingleByteCount;

// The two-byte indexes, by pointer; each as long as its greatest pointer + 1.
extern const uint32_t kBig5[];  // code points beyond U+FFFF among them
extern const int kBig5Size;
extern const char16_t kEucKr[];
extern const int kEucKrSize;
extern const char16_t kGb18030[];
extern const int kGb18030Size;
extern const char16_t kJis0208[];
extern const int kJis0208Size;
extern const char16_t kJis0212[];
extern const int kJis0212Size;
// The full-width forms of the half-width katakana U+FF61 to U+FF9F.
extern const char16_t kIso2022JpKatakana[];
extern const int kIso2022JpKatakanaSize;

// gb18030's four-byte ranges: the pointer and the code point each range
// starts at, by both in rising order.
struct Gb18030Range {
    uint32_t pointer;
    uint32_t codePoint;
};
extern const Gb18030Range kGb18030Ranges[];
extern const int kGb18030RangesSize;

} // namespace encodingindexes
