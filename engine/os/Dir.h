#pragma once
// Directory listing of the host: every entry of one directory, "." and ".."
// included where the host lists them, in the host's order.
#include <cstdint>
#include <string>

namespace os {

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
