/*
 * Sends each draw through one process-wide function pointer and its context, so a swap affects
 * later callers.
 */
#include "game/Random.h"

#include <cstdlib>

namespace {

uint32_t platformSource(void*) { return static_cast<uint32_t>(std::rand()); }

RandomSource currentSource = platformSource;
void* currentContext = nullptr;

}  // namespace

int randomUpTo(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    const uint64_t r = currentSource(currentContext);
    // Widening before adding 1 avoids a zero divisor; n = 6 and r = 20 give 6.
    return static_cast<int>(r % (static_cast<uint64_t>(n) + 1));
}

void setRandomSource(RandomSource source, void* context) {
    currentSource = source ? source : platformSource;
    currentContext = source ? context : nullptr;
}

void seedRandom(uint32_t seed) { std::srand(seed); }
