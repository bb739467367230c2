#pragma once
// Resource archive layout. At the end of any file:
//   blob 0 .. blob n-1   each entry's bytes, scrambled
//   index                n records of 32 bytes: scrambled 24-byte zero-padded
//                        name block, blob offset, blob length
//   trailer              0x37 0x38 and the entry count n (1 to 65535)
// Integers are big-endian, offsets absolute file positions.
#include <cstddef>
#include <cstdint>
#include <string>

// Scrambling adds (subtracts) a counter to each byte, modulo 256. The counter
// starts at kScrambleStart for the first byte of every call, goes up by one per
// byte and wraps back to kScrambleStart after kScramblePeriod bytes.
constexpr uint8_t kScrambleStart = 0x1D;
constexpr size_t kScramblePeriod = 113;

// False, nothing changed, for an empty string.
bool scrambleBytes(std::string& bytes);
bool unscrambleBytes(std::string& bytes);
// Scrambles n bytes that stand at position phase of a longer run, so that a
// run scrambled piece by piece comes out as scrambleBytes makes it whole.
void scrambleRange(char* bytes, size_t n, size_t phase);

constexpr size_t kResourceNameBlock = 24;  // names of 1 to 23 characters
constexpr size_t kResourceRecordSize = 32;
constexpr size_t kResourceTrailerSize = 4;
constexpr uint8_t kResourceTag0 = 0x37;
constexpr uint8_t kResourceTag1 = 0x38;
constexpr size_t kResourceMaxEntries = 65535;

// The big-endian integers of the index and of the rollback record: the low
// bytes of v appended, most significant first; and read back from p.
void appendBigEndian(std::string* out, uint64_t v, size_t bytes);
uint64_t readBigEndian(const void* p, size_t bytes);

// One index record as the reader keeps it: the name block unscrambled.
struct ResourceEntry {
    char name[kResourceNameBlock];
    uint32_t offset;
    uint32_t length;
};
