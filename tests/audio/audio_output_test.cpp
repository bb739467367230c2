// The wave-output layer on its deterministic test device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/Fixtures.h"

namespace {

using audiotest::pcm16;

// Runs the wave-output layer on a test device that is advanced by pumping frames, so results can
// be compared sample by sample. A test opens devices through the fixture, prepares and writes
// buffers and pumps; it then reads back the mix, what one device played (looked up by its serial)
// and the completions. Done messages also reach a callback, which collects them in a global list.
// The test device cannot be switched while a device is open, so the fixture closes its devices
// first.
os::AudioFormat pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    os::AudioFormat f;
    f.formatTag = os::AUDIO_FORMAT_PCM;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

struct Done {
    os::AudioBuffer* buffer;
    void* instance;
};
// Global because the callback is a plain function. install and TearDown clear it, so a count in a
// test starts from zero.
std::vector<Done> g_done;

void onMessage(os::AudioDevice*, os::AudioMessage message, void* instance, os::AudioBuffer* buffer) {
    if (message == os::AudioMessage::Done) g_done.push_back({buffer, instance});
}

// A buffer with its own bytes.
struct Buf {
    std::vector<uint8_t> bytes;
    os::AudioBuffer header;
    // The header points into the object's own vector, so a Buf must stay alive, and its bytes must
    // not be resized, for as long as it is queued.
    explicit Buf(std::vector<uint8_t> b) : bytes(std::move(b)) {
        header.data = bytes.data();
        header.length = static_cast<uint32_t>(bytes.size());
    }
};

class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override { install(8000, 1); }
    // Closing comes first: switching the test device is refused while a device is open.
    void TearDown() override {
        for (os::AudioDevice* d : open_) os::audioClose(d);
        ASSERT_TRUE(os::audioUseTestDevice(false));
        g_done.clear();
    }
    // Same order as in TearDown. Emptying open_ afterwards keeps a device from being closed a
    // second time.
    void install(uint32_t rate, uint16_t channels) {
        for (os::AudioDevice* d : open_) os::audioClose(d);
        open_.clear();
        ASSERT_TRUE(os::audioUseTestDevice(true, rate, channels));
        g_done.clear();
    }
    os::AudioDevice* open(const os::AudioFormat& f, void* instance = nullptr) {
        os::AudioDevice* d = os::audioOpen(f, onMessage, instance);
        if (d != nullptr) open_.push_back(d);
        return d;
    }
    static void queue(os::AudioDevice* d, Buf& b) {
        ASSERT_TRUE(os::audioPrepare(d, &b.header));
        ASSERT_TRUE(os::audioWrite(d, &b.header));
    }
    std::vector<os::AudioDevice*> open_;
};

TEST(AudioFormat, OnlyPlainPcmWithConsistentBlockAlignIsSupported) {
    // Some refused rows are consistent except in one value: 9 channels of 16 bits do need 18
    // bytes, so it is the channel count that fails, while 2 channels of 16 bits need 4 bytes, so
    // an align of 2 fails.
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
    for (const Case& c : cases) {
        os::AudioFormat f;
        f.formatTag = c.tag;
        f.channels = c.channels;
        f.samplesPerSec = c.rate;
        f.blockAlign = c.align;
        f.bitsPerSample = c.bits;
        EXPECT_EQ(os::audioFormatSupported(f), c.ok) << c.tag << " " << c.channels << " " << c.bits;
    }
    EXPECT_EQ(os::audioOpen(pcm(1, 8000, 24), nullptr, nullptr), nullptr);
}

TEST_F(AudioOutput, BuffersPlayInOrderAndCompleteWhenTheirLastFramePlayed) {
    int tag = 0;
    os::AudioDevice* d = open(pcm(1, 8000, 16), &tag);
    ASSERT_NE(d, nullptr);
    Buf a(pcm16({1, 2, 3, 4})), empty(std::vector<uint8_t>{}), b(pcm16({5, 6, 7, 8, 9, 10}));
    queue(d, a);
    queue(d, empty);
    queue(d, b);
    EXPECT_FALSE(os::audioWrite(d, &a.header));  // already queued
    EXPECT_TRUE(a.header.flags.load() & os::AUDIO_BUFFER_INQUEUE);
    EXPECT_EQ(os::audioTestQueued(os::audioTestSerial(d)), 3u);

    os::audioTestPump(3);
    EXPECT_TRUE(g_done.empty());
    // Seventeen more make 20 frames in all: 10 of data, then 10 of silence once the queue has run
    // dry.
    os::audioTestPump(17);

    EXPECT_EQ(os::audioTestMixed(),
              (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    auto c = os::audioTestCompletions();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].buffer, &a.header);
    // The frame is the number mixed when the buffer ends: a after 4, the empty one at the same
    // point since it adds none, and b after 4 + 6 = 10.
    EXPECT_EQ(c[0].frame, 4u);
    EXPECT_EQ(c[1].buffer, &empty.header);
    EXPECT_EQ(c[1].frame, 4u);
    EXPECT_EQ(c[2].buffer, &b.header);
    EXPECT_EQ(c[2].frame, 10u);
    ASSERT_EQ(g_done.size(), 3u);
    EXPECT_EQ(g_done[0].instance, &tag);
    for (Buf* x : {&a, &empty, &b}) {
        EXPECT_EQ(x->header.flags.load() & (os::AUDIO_BUFFER_DONE | os::AUDIO_BUFFER_INQUEUE), os::AUDIO_BUFFER_DONE);
    }

    Buf unprepared(pcm16({1}));
    EXPECT_FALSE(os::audioWrite(d, &unprepared.header));
}

TEST_F(AudioOutput, PauseKeepsThePositionAndResetReturnsEveryBuffer) {
    os::AudioDevice* d = open(pcm(1, 8000, 16));
    Buf a(pcm16({1, 2, 3, 4, 5, 6})), b(pcm16({7, 8}));
    queue(d, a);
    queue(d, b);
    os::audioTestPump(2);
    os::audioPause(d);
    EXPECT_TRUE(os::audioIsPaused(d));
    // While paused the output goes on with silence, so these three frames are zeros in the mix and
    // the data continues with 3 after the restart.
    os::audioTestPump(3);
    os::audioRestart(d);
    os::audioTestPump(2);
    EXPECT_EQ(os::audioTestMixed(), (std::vector<int16_t>{1, 2, 0, 0, 0, 3, 4}));

    os::audioReset(d);
    EXPECT_EQ(g_done.size(), 2u);
    EXPECT_EQ(os::audioTestQueued(os::audioTestSerial(d)), 0u);
    EXPECT_TRUE(b.header.flags.load() & os::AUDIO_BUFFER_DONE);
    // The buffers can be queued again and play from their start.
    queue(d, a);
    os::audioTestPump(2);
    // The four frames from before the reset stay in the record, then a starts over at 1. The
    // silence of the pause is not part of it.
    EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), (std::vector<int16_t>{1, 2, 3, 4, 1, 2}));

    // Calls on a closed device are ignored.
    os::audioClose(d);
    open_.clear();
    os::audioPause(d);
    EXPECT_FALSE(os::audioWrite(d, &b.header));
    EXPECT_EQ(os::audioGetVolume(d), 0u);
}

TEST_F(AudioOutput, VolumeScalesEachChannelAndDevicesMixWithClipping) {
    install(8000, 2);
    os::AudioDevice* d = open(pcm(2, 8000, 16));
    os::AudioDevice* e = open(pcm(1, 8000, 16));
    EXPECT_EQ(os::audioGetVolume(d), 0xFFFFFFFFu);
    os::audioSetVolume(d, 0x0000FFFFu);  // left full, right silent
    // The low 16 bits are the left volume, the high 16 bits the right. 127 * 257 = 32639 of 65535
    // is a little under half.
    os::audioSetVolume(e, 127u * 257u | (127u * 257u) << 16);
    Buf a(pcm16({1000, 1000, -2000, 3000, 30000, 30000}));
    Buf b(pcm16({1000, -1001, 30000}));
    queue(d, a);
    queue(e, b);
    os::audioTestPump(3);
    // Integer division drops the fraction towards zero: 1000 becomes 498 and -1001 becomes -498,
    // where rounding down would give -499.
    auto scaled = [](int v) { return static_cast<int16_t>(static_cast<int64_t>(v) * 32639 / 65535); };
    EXPECT_EQ(
        os::audioTestPlayed(os::audioTestSerial(e)),
        (std::vector<int16_t>{scaled(1000), scaled(1000), scaled(-1001), scaled(-1001), scaled(30000), scaled(30000)}));
    // The mix adds both devices per channel: left starts with 1000 + 498 = 1498, right with just
    // 498 because d is silent there. In the third frame 30000 + 14941 = 44941 is clipped to 32767.
    EXPECT_EQ(os::audioTestMixed(),
              (std::vector<int16_t>{static_cast<int16_t>(1000 + scaled(1000)), scaled(1000),
                                    static_cast<int16_t>(-2000 + scaled(-1001)), scaled(-1001), 32767, scaled(30000)}));
}

TEST_F(AudioOutput, ConvertsSampleSizeChannelsAndRate) {
    // The rows fix the conversion rules. An 8-bit sample becomes (value - 128) * 256, so 0 gives
    // -32768. Stereo to mono averages: (10 + 20) / 2 = 15. Of four channels the first and third go
    // left, (10 + 30) / 2 = 20, the others right. Doubling the rate puts the midpoint between
    // neighbours, 50 between 0 and 100; halving it takes each second sample.
    struct Case {
        const char* name;
        uint32_t outRate;
        uint16_t outChannels;
        os::AudioFormat in;
        std::vector<uint8_t> bytes;
        std::vector<int16_t> expected;
    } cases[] = {
        {"8-bit unsigned", 8000, 1, pcm(1, 8000, 8), {128, 255, 0, 129}, {0, 127 * 256, -128 * 256, 256}},
        {"mono to stereo", 8000, 2, pcm(1, 8000, 16), pcm16({5, -6}), {5, 5, -6, -6}},
        {"stereo to mono", 8000, 1, pcm(2, 8000, 16), pcm16({10, 20, -4, 0}), {15, -2}},
        {"four channels to stereo", 8000, 2, pcm(4, 8000, 16), pcm16({10, 1, 30, 3}), {20, 2}},
        {"doubled rate", 8000, 1, pcm(1, 4000, 16), pcm16({0, 100, 50}), {0, 50, 100, 75, 50}},
        {"halved rate", 8000, 1, pcm(1, 16000, 16), pcm16({1, 2, 3, 4, 5, 6}), {1, 3, 5}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.outRate, c.outChannels);
        os::AudioDevice* d = open(c.in);
        ASSERT_NE(d, nullptr);
        Buf b(c.bytes);
        queue(d, b);
        os::audioTestPump(static_cast<uint32_t>(c.expected.size() / c.outChannels));
        EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)), c.expected);
        os::audioTestPump(4);
        EXPECT_EQ(g_done.size(), 1u);  // the whole buffer has played
    }
}

// Rate conversion against sox's conversion of the same file, with the queue
// running dry after every buffer: the converter must keep its source
// position and fraction across the gaps.
TEST_F(AudioOutput, RateConversionMatchesSoxAcrossAQueueThatRunsDry) {
    QUILL_NEED_FIXTURE("sox", ::quilltest::findProgram("sox"), "sox");
    audiotest::TempDir tmp;
    // The linear interpolation's own error grows with the tones' share of
    // the source rate (sox filters with a long sinc): the least signal to
    // noise each case must reach.
    struct Case {
        uint32_t in, out;
        double minSnr;
    } cases[] = {{48000, 44100, 50}, {22050, 44100, 40}, {11025, 48000, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        // Half a second of two tones well inside both bands.
        const size_t count = c.in / 2 + 7;
        std::vector<int16_t> source(count);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / c.in;
            source[i] =
                static_cast<int16_t>(12000 * std::sin(2 * M_PI * 311 * t) + 8000 * std::sin(2 * M_PI * 1187 * t + 1));
        }
        const std::string in = tmp.file("in.wav");
        const std::string ref = tmp.file("ref.raw");
        audiotest::writeFile(in, audiotest::wavBytes(pcm16(source), 1, c.in, 16));
        const std::string cmd =
            "sox -D " + in + " -t raw -e signed-integer -b 16 -L " + ref + " rate " + std::to_string(c.out);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const auto refBytes = audiotest::readFile(ref);
        std::vector<int16_t> expected(refBytes.size() / 2);
        for (size_t i = 0; i < expected.size(); ++i) {
            expected[i] = static_cast<int16_t>(refBytes[2 * i] | (refBytes[2 * i + 1] << 8));
        }

        install(c.out, 1);
        os::AudioDevice* d = open(pcm(1, c.in, 16));
        ASSERT_NE(d, nullptr);
        // Uneven buffers; each is played out (and past its end) before the next is written.
        const size_t cuts[] = {0, count / 3 + 1, count / 2, 2 * count / 3 + 5, count};
        std::vector<std::unique_ptr<Buf>> bufs;
        // For 24007 samples the cuts are 0, 8003, 12003, 16009 and 24007, which gives four buffers
        // of different lengths.
        for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
            bufs.push_back(std::make_unique<Buf>(
                pcm16(std::vector<int16_t>(source.begin() + static_cast<std::ptrdiff_t>(cuts[k]),
                                           source.begin() + static_cast<std::ptrdiff_t>(cuts[k + 1])))));
            queue(d, *bufs.back());
            // The buffer's length at the output rate plus 8 frames: 8003 * 44100 / 48000 is 7352,
            // so 7360 are pumped and the queue runs dry.
            os::audioTestPump(static_cast<uint32_t>((cuts[k + 1] - cuts[k]) * c.out / c.in + 8));
        }
        ASSERT_EQ(g_done.size(), bufs.size());
        const auto played = os::audioTestPlayed(os::audioTestSerial(d));
        const double exact = static_cast<double>(count) * c.out / c.in;
        // 24007 samples at 48000 Hz are 22056.43 frames at 44100 Hz. A difference of at most one
        // over four buffers leaves no room for a frame lost or added at each gap.
        EXPECT_LE(std::fabs(static_cast<double>(played.size()) - exact), 1.0) << played.size() << " " << exact;

        // Signal to noise against sox, away from the filter's edges.
        const size_t n = std::min(played.size(), expected.size());
        ASSERT_GT(n, 400u);
        double signal = 0;
        double noise = 0;
        for (size_t i = 100; i + 100 < n; ++i) {
            signal += static_cast<double>(expected[i]) * expected[i];
            const double e = static_cast<double>(played[i]) - expected[i];
            noise += e * e;
        }
        // The floor of 1 avoids a division by zero when both streams are equal. 40 dB means 10000
        // times as much signal power as noise power.
        const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
        EXPECT_GT(snr, c.minSnr);
        std::printf("%u -> %u: %zu frames (exact %.2f), sox %zu, SNR %.1f dB\n", c.in, c.out, played.size(), exact,
                    expected.size(), snr);
        os::audioClose(d);
        open_.clear();
    }
}

// Switching off and changing the setup are both refused, and the test device stays in place.
TEST_F(AudioOutput, TestDeviceCannotBeSwitchedWhileADeviceIsOpen) {
    os::AudioDevice* d = open(pcm(1, 8000, 16));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(os::audioUseTestDevice(false));
    EXPECT_TRUE(os::audioIsTestDevice());
    EXPECT_FALSE(os::audioUseTestDevice(true, 0, 2));
}

}  // namespace
