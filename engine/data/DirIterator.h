#pragma once
// Lists the entries of one directory, one at a time, over the OS layer's
// directory listing: every entry the host reports ("." and ".." included), in
// the host's order, nothing filtered.
//   DirIterator it; if (it.open(dir)) while (it.next()) use(it.name());
// After open the first entry is already current; the first next reports it.
#include <cstdint>
#include <string>

#include "engine/os/Dir.h"

class DirIterator {
public:
    DirIterator();
    ~DirIterator();
    DirIterator(const DirIterator&) = delete;
    DirIterator& operator=(const DirIterator&) = delete;

    // Closes any search, then starts listing directory. False (closed) for a
    // null or empty text or a directory that cannot be listed.
    bool open(const char* directory);
    bool next();
    // Current entry's name, "" without one; valid until next, open or close.
    const char* name() const;
    // False only for a current entry that is a directory.
    bool isFile() const;
    // Low 32 bits of the current file's size; 0 for a directory or no entry.
    uint32_t size() const;
    // The directory as given to open, one backslash and the entry's name; ""
    // without an entry. The backslash is used on every host: the text keeps
    // the one form callers compare and print, and nothing in the engine opens it.
    std::string fullPath();
    // Text after the last '.' of the name, case kept; "" when there is none or
    // the only dot is the first character.
    std::string extension();
    void close();

private:
    void reset();

    os::DirListing listing_;  // the open search
    os::DirEntry entry_;      // the current entry as the host reported it
    uint8_t hasEntry_ = 0;
    uint8_t firstPending_ = 1;
    std::string extensionText_;
    std::string fullPathText_;
    std::string directory_;
};
