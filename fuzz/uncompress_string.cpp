// uncompressString on arbitrary bytes: never more than its 500000-byte
// limit, and whatever it gives compresses and comes back the same.
#include <cstdint>
#include <string>

#include "engine/data/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::string out = "untouched";
    if (!uncompressString(in, &out)) {
        if (out != "untouched") __builtin_trap();
        return 0;
    }
    if (out.size() > 500000) __builtin_trap();
    std::string packed, back;
    if (!compressString(out, &packed) || !uncompressString(packed, &back) || back != out) __builtin_trap();
    return 0;
}
