#pragma once
// One slot of the sample player: a WAV sample streamed to its own
// wave-output device through eight buffers.
#include <atomic>
#include <cstdint>

#include "engine/os/AudioOutput.h"

constexpr int SAMPLE_BUFFER_COUNT = 8;
constexpr uint32_t SAMPLE_BUFFER_BYTES = 8000;

struct SampleSlot {
    os::AudioDevice* device = nullptr;
    os::AudioFormat format;
    uint8_t* data = nullptr;  // the slot's own copy of the sample bytes
    uint32_t position = 0;    // next byte of data to queue
    uint32_t size = 0;        // bytes of data
    os::AudioBuffer headers[SAMPLE_BUFFER_COUNT];
    uint8_t buffers[SAMPLE_BUFFER_COUNT][SAMPLE_BUFFER_BYTES];
    std::atomic<uint32_t> paused{1};  // 1 while not playing
    std::atomic<uint32_t> inUse{0};
    std::atomic<uint32_t> loop{0};         // non-zero loops
    std::atomic<uint32_t> needsRefill{0};  // set when the device hands a buffer back
};
