// The mouse against the engine's real main window under the virtual display:
// the cursor is warped with the X server's pointer, or moved by another
// program (xdotool), the client area is the window's; keys come through
// SDL's event queue and the window procedure.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/os/Clock.h"
#include "engine/os/Cursor.h"
#include "engine/os/Keys.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Keyboard.h"
#include "engine/platform/Mouse.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/X11Tools.h"

namespace {

// Each test starts with the pointer in the middle of the client area, because a poll with the
// pointer outside releases the held buttons and would spoil the button tests.
class Pointer : public quilltest::GlTest {
protected:
    void SetUp() override {
        // The base class goes first: the window has to exist before its origin and size can be
        // read.
        quilltest::GlTest::SetUp();
        ASSERT_TRUE(os::clientOrigin(App::getHwnd(), &ox, &oy));
        ASSERT_TRUE(os::getClientSize(App::getHwnd(), &w, &h));
        ASSERT_GT(w, 0);
        mouse.reset();
        // mouse.reset() leaves the wheel total alone, and that total is shared by the whole
        // process, so it is cleared separately.
        Mouse::resetWheel();
        moveTo(ox + w / 2, oy + h / 2);
    }
    void TearDown() override { os::useManualClock(false); }

    // Reads the position back, so that a move the screen edge cuts short fails here and not in a
    // later check. A failed ASSERT leaves only this helper; the calling test goes on.
    static void moveTo(int32_t x, int32_t y) {
        ASSERT_TRUE(Mouse::setCursorPos(x, y));
        int32_t cx = 0, cy = 0;
        Mouse::getCursorPos(&cx, &cy);
        ASSERT_EQ(cx, x);
        ASSERT_EQ(cy, y);
    }

    // Moves the pointer from another process, as automation or a remote
    // desktop would; returns once the X server has it there.
    static void xdotool(const std::string& args) {
        // The time limit keeps a hanging xdotool from blocking the test run; its non-zero exit
        // code then fails the check.
        ASSERT_EQ(quilltest::runCommand("timeout 10 xdotool " + args + " >/dev/null 2>&1"), 0) << args;
    }
    static void moveByOtherProgram(int32_t x, int32_t y) { ASSERT_TRUE(quilltest::movePointerFromOutside(x, y)); }

    // Origin of the client area in screen coordinates, and its size. Screen position minus origin
    // is the client position.
    int32_t ox = 0, oy = 0, w = 0, h = 0;
    Mouse mouse;
};

TEST_F(Pointer, ReadingFollowsThePointerMovedByAnotherProgram) {
    // Offsets from the client origin. The area counts as 0..w by 0..h with both ends included, so
    // w is inside while w + 1 and -1 are outside.
    struct Case {
        int32_t dx, dy;
        bool inside;
    } cases[] = {{17, 5, true},    {w / 2, h / 2, true},  {w, h, true},          {w, h / 3, true},
                 {w / 3, h, true}, {w + 1, h / 2, false}, {w / 2, h + 1, false}, {w + 40, h + 40, false},
                 {0, 0, true},     {-1, h / 2, false},    {w / 2, -1, false},    {w - 1, h - 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        moveByOtherProgram(ox + c.dx, oy + c.dy);
        int32_t x = -1, y = -1;
        Mouse::getCursorPos(&x, &y);
        EXPECT_EQ(x, ox + c.dx);
        EXPECT_EQ(y, oy + c.dy);
        Mouse::getClientCursorPos(&x, &y);
        EXPECT_EQ(x, c.dx);
        EXPECT_EQ(y, c.dy);
        EXPECT_EQ(Mouse::isCursorInClient(), c.inside);
    }
}

TEST_F(Pointer, ButtonHeldWhileThePointerLeavesIsReleasedByTheNextPoll) {
    mouse.setDelays(1, 500, 50);
    moveByOtherProgram(ox + w / 2, oy + h / 3);
    // Handles what the move has queued before the button press is sent.
    quilltest::pumpMessages();
    xdotool("mousedown 1");
    // The press comes from another process through the X server, so its arrival time is unknown.
    // Each round sleeps 5 ms, which gives it at least two seconds before the test gives up.
    for (int i = 0; i < 400 && Mouse::buttonDown[0] == 0; ++i) {
        quilltest::pumpMessages(5);
        SDL_Delay(5);
    }
    ASSERT_EQ(Mouse::buttonDown[0], 1) << "the real button press did not arrive";
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 1);
    EXPECT_EQ(Mouse::buttonChanged[0], 0);        // consumed by the poll
    moveByOtherProgram(ox + w + 25, oy + h / 2);  // the button stays held
    // The poll itself notices that the pointer is outside. It clears the button and marks it
    // changed although no button-up event has come.
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 0);
    EXPECT_EQ(Mouse::buttonDown[0], 0);
    EXPECT_EQ(Mouse::buttonChanged[0], 1);
    // Lets go of the button on the X server too; otherwise it would stay pressed there after the
    // test.
    xdotool("mouseup 1");
    quilltest::pumpMessages();
    moveByOtherProgram(ox + w / 2, oy + h / 2);
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 0);
    EXPECT_EQ(Mouse::buttonDown[0], 0);
}

TEST_F(Pointer, ClientCoordinatesAndOneAxisMoves) {
    moveTo(ox + 17, oy + 5);
    int32_t x = -1, y = -1;
    Mouse::getClientCursorPos(&x, &y);
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(Mouse::getClientCursorX(), 17);
    EXPECT_EQ(Mouse::getClientCursorY(), 5);
    Mouse::getClientCursorPos(nullptr, &y);  // a null pointer skips x
    // Moving one axis has to keep the other: y stays at oy + 5 here, and x stays at ox + 40 when y
    // moves below.
    EXPECT_TRUE(Mouse::setCursorX(ox + 40));
    EXPECT_EQ(Mouse::getCursorX(), ox + 40);
    EXPECT_EQ(Mouse::getCursorY(), oy + 5);
    EXPECT_TRUE(Mouse::setCursorY(oy + 30));
    EXPECT_EQ(Mouse::getCursorX(), ox + 40);
    EXPECT_EQ(Mouse::getCursorY(), oy + 30);
    Mouse::instanceGetCursorPos(&x, &y);
    EXPECT_EQ(x, ox + 40);
    EXPECT_EQ(y, oy + 30);
    EXPECT_TRUE(Mouse::instanceSetCursorPos(ox + 1, oy + 2));
    EXPECT_EQ(Mouse::getClientCursorX(), 1);
}

TEST_F(Pointer, ClientAreaIncludesTheColumnAndRowJustBeyondIt) {
    struct Case {
        int32_t dx, dy;
        bool inside;
    } cases[] = {{0, 0, true}, {w - 1, h - 1, true},  {w, h / 2, true},      {w / 2, h, true},
                 {w, h, true}, {w + 1, h / 2, false}, {w / 2, h + 1, false}, {w + 1, h + 1, false}};
    for (const Case& c : cases) {
        moveTo(ox + c.dx, oy + c.dy);
        EXPECT_EQ(Mouse::isCursorInClient(), c.inside) << c.dx << "," << c.dy;
    }
    // With the window at the left or top screen edge there is no position before it, and moveTo
    // would fail its own read-back.
    if (ox > 0 && oy > 0) {
        moveTo(ox - 1, oy);
        EXPECT_FALSE(Mouse::isCursorInClient());
        moveTo(ox, oy - 1);
        EXPECT_FALSE(Mouse::isCursorInClient());
    }
}

TEST_F(Pointer, ButtonRepeatInsideTheClientArea) {
    os::useManualClock(true);
    os::setManualCounter(5000000);
    os::setManualTicks(5000);
    mouse.reset();
    // Delays and isButtonPressed number the buttons from 1, while setButtonState and the button
    // arrays count from 0: button 1 here is index 0, polled as CODE_LEFT.
    mouse.setDelays(1, 500, 50);
    mouse.setDelays(2, 100);
    mouse.setDelays(4, 1, 1);  // ignored
    Mouse::setButtonState(0, 1);
    Mouse::setButtonState(1, 1);
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 1);
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 1);
    // The clock takes microseconds. After 100 ms the right button's delay of 100 is over but the
    // left one's 500 is not; 400 ms more completes that, and another 50 ms the left repeat delay.
    os::advanceManualClock(100000);
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 0);
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 1);
    os::advanceManualClock(400000);
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 1);
    os::advanceManualClock(50000);
    EXPECT_EQ(mouse.poll(Mouse::CODE_LEFT), 1);
    Mouse::setButtonState(2, 1);
    EXPECT_EQ(mouse.poll(Mouse::CODE_MIDDLE), 1);  // delays 0: every poll
    EXPECT_EQ(mouse.poll(Mouse::CODE_MIDDLE), 1);
    Mouse::setButtonState(2, 0);
    EXPECT_EQ(mouse.poll(Mouse::CODE_MIDDLE), 0);
    // These codes belong to no button, so they answer 0 even while buttons are held.
    EXPECT_EQ(mouse.poll(13), 0);
    EXPECT_EQ(mouse.poll(9), 0);
    EXPECT_EQ(Mouse::buttonDown[0], 1);  // inside: nothing released
}

TEST_F(Pointer, PollOutsideReleasesEveryButtonUntilANewButtonDown) {
    Mouse::setButtonState(0, 1);
    Mouse::setButtonState(1, 1);
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 1);
    moveTo(ox + w + 1, oy);
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 0);
    // Only the right button was polled, yet the left one is released as well.
    for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(Mouse::buttonDown[b], 0) << b;
        EXPECT_EQ(Mouse::buttonChanged[b], 1) << b;
    }
    EXPECT_EQ(Mouse::buttonChanged[2], 0);  // was not down
    moveTo(ox + 10, oy + 10);
    // Coming back inside does not restore the button; it takes a new button-down, as the
    // setButtonState below shows.
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 0);  // still held, but not known to be
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 0);
    Mouse::setButtonState(1, 1);
    EXPECT_EQ(mouse.poll(Mouse::CODE_RIGHT), 1);

    // An invalid code outside still releases.
    moveTo(ox + w + 1, oy + h + 1);
    EXPECT_EQ(mouse.poll(13), 0);
    EXPECT_EQ(Mouse::buttonDown[1], 0);
}

TEST_F(Pointer, StaticButtonQueriesAndInvalidNumbers) {
    Mouse::setButtonDelays(3, 500, 50);
    Mouse::setButtonState(2, 1);
    EXPECT_TRUE(Mouse::isButtonPressed(3));
    // This runs on the real clock and relies on the second call coming within the first delay of
    // 500 ms.
    EXPECT_FALSE(Mouse::isButtonPressed(3));
    // Numbers 0 and 4 answer false without polling: with the cursor outside
    // a poll would release the held button.
    moveTo(ox + w + 1, oy);
    EXPECT_FALSE(Mouse::isButtonPressed(0));
    EXPECT_FALSE(Mouse::isButtonPressed(4));
    EXPECT_EQ(Mouse::buttonDown[2], 1);
    // 3 is a valid number, so this call does poll, and with the pointer outside that releases the
    // button.
    EXPECT_FALSE(Mouse::isButtonPressed(3));
    EXPECT_EQ(Mouse::buttonDown[2], 0);
}

TEST_F(Pointer, WheelTotalWrapsAtSixteenBits) {
    // Needs the total at 0, as SetUp leaves it. The sum is kept as a signed 16-bit value, so 32767
    // + 1 becomes -32768, and -32768 - 1 becomes 32767 again.
    EXPECT_EQ(Mouse::addWheel(32767), 32767);
    EXPECT_EQ(Mouse::addWheel(1), -32768);
    EXPECT_EQ(Mouse::getWheel(), -32768);  // sign-extended
    EXPECT_EQ(Mouse::addWheel(-1), 32767);
    EXPECT_EQ(Mouse::instanceGetWheel(), 32767);
    mouse.reset();  // the wheel stays
    EXPECT_EQ(Mouse::getWheel(), 32767);
    EXPECT_EQ(Mouse::instanceResetWheel(), 0);
    EXPECT_EQ(Mouse::getWheel(), 0);
}

TEST_F(Pointer, CursorVisibilityStoresTheFlagAndAsksThePlatform) {
    EXPECT_EQ(Mouse::showCursor(0), 0);
    EXPECT_EQ(Mouse::isCursorShown(), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // The flag is stored as given, but the answer is only 0 or 1: 2 is returned as 1 and read back
    // as 2. SDL is asked separately, to see that the real cursor follows.
    EXPECT_EQ(Mouse::showCursor(2), 1);
    EXPECT_EQ(Mouse::isCursorShown(), 2);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // The flag and the SDL cursor outlive this test, so both are put back to shown.
    Mouse::showCursor(1);
}

TEST_F(Pointer, KeyEventsInSdlsQueueReachThePollWithTheirVirtualKeyCodes) {
    Keyboard kb;
    quilltest::pumpMessages();
    // The events made below carry this ID, which ties them to the engine's window; 0 would mean
    // that SDL knows no such window.
    uint32_t id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    ASSERT_NE(id, 0u);
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scan;
        uint16_t vk;
    } cases[] = {{SDLK_a, SDL_SCANCODE_A, 'A'},
                 {SDLK_LEFT, SDL_SCANCODE_LEFT, os::VK_LEFT},
                 {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, os::VK_RETURN},
                 {SDLK_KP_0, SDL_SCANCODE_KP_0, os::VK_NUMPAD0}};
    for (const Case& c : cases) {
        // Down comes before up for each key, so that no key is left held for the next case.
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = id;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = c.sym;
            e.key.keysym.scancode = c.scan;
            // SDL_PushEvent answers 1 only when the event was queued; 0 means that a filter
            // dropped it.
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            quilltest::pumpMessages();
            // kb has no delays set, so a held key fires at its first poll. Keypad Enter arrives as
            // the ordinary VK_RETURN, while keypad 0 has a code of its own.
            EXPECT_EQ(kb.poll(c.vk), type == SDL_KEYDOWN ? 1 : 0) << c.vk;
        }
    }
}

}  // namespace
