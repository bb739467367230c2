#include "engine/data/ResourceWriter.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/data/FileUtils.h"
#include "engine/data/ResourceRollback.h"
#include "engine/os/File.h"
#include "engine/os/Path.h"

namespace {

constexpr uint64_t kPositionLimit = uint64_t(1) << 32;  // blobs end at or before this

// Blobs and index go out through one buffer of this size; a source larger
// than what is left of it is read in pieces straight into the buffer. Small
// enough to stay in the processor's cache from the read through the
// scrambling to the write.
constexpr size_t kBufferSize = size_t(1) << 17;

bool lockArchive(FILE* f, const std::string& path, bool verbose) {
    os::LockResult lock = os::lockFile(f, false);
    if (lock == os::LockResult::Busy) {
        if (verbose) {
            std::fprintf(stderr, "Waiting for another writer to finish with \"%s\" ...\n", path.c_str());
            std::fflush(stderr);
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
    rollbackPath_.clear();
    startLength_ = 0;
}

bool ResourceWriter::open(const std::string& path, bool verbose) {
    close();
    FilePtr f(os::openRegularFile(path.c_str(), "rb+"));
    if (!f) return false;
    // Unbuffered: the writer buffers by itself, and nothing is left in a stdio
    // buffer to be flushed after a cut-back.
    if (std::setvbuf(f.get(), nullptr, _IONBF, 0) != 0 || !lockArchive(f.get(), path, verbose)) return false;
    const RollbackCheck rollback = checkRollback(f.get(), path);
    if (!settleRollback(f.get(), path, rollback, verbose)) return false;
    const int64_t size = os::fileSize(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    file_ = f.release();
    rollbackPath_ = rollback.recordPath;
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
        appendBigEndian(&index, pos, 4);
        appendBigEndian(&index, size, 4);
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
    os::FileIdentity recordId;
    bool recorded = false;
    if (ok) {
        recorded = makeRollback(file_, rollbackPath_, startLength_, &recordId);
        if (!recorded && verbose) {
            std::fprintf(stderr, "Could not make the rollback record \"%s\": %s.\n", rollbackPath_.c_str(),
                         os::lastErrorText().c_str());
        }
        ok = recorded && os::seekFile(file_, startLength_);
    }
    if (ok) {
        os::setInterruptCutBack(file_, startLength_, rollbackPath_.c_str());
        // Every byte is written (and checked) before the record goes. Waiting
        // for the disk here as well (os::syncFile) would also cover a power
        // cut in the seconds after a pack, before the system has written the
        // data out, at the cost of the disk's whole write time.
        ok = writeEntries(verbose) && std::fflush(file_) == 0;
    }
    // The file is closed, and that close checked, while a second handle
    // keeps it open and locked: a failed close is still cut back through the
    // open file, and the record goes only while no other writer can start.
    FilePtr held(os::duplicateFile(file_));
    if (held && recorded) os::setInterruptCutBack(held.get(), startLength_, rollbackPath_.c_str());
    if (!held) {
        ok = false;
        os::clearInterruptCutBack();
        // The record stays: without the lock it is left for the next run,
        // which finds nothing to cut.
        if (recorded && os::truncateFile(file_, startLength_)) os::syncFile(file_);
        recorded = false;
    }
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
    if (recorded) {
        bool rolledBack = ok || (os::truncateFile(held.get(), startLength_) && os::syncFile(held.get()));
        // A record that could not be acted on stays, for the next open to apply.
        if (rolledBack && !os::removeFileIfSame(rollbackPath_.c_str(), recordId)) {
            if (verbose) {
                std::fprintf(stderr, "Could not remove the rollback record \"%s\": %s.\n", rollbackPath_.c_str(),
                             os::lastErrorText().c_str());
            }
            if (ok) {
                ok = false;
                if (os::truncateFile(held.get(), startLength_)) os::syncFile(held.get());
            }
        }
    }
    os::clearInterruptCutBack();
    held.reset();
    queue_.clear();
    rollbackPath_.clear();
    startLength_ = 0;
    return ok;
}
