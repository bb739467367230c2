// Without any output device the audio start-up reports failure and every
// operation still returns cleanly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/audio/SamplePlayer.h"
#include "engine/audio/Sound.h"
#include "engine/os/AudioOutput.h"
#include "tests/audio/AudioTestUtil.h"

namespace {

TEST(NoDevice, StartUpFailsAndEverythingElseGoesOn) {
    // SDL reads the driver's name when its audio starts, so this has to come before initSound.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(initSound());
    EXPECT_FALSE(initSound());  // the first run's result
    // The flag reads 1 although start-up has failed.
    EXPECT_EQ(SamplePlayer::getInitialisedFlag(), 1);

    auto wav = audiotest::wavBytes(audiotest::pcm16(audiotest::ramp(100)), 1, 44100, 16);
    Sound sample;
    EXPECT_FALSE(sample.loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size())));
    EXPECT_EQ(sample.kind, SOUND_NONE);
    // A failed load must not leave a slot taken; slots are numbered from 1.
    for (int s = 1; s <= SAMPLE_SLOT_COUNT; ++s) EXPECT_EQ(SamplePlayer::isSlotInUse(s), 0u);

    std::vector<uint8_t> module(2000, 0);
    Sound music;
    EXPECT_FALSE(music.loadMusicMemory(module.data(), static_cast<int32_t>(module.size()), 1));
    EXPECT_FALSE(music.loadMusicFileForced("/usr/share/games/tecnoballz/musics/tecnoballz.mod"));
    EXPECT_EQ(music.kind, SOUND_NONE);
    // With no music loaded these calls have nothing to act on and must simply return.
    music.play();
    music.setVolume(10);
    music.unload();
    // Setting the volume of an empty Sound leaves the shared music volume at 100, not 10.
    EXPECT_EQ(musicVolume.load(), 100u);

    EXPECT_EQ(os::audioOpen(audiotest::pcmFormat(2, 44100), nullptr, nullptr), nullptr);
    // Shutting down must also work after a start-up that failed.
    SamplePlayer::shutdown();
}

}  // namespace
