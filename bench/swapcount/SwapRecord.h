#pragma once
// What the swap counter writes, read back by the frame-rate benchmark.
#include <cstdint>

struct SwapRecord {
    uint64_t swaps = 0;   // buffer swaps so far
    uint64_t ns = 0;      // CLOCK_MONOTONIC at the last of them
    int32_t samples = 0;  // GL_SAMPLES of the context at the first swap
    int32_t pad = 0;
};
