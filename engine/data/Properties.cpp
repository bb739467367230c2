/*
 * Converts a property map to escaped text lines and back. Encoding escapes keys and values before
 * joining them, and decoding splits lines and pairs before unescaping them, so a raw line feed or
 * '=' is always structure and never data. Both escape functions change their argument, which is
 * why the encoder works on copies of the map's strings.
 */
#include "engine/data/Properties.h"

#include <cstring>

#include "engine/data/StringUtils.h"

namespace {

struct Escape {
    const char* word;  // text after the backslash
    char plain;
};
// No word is the beginning of another, so at most one entry can match at a given backslash.
const Escape kEscapes[] = {{"\\", '\\'}, {"n", '\n'}, {"equal", '='}, {"star", '*'}, {"diese", '#'}, {"coma", ';'}};

}  // namespace

std::string escapeProperty(std::string& text) {
    std::string s = replaceAll(text, "\r", "\n");
    // Backslashes are doubled before the other replacements bring in their own; done later, this
    // would turn "\equal" into "\\equal".
    s = replaceAll(s, "\\", "\\\\");
    s = replaceAll(s, "\n", "\\n");
    s = replaceAll(s, "=", "\\equal");
    s = replaceAll(s, "*", "\\star");
    s = replaceAll(s, "#", "\\diese");
    s = replaceAll(s, ";", "\\coma");
    text = s;
    return s;
}

std::string unescapeProperty(std::string& text) {
    std::string s;
    s.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\\') {
            s.push_back(c);
            ++i;
            continue;
        }
        bool matched = false;
        for (const Escape& e : kEscapes) {
            const size_t n = std::strlen(e.word);
            // For a backslash at the very end, i + 1 equals the size, which compare accepts; it
            // sees empty text and matches nothing.
            if (text.compare(i + 1, n, e.word) == 0) {
                s.push_back(e.plain);
                i += 1 + n;
                matched = true;
                break;
            }
        }
        if (!matched) {
            s.push_back(c);
            ++i;
        }
    }
    text = s;
    return s;
}

std::string encodeProperties(const Properties& map) {
    std::string out;
    for (const auto& kv : map) {
        std::string value = kv.second;
        std::string key = kv.first;
        escapeProperty(value);
        escapeProperty(key);
        if (value.empty()) continue;
        if (!out.empty()) out.push_back('\n');
        out += key;
        out.push_back('=');
        out += value;
    }
    return out;
}

Properties decodeProperties(const std::string& text) {
    Properties map;
    for (const std::string& line : splitString(text, "\n")) {
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        unescapeProperty(value);
        unescapeProperty(key);
        if (!value.empty()) map[key] = value;
    }
    return map;
}
