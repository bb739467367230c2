#pragma once
// Host files beyond stdio: whole-file reads with one status query, advisory
// locks, durable writes, file identity, and the process's exit on an
// interrupt signal while a file is being appended to.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace os {

// The backend's open file behind an InputFile (opaque).
struct InputFileHandle;

// A regular file open for reading. Its size is taken once, when it opens;
// directories, devices, pipes and sockets are refused without blocking.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const char* path);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // The size the file had when it was opened.
    uint64_t size() const { return size_; }
    // Reads exactly n bytes from the current position; false on an error or
    // when the file ends first.
    bool read(void* dst, size_t n);

private:
    InputFileHandle* handle_ = nullptr;
    uint64_t size_ = 0;
};

// Identity of an open file: the same two numbers for every path and link
// that leads to it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};
bool fileIdentity(FILE* file, FileIdentity* out);

// Moves an open file's position to offset, with 64-bit offsets everywhere.
bool seekFile(FILE* file, uint64_t offset);

enum class LockResult { Locked, Busy, Failed };
// Takes an exclusive advisory lock on an open file, held until the file is
// closed. A lock taken through another opening of the same file, in this
// process or any other and by any path, excludes it. With wait false, Busy is
// returned at once when another holder has it.
LockResult lockFile(FILE* file, bool wait);

// Creates a new file for writing ("wb"); fails when anything, a link
// included, already has that name.
FILE* createNewFile(const char* path);
// Removes a file (never a directory).
bool removeFile(const char* path);
// Flushes a file's stdio buffer and makes its content and length durable.
bool syncFile(FILE* file);
// Makes the creation or removal of names in the folder holding path durable.
bool syncFolderOf(const char* path);

// While an InterruptExit lives, SIGINT, SIGTERM and SIGHUP end the process at
// once with its exit code. Only one lives at a time; the signals' earlier
// handling comes back when it is destroyed.
class InterruptExit {
public:
    explicit InterruptExit(int exitCode);
    ~InterruptExit();
    InterruptExit(const InterruptExit&) = delete;
    InterruptExit& operator=(const InterruptExit&) = delete;

private:
    bool installed_ = false;
};

// Before such an exit, cut file back to length (durably) and remove the file
// named sideFile (when not null). Set while a file is being appended to,
// cleared before the file is closed. Nothing happens without an InterruptExit.
void setInterruptCutBack(FILE* file, uint64_t length, const char* sideFile);
void clearInterruptCutBack();

// Test hook: when the environment variable QUILL_TEST_STOP_AT is "point" or
// "point:N", the process stops itself (as by SIGSTOP) the first (N-th) time it
// passes there, so that a test can signal it at a known moment.
void stopPointForTest(const char* point);

}  // namespace os
