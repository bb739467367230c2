// POSIX backend of engine/os/Dir.h: directory listing.
// Depends on: opendir/readdir and fstatat (links followed).
#include "engine/os/Dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace os {

DirListing::~DirListing() { close(); }

bool DirListing::open(const char* path) {
    close();
    if (!path || !*path) return false;
    DIR* d = opendir(path);
    if (!d) return false;
    handle_ = d;
    return true;
}

bool DirListing::next(DirEntry* entry) {
    if (!handle_ || !entry) return false;
    DIR* d = static_cast<DIR*>(handle_);
    const dirent* e = readdir(d);
    if (!e) return false;
    entry->name = e->d_name;
    entry->isDirectory = false;
    entry->size = 0;
    // Links are followed. An entry that cannot be followed (a dangling or
    // looping link, or any entry of a folder that can be read but not
    // searched) has no size; it is a directory only when the listing says so.
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, 0) == 0) {
        entry->isDirectory = S_ISDIR(st.st_mode);
        if (!entry->isDirectory && st.st_size > 0) entry->size = static_cast<uint64_t>(st.st_size);
    } else if (e->d_type == DT_DIR) {
        entry->isDirectory = true;
    }
    return true;
}

void DirListing::close() {
    if (handle_) closedir(static_cast<DIR*>(handle_));
    handle_ = nullptr;
}

}  // namespace os
