/*
 * Ends the writing of a file, gathering errors from writes, flush and close, and deletes the
 * remains of a failed one.
 */
#include "engine/graphics/WrittenFile.h"

#include <filesystem>
#include <system_error>

bool closeWrittenFile(FILE* file) {
    if (!file) return false;
    bool ok = std::fflush(file) == 0 && !std::ferror(file);
    // Runs even after an earlier error, so the handle is released.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}

void discardWrittenFile(const char* path) {
    if (!path) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && !ec) std::filesystem::remove(path, ec);
}
