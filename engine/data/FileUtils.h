#pragma once
// Whole-file and piecewise file reading, the executable's directory and
// directory creation.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// An open stdio file that closes itself.
struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A regular file opened for one whole read, its size checked against a
// limit: the one way the engine's readers take in a whole file, each with
// its own rule for an empty file. The file is closed on destruction.
class WholeFile {
public:
    // Opens path with "rb". isOpen() is false for a null or empty path, a
    // file that cannot be opened or is not a regular file, and one whose
    // size cannot be taken or is above maxSize bytes.
    WholeFile(const char* path, uint64_t maxSize);
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    bool isOpen() const { return file != nullptr; }
    // The file's size in bytes; 0 when not open.
    uint64_t size() const { return length; }
    // Reads the file from its start into buffer (room for size() bytes) in
    // one read; the number of bytes read, size() unless the read came short.
    uint64_t read(void* buffer);

private:
    FilePtr file;
    uint64_t length = 0;
};

// Reads the whole regular file at path into out. False for a null out or an
// empty path (out untouched), and for a file that cannot be opened, is not a
// regular file, is empty, cannot be held in memory or is not read whole
// (out left empty).
bool fileToString(const std::string& path, std::string* out);

// Reads the next piece of an open file, at most 10000 bytes, from its current
// position towards *end. An *end of 0 is first replaced by the file's size.
// True when out is not empty. False (out empty) for a null file, an empty file,
// a position at or past *end, or a short read; false with out untouched for a
// null out or end.
bool readStream(FILE* file, std::string* out, int32_t* end);

// Directory of the running executable with a trailing backslash, or "".
// Every '/' is written as a backslash on every host: the text keeps the one
// form callers compare and print, and nothing in the engine opens it as a path.
// The result is cached once found; a failure is retried on the next call.
std::string exeDirectory();

// Creates one directory; false when it exists or cannot be created.
bool makeDir(const char* path);
