#pragma once
// Reader of the resource archive found at the end of a file (layout in
// ResourceEntry.h). No offset or length from the file is trusted: an entry
// whose blob does not lie between the start of the file and the start of the
// index is listed but cannot be read.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/ResourceEntry.h"

class ResourceReader {
public:
    ResourceReader() = default;
    ~ResourceReader();
    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;

    // Closes any open archive, then opens the file and reads its index.
    // False (and closed) for a missing or non-regular file, a file shorter
    // than its trailer and index, a trailer without the tag or a count of 0.
    bool open(const std::string& path);
    // Appends every entry name in index order; a name block without a zero
    // byte gives its 24 bytes. A null names does nothing.
    void list(std::vector<std::string>* names) const;
    // Reads the first readable entry of that exact name into out (emptied
    // first). The name is looked up in a table sorted at open; each entry
    // tried costs one seek and one read of the file.
    bool read(const std::string& name, std::string* out);
    void close();

    bool isOpen() const { return file_ != nullptr; }

private:
    std::string_view nameOf(size_t i) const { return std::string_view(index_[i].name, nameLength_[i]); }

    FILE* file_ = nullptr;
    std::vector<ResourceEntry> index_;
    std::vector<uint8_t> nameLength_;  // length of each name block's text (24 without a zero byte)
    std::vector<uint32_t> byName_;     // index positions sorted by name, then position
    uint64_t indexStart_ = 0;          // file position of the first index record
};
