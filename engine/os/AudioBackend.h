#pragma once
// Seam between the device mixer and the real output device of a backend.
#include <cstdint>

namespace os {
namespace audio_backend {

// Opens the real output device, stopped, for 16-bit signed interleaved
// output; reports its rate and channel count (1 or 2). False when there is
// no usable output device.
bool start(uint32_t* rate, uint16_t* channels);
// Lets the real device start calling audioMixOutput.
void resume();
// Closes the real device; waits for its thread to end. Never called with the
// mixer's lock held.
void stop();

}  // namespace audio_backend

// Called by the backend's thread: fills bytes of interleaved 16-bit output.
void audioMixOutput(int16_t* out, uint32_t bytes);

}  // namespace os
