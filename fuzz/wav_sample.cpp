// WAV input to the sample player: the header checks, the slot set-up and a
// looped playback of whatever was accepted, on the layer's test device.
#include <cstddef>
#include <cstdint>

#include "engine/audio/SamplePlayer.h"
#include "engine/os/AudioTestDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = os::audioUseTestDevice(true, 8000, 2);
    if (!installed || size > UINT32_MAX) return 0;
    uint8_t slot = SamplePlayer::loadWavMemory(data, static_cast<uint32_t>(size));
    if (slot != 0) {
        SamplePlayer::setSlotLoop(slot, 1);
        SamplePlayer::setSlotVolume(slot, 200);
        SamplePlayer::playSlot(slot);
        os::audioTestPump(3000);
        SamplePlayer::stopSlot(slot);
        SamplePlayer::playSlot(slot);
        os::audioTestPump(500);
        SamplePlayer::freeSlot(slot);
    }
    os::audioTestClearRecord();
    return 0;
}
