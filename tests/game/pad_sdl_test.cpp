// Actions from the joystick table, fed by SDL's virtual joystick through
// the world's own Joystick: a button code and the axis codes with their
// fixed repeat (once, again after more than 399 ms, then every 50 ms).
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/platform/Keyboard.h"
#include "game/GameWorld.h"
#include "tests/game/GameTestSupport.h"

namespace {

class PadActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_JoystickUpdate();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 8, 1);
        pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        for (int k = 0; k < 256; ++k) Keyboard::setKeyState(k, 0);
        gameWorld().getJoystick().setDevice(1);
    }
    void TearDown() override {
        gameWorld().getJoystick().setDevice(0);
        for (int a = 0; a < 26; ++a) gameWorld().setPadCode(a, 0);
        if (pad) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
            SDL_JoystickClose(pad);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    uint8_t query(uint32_t action) {
        GameWorld& w = gameWorld();
        w.clearActionCache();
        return w.action(action);
    }
    gametest::HeadlessScope clock;
    SDL_Joystick* pad = nullptr;
};

TEST_F(PadActionsTest, ButtonCodeActsWithoutItsKey) {
    GameWorld& w = gameWorld();
    w.setPadCode(9, 3);  // move left on button 3
    EXPECT_EQ(query(9), 0);
    SDL_JoystickSetVirtualButton(pad, 2, SDL_PRESSED);
    EXPECT_EQ(query(9), 1);
    EXPECT_EQ(query(10), 0);                  // code 0: never
    EXPECT_EQ(w.isActionActive(9, 0, 0), 0);  // without the joystick: not asked
}

TEST_F(PadActionsTest, AxisCodesRepeatOnTheirOwnDelays) {
    GameWorld& w = gameWorld();
    w.setPadCode(20, 37);  // axis X below 64
    w.setPadCode(21, 40);  // axis Y above 192
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    const struct {
        uint32_t advance;
        uint8_t active;
    } steps[] = {{0, 1}, {300, 0}, {99, 0}, {1, 1}, {49, 0}, {1, 1}, {50, 1}, {30, 0}};
    for (const auto& s : steps) {
        clock.advanceMs(s.advance);
        EXPECT_EQ(query(20), s.active) << s.advance;
    }
    EXPECT_EQ(query(21), 0);
    SDL_JoystickSetVirtualAxis(pad, 0, 0);  // back to rest: inactive, reset
    EXPECT_EQ(query(20), 0);
    SDL_JoystickSetVirtualAxis(pad, 0, -32768);
    EXPECT_EQ(query(20), 1);  // at once again
    SDL_JoystickSetVirtualAxis(pad, 1, 32767);
    EXPECT_EQ(query(21), 1);
}

}  // namespace
