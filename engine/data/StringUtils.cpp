#include "engine/data/StringUtils.h"

#include <cctype>
#include <cstring>

namespace {

// The 52 accented Latin-1 bytes and their plain letters, position by position.
const char kAccented[] =
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD1\xD2\xD3\xD4\xD5\xD6\xD9\xDA\xDB\xDC\xDD"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF1\xF2\xF3\xF4\xF5\xF6\xF9\xFA\xFB\xFC\xFD";
const char kPlain[] = "AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuy";
static_assert(sizeof(kAccented) == 53 && sizeof(kPlain) == 53, "52 pairs");

// The plain letters are never accented bytes, so one pass through a byte
// map equals replacing each accented byte in turn.
struct AccentMap {
    unsigned char to[256];
    AccentMap() {
        for (int i = 0; i < 256; ++i) to[i] = static_cast<unsigned char>(i);
        for (int i = 0; i < 52; ++i)
            to[static_cast<unsigned char>(kAccented[i])] = static_cast<unsigned char>(kPlain[i]);
    }
};

}  // namespace

void toUpper(std::string* s) {
    if (!s) return;
    for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

void toLower(std::string* s) {
    if (!s) return;
    for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void removeAccents(std::string* s) {
    if (!s) return;
    static const AccentMap map;
    for (char& c : *s) c = static_cast<char>(map.to[static_cast<unsigned char>(c)]);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    size_t found = s.find(from);
    if (found == std::string::npos) return s;
    // One scan of the original: the search resumes right after each
    // replaced occurrence, which is right after the inserted text.
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    while (found != std::string::npos) {
        out.append(s, start, found - start);
        out.append(to);
        start = found + from.size();
        found = s.find(from, start);
    }
    out.append(s, start, std::string::npos);
    return out;
}

std::vector<std::string> splitString(std::string s, const std::string& separator) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    if (separator.empty()) {
        parts.reserve(s.size());
        for (char c : s) parts.push_back(c == '\0' ? std::string() : std::string(1, c));
        return parts;
    }
    size_t start = 0;
    for (size_t at = s.find(separator); at != std::string::npos; at = s.find(separator, start)) {
        parts.push_back(s.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(s.substr(start));
    return parts;
}
