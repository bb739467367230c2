#pragma once
// A reader of the resource archive written from its file layout alone, with
// no code shared with the engine's reader: big-endian integers, a 4-byte
// trailer (0x37 0x38 and the entry count), 32-byte index records (a 24-byte
// scrambled name block, blob offset, blob length), and bytes scrambled by a
// counter that starts at 0x1D for each name block or blob, goes up by one per
// byte and wraps back after 113 bytes.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace layout {

struct Entry {
    std::string name;
    uint64_t offset = 0;
    uint64_t length = 0;
};

inline void unscramble(std::string* s, uint64_t firstIndex) {
    for (size_t i = 0; i < s->size(); ++i) {
        (*s)[i] = static_cast<char>(static_cast<unsigned char>((*s)[i]) - (0x1D + (firstIndex + i) % 113));
    }
}

inline uint64_t be(const std::string& s, size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

class Reader {
public:
    // Opens the archive that ends at end (the file's end when end is 0).
    bool open(const std::string& path, uint64_t end = 0) {
        entries.clear();
        file_.close();
        file_.clear();
        file_.open(path, std::ios::binary);
        if (!file_) return false;
        file_.seekg(0, std::ios::end);
        const uint64_t size = static_cast<uint64_t>(file_.tellg());
        if (end == 0) end = size;
        std::string trailer;
        if (end > size || end < 4 || !bytes(end - 4, 4, &trailer)) return false;
        if (trailer[0] != '\x37' || trailer[1] != '\x38') return false;
        const uint64_t n = be(trailer, 2, 2);
        if (n == 0 || end - 4 < 32 * n) return false;
        indexStart = end - 4 - 32 * n;
        std::string index;
        if (!bytes(indexStart, 32 * n, &index)) return false;
        start = indexStart;
        for (uint64_t i = 0; i < n; ++i) {
            Entry e;
            std::string block = index.substr(32 * i, 24);
            unscramble(&block, 0);
            e.name = block.substr(0, block.find('\0'));
            e.offset = be(index, 32 * i + 24, 4);
            e.length = be(index, 32 * i + 28, 4);
            if (e.offset + e.length > indexStart) return false;
            if (e.offset < start) start = e.offset;
            entries.push_back(e);
        }
        return true;
    }

    const Entry* find(const std::string& name) const {
        for (const Entry& e : entries) {
            if (e.name == name) return &e;
        }
        return nullptr;
    }

    // n bytes of an entry's content from position at, unscrambled.
    bool read(const Entry& e, uint64_t at, uint64_t n, std::string* out) {
        if (at + n > e.length || !bytes(e.offset + at, n, out)) return false;
        unscramble(out, at);
        return true;
    }
    bool read(const Entry& e, std::string* out) { return read(e, 0, e.length, out); }

    std::vector<Entry> entries;
    uint64_t start = 0;  // the first blob's offset: where the archive begins
    uint64_t indexStart = 0;

private:
    bool bytes(uint64_t at, uint64_t n, std::string* out) {
        out->assign(static_cast<size_t>(n), '\0');
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(at));
        return n == 0 || static_cast<bool>(file_.read(&(*out)[0], static_cast<std::streamsize>(n)));
    }
    std::ifstream file_;
};

}  // namespace layout
