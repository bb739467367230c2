#pragma once
// Deterministic stand-in for the real output device. While it is installed,
// nothing plays by itself: audioTestPump mixes on the calling thread exactly
// the number of output frames asked for, and the layer records the mixed
// output, what each device contributed and when each buffer completed.
#include <cstdint>
#include <functional>
#include <vector>

namespace os {

class AudioDevice;
struct AudioBuffer;

// Installs (on) or removes (off) the test device with the given output
// format (16-bit signed samples, 1 or 2 channels). Only while no device is
// open; false otherwise or for a bad format. Clears the records.
bool audioUseTestDevice(bool on, uint32_t rate = 44100, uint16_t channels = 2);
bool audioIsTestDevice();

// Mixes frames output frames now, firing completion callbacks on this thread.
void audioTestPump(uint32_t frames);

// Records on (the default once installed) or off: off, the test device only
// mixes, as the real one does (for measurements).
void audioTestRecord(bool on);

// Serial number of an open device: 1 for the first device opened after the
// test device was installed, then 2, 3... 0 for an unknown device.
uint32_t audioTestSerial(AudioDevice* device);

struct AudioTestCompletion {
    uint32_t serial;  // device
    const AudioBuffer* buffer;
    uint32_t length;  // the buffer's length when it was written
    uint64_t frame;   // output frames mixed before the completion
};

// Everything mixed so far, interleaved output samples.
std::vector<int16_t> audioTestMixed();
// What one device contributed to the mix (converted and volume-scaled),
// interleaved output samples, one entry per output frame it played.
std::vector<int16_t> audioTestPlayed(uint32_t serial);
std::vector<AudioTestCompletion> audioTestCompletions();
// Buffers queued on the open device with that serial, 0 when none is open.
uint32_t audioTestQueued(uint32_t serial);
// Output frames mixed so far.
uint64_t audioTestFrames();
void audioTestClearRecord();

// Waits until pred() is true, re-checking it whenever a device is written,
// paused, restarted, reset, opened or closed, and at least every millisecond.
// False when timeoutMs passes first.
bool audioTestWaitUntil(const std::function<bool()>& pred, int32_t timeoutMs = 5000);

}  // namespace os
