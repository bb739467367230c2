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

FILE* createNewFile(const char* path) {
    if (!path || !*path) return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        unlink(path);
    }
    return f;
}

bool removeFile(const char* path) { return path && *path && unlink(path) == 0; }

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

}  // namespace os
