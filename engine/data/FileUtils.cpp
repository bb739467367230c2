#include "engine/data/FileUtils.h"

#include <climits>
#include <memory>
#include <new>

#include "engine/os/Path.h"

namespace {

constexpr long kPieceSize = 10000;

// The host's executable path in backslash form, cut after its last backslash.
std::string findExeDirectory() {
    std::string dir = os::executablePath();
    for (char& c : dir) {
        if (c == '/') c = '\\';
    }
    // "C:\game\app.exe" becomes "C:\game\", with the last backslash kept so a file name can be
    // appended directly.
    const size_t last = dir.rfind('\\');
    if (last == std::string::npos) return std::string();
    dir.resize(last + 1);
    return dir;
}

}  // namespace

WholeFile::WholeFile(const char* path, uint64_t maxSize) {
    if (!path || path[0] == '\0') return;
    file.reset(os::openRegularFile(path, "rb"));
    if (!file) return;
    const int64_t size = os::fileSize(file.get());
    if (size < 0 || static_cast<uint64_t>(size) > maxSize) {
        file.reset();
        return;
    }
    length = static_cast<uint64_t>(size);
}

uint64_t WholeFile::read(void* buffer) {
    if (!file || !buffer || length == 0 || length > SIZE_MAX) return 0;
    if (std::fseek(file.get(), 0, SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, static_cast<size_t>(length), file.get());
}

bool fileToString(const std::string& path, std::string* out) {
    if (!out || path.empty()) return false;
    out->clear();
    WholeFile f(path.c_str(), static_cast<uint64_t>(out->max_size()) - 1);
    if (!f.isOpen() || f.size() == 0) return false;
    const auto n = static_cast<size_t>(f.size());
    std::unique_ptr<char[]> buf(new (std::nothrow) char[n]);
    if (!buf) return false;
    // A short read, for instance when the file shrank after its size was taken, counts as failure.
    if (f.read(buf.get()) != f.size()) return false;
    out->assign(buf.get(), n);
    return true;
}

bool readStream(FILE* file, std::string* out, int32_t* end) {
    if (!out || !end) return false;
    out->clear();
    if (!file) return false;
    const long pos = std::ftell(file);
    if (pos < 0 || pos > INT32_MAX) return false;
    // An end of 0 means not yet known: the size is measured, the position put back, and the result
    // left in end so later calls skip this step.
    if (*end == 0) {
        if (std::fseek(file, 0, SEEK_END) != 0) return false;
        const long size = std::ftell(file);
        if (std::fseek(file, pos, SEEK_SET) != 0) return false;
        if (size < 0 || size > INT32_MAX) return false;
        *end = static_cast<int32_t>(size);
        if (size == 0) return false;
    }
    if (pos >= *end) return false;
    const long left = static_cast<long>(*end) - pos;
    // With end at 25000, successive calls from the start return 10000, 10000 and 5000 bytes, then
    // false.
    const size_t len = static_cast<size_t>(left < kPieceSize ? left : kPieceSize);
    char buf[kPieceSize];
    // Reads one item of len bytes, so a partial piece fails and leaves out empty.
    if (std::fread(buf, len, 1, file) != 1) return false;
    out->append(buf, len);
    return !out->empty();
}

std::string exeDirectory() {
    // Built once, on first use, also when two threads get here together.
    static const std::string cached = findExeDirectory();
    // An empty cached result is not final: the lookup is repeated on each call until it yields a
    // path.
    if (!cached.empty()) return cached;
    return findExeDirectory();
}

bool makeDir(const char* path) { return os::makeDirectory(path); }
