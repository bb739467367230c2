// Virtual wave-output devices mixed into one output (engine/os/AudioOutput.h):
// format conversion (8/16-bit PCM, any channel count and rate), per-channel
// volume, buffer completion, and the deterministic test device
// (engine/os/AudioTestDevice.h). Shared by every backend: no host API here;
// the real device is the backend's, through engine/os/AudioBackend.h.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "engine/os/AudioBackend.h"
#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"

namespace os {

// One virtual output. Once it is listed in Mixer::devices, its state is read and changed under the
// mixer's lock. The play position has three parts: head is the buffer, offset the frame in it, and
// fraction the way from that frame to the next.
class AudioDevice {
public:
    AudioFormat format;
    AudioCallback callback = nullptr;
    void* instance = nullptr;
    // Counts from 1 in opening order. Test records use it because it stays meaningful after the
    // device is deleted.
    uint32_t serial = 0;
    AudioBuffer* head = nullptr;  // play queue, linked through AudioBuffer::next
    AudioBuffer* tail = nullptr;
    uint32_t offset = 0;    // byte offset of the next frame in head
    uint32_t fraction = 0;  // position between two source frames, of 2^32
    uint64_t step = 0;      // source frames per output frame, 32.32 fixed point
    bool paused = false;
    // Low 16 bits left, high 16 bits right; 0xFFFF is full volume.
    uint32_t volume = 0xFFFFFFFFu;
    std::vector<int16_t> played;  // test record
};

namespace {

constexpr size_t kMaxDevices = 256;
constexpr uint32_t kMaxChannels = 8;

// The lock guards every field here and the devices listed. Open devices fill devices[0] to
// devices[count - 1] without gaps, but in no fixed order, since audioClose moves the last one into
// the hole it makes.
struct Mixer {
    std::mutex lock;
    AudioDevice* devices[kMaxDevices] = {};
    size_t count = 0;
    uint32_t rate = 44100;
    uint16_t channels = 2;
    bool test = false;
    bool backendRunning = false;
    uint32_t nextSerial = 1;
    // Sums of all devices before clamping. Even 256 devices at full scale reach only 256 * 32768 =
    // 8388608, far within 32 bits.
    std::vector<int32_t> accum;
    // Test record.
    uint64_t frames = 0;
    std::vector<int16_t> mixed;
    std::vector<AudioTestCompletion> completions;
    std::vector<std::vector<int16_t>> closedPlayed;  // by serial - 1, for closed devices
};

// Serialises starting and stopping the real device; taken before the mixer's
// lock, never while the mixer's lock is held.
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

// Source frames per output frame: 22050 Hz into 44100 Hz gives 0x80000000, half a frame. The rate
// is widened before the shift, which would otherwise push it out of 32 bits. outputRate must not
// be 0.
uint64_t stepFor(uint32_t sourceRate, uint32_t outputRate) {
    return (static_cast<uint64_t>(sourceRate) << 32) / outputRate;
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

// Hands the head buffer back; frame is the output frame count recorded for it. The callback runs
// with the mixer's lock held, and std::mutex is not recursive, so the callback must not call
// functions that take this lock, such as audioWrite.
void completeHead(Mixer& m, AudioDevice* d, uint64_t frame) {
    // Once its flags say done the buffer belongs to its owner again: read
    // nothing of it after that.
    if (m.test) m.completions.push_back({d->serial, d->head, d->head->length, frame});
    AudioBuffer* b = popHead(d);
    if (d->callback != nullptr) d->callback(d, AudioMessage::Done, d->instance, b);
}

// Completes the buffers at the head that hold no whole frame past the play
// position; a position beyond a buffer's end carries into the next one.
void completeFinished(Mixer& m, AudioDevice* d, uint64_t frame) {
    const uint32_t align = d->format.blockAlign;
    // With 4-byte frames and a 10-byte buffer, offset 8 leaves 2 bytes, so the buffer is finished
    // and the next one starts at 0. Offset 16 lies 6 bytes past the end, which rounds down to 4,
    // one frame into the next buffer. A buffer of length 0 finishes at once. The sum is 64-bit so
    // that it cannot wrap.
    while (d->head != nullptr && static_cast<uint64_t>(d->offset) + align > d->head->length) {
        uint64_t excess = d->offset > d->head->length ? d->offset - d->head->length : 0;
        completeHead(m, d, frame);
        d->offset = static_cast<uint32_t>(excess - excess % align);
    }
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

// Adds up to frames output frames of one device to accum: each round reads a source frame, blends
// it with the next, folds it to left and right, applies the volume and advances the position. When
// the queue runs dry it stops, and the rest of accum keeps what the other devices put there. The
// caller holds the mixer's lock.
void mixDevice(Mixer& m, AudioDevice* d, int32_t* accum, uint32_t frames) {
    const uint32_t align = d->format.blockAlign;
    const uint32_t ch = d->format.channels;
    const uint32_t outCh = m.channels;
    const uint32_t left = d->volume & 0xFFFF;
    const uint32_t right = d->volume >> 16;
    for (uint32_t f = 0; f < frames; ++f) {
        // A position kept from a dry queue may lie beyond a newly written buffer, or that buffer
        // may be shorter than a frame. Without this step the read below would pass its end.
        completeFinished(m, d, m.frames + f);
        if (d->head == nullptr) break;
        int32_t s[kMaxChannels];
        readFrame(d, d->head->data + d->offset, s);
        // Linear interpolation: halfway (0x80000000) between 100 and 200 gives 150. The last whole
        // frame of a buffer has no successor within it and is used unblended.
        if (d->fraction != 0 && static_cast<uint64_t>(d->offset) + 2 * align <= d->head->length) {
            int32_t n[kMaxChannels];
            readFrame(d, d->head->data + d->offset + align, n);
            for (uint32_t c = 0; c < ch; ++c) {
                s[c] += static_cast<int32_t>((static_cast<int64_t>(n[c] - s[c]) * d->fraction) >> 32);
            }
        }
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
            // Each side is averaged over its own channel count: of 5 channels, 0, 2 and 4 go left
            // and are divided by 3, while 1 and 3 go right and are divided by 2. This branch has
            // at least 3 channels, so neither divisor is 0.
            l = sl / static_cast<int32_t>((ch + 1) / 2);
            r = sr / static_cast<int32_t>(ch / 2);
        }
        l = scale(l, left);
        r = scale(r, right);
        if (outCh == 1) {
            int32_t v = (l + r) / 2;
            accum[f] += v;
            // The record holds this device's own share after volume, before it is summed with
            // others, and only for frames that had data.
            if (m.test) d->played.push_back(static_cast<int16_t>(v));
        } else {
            accum[2 * f] += l;
            accum[2 * f + 1] += r;
            if (m.test) {
                d->played.push_back(static_cast<int16_t>(l));
                d->played.push_back(static_cast<int16_t>(r));
            }
        }
        // The high half of pos is the number of whole source frames to move, the low half the new
        // fraction. With a step of 1.5 (0x180000000), fraction 0 moves 1 frame and leaves
        // 0x80000000; the next round moves 2 and leaves 0.
        uint64_t pos = static_cast<uint64_t>(d->fraction) + d->step;
        d->fraction = static_cast<uint32_t>(pos);
        // blockAlign is at most 16, so the cap keeps the product within 32 bits.
        d->offset += static_cast<uint32_t>(std::min<uint64_t>(pos >> 32, 0xFFFFFFu)) * align;
        // Checked again here so that a buffer is returned as soon as its last frame is mixed. At
        // equal rates a 100-frame buffer begun at output frame 0 completes with frame 100.
        completeFinished(m, d, m.frames + f + 1);
    }
}

// Caller holds the mixer's lock.
void mixLocked(Mixer& m, int16_t* out, uint32_t frames) {
    const size_t samples = static_cast<size_t>(frames) * m.channels;
    // The buffer only grows, so repeated calls of the same size allocate nothing.
    if (m.accum.size() < samples) m.accum.resize(samples);
    std::fill(m.accum.begin(), m.accum.begin() + static_cast<std::ptrdiff_t>(samples), 0);
    for (size_t i = 0; i < m.count; ++i) {
        AudioDevice* d = m.devices[i];
        if (!d->paused) mixDevice(m, d, m.accum.data(), frames);
    }
    // Clamping once, after the sum, lets devices cancel out: 30000 + 10000 - 20000 gives 20000,
    // where clamping at each step would give 12767.
    for (size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(m.accum[i], -32768, 32767));
    }
    // Advanced only after the devices are mixed, since mixDevice counts its completion frames from
    // the start of this block.
    m.frames += frames;
    if (m.test) m.mixed.insert(m.mixed.end(), out, out + samples);
}

// Both ways mark the buffers done, but only withCallbacks reports them to the callback and the
// test record. Unlike a queue that runs dry, a reset one loses its play position.
void resetQueue(Mixer& m, AudioDevice* d, bool withCallbacks) {
    while (d->head != nullptr) {
        if (withCallbacks) {
            completeHead(m, d, m.frames);
        } else {
            popHead(d);
        }
    }
    d->offset = 0;
    d->fraction = 0;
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

// The backend lock is held throughout. Opening, closing and switching to the test device all take
// it, so what is read here about count, test and backendRunning still holds after the mixer's lock
// is released. Returns null for an unsupported format, a full table, no memory or a real device
// that does not start.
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
        {
            std::lock_guard<std::mutex> g(m.lock);
            m.rate = rate;
            m.channels = channels;
            m.backendRunning = true;
            // Each device's step depends on the output rate.
            for (size_t i = 0; i < m.count; ++i) {
                m.devices[i]->step = stepFor(m.devices[i]->format.samplesPerSec, m.rate);
            }
        }
        // Comes after rate and channels are stored, because audioMixOutput works out its frames
        // from them. The mixer's lock is free here, since the backend's thread needs it to mix.
        audio_backend::resume();
    }
    d->format = format;
    d->format.extraSize = 0;
    d->callback = callback;
    d->instance = instance;
    {
        std::lock_guard<std::mutex> g(m.lock);
        d->serial = m.nextSerial++;
        d->step = stepFor(format.samplesPerSec, m.rate);
        m.devices[m.count++] = d;
        // Open arrives before audioOpen returns, so the callback has to use the handle passed to
        // it. It runs under both locks.
        if (callback != nullptr) callback(d, AudioMessage::Open, instance, nullptr);
    }
    notifyChange();
    return d;
}

void audioClose(AudioDevice* device) {
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return;
        // Queued buffers are marked done without a Done callback, so Close is the last message of
        // this device.
        resetQueue(m, d, false);
        if (d->callback != nullptr) d->callback(d, AudioMessage::Close, d->instance, nullptr);
        for (size_t i = 0; i < m.count; ++i) {
            if (m.devices[i] == d) {
                // The last device fills the gap: closing A in A, B, C leaves C, B.
                m.devices[i] = m.devices[--m.count];
                m.devices[m.count] = nullptr;
                break;
            }
        }
        if (m.test) {
            // Serial n is kept at index n - 1. If serial 3 closes first, the vector grows to 3
            // entries and the first two stay empty until their devices close.
            if (m.closedPlayed.size() < d->serial) m.closedPlayed.resize(d->serial);
            m.closedPlayed[d->serial - 1].swap(d->played);
        }
        // Deleted under the mixer's lock, after it has left the table, so no mixing pass can still
        // be using it.
        delete d;
    }
    // The real device stays open (playing silence) until audioShutdown.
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
        // Null data is accepted with length 0, because such a buffer is completed without being
        // read.
        if (buffer->data == nullptr && buffer->length != 0) return false;
        // A single store swaps DONE for INQUEUE, so no reader sees both at once.
        buffer->flags.store((flags & ~AUDIO_BUFFER_DONE) | AUDIO_BUFFER_INQUEUE);
        buffer->next = nullptr;
        // A queue that ran dry keeps its play position and fraction, so the
        // rate conversion goes on where it stopped.
        if (d->tail != nullptr) {
            d->tail->next = buffer;
        } else {
            d->head = buffer;
        }
        d->tail = buffer;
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
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        AudioDevice* d = find(m, device);
        if (d == nullptr) return;
        // Leaves the paused state alone: a paused device stays paused with an empty queue.
        resetQueue(m, d, true);
    }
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
    // rate and channels matter only when switching on; switching off restores 44100 Hz stereo
    // below.
    if (on && (rate == 0 || (channels != 1 && channels != 2))) return false;
    std::lock_guard<std::mutex> b(backendLock());
    Mixer& m = mixer();
    // The test device replaces an idle real device.
    stopBackendIfIdle(m);
    std::lock_guard<std::mutex> g(m.lock);
    // Refused while devices are open, since their steps were computed for the present rate.
    if (m.count != 0) return false;
    m.test = on;
    m.rate = on ? rate : 44100;
    m.channels = on ? channels : 2;
    // Serials restart together with the cleared records, which are indexed by them.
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

void audioTestPump(uint32_t frames) {
    Mixer& m = mixer();
    {
        std::lock_guard<std::mutex> g(m.lock);
        if (!m.test) return;
        // Nothing reads these samples afterwards; mixLocked has appended them to the mixed record.
        // No backend runs in test mode, so output time moves only by the frames pumped here.
        std::vector<int16_t> out(static_cast<size_t>(frames) * m.channels);
        mixLocked(m, out.data(), frames);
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
