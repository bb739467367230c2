// The worker pool with real threads. Waits are bounded spins on what the
// workers report, never sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/platform/App.h"

namespace {

std::atomic<bool> g_hold[App::WORKER_SLOTS];
std::atomic<int> g_calls[App::WORKER_SLOTS];

bool heldWorker(int32_t slot) {
    g_calls[slot].fetch_add(1);
    std::this_thread::yield();
    return g_hold[slot].load();
}

bool quickWorker(int32_t) { return false; }

// The second occupant of a freed slot: held by a flag of its own, so that it
// cannot end (and free the slot again) before the test lets it.
std::atomic<bool> g_holdAgain{true};
bool heldAgainWorker(int32_t) {
    std::this_thread::yield();
    return g_holdAgain.load();
}

template <class F>
bool waitFor(F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

std::atomic<bool> g_park{true};
bool parkedWorker(int32_t) {
    std::this_thread::yield();
    return g_park.load();
}

TEST(WorkerPool, SeventeenthStartFailsAndAFreedSlotIsHandedOutAgain) {
    for (int i = 0; i < App::WORKER_SLOTS; ++i) {
        g_hold[i].store(true);
        g_calls[i].store(0);
    }
    EXPECT_EQ(App::startWorker(nullptr), -1);
    for (int i = 0; i < App::WORKER_SLOTS; ++i) ASSERT_EQ(App::startWorker(heldWorker), i);
    EXPECT_EQ(App::startWorker(heldWorker), -1);
    // Every worker runs its function with its own slot index.
    ASSERT_TRUE(waitFor([] {
        for (auto& c : g_calls)
            if (c.load() == 0) return false;
        return true;
    }));

    g_hold[5].store(false);  // only slot 5's function now returns false
    int32_t got = -1;
    ASSERT_TRUE(waitFor([&] { return (got = App::startWorker(heldAgainWorker)) != -1; }));
    EXPECT_EQ(got, 5);
    EXPECT_EQ(App::startWorker(heldWorker), -1);

    // Released, all 16 slots come back one by one.
    for (auto& h : g_hold) h.store(false);
    g_holdAgain.store(false);
    int started = 0;
    ASSERT_TRUE(waitFor([&] {
        if (App::startWorker(parkedWorker) != -1) ++started;
        return started == App::WORKER_SLOTS;
    }));
    EXPECT_EQ(App::startWorker(parkedWorker), -1);
    g_park.store(false);
}

std::atomic<int> g_foreverCalls{0};
bool foreverWorker(int32_t) {
    g_foreverCalls.fetch_add(1);
    std::this_thread::yield();
    return true;
}

TEST(WorkerPool, WorkerReturningTrueForeverStopsOnceQuitIsSet) {
    App::setQuitFlag(0);
    int32_t slot = App::startWorker(foreverWorker);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(waitFor([] { return g_foreverCalls.load() > 100; }));
    App::requestQuit();
    // Its slot is freed: the lowest free slot is handed out again. Workers
    // started meanwhile see the quit flag and free their slots at once.
    ASSERT_TRUE(waitFor([&] { return App::startWorker(quickWorker) == slot; }));
    int calls = g_foreverCalls.load();
    ASSERT_TRUE(waitFor([&] { return App::startWorker(quickWorker) == slot; }));
    EXPECT_EQ(g_foreverCalls.load(), calls);
    App::setQuitFlag(0);
}

}  // namespace
