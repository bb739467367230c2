/*
 * Wraps stdio calls with std::filesystem checks that report through error codes, so filesystem
 * errors come back as null, -1 or false.
 */
#include "engine/graphics/ImageFile.h"

#include <filesystem>
#include <system_error>

FILE* openRegularFile(const char* path) {
    if (!path) return nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec) || ec) return nullptr;
    return std::fopen(path, "rb");
}

int64_t openFileSize(FILE* file) {
    if (!file || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return -1;
    return int64_t(size);
}

bool closeWrittenFile(FILE* file) {
    if (!file) return false;
    // ferror catches a write that failed earlier, which a successful flush of the remaining bytes
    // would hide.
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

void discardWrittenFile(const char* path) {
    if (!path) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && !ec) std::filesystem::remove(path, ec);
}
