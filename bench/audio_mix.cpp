// Converting and mixing 64 voices of 22050 Hz stereo to 48000 Hz stereo, in
// passes of 1024 output frames as the real device asks for them:
//   BM_MixerResampled  the engine's mixer (on its test device, records off);
//   BM_LinearReference the linear interpolation the mixer had before, kept
//                      here only as the reference;
//   BM_LibraryAlone    the resampler library alone on the same voices, at
//                      the same quality, in the same calls, nothing mixed.
// Counters: out_s_per_cpu_s, output seconds per CPU second; core_pct, the
// share of one core the 64 voices take in real time (percent).
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"

namespace {

constexpr int kVoices = 64;
constexpr uint32_t kIn = 22050;
constexpr uint32_t kOut = 48000;
constexpr uint32_t kPass = 1024;
constexpr size_t kSourceFrames = 2 * kIn;  // two seconds, looped
constexpr uint32_t kBufferFrames = 2000;   // 8000 bytes, as the sample player's

// Voice v: two tones of its own, at a level the mix of 64 hardly clips.
std::vector<int16_t> source(int v) {
    std::vector<int16_t> s(2 * kSourceFrames);
    for (size_t i = 0; i < kSourceFrames; ++i) {
        const double t = static_cast<double>(i) / kIn;
        s[2 * i] = static_cast<int16_t>(500 * std::sin(2 * M_PI * (220 + 37 * v) * t));
        s[2 * i + 1] = static_cast<int16_t>(500 * std::sin(2 * M_PI * (330 + 53 * v) * t));
    }
    return s;
}

// Call before the timed loop; counters() after it.
class CpuClock {
public:
    void counters(benchmark::State& state) const {
        const double outSeconds = static_cast<double>(state.iterations()) * kPass / kOut;
        const double cpuSeconds = static_cast<double>(std::clock() - start_) / CLOCKS_PER_SEC;
        state.counters["out_s_per_cpu_s"] = outSeconds / cpuSeconds;
        state.counters["core_pct"] = 100 * cpuSeconds / outSeconds;
    }

private:
    std::clock_t start_ = std::clock();
};

void BM_MixerResampled(benchmark::State& state) {
    if (!os::audioUseTestDevice(true, kOut, 2)) {
        state.SkipWithError("no test device");
        return;
    }
    os::audioTestRecord(false);
    os::AudioFormat f;
    f.formatTag = os::AUDIO_FORMAT_PCM;
    f.channels = 2;
    f.samplesPerSec = kIn;
    f.bitsPerSample = 16;
    f.blockAlign = 4;
    f.avgBytesPerSec = kIn * 4;
    struct Voice {
        os::AudioDevice* device = nullptr;
        std::vector<int16_t> data;
        size_t next = 0;  // frame of data the next buffer starts at
        os::AudioBuffer headers[8];
    };
    std::vector<std::unique_ptr<Voice>> voices;
    auto refill = [](Voice& v) {
        for (os::AudioBuffer& h : v.headers) {
            if (h.flags.load() & os::AUDIO_BUFFER_INQUEUE) continue;
            h.data = reinterpret_cast<uint8_t*>(v.data.data() + 2 * v.next);
            h.length = kBufferFrames * 4;
            v.next = (v.next + kBufferFrames) % (kSourceFrames - kBufferFrames);
            os::audioWrite(v.device, &h);
        }
    };
    for (int i = 0; i < kVoices; ++i) {
        auto v = std::make_unique<Voice>();
        v->data = source(i);
        v->device = os::audioOpen(f, nullptr, nullptr);
        if (v->device == nullptr) {
            state.SkipWithError("no device");
            return;
        }
        os::audioSetVolume(v->device, 0xC000C000u);
        for (os::AudioBuffer& h : v->headers) os::audioPrepare(v->device, &h);
        refill(*v);
        voices.push_back(std::move(v));
    }
    const CpuClock cpu;
    for (auto _ : state) {
        os::audioTestPump(kPass);
        for (auto& v : voices) refill(*v);
    }
    cpu.counters(state);
    for (auto& v : voices) os::audioClose(v->device);
    os::audioUseTestDevice(false);
}

// The mixer's former converter, as it was: a 32.32 fixed-point position in
// the head buffer, linear interpolation towards the next frame of the same
// buffer, channels, volume and mix as the mixer does them; the buffers are
// the source's consecutive slices of kBufferFrames.
void BM_LinearReference(benchmark::State& state) {
    struct Voice {
        std::vector<uint8_t> bytes;  // the source, little-endian
        size_t buffer = 0;           // byte offset of the head buffer
        uint32_t offset = 0;         // byte offset of the next frame in it
        uint32_t fraction = 0;
    };
    constexpr uint32_t kAlign = 4;
    constexpr uint32_t kLength = kBufferFrames * kAlign;
    std::vector<Voice> voices(kVoices);
    for (int i = 0; i < kVoices; ++i) {
        const auto s = source(i);
        voices[i].bytes.resize(2 * s.size());
        for (size_t k = 0; k < s.size(); ++k) {
            voices[i].bytes[2 * k] = static_cast<uint8_t>(s[k]);
            voices[i].bytes[2 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s[k]) >> 8);
        }
    }
    const uint64_t step = (static_cast<uint64_t>(kIn) << 32) / kOut;
    const uint32_t volume = 0xC000C000u;
    std::vector<int32_t> accum(2 * kPass);
    std::vector<int16_t> out(2 * kPass);
    auto readFrame = [](const uint8_t* p, int32_t* s) {
        for (int c = 0; c < 2; ++c) s[c] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * c] | (p[2 * c + 1] << 8)));
    };
    auto scale = [](int32_t v, uint32_t vol) { return static_cast<int32_t>(static_cast<int64_t>(v) * vol / 0xFFFF); };
    // The next buffer once no whole frame of the head is left.
    auto completeFinished = [&](Voice& v) {
        while (static_cast<uint64_t>(v.offset) + kAlign > kLength) {
            const uint64_t excess = v.offset - kLength;
            v.buffer = (v.buffer + kLength) % (v.bytes.size() - kLength);
            v.offset = static_cast<uint32_t>(excess - excess % kAlign);
        }
    };
    const CpuClock cpu;
    for (auto _ : state) {
        std::fill(accum.begin(), accum.end(), 0);
        for (Voice& v : voices) {
            for (uint32_t f = 0; f < kPass; ++f) {
                completeFinished(v);
                const uint8_t* head = v.bytes.data() + v.buffer;
                int32_t s[2];
                readFrame(head + v.offset, s);
                if (v.fraction != 0 && static_cast<uint64_t>(v.offset) + 2 * kAlign <= kLength) {
                    int32_t n[2];
                    readFrame(head + v.offset + kAlign, n);
                    for (int c = 0; c < 2; ++c) {
                        s[c] += static_cast<int32_t>((static_cast<int64_t>(n[c] - s[c]) * v.fraction) >> 32);
                    }
                }
                accum[2 * f] += scale(s[0], volume & 0xFFFF);
                accum[2 * f + 1] += scale(s[1], volume >> 16);
                const uint64_t pos = static_cast<uint64_t>(v.fraction) + step;
                v.fraction = static_cast<uint32_t>(pos);
                v.offset += static_cast<uint32_t>(pos >> 32) * kAlign;
                completeFinished(v);
            }
        }
        for (size_t i = 0; i < accum.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(accum[i], -32768, 32767));
        benchmark::DoNotOptimize(out.data());
    }
    cpu.counters(state);
}

// The library on float frames, given 512 at a time when it has none ready
// and asked for 512, as the mixer calls it.
void BM_LibraryAlone(benchmark::State& state) {
    struct Voice {
        soxr_t resampler = nullptr;
        std::vector<float> data;
        size_t frame = 0;
        size_t spare = 0;  // frames out beyond the last pass
        bool ready = false;
    };
    constexpr size_t kChunk = 512;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::vector<Voice> voices(kVoices);
    for (int i = 0; i < kVoices; ++i) {
        const auto s = source(i);
        voices[i].data.assign(s.begin(), s.end());
        voices[i].resampler = soxr_create(kIn, kOut, 2, nullptr, &io, &quality, &runtime);
        if (voices[i].resampler == nullptr) {
            state.SkipWithError("no resampler");
            return;
        }
    }
    const float none[2] = {};
    std::vector<float> out(2 * kChunk);
    const CpuClock cpu;
    for (auto _ : state) {
        for (Voice& v : voices) {
            size_t have = v.spare;
            while (have < kPass) {
                size_t got = 0;
                if (v.ready) soxr_process(v.resampler, none, 0, nullptr, out.data(), kChunk, &got);
                if (got == 0) {
                    const size_t n = std::min(kChunk, kSourceFrames - v.frame);
                    soxr_process(v.resampler, v.data.data() + 2 * v.frame, n, nullptr, out.data(), kChunk, &got);
                    v.frame = (v.frame + n) % kSourceFrames;
                }
                v.ready = got > 0;
                have += got;
                benchmark::DoNotOptimize(out.data());
            }
            v.spare = have - kPass;
        }
    }
    cpu.counters(state);
    for (Voice& v : voices) soxr_delete(v.resampler);
}

BENCHMARK(BM_MixerResampled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
