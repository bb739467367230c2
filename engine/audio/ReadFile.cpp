#include "engine/audio/ReadFile.h"

#include <cstdio>
#include <new>

#include "engine/os/Path.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool readWholeFile(const char* path, uint64_t maxSize, std::unique_ptr<uint8_t[]>* bytes,
                   uint64_t* size) {
    if (path == nullptr || path[0] == '\0' || bytes == nullptr || size == nullptr) return false;
    std::unique_ptr<std::FILE, FileCloser> f(os::openRegularFile(path, "rb"));
    if (!f) return false;
    const int64_t end = os::fileSize(f.get());
    if (end <= 0 || static_cast<uint64_t>(end) > maxSize) return false;
    const uint64_t length = static_cast<uint64_t>(end);
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[length]);
    if (!buf) return false;
    if (std::fread(buf.get(), 1, length, f.get()) != length) return false;
    *bytes = std::move(buf);
    *size = length;
    return true;
}
