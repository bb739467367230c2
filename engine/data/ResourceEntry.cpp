#include "engine/data/ResourceEntry.h"

namespace {

// One period of the counter.
struct ScramblePattern {
    unsigned char step[kScramblePeriod];
    ScramblePattern() {
        for (size_t i = 0; i < kScramblePeriod; ++i) step[i] = static_cast<unsigned char>(kScrambleStart + i);
    }
};

const ScramblePattern& pattern() {
    static const ScramblePattern p;
    return p;
}

template <bool Add>
void applyCounter(std::string& bytes) {
    const unsigned char* step = pattern().step;
    auto* p = reinterpret_cast<unsigned char*>(&bytes[0]);
    size_t left = bytes.size();
    while (left > 0) {
        const size_t n = left < kScramblePeriod ? left : kScramblePeriod;
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(Add ? p[i] + step[i] : p[i] - step[i]);
        p += n;
        left -= n;
    }
}

}  // namespace

bool scrambleBytes(std::string& bytes) {
    if (bytes.empty()) return false;
    applyCounter<true>(bytes);
    return true;
}

bool unscrambleBytes(std::string& bytes) {
    if (bytes.empty()) return false;
    applyCounter<false>(bytes);
    return true;
}
