#pragma once
// Wave-output devices. Each device opened here is a virtual device with its
// own PCM format; the layer converts every device to the one real output
// format, scales it by its per-channel volume and mixes all devices into one
// real output device (or into the test device, see AudioTestDevice.h).
//
// A device plays the buffers written to it in order. When a buffer has been
// played its AUDIO_BUFFER_DONE bit is set and the device's callback gets an
// AudioMessage::Done for it. The callback runs on the mixing thread with the
// layer's lock held: it must not call any function of this header.
//
// A device of another rate than the output's goes through a streaming
// resampler; its buffer is played once its last frame, converted, has been.
// When the device's queue runs dry, what the resampler still holds is played
// out at once; a buffer written later goes on where the frames played so far
// lead, so that buffers that each run dry give the frames of one buffer of
// them all. A reset or close drops what the resampler holds. A device of the
// output's rate plays its samples as they are.
#include <atomic>
#include <cstdint>

namespace os {

struct AudioFormat {
    uint16_t formatTag = 0;  // AUDIO_FORMAT_PCM only
    uint16_t channels = 0;   // 1 to 8
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;     // channels * bitsPerSample / 8
    uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
    uint16_t extraSize = 0;
};

constexpr uint16_t AUDIO_FORMAT_PCM = 1;

// Buffer flags.
constexpr uint32_t AUDIO_BUFFER_DONE = 0x1;
constexpr uint32_t AUDIO_BUFFER_PREPARED = 0x2;
constexpr uint32_t AUDIO_BUFFER_INQUEUE = 0x10;

// One buffer handed to a device. The data stays owned by the caller and must
// stay valid until the buffer is done (or the device reset or closed).
struct AudioBuffer {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    std::atomic<uint32_t> flags{0};
    AudioBuffer* next = nullptr;  // owned by the layer while queued

    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
};

enum class AudioMessage : uint32_t { Open, Close, Done };

class AudioDevice;  // opaque

// instance: the pointer given to audioOpen. buffer: the finished buffer for
// Done, null otherwise.
using AudioCallback = void (*)(AudioDevice* device, AudioMessage message, void* instance, AudioBuffer* buffer);

// True for PCM with 8 or 16 bits, 1 to 8 channels, a rate above 0 and a
// block align of channels times bytes per sample.
bool audioFormatSupported(const AudioFormat& format);

// Opens a device in the given format, running (not paused). Starts the real
// output device on first use; it then stays open, playing silence while no
// device plays, until audioShutdown or the end of the process. Null when the
// format is not supported or no output device can be opened. callback may be
// null.
AudioDevice* audioOpen(const AudioFormat& format, AudioCallback callback, void* instance);
// Closes the real output device when no device is open (otherwise it stays);
// the next audioOpen opens it again.
void audioShutdown();
// Drops every queued buffer (marked done without a callback) and closes the
// device. Unknown or null devices are ignored by every call below.
void audioClose(AudioDevice* device);
// Marks a buffer prepared; a buffer must be prepared before it is written.
bool audioPrepare(AudioDevice* device, AudioBuffer* buffer);
// Queues a prepared buffer at the end of the device's queue: clears its done
// bit and sets its in-queue bit. False for an unprepared or already queued
// buffer.
bool audioWrite(AudioDevice* device, AudioBuffer* buffer);
// Pause keeps the play position; restart resumes from it.
void audioPause(AudioDevice* device);
void audioRestart(AudioDevice* device);
// Returns every queued buffer at once (done bit set, a Done callback each)
// and resets the play position. The pause state is kept.
void audioReset(AudioDevice* device);
// Volume: left channel in the low 16 bits, right in the high 16 bits;
// 0xFFFF plays the samples unchanged.
void audioSetVolume(AudioDevice* device, uint32_t volume);
uint32_t audioGetVolume(AudioDevice* device);
bool audioIsPaused(AudioDevice* device);

}  // namespace os
