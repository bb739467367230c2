// A real run through SDL: the disk audio driver writes the mixed output of
// the one real device to a file, which the test reads back. (There is no
// sound card here; the disk driver paces itself like one.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/SamplePlayer.h"
#include "engine/audio/Sound.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/Fixtures.h"

namespace {

using audiotest::pcm16;
using audiotest::ramp;

uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        v[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return v;
}

TEST(DiskOutput, SamplesAndMusicReachTheRealDevice) {
    audiotest::TempDir tmp;
    const std::string out = tmp.file("mixed.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_FALSE(os::audioIsTestDevice());
    ASSERT_TRUE(initSound());  // opens the real device for the music driver

    // A sample alone, at the output's own rate: it comes out unchanged on both channels.
    const auto data = ramp(20000);
    auto wav = audiotest::wavBytes(pcm16(data), 1, 44100, 16);
    Sound sample;
    ASSERT_TRUE(sample.loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size())));
    sample.play();
    SampleSlot& slot = SamplePlayer::slots()[sample.slot - 1];
    ASSERT_TRUE(os::audioTestWaitUntil([&] { return slot.paused.load() == 1; }, 10000));
    const uint64_t afterSample = fileSize(out);
    // Past the file's write buffer.
    ASSERT_TRUE(os::audioTestWaitUntil([&] { return fileSize(out) > afterSample + 65536; }, 10000));

    auto mixed = samplesOf(audiotest::readFile(out));
    size_t start = 0;
    while (start + 1 < mixed.size() && mixed[start] == 0) ++start;
    ASSERT_LT(start + 2 * data.size(), mixed.size());
    for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_EQ(mixed[start + 2 * i], data[i]) << i;
        ASSERT_EQ(mixed[start + 2 * i + 1], data[i]) << i;
    }
    sample.unload();

    const char* path = "/usr/share/games/tecnoballz/musics/tecnoballz.mod";
    QUILL_NEED_FIXTURE("A module", path, "tecnoballz-data");
    Sound music;
    ASSERT_TRUE(music.loadMusicFileForced(path));
    const uint64_t beforeMusic = fileSize(out);
    music.play();
    // About a second of output.
    ASSERT_TRUE(os::audioTestWaitUntil([&] { return fileSize(out) > beforeMusic + 44100 * 4; }, 20000));
    music.unload();
    auto all = samplesOf(audiotest::readFile(out));
    size_t loud = 0;
    for (size_t i = beforeMusic / 2; i < all.size(); ++i) loud += (all[i] > 256 || all[i] < -256);
    EXPECT_GT(loud, (all.size() - beforeMusic / 2) / 10) << "the music is silent in the file";
}

}  // namespace
