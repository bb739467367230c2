#pragma once
// Whole milliseconds per frame from microsecond readings of a wrapping
// 32-bit timer: the difference is taken modulo 2^32, so the wrap after about
// 71 minutes is one ordinary step, and the sub-millisecond rest is carried
// to the next frame, so frames shorter than a millisecond still add up.
#include <cstdint>

class FrameClock {
public:
    // Starts counting from this reading.
    void start(uint32_t nowUs) {
        lastUs_ = nowUs;
        restUs_ = 0;
    }
    // Milliseconds since the previous reading, rest carried.
    uint32_t step(uint32_t nowUs) {
        const uint64_t us = static_cast<uint64_t>(static_cast<uint32_t>(nowUs - lastUs_)) + restUs_;
        lastUs_ = nowUs;
        restUs_ = static_cast<uint32_t>(us % 1000);
        return static_cast<uint32_t>(us / 1000);
    }
    uint32_t restUs() const { return restUs_; }

private:
    uint32_t lastUs_ = 0;
    uint32_t restUs_ = 0;
};
