/*
 * Reads a whole file into a heap buffer and hands buffer and size to the caller only after every
 * byte has arrived, so a failed call leaves both outputs untouched.
 */
#include "engine/audio/ReadFile.h"

#include <new>

#include "engine/data/FileUtils.h"

bool readSoundFile(const char* path, uint64_t maxSize, std::unique_ptr<uint8_t[]>* bytes, uint64_t* size) {
    if (path == nullptr || path[0] == '\0' || bytes == nullptr || size == nullptr) return false;
    WholeFile f(path, maxSize);
    if (!f.isOpen() || f.size() == 0) return false;
    const uint64_t length = f.size();
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[length]);
    if (!buf) return false;
    if (f.read(buf.get()) != length) return false;
    *bytes = std::move(buf);
    *size = length;
    return true;
}
