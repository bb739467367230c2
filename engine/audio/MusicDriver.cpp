/*
 * Connects the music library's software mixer to one output device. init opens the device in the
 * library's current format and prepares a fixed ring of buffers; each update then refills those
 * the device is no longer holding and queues them again. Voice and sample calls go straight to the
 * mixer, and pausing keeps the device fed with silence.
 */
#include "engine/audio/MusicDriver.h"

#include <mikmod.h>

#include "engine/os/AudioOutput.h"

namespace {

constexpr int kBufferCount = 8;
// Together the buffers hold 32,768 bytes, about 186 ms at 44,100 Hz in 16-bit stereo; update has
// to come round sooner than that to avoid a gap.
constexpr uint32_t kBufferBytes = 4096;

// Used only from the library's calls, which the engine serialises.
os::AudioDevice* g_device = nullptr;
os::AudioBuffer g_headers[kBufferCount];
uint8_t g_buffers[kBufferCount][kBufferBytes];

BOOL isPresent() { return 1; }

void closeDevice() {
    if (g_device == nullptr) return;
    os::audioReset(g_device);
    os::audioClose(g_device);
    g_device = nullptr;
}

int init() {
    md_mode &= static_cast<UWORD>(~DMODE_FLOAT);  // the output takes 8 or 16-bit PCM
    os::AudioFormat f;
    f.formatTag = os::AUDIO_FORMAT_PCM;
    f.channels = (md_mode & DMODE_STEREO) ? 2 : 1;
    f.bitsPerSample = (md_mode & DMODE_16BITS) ? 16 : 8;
    f.samplesPerSec = md_mixfreq;
    // One frame over all channels: 2 channels of 16 bits make 4 bytes.
    f.blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
    f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
    g_device = os::audioOpen(f, nullptr, nullptr);
    if (g_device == nullptr) {
        MikMod_errno = MMERR_OPENING_AUDIO;
        return 1;
    }
    for (int i = 0; i < kBufferCount; ++i) {
        g_headers[i].flags.store(0);
        g_headers[i].data = g_buffers[i];
        g_headers[i].length = 0;
        os::audioPrepare(g_device, &g_headers[i]);
    }
    if (VC_Init() != 0) {
        // A failed init must not leave the device open, since the next init would overwrite the
        // pointer.
        closeDevice();
        return 1;
    }
    return 0;
}

void exitDriver() {
    VC_Exit();
    closeDevice();
}

int reset() {
    // Going through init again picks up changes to md_mode and md_mixfreq.
    exitDriver();
    return init();
}

// Sends every buffer the device has handed back, filled by fill.
template <typename Fill>
void sendFree(Fill fill) {
    if (g_device == nullptr) return;
    for (int i = 0; i < kBufferCount; ++i) {
        os::AudioBuffer& h = g_headers[i];
        // A queued buffer may still be playing, so its bytes must not be touched.
        if (h.flags.load() & os::AUDIO_BUFFER_INQUEUE) continue;
        h.data = g_buffers[i];
        h.length = static_cast<uint32_t>(fill(reinterpret_cast<SBYTE*>(g_buffers[i]), kBufferBytes));
        os::audioWrite(g_device, &h);
    }
}

void update() { sendFree(VC_WriteBytes); }

void pause() { sendFree(VC_SilenceBytes); }

// The initialisers are positional, so their order must match the fields of MDRIVER.
MDRIVER g_driver = {
    nullptr,
    "Engine output",
    "Engine wave-output driver 1.0",
    0,
    255,
    "engine",
    nullptr,
    nullptr,
    isPresent,
    VC_SampleLoad,
    VC_SampleUnload,
    VC_SampleSpace,
    VC_SampleLength,
    init,
    exitDriver,
    reset,
    VC_SetNumVoices,
    VC_PlayStart,
    VC_PlayStop,
    update,
    pause,
    VC_VoiceSetVolume,
    VC_VoiceGetVolume,
    VC_VoiceSetFrequency,
    VC_VoiceGetFrequency,
    VC_VoiceSetPanning,
    VC_VoiceGetPanning,
    VC_VoicePlay,
    VC_VoiceStop,
    VC_VoiceStopped,
    VC_VoiceGetPosition,
    VC_VoiceRealVolume,
};

}  // namespace

MDRIVER* musicDriver() { return &g_driver; }
