/*
 * Gives a test files to work on and a way to run a program on them. TempDir makes the folder and
 * operator/ builds the paths that writeFile and readFile take; its destructor deletes the folder
 * with its contents. runProgram wraps execv in a function for runChild and passes the file size
 * limit on.
 */
#pragma once
// Helpers for the data and tools tests: a fresh temporary folder, whole-file
// writes and reads, and running a command with its output captured.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"

namespace datatest {

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        char tmpl[] = "/tmp/quill-data-XXXXXX";
        const char* p = mkdtemp(tmpl);
        if (p) path_ = p;
    }
    ~TempDir() {
        if (!path_.empty()) {
            const std::string cmd = "rm -rf '" + path_ + "'";
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
        }
    }
    // Two copies would hold the same path, and the first one destroyed would delete the folder
    // under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!data.empty()) {
        // Written as one item, so the result is 1 only if all bytes went out.
        ASSERT_EQ(std::fwrite(data.data(), data.size(), 1, f), 1u);
    }
    ASSERT_EQ(std::fclose(f), 0);
}

inline std::string readFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty.
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

// Deterministic bytes of every value.
inline std::string patternBytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    // The + 1 keeps seed 0 from producing state 0, which the xorshift steps could never leave.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

using quilltest::runChild;
using RunResult = quilltest::ChildResult;

// Runs a program (argv[0] is its path) with its output captured.
inline RunResult runProgram(const std::vector<std::string>& args, long long fileSizeLimit = -1) {
    return runChild(
        [&args]() {
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails.
            return 127;
        },
        fileSizeLimit);
}

}  // namespace datatest
