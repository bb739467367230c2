// POSIX backend of engine/os/Path.h: the executable's path, directories,
// regular files only, sizes and truncation.
// Depends on: /proc/self/exe, open/fstat/fcntl, fdopen, ftruncate.
#include "engine/os/Path.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace os {

std::string executablePath() {
    // readlink does not say whether it truncated: retry with a larger buffer
    // until the result is shorter than the buffer.
    for (size_t cap = 256; cap <= (size_t(1) << 20); cap *= 4) {
        std::vector<char> buf(cap);
        const ssize_t n = readlink("/proc/self/exe", buf.data(), cap);
        if (n < 0) return std::string();
        if (static_cast<size_t>(n) < cap) return std::string(buf.data(), static_cast<size_t>(n));
    }
    return std::string();
}

bool makeDirectory(const char* path) {
    if (!path || !*path) return false;
    return mkdir(path, 0777) == 0;
}

FILE* openRegularFile(const char* path, const char* mode, OpenFailure* why) {
    OpenFailure dummy;
    OpenFailure& failure = why ? *why : dummy;
    failure = OpenFailure::Unreadable;
    if (!path || !*path) {
        failure = OpenFailure::Missing;
        return nullptr;
    }
    if (!mode) return nullptr;
    int flags;
    if (std::strcmp(mode, "rb") == 0 || std::strcmp(mode, "r") == 0) {
        flags = O_RDONLY;
    } else if (std::strcmp(mode, "rb+") == 0 || std::strcmp(mode, "r+b") == 0 || std::strcmp(mode, "r+") == 0) {
        flags = O_RDWR;
    } else {
        return nullptr;
    }
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) failure = OpenFailure::Missing;
        if (errno == EISDIR) failure = OpenFailure::NotRegular;  // a directory opened for writing
        return nullptr;
    }
    struct stat st;
    const bool statted = fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        if (statted) failure = OpenFailure::NotRegular;
        ::close(fd);
        return nullptr;
    }
    const int fl = fcntl(fd, F_GETFL);
    if (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, mode);
    if (!f) {
        ::close(fd);
        return nullptr;
    }
    failure = OpenFailure::None;
    return f;
}

int64_t fileSize(FILE* file) {
    if (!file) return -1;
    if (std::fflush(file) != 0) return -1;
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool truncateFile(FILE* file, uint64_t length) {
    if (!file || length > static_cast<uint64_t>(INT64_MAX)) return false;
    std::fflush(file);  // whatever is still buffered is cut off anyway
    return ftruncate(fileno(file), static_cast<off_t>(length)) == 0;
}

}  // namespace os
