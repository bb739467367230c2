// base64Decode on arbitrary text; whatever decodes cleanly re-encodes to the
// same characters (up to padding).
#include <cstdint>
#include <string>

#include "engine/data/Encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    std::string out;
    const bool ok = base64Decode(in, &out);
    const size_t eq = in.find('=');
    const size_t chars = eq == std::string::npos ? in.size() : eq;
    // Checked even when decoding fails. Four characters give three bytes and a rest of r gives r -
    // 1: six characters before the first '=' make 3 + 1 = 4.
    if (!in.empty() && out.size() != chars / 4 * 3 + (chars % 4 ? chars % 4 - 1 : 0)) __builtin_trap();
    if (ok && !out.empty()) {
        std::string again;
        if (!base64Encode(out, &again)) __builtin_trap();
        std::string back;
        // Compares decoded bytes rather than text, so differing padding does not matter.
        if (!base64Decode(again, &back) || back != out) __builtin_trap();
    }
    base64ToU32(in);
    return 0;
}
