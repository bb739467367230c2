#pragma once
// Host paths and files: the running executable's path, directory creation,
// opening regular files only, file sizes and truncation.
#include <cstdint>
#include <cstdio>
#include <string>

namespace os {

// Absolute path of the running executable in the host's own form, or ""
// when the host cannot tell it. Never a truncated path.
std::string executablePath();

// Creates one directory (parents are not created). False when it exists
// or cannot be created.
bool makeDirectory(const char* path);

// Why openRegularFile gave null.
enum class OpenFailure {
    None,
    Missing,     // no such file (or a path component is missing)
    NotRegular,  // a directory, device, pipe or socket
    Unreadable,  // it exists but cannot be opened (permissions, bad mode...)
};

// Opens a regular file with a stdio mode ("rb" or "rb+"; neither creates).
// Directories, devices, pipes and sockets are refused without blocking:
// null is returned for them as for a missing file. When why is given it
// tells the reason of a null result (None on success).
FILE* openRegularFile(const char* path, const char* mode, OpenFailure* why = nullptr);

// Size of an open file in bytes, or -1 when it cannot be told.
int64_t fileSize(FILE* file);

// Cuts an open file (flushed first) back to length bytes.
bool truncateFile(FILE* file, uint64_t length);

}  // namespace os
