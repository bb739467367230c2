// Starting the real output through SDL's ALSA driver prints nothing of the
// sound library's own, whether a sound card is there or not (on a machine
// without one, libasound printed eight lines of its configuration errors).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/os/AudioOutput.h"
#include "tests/support/ChildProcess.h"

namespace {

TEST(AudioMessages, AlsaPrintsNothingWhenTheOutputStarts) {
    const quilltest::ChildResult r = quilltest::runChild(
        [] {
            setenv("SDL_AUDIODRIVER", "alsa", 1);
            os::AudioFormat f;
            f.formatTag = os::AUDIO_FORMAT_PCM;
            f.channels = 2;
            f.samplesPerSec = 44100;
            f.bitsPerSample = 16;
            f.blockAlign = 4;
            f.avgBytesPerSec = 44100 * 4;
            os::AudioDevice* device = os::audioOpen(f, nullptr, nullptr);
            if (device) os::audioClose(device);
            return 0;
        },
        -1, 2);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
