#pragma once
// Reader of the resource archive found at the end of a file (layout in
// ResourceEntry.h). No offset or length from the file is trusted: an entry
// whose blob does not lie between the start of the file and the start of the
// index is listed but cannot be read.
#include <cstdint>
#include <cstdio>
#include <string>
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
    // first). One seek and one read of the file per entry tried.
    bool read(const std::string& name, std::string* out);
    void close();

    bool isOpen() const { return file_ != nullptr; }

private:
    FILE* file_ = nullptr;
    std::vector<ResourceEntry> index_;
    uint64_t indexStart_ = 0;  // file position of the first index record
};
