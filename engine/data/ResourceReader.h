#pragma once
// Reader of the resource archive found at the end of a file (layout in
// ResourceEntry.h). No offset or length from the file is trusted: an entry
// whose blob does not lie between the start of the file and the start of the
// index is listed but cannot be read.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/ResourceEntry.h"

// The index of the archive that ends at end in file: its count records of 32
// bytes as stored, and the position of the first. False unless the trailer's
// tag, a count of 1 or more and the whole index lie inside the file before end.
bool readResourceIndex(FILE* file, uint64_t end, std::unique_ptr<unsigned char[]>* records, size_t* count,
                       uint64_t* indexStart);

class ResourceReader {
public:
    ResourceReader() = default;
    ~ResourceReader();
    ResourceReader(const ResourceReader&) = delete;
    ResourceReader& operator=(const ResourceReader&) = delete;

    // Closes any open archive, then opens the file and reads its index.
    // False (and closed) for a missing or non-regular file, a file shorter
    // than its trailer and index, a trailer without the tag or a count of 0.
    // While a rollback record applies (a pack at work, or one stopped
    // midway), the archive read is the one that ends at the record's length,
    // the file's last complete state; the file is not changed and no writer
    // is waited for.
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
