/*
 * Starts a thread through the engine's wrapper and waits, with a deadline, for its function to
 * publish the argument's value in a shared atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/os/Thread.h"

namespace {

std::atomic<int> g_seen{0};

unsigned record(void* arg) {
    g_seen.store(*static_cast<int*>(arg));
    return 0;
}

TEST(Thread, RunsTheFunctionWithItsArgumentOnAnotherThread) {
    // Static, so a thread that outlives a timed-out test still reads live storage.
    static int value = 42;
    EXPECT_FALSE(os::startThread(nullptr, &value));
    ASSERT_TRUE(os::startThread(record, &value));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_seen.load() != 42 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(g_seen.load(), 42);
}

}  // namespace
