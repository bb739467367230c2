/*
 * Steps the manual clock to show that 1000 counts make one tick, then reads the real counter.
 */
#include <gtest/gtest.h>

#include "engine/os/Clock.h"

TEST(ManualClock, CounterAndTicksMoveTogetherAndApart) {
    os::useManualClock(true);
    os::setManualCounter(1000);
    os::setManualTicks(7);
    EXPECT_EQ(os::counterNow(), 1000);
    EXPECT_EQ(os::tickCount(), 7u);
    // 1500 counts are one tick with 500 left over, so ticks go from 7 to 8.
    os::advanceManualClock(1500);
    EXPECT_EQ(os::counterNow(), 2500);
    EXPECT_EQ(os::tickCount(), 8u);
    os::advanceManualClock(500);
    EXPECT_EQ(os::tickCount(), 9u);  // the remainder carries over
    os::sleepMillis(10);
    EXPECT_EQ(os::counterNow(), 13000);
    os::useManualClock(false);
    int64_t a = os::counterNow();
    EXPECT_GE(os::counterNow(), a);
    EXPECT_EQ(os::counterFrequency(), 1000000);
}
