// Keyframe tracks played on the OS layer's manual clock.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/core/AnimTrack.h"
#include "engine/os/Clock.h"

namespace {

// Plays keyframe tracks on a manual clock and compares the interpolated values with hand-worked
// ones. Tests add keys, call play, move the clock and call update, which is when the track catches
// up with the time passed. A key's duration is the time taken to reach it from the key before, so
// the usual three keys last 2000 ms. Unless the clock is advanced no time passes, which makes the
// results exact and repeatable.
AnimKey key(uint32_t duration, float a, float b = 0, float c = 0, float d = 0, float e = 0, float f = 0) {
    return AnimKey{duration, {a, b, c, d, e, f}};
}

class AnimTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Manual mode comes first, then fixed non-zero start values, so each test begins at the
        // same time. TearDown gives the real clock back to other tests.
        os::useManualClock(true);
        os::setManualCounter(1000000);
        os::setManualTicks(1000);
    }
    void TearDown() override { os::useManualClock(false); }

    // (0 ms; 0), (1000 ms; 10, 0), (1000 ms; 10, 20)
    static void addThreeKeys(AnimTrack& t) {
        t.addKey(key(0, 0));
        t.addKey(key(1000, 10));
        t.addKey(key(1000, 10, 20));
    }
    // The manual clock counts in microseconds.
    static void advanceMs(int64_t ms) { os::advanceManualClock(ms * 1000); }

    static void expectValues(const AnimKey& k, float v0, float v1, float v2 = 0, float v3 = 0, float v4 = 0,
                             float v5 = 0) {
        // Values left out are expected to be 0, so all six are compared every time.
        const float want[6] = {v0, v1, v2, v3, v4, v5};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(want[i], k.values[i], 1e-5f) << "value " << i + 1;
    }
};

TEST_F(AnimTrackTest, PlayedOnce) {
    // At 1500 ms the track is halfway from (10, 0) to (10, 20), giving (10, 10). From 2000 ms on
    // it has ended and holds the last key.
    const struct {
        int64_t atMs;
        float v0, v1;
        uint8_t playing;
    } steps[] = {{0, 0, 0, 1},      {500, 5, 0, 1},    {1000, 10, 0, 1},
                 {1500, 10, 10, 1}, {2500, 10, 20, 0}, {4000, 10, 20, 0}};
    AnimTrack t;
    addThreeKeys(t);
    t.play();
    int64_t now = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.atMs);
        // The table holds times since play, so the clock moves by the difference from the previous
        // row.
        advanceMs(s.atMs - now);
        now = s.atMs;
        t.update();
        expectValues(t.getCurrent(), s.v0, s.v1);
        EXPECT_EQ(s.playing, t.isPlaying());
    }
    EXPECT_EQ(1000u, t.getCurrent().duration);  // stopped on the last key, duration included
}

TEST_F(AnimTrackTest, OneLongUpdatePassesSeveralKeys) {
    AnimTrack t;
    addThreeKeys(t);
    t.play();
    advanceMs(1500);
    t.update();
    expectValues(t.getCurrent(), 10, 10);
    AnimTrack u;
    addThreeKeys(u);
    u.play();
    advanceMs(2500);
    u.update();
    EXPECT_EQ(0, u.isPlaying());
    expectValues(u.getCurrent(), 10, 20);
}

TEST_F(AnimTrackTest, Looped) {
    AnimTrack t;
    addThreeKeys(t);
    t.setLoop(1);
    t.play();
    // 2300 ms is one cycle of 2000 and 300 more, so the first value is 300/1000 of the way to 10,
    // which is 3.
    advanceMs(2300);
    t.update();
    expectValues(t.getCurrent(), 3, 0);
    EXPECT_EQ(1, t.isPlaying());
    advanceMs(1200);  // 1500 into the second cycle
    t.update();
    expectValues(t.getCurrent(), 10, 10);

    // Updated along the way, the loop carries the same remainder.
    AnimTrack s;
    addThreeKeys(s);
    s.setLoop(1);
    s.play();
    // The steps also add up to 2300 ms, but the end is crossed in the last one, from 1500.
    for (int ms : {500, 1000, 800}) {
        advanceMs(ms);
        s.update();
    }
    expectValues(s.getCurrent(), 3, 0);

    // 4500 ms without update: wraps once, passes the end again and stops.
    AnimTrack w;
    addThreeKeys(w);
    w.setLoop(1);
    w.play();
    // After one wrap 2500 ms remain, again more than the 2000 of a cycle. One update wraps no more
    // than once, so it stops.
    advanceMs(4500);
    w.update();
    EXPECT_EQ(0, w.isPlaying());
    expectValues(w.getCurrent(), 10, 20);
}

TEST_F(AnimTrackTest, LoopFlagMustBeExactlyOne) {
    AnimTrack member;
    addThreeKeys(member);
    // The member stores 2 unchanged and update loops only on exactly 1, so this track stops at its
    // end.
    member.setLoop(2);
    EXPECT_EQ(2, member.getLoop());
    member.play();
    advanceMs(2300);
    member.update();
    EXPECT_EQ(0, member.isPlaying());
    expectValues(member.getCurrent(), 10, 20);

    AnimTrack twin;
    addThreeKeys(twin);
    // The static form turns any non-zero value into 1, so the same 2 does loop here.
    AnimTrack::setLoopOf(&twin, 2);
    EXPECT_EQ(1, twin.getLoop());
    twin.play();
    advanceMs(2300);
    twin.update();
    EXPECT_EQ(1, twin.isPlaying());
    expectValues(twin.getCurrent(), 3, 0);
    AnimTrack::setLoopOf(&twin, 0);
    EXPECT_EQ(0, twin.getLoop());
}

TEST_F(AnimTrackTest, FewerThanTwoKeys) {
    AnimTrack one;
    one.addKey(key(40, 1, 2, 3, 4, 5, 6));
    one.play();
    // A single key has nothing to blend with: the first update copies it whole and stops, without
    // waiting its 40 ms.
    one.update();
    EXPECT_EQ(0, one.isPlaying());
    expectValues(one.getCurrent(), 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(40u, one.getCurrent().duration);

    AnimTrack none;
    none.play();
    // play sets the flag even with no keys; the next update clears it.
    EXPECT_EQ(1, none.isPlaying());
    none.update();
    EXPECT_EQ(0, none.isPlaying());
    expectValues(none.getCurrent(), 0, 0);
    EXPECT_EQ(0u, none.getCurrent().duration);
}

TEST_F(AnimTrackTest, PauseHoldsThePlace) {
    AnimTrack t;
    addThreeKeys(t);
    t.play();
    advanceMs(500);
    t.update();
    t.pause();
    EXPECT_EQ(0, t.isPlaying());
    advanceMs(3000);
    t.update();  // not playing: nothing
    expectValues(t.getCurrent(), 5, 0);
    t.resume();
    // The 3000 ms spent paused do not count: 500 + 250 is 750 ms, which gives 7.5.
    advanceMs(250);
    t.update();
    expectValues(t.getCurrent(), 7.5f, 0);
    // Past the first key, pause and resume keep the key index.
    advanceMs(750);
    t.update();
    expectValues(t.getCurrent(), 10, 10);
    t.pause();
    advanceMs(10000);
    t.resume();
    // The track stood at 1500 ms before the pause, so it is now at 1750, three quarters of the way
    // from 0 to 20.
    advanceMs(250);
    t.update();
    expectValues(t.getCurrent(), 10, 15);
    EXPECT_EQ(1, t.isPlaying());
}

TEST_F(AnimTrackTest, StopRewindsAndKeepsTheValue) {
    AnimTrack t;
    addThreeKeys(t);
    t.play();
    advanceMs(1500);
    t.update();
    t.stop();
    EXPECT_EQ(0, t.isPlaying());
    expectValues(t.getCurrent(), 10, 10);
    // Time between stop and play is ignored. The track starts over from the first key, and 200 ms
    // give 2.
    advanceMs(100);
    t.play();
    advanceMs(200);
    t.update();
    expectValues(t.getCurrent(), 2, 0);
}

TEST_F(AnimTrackTest, ZeroDurationKeysAreReachedAtOnce) {
    AnimTrack t;
    t.addKey(key(0, 0));
    t.addKey(key(0, 5));
    t.addKey(key(1000, 15));
    t.play();
    // No time has passed, yet the second key is already reached. The next 100 ms run from its 5
    // towards 15, giving 6.
    t.update();
    expectValues(t.getCurrent(), 5, 0);
    advanceMs(100);
    t.update();
    expectValues(t.getCurrent(), 6, 0);

    AnimTrack flat;  // every duration 0, looping: wraps once and stops
    flat.addKey(key(0, 1));
    flat.addKey(key(0, 2));
    flat.setLoop(1);
    flat.play();
    // Each cycle takes no time, so without the limit of one wrap this update would never finish.
    flat.update();
    EXPECT_EQ(0, flat.isPlaying());
    expectValues(flat.getCurrent(), 2, 0);
}

TEST_F(AnimTrackTest, NeverPlayedChangesNothing) {
    AnimTrack t;
    addThreeKeys(t);
    advanceMs(700);
    // A running track would show 7 here.
    t.update();
    EXPECT_EQ(0, t.isPlaying());
    expectValues(t.getCurrent(), 0, 0);
}

TEST_F(AnimTrackTest, KeysAndTheSharedZeroKey) {
    // An index past the end returns a zero key shared by later lookups, so a write through the
    // reference would spoil it for them all.
    static_assert(std::is_const<std::remove_reference_t<decltype(std::declval<AnimTrack&>().getKey(0))>>::value,
                  "the zero key is handed out read-only");
    AnimTrack t;
    addThreeKeys(t);
    EXPECT_EQ(3u, t.getKeyCount());
    EXPECT_EQ(20.0f, t.getKey(2).values[1]);
    const AnimKey& missing = t.getKey(3);
    EXPECT_EQ(0u, missing.duration);
    for (float v : missing.values) EXPECT_EQ(0.0f, v);

    // Adding a copy of one of its own keys while the storage grows.
    for (int i = 0; i < 40; ++i) t.addKey(t.getKey(2));
    EXPECT_EQ(43u, t.getKeyCount());
    EXPECT_EQ(20.0f, t.getKey(42).values[1]);

    t.setLoop(1);
    t.play();
    advanceMs(500);
    t.update();
    t.clearKeys();  // current zero, flags kept
    EXPECT_EQ(0u, t.getKeyCount());
    expectValues(t.getCurrent(), 0, 0);
    EXPECT_EQ(1, t.getLoop());
    EXPECT_EQ(1, t.isPlaying());

    t.addKey(key(0, 1));
    // Unlike clearKeys, reset also clears the loop and playing flags.
    t.reset();
    EXPECT_EQ(0u, t.getKeyCount());
    EXPECT_EQ(0, t.getLoop());
    EXPECT_EQ(0, t.isPlaying());
}

TEST_F(AnimTrackTest, NullSafeForms) {
    AnimTrack::setLoopOf(nullptr, 1);
    AnimTrack::clearKeysOf(nullptr);
    AnimTrack::stopOf(nullptr);
    AnimTrack::pauseOf(nullptr);
    AnimTrack::resumeOf(nullptr);
    AnimTrack::addKeyOf(nullptr, 10, 1, 2, 3, 4, 5, 6);
    AnimTrack::destroy(nullptr);

    AnimTrack* t = AnimTrack::create();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, t->isPlaying());
    AnimTrack::addKeyOf(t, 0, 0, 0, 0, 0, 0, 0);
    AnimTrack::addKeyOf(t, 1000, 10, 20, 30, 40, 50, 60);
    EXPECT_EQ(1000u, t->getKey(1).duration);
    EXPECT_EQ(60.0f, t->getKey(1).values[5]);
    t->play();
    advanceMs(100);
    t->update();
    AnimTrack::pauseOf(t);
    EXPECT_EQ(0, t->isPlaying());
    advanceMs(5000);
    AnimTrack::resumeOf(t);
    advanceMs(100);
    t->update();
    // 100 ms before the pause and 100 after make 200 of 1000, so each value is a fifth of its
    // key's. The paused 5000 ms do not count.
    expectValues(t->getCurrent(), 2, 4, 6, 8, 10, 12);
    AnimTrack::stopOf(t);
    EXPECT_EQ(0, t->isPlaying());
    AnimTrack::clearKeysOf(t);
    EXPECT_EQ(0u, t->getKeyCount());
    AnimTrack::destroy(t);
}

}  // namespace
