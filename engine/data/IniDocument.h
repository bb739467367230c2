#pragma once
// INI text as named sections of key/value entries, in the order first met.
// Nothing is trimmed; lines without '=', with an empty key or value, or whose
// key starts with '#' or ';' are skipped.
#include <string>
#include <unordered_map>
#include <vector>

struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;  // header as written, brackets included; "" before any header
    std::vector<IniEntry> entries;
};

class IniDocument {
public:
    IniDocument() = default;
    ~IniDocument() { clear(); }
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    void clear();
    // Reads the whole regular file and parses it; false when it cannot be
    // opened or read, or is empty.
    bool load(const char* path);
    // Replaces the contents with the parsed text; false only for empty text.
    bool parse(const std::string& text);
    // Adds key=value to the first section of that name (a new section at the
    // end when there is none); an existing key keeps its first value.
    void add(const std::string& section, const std::string& key, const std::string& value);
    // The value of key in the first section named "[" + section + "]" (the
    // unnamed section for a null or empty section), or the fallback.
    std::string get(const char* section, const char* key, const char* fallback) const;
    std::string get(const std::string& section, const std::string& key, const std::string& fallback) const;

    const std::vector<IniSection>& sections() const { return sections_; }

private:
    // Lookups by name: the index of each section in sections_, and for each
    // section the index of each key in its entries (first value wins).
    using NameIndex = std::unordered_map<std::string, size_t>;
    std::vector<IniSection> sections_;
    NameIndex sectionIndex_;
    std::vector<NameIndex> keyIndex_;
};
