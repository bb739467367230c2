// The window procedure fed engine messages directly (no window needed).
#include <gtest/gtest.h>

#include "engine/os/Keys.h"
#include "engine/os/WindowMessage.h"
#include "engine/platform/App.h"
#include "engine/platform/InputState.h"
#include "engine/platform/WindowProc.h"

namespace {

// Sends messages straight to windowProc with a null window and reads the result from the static
// state of Keyboard, Mouse and App. That state outlives a test, so SetUp clears it and removes the
// activation callback first. Inside a test, the changed flags are reset by hand before a send, so
// that a flag found set comes from that message.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 256; ++k) Keyboard::keyDown[k] = Keyboard::keyChanged[k] = 0;
        for (int b = 0; b < 3; ++b) Mouse::buttonDown[b] = Mouse::buttonChanged[b] = 0;
        Mouse::resetWheel();
        App::setQuitFlag(0);
        App::setInactive(0);
        App::setActivationCallback(nullptr);
    }
    static intptr_t send(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) { return windowProc(nullptr, msg, w, l); }
    // Puts the delta in the high word. Going through uint16_t stops the sign from spreading above
    // it: -120 becomes 0xFF88, then 0xFF880000.
    static uintptr_t wheelParam(int16_t delta) { return static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16; }
};

TEST_F(WindowProcTest, KeyDownUpAndChangedRules) {
    struct Case {
        uint32_t msg;
        uintptr_t key;
        uint8_t down;
    } cases[] = {{os::MSG_KEYDOWN, 'A', 1},
                 {os::MSG_KEYUP, 'A', 0},
                 {os::MSG_SYSKEYDOWN, os::VK_MENU, 1},
                 {os::MSG_SYSKEYUP, os::VK_MENU, 0},
                 {os::MSG_SYSKEYDOWN, os::VK_F10, 1},
                 {os::MSG_SYSKEYUP, os::VK_F10, 0},
                 {os::MSG_KEYDOWN, 255, 1},
                 {os::MSG_KEYUP, 0, 0}};
    for (const Case& c : cases) {
        Keyboard::keyChanged[c.key] = 0;
        // Read before the send, because the changed flag is expected only when the state flips.
        // The last case releases key 0, which is already up, so its flag must stay 0.
        uint8_t before = Keyboard::keyDown[c.key];
        send(c.msg, c.key);
        EXPECT_EQ(Keyboard::keyDown[c.key], c.down) << c.msg << " " << c.key;
        EXPECT_EQ(Keyboard::keyChanged[c.key], before != c.down ? 1 : 0) << c.msg << " " << c.key;
    }
}

TEST_F(WindowProcTest, RepeatedKeyDownDoesNotSetChangedAgain) {
    send(os::MSG_KEYDOWN, os::VK_LEFT);
    EXPECT_EQ(Keyboard::keyChanged[os::VK_LEFT], 1);
    Keyboard::keyChanged[os::VK_LEFT] = 0;  // a poll consumed it
    // Bit 30 is the Win32 mark for a key that was already down, as in auto-repeat.
    send(os::MSG_KEYDOWN, os::VK_LEFT, 1 << 30);
    EXPECT_EQ(Keyboard::keyDown[os::VK_LEFT], 1);
    EXPECT_EQ(Keyboard::keyChanged[os::VK_LEFT], 0);
}

TEST_F(WindowProcTest, CodesAbove255AreIgnored) {
    send(os::MSG_KEYDOWN, 256);
    // The low word is 'A', so a code cut to 8 or 16 bits would press that key. In the same way,
    // 256 cut to a byte would press key 0.
    send(os::MSG_KEYDOWN, 0x10000 + 'A');
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(Keyboard::keyDown[k], 0) << k;
        ASSERT_EQ(Keyboard::keyChanged[k], 0) << k;
    }
}

TEST_F(WindowProcTest, MouseButtons) {
    struct Case {
        uint32_t msg;
        int index;
        uint8_t down;
    } cases[] = {{os::MSG_LBUTTONDOWN, 0, 1}, {os::MSG_RBUTTONDOWN, 1, 1}, {os::MSG_MBUTTONDOWN, 2, 1},
                 {os::MSG_LBUTTONUP, 0, 0},   {os::MSG_RBUTTONUP, 1, 0},   {os::MSG_MBUTTONUP, 2, 0}};
    // The order matters: all three buttons go down before they are released, so each of the six
    // messages is a real change.
    for (const Case& c : cases) {
        Mouse::buttonChanged[c.index] = 0;
        send(c.msg);
        EXPECT_EQ(Mouse::buttonDown[c.index], c.down) << c.msg;
        EXPECT_EQ(Mouse::buttonChanged[c.index], 1) << c.msg;
    }
}

TEST_F(WindowProcTest, WheelCountsWholeNotchesTruncatedTowardZero) {
    struct Case {
        int16_t delta;
        int32_t total;
    } cases[] = {{240, 2}, {-120, 1}, {60, 1}, {-60, 1}, {-360, -2}, {119, -2}};
    // The total runs on from case to case, and each delta is divided by itself: 2, then -1, 0, 0,
    // -3 and 0 give -2. Carrying the remainders over would end at -121 / 120 = -1 instead.
    for (const Case& c : cases) {
        send(os::MSG_MOUSEWHEEL, wheelParam(c.delta));
        EXPECT_EQ(Mouse::getWheel(), c.total) << c.delta;
    }
    Mouse::wheel = 32767;
    send(os::MSG_MOUSEWHEEL, wheelParam(120));
    EXPECT_EQ(Mouse::getWheel(), -32768);  // kept in 16 bits
}

TEST_F(WindowProcTest, DeactivationReleasesHeldKeysAndButtons) {
    int32_t seen = -1;
    static int32_t* s_seen;
    // The lambda captures nothing and reaches the local through this static pointer. The next
    // SetUp removes the callback before any message could write through it to a variable that is
    // gone.
    s_seen = &seen;
    App::setActivationCallback([](int32_t inactive) { *s_seen = inactive; });
    send(os::MSG_KEYDOWN, 'Z');
    send(os::MSG_LBUTTONDOWN);
    // Clears the flags set by the two presses, so the 1s checked below can only come from the
    // deactivation.
    Keyboard::keyChanged['Z'] = 0;
    Mouse::buttonChanged[0] = 0;
    send(os::MSG_ACTIVATE, os::ACTIVATE_INACTIVE);
    EXPECT_EQ(App::isInactive(), 1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Keyboard::keyDown['Z'], 0);
    EXPECT_EQ(Keyboard::keyChanged['Z'], 1);
    EXPECT_EQ(Keyboard::keyChanged['Y'], 0);  // a key that was up stays unchanged
    EXPECT_EQ(Mouse::buttonDown[0], 0);
    EXPECT_EQ(Mouse::buttonChanged[0], 1);
    send(os::MSG_ACTIVATE, os::ACTIVATE_ACTIVE | (1u << 16));  // only the low word counts
    EXPECT_EQ(App::isInactive(), 0);
    EXPECT_EQ(seen, 0);
}

TEST_F(WindowProcTest, CloseQuitAndDestroySetTheQuitFlag) {
    for (uint32_t msg : {os::MSG_CLOSE, os::MSG_QUIT, os::MSG_DESTROY}) {
        // Reset on each pass, so every message has to set the flag itself.
        App::setQuitFlag(0);
        EXPECT_EQ(send(msg), 0);
        EXPECT_EQ(App::isQuitRequested(), 1) << msg;
    }
}

TEST_F(WindowProcTest, ScreenSaverAndMonitorPowerCommandsAreSwallowed) {
    EXPECT_EQ(send(os::MSG_SYSCOMMAND, os::SC_SCREENSAVE), 0);
    EXPECT_EQ(send(os::MSG_SYSCOMMAND, os::SC_MONITORPOWER), 0);
    EXPECT_EQ(send(os::MSG_SIZE, 0, 0), 0);  // no renderer yet: nothing to resize
}
}  // namespace
