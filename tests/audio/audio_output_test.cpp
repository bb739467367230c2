// The wave-output layer on its deterministic test device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"

namespace {

using audiotest::Buf;
using audiotest::pcm16;
using audiotest::pcmFormat;

struct Done {
    os::AudioBuffer* buffer;
    void* instance;
};
// Filled by onMessage in the order the buffers come back; install and TearDown empty it, so counts
// start from zero in each test and after each install.
std::vector<Done> g_done;

void onMessage(os::AudioDevice*, os::AudioMessage message, void* instance, os::AudioBuffer* buffer) {
    if (message == os::AudioMessage::Done) g_done.push_back({buffer, instance});
}

class AudioOutput : public ::testing::Test {
protected:
    // A mono output at 8000 Hz matches the format most tests open, so one source sample is one
    // output frame and expected values can be written down directly.
    void SetUp() override { install(8000, 1); }
    void TearDown() override {
        // Devices have to be closed first: switching the test device is refused while one is open,
        // as the last test checks.
        for (os::AudioDevice* d : open_) os::audioClose(d);
        ASSERT_TRUE(os::audioUseTestDevice(false));
        g_done.clear();
    }
    // Replaces the output in the middle of a test. Devices from before the call are closed and
    // must not be used afterwards.
    void install(uint32_t rate, uint16_t channels) {
        for (os::AudioDevice* d : open_) os::audioClose(d);
        open_.clear();
        ASSERT_TRUE(os::audioUseTestDevice(true, rate, channels));
        g_done.clear();
    }
    os::AudioDevice* open(const os::AudioFormat& f, void* instance = nullptr) {
        os::AudioDevice* d = os::audioOpen(f, onMessage, instance);
        // Remembering the device lets TearDown close it even when an assertion ends the test
        // early.
        if (d != nullptr) open_.push_back(d);
        return d;
    }
    // The caller's Buf must stay alive until the device has returned it. A failed assertion here
    // leaves this function but not the calling test.
    static void queue(os::AudioDevice* d, Buf& b) {
        ASSERT_TRUE(os::audioPrepare(d, &b.header));
        ASSERT_TRUE(os::audioWrite(d, &b.header));
    }
    std::vector<os::AudioDevice*> open_;
};

TEST(AudioFormat, OnlyPlainPcmWithConsistentBlockAlignIsSupported) {
    struct Case {
        uint16_t tag, channels;
        uint32_t rate;
        uint16_t align, bits;
        bool ok;
    } cases[] = {
        {1, 1, 22050, 1, 8, true},    {1, 2, 44100, 4, 16, true},  {1, 8, 8000, 16, 16, true},
        {3, 1, 44100, 4, 32, false},  {1, 1, 44100, 3, 24, false}, {1, 0, 44100, 0, 16, false},
        {1, 9, 44100, 18, 16, false}, {1, 1, 0, 2, 16, false},     {1, 2, 44100, 2, 16, false},
        {0, 1, 44100, 2, 16, false},
    };
    // The rejected cases isolate one rule each where they can: 24 bits with align 3 is consistent
    // (1 * 24 / 8) and fails on sample size alone, nine channels with align 18 fail on the channel
    // count, and stereo 16-bit with align 2 fails because it needs 4.
    for (const Case& c : cases) {
        os::AudioFormat f;
        f.formatTag = c.tag;
        f.channels = c.channels;
        f.samplesPerSec = c.rate;
        f.blockAlign = c.align;
        f.bitsPerSample = c.bits;
        EXPECT_EQ(os::audioFormatSupported(f), c.ok) << c.tag << " " << c.channels << " " << c.bits;
    }
    EXPECT_EQ(os::audioOpen(pcmFormat(1, 8000, 24), nullptr, nullptr), nullptr);
}

TEST_F(AudioOutput, BuffersPlayInOrderAndCompleteWhenTheirLastFramePlayed) {
    int tag = 0;
    os::AudioDevice* d = open(pcmFormat(1, 8000, 16), &tag);
    ASSERT_NE(d, nullptr);
    Buf a(pcm16({1, 2, 3, 4})), empty(std::vector<uint8_t>{}), b(pcm16({5, 6, 7, 8, 9, 10}));
    queue(d, a);
    queue(d, empty);
    queue(d, b);
    EXPECT_FALSE(os::audioWrite(d, &a.header));  // already queued
    EXPECT_TRUE(a.header.flags.load() & os::AUDIO_BUFFER_INQUEUE);
    EXPECT_EQ(os::audioTestQueued(os::audioTestSerial(d)), 3u);

    // Three of the first buffer's four frames have played, so nothing is complete yet.
    os::audioTestPump(3);
    EXPECT_TRUE(g_done.empty());
    // This makes 20 frames in all: ten samples, then ten frames of silence. The mixed record
    // includes that silence, the device's own played record does not.
    os::audioTestPump(17);

    EXPECT_EQ(os::audioTestMixed(),
              (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    auto c = os::audioTestCompletions();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].buffer, &a.header);
    // The first buffer ends at frame 4. The empty one has no frames and completes at that same
    // frame, but still in its turn; the last ends at 4 + 6 = 10.
    EXPECT_EQ(c[0].frame, 4u);
    EXPECT_EQ(c[1].buffer, &empty.header);
    EXPECT_EQ(c[1].frame, 4u);
    EXPECT_EQ(c[2].buffer, &b.header);
    EXPECT_EQ(c[2].frame, 10u);
    ASSERT_EQ(g_done.size(), 3u);
    EXPECT_EQ(g_done[0].instance, &tag);
    for (Buf* x : {&a, &empty, &b}) {
        // Masking both flags checks two things at once: done is set and in-queue is cleared.
        EXPECT_EQ(x->header.flags.load() & (os::AUDIO_BUFFER_DONE | os::AUDIO_BUFFER_INQUEUE), os::AUDIO_BUFFER_DONE);
    }

    // This buffer skipped audioPrepare, and a write without it is refused.
    Buf unprepared(pcm16({1}));
    EXPECT_FALSE(os::audioWrite(d, &unprepared.header));
}

TEST_F(AudioOutput, PauseKeepsThePositionAndResetReturnsEveryBuffer) {
    os::AudioDevice* d = open(pcmFormat(1, 8000, 16));
    Buf a(pcm16({1, 2, 3, 4, 5, 6})), b(pcm16({7, 8}));
    queue(d, a);
    queue(d, b);
    os::audioTestPump(2);
    os::audioPause(d);
    EXPECT_TRUE(os::audioIsPaused(d));
    os::audioTestPump(3);
    os::audioRestart(d);
    os::audioTestPump(2);
    // Two frames play, the three pumped during the pause are silent, and playback resumes at
    // sample 3.
    EXPECT_EQ(os::audioTestMixed(), (std::vector<int16_t>{1, 2, 0, 0, 0, 3, 4}));

    // At this point the first buffer is partly played and the second untouched; the reset hands
    // back both as done.
    os::audioReset(d);
    EXPECT_EQ(g_done.size(), 2u);
    EXPECT_EQ(os::audioTestQueued(os::audioTestSerial(d)), 0u);
    EXPECT_TRUE(b.header.flags.load() & os::AUDIO_BUFFER_DONE);
    // The buffers can be queued again and play from their start.
    queue(d, a);
    os::audioTestPump(2);
    // The played record runs on across the reset: four samples from before it, then the first
    // buffer again from its start.
    EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), (std::vector<int16_t>{1, 2, 3, 4, 1, 2}));

    // Calls on a closed device are ignored.
    os::audioClose(d);
    // Emptied so that TearDown does not close d a second time.
    open_.clear();
    os::audioPause(d);
    EXPECT_FALSE(os::audioWrite(d, &b.header));
    EXPECT_EQ(os::audioGetVolume(d), 0u);
}

TEST_F(AudioOutput, VolumeScalesEachChannelAndDevicesMixWithClipping) {
    install(8000, 2);
    os::AudioDevice* d = open(pcmFormat(2, 8000, 16));
    os::AudioDevice* e = open(pcmFormat(1, 8000, 16));
    EXPECT_EQ(os::audioGetVolume(d), 0xFFFFFFFFu);
    os::audioSetVolume(d, 0x0000FFFFu);  // left full, right silent
    // The low half is the left volume, the high half the right. 127 * 257 is 32639, so both
    // channels play at 32639 / 65535, just under a half.
    os::audioSetVolume(e, 127u * 257u | (127u * 257u) << 16);
    Buf a(pcm16({1000, 1000, -2000, 3000, 30000, 30000}));
    Buf b(pcm16({1000, -1001, 30000}));
    queue(d, a);
    queue(e, b);
    os::audioTestPump(3);
    // Integer division rounds toward zero: 1000 becomes 498, -1001 becomes -498 and 30000 becomes
    // 14941.
    auto scaled = [](int v) { return static_cast<int16_t>(static_cast<int64_t>(v) * 32639 / 65535); };
    EXPECT_EQ(
        os::audioTestPlayed(os::audioTestSerial(e)),
        (std::vector<int16_t>{scaled(1000), scaled(1000), scaled(-1001), scaled(-1001), scaled(30000), scaled(30000)}));
    // The right side holds the second device alone, since the first is silent there. On the left
    // the last frame sums to 30000 + 14941 = 44941 and is clipped to 32767.
    EXPECT_EQ(os::audioTestMixed(),
              (std::vector<int16_t>{static_cast<int16_t>(1000 + scaled(1000)), scaled(1000),
                                    static_cast<int16_t>(-2000 + scaled(-1001)), scaled(-1001), 32767, scaled(30000)}));
}

TEST_F(AudioOutput, ConvertsSampleSizeAndChannels) {
    struct Case {
        const char* name;
        uint32_t outRate;
        uint16_t outChannels;
        os::AudioFormat in;
        std::vector<uint8_t> bytes;
        // Worked out by hand. An 8-bit value x becomes (x - 128) * 256, so 255 gives 32512. Stereo
        // to mono takes the mean, (10 + 20) / 2 = 15. Four channels fold to stereo by parity: left
        // is (10 + 30) / 2 = 20, right is (1 + 3) / 2 = 2.
        std::vector<int16_t> expected;
    } cases[] = {
        {"8-bit unsigned", 8000, 1, pcmFormat(1, 8000, 8), {128, 255, 0, 129}, {0, 127 * 256, -128 * 256, 256}},
        {"mono to stereo", 8000, 2, pcmFormat(1, 8000, 16), pcm16({5, -6}), {5, 5, -6, -6}},
        {"stereo to mono", 8000, 1, pcmFormat(2, 8000, 16), pcm16({10, 20, -4, 0}), {15, -2}},
        {"four channels to stereo", 8000, 2, pcmFormat(4, 8000, 16), pcm16({10, 1, 30, 3}), {20, 2}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.outRate, c.outChannels);
        os::AudioDevice* d = open(c.in);
        ASSERT_NE(d, nullptr);
        Buf b(c.bytes);
        queue(d, b);
        // The expected samples are interleaved, while the pump counts frames, hence the division
        // by the channel count.
        os::audioTestPump(static_cast<uint32_t>(c.expected.size() / c.outChannels));
        EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), c.expected);
        os::audioTestPump(4);
        EXPECT_EQ(g_done.size(), 1u);  // the whole buffer has played
    }
}

TEST_F(AudioOutput, TestDeviceCannotBeSwitchedWhileADeviceIsOpen) {
    os::AudioDevice* d = open(pcmFormat(1, 8000, 16));
    ASSERT_NE(d, nullptr);
    // A refused switch must leave the test device in place, which the next check confirms.
    EXPECT_FALSE(os::audioUseTestDevice(false));
    EXPECT_TRUE(os::audioIsTestDevice());
    EXPECT_FALSE(os::audioUseTestDevice(true, 0, 2));
}

}  // namespace
