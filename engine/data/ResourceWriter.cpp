#include "engine/data/ResourceWriter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/os/File.h"
#include "engine/os/Path.h"

namespace {

constexpr uint64_t kPositionLimit = uint64_t(1) << 32;  // blobs end at or before this

// Blobs and index go out through one buffer of this size; a source larger
// than what is left of it is read in pieces straight into the buffer. Small
// enough to stay in the processor's cache from the read through the
// scrambling to the write.
constexpr size_t kBufferSize = size_t(1) << 17;

// Rollback record, next to the archive: magic, the length to cut back to,
// the archive's identity, up to kTailSize bytes that end at that length, and
// a checksum of everything before it. Integers big-endian.
constexpr char kRollbackMagic[8] = {'R', 'E', 'S', 'R', 'O', 'L', 'L', '1'};
constexpr size_t kTailSize = 64;
constexpr size_t kRollbackSize = 8 + 8 + 8 + 8 + 4 + kTailSize + 4;
const char* const kRollbackSuffix = "-rollback";

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void appendBE32(std::string* s, uint32_t v) {
    const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
    s->append(b, 4);
}

void appendBE64(std::string* s, uint64_t v) {
    appendBE32(s, static_cast<uint32_t>(v >> 32));
    appendBE32(s, static_cast<uint32_t>(v));
}

uint64_t readBE(const char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

uint32_t fnv1a(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

// Up to kTailSize bytes of file that end at length (fewer when the file is
// shorter); false when they cannot be read.
bool readTail(FILE* f, uint64_t length, std::string* tail) {
    const uint64_t n = length < kTailSize ? length : kTailSize;
    tail->assign(static_cast<size_t>(n), '\0');
    if (n == 0) return true;
    if (length - n > static_cast<uint64_t>(INT64_MAX)) return false;
    return os::seekFile(f, length - n) && std::fread(&(*tail)[0], static_cast<size_t>(n), 1, f) == 1;
}

std::string rollbackRecord(uint64_t length, const os::FileIdentity& id, const std::string& tail) {
    std::string r(kRollbackMagic, sizeof kRollbackMagic);
    appendBE64(&r, length);
    appendBE64(&r, id.device);
    appendBE64(&r, id.inode);
    appendBE32(&r, static_cast<uint32_t>(tail.size()));
    r += tail;
    r.resize(kRollbackSize - 4, '\0');
    appendBE32(&r, fnv1a(r.data(), r.size()));
    return r;
}

// The removal is not made durable: a record that comes back after a power cut
// can only take the file back to the complete state before its write.
bool removeRollback(const std::string& path) { return os::removeFile(path.c_str()); }

// Applies or discards the rollback record of an archive whose lock is held.
bool applyRollback(FILE* f, const std::string& path, bool verbose) {
    const std::string rollback = path + kRollbackSuffix;
    os::InputFile in;
    if (!in.open(rollback.c_str())) return true;  // none: nothing to undo
    char r[kRollbackSize];
    const bool complete = in.size() == kRollbackSize && in.read(r, kRollbackSize) &&
                          std::memcmp(r, kRollbackMagic, sizeof kRollbackMagic) == 0 &&
                          readBE(r + kRollbackSize - 4, 4) == fnv1a(r, kRollbackSize - 4);
    in.close();
    // An incomplete record was being written when its writer stopped, before
    // the archive's first byte: it is simply dropped.
    if (!complete) return removeRollback(rollback);
    const uint64_t length = readBE(r + 8, 8);
    os::FileIdentity id;
    const int64_t size = os::fileSize(f);
    if (!os::fileIdentity(f, &id) || size < 0) return false;
    const uint64_t tailLength = readBE(r + 32, 4);
    std::string tail;
    const bool same = id.device == readBE(r + 16, 8) && id.inode == readBE(r + 24, 8) &&
                      length <= static_cast<uint64_t>(size) && tailLength <= kTailSize &&
                      tailLength == (length < kTailSize ? length : kTailSize) && readTail(f, length, &tail) &&
                      std::memcmp(tail.data(), r + 36, static_cast<size_t>(tailLength)) == 0;
    if (!same) {
        if (verbose) std::printf("Removed \"%s\": it does not belong to this file.\n", rollback.c_str());
        return removeRollback(rollback);
    }
    if (length < static_cast<uint64_t>(size)) {
        if (!os::truncateFile(f, length) || !os::syncFile(f)) return false;  // the record stays for a later try
        if (verbose) {
            std::printf("Restored \"%s\" to its last complete state: cut back from %lld to %llu bytes.\n", path.c_str(),
                        static_cast<long long>(size), static_cast<unsigned long long>(length));
        }
    }
    return removeRollback(rollback);
}

bool lockArchive(FILE* f, const std::string& path, bool verbose) {
    os::LockResult lock = os::lockFile(f, false);
    if (lock == os::LockResult::Busy) {
        if (verbose) {
            std::printf("Waiting for another writer to finish with \"%s\" ...\n", path.c_str());
            std::fflush(stdout);
        }
        lock = os::lockFile(f, true);
    }
    return lock == os::LockResult::Locked;
}

// The output buffer: whatever is appended goes to the file when it is full
// and at the end, each write checked.
class Output {
public:
    // Page-aligned like the page cache that sources are read from: a buffer a
    // few bytes past a page boundary makes every read copy 4 KiB-aliased,
    // about a third slower.
    explicit Output(FILE* f) : file_(f), buf_(static_cast<char*>(std::aligned_alloc(4096, kBufferSize))) {}
    bool ok() const { return buf_ != nullptr; }
    size_t room() const { return kBufferSize - used_; }
    char* tail() { return buf_.get() + used_; }
    void commit(size_t n) { used_ += n; }
    bool flush() {
        const bool done = used_ == 0 || std::fwrite(buf_.get(), used_, 1, file_) == 1;
        used_ = 0;
        return done;
    }
    bool append(const char* p, size_t n) {
        while (n > 0) {
            if (room() == 0 && !flush()) return false;
            const size_t k = n < room() ? n : room();
            std::memcpy(tail(), p, k);
            commit(k);
            p += k;
            n -= k;
        }
        return true;
    }

private:
    FILE* file_;
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> buf_;
    size_t used_ = 0;
};

}  // namespace

ResourceWriter::~ResourceWriter() { close(); }

void ResourceWriter::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    queue_.clear();
    path_.clear();
    startLength_ = 0;
}

bool ResourceWriter::open(const std::string& path, bool verbose) {
    close();
    FilePtr f(os::openRegularFile(path.c_str(), "rb+"));
    if (!f) return false;
    // Unbuffered: the writer buffers by itself, and nothing is left in a stdio
    // buffer to be flushed after a cut-back.
    if (std::setvbuf(f.get(), nullptr, _IONBF, 0) != 0) return false;
    if (!lockArchive(f.get(), path, verbose) || !applyRollback(f.get(), path, verbose)) return false;
    const int64_t size = os::fileSize(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    file_ = f.release();
    path_ = path;
    startLength_ = static_cast<uint64_t>(size);
    return true;
}

bool ResourceWriter::add(const std::string& name, const std::string& path) {
    if (!file_ || name.empty() || name.size() >= kResourceNameBlock || path.empty()) return false;
    PendingResource r;
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), name.size());
    r.path = path;
    queue_.push_back(std::move(r));
    return true;
}

// Blobs, index and trailer, after the rollback record is durable.
bool ResourceWriter::writeEntries(bool verbose) {
    Output out(file_);
    if (!out.ok()) return false;
    std::string index;
    index.reserve(queue_.size() * kResourceRecordSize + kResourceTrailerSize);
    uint64_t pos = startLength_;
    os::InputFile in;
    for (const PendingResource& r : queue_) {
        if (verbose) std::printf("Adding \"%s\" ... ", r.path.c_str());
        bool ok = in.open(r.path.c_str()) && in.size() > 0 && pos + in.size() <= kPositionLimit;
        const uint64_t size = ok ? in.size() : 0;
        std::string block(r.name, kResourceNameBlock);
        scrambleBytes(block);
        index.append(block);
        appendBE32(&index, static_cast<uint32_t>(pos));
        appendBE32(&index, static_cast<uint32_t>(size));
        // Pieces go straight into the buffer, scrambled there at their place
        // in the blob.
        for (uint64_t done = 0; ok && done < size;) {
            if (out.room() == 0) {
                ok = out.flush();
                if (done > 0) os::stopPointForTest("blob");
                continue;
            }
            const size_t n = static_cast<size_t>(size - done < out.room() ? size - done : out.room());
            ok = in.read(out.tail(), n);
            if (ok && done + n < size) os::stopPointForTest("source");
            scrambleRange(out.tail(), n, static_cast<size_t>(done % kScramblePeriod));
            out.commit(n);
            done += n;
        }
        in.close();
        if (!ok && verbose) std::printf("Error !");
        if (verbose) std::printf("\n");
        if (!ok) return false;
        pos += size;
    }
    const size_t n = queue_.size();
    index.push_back(static_cast<char>(kResourceTag0));
    index.push_back(static_cast<char>(kResourceTag1));
    index.push_back(static_cast<char>(n >> 8));
    index.push_back(static_cast<char>(n & 0xFF));
    // The index in two parts, so that a test can stop the writer in between.
    const size_t half = index.size() / 2;
    if (!out.append(index.data(), half) || !out.flush()) return false;
    os::stopPointForTest("index");
    return out.append(index.data() + half, index.size() - half) && out.flush();
}

bool ResourceWriter::write(bool verbose) {
    if (!file_ || queue_.empty()) return false;

    bool ok = queue_.size() <= kResourceMaxEntries && startLength_ < kPositionLimit;
    // The rollback record first, durable with its name, before any byte of
    // the archive.
    os::FileIdentity id;
    std::string tail;
    if (ok) {
        ok = os::fileIdentity(file_, &id) && readTail(file_, startLength_, &tail) && os::seekFile(file_, startLength_);
    }
    if (ok) {
        const std::string rollback = path_ + kRollbackSuffix;
        const std::string record = rollbackRecord(startLength_, id, tail);
        FilePtr rf(os::createNewFile(rollback.c_str()));
        if (rf) rollbackPath_ = rollback;
        ok = rf && std::fwrite(record.data(), record.size(), 1, rf.get()) == 1 && os::syncFile(rf.get()) &&
             std::fclose(rf.release()) == 0 && os::syncFolderOf(rollback.c_str());
        if (!ok && verbose) std::printf("Could not write the rollback record \"%s\".\n", rollback.c_str());
    }
    if (ok) {
        os::setInterruptCutBack(file_, startLength_, rollbackPath_.c_str());
        // Every byte is written (and checked) before the record goes. Waiting
        // for the disk here as well (os::syncFile) would also cover a power
        // cut in the seconds after a pack, before the system has written the
        // data out, at the cost of the disk's whole write time.
        ok = writeEntries(verbose) && std::fflush(file_) == 0;
    }
    bool rolledBack = true;
    if (!ok) rolledBack = os::truncateFile(file_, startLength_) && os::syncFile(file_);
    // A record that could not be acted on stays, for the next open to apply.
    if (!rollbackPath_.empty() && rolledBack && !removeRollback(rollbackPath_) && ok) {
        ok = false;
        rolledBack = os::truncateFile(file_, startLength_) && os::syncFile(file_);
    }
    os::clearInterruptCutBack();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (ok && !closed) {
        ok = false;
        os::truncateFile(path_.c_str(), startLength_);
    }
    queue_.clear();
    path_.clear();
    rollbackPath_.clear();
    startLength_ = 0;
    return ok;
}

bool restoreResourceFile(const std::string& path, bool verbose) {
    os::InputFile probe;
    if (!probe.open((path + kRollbackSuffix).c_str())) return true;  // no record: nothing to undo
    probe.close();
    FilePtr f(os::openRegularFile(path.c_str(), "rb+"));
    if (!f || std::setvbuf(f.get(), nullptr, _IONBF, 0) != 0) return false;
    return lockArchive(f.get(), path, verbose) && applyRollback(f.get(), path, verbose);
}
