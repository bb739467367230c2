#include "engine/data/ResourceRollback.h"

#include <cstring>
#include <memory>

#include "engine/data/FileUtils.h"
#include "engine/data/ResourceReader.h"
#include "engine/os/Path.h"

namespace {

// Record: magic, the length to cut back to, the archive's identity, the
// number of tail bytes, up to kTailSize bytes that end at that length (zero
// padded), and a checksum of everything before it. Integers big-endian.
constexpr char kMagic[8] = {'R', 'E', 'S', 'R', 'O', 'L', 'L', '1'};
constexpr size_t kTailSize = 64;
constexpr size_t kTailAt = 8 + 8 + 8 + 8 + 4;
static_assert(kRollbackRecordSize == kTailAt + kTailSize + 4, "record layout");

uint32_t fnv1a(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
    return h;
}

uint64_t tailLengthFor(uint64_t length) { return length < kTailSize ? length : kTailSize; }

// The bytes of file that end at length (at most kTailSize); false when they
// cannot be read.
bool readTail(FILE* f, uint64_t length, std::string* tail) {
    const uint64_t n = tailLengthFor(length);
    tail->assign(static_cast<size_t>(n), '\0');
    return n == 0 || (os::seekFile(f, length - n) && std::fread(&(*tail)[0], static_cast<size_t>(n), 1, f) == 1);
}

// Whether the file of that size ends in a complete archive whose index and
// blobs all lie at or after from.
bool endsInArchiveFrom(FILE* f, uint64_t size, uint64_t from) {
    std::unique_ptr<unsigned char[]> records;
    size_t count = 0;
    uint64_t indexStart = 0;
    if (!readResourceIndex(f, size, &records, &count, &indexStart) || indexStart < from) return false;
    for (size_t i = 0; i < count; ++i) {
        const char* r = reinterpret_cast<const char*>(records.get() + i * kResourceRecordSize);
        const uint64_t offset = readBigEndian(r + 24, 4), length = readBigEndian(r + 28, 4);
        if (offset < from || offset + length > indexStart) return false;
    }
    return true;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// One line on the standard error, so that a listing's standard output holds
// the listing only.
void note(bool verbose, const std::string& line) {
    if (!verbose) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void noteLeftAlone(bool verbose, const RollbackCheck& c, const char* what, const std::string& path) {
    note(verbose, quoted(c.recordPath) + " is " + what + ": it was left as it is, and nothing can be packed onto " +
                      quoted(path) + " until it is moved away.");
}

void noteNotRestored(bool verbose, const std::string& path, uint64_t length, const std::string& reason) {
    note(verbose, "Could not restore " + quoted(path) + " to its last complete state of " + std::to_string(length) +
                      " bytes: " + reason + ".");
}

bool removeRecord(const RollbackCheck& c, bool verbose) {
    if (os::removeFileIfSame(c.recordPath.c_str(), c.recordIdentity)) return true;
    note(verbose, "Could not remove the rollback record " + quoted(c.recordPath) + ": " + os::lastErrorText() + ".");
    return false;
}

}  // namespace

RollbackCheck checkRollback(FILE* file, const std::string& path) {
    RollbackCheck c;
    std::string real;
    if (!os::realPathOf(file, path.c_str(), &real)) {
        c.state = RollbackState::Unreadable;
        c.problem = "Could not find the real path of \"" + path + "\": " + os::lastErrorText() + ".";
        return c;
    }
    c.recordPath = real + kRollbackSuffix;
    os::NamedFile named;
    if (!os::readNamedFile(c.recordPath.c_str(), kRollbackRecordSize, &named)) {
        c.state = RollbackState::Unreadable;
        c.problem = "Could not read the rollback record \"" + c.recordPath + "\": " + os::lastErrorText() + ".";
        return c;
    }
    c.recordIdentity = named.identity;
    if (named.kind == os::NameKind::Missing) return c;
    const std::string& r = named.head;
    const bool magic = r.size() >= sizeof kMagic && std::memcmp(r.data(), kMagic, sizeof kMagic) == 0;
    c.state = RollbackState::Foreign;
    if (named.kind != os::NameKind::RegularFile || !magic || named.size > kRollbackRecordSize) return c;
    // Written in one piece before the archive's first byte: one that was cut
    // short stands for no byte of the archive.
    c.state = RollbackState::Unfinished;
    if (named.size < kRollbackRecordSize) return c;
    c.state = RollbackState::Damaged;
    const uint64_t length = readBigEndian(&r[8], 8);
    const uint64_t tailLength = readBigEndian(&r[32], 4);
    if (r.size() != kRollbackRecordSize ||
        readBigEndian(&r[kRollbackRecordSize - 4], 4) != fnv1a(r.data(), r.size() - 4) ||
        tailLength != tailLengthFor(length)) {
        return c;
    }
    const int64_t size = os::fileSize(file);
    os::FileIdentity id;
    std::string tail;
    if (size < 0 || !os::fileIdentity(file, &id)) {
        c.state = RollbackState::Unreadable;
        c.problem = "Could not read \"" + path + "\": " + os::lastErrorText() + ".";
        return c;
    }
    c.size = static_cast<uint64_t>(size);
    c.state = RollbackState::Stale;
    if (id.device != readBigEndian(&r[16], 8) || id.inode != readBigEndian(&r[24], 8) || length > c.size) return c;
    if (!readTail(file, length, &tail)) {
        c.state = RollbackState::Unreadable;
        c.problem = "Could not read \"" + path + "\": " + os::lastErrorText() + ".";
        return c;
    }
    if (std::memcmp(tail.data(), &r[kTailAt], tail.size()) != 0) return c;
    c.state =
        length < c.size && endsInArchiveFrom(file, c.size, length) ? RollbackState::Changed : RollbackState::Applies;
    c.length = length;
    return c;
}

bool makeRollback(FILE* file, const std::string& recordPath, uint64_t length, os::FileIdentity* recordIdentity) {
    os::FileIdentity id;
    std::string tail;
    if (!os::fileIdentity(file, &id) || !readTail(file, length, &tail)) return false;
    std::string r(kMagic, sizeof kMagic);
    appendBigEndian(&r, length, 8);
    appendBigEndian(&r, id.device, 8);
    appendBigEndian(&r, id.inode, 8);
    appendBigEndian(&r, tail.size(), 4);
    r += tail;
    r.resize(kRollbackRecordSize - 4, '\0');
    appendBigEndian(&r, fnv1a(r.data(), r.size()), 4);
    return os::createFileWith(recordPath.c_str(), r.data(), r.size(), recordIdentity);
}

bool settleRollback(FILE* file, const std::string& path, const RollbackCheck& c, bool verbose) {
    switch (c.state) {
        case RollbackState::None: return true;
        case RollbackState::Unreadable: note(verbose, c.problem); return false;
        case RollbackState::Foreign: noteLeftAlone(verbose, c, "not a rollback record", path); return false;
        case RollbackState::Damaged: noteLeftAlone(verbose, c, "a damaged rollback record", path); return false;
        case RollbackState::Unfinished: return removeRecord(c, verbose);
        case RollbackState::Stale:
            if (!removeRecord(c, verbose)) return false;
            note(verbose, "Removed " + quoted(c.recordPath) + ": it does not belong to this file.");
            return true;
        case RollbackState::Changed:
            if (!removeRecord(c, verbose)) return false;
            note(verbose, "Removed " + quoted(c.recordPath) + ": " + quoted(path) +
                              " was changed since the unfinished write and was left as it is.");
            return true;
        case RollbackState::Applies: break;
    }
    if (c.length < c.size) {
        if (!os::truncateFile(file, c.length) || !os::syncFile(file)) {
            noteNotRestored(verbose, path, c.length, os::lastErrorText());
            return false;  // the record stays for a later run
        }
        note(verbose, "Restored " + quoted(path) + " to its last complete state: cut back from " +
                          std::to_string(c.size) + " to " + std::to_string(c.length) + " bytes.");
    }
    return removeRecord(c, verbose);
}

bool restoreResourceFile(const std::string& path, bool verbose) {
    // A file that cannot be written is still checked, so that a record that
    // applies to it is reported.
    std::string notWritable;
    FilePtr f(os::openRegularFile(path.c_str(), "rb+"));
    if (!f) {
        notWritable = os::lastErrorText();
        f.reset(os::openRegularFile(path.c_str(), "rb"));
        if (!f) return true;  // nothing to restore: the reader says what is wrong
    }
    const os::LockResult lock = os::lockFile(f.get(), false);
    if (lock == os::LockResult::Busy) {
        note(verbose, "Another run is writing " + quoted(path) + ": its last complete state is read.");
        return true;
    }
    if (lock != os::LockResult::Locked) return false;
    const RollbackCheck c = checkRollback(f.get(), path);
    if (c.state == RollbackState::Applies && c.length < c.size && !notWritable.empty()) {
        noteNotRestored(verbose, path, c.length, notWritable);
        return false;
    }
    return settleRollback(f.get(), path, c, verbose);
}
