// Escaped properties text and INI text from arbitrary bytes; the decoded map
// survives an encode/decode round trip.
#include <cstdint>
#include <string>

#include "engine/data/IniDocument.h"
#include "engine/data/Properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Properties map = decodeProperties(text);
    // Keys and values without carriage returns come back unchanged.
    Properties plain;
    for (const auto& kv : map) {
        if (kv.first.find('\r') == std::string::npos && kv.second.find('\r') == std::string::npos) plain.insert(kv);
    }
    if (decodeProperties(encodeProperties(plain)) != plain) __builtin_trap();

    IniDocument ini;
    ini.parse(text);
    for (const IniSection& s : ini.sections()) {
        for (const IniEntry& e : s.entries) {
            const std::string name = s.name.size() >= 2 ? s.name.substr(1, s.name.size() - 2) : std::string();
            ini.get(name, e.key, "");
        }
    }
    ini.get("", "a", "fallback");
    return 0;
}
