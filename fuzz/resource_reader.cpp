// ResourceReader over arbitrary file contents: open, list, then read every
// listed name (and its 24-byte uncut form).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/ResourceReader.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzfile::Scratch scratch(data, size);
    if (!scratch.ok()) return 0;
    ResourceReader reader;
    if (!reader.open(fuzzfile::path())) return 0;
    std::vector<std::string> names;
    reader.list(&names);
    std::string out;
    for (const std::string& n : names) {
        if (reader.read(n, &out) && out.size() > size) __builtin_trap();  // nothing beyond the file
    }
    reader.read(std::string(24, 'x'), &out);
    reader.read("", &out);
    reader.close();
    return 0;
}
