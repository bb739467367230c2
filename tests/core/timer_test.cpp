// Timer on the OS layer's manual clock: the counter (microseconds) and the
// tick count (milliseconds) are moved by hand, together or apart.
#include <gtest/gtest.h>

#include "engine/core/Timer.h"
#include "engine/os/Clock.h"

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::useManualClock(true);
        os::setManualCounter(5000000);
        os::setManualTicks(5000);
    }
    void TearDown() override { os::useManualClock(false); }

    // Moves the counter and the tick count by different amounts.
    static void advanceApart(int64_t counterUs, int64_t tickMs) {
        os::setManualCounter(os::counterNow() + counterUs);
        os::setManualTicks(os::tickCount() + static_cast<uint32_t>(tickMs));
    }
};

TEST_F(TimerTest, StartsAtZero) {
    Timer t;
    EXPECT_EQ(0u, t.getElapsedUs());
    EXPECT_EQ(0u, t.getElapsedMs());
    EXPECT_EQ(0, t.isPaused());
    t.reset(5000);
    EXPECT_EQ(5u, t.getElapsedMs());
}

TEST_F(TimerTest, MillisecondsRoundHalvesUp) {
    const struct {
        int64_t us;
        uint32_t ms;
    } cases[] = {{0, 0}, {499, 0}, {500, 1}, {1499, 1}, {1500, 2}, {2500, 3}, {999499, 999}, {999500, 1000}};
    for (const auto& c : cases) {
        Timer t;
        os::advanceManualClock(c.us);
        EXPECT_EQ(c.ms, t.getElapsedMs()) << c.us << " us";
    }
}

TEST_F(TimerTest, ReadingFoldsTheSegment) {
    Timer t;
    os::advanceManualClock(300);
    const uint32_t first = t.getElapsedUs();
    const uint32_t second = t.getElapsedUs();
    EXPECT_EQ(300u, first);
    EXPECT_EQ(first, second);
    os::advanceManualClock(200);
    EXPECT_EQ(500u, t.getElapsedUs());
    // Many short readings lose nothing.
    for (int i = 0; i < 1000; ++i) {
        os::advanceManualClock(7);
        t.getElapsedUs();
    }
    EXPECT_EQ(7500u, t.getElapsedUs());
}

TEST_F(TimerTest, PauseAndResume) {
    Timer t;
    os::advanceManualClock(1000);
    t.pause();
    EXPECT_EQ(1, t.isPaused());
    os::advanceManualClock(1000000);  // a second while paused
    EXPECT_EQ(1000u, t.getElapsedUs());
    t.pause();  // no change
    os::advanceManualClock(5000);
    EXPECT_EQ(1000u, t.getElapsedUs());
    t.resume();
    EXPECT_EQ(0, t.isPaused());
    os::advanceManualClock(250);
    EXPECT_EQ(1250u, t.getElapsedUs());
    // Resume on a running Timer keeps its segment.
    os::advanceManualClock(100);
    t.resume();
    os::advanceManualClock(100);
    EXPECT_EQ(1450u, t.getElapsedUs());
}

TEST_F(TimerTest, ResetAndRestartKeepThePausedState) {
    Timer t;
    os::advanceManualClock(4000);
    t.pause();
    t.restart();
    EXPECT_EQ(1, t.isPaused());
    os::advanceManualClock(9000);
    EXPECT_EQ(0u, t.getElapsedUs());
    t.reset(2500);
    EXPECT_EQ(2500u, t.getElapsedUs());
    t.resume();
    os::advanceManualClock(10);
    EXPECT_EQ(2510u, t.getElapsedUs());

    Timer running;
    os::advanceManualClock(700);
    running.reset(100);  // starts a new segment, keeps running
    os::advanceManualClock(50);
    EXPECT_EQ(150u, running.getElapsedUs());
    running.restart();
    EXPECT_EQ(0u, running.getElapsedUs());
}

TEST_F(TimerTest, LeapAgainstTheTickCount) {
    const struct {
        int64_t counterUs;
        int64_t tickMs;
        uint32_t expectedUs;
    } cases[] = {
        {1350000, 1000, 1000000},  // counter jumped 350 ms ahead: the tick count's measure
        {1100000, 1000, 1100000},  // exactly 100 ms apart: unchanged
        {1100999, 1000, 1100999},  // still 100 whole milliseconds
        {1101000, 1000, 1000000},  // 101: corrected
        {900000, 1000, 900000},    // 100 behind: unchanged
        {899000, 1000, 1000000},   // 101 behind: the segment is lengthened
        {500000, 1000, 1000000},  {1000000, 650, 650000},
    };
    for (const auto& c : cases) {
        Timer t;
        advanceApart(c.counterUs, c.tickMs);
        EXPECT_EQ(c.expectedUs, t.getElapsedUs()) << c.counterUs << " us against " << c.tickMs << " ms";
        // The next segment starts in agreement again.
        os::advanceManualClock(100000);
        EXPECT_EQ(c.expectedUs + 100000u, t.getElapsedUs());
    }
}

TEST_F(TimerTest, TickCountWrapAndStepBack) {
    os::setManualTicks(0xFFFFFF00u);
    Timer t;
    os::advanceManualClock(1000000);  // the tick count wraps past 0
    EXPECT_EQ(1000000u, t.getElapsedUs());

    // A tick count that steps back: the correction never exceeds the segment.
    Timer back;
    advanceApart(10000, -990);
    EXPECT_EQ(0u, back.getElapsedUs());
}

TEST_F(TimerTest, AccumulatedTimeWrapsAt32Bits) {
    Timer t;
    t.reset(4294967000u);
    os::advanceManualClock(1000);
    EXPECT_EQ(704u, t.getElapsedUs());
    os::advanceManualClock(500);
    EXPECT_EQ(1u, t.getElapsedMs());
}

TEST_F(TimerTest, CopiesAreIndependent) {
    Timer a;
    os::advanceManualClock(300);
    Timer b = a;
    b.pause();
    os::advanceManualClock(300);
    EXPECT_EQ(600u, a.getElapsedUs());
    EXPECT_EQ(300u, b.getElapsedUs());
}

TEST_F(TimerTest, GlobalClock) {
    globalClockRestart();
    os::advanceManualClock(2000);
    EXPECT_EQ(2u, globalClockMs());
    globalClockPause();
    EXPECT_EQ(1, globalClock().isPaused());
    os::advanceManualClock(50000);
    EXPECT_EQ(2u, globalClockMs());
    globalClockResume();
    os::advanceManualClock(3000);
    EXPECT_EQ(5u, globalClockMs());
    EXPECT_EQ(&globalClock(), &globalClock());
}

}  // namespace
