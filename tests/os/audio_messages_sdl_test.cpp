// Starting the real output through SDL's ALSA driver prints nothing of the
// sound library's own, whether a sound card is there or not (on a machine
// without one, libasound printed eight lines of its configuration errors).
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/os/AudioOutput.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/ChildProcess.h"

namespace {

TEST(AudioMessages, AlsaPrintsNothingWhenTheOutputStarts) {
    const quilltest::ChildResult r = quilltest::runChild(
        [] {
            setenv("SDL_AUDIODRIVER", "alsa", 1);
            os::AudioDevice* device = os::audioOpen(audiotest::pcmFormat(2, 44100), nullptr, nullptr);
            if (device) os::audioClose(device);
            return 0;
        },
        -1, 2);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
