// POSIX backend of engine/os/File.h: whole-file reads with one status query,
// advisory locks, durable writes, file identity, the cut-back and exit on an
// interrupt signal, and the stop points for tests.
// Depends on: open/fstat/read, flock, fsync/fdatasync, sigaction, ftruncate.
#include "engine/os/File.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace os {

struct InputFileHandle {
    int fd;
};

InputFile::~InputFile() { close(); }

void InputFile::close() {
    if (handle_) {
        ::close(handle_->fd);
        delete handle_;
    }
    handle_ = nullptr;
    size_ = 0;
}

bool InputFile::open(const char* path) {
    close();
    if (!path || !*path) return false;
    // O_NONBLOCK keeps a FIFO from blocking the open; it changes nothing for
    // the regular files that are kept.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    handle_ = new (std::nothrow) InputFileHandle{fd};
    if (!handle_) {
        ::close(fd);
        return false;
    }
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

bool InputFile::read(void* dst, size_t n) {
    if (!handle_) return false;
    auto* p = static_cast<char*>(dst);
    while (n > 0) {
        const ssize_t got = ::read(handle_->fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool fileIdentity(FILE* file, FileIdentity* out) {
    if (!file || !out) return false;
    struct stat st;
    if (fstat(fileno(file), &st) != 0) return false;
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

bool seekFile(FILE* file, uint64_t offset) {
    if (!file || offset > static_cast<uint64_t>(INT64_MAX)) return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

// flock locks belong to the open file, not to the process, so closing some
// other descriptor of the same file (a source that is the archive itself)
// does not drop them.
LockResult lockFile(FILE* file, bool wait) {
    if (!file) return LockResult::Failed;
    const int fd = fileno(file);
    for (;;) {
        if (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return LockResult::Locked;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    }
}

bool syncFile(FILE* file) {
    if (!file || std::fflush(file) != 0) return false;
#if defined(__linux__)
    return fdatasync(fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

bool syncFolderOf(const char* path) {
    if (!path || !*path) return false;
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
    } else {
        dir.resize(slash == 0 ? 1 : slash);
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {

constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads. The fields are written only while armed is false.
std::atomic<bool> g_armed{false};
int g_cutFd = -1;
off_t g_cutLength = 0;
char g_sideFile[4096];
volatile sig_atomic_t g_exitCode = 0;
struct sigaction g_previous[3];
std::atomic<bool> g_installed{false};

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads a lock-free flag");

extern "C" void onInterrupt(int) {
    if (g_armed.load()) {
        if (ftruncate(g_cutFd, g_cutLength) == 0) fsync(g_cutFd);
        if (g_sideFile[0]) unlink(g_sideFile);
    }
    _exit(g_exitCode);
}

}  // namespace

InterruptExit::InterruptExit(int exitCode) {
    if (g_installed.exchange(true)) return;
    g_exitCode = exitCode;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (int s : kInterruptSignals) sigaddset(&sa.sa_mask, s);  // one handler runs at a time
    installed_ = true;
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &sa, &g_previous[i]);
}

InterruptExit::~InterruptExit() {
    if (!installed_) return;
    for (size_t i = 0; i < 3; ++i) sigaction(kInterruptSignals[i], &g_previous[i], nullptr);
    g_installed.store(false);
}

void setInterruptCutBack(FILE* file, uint64_t length, const char* sideFile) {
    g_armed.store(false);
    if (!file || length > static_cast<uint64_t>(INT64_MAX)) return;
    g_cutFd = fileno(file);
    g_cutLength = static_cast<off_t>(length);
    g_sideFile[0] = '\0';
    if (sideFile && std::strlen(sideFile) < sizeof g_sideFile) std::strcpy(g_sideFile, sideFile);
    g_armed.store(true);
}

void clearInterruptCutBack() { g_armed.store(false); }

void stopPointForTest(const char* point) {
    static const char* const wanted = std::getenv("QUILL_TEST_STOP_AT");
    static long passes = 0;
    if (!wanted || !point) return;
    const size_t n = std::strlen(point);
    if (std::strncmp(wanted, point, n) != 0 || (wanted[n] != '\0' && wanted[n] != ':')) return;
    const long nth = wanted[n] == ':' ? std::atol(wanted + n + 1) : 1;
    if (++passes == nth) raise(SIGSTOP);
}

// Names, real paths and records written whole: realpath, lstat, O_NOFOLLOW,
// O_TMPFILE with linkat through /proc/self/fd, dup.

namespace {

// strerror_r comes in two forms; either gives the text.
inline const char* errorText(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }
inline const char* errorText(const char* result, const char*) { return result; }

// Closes fd keeping errno as the failure before it left it.
void closeKeepingErrno(int fd) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

bool writeAll(int fd, const void* data, size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            return false;
        }
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

std::string folderOf(const char* path) {
    std::string dir(path);
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return ".";
    dir.resize(slash == 0 ? 1 : slash);
    return dir;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string lastErrorText() {
    char buf[256] = "";
    return errorText(strerror_r(errno, buf, sizeof buf), buf);
}

bool realPathOf(FILE* file, const char* path, std::string* out) {
    if (!file || !path || !*path || !out) {
        errno = EINVAL;
        return false;
    }
    char* real = realpath(path, nullptr);
    if (!real) return false;
    struct stat named, opened;
    if (stat(real, &named) != 0 || fstat(fileno(file), &opened) != 0) {
        const int saved = errno;
        std::free(real);
        errno = saved;
        return false;
    }
    const bool same = sameFile(named, opened);
    if (same) *out = real;
    std::free(real);
    if (!same) errno = ESTALE;  // the name leads to another file now
    return same;
}

bool readNamedFile(const char* path, size_t maxBytes, NamedFile* out) {
    if (!path || !*path || !out) {
        errno = EINVAL;
        return false;
    }
    *out = NamedFile();
    struct stat st;
    if (lstat(path, &st) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
    out->identity.device = static_cast<uint64_t>(st.st_dev);
    out->identity.inode = static_cast<uint64_t>(st.st_ino);
    if (!S_ISREG(st.st_mode)) {
        out->kind = S_ISLNK(st.st_mode) ? NameKind::Link : S_ISDIR(st.st_mode) ? NameKind::Directory : NameKind::Other;
        return true;
    }
    // Replaced by a link or a FIFO since: O_NOFOLLOW and O_NONBLOCK keep the
    // open from following or waiting, and the opened file is what counts.
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const bool gone = errno == ENOENT;
        if (errno == ELOOP || gone) {
            *out = NamedFile();
            if (!gone) out->kind = NameKind::Link;
            return true;
        }
        return false;
    }
    if (fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    out->identity.device = static_cast<uint64_t>(st.st_dev);
    out->identity.inode = static_cast<uint64_t>(st.st_ino);
    if (!S_ISREG(st.st_mode)) {
        out->kind = S_ISDIR(st.st_mode) ? NameKind::Directory : NameKind::Other;
        ::close(fd);
        return true;
    }
    out->kind = NameKind::RegularFile;
    out->size = static_cast<uint64_t>(st.st_size);
    const size_t want = out->size < maxBytes ? static_cast<size_t>(out->size) : maxBytes;
    out->head.resize(want);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, &out->head[got], want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            closeKeepingErrno(fd);
            return false;
        }
        if (n == 0) break;  // cut short meanwhile
        got += static_cast<size_t>(n);
    }
    out->head.resize(got);
    ::close(fd);
    return true;
}

bool createFileWith(const char* path, const void* data, size_t n, FileIdentity* id) {
    if (!path || !*path || (!data && n > 0)) {
        errno = EINVAL;
        return false;
    }
    bool linked = false;
    // An unnamed file in the folder, written and made durable, then given its
    // name: the name never shows a part of the content.
    int fd = ::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (!writeAll(fd, data, n) || fdatasync(fd) != 0) {
            closeKeepingErrno(fd);
            return false;
        }
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        if (linkat(AT_FDCWD, proc, AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) {
            linked = true;
        } else if (errno != ENOENT) {  // ENOENT: no /proc to link through
            closeKeepingErrno(fd);
            return false;
        } else {
            ::close(fd);
            fd = -1;
        }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return false;  // EISDIR, EINVAL: a kernel or file system without O_TMPFILE
    }
    if (!linked) {
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) return false;
        if (!writeAll(fd, data, n) || fdatasync(fd) != 0) {
            const int saved = errno;
            ::close(fd);
            unlink(path);
            errno = saved;
            return false;
        }
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    if (id) {
        id->device = static_cast<uint64_t>(st.st_dev);
        id->inode = static_cast<uint64_t>(st.st_ino);
    }
    if (::close(fd) != 0) return false;
    return syncFolderOf(path);
}

bool removeFileIfSame(const char* path, const FileIdentity& id) {
    if (!path || !*path) {
        errno = EINVAL;
        return false;
    }
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_dev) != id.device ||
        static_cast<uint64_t>(st.st_ino) != id.inode) {
        errno = ESTALE;  // another file has the name now
        return false;
    }
    return unlink(path) == 0;
}

FILE* duplicateFile(FILE* file) {
    if (!file) {
        errno = EINVAL;
        return nullptr;
    }
    if (std::fflush(file) != 0) return nullptr;
    const int fd = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    FILE* f = fdopen(fd, access == O_RDWR ? "rb+" : access == O_WRONLY ? "wb" : "rb");
    if (!f) closeKeepingErrno(fd);
    return f;
}

}  // namespace os
