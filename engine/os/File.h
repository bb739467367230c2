#pragma once
// Host files beyond stdio: whole-file reads with one status query, advisory
// locks, durable writes, file identity, and the process's exit on an
// interrupt signal while a file is being appended to.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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

// The host's text for why the last call of this layer that failed on this
// thread failed (under POSIX, errno's message). Ask right after the call.
std::string lastErrorText();

// The absolute path, every symbolic link resolved, of the open file that path
// leads to. False when it cannot be told, or when path no longer leads to
// that file.
bool realPathOf(FILE* file, const char* path, std::string* out);

// What a name is, a symbolic link not followed.
enum class NameKind { Missing, RegularFile, Link, Directory, Other };
struct NamedFile {
    NameKind kind = NameKind::Missing;  // Missing also for a name too long to exist
    uint64_t size = 0;                  // of a regular file
    FileIdentity identity;              // of whatever is there
    std::string head;                   // a regular file's first bytes, at most the number asked for
};
// Looks at the name path without following a link and, for a regular file,
// reads its first maxBytes bytes through the opening it checked, without
// blocking. False when the name or the file cannot be read.
bool readNamedFile(const char* path, size_t maxBytes, NamedFile* out);

// Creates a new file at path holding the n bytes of data, durable with its
// name. Where the file system allows it the name appears with the whole
// content at once; elsewhere the file is created and written in one write.
// Fails when anything, a link included, has that name. id (when not null)
// gets the new file's identity.
bool createFileWith(const char* path, const void* data, size_t n, FileIdentity* id);

// Removes the regular file at path only while it is still the file of that
// identity (a link is not followed).
bool removeFileIfSame(const char* path, const FileIdentity& id);

// Another handle on the same open file: the same position, lock and access.
// Closing one of them leaves the file open, and locked, through the other.
// Null when it cannot be made.
FILE* duplicateFile(FILE* file);

}  // namespace os
