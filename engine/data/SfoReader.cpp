/*
 * Parses a PSF file held in one buffer and steps through its entry table in place. load must
 * succeed before there is anything to walk. next, rewind and seek only move the cursor made of
 * index_ and beforeFirst_, and the value methods find the current record through entry().
 */
#include "engine/data/SfoReader.h"

#include <climits>
#include <cstdio>
#include <new>

#include "engine/data/FileUtils.h"

namespace {

constexpr uint64_t kHeaderSize = 20;
constexpr uint64_t kEntrySize = 16;

uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

void SfoReader::reset() {
    count_ = 0;
    entries_ = nullptr;
    dataOffset_ = 0;
    buffer_.reset();
    length_ = 0;
    index_ = 0;
    beforeFirst_ = 1;
}

bool SfoReader::load(const char* path) {
    reset();
    if (!path) return false;
    // The limit is INT_MAX because length_ keeps the size in an int.
    WholeFile f(path, INT_MAX);
    if (!f.isOpen()) return false;
    const uint64_t size = f.size();
    std::unique_ptr<uint8_t[]> buf;
    bool ok = size >= kHeaderSize;
    if (ok) {
        buf.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        ok = buf && f.read(buf.get()) == size;
    }
    if (!ok || buf[0] != 0x00 || buf[1] != 'P' || buf[2] != 'S' || buf[3] != 'F') return false;
    const uint32_t count = readLE32(buf.get() + 16);
    // kEntrySize makes the product 64-bit, so a huge count cannot wrap past this test. Three
    // entries need 20 + 48 = 68 bytes.
    if (kHeaderSize + kEntrySize * count > static_cast<uint64_t>(size)) return false;
    buffer_ = std::move(buf);
    length_ = static_cast<int>(size);
    dataOffset_ = readLE32(buffer_.get() + 12);
    count_ = static_cast<int>(count);  // bounded by the file's size above
    entries_ = buffer_.get() + kHeaderSize;
    return true;
}

bool SfoReader::next() {
    // The first call only clears the flag, otherwise a loop on next() would skip entry 0.
    if (beforeFirst_) {
        beforeFirst_ = 0;
        index_ = 0;
        return count_ > 0;
    }
    if (index_ + 1 < count_) {
        ++index_;
        return true;
    }
    return false;
}

void SfoReader::rewind() {
    index_ = 0;
    beforeFirst_ = 1;
}

bool SfoReader::seek(unsigned i) {
    if (i >= static_cast<unsigned>(count_)) return false;
    index_ = static_cast<int>(i);
    beforeFirst_ = 0;
    return true;
}

const uint8_t* SfoReader::entry() const {
    if (index_ < 0 || index_ >= count_) return nullptr;
    return entries_ + kEntrySize * static_cast<uint64_t>(index_);
}

bool SfoReader::valueInFile() const {
    const uint8_t* e = entry();
    if (!e) return false;
    // Summed in 64 bits so that three large fields cannot wrap to a small end. Table offset 100,
    // value offset 8 and length 4 need a file of at least 112 bytes.
    const uint64_t end = uint64_t(dataOffset_) + readLE32(e + 12) + readLE32(e + 4);
    return end <= static_cast<uint64_t>(length_);
}

// Looks at byte 3 of the entry alone, so a kind is reported even when the value lies outside the
// file.
int SfoReader::valueType() const {
    const uint8_t* e = entry();
    if (!e) return 3;
    switch (e[3]) {
        case 2: return 0;
        case 4: return 1;
        case 0: return 2;
        default: return 3;
    }
}

const uint8_t* SfoReader::value() const {
    if (!valueInFile()) return nullptr;
    const uint8_t* e = entry();
    return buffer_.get() + dataOffset_ + readLE32(e + 12);
}

unsigned SfoReader::valueLength() const {
    if (!valueInFile()) return 0;
    return readLE32(entry() + 4);
}
