// Virtual wave-output devices mixed into one output (engine/os/AudioOutput.h):
// format conversion (8/16-bit PCM, any channel count and rate), per-channel
// volume, buffer completion, and the deterministic test device
// (engine/os/AudioTestDevice.h). Shared by every backend: no host API here;
// the real device is the backend's, through engine/os/AudioBackend.h.
// Rates are converted by libsoxr's streaming resampler (high quality).
#include <soxr.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/os/AudioBackend.h"
#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"

namespace os {

namespace {

constexpr size_t kMaxDevices = 256;
constexpr uint32_t kMaxChannels = 8;
// Output frames mixed per pass.
constexpr uint32_t kMixFrames = 1024;
// Frames staged for, given to and asked of the resampler per call.
constexpr uint32_t kConvertFrames = 512;
// Silence run through a new resampler, at once (at most kWarmUpFrames, and
// no more than gives four times that out) and then in steps as the mixing
// thread runs it, so that its buffers have grown to their working size
// before that thread gets it.
constexpr uint32_t kWarmUpFrames = 8192;
constexpr uint32_t kWarmUpSteps = 64;
// Longest alignment period honoured (see RateConverter::period).
constexpr uint64_t kMaxAlignPeriod = 4096;

const float kSilence[kConvertFrames * 2] = {};

// The output frame at which source frame n falls, rounded half up.
uint64_t outFrameOf(uint64_t n, uint32_t in, uint32_t out) { return n / in * out + ((n % in) * out + in / 2) / in; }

uint32_t gcd(uint32_t a, uint32_t b) {
    while (b != 0) {
        const uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// The streaming converter of a device whose rate differs from the output's.
// Everything it needs is allocated by create, on the caller's thread; the
// mixing thread only runs it.
//
// Played frame k is the resampler's output frame k + shift. While buffers
// keep coming the source streams through unbroken. When the queue runs dry,
// what the resampler still holds for the source read so far is played out at
// once against silence (Drain); the silence is then made a whole number of
// alignment periods (Align), so that the next buffer's frames fall exactly
// where one unbroken buffer would have put them, and the output frames of
// the silence itself are skipped.
class RateConverter {
public:
    enum class State { Stream, Drain, Flush, Align, Idle };

    static RateConverter* create(uint32_t inRate, uint32_t outRate, uint32_t channels);
    ~RateConverter() { soxr_delete(resampler); }
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Starts a new run on the same resampler (when no fresh one can be had):
    // silence flushes what it holds (skipped, nothing is owed) until the old
    // source is out of the filter's reach.
    void restart() {
        source = played = headStart = 0;
        unread = nullptr;
        readOffset = 0;
        inPos = inFill = outPos = outFill = 0;
        flushTo = outFrameOf(fed, inRate, outRate);
        state = State::Flush;
    }
    // Takes up to kConvertFrames finished frames into out, giving the
    // resampler the n frames of src (taken whole) only when it has none
    // ready, so that it holds no more than it needs. *given: the frames
    // given. False when the resampler fails.
    bool step(const float* src, uint32_t n, uint32_t* given);
    // A step on silence, its output dropped.
    bool skipSilence(uint64_t frames) {
        uint32_t given;
        const bool ok = step(kSilence, static_cast<uint32_t>(std::min<uint64_t>(frames, kConvertFrames)), &given);
        outFill = 0;
        return ok;
    }
    uint64_t target() const { return outFrameOf(source, inRate, outRate); }

    soxr_t resampler = nullptr;
    uint32_t inRate = 0;
    uint32_t outRate = 0;
    uint32_t channels = 1;  // 1, or 2 (left and right)
    // Source frames after which source and output frames line up again; 0
    // when longer than kMaxAlignPeriod (the next buffer then starts within
    // half an output frame of its place).
    uint64_t period = 0;
    State state = State::Idle;
    bool used = false;   // has been given source frames
    bool ready = false;  // may hold finished frames
    // Staged source frames, and converted frames not yet taken.
    float in[kConvertFrames * 2] = {};
    uint32_t inPos = 0;
    uint32_t inFill = 0;
    float out[kConvertFrames * 2] = {};
    uint32_t outPos = 0;
    uint32_t outFill = 0;
    // Resampler frames in (silence included) and out.
    uint64_t fed = 0;
    uint64_t produced = 0;
    uint64_t shift = 0;
    uint64_t flushTo = 0;  // Flush: the resampler frame that ends it
    // Since the last open or reset: source frames read, output frames played,
    // the source frame at which the head buffer starts.
    uint64_t source = 0;
    uint64_t played = 0;
    uint64_t headStart = 0;
    // First queued buffer not yet read to its end (null when all are), and
    // the byte offset of its next frame.
    AudioBuffer* unread = nullptr;
    uint32_t readOffset = 0;

private:
    RateConverter() = default;
};

RateConverter* RateConverter::create(uint32_t inRate, uint32_t outRate, uint32_t channels) {
    RateConverter* c = new (std::nothrow) RateConverter;
    if (c == nullptr) return nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    c->resampler = soxr_create(inRate, outRate, channels, &error, &io, &quality, &runtime);
    if (c->resampler == nullptr || error != nullptr) {
        delete c;
        return nullptr;
    }
    c->inRate = inRate;
    c->outRate = outRate;
    c->channels = channels;
    const uint64_t p = inRate / gcd(inRate, outRate);
    c->period = p <= kMaxAlignPeriod ? p : 0;
    // The warm-up leaves silence in the resampler: nothing to skip later
    // but its output frames.
    const uint64_t bound = (uint64_t{4} * kWarmUpFrames * inRate + outRate - 1) / outRate;
    const uint32_t first = static_cast<uint32_t>(std::min<uint64_t>(kWarmUpFrames, bound));
    const size_t samples = static_cast<size_t>(kWarmUpFrames) * channels;
    std::unique_ptr<float[]> silence(new (std::nothrow) float[samples]());
    std::unique_ptr<float[]> sink(new (std::nothrow) float[samples]);
    size_t got = 0;
    bool ok = silence != nullptr && sink != nullptr &&
              soxr_process(c->resampler, silence.get(), first, nullptr, sink.get(), kWarmUpFrames, &got) == nullptr;
    c->fed = first;
    c->produced = got;
    while (ok && got > 0) {
        ok = soxr_process(c->resampler, silence.get(), 0, nullptr, sink.get(), kWarmUpFrames, &got) == nullptr;
        c->produced += got;
    }
    c->ready = false;
    for (uint32_t i = 0; ok && i < kWarmUpSteps; ++i) ok = c->skipSilence(kConvertFrames);
    while (ok && c->period != 0 && c->fed % c->period != 0) ok = c->skipSilence(c->period - c->fed % c->period);
    if (!ok) {
        delete c;
        return nullptr;
    }
    c->shift = outFrameOf(c->fed, inRate, outRate);
    c->state = State::Idle;
    return c;
}

bool RateConverter::step(const float* src, uint32_t n, uint32_t* given) {
    *given = 0;
    size_t got = 0;
    if (ready && soxr_process(resampler, kSilence, 0, nullptr, out, kConvertFrames, &got) != nullptr) return false;
    if (got == 0 && n > 0) {
        if (soxr_process(resampler, src, n, nullptr, out, kConvertFrames, &got) != nullptr) return false;
        fed += n;
        *given = n;
    }
    produced += got;
    ready = got > 0;
    outPos = 0;
    outFill = static_cast<uint32_t>(got);
    return true;
}

}  // namespace

class AudioDevice {
public:
    AudioFormat format;
    AudioCallback callback = nullptr;
    void* instance = nullptr;
    uint32_t serial = 0;
    AudioBuffer* head = nullptr;  // play queue, linked through AudioBuffer::next
    AudioBuffer* tail = nullptr;
    uint32_t offset = 0;                 // equal rates: byte offset of the next frame in head
    RateConverter* converter = nullptr;  // other rates; owned
    bool paused = false;
    // Low 16 bits left, high 16 bits right; 0xFFFF is full volume.
    uint32_t volume = 0xFFFFFFFFu;
    std::vector<int16_t> played;  // test record

    AudioDevice() = default;
    ~AudioDevice() { delete converter; }
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
};

namespace {

struct Mixer {
    std::mutex lock;
    AudioDevice* devices[kMaxDevices] = {};
    size_t count = 0;
    uint32_t rate = 44100;
    uint16_t channels = 2;
    bool test = false;
    bool record = false;  // test device with its records on
    bool backendRunning = false;
    uint32_t nextSerial = 1;
    int32_t accum[kMixFrames * 2] = {};
    // Test record.
    uint64_t frames = 0;
    std::vector<int16_t> mixed;
    std::vector<AudioTestCompletion> completions;
    std::vector<std::vector<int16_t>> closedPlayed;  // by serial - 1, for closed devices
};

// Serialises starting and stopping the real device, opening, closing and
// resetting devices; taken before the mixer's lock, never while the mixer's
// lock is held.
std::mutex& backendLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Never destroyed: the real device's thread may still mix during exit.
Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

// Wakes audioTestWaitUntil.
struct Waiter {
    std::mutex lock;
    std::condition_variable changed;
    // A count rather than a flag, so a waiter that noted the old value still sees a change made
    // before it began to wait.
    uint64_t generation = 0;
};

Waiter& waiter() {
    static Waiter* w = new Waiter;
    return *w;
}

// Called after the mixer's lock is released, so a woken predicate can take that lock.
void notifyChange() {
    Waiter& w = waiter();
    {
        std::lock_guard<std::mutex> g(w.lock);
        ++w.generation;
    }
    w.changed.notify_all();
}

// Caller holds the mixer's lock.
AudioDevice* find(Mixer& m, AudioDevice* device) {
    if (device == nullptr) return nullptr;
    // The handle is compared, not dereferenced, so a pointer that audioClose has deleted gives
    // null, unless a newer device has the same address.
    for (size_t i = 0; i < m.count; ++i) {
        if (m.devices[i] == device) return device;
    }
    return nullptr;
}

// The converter a device of that format needs at that output rate: null
// for equal rates. False when one is needed and cannot be made.
bool makeConverter(const AudioFormat& format, uint32_t outRate, RateConverter** converter) {
    *converter = nullptr;
    if (format.samplesPerSec == outRate) return true;
    *converter = RateConverter::create(format.samplesPerSec, outRate, format.channels == 1 ? 1 : 2);
    return *converter != nullptr;
}

// The link is read and cleared before the flags change, because the owner may reuse the buffer
// once it is marked done. PREPARED stays set, so the same buffer can be written again without
// another audioPrepare.
AudioBuffer* popHead(AudioDevice* d) {
    AudioBuffer* b = d->head;
    if (b == nullptr) return nullptr;
    d->head = b->next;
    if (d->head == nullptr) d->tail = nullptr;
    b->next = nullptr;
    b->flags.fetch_and(~AUDIO_BUFFER_INQUEUE);
    b->flags.fetch_or(AUDIO_BUFFER_DONE);
    return b;
}

void completeHead(Mixer& m, AudioDevice* d, uint64_t frame) {
    // Once its flags say done the buffer belongs to its owner again: read
    // nothing of it after that.
    if (m.record) m.completions.push_back({d->serial, d->head, d->head->length, frame});
    AudioBuffer* b = popHead(d);
    if (d->callback != nullptr) d->callback(d, AudioMessage::Done, d->instance, b);
}

// One source frame as signed 16-bit values.
void readFrame(const AudioDevice* d, const uint8_t* p, int32_t* out) {
    const uint32_t ch = d->format.channels;
    if (d->format.bitsPerSample == 8) {
        // 8-bit PCM is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        for (uint32_t c = 0; c < ch; ++c) out[c] = (static_cast<int32_t>(p[c]) - 128) * 256;
    } else {
        for (uint32_t c = 0; c < ch; ++c) {
            // Joining the bytes low first makes the result independent of the host's byte order
            // and of the alignment of p.
            out[c] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * c] | (p[2 * c + 1] << 8)));
        }
    }
}

// 0xFFFF leaves v as it is, and 0x8000 turns 1000 into 500. The product is signed 64-bit because
// int32_t times uint32_t would be unsigned and spoil negative samples.
int32_t scale(int32_t v, uint32_t volume) { return static_cast<int32_t>(static_cast<int64_t>(v) * volume / 0xFFFF); }

// Adds one frame of a device, left and right before its volume, to the mix.
void addFrame(Mixer& m, AudioDevice* d, int32_t* accum, int32_t l, int32_t r) {
    l = scale(l, d->volume & 0xFFFF);
    r = scale(r, d->volume >> 16);
    if (m.channels == 1) {
        const int32_t v = (l + r) / 2;
        accum[0] += v;
        if (m.record) d->played.push_back(static_cast<int16_t>(v));
    } else {
        accum[0] += l;
        accum[1] += r;
        if (m.record) {
            d->played.push_back(static_cast<int16_t>(l));
            d->played.push_back(static_cast<int16_t>(r));
        }
    }
}

// ---- Equal rates: the source frames as they are ----

// Completes the buffers at the head that hold no whole frame past the play
// position.
void completeFinished(Mixer& m, AudioDevice* d, uint64_t frame) {
    while (d->head != nullptr && static_cast<uint64_t>(d->offset) + d->format.blockAlign > d->head->length) {
        completeHead(m, d, frame);
        d->offset = 0;
    }
}

void mixDirect(Mixer& m, AudioDevice* d, int32_t* accum, uint32_t frames) {
    const uint32_t ch = d->format.channels;
    for (uint32_t f = 0; f < frames; ++f) {
        completeFinished(m, d, m.frames + f);
        if (d->head == nullptr) break;
        int32_t s[kMaxChannels];
        readFrame(d, d->head->data + d->offset, s);
        int32_t l;
        int32_t r;
        if (ch == 1) {
            l = r = s[0];
        } else if (ch == 2) {
            l = s[0];
            r = s[1];
        } else {
            // Even channels to the left, odd channels to the right.
            int32_t sl = 0;
            int32_t sr = 0;
            for (uint32_t c = 0; c < ch; ++c) (c % 2 == 0 ? sl : sr) += s[c];
            l = sl / static_cast<int32_t>((ch + 1) / 2);
            r = sr / static_cast<int32_t>(ch / 2);
        }
        addFrame(m, d, accum + static_cast<size_t>(f) * m.channels, l, r);
        d->offset += d->format.blockAlign;
        completeFinished(m, d, m.frames + f + 1);
    }
}

// ---- Other rates: through the device's converter ----

// Reads source frames from the queue into the converter's stage, as one
// (mono) or two (left, right) floats a frame.
void stage(AudioDevice* d) {
    RateConverter& c = *d->converter;
    const uint32_t align = d->format.blockAlign;
    const uint32_t ch = d->format.channels;
    c.inPos = 0;
    c.inFill = 0;
    while (c.inFill < kConvertFrames && c.unread != nullptr) {
        const AudioBuffer* b = c.unread;
        const uint32_t left = b->length >= c.readOffset ? (b->length - c.readOffset) / align : 0;
        const uint32_t n = std::min(left, kConvertFrames - c.inFill);
        const uint8_t* p = b->data + c.readOffset;
        float* o = c.in + static_cast<size_t>(c.inFill) * c.channels;
        if (ch <= 2) {
            // One float a sample as it stands.
            const uint32_t samples = n * ch;
            if (d->format.bitsPerSample == 16) {
                for (uint32_t i = 0; i < samples; ++i) {
                    o[i] =
                        static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8))));
                }
            } else {
                for (uint32_t i = 0; i < samples; ++i)
                    o[i] = static_cast<float>((static_cast<int32_t>(p[i]) - 128) * 256);
            }
        } else {
            for (uint32_t i = 0; i < n; ++i, p += align) {
                int32_t s[kMaxChannels];
                readFrame(d, p, s);
                float sl = 0;
                float sr = 0;
                for (uint32_t k = 0; k < ch; ++k) (k % 2 == 0 ? sl : sr) += static_cast<float>(s[k]);
                *o++ = sl / static_cast<float>((ch + 1) / 2);
                *o++ = sr / static_cast<float>(ch / 2);
            }
        }
        c.readOffset += n * align;
        c.inFill += n;
        c.source += n;
        if (n == left) {
            c.unread = b->next;
            c.readOffset = 0;
        }
    }
    if (c.inFill > 0) c.used = true;
}

// Refills the converter's output. False when the device has nothing more to
// play until a buffer is written.
bool convertMore(AudioDevice* d) {
    RateConverter& c = *d->converter;
    c.outPos = 0;
    c.outFill = 0;
    for (;;) {
        switch (c.state) {
            case RateConverter::State::Idle: return false;
            case RateConverter::State::Stream: {
                if (c.inPos == c.inFill) stage(d);
                const uint32_t avail = c.inFill - c.inPos;
                uint32_t given = 0;
                if (!c.step(c.in + static_cast<size_t>(c.inPos) * c.channels, avail, &given)) {
                    // The resampler has failed: what it owes is skipped, so
                    // that the queue still completes.
                    c.played = std::max(c.played, c.target());
                    c.inPos = c.inFill;
                    return false;
                }
                c.inPos += given;
                if (c.outFill > 0) return true;
                // With nothing given and nothing out, the queue has run dry.
                if (avail == 0) {
                    c.state = c.played < c.target() ? RateConverter::State::Drain : RateConverter::State::Align;
                }
                break;
            }
            case RateConverter::State::Drain: {
                uint32_t given;
                if (!c.step(kSilence, kConvertFrames, &given)) {
                    c.played = std::max(c.played, c.target());
                    c.state = RateConverter::State::Align;
                    break;
                }
                if (c.outFill > 0) return true;
                break;
            }
            case RateConverter::State::Flush:
                // Once the output has reached the old source's end, the
                // resampler has taken in the whole reach of its filter in
                // silence.
                if (c.produced >= c.flushTo || !c.skipSilence(kConvertFrames)) c.state = RateConverter::State::Align;
                break;
            case RateConverter::State::Align: {
                const uint64_t gap = c.fed - c.source;
                const uint64_t need = c.period != 0 ? (c.period - gap % c.period) % c.period : 0;
                if (need > 0) {
                    if (!c.skipSilence(need)) c.period = 0;
                    break;
                }
                // The source's next frame is resampler frame fed: played
                // frame k is source time k / ratio plus the gap.
                c.shift = outFrameOf(gap, c.inRate, c.outRate);
                c.outFill = 0;
                c.state = c.unread != nullptr ? RateConverter::State::Stream : RateConverter::State::Idle;
                break;
            }
        }
    }
}

// A converted sample, scaled by its gain, to the nearest integer (ties to
// even) held to the 16-bit range. No call into the maths library: 1.5 * 2^23
// added puts the integer in the float's low mantissa bits (the resampler's
// output of 16-bit input stays far inside the 2^22 this needs).
inline int32_t convertedSample(float x, float gain) {
    const float t = x * gain + 12582912.0f;
    int32_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    return std::clamp(bits - 0x4B400000, -32768, 32767);
}

// Adds n converted frames (kInChannels floats each) of a device to the mix,
// scaled by its volume.
template <uint32_t kInChannels, uint32_t kOutChannels, bool kRecord>
void addConverted(AudioDevice* d, int32_t* accum, const float* src, uint32_t n) {
    const float gl = static_cast<float>(d->volume & 0xFFFF) / 65535.0f;
    const float gr = static_cast<float>(d->volume >> 16) / 65535.0f;
    size_t i = 0;
    if (kInChannels == 2 && kOutChannels == 2 && !kRecord) {
        // Two frames at a time, written out so that the compiler makes
        // vector instructions of them.
        for (; i + 2 <= n; i += 2) {
            accum[2 * i] += convertedSample(src[2 * i], gl);
            accum[2 * i + 1] += convertedSample(src[2 * i + 1], gr);
            accum[2 * i + 2] += convertedSample(src[2 * i + 2], gl);
            accum[2 * i + 3] += convertedSample(src[2 * i + 3], gr);
        }
    }
    for (; i < n; ++i) {
        const int32_t l = convertedSample(src[kInChannels * i], gl);
        const int32_t r = convertedSample(src[kInChannels * i + kInChannels - 1], gr);
        if (kOutChannels == 2) {
            accum[2 * i] += l;
            accum[2 * i + 1] += r;
            if (kRecord) {
                d->played.push_back(static_cast<int16_t>(l));
                d->played.push_back(static_cast<int16_t>(r));
            }
        } else {
            accum[i] += (l + r) / 2;
            if (kRecord) d->played.push_back(static_cast<int16_t>((l + r) / 2));
        }
    }
}

template <uint32_t kInChannels>
void addConverted(Mixer& m, AudioDevice* d, int32_t* accum, const float* src, uint32_t n) {
    if (m.channels == 2) {
        (m.record ? addConverted<kInChannels, 2, true> : addConverted<kInChannels, 2, false>)(d, accum, src, n);
    } else {
        (m.record ? addConverted<kInChannels, 1, true> : addConverted<kInChannels, 1, false>)(d, accum, src, n);
    }
}

void addConverted(Mixer& m, AudioDevice* d, int32_t* accum, const float* src, uint32_t n) {
    (d->converter->channels == 2 ? addConverted<2> : addConverted<1>)(m, d, accum, src, n);
}

// Completes the buffers at the head that have been read to their end and
// whose last frame has been played.
void completePlayed(Mixer& m, AudioDevice* d, uint64_t frame) {
    RateConverter& c = *d->converter;
    while (d->head != nullptr && d->head != c.unread) {
        const uint64_t end = c.headStart + d->head->length / d->format.blockAlign;
        if (outFrameOf(end, c.inRate, c.outRate) > c.played) break;
        c.headStart = end;
        completeHead(m, d, frame);
    }
}

void mixConverted(Mixer& m, AudioDevice* d, int32_t* accum, uint32_t frames) {
    RateConverter& c = *d->converter;
    uint32_t f = 0;
    while (f < frames) {
        completePlayed(m, d, m.frames + f);
        if (c.outPos == c.outFill) {
            if (!convertMore(d)) break;
            continue;
        }
        // Resampler frames before the one due (those of silence between two
        // runs) are skipped.
        const uint64_t at = c.produced - (c.outFill - c.outPos);
        const uint64_t due = c.played + c.shift;
        if (at < due) {
            c.outPos += static_cast<uint32_t>(std::min<uint64_t>(c.outFill - c.outPos, due - at));
            continue;
        }
        uint64_t n = std::min<uint64_t>(c.outFill - c.outPos, frames - f);
        if (c.state == RateConverter::State::Drain) {
            // Played out: the frames past the source's end are silence's.
            if (c.played >= c.target()) {
                c.outPos = c.outFill;
                c.state = RateConverter::State::Align;
                continue;
            }
            n = std::min(n, c.target() - c.played);
        }
        // Up to the next completion, so that it fires at its frame.
        if (d->head != nullptr && d->head != c.unread) {
            const uint64_t end = c.headStart + d->head->length / d->format.blockAlign;
            n = std::min(n, outFrameOf(end, c.inRate, c.outRate) - c.played);
        }
        addConverted(m, d, accum + static_cast<size_t>(f) * m.channels,
                     c.out + static_cast<size_t>(c.outPos) * c.channels, static_cast<uint32_t>(n));
        c.outPos += static_cast<uint32_t>(n);
        c.played += n;
        f += static_cast<uint32_t>(n);
    }
    completePlayed(m, d, m.frames + f);
}

// Caller holds the mixer's lock.
void mixLocked(Mixer& m, int16_t* out, uint32_t frames) {
    while (frames > 0) {
        const uint32_t n = std::min(frames, kMixFrames);
        const size_t samples = static_cast<size_t>(n) * m.channels;
        std::fill(m.accum, m.accum + samples, 0);
        for (size_t i = 0; i < m.count; ++i) {
            AudioDevice* d = m.devices[i];
            if (d->paused) continue;
            if (d->converter != nullptr) {
                mixConverted(m, d, m.accum, n);
            } else {
                mixDirect(m, d, m.accum, n);
            }
        }
        for (size_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(std::clamp<int32_t>(m.accum[i], -32768, 32767));
        m.frames += n;
        if (m.record) m.mixed.insert(m.mixed.end(), out, out + samples);
        out += samples;
        frames -= n;
    }
}

// Returns every queued buffer. A converter starts a new run: fresh when one
// is given (the old one is handed back for the caller to delete outside the
// lock), else on the resampler it has.
RateConverter* resetQueue(Mixer& m, AudioDevice* d, bool withCallbacks, RateConverter* fresh) {
    while (d->head != nullptr) {
        if (withCallbacks) {
            completeHead(m, d, m.frames);
        } else {
            popHead(d);
        }
    }
    d->offset = 0;
    RateConverter* old = nullptr;
    if (fresh != nullptr) {
        old = d->converter;
        d->converter = fresh;
    } else if (d->converter != nullptr) {
        d->converter->restart();
    }
    return old;
}

}  // namespace

void audioMixOutput(int16_t* out, uint32_t bytes) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    uint32_t frames = bytes / (2u * m.channels);
    mixLocked(m, out, frames);
    // Bytes after the last whole frame become silence: 10 bytes of stereo output hold 2 frames and
    // 2 zeroed bytes.
    std::fill(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(frames) * 2 * m.channels,
              reinterpret_cast<uint8_t*>(out) + bytes, uint8_t{0});
}

bool audioFormatSupported(const AudioFormat& f) {
    if (f.formatTag != AUDIO_FORMAT_PCM) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    // The frame arrays in mixDevice have kMaxChannels entries, so a larger count would overrun
    // them.
    if (f.channels < 1 || f.channels > kMaxChannels) return false;
    // A rate of 0 would give a step of 0, and the play position would never move.
    if (f.samplesPerSec == 0) return false;
    // readFrame takes tightly packed samples while the position moves by blockAlign, so the two
    // must agree.
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

AudioDevice* audioOpen(const AudioFormat& format, AudioCallback callback, void* instance) {
    if (!audioFormatSupported(format)) return nullptr;
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    bool needBackend;
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (m.count == kMaxDevices) return nullptr;
        needBackend = !m.test && !m.backendRunning;
    }
    AudioDevice* d = new (std::nothrow) AudioDevice;
    if (d == nullptr) return nullptr;
    if (needBackend) {
        uint32_t rate = 0;
        uint16_t channels = 0;
        if (!audio_backend::start(&rate, &channels)) {
            delete d;
            return nullptr;
        }
        // No device is open here (the output's rate and channels change
        // only while none is), so no converter depends on the old values.
        std::lock_guard<std::mutex> g(m.lock);
        m.rate = rate;
        m.channels = channels;
        m.backendRunning = true;
    }
    uint32_t rate;
    {
        std::lock_guard<std::mutex> g(m.lock);
        rate = m.rate;
    }
    // The backend lock keeps the rate until the device is in the list.
    const bool converted = makeConverter(format, rate, &d->converter);
    if (needBackend) audio_backend::resume();
    if (!converted) {
        delete d;
        return nullptr;
    }
    d->format = format;
    d->format.extraSize = 0;
    d->callback = callback;
    d->instance = instance;
    {
        std::lock_guard<std::mutex> g(m.lock);
        d->serial = m.nextSerial++;
        m.devices[m.count++] = d;
        if (callback != nullptr) callback(d, AudioMessage::Open, instance, nullptr);
    }
    notifyChange();
    return d;
}

void audioClose(AudioDevice* device) {
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    AudioDevice* d;
    {
        std::lock_guard<std::mutex> g(m.lock);
        d = find(m, device);
        if (d == nullptr) return;
        resetQueue(m, d, false, nullptr);
        if (d->callback != nullptr) d->callback(d, AudioMessage::Close, d->instance, nullptr);
        for (size_t i = 0; i < m.count; ++i) {
            if (m.devices[i] == d) {
                m.devices[i] = m.devices[--m.count];
                m.devices[m.count] = nullptr;
                break;
            }
        }
        if (m.test) {
            if (m.closedPlayed.size() < d->serial) m.closedPlayed.resize(d->serial);
            m.closedPlayed[d->serial - 1].swap(d->played);
        }
    }
    // Out of the list: freed without the lock, the converter with it. The
    // real device stays open (playing silence) until audioShutdown.
    delete d;
    notifyChange();
}

namespace {

// Caller holds the backend lock but not the mixer's lock.
void stopBackendIfIdle(Mixer& m) {
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (m.count != 0 || !m.backendRunning) return;
        // Cleared before the device has really stopped; the backend lock keeps audioOpen from
        // starting it again in between.
        m.backendRunning = false;
    }
    // The mixing thread may be waiting for the mixer's lock: stop it unlocked.
    audio_backend::stop();
}

}  // namespace

void audioShutdown() {
    std::lock_guard<std::mutex> b(backendLock());
    // Does nothing while a device is still open.
    stopBackendIfIdle(mixer());
}

bool audioPrepare(AudioDevice* device, AudioBuffer* buffer) {
    if (buffer == nullptr) return false;
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    if (find(m, device) == nullptr) return false;
    // A buffer still in a queue is refused; preparing one that is already prepared succeeds and
    // changes nothing.
    if (buffer->flags.load() & AUDIO_BUFFER_INQUEUE) return false;
    buffer->flags.fetch_or(AUDIO_BUFFER_PREPARED);
    return true;
}

bool audioWrite(AudioDevice* device, AudioBuffer* buffer) {
    if (buffer == nullptr) return false;
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return false;
        uint32_t flags = buffer->flags.load();
        if (!(flags & AUDIO_BUFFER_PREPARED) || (flags & AUDIO_BUFFER_INQUEUE)) return false;
        if (buffer->data == nullptr && buffer->length != 0) return false;
        buffer->flags.store((flags & ~AUDIO_BUFFER_DONE) | AUDIO_BUFFER_INQUEUE);
        buffer->next = nullptr;
        if (d->tail != nullptr) {
            d->tail->next = buffer;
        } else {
            d->head = buffer;
        }
        d->tail = buffer;
        // A queue that ran dry keeps its place: the converter goes on at the
        // frame the frames played so far lead to.
        RateConverter* c = d->converter;
        if (c != nullptr) {
            if (c->unread == nullptr) {
                c->unread = buffer;
                c->readOffset = 0;
            }
            if (c->state == RateConverter::State::Idle) c->state = RateConverter::State::Stream;
        }
    }
    notifyChange();
    return true;
}

void audioPause(AudioDevice* device) {
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return;
        // mixLocked skips a paused device, so its queue, position and fraction stay as they are
        // until audioRestart.
        d->paused = true;
    }
    notifyChange();
}

void audioRestart(AudioDevice* device) {
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return;
        d->paused = false;
    }
    notifyChange();
}

void audioReset(AudioDevice* device) {
    // The backend lock keeps the device open (and the output's rate) while a
    // fresh converter is made outside the mixer's lock.
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    AudioFormat format;
    uint32_t rate;
    bool fresh;
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return;
        format = d->format;
        rate = m.rate;
        fresh = d->converter != nullptr && d->converter->used;
    }
    // What the old converter still holds is dropped with it. Without memory
    // for a new one, the old one skips what it holds.
    RateConverter* converter = nullptr;
    if (fresh) makeConverter(format, rate, &converter);
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d != nullptr) converter = resetQueue(m, d, true, converter);
    }
    delete converter;
    notifyChange();
}

void audioSetVolume(AudioDevice* device, uint32_t volume) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    AudioDevice* d = find(m, device);
    // A mixing pass holds the lock from start to end, so a new volume takes effect with the next
    // block.
    if (d != nullptr) d->volume = volume;
}

uint32_t audioGetVolume(AudioDevice* device) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    AudioDevice* d = find(m, device);
    // 0 stands both for an unknown device and for one that is muted.
    return d != nullptr ? d->volume : 0;
}

bool audioIsPaused(AudioDevice* device) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    AudioDevice* d = find(m, device);
    return d != nullptr && d->paused;
}

// ---- Test device ----

bool audioUseTestDevice(bool on, uint32_t rate, uint16_t channels) {
    if (on && (rate == 0 || (channels != 1 && channels != 2))) return false;
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    // The test device replaces an idle real device.
    stopBackendIfIdle(m);
    std::lock_guard<std::mutex> g(m.lock);
    if (m.count != 0) return false;
    m.test = on;
    m.record = on;
    m.rate = on ? rate : 44100;
    m.channels = on ? channels : 2;
    m.nextSerial = 1;
    m.frames = 0;
    m.mixed.clear();
    m.completions.clear();
    m.closedPlayed.clear();
    return true;
}

bool audioIsTestDevice() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    return m.test;
}

void audioTestRecord(bool on) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    m.record = m.test && on;
}

void audioTestPump(uint32_t frames) {
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (!m.test) return;
        int16_t out[kMixFrames * 2];
        while (frames > 0) {
            const uint32_t n = std::min(frames, kMixFrames);
            mixLocked(m, out, n);
            frames -= n;
        }
    }
    notifyChange();
}

uint32_t audioTestSerial(AudioDevice* device) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    AudioDevice* d = find(m, device);
    return d != nullptr ? d->serial : 0;
}

std::vector<int16_t> audioTestMixed() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    return m.mixed;
}

std::vector<int16_t> audioTestPlayed(uint32_t serial) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    for (size_t i = 0; i < m.count; ++i) {
        if (m.devices[i]->serial == serial) return m.devices[i]->played;
    }
    // Open devices were searched first. The lower bound keeps serial - 1 from wrapping at 0, and
    // an unknown serial gives an empty record.
    if (serial >= 1 && serial <= m.closedPlayed.size()) return m.closedPlayed[serial - 1];
    return {};
}

std::vector<AudioTestCompletion> audioTestCompletions() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    return m.completions;
}

uint32_t audioTestQueued(uint32_t serial) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    for (size_t i = 0; i < m.count; ++i) {
        if (m.devices[i]->serial != serial) continue;
        uint32_t n = 0;
        // The buffer now playing counts too, since it stays at the head until it is finished.
        for (AudioBuffer* b = m.devices[i]->head; b != nullptr; b = b->next) ++n;
        return n;
    }
    return 0;
}

uint64_t audioTestFrames() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    return m.frames;
}

// The frame count and the serials go on, so later completions are still counted from the same
// start.
void audioTestClearRecord() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    m.mixed.clear();
    m.completions.clear();
    m.closedPlayed.clear();
    for (size_t i = 0; i < m.count; ++i) m.devices[i]->played.clear();
}

bool audioTestWaitUntil(const std::function<bool()>& pred, int32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Waiter& w = waiter();
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> g(w.lock);
            // Read before pred() runs: a change made after this point differs from seen and ends
            // the wait below at once.
            seen = w.generation;
        }
        // Called with no lock held here, so the predicate may use the audio functions. It runs at
        // least once, even with a timeout of 0.
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> g(w.lock);
        // The 1 ms limit also catches changes that come without notifyChange, such as buffers
        // finished by audioMixOutput.
        w.changed.wait_for(g, std::chrono::milliseconds(1), [&] { return w.generation != seen; });
    }
}

}  // namespace os
