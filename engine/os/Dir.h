#pragma once
// Directory listing of the host: every entry of one directory, "." and ".."
// included where the host lists them, in the host's order.
#include <cstdint>
#include <string>

namespace os {

// Links are followed: a link to a folder is a directory, a link to a file
// has that file's size. What cannot be followed is still listed: a dangling
// or looping link is a file of size 0, and in a folder that can be read but
// not searched every entry has its name only, size 0, a directory when the
// listing itself says so (a process allowed to search it anyway sees the
// real sizes).
struct DirEntry {
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0;  // bytes; 0 for a directory
};

class DirListing {
public:
    DirListing() = default;
    ~DirListing();
    DirListing(const DirListing&) = delete;
    DirListing& operator=(const DirListing&) = delete;

    // Starts listing the directory; closes any listing already open.
    bool open(const char* path);
    // The next entry; false when none is left or nothing is open.
    bool next(DirEntry* entry);
    void close();
    bool isOpen() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

}  // namespace os
