// Turns the Encoding Standard's index files into the C++ tables that
// encodingindexes.h declares. The build runs it:
//   maketables DATA_FOLDER OUTPUT_FILE
// It fails (and writes nothing) when a file is missing or a line is not
// "pointer<TAB>code point...", so a damaged copy never builds.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &why)
{
    std::fprintf(stderr, "maketables: %s\n", why.c_str());
    std::exit(1);
}

// The pointers of an index file and their code points.
std::map<uint32_t, uint32_t> readIndex(const std::string &folder, const std::string &name)
{
    const std::string path = folder + "/index-" + name + ".txt";
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    std::map<uint32_t, uint32_t> index;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(number);
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            fail(where + ": no tab");
        const size_t tab2 = line.find('\t', tab + 1);
        const std::string pointerText = line.substr(0, tab);
        const std::string codeText =
            line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1);
        char *end = nullptr;
        const unsigned long pointer = std::strtoul(pointerText.c_str(), &end, 10);
        if (end == pointerText.c_str() || *end != '\0')
            fail(where + ": bad pointer");
        if (codeText.size() < 3 || codeText.compare(0, 2, "0x") != 0)
            fail(where + ": bad code point");
        const unsigned long code = std::strtoul(codeText.c_str() + 2, &end, 16);
        if (*end != '\0' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            fail(where + ": bad code point");
        if (!index.emplace(uint32_t(pointer), uint32_t(code)).second)
            fail(where + ": pointer given twice");
    }
    if (index.empty())
        fail(path + ": no entries");
    return index;
}

std::string hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Writes the index as an array of its code points by pointer (0 for none).
void writeTable(std::ostringstream &out, const std::string &folder, const std::string &file,
                const char *type, const char *name, bool bmpOnly)
{
    const auto index = readIndex(folder, file);
    const uint32_t size = index.rbegin()->first + 1;
    out << "const " << type << ' ' << name << "[] = {";
    for (uint32_t p = 0; p < size; ++p) {
        const auto it = index.find(p);
        const uint32_t code = it == index.end() ? 0 : it->second;
        if (bmpOnly && code > 0xFFFF)
            fail("index-" + file + ".txt: a code point beyond U+FFFF");
        out << (p % 16 ? " " : "\n    ") << hex(code) << ',';
    }
    out << "\n};\nconst int " << name << "Size = " << size << ";\n\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: maketables DATA_FOLDER OUTPUT_FILE");
    const std::string folder = argv[1];
    std::ostringstream out;
    out << "// Made by maketables from the Encoding Standard's index files; do not edit.\n"
           "// Copyright (c) WHATWG (Apple, Google, Mozilla, Microsoft), under the BSD\n"
           "// 3-Clause License; see LICENSE beside the index files.\n\n"
           "#include \"platform/encodingindexes.h\"\n\n"
           "namespace encodingindexes {\n\n";

    // The single-byte encodings by the Standard's names; the index files
    // have the names in lower case.
    const char *const singleByte[] = {
        "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",     "ISO-8859-5",   "ISO-8859-6",
        "ISO-8859-7",   "ISO-8859-8",   "ISO-8859-10",  "ISO-8859-13",    "ISO-8859-14",  "ISO-8859-15",
        "ISO-8859-16",  "KOI8-R",       "KOI8-U",       "macintosh",      "windows-874",  "windows-1250",
        "windows-1251", "windows-1252", "windows-1253", "windows-1254",   "windows-1255", "windows-1256",
        "windows-1257", "windows-1258", "x-mac-cyrillic",
    };
    out << "const SingleByte kSingleByte[] = {\n";
    for (const char *name : singleByte) {
        std::string file = name;
        for (char &c : file)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const auto index = readIndex(folder, file);
        if (index.rbegin()->first > 127)
            fail("index-" + file + ".txt: a pointer beyond 127");
        out << "    {\"" << name << "\", {";
        for (uint32_t p = 0; p < 128; ++p) {
            const auto it = index.find(p);
            if (it != index.end() && (it->second > 0xFFFF || it->second == 0xFFFD))
                fail("index-" + file + ".txt: a code point beyond U+FFFF or U+FFFD");
            out << (p % 8 ? " " : "\n        ") << hex(it == index.end() ? 0xFFFD : it->second) << ',';
        }
        out << "\n    }},\n";
    }
    out << "};\nconst int kSingleByteCount = " << std::size(singleByte) << ";\n\n";

    writeTable(out, folder, "big5", "uint32_t", "kBig5", false);
    writeTable(out, folder, "euc-kr", "char16_t", "kEucKr", true);
    writeTable(out, folder, "gb18030", "char16_t", "kGb18030", true);
    writeTable(out, folder, "jis0208", "char16_t", "kJis0208", true);
    writeTable(out, folder, "jis0212", "char16_t", "kJis0212", true);
    writeTable(out, folder, "iso-2022-jp-katakana", "char16_t", "kIso2022JpKatakana", true);

    // The ranges: pointers and code points both rise.
    const auto ranges = readIndex(folder, "gb18030-ranges");
    out << "const Gb18030Range kGb18030Ranges[] = {\n";
    uint32_t lastCode = 0;
    for (const auto &[pointer, code] : ranges) {
        if (code < lastCode)
            fail("index-gb18030-ranges.txt: code points do not rise");
        lastCode = code;
        out << "    {" << pointer << ", " << hex(code) << "},\n";
    }
    out << "};\nconst int kGb18030RangesSize = " << ranges.size() << ";\n\n"
        << "} // namespace encodingindexes\n";

    // Written only when whole.
    const std::string text = out.str();
    const std::string temp = std::string(argv[2]) + ".new";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush())
            fail("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), argv[2]) != 0)
        fail(std::string("cannot write ") + argv[2]);
    return 0;
}
