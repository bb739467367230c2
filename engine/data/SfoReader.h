#pragma once
// Reader of PSF system files (little-endian): the magic "\0PSF", a data table
// offset at byte 12, an entry count at byte 16 and 16-byte entries from byte
// 20. Walks the entries and hands out each value's kind, bytes and length;
// keys are not read. Value kinds: 0 zero-terminated text, 1 32-bit integer,
// 2 raw text, 3 none or unknown.
#include <cstdint>
#include <memory>

class SfoReader {
public:
    SfoReader() = default;
    ~SfoReader() = default;
    SfoReader(const SfoReader&) = delete;
    SfoReader& operator=(const SfoReader&) = delete;

    // Reads and checks the whole regular file; on failure the reader is empty.
    bool load(const char* path);
    int count() const { return count_; }
    // The first call after load or rewind selects entry 0; later calls move
    // on, staying on the last entry and returning false when none is left.
    bool next();
    void rewind();
    // Selects entry i when i < count.
    bool seek(unsigned i);
    int valueType() const;
    // Points into the reader's buffer, valid until the next load. Null, and a
    // length of 0, without a current entry or for a value that does not lie
    // inside the file.
    const uint8_t* value() const;
    unsigned valueLength() const;

private:
    void reset();
    const uint8_t* entry() const;
    bool valueInFile() const;

    int count_ = 0;
    const uint8_t* entries_ = nullptr;
    uint32_t dataOffset_ = 0;
    std::unique_ptr<uint8_t[]> buffer_;
    int length_ = 0;
    int index_ = 0;
    uint8_t beforeFirst_ = 1;
};
