/*
 * Turns INI text into ordered sections of entries and answers lookups by section and key. load
 * reads a file into memory and hands it to parse, which walks the characters once and passes
 * finished lines to add. The section and key indexes hold positions in sections_ and in each entry
 * list, and keyIndex_ runs parallel to sections_, so they have to change together.
 */
#include "engine/data/IniDocument.h"

#include "engine/data/FileUtils.h"

void IniDocument::clear() {
    sections_.clear();
    sectionIndex_.clear();
    keyIndex_.clear();
}

bool IniDocument::load(const char* path) {
    clear();
    std::string text;
    if (!path || !fileToString(path, &text)) return false;
    return parse(text);
}

bool IniDocument::parse(const std::string& text) {
    clear();
    if (text.empty()) return false;
    std::string key, value, section;
    bool inValue = false;
    bool inHeader = false;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!key.empty()) {
                // The header keeps its brackets, so get has to build "[video]" from "video". A
                // header without a closing bracket reaches add with an empty value and is dropped.
                if (inHeader && key.back() == ']') section = key;
                else add(section, key, value);
            }
            key.clear();
            value.clear();
            inValue = false;
            inHeader = false;
        } else if (inValue) {
            value.push_back(c);
        } else if (c == '=' && !inHeader) {
            inValue = true;
        } else {
            key.push_back(c);
            inHeader = key[0] == '[';
        }
    }
    // Text may end without a line break: after "a=1" the loop leaves key "a" and value "1"
    // pending.
    if (!key.empty() && key[0] != '[') add(section, key, value);
    return true;
}

void IniDocument::add(const std::string& section, const std::string& key, const std::string& value) {
    if (key.empty() || key[0] == '#' || key[0] == ';' || value.empty()) return;
    const auto found = sectionIndex_.find(section);
    if (found == sectionIndex_.end()) {
        sectionIndex_.emplace(section, sections_.size());
        sections_.push_back(IniSection{section, {IniEntry{key, value}}});
        keyIndex_.push_back(NameIndex{{key, 0}});
        return;
    }
    IniSection& s = sections_[found->second];
    // emplace refuses a key already present, which keeps the first value; the stored position is
    // the one the push below fills.
    if (!keyIndex_[found->second].emplace(key, s.entries.size()).second) return;
    s.entries.push_back(IniEntry{key, value});
}

std::string IniDocument::get(const std::string& section, const std::string& key, const std::string& fallback) const {
    if (key.empty()) return fallback;
    const std::string name = section.empty() ? std::string() : "[" + section + "]";
    const auto sec = sectionIndex_.find(name);
    if (sec == sectionIndex_.end()) return fallback;
    const NameIndex& keys = keyIndex_[sec->second];
    const auto entry = keys.find(key);
    return entry == keys.end() ? fallback : sections_[sec->second].entries[entry->second].value;
}

std::string IniDocument::get(const char* section, const char* key, const char* fallback) const {
    const std::string fb = fallback ? fallback : "";
    if (!key || !*key) return fb;
    return get(std::string(section ? section : ""), std::string(key), fb);
}
