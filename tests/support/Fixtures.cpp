/*
 * Looks up outside files and tools for the tests and words the message for an absent one; an empty
 * string means "present" from missingFixture but "not found" from the program searches.
 */
#include "tests/support/Fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace quilltest {

bool fixturesRequired() {
    const char* v = std::getenv("QUILL_REQUIRE_FIXTURES");
    return v && std::strcmp(v, "1") == 0;
}

std::string missingFixture(const std::string& what, const std::string& path, const std::string& package) {
    std::error_code ec;
    // With an error_code a failed lookup counts as missing instead of throwing.
    if (!path.empty() && std::filesystem::exists(path, ec)) return "";
    std::string msg =
        what + (path.empty() ? "" : " (" + path + ")") + " is missing: install the Debian package " + package;
    if (fixturesRequired()) msg += " (QUILL_REQUIRE_FIXTURES=1: a missing fixture is a failure)";
    return msg;
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const std::string candidate = dir + "/" + name;
        // X_OK also holds for folders that may be entered, so the second check keeps out a
        // directory of that name.
        if (access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate)) return candidate;
    }
    return "";
}

std::string imageMagickConvert() {
    for (const char* name : {"convert", "convert-im6.q16"}) {
        const std::string p = findProgram(name);
        if (!p.empty()) return p;
    }
    return "";
}

}  // namespace quilltest
