/*
 * Keeps WAV samples in a fixed table of slots and streams each to its own device through a set of
 * small buffers. A load checks the header, copies the sample bytes, opens the device paused and
 * queues the first buffers, so the first play only has to restart it. When a buffer has played,
 * the device callback flags the slot and signals the event, and the refill thread fills and queues
 * that buffer again. g_lock guards the slots against that thread, while the callback touches only
 * atomics and the event. Shutdown ends the thread before it frees the slots.
 */
#include "engine/audio/SamplePlayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>

#include "engine/audio/ReadFile.h"

// Auto-reset event: a signal wakes one wait and is then cleared.
class SampleWakeEvent {
public:
    void signal() {
        {
            std::lock_guard<std::mutex> g(lock_);
            signalled_ = true;
        }
        cv_.notify_one();
    }
    // The predicate catches a signal given before the wait began. Several signals before one wait
    // count as one, which is why the refill pass looks at all slots instead of one per wake.
    void wait() {
        std::unique_lock<std::mutex> g(lock_);
        cv_.wait(g, [this] { return signalled_; });
        signalled_ = false;
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock_);
        signalled_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

namespace {

// Where the sample bytes start in the one layout accepted: tags at 0, 12 and 36, the data size at
// 40, the data from 44.
constexpr uint32_t kHeaderBytes = 44;

SampleSlot g_slots[SAMPLE_SLOT_COUNT];
// The event object lives as long as the process (never destroyed), so a
// completion callback racing with shutdown, or a refill thread still waiting
// at exit, never meets a destroyed event.
SampleWakeEvent& eventObject() {
    static SampleWakeEvent* e = new SampleWakeEvent;
    return *e;
}
std::atomic<SampleWakeEvent*> g_event{nullptr};
std::atomic<std::thread*> g_thread{nullptr};
std::atomic<uint8_t> g_initialised{0};
std::atomic<uint8_t> g_quit{0};
// Serialises the refill pass with every slot operation.
std::mutex g_lock;

uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

SampleSlot* slotAt(uint8_t slot) {
    if (slot < 1 || slot > SAMPLE_SLOT_COUNT) return nullptr;
    return &g_slots[slot - 1];
}

// True while any buffer of the slot is still queued on its device.
bool anyQueued(const SampleSlot* s) {
    for (const auto& h : s->headers) {
        if (h.flags.load() & os::AUDIO_BUFFER_INQUEUE) return true;
    }
    return false;
}

// Caller holds g_lock.
void freeLocked(SampleSlot* s) {
    // A free slot is left alone, so freeing twice does nothing. The device goes first because it
    // works on buffers and a callback pointer inside this slot; it is null when opening it failed
    // during a load.
    if (s->inUse.load() == 0) return;
    if (s->device != nullptr) {
        os::audioReset(s->device);
        os::audioClose(s->device);
    }
    delete[] s->data;
    s->data = nullptr;
    s->device = nullptr;
    s->size = 0;
    s->position = 0;
    s->inUse.store(0);
    s->paused.store(1);
    s->loop.store(0);
    s->needsRefill.store(0);
}

void pauseLocked(SampleSlot* s) {
    if (s->inUse.load() == 0 || s->paused.load() != 0) return;
    s->paused.store(1);
    os::audioPause(s->device);
}

// Header checks before any device is opened: the three tags, PCM with 8 or
// 16 bits, 1 to 8 channels, a rate above 0, a matching block align, and a
// data size that lies within the input and holds a whole frame. Only the
// whole frames of the data are used: a stray last byte would put every frame
// after a loop's wrap one byte off.
bool headerValid(const uint8_t* data, uint32_t size, os::AudioFormat* format, uint32_t* dataSize) {
    if (data == nullptr || size <= kHeaderBytes) return false;
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 12, "fmt ", 4) != 0 ||
        std::memcmp(data + 36, "data", 4) != 0) {
        return false;
    }
    const uint64_t declared = readU32(data + 40);
    if (declared == 0 || declared > static_cast<uint64_t>(size) - kHeaderBytes) return false;
    os::AudioFormat f;
    f.formatTag = readU16(data + 20);
    f.channels = readU16(data + 22);
    f.samplesPerSec = readU32(data + 24);
    f.avgBytesPerSec = readU32(data + 28);
    f.blockAlign = readU16(data + 32);
    f.bitsPerSample = readU16(data + 34);
    f.extraSize = 0;
    // Must come before the modulo below, which needs a block align above 0.
    if (!os::audioFormatSupported(f)) return false;
    // With 1001 declared bytes and a block align of 4, 1000 are used; 3 declared bytes give 0 and
    // are refused.
    const uint64_t whole = declared - declared % f.blockAlign;
    if (whole == 0) return false;
    *format = f;
    *dataSize = static_cast<uint32_t>(whole);
    return true;
}

}  // namespace

void SamplePlayer::init() {
    if (g_initialised.load() != 0) return;
    g_initialised.store(1);
    g_quit.store(0);
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (auto& s : g_slots) {
            freeLocked(&s);
            s.inUse.store(0);
            s.paused.store(1);
            s.loop.store(0);
            s.needsRefill.store(0);
        }
    }
    // Cleared and published before the thread starts: a signal left from an earlier run would
    // cause an empty pass, and a null event would end the thread at once.
    eventObject().clear();
    g_event.store(&eventObject());
    std::thread* t = nullptr;
    try {
        t = new std::thread(refillThread, nullptr);
    } catch (...) {
        t = nullptr;  // no refill thread: queued buffers play once, as before init
    }
    g_thread.store(t);
}

void SamplePlayer::shutdown() {
    if (g_quit.load() != 0) return;
    g_initialised.store(0);
    std::thread* t = g_thread.load();
    if (t != nullptr) {
        // Set before the signal, so the woken thread sees it; the wait has no timeout, and without
        // the signal the join could hang. It stays set until init, so a second shutdown does
        // nothing.
        g_quit.store(1);
        SampleWakeEvent* e = g_event.load();
        if (e != nullptr) e->signal();
        // No lock is held while the thread ends.
        t->join();
        delete t;
        g_thread.store(nullptr);
        g_event.store(nullptr);
    }
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (auto& s : g_slots) freeLocked(&s);
    }
    // The real output device closes once no other device (music) holds it.
    os::audioShutdown();
}

uint8_t SamplePlayer::loadWavMemory(const uint8_t* data, uint32_t size) {
    os::AudioFormat format;
    uint32_t dataSize = 0;
    if (!headerValid(data, size, &format, &dataSize)) return 0;
    // Allocated and copied before taking g_lock, so a large sample does not hold up the refill
    // thread.
    uint8_t* copy = new (std::nothrow) uint8_t[dataSize];
    if (copy == nullptr) return 0;
    std::memcpy(copy, data + kHeaderBytes, dataSize);

    std::lock_guard<std::mutex> g(g_lock);
    int index = 0;
    while (index < SAMPLE_SLOT_COUNT && g_slots[index].inUse.load() != 0) ++index;
    // With all 64 slots taken, slot 1 is freed and given to the new sample; its number then refers
    // to the new one.
    if (index == SAMPLE_SLOT_COUNT) {
        index = 0;
        freeLocked(&g_slots[0]);
    }
    SampleSlot* s = &g_slots[index];
    s->paused.store(1);
    s->loop.store(0);
    // Marked in use before the device opens, because freeLocked ignores unused slots and would
    // otherwise leave the copy allocated when opening fails.
    s->inUse.store(1);
    s->needsRefill.store(0);
    s->position = 0;
    s->format = format;
    s->data = copy;
    s->size = dataSize;
    for (auto& h : s->headers) {
        h.flags.store(0);
        h.data = nullptr;
        h.length = 0;
        h.next = nullptr;
    }
    s->device = os::audioOpen(s->format, waveOutCallback, s);
    if (s->device == nullptr) {
        // Only this sample's slot is given up.
        freeLocked(s);
        return 0;
    }
    // Paused before the buffers are written, so nothing is heard until playSlot restarts the
    // device.
    os::audioPause(s->device);
    primeBuffers(s);
    return static_cast<uint8_t>(index + 1);
}

uint8_t SamplePlayer::loadWavFile(const char* path) {
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t size = 0;
    if (!readSoundFile(path, UINT32_MAX, &bytes, &size)) return 0;
    return loadWavMemory(bytes.get(), static_cast<uint32_t>(size));
}

void SamplePlayer::playSlot(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (s->inUse.load() == 0 || s->paused.load() == 0) return;
    if (anyQueued(s)) {
        // Buffers are still queued: continue from where the device stopped.
        s->paused.store(0);
        os::audioRestart(s->device);
        return;
    }
    // Nothing left on the device: a finished sample starts again from its
    // beginning; a stopped, rewound or starved one from its position.
    os::audioReset(s->device);
    if (s->position >= s->size) s->position = 0;
    primeBuffers(s);
    s->paused.store(0);
    os::audioRestart(s->device);
}

void SamplePlayer::pauseSlot(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    pauseLocked(s);
}

void SamplePlayer::stopSlot(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (s->inUse.load() == 0) return;
    pauseLocked(s);
    s->position = 0;
}

void SamplePlayer::rewindSlot(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    // Affects only later fills; bytes already copied into queued buffers play first.
    if (s->inUse.load() != 0) s->position = 0;
}

void SamplePlayer::setSlotLoop(uint8_t slot, uint32_t flag) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (s->inUse.load() != 0) s->loop.store(flag);
}

void SamplePlayer::setSlotVolume(uint8_t slot, uint8_t volume) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (s->inUse.load() == 0) return;
    // Spreads 0 to 255 over 16 bits, 255 giving 65535 and 128 giving 32896; the same level then
    // goes into both halves.
    const uint32_t v = static_cast<uint32_t>(volume) * 257u;
    os::audioSetVolume(s->device, v | (v << 16));
}

uint32_t SamplePlayer::isSlotInUse(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    return s != nullptr ? s->inUse.load() : 0;
}

void SamplePlayer::freeSlot(uint8_t slot) {
    SampleSlot* s = slotAt(slot);
    if (s == nullptr) return;
    std::lock_guard<std::mutex> g(g_lock);
    freeLocked(s);
}

SampleSlot* SamplePlayer::slots() { return g_slots; }

void SamplePlayer::fillBuffer(SampleSlot* s, int index) {
    if (s == nullptr || index < 0 || index >= SAMPLE_BUFFER_COUNT) return;
    os::AudioBuffer& h = s->headers[index];
    uint8_t* buf = s->buffers[index];
    // Cleared so the refill pass does not take this buffer for a played one again before the
    // device hands it back.
    h.flags.fetch_and(~os::AUDIO_BUFFER_DONE);
    const bool loop = s->loop.load() != 0;
    if (s->position >= s->size && loop) s->position = 0;
    uint32_t length;
    if (s->position >= s->size || s->data == nullptr) {
        // Nothing left gives an empty buffer. A 20,000-byte sample without loop primes as 8000,
        // 8000 and 4000 bytes, then five empty buffers.
        length = 0;
    } else if (s->size - s->position >= SAMPLE_BUFFER_BYTES) {
        std::memcpy(buf, s->data + s->position, SAMPLE_BUFFER_BYTES);
        s->position += SAMPLE_BUFFER_BYTES;
        length = SAMPLE_BUFFER_BYTES;
    } else {
        const uint32_t rest = s->size - s->position;
        std::memcpy(buf, s->data + s->position, rest);
        s->position = s->size;
        length = rest;
        if (loop) {
            // The rest of the buffer comes from the start of the data, the
            // whole sample again as often as it takes when it is short.
            while (length < SAMPLE_BUFFER_BYTES) {
                // A looping 3000-byte sample from position 0: 3000 bytes come from the rest, then
                // 3000 and 2000 from the start, and the position ends at 2000. The loop needs a
                // size above 0 to end, which headerValid ensures.
                const uint32_t n = std::min(s->size, SAMPLE_BUFFER_BYTES - length);
                std::memcpy(buf + length, s->data, n);
                length += n;
                s->position = n;
            }
        }
    }
    h.data = buf;
    h.length = length;
}

void SamplePlayer::primeBuffers(SampleSlot* s) {
    if (s == nullptr) return;
    for (int i = 0; i < SAMPLE_BUFFER_COUNT; ++i) {
        os::AudioBuffer& h = s->headers[i];
        // Prepared with its full capacity; fillBuffer then sets the length really used before the
        // buffer is written.
        h.length = SAMPLE_BUFFER_BYTES;
        h.data = s->buffers[i];
        os::audioPrepare(s->device, &h);
        fillBuffer(s, i);
        os::audioWrite(s->device, &h);
    }
}

// Takes no lock: slot operations call the device while holding g_lock, so waiting for it here
// could deadlock. The flag is set before the signal so the woken thread finds the slot.
void SamplePlayer::waveOutCallback(os::AudioDevice*, os::AudioMessage message, void* instance, os::AudioBuffer*) {
    if (instance == nullptr || message != os::AudioMessage::Done) return;
    static_cast<SampleSlot*>(instance)->needsRefill.store(1);
    SampleWakeEvent* e = g_event.load();
    if (e != nullptr) e->signal();
}

int SamplePlayer::refillThread(void*) {
    while (g_quit.load() == 0) {
        SampleWakeEvent* e = g_event.load();
        if (e == nullptr) break;
        e->wait();
        if (g_quit.load() != 0) break;
        std::lock_guard<std::mutex> g(g_lock);
        for (auto& s : g_slots) {
            // A paused slot keeps its flag, so the work is picked up by the first pass after it
            // plays again.
            if (s.inUse.load() == 0 || s.paused.load() != 0 || s.needsRefill.load() == 0) continue;
            // Cleared before the buffers are looked at: a buffer completing during the pass sets
            // it again and signals, which brings another pass.
            s.needsRefill.store(0);
            if (s.position < s.size || s.loop.load() != 0) {
                for (int i = 0; i < SAMPLE_BUFFER_COUNT; ++i) {
                    os::AudioBuffer& h = s.headers[i];
                    const uint32_t f = h.flags.load();
                    if ((f & os::AUDIO_BUFFER_DONE) && !(f & os::AUDIO_BUFFER_INQUEUE)) {
                        fillBuffer(&s, i);
                        os::audioWrite(s.device, &h);
                    }
                }
            } else if (!anyQueued(&s)) {
                // Finished once its last buffer has played.
                s.paused.store(1);
            }
        }
    }
    return 0;
}

SamplePlayer::EventHandle SamplePlayer::eventHandle(EventHandle value, uint8_t set) {
    if (set == 1) g_event.store(value);
    return g_event.load();
}
void SamplePlayer::setEventHandle(EventHandle value) { g_event.store(value); }
SamplePlayer::EventHandle SamplePlayer::getEventHandle() { return g_event.load(); }

SamplePlayer::ThreadHandle SamplePlayer::threadHandle(ThreadHandle value, uint8_t set) {
    // shutdown joins and deletes whatever is stored here, so a non-null pointer must be a joinable
    // thread made with new.
    if (set == 1) g_thread.store(value);
    return g_thread.load();
}
void SamplePlayer::setThreadHandle(ThreadHandle value) { g_thread.store(value); }
SamplePlayer::ThreadHandle SamplePlayer::getThreadHandle() { return g_thread.load(); }

uint8_t SamplePlayer::initialisedFlag(uint8_t value, uint8_t set) {
    if (set == 1) g_initialised.store(value);
    return g_initialised.load();
}
void SamplePlayer::setInitialisedFlag(uint8_t value) { g_initialised.store(value); }
uint8_t SamplePlayer::getInitialisedFlag() { return g_initialised.load(); }

uint8_t SamplePlayer::quitFlag(uint8_t value, uint8_t set) {
    if (set == 1) g_quit.store(value);
    return g_quit.load();
}
// A non-zero value ends the refill thread at its next wake and, while it stays set, makes shutdown
// return without joining or freeing anything.
void SamplePlayer::setQuitFlag(uint8_t value) { g_quit.store(value); }
uint8_t SamplePlayer::getQuitFlag() { return g_quit.load(); }
