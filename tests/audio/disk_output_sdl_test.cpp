// A real run through SDL: the disk audio driver writes the mixed output of
// the one real device to a file, which the test reads back. (There is no
// sound card here; the disk driver paces itself like one.)
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/SamplePlayer.h"
#include "engine/audio/Sound.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/Fixtures.h"

namespace {

using audiotest::pcm16;
using audiotest::ramp;

using Clock = std::chrono::steady_clock;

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

// Level over time: the RMS of the mono mix per window of 20 ms.
std::vector<double> levels(const std::vector<int16_t>& stereo, size_t from) {
    const size_t window = 882;
    std::vector<double> v;
    for (size_t at = from; at + 2 * window <= stereo.size(); at += 2 * window) {
        double sum = 0;
        for (size_t i = at; i < at + 2 * window; i += 2) {
            const double m = (static_cast<double>(stereo[i]) + stereo[i + 1]) / 2;
            sum += m * m;
        }
        v.push_back(std::sqrt(sum / window));
    }
    return v;
}

// Pearson correlation of a[from, from + n) with b[0, n).
double correlation(const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t n) {
    double ma = 0;
    double mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[from + i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double ab = 0;
    double aa = 0;
    double bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[from + i] - ma) * (b[i] - mb);
        aa += (a[from + i] - ma) * (a[from + i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// Three samples, each loaded, played to its end and freed before the next,
// without initSound (so no music device holds the output open in between):
// the real device stays open across them, and the disk driver's one file
// records the whole run.
TEST(DiskOutput, SamplesOneAfterAnotherShareOneOpenDevice) {
    audiotest::TempDir tmp;
    const std::string out = tmp.file("samples.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ASSERT_FALSE(os::audioIsTestDevice());
    SamplePlayer::init();
    std::vector<std::vector<int16_t>> data(3);
    for (size_t k = 0; k < data.size(); ++k) {
        data[k].resize(11025);  // a quarter of a second each
        for (size_t i = 0; i < data[k].size(); ++i) {
            data[k][i] = static_cast<int16_t>(1000 + 9000 * k + i % 4000);
        }
    }
    const auto start = Clock::now();
    for (const auto& d : data) {
        auto wav = audiotest::wavBytes(pcm16(d), 1, 44100, 16);
        const uint8_t s = SamplePlayer::loadWavMemory(wav.data(), static_cast<uint32_t>(wav.size()));
        ASSERT_NE(s, 0);
        SamplePlayer::playSlot(s);
        SampleSlot& slot = SamplePlayer::slots()[s - 1];
        ASSERT_TRUE(os::audioTestWaitUntil([&] { return slot.paused.load() == 1; }, 10000));
        SamplePlayer::freeSlot(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    SamplePlayer::shutdown();  // closes the real device, and the driver's file
    const double run = std::chrono::duration<double>(Clock::now() - start).count();

    const auto mixed = samplesOf(audiotest::readFile(out));
    const double recorded = static_cast<double>(mixed.size()) / 2 / 44100;
    std::printf("run %.2f s, recording %.2f s\n", run, recorded);
    EXPECT_GT(recorded, 0.75 * run);
    EXPECT_LT(recorded, run + 0.5);
    // Each sample, whole and unchanged on both channels, in the order played.
    size_t at = 0;
    for (size_t k = 0; k < data.size(); ++k) {
        SCOPED_TRACE(k);
        while (at + 1 < mixed.size() && mixed[at] != data[k][0]) at += 2;
        ASSERT_LT(at + 2 * data[k].size(), mixed.size());
        for (size_t i = 0; i < data[k].size(); ++i) {
            ASSERT_EQ(mixed[at + 2 * i], data[k][i]) << i;
            ASSERT_EQ(mixed[at + 2 * i + 1], data[k][i]) << i;
        }
        at += 2 * data[k].size();
    }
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
    QUILL_NEED_FIXTURE("openmpt123", ::quilltest::findProgram("openmpt123"), "openmpt123");
    Sound music;
    ASSERT_TRUE(music.loadMusicFileForced(path));
    const uint64_t beforeMusic = fileSize(out);
    music.play();
    // Seven seconds of output.
    ASSERT_TRUE(os::audioTestWaitUntil([&] { return fileSize(out) > beforeMusic + 44100 * 4 * 7; }, 30000));
    music.unload();
    auto all = samplesOf(audiotest::readFile(out));

    // The same module rendered by another player: over six seconds its level
    // must follow the engine's, at a lag of at most 0.3 s (the device's
    // queue). The module's beat is regular, so a speed only 5 % off still
    // correlates about 0.8; white noise about 0.05.
    const std::string ref = tmp.file("ref.raw");
    const std::string cmd = std::string(
                                "openmpt123 --quiet --batch --stdout --no-float --samplerate 44100 "
                                "--channels 2 --end-time 7 ") +
                            path + " > " + ref;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const auto other = levels(samplesOf(audiotest::readFile(ref)), 0);
    const auto engine = levels(all, static_cast<size_t>(beforeMusic / 2) & ~size_t{1});
    const size_t span = 300;
    const size_t maxLag = 15;
    ASSERT_GE(other.size(), span);
    ASSERT_GE(engine.size(), span + maxLag);
    double best = -1;
    size_t lag = 0;
    for (size_t l = 0; l <= maxLag; ++l) {
        const double c = correlation(engine, other, l, span);
        if (c > best) {
            best = c;
            lag = l;
        }
    }
    std::printf("level correlation %.3f at %zu ms\n", best, lag * 20);
    EXPECT_GT(best, 0.9) << "the music does not follow the reference render";
}

}  // namespace
