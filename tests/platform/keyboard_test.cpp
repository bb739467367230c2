// Keyboard auto-repeat on the OS layer's manual clock, driven through the
// shared input state as the window procedure writes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/os/Clock.h"
#include "engine/os/Keys.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Keyboard.h"

namespace {

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::useManualClock(true);
        os::setManualCounter(1000000);
        os::setManualTicks(1000);
        kb.reset();
    }
    void TearDown() override { os::useManualClock(false); }

    static void press(uint16_t key) { Keyboard::setKeyState(key, 1); }
    static void release(uint16_t key) { Keyboard::setKeyState(key, 0); }
    static void wait(int64_t ms) { os::advanceManualClock(ms * 1000); }

    Keyboard kb;
};

TEST(KeyboardFirst, OnlyTheFirstKeyboardOfTheProcessClearsTheSharedState) {
    // A child process of its own, so that no Keyboard was made before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Keyboard::setKeyState('Q', 1);
            Keyboard first;
            bool cleared = Keyboard::keyDown['Q'] == 0 && Keyboard::keyChanged['Q'] == 0;
            Keyboard::setKeyState('Q', 1);
            Keyboard second;
            bool kept = Keyboard::keyDown['Q'] == 1 && Keyboard::keyChanged['Q'] == 1;
            std::exit(cleared && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(KeyboardTest, ZeroDelaysFireAtEveryPollWhileHeld) {
    press('A');
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kb.poll('A'), 1) << i;
    release('A');
    EXPECT_EQ(kb.poll('A'), 0);
    EXPECT_EQ(kb.poll('B'), 0);
}

TEST_F(KeyboardTest, HeldKeyFiresAtPressThenAfterFirstDelayThenEveryRepeatWithoutCatchUp) {
    kb.setAllDelays(500, 50);
    press(os::VK_LEFT);
    // Milliseconds after the press at which the poll runs, and its answer.
    struct Step {
        int64_t at;
        uint8_t fires;
    } steps[] = {{0, 1},   {1, 0},   {250, 0}, {499, 0}, {500, 1},
                 {510, 0}, {549, 0}, {550, 1}, {600, 1}, {780, 1},  // a late poll: the next interval starts here
                 {800, 0}, {829, 0}, {830, 1}, {880, 1}};
    int64_t now = 0;
    for (const Step& s : steps) {
        wait(s.at - now);
        now = s.at;
        EXPECT_EQ(kb.poll(os::VK_LEFT), s.fires) << "at " << s.at << " ms";
    }
    release(os::VK_LEFT);
    wait(100);
    EXPECT_EQ(kb.poll(os::VK_LEFT), 0);
}

TEST_F(KeyboardTest, TapBetweenPollsIsLostAndRepressBetweenPollsFiresAtOnce) {
    kb.setAllDelays(500, 50);
    press('T');
    release('T');
    EXPECT_EQ(kb.poll('T'), 0);  // the tap is not reported
    press('R');
    EXPECT_EQ(kb.poll('R'), 1);
    wait(10);
    EXPECT_EQ(kb.poll('R'), 0);
    release('R');
    press('R');
    wait(10);
    EXPECT_EQ(kb.poll('R'), 1);  // well within the first delay
}

TEST_F(KeyboardTest, TwoKeyboardsShareTheChangedFlags) {
    Keyboard other;
    kb.setAllDelays(500, 50);
    other.setAllDelays(500, 50);
    press('S');
    EXPECT_EQ(kb.poll('S'), 1);     // consumes the change
    EXPECT_EQ(other.poll('S'), 1);  // its own state was idle
    wait(100);
    release('S');
    press('S');
    EXPECT_EQ(kb.poll('S'), 1);     // sees the new press at once
    EXPECT_EQ(other.poll('S'), 0);  // the change was consumed: still waits
    release('S');
    wait(400);
    EXPECT_EQ(kb.poll('S'), 0);
    // Learns of the release only when its next firing reads the key up.
    EXPECT_EQ(other.poll('S'), 0);
    press('S');
    EXPECT_EQ(other.poll('S'), 1);
}

TEST_F(KeyboardTest, ReleaseAllInputReleasesHeldKeysUntilANewKeyDown) {
    press('H');
    press(os::VK_SPACE);
    Mouse::setButtonState(1, 1);
    EXPECT_EQ(kb.poll('H'), 1);
    releaseAllInput();
    EXPECT_EQ(Keyboard::keyDown['H'], 0);
    EXPECT_EQ(Keyboard::keyChanged[os::VK_SPACE], 1);
    EXPECT_EQ(Keyboard::keyChanged['Z'], 0);  // was not held
    EXPECT_EQ(Mouse::buttonDown[1], 0);
    EXPECT_EQ(Mouse::buttonChanged[1], 1);
    EXPECT_EQ(kb.poll('H'), 0);
    EXPECT_EQ(kb.poll('H'), 0);
    press('H');
    EXPECT_EQ(kb.poll('H'), 1);
}

TEST_F(KeyboardTest, DelaySettersTouchExactlyTheKeysTheyName) {
    kb.setDelays('A', 300, 30);
    kb.setDelays(256, 1000, 1000);  // ignored
    kb.setDelays('C', 70);
    press('A');
    press('B');
    press('C');
    for (uint16_t k : {'A', 'B', 'C'}) EXPECT_EQ(kb.poll(k), 1);
    wait(69);
    EXPECT_EQ(kb.poll('A'), 0);
    EXPECT_EQ(kb.poll('B'), 1);  // still 0 delays
    EXPECT_EQ(kb.poll('C'), 0);
    wait(1);
    EXPECT_EQ(kb.poll('C'), 1);
    wait(69);
    EXPECT_EQ(kb.poll('C'), 0);
    wait(161);  // 300 after A fired
    EXPECT_EQ(kb.poll('A'), 1);
    wait(30);
    EXPECT_EQ(kb.poll('A'), 1);
    EXPECT_EQ(kb.poll(256), 0);
    EXPECT_EQ(kb.poll(0xFFFF), 0);
}

TEST_F(KeyboardTest, SetAllDelaysWithOneValueAndResetKeepsDelays) {
    kb.setAllDelays(200);
    press('K');
    EXPECT_EQ(kb.poll('K'), 1);
    wait(199);
    EXPECT_EQ(kb.poll('K'), 0);
    kb.reset();  // key released, changed cleared, delays kept
    EXPECT_EQ(Keyboard::keyDown['K'], 0);
    EXPECT_EQ(Keyboard::keyChanged['K'], 0);
    EXPECT_EQ(kb.poll('K'), 0);
    press('K');
    EXPECT_EQ(kb.poll('K'), 1);
    wait(199);
    EXPECT_EQ(kb.poll('K'), 0);
    wait(1);
    EXPECT_EQ(kb.poll('K'), 1);
}

TEST_F(KeyboardTest, SetKeyStateMarksOnlyRealChangesAndIgnoresKeysAbove255) {
    Keyboard::setKeyState(300, 1);
    Keyboard::setKeyState('M', 0);
    EXPECT_EQ(Keyboard::keyChanged['M'], 0);
    Keyboard::setKeyState('M', 2);  // any byte is stored; only 1 is "held"
    EXPECT_EQ(Keyboard::keyChanged['M'], 1);
    EXPECT_EQ(kb.poll('M'), 2);  // fires, returns the byte, goes idle
    EXPECT_EQ(kb.poll('M'), 2);
}

TEST_F(KeyboardTest, SingletonStaticCalls) {
    Keyboard::setKeyDelays('P', 500, 50);
    press('P');
    EXPECT_TRUE(Keyboard::isKeyPressed('P'));
    EXPECT_FALSE(Keyboard::isKeyPressed('P'));
    wait(500);
    EXPECT_TRUE(Keyboard::isKeyPressed('P'));
    EXPECT_FALSE(Keyboard::isKeyPressed(256));
    EXPECT_EQ(Keyboard::instance(), Keyboard::instance());
}

}  // namespace
