// The real device's thread, under SDL's dummy driver, mixes devices of other
// rates and of the output's own, through queues that run dry, pauses and
// resets, without allocating memory. Allocations are counted by wrapping the
// C library's allocator; the sanitizer builds bring allocators of their own,
// so there the test is skipped.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "engine/os/AudioOutput.h"
#include "engine/os/AudioTestDevice.h"
#include "tests/audio/AudioTestUtil.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, Clang through __has_feature. That test sits in a
// nested #if because a preprocessor without __has_feature could not parse the call in the same
// condition.
#define QUILL_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILL_OWN_ALLOCATOR 1
#endif
#endif

namespace {

// The wrappers run from process start, long before the test, so counting starts switched off and
// g_main must be set before it is switched on.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
pthread_t g_main;

// Runs inside every wrapped allocation, so it must not allocate itself. Calls from the test's own
// thread are left out, as the test may allocate while it writes.
[[maybe_unused]] void counted() {
    if (g_counting.load(std::memory_order_relaxed) && !pthread_equal(pthread_self(), g_main)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

#ifndef QUILL_OWN_ALLOCATOR
extern "C" {
// The C library's own entry points. The wrappers forward to these because calling malloc by name
// would come straight back to them.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    counted();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    counted();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    counted();
    return __libc_memalign(align, n);
}
// Unlike the others, this one reports failure through its return value and hands the block back
// through p.
int posix_memalign(void** p, size_t align, size_t n) {
    counted();
    *p = __libc_memalign(align, n);
    return *p != nullptr ? 0 : 12;  // ENOMEM
}
}
#endif

namespace {

using audiotest::Buf;

TEST(MixingThread, NeverAllocates) {
#ifdef QUILL_OWN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator cannot be wrapped";
#else
    g_main = pthread_self();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(os::audioIsTestDevice());
    struct Kind {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    } kinds[] = {{2, 22050, 16}, {1, 11025, 16}, {2, 48000, 16}, {1, 8000, 8},  {2, 16000, 8},
                 {2, 96000, 16}, {4, 32000, 16}, {2, 44100, 16}, {1, 44101, 16}};
    struct Voice {
        os::AudioDevice* device = nullptr;
        // The device keeps a pointer to each header, so every Buf has its own heap block and its
        // address survives the vector growing and the Voice being moved.
        std::vector<std::unique_ptr<Buf> > bufs;
    };
    std::vector<Voice> voices;
    for (const Kind& k : kinds) {
        Voice v;
        v.device = os::audioOpen(audiotest::pcmFormat(k.channels, k.rate, k.bits), nullptr, nullptr);
        ASSERT_NE(v.device, nullptr);
        for (size_t frames : {700u, 1500u, 4000u}) {
            auto samples = audiotest::ramp(frames * k.channels);
            std::vector<uint8_t> bytes = audiotest::pcm16(samples);
            // An 8-bit sample takes one byte, so half of the 16-bit bytes already make up the
            // wanted frames. Their values do not matter here.
            if (k.bits == 8) bytes.resize(frames * k.channels);
            v.bufs.push_back(std::make_unique<Buf>(bytes));
            ASSERT_TRUE(os::audioPrepare(v.device, &v.bufs.back()->header));
        }
        voices.push_back(std::move(v));
    }
    // The thread runs before anything is queued.
    const uint64_t start = os::audioTestFrames();
    // Waiting for the frame count to move keeps the thread's start-up out of the count.
    ASSERT_TRUE(os::audioTestWaitUntil([&] { return os::audioTestFrames() > start; }));

    g_counting = true;
    long written = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        for (size_t i = 0; i < voices.size(); ++i) {
            Voice& v = voices[i];
            // Every voice's queue now and then runs dry.
            if ((round + static_cast<int>(i)) % 7 == 0) continue;
            for (auto& b : v.bufs) {
                // A buffer still in the queue would be refused, so just the returned ones are
                // written again.
                if (!(b->header.flags.load() & os::AUDIO_BUFFER_INQUEUE) && os::audioWrite(v.device, &b->header)) {
                    ++written;
                }
            }
            // Voice i pauses in one round and restarts in the next, unless the skip above drops
            // that round. Voice 0 pauses in round 55, skips 56 because it is a multiple of 7, and
            // so stays paused until 67.
            if (round % 11 == static_cast<int>(i)) os::audioPause(v.device);
            if (round % 11 == static_cast<int>(i) + 1) os::audioRestart(v.device);
            // A reset in mid-play returns the queued buffers at once, so they can be written again
            // in a later round.
            if (round % 29 == static_cast<int>(i)) os::audioReset(v.device);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // Switched off before closing, so tearing the devices down is not counted.
    g_counting = false;
    const uint64_t mixed = os::audioTestFrames() - start;
    for (Voice& v : voices) os::audioClose(v.device);
    os::audioShutdown();

    // This check and the next keep the last one from passing on an idle device: half a second of
    // output is asked of a run of 1.5 seconds.
    EXPECT_GT(mixed, 44100u / 2) << "the device's thread hardly ran";
    EXPECT_GT(written, 100);
    EXPECT_EQ(g_allocations.load(), 0) << "allocations outside the test's thread while it wrote";
#endif
}

}  // namespace
