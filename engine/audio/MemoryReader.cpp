/*
 * Serves a module file to the music library from memory: assign takes a private copy, and the
 * static callbacks then move one shared position through it. The constructor puts those callbacks
 * into the embedded MREADER, whose address the library hands back on each call. Reads that meet
 * the end set a flag which eof reports and a seek or a new assign clears.
 */
#include "engine/audio/MemoryReader.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

MemoryReader* self(MREADER* reader) { return reinterpret_cast<MemoryReader*>(reader); }

}  // namespace

MemoryReader::MemoryReader() {
    reader.Seek = seek;
    reader.Tell = tell;
    reader.Read = read;
    reader.Get = get;
    reader.Eof = eof;
    reader.iobase = 0;
    reader.prev_iobase = 0;
}

MemoryReader::~MemoryReader() { delete[] data; }

bool MemoryReader::assign(const void* bytes, int32_t length) {
    if (bytes == nullptr || length <= 0) return false;
    uint8_t* copy = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes, static_cast<size_t>(length));
    // The old copy is released only once the new one is complete, so a failed call leaves the
    // reader usable and bytes may even point into the old data.
    delete[] data;
    data = copy;
    size = length;
    position = 0;
    endFlag = 0;
    return true;
}

int MemoryReader::seek(MREADER* reader, long offset, int whence) {
    MemoryReader* r = self(reader);
    if (r == nullptr) return -1;
    // The flag is cleared even if the seek is then refused.
    r->endFlag = 0;
    if (r->data == nullptr || r->size <= 0) return -1;
    int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = r->position; break;
        case SEEK_END: base = r->size; break;
        default: return -1;
    }
    // In 64 bits: a position below 0 or beyond the 32-bit range is refused;
    // one past the end is allowed.
    const int64_t limit = INT32_MAX;
    // Checking the offset first keeps the sum below from overflowing where long has 64 bits. With
    // a size of 100, SEEK_END and -10 give 90.
    if (offset > limit || offset < -limit) return -1;
    const int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > limit) return -1;
    r->position = static_cast<int32_t>(target);
    return 0;
}

long MemoryReader::tell(MREADER* reader) {
    MemoryReader* r = self(reader);
    if (r == nullptr || r->data == nullptr || r->size <= 0) return -1;
    return r->position;
}

BOOL MemoryReader::read(MREADER* reader, void* destination, size_t count) {
    MemoryReader* r = self(reader);
    if (r == nullptr || destination == nullptr || count == 0) return 0;
    // Zeroing first means a short read leaves zeros behind the real bytes: at position 8 of 10, a
    // request for 4 gives 2 bytes, 2 zeros and a result of 0.
    std::memset(destination, 0, count);
    if (r->data == nullptr || r->position >= r->size) {
        r->endFlag = -1;
        return 0;
    }
    const uint64_t remaining = static_cast<uint64_t>(r->size - r->position);
    if (count > remaining) {
        std::memcpy(destination, r->data + r->position, remaining);
        r->position = r->size;
        r->endFlag = -1;
        return 0;
    }
    std::memcpy(destination, r->data + r->position, count);
    r->position += static_cast<int32_t>(count);
    return static_cast<BOOL>(count);
}

int MemoryReader::get(MREADER* reader) {
    MemoryReader* r = self(reader);
    if (r == nullptr) return -1;
    if (r->data == nullptr || r->position >= r->size) {
        r->endFlag = -1;
        return -1;
    }
    // The bytes are unsigned, so 0xFF comes back as 255 and cannot be mistaken for the -1 of the
    // end.
    return r->data[r->position++];
}

BOOL MemoryReader::eof(MREADER* reader) {
    MemoryReader* r = self(reader);
    if (r == nullptr) return -1;
    return r->endFlag;
}
