#include "engine/data/ResourceEntry.h"

#include <cstring>

namespace {

// Eight periods of the counter: a whole number of 64-bit words, so that the
// bytes are changed eight at a time with carries kept inside each byte.
constexpr size_t kSpan = kScramblePeriod * 8;

// One period more than kSpan, so that a span may start at any phase.
struct ScramblePattern {
    unsigned char step[kSpan + kScramblePeriod];
    ScramblePattern() {
        for (size_t i = 0; i < sizeof step; ++i)
            step[i] = static_cast<unsigned char>(kScrambleStart + i % kScramblePeriod);
    }
};

const ScramblePattern& pattern() {
    static const ScramblePattern p;
    return p;
}

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t kHigh = 0x8080808080808080ull;

// Byte-wise a + b and a - b modulo 256 in each of the eight bytes.
inline uint64_t addBytes(uint64_t a, uint64_t b) { return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kHigh); }
inline uint64_t subBytes(uint64_t a, uint64_t b) { return ((a | kHigh) - (b & kLow7)) ^ ((a ^ ~b) & kHigh); }

template <bool Add>
void applyCounter(char* bytes, size_t left, size_t phase) {
    const unsigned char* step = pattern().step + phase % kScramblePeriod;
    auto* p = reinterpret_cast<unsigned char*>(bytes);
    while (left >= kSpan) {
        for (size_t i = 0; i < kSpan; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, step + i, 8);
            a = Add ? addBytes(a, b) : subBytes(a, b);
            std::memcpy(p + i, &a, 8);
        }
        p += kSpan;
        left -= kSpan;
    }
    for (size_t i = 0; i < left; ++i) p[i] = static_cast<unsigned char>(Add ? p[i] + step[i] : p[i] - step[i]);
}

}  // namespace

bool scrambleBytes(std::string& bytes) {
    if (bytes.empty()) return false;
    applyCounter<true>(&bytes[0], bytes.size(), 0);
    return true;
}

bool unscrambleBytes(std::string& bytes) {
    if (bytes.empty()) return false;
    applyCounter<false>(&bytes[0], bytes.size(), 0);
    return true;
}

void scrambleRange(char* bytes, size_t n, size_t phase) {
    if (bytes && n > 0) applyCounter<true>(bytes, n, phase);
}

void appendBigEndian(std::string* out, uint64_t v, size_t bytes) {
    for (size_t i = bytes; i-- > 0;) out->push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t readBigEndian(const void* p, size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(p);
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v = (v << 8) | b[i];
    return v;
}
