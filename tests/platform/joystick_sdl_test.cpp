// The joystick through the OS layer's SDL backend, fed by SDL's virtual
// joystick: the same path as a real pad, with buttons, hat and axes set by
// the test. Axis ranges the virtual device cannot report are tested on the
// scaling function.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/os/Clock.h"
#include "engine/os/Joystick.h"
#include "engine/platform/Joystick.h"

namespace {

// One attached virtual pad and the test's own handle to set its controls.
class Pad {
public:
    // A constructor cannot use ASSERT, so a failed attach only leaves handle null for the code
    // that made the pad to check.
    Pad(int axes, int buttons, int hats) { attach(axes, buttons, hats); }
    ~Pad() { detach(); }
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;

    // Closes nothing that is already open, so a pad in use has to be detached first. SDL answers a
    // negative index on failure, which leaves handle null.
    void attach(int axes, int buttons, int hats) {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        handle = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    }
    // Does nothing on a second call, because handle is null by then. A test can therefore unplug
    // the pad itself and still let the destructor run.
    void detach() {
        if (!handle) return;
        SDL_JoystickID instance = SDL_JoystickInstanceID(handle);
        // Device indexes shift as devices come and go, while the instance ID stays with its
        // device, so the current index is looked up by ID.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        }
        SDL_JoystickClose(handle);
        handle = nullptr;
    }
    // SDL applies values set on a virtual device at the next joystick update. The tests never call
    // that update after setting a control, so they rely on the reading code to do it.
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(handle, b, down ? SDL_PRESSED : SDL_RELEASED); }
    void hat(Uint8 value) { SDL_JoystickSetVirtualHat(handle, 0, value); }
    void axis(int a, Sint16 value) { SDL_JoystickSetVirtualAxis(handle, a, value); }

    SDL_Joystick* handle = nullptr;
};

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_JoystickUpdate();
        // A real device would take identifier 0, which the tests expect to be the virtual pad.
        // After a skip TearDown still runs, with pad null, and deleting null does nothing.
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        pad = new Pad(6, 32, 1);
        ASSERT_NE(pad->handle, nullptr) << SDL_GetError();
        joy.setDevice(1);  // the first identifier
    }
    void TearDown() override {
        // The pad goes first, since its destructor calls SDL joystick functions that need the
        // subsystem.
        delete pad;
        os::useManualClock(false);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    Pad* pad = nullptr;
    Joystick joy;
};

TEST_F(JoystickTest, NoDeviceGivesZeroAndTheCentre) {
    Joystick none;
    EXPECT_EQ(none.getDevice(), 0);
    pad->button(0, true);
    EXPECT_EQ(none.poll(1), 0);
    EXPECT_EQ(none.getAxis(4), 128);
    // setDevice counts from 1 and the OS layer from 0. A number with no device behind it is still
    // stored, but 33 is refused and leaves the 7 in place, while 0 is accepted and means no
    // device.
    none.setDevice(7);  // nothing at identifier 6
    EXPECT_EQ(none.poll(1), 0);
    EXPECT_EQ(none.getAxis(4), 128);
    none.setDevice(33);
    EXPECT_EQ(none.getDevice(), 7);
    none.setDevice(0);
    EXPECT_EQ(none.getDevice(), 0);
    EXPECT_EQ(joy.poll(1), 1);
}

TEST_F(JoystickTest, EachOfThirtyTwoButtonsIsItsControl) {
    for (int b = 1; b <= 32; ++b) {
        pad->button(b - 1, true);
        EXPECT_EQ(joy.poll(static_cast<uint16_t>(b)), 1) << b;
        // Polling a neighbour catches a mapping that is off by one. After 32 it wraps to 1,
        // because control 33 is a hat direction.
        uint16_t other = static_cast<uint16_t>(b == 32 ? 1 : b + 1);
        EXPECT_EQ(joy.poll(other), 0) << b;
        pad->button(b - 1, false);
        EXPECT_EQ(joy.poll(static_cast<uint16_t>(b)), 0) << b;
    }
    os::JoystickReading r{};
    pad->button(31, true);
    pad->button(0, true);
    ASSERT_TRUE(os::readJoystick(0, &r));
    // Bit n stands for SDL button n: button 31 gives 0x80000000 and button 0 gives 1.
    EXPECT_EQ(r.buttons, 0x80000001u);
    // Controls run from 1 to 36, so 0 and 37 read as not pressed even with buttons held.
    EXPECT_EQ(joy.poll(0), 0);
    EXPECT_EQ(joy.poll(37), 0);
}

TEST_F(JoystickTest, HatDirectionsAndDiagonals) {
    // pov is the angle clockwise from up in hundredths of a degree, so right is 9000; a centred
    // hat gives 0xFFFF. A diagonal such as 4500 lies between two directions and presses neither
    // control.
    struct Case {
        Uint8 hat;
        uint32_t pov;
        int control;  // 33..36, or 0 for none
    } cases[] = {{SDL_HAT_UP, 0, 33},          {SDL_HAT_DOWN, 18000, 34},  {SDL_HAT_LEFT, 27000, 35},
                 {SDL_HAT_RIGHT, 9000, 36},    {SDL_HAT_RIGHTUP, 4500, 0}, {SDL_HAT_LEFTDOWN, 22500, 0},
                 {SDL_HAT_CENTERED, 0xFFFF, 0}};
    for (const Case& c : cases) {
        pad->hat(c.hat);
        os::JoystickReading r{};
        ASSERT_TRUE(os::readJoystick(0, &r));
        EXPECT_EQ(r.pov, c.pov);
        for (int control = 33; control <= 36; ++control) {
            EXPECT_EQ(joy.poll(static_cast<uint16_t>(control)), control == c.control ? 1 : 0)
                << "hat " << int(c.hat) << " control " << control;
        }
        // pollPov counts the directions from 0 in the order up, down, left, right. It can answer 1
        // straight after poll did because no delays are set, so a held control fires at every
        // poll.
        if (c.control != 0) {
            EXPECT_EQ(joy.pollPov(c.control - 33), 1);
        }
    }
    pad->hat(SDL_HAT_LEFT);
    EXPECT_EQ(joy.pollPov(2), 1);
    EXPECT_EQ(joy.pollPov(4), 0);
    EXPECT_EQ(joy.pollPov(-1), 0);
}

TEST_F(JoystickTest, AxesScaleTheirFullRange) {
    // raw is the SDL value plus 32768, and value is raw * 255 / 65535 cut to a whole number: 16384
    // becomes 49152, then 191.25, then 191. An axis at rest therefore reads 127, not the 128 given
    // where there is no axis.
    struct Case {
        Sint16 sdl;
        uint32_t raw;
        uint16_t value;
    } cases[] = {{-32768, 0, 0}, {-1, 32767, 127}, {0, 32768, 127}, {16384, 49152, 191}, {32767, 65535, 255}};
    for (int a = 0; a < 6; ++a) {
        for (const Case& c : cases) {
            pad->axis(a, c.sdl);
            os::JoystickReading r{};
            ASSERT_TRUE(os::readJoystick(0, &r));
            EXPECT_EQ(r.axes[a], c.raw);
            EXPECT_EQ(joy.getAxis(4 + a), c.value) << "axis " << 4 + a << " at " << c.sdl;
        }
    }
    // Axis numbers 4 to 9 are the six axes; the numbers on either side give the centre.
    EXPECT_EQ(joy.getAxis(3), 128);
    EXPECT_EQ(joy.getAxis(10), 128);
}

TEST_F(JoystickTest, PadWithTwoAxesAndNoHat) {
    Pad small(2, 4, 0);
    ASSERT_NE(small.handle, nullptr);
    Joystick second;
    // The fixture's pad holds identifier 0, so this one is identifier 1, which is device number 2.
    second.setDevice(2);
    small.axis(0, 32767);
    small.axis(1, -32768);
    EXPECT_EQ(second.getAxis(4), 255);
    EXPECT_EQ(second.getAxis(5), 0);
    for (int a = 6; a <= 9; ++a) EXPECT_EQ(second.getAxis(a), 128) << a;
    os::JoystickCaps caps{};
    ASSERT_TRUE(os::joystickCaps(1, &caps));
    EXPECT_FALSE(caps.hasPov);
    for (int control = 33; control <= 36; ++control) EXPECT_EQ(second.poll(static_cast<uint16_t>(control)), 0);
    small.button(3, true);
    EXPECT_EQ(second.poll(4), 1);
    EXPECT_EQ(second.poll(5), 0);  // the pad has four buttons
}

TEST_F(JoystickTest, RepeatTimingAndAReleaseBetweenPollsGoesUnnoticed) {
    os::useManualClock(true);
    os::setManualCounter(1000000);
    os::setManualTicks(1000);
    joy.reset();
    joy.setAllDelays(500, 50);
    pad->button(2, true);
    EXPECT_EQ(joy.poll(3), 1);
    // The clock advances in microseconds, the delays are in milliseconds: 100000 here and 400000
    // below make up the first delay of 500, then 49000 and 1000 the repeat delay of 50.
    os::advanceManualClock(100000);
    pad->button(2, false);
    pad->button(2, true);  // both readings say held: the hold continues
    EXPECT_EQ(joy.poll(3), 0);
    os::advanceManualClock(400000);
    EXPECT_EQ(joy.poll(3), 1);
    os::advanceManualClock(49000);
    EXPECT_EQ(joy.poll(3), 0);
    os::advanceManualClock(1000);
    EXPECT_EQ(joy.poll(3), 1);
    pad->button(2, false);
    EXPECT_EQ(joy.poll(3), 0);  // a change: idle, fires, reads 0
    pad->button(2, true);
    EXPECT_EQ(joy.poll(3), 1);  // at once
    joy.setDelays(3, 0);
    EXPECT_EQ(joy.poll(3), 1);
    joy.setDelays(40, 1000, 1000);  // ignored
}

TEST_F(JoystickTest, UnplugMidHoldReadsReleasedAndTheReturningDeviceKeepsItsIdentifier) {
    os::useManualClock(true);
    os::setManualCounter(1000000);
    os::setManualTicks(1000);
    joy.reset();
    joy.setAllDelays(500, 50);
    pad->button(0, true);
    EXPECT_EQ(joy.poll(1), 1);
    pad->detach();
    os::JoystickReading r{};
    EXPECT_FALSE(os::readJoystick(0, &r));
    EXPECT_EQ(joy.poll(1), 0);
    EXPECT_EQ(joy.getAxis(4), 128);
    pad->attach(6, 32, 1);  // a new SDL instance
    ASSERT_NE(pad->handle, nullptr);
    // The new device starts with its buttons up, so the press has to be made again.
    pad->button(0, true);
    EXPECT_EQ(joy.poll(1), 1);  // identifier 0 again, and the hold starts over
    // 127 is a real axis at rest, where the 128 above meant no reading.
    EXPECT_EQ(joy.getAxis(4), 127);
}

TEST_F(JoystickTest, DeviceCountIsCachedUntilAForcedRecount) {
    EXPECT_EQ(Joystick::countDevices(1), 1);
    {
        Pad second(2, 2, 0);
        EXPECT_EQ(Joystick::countDevices(), 1);
        EXPECT_EQ(Joystick::countDevices(2), 1);  // only exactly 1 forces
        EXPECT_EQ(Joystick::countDevices(1), 2);
    }
    // The second pad is gone by now, but the cached 2 stands until a forced count.
    EXPECT_EQ(Joystick::countDevices(), 2);
    EXPECT_EQ(Joystick::countDevices(1), 1);
}

TEST_F(JoystickTest, SingletonStaticCalls) {
    Joystick::selectDevice(1);
    // isPovPressed counts directions from 1, so its 2 is down, the same control as 34 here.
    Joystick::setControlDelays(34, 500, 50);
    pad->hat(SDL_HAT_DOWN);
    EXPECT_TRUE(Joystick::isPovPressed(2));
    EXPECT_FALSE(Joystick::isPovPressed(2));  // waits for the first delay
    EXPECT_FALSE(Joystick::isPovPressed(1));
    EXPECT_FALSE(Joystick::isPovPressed(0));
    EXPECT_FALSE(Joystick::isPovPressed(5));
    pad->button(5, true);
    EXPECT_TRUE(Joystick::isControlPressed(6));
    EXPECT_EQ(Joystick::instance()->getDevice(), 1);
}

TEST(JoystickScale, AxisRanges) {
    // The range limits the position, but the minimum is not subtracted: 1500 in 1000..2000 gives
    // 1500 * 255 / 2000 = 191, and 500 is first raised to 1000 and gives 127. An empty range at 0
    // gives the centre, 128.
    struct Case {
        uint32_t pos, min, max;
        uint16_t value;
    } cases[] = {{1500, 1000, 2000, 191}, {1500, 2000, 1000, 191},  // reversed range
                 {2500, 1000, 2000, 255}, {500, 1000, 2000, 127},   // clamped to the range
                 {32767, 0, 65535, 127},  {0, 0, 65535, 0},        {65535, 0, 65535, 255}, {1, 0, 2, 128},
                 {0, 0, 0, 128},          {3, 0, 3, 255},          {1, 0, 3, 85}};
    for (const Case& c : cases) {
        EXPECT_EQ(Joystick::scaleAxis(c.pos, c.min, c.max), c.value) << c.pos << " in " << c.min << ".." << c.max;
    }
}

}  // namespace
