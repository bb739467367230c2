// Rate conversion of the wave-output layer on its test device: against sox's
// very-high-quality conversion of the same source, across a queue that runs
// dry, and the converter's bookkeeping (completions, pause, reset).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"
#include "tests/support/Fixtures.h"

namespace {

using audiotest::Buf;
using audiotest::pcm16;
using audiotest::pcmFormat;

std::vector<const os::AudioBuffer*> g_done;

void onMessage(os::AudioDevice*, os::AudioMessage message, void*, os::AudioBuffer* buffer) {
    if (message == os::AudioMessage::Done) g_done.push_back(buffer);
}

// The output frame at which source frame n falls, rounded half up.
uint64_t outFrameOf(uint64_t n, uint32_t in, uint32_t out) { return (n * out + in / 2) / in; }

// Interleaved frames [from, to) of a source as a buffer.
std::unique_ptr<Buf> piece(const std::vector<int16_t>& source, uint16_t channels, size_t from, size_t to) {
    return std::make_unique<Buf>(
        pcm16(std::vector<int16_t>(source.begin() + static_cast<std::ptrdiff_t>(from * channels),
                                   source.begin() + static_cast<std::ptrdiff_t>(to * channels))));
}

// A second and a bit in stereo: a linear sweep from 200 Hz to 4 kHz on the left, a
// 440 Hz tone on the right, faded in and out over 5 ms so that the signal
// stays in band at its edges too.
std::vector<int16_t> sweepAndTone(uint32_t rate) {
    const size_t count = rate + 7;
    const double seconds = static_cast<double>(count) / rate;
    std::vector<int16_t> v(2 * count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min({1.0, t / 0.005, (seconds - t) / 0.005});
        const double sweep = 2 * M_PI * (200 * t + (4000 - 200) * t * t / (2 * seconds));
        v[2 * i] = static_cast<int16_t>(std::lrint(fade * 14000 * std::sin(sweep)));
        v[2 * i + 1] = static_cast<int16_t>(std::lrint(fade * 11000 * std::sin(2 * M_PI * 440 * t)));
    }
    return v;
}

// sox's very-high-quality conversion of a stereo source, or empty on failure.
std::vector<int16_t> soxConvert(const audiotest::TempDir& tmp, const std::vector<int16_t>& source, uint32_t in,
                                uint32_t out) {
    const std::string src = tmp.file("in.wav");
    const std::string ref = tmp.file("ref.raw");
    audiotest::writeFile(src, audiotest::wavBytes(pcm16(source), 2, in, 16));
    const std::string cmd =
        "sox -D " + src + " -t raw -e signed-integer -b 16 -L " + ref + " rate -v " + std::to_string(out);
    if (std::system(cmd.c_str()) != 0) return {};
    const auto bytes = audiotest::readFile(ref);
    std::vector<int16_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return v;
}

// Signal to noise of played against ref (stereo), per channel, over the
// whole and over each 256-frame window (step 64); played frame i is compared
// with ref frame i + lag. Frames for which skip(i) holds are left out.
struct Snr {
    double whole = 1e9;
    double worstWindow = 1e9;
    size_t worstAt = 0;
};

template <typename Skip>
Snr compare(const std::vector<int16_t>& played, const std::vector<int16_t>& ref, int lag, Skip skip) {
    const size_t frames = std::min(played.size() / 2, ref.size() / 2 - static_cast<size_t>(std::max(lag, 0)));
    Snr r;
    for (int ch = 0; ch < 2; ++ch) {
        auto at = [&](size_t i, double* s, double* e) {
            const double want = ref[2 * (i + lag) + ch];
            const double d = played[2 * i + ch] - want;
            *s = want * want;
            *e = d * d;
        };
        double signal = 0;
        double noise = 0;
        for (size_t i = static_cast<size_t>(std::max(-lag, 0)); i < frames; ++i) {
            if (skip(i)) continue;
            double s, e;
            at(i, &s, &e);
            signal += s;
            noise += e;
        }
        r.whole = std::min(r.whole, 10 * std::log10(signal / std::max(noise, 1e-3)));
        for (size_t w = static_cast<size_t>(std::max(-lag, 0)); w + 256 <= frames; w += 64) {
            double ws = 0;
            double wn = 0;
            bool skipped = false;
            for (size_t i = w; i < w + 256 && !skipped; ++i) {
                skipped = skip(i);
                double s, e;
                at(i, &s, &e);
                ws += s;
                wn += e;
            }
            if (skipped) continue;
            const double snr = 10 * std::log10(ws / std::max(wn, 1e-3));
            if (snr < r.worstWindow) {
                r.worstWindow = snr;
                r.worstAt = w;
            }
        }
    }
    return r;
}

// The lag, within 32 frames, at which played best matches ref.
int bestLag(const std::vector<int16_t>& played, const std::vector<int16_t>& ref) {
    int best = 0;
    double bestNoise = -1;
    for (int lag = -32; lag <= 32; ++lag) {
        double noise = 0;
        const size_t frames = std::min(played.size(), ref.size()) / 2;
        for (size_t i = 64; i + 64 < frames; ++i) {
            const double d = static_cast<double>(played[2 * i]) - ref[2 * (i + lag)];
            noise += d * d;
        }
        if (bestNoise < 0 || noise < bestNoise) {
            bestNoise = noise;
            best = lag;
        }
    }
    return best;
}

struct Rates {
    uint32_t in, out;
};
const Rates kRates[] = {{11025, 48000}, {22050, 44100}, {48000, 44100}, {44100, 48000}};

class RateConversion : public ::testing::Test {
protected:
    void TearDown() override {
        close();
        EXPECT_TRUE(os::audioUseTestDevice(false));
        g_done.clear();
    }
    void install(uint32_t rate, uint16_t channels) {
        close();
        ASSERT_TRUE(os::audioUseTestDevice(true, rate, channels));
        g_done.clear();
    }
    os::AudioDevice* open(const os::AudioFormat& f) {
        os::AudioDevice* d = os::audioOpen(f, onMessage, nullptr);
        if (d != nullptr) open_.push_back(d);
        return d;
    }
    void close() {
        for (os::AudioDevice* d : open_) os::audioClose(d);
        open_.clear();
    }
    static void queue(os::AudioDevice* d, Buf& b) {
        ASSERT_TRUE(os::audioPrepare(d, &b.header));
        ASSERT_TRUE(os::audioWrite(d, &b.header));
    }
    // For each pair of kRates: check(rates, source, ref, device) with the
    // stereo sweep at the source rate, sox's conversion of it to the output
    // rate, and a device of the source rate on an output of the other.
    template <typename Check>
    void eachSweep(Check check) {
        QUILL_NEED_FIXTURE("sox", ::quilltest::findProgram("sox"), "sox");
        audiotest::TempDir tmp;
        for (const Rates& c : kRates) {
            SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
            const auto source = sweepAndTone(c.in);
            const auto ref = soxConvert(tmp, source, c.in, c.out);
            ASSERT_FALSE(ref.empty());

            install(c.out, 2);
            os::AudioDevice* d = open(pcmFormat(2, c.in));
            ASSERT_NE(d, nullptr);
            check(c, source, ref, d);
            if (HasFatalFailure()) return;
        }
    }
    std::vector<os::AudioDevice*> open_;
};

// Uneven buffers, all queued ahead (as the sample player keeps its queue),
// mixed in uneven steps: the stream is converted as one.
TEST_F(RateConversion, MatchesSoxOnASweepAndATone) {
    eachSweep([&](const Rates& c, const auto& source, const auto& ref, os::AudioDevice* d) {
        const size_t count = source.size() / 2;
        const size_t cuts[] = {0, 1, 4000, 4003, count / 2 + 17, count};
        std::vector<std::unique_ptr<Buf>> bufs;
        for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
            bufs.push_back(piece(source, 2, cuts[k], cuts[k + 1]));
            queue(d, *bufs.back());
        }
        const uint32_t steps[] = {1, 700, 1024, 37, 4096, 333};
        for (size_t k = 0; os::audioTestFrames() < 2u * c.out; ++k) os::audioTestPump(steps[k % std::size(steps)]);
        ASSERT_EQ(g_done.size(), bufs.size());

        const auto played = os::audioTestPlayed(os::audioTestSerial(d));
        EXPECT_LE(std::abs(static_cast<long>(played.size()) - static_cast<long>(ref.size())), 2);
        // Both conversions put output frame 0 at source frame 0; the lag
        // that fits best must be none.
        const int lag = bestLag(played, ref);
        EXPECT_EQ(lag, 0);
        const Snr snr = compare(played, ref, lag, [](size_t) { return false; });
        std::printf("%u -> %u: %zu frames, sox %zu, lag %d, SNR %.1f dB, worst window %.1f dB at %zu\n", c.in, c.out,
                    played.size() / 2, ref.size() / 2, lag, snr.whole, snr.worstWindow, snr.worstAt);
        EXPECT_GE(snr.whole, 50.0);
        EXPECT_GE(snr.worstWindow, 40.0);
    });
}

// Each buffer is played out (and past its end) before the next is written:
// what the converter held is played at each gap, and the next buffer goes on
// at its place, so the frame count is that of one buffer and, away from the
// gaps, the output is sox's conversion of the whole.
TEST_F(RateConversion, KeepsItsPlaceAcrossAQueueThatRunsDry) {
    eachSweep([&](const Rates& c, const auto& source, const auto& ref, os::AudioDevice* d) {
        const size_t count = source.size() / 2;
        const size_t cuts[] = {0, count / 3 + 1, count / 2, 2 * count / 3 + 5, count};
        std::vector<std::unique_ptr<Buf>> bufs;
        std::vector<size_t> gaps;  // output frames at which a buffer follows a dry queue
        for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
            bufs.push_back(piece(source, 2, cuts[k], cuts[k + 1]));
            queue(d, *bufs.back());
            os::audioTestPump(static_cast<uint32_t>((cuts[k + 1] - cuts[k]) * c.out / c.in + 8));
            ASSERT_EQ(g_done.size(), k + 1);
            if (k > 0) gaps.push_back(cuts[k] * c.out / c.in);
        }
        const auto played = os::audioTestPlayed(os::audioTestSerial(d));
        const double exact = static_cast<double>(count) * c.out / c.in;
        EXPECT_LE(std::fabs(static_cast<double>(played.size() / 2) - exact), 1.0) << played.size() / 2 << " " << exact;
        EXPECT_LE(std::abs(static_cast<long>(played.size()) - static_cast<long>(ref.size())), 2);

        // The filter's reach around each gap (where silence stood in for the
        // other side) is left out.
        const size_t reach = 64 * c.out / c.in + 64;
        const Snr snr = compare(played, ref, 0, [&](size_t i) {
            for (size_t g : gaps) {
                if (i + reach > g && i < g + reach) return true;
            }
            return false;
        });
        std::printf("%u -> %u across gaps: %zu frames (exact %.2f), SNR %.1f dB, worst window %.1f dB at %zu\n", c.in,
                    c.out, played.size() / 2, exact, snr.whole, snr.worstWindow, snr.worstAt);
        EXPECT_GE(snr.whole, 50.0);
        EXPECT_GE(snr.worstWindow, 40.0);
    });
}

// A buffer completes once its last frame, converted, has played: the sample
// player's refills and its end of sample rely on it. Also at a rate pair
// whose frames never line up within a short period (44101 -> 48000).
TEST_F(RateConversion, BuffersCompleteWhenTheirConvertedFramesHavePlayed) {
    const Rates cases[] = {{22050, 44100}, {11025, 48000}, {48000, 44100}, {44101, 48000}};
    for (const Rates& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        install(c.out, 1);
        os::AudioDevice* d = open(pcmFormat(1, c.in));
        ASSERT_NE(d, nullptr);
        const auto data = audiotest::ramp(1801);
        Buf a(pcm16(std::vector<int16_t>(data.begin(), data.begin() + 1000)));
        Buf empty(std::vector<uint8_t>{});
        Buf b(pcm16(std::vector<int16_t>(data.begin() + 1000, data.begin() + 1501)));
        Buf late(pcm16(std::vector<int16_t>(data.begin() + 1501, data.end())));
        queue(d, a);
        queue(d, empty);
        queue(d, b);
        for (int i = 0; i < 100; ++i) os::audioTestPump(97);
        // The queue has run dry; a buffer written now goes on from there.
        queue(d, late);
        for (int i = 0; i < 50; ++i) os::audioTestPump(97);

        const auto done = os::audioTestCompletions();
        ASSERT_EQ(done.size(), 4u);
        EXPECT_EQ(done[0].frame, outFrameOf(1000, c.in, c.out));
        EXPECT_EQ(done[1].frame, outFrameOf(1000, c.in, c.out));
        EXPECT_EQ(done[2].frame, outFrameOf(1501, c.in, c.out));
        EXPECT_EQ(done[3].frame, 9700 + outFrameOf(1801, c.in, c.out) - outFrameOf(1501, c.in, c.out));
        EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)).size(), outFrameOf(1801, c.in, c.out));
    }
}

// Whatever the source's sample size and channels, the converter gets the
// same left and right frames; each channel's volume scales what comes out.
TEST_F(RateConversion, SampleSizeAndChannelsReachTheConverterAlike) {
    std::vector<int16_t> mono(3000);
    for (size_t i = 0; i < mono.size(); ++i) {
        mono[i] = static_cast<int16_t>(256 * std::lrint(100 * std::sin(0.05 * static_cast<double>(i))));
    }
    auto spread = [&](uint16_t channels) {
        std::vector<int16_t> v;
        for (int16_t x : mono) v.insert(v.end(), channels, x);
        return pcm16(v);
    };
    std::vector<uint8_t> eight;
    for (int16_t x : mono) eight.push_back(static_cast<uint8_t>(x / 256 + 128));
    struct Case {
        const char* name;
        os::AudioFormat format;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"mono", pcmFormat(1, 22050), pcm16(mono)},
        {"8-bit mono", pcmFormat(1, 22050, 8), eight},
        {"stereo", pcmFormat(2, 22050), spread(2)},
        {"six channels", pcmFormat(6, 22050), spread(6)},
    };
    std::vector<int16_t> first;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(48000, 2);
        os::AudioDevice* d = open(c.format);
        ASSERT_NE(d, nullptr);
        Buf b(c.bytes);
        queue(d, b);
        os::audioTestPump(8000);
        const auto played = os::audioTestPlayed(os::audioTestSerial(d));
        ASSERT_EQ(played.size(), 2 * outFrameOf(3000, 22050, 48000));
        if (first.empty()) {
            first = played;
            for (size_t i = 0; i < played.size(); i += 2) ASSERT_EQ(played[i], played[i + 1]) << i;
        } else {
            EXPECT_EQ(played, first);
        }
    }

    install(48000, 2);
    os::AudioDevice* d = open(pcmFormat(1, 22050));
    os::audioSetVolume(d, 0xFFFF0000u | 0x4000u);
    Buf b(pcm16(mono));
    queue(d, b);
    os::audioTestPump(8000);
    const auto played = os::audioTestPlayed(os::audioTestSerial(d));
    ASSERT_EQ(played.size(), first.size());
    for (size_t i = 0; i < played.size(); i += 2) {
        ASSERT_LE(std::abs(played[i] - first[i] * 0x4000 / 65535.0), 1.0) << i;
        ASSERT_EQ(played[i + 1], first[i + 1]) << i;
    }
}

// A pause holds the converter where it is; a reset returns every buffer at
// once and drops what the converter holds, so the next buffer plays as on a
// newly opened device.
TEST_F(RateConversion, PauseKeepsAndResetDropsWhatTheConverterHolds) {
    install(44100, 2);
    const auto source = sweepAndTone(22050);
    auto x = piece(source, 2, 0, 6000);
    auto y = piece(source, 2, 9000, 15000);
    auto playedAlone = [&] {
        os::AudioDevice* d = open(pcmFormat(2, 22050));
        queue(d, *x);
        os::audioTestPump(13000);
        return os::audioTestPlayed(os::audioTestSerial(d));
    };
    const auto alone = playedAlone();
    ASSERT_EQ(alone.size(), 2u * 12000);
    close();

    os::AudioDevice* d = open(pcmFormat(2, 22050));
    const uint32_t serial = os::audioTestSerial(d);
    queue(d, *x);
    os::audioTestPump(3001);
    os::audioPause(d);
    os::audioTestPump(500);
    os::audioRestart(d);
    os::audioTestPump(10000);
    EXPECT_EQ(os::audioTestPlayed(serial), alone);

    os::audioTestClearRecord();
    g_done.clear();
    queue(d, *y);
    queue(d, *x);
    os::audioTestPump(2500);
    os::audioReset(d);
    EXPECT_EQ(g_done.size(), 2u);
    EXPECT_EQ(os::audioTestQueued(serial), 0u);
    const size_t before = os::audioTestPlayed(serial).size();
    EXPECT_EQ(before, 2u * 2500);
    queue(d, *x);
    os::audioTestPump(13000);
    const auto after = os::audioTestPlayed(serial);
    EXPECT_EQ(std::vector<int16_t>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()), alone);
}

// Any rate a header may carry: the device opens, its buffers come back and
// the mixing ends in time.
TEST_F(RateConversion, ExtremeRatesStillComplete) {
    const uint32_t rates[] = {1, 7, 100, 1000000, 0xFFFFFFFFu};
    for (uint32_t rate : rates) {
        SCOPED_TRACE(rate);
        install(44100, 2);
        os::AudioDevice* d = open(pcmFormat(2, rate));
        ASSERT_NE(d, nullptr);
        Buf b(pcm16(audiotest::ramp(2 * 3000)));
        queue(d, b);
        os::audioTestPump(4096);
        const uint64_t owed = outFrameOf(3000, rate, 44100);
        if (owed <= 4096) {
            EXPECT_EQ(g_done.size(), 1u);
            EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)).size(), 2 * owed);
        } else {
            EXPECT_EQ(os::audioTestPlayed(os::audioTestSerial(d)).size(), 2u * 4096);
        }
        os::audioReset(d);
        EXPECT_EQ(g_done.size(), 1u);
    }
}

}  // namespace
