/*
 * Polls one game controller and turns its buttons, hat and axes into fire signals or values from 0
 * to 255. A poll checks the control number, takes a fresh reading from the platform and hands it
 * to the base class, which compares it with the last value and applies the auto-repeat. The static
 * press checks share one singleton, which reads as unpressed until a device is selected.
 */
#include "engine/platform/Joystick.h"

#include "engine/os/Joystick.h"

namespace {

// Identifiers 0 to 31 give at most 32 devices, so 33 can mark a count not yet made, and a real
// count of 0 is still cached.
constexpr uint16_t COUNT_NOT_MADE = 33;
uint16_t g_deviceCount = COUNT_NOT_MADE;

// Hat reading of controls 33 to 36: forward, backward, left, right.
constexpr uint32_t POV_OF_CONTROL[4] = {0, 18000, 27000, 9000};

}  // namespace

Joystick::Joystick() : device(0) {
    for (int c = 0; c < CONTROL_COUNT; ++c) lastValues[c] = 0;
}

// Needs a non-zero device and a control from 1 to 36, as poll has checked; control 0 would give a
// negative shift.
uint8_t Joystick::readControl(uint16_t control) const {
    os::JoystickReading r{};
    os::JoystickCaps caps{};
    uint32_t id = device - 1u;
    if (!os::readJoystick(id, &r) || !os::joystickCaps(id, &caps)) return 0;
    if (control <= 32) return (r.buttons >> (control - 1)) & 1u;
    // The hat must match exactly, so a diagonal reading such as 4500 presses neither neighbouring
    // direction.
    return caps.hasPov && r.pov == POV_OF_CONTROL[control - 33] ? 1 : 0;
}

uint8_t Joystick::poll(uint16_t control) {
    if (device == 0 || control < 1 || control > CONTROL_COUNT) return 0;
    int i = control - 1;
    uint8_t v = readControl(control);
    return pollCompared(i, lastValues[i], v);
}

uint8_t Joystick::pollPov(int32_t direction) {
    if (direction < 0 || direction > 3) return 0;
    return poll(static_cast<uint16_t>(33 + direction));
}

uint16_t Joystick::scaleAxis(uint32_t position, uint32_t min, uint32_t max) {
    if (max < min) {
        uint32_t t = min;
        min = max;
        max = t;
    }
    if (position < min) position = min;
    if (position > max) position = max;
    if (max <= 2) return 128;
    // With a range of 0 to 65535, position 32768 gives about 0.50001, which becomes 127 after
    // scaling and truncation.
    float q = static_cast<float>(static_cast<double>(position) / static_cast<double>(max));
    if (q > 1.0f) return 255;
    if (q < 0.0f) return 0;
    return static_cast<uint16_t>(q * 255.0f);
}

uint16_t Joystick::getAxis(int32_t axis) {
    if (device == 0) return 128;
    os::JoystickReading r{};
    os::JoystickCaps caps{};
    uint32_t id = device - 1u;
    if (!os::readJoystick(id, &r) || !os::joystickCaps(id, &caps)) return 128;
    if (axis < 4 || axis > 9) return 128;
    uint32_t a = static_cast<uint32_t>(axis - 4);
    // Axis 6 has index 2 and so needs a device with at least three axes.
    if (caps.axisCount < a + 1) return 128;
    return scaleAxis(r.axes[a], caps.axisMin[a], caps.axisMax[a]);
}

void Joystick::setDevice(uint16_t d) {
    if (d <= MAX_DEVICE) device = d;
}

void Joystick::reset() { restartControls(); }

Joystick* Joystick::instance() {
    static Joystick joystick;
    return &joystick;
}

void Joystick::selectDevice(uint16_t d) { instance()->setDevice(d); }

void Joystick::setControlDelays(uint16_t control, uint32_t first, uint32_t repeat) {
    instance()->setDelays(control, first, repeat);
}

// Asking is itself a poll: a hit restarts the control's timer, so with non-zero delays a second
// call right after it gives false.
bool Joystick::isControlPressed(uint16_t control) { return instance()->poll(control) == 1; }

bool Joystick::isPovPressed(int32_t direction) {
    if (direction < 1 || direction > 4) return false;
    return instance()->poll(static_cast<uint16_t>(32 + direction)) == 1;
}

uint16_t Joystick::countDevices(uint8_t force) {
    if (g_deviceCount != COUNT_NOT_MADE && force != 1) return g_deviceCount;
    g_deviceCount = 0;
    for (uint32_t id = 0; id < os::JOYSTICK_IDS; ++id) {
        os::JoystickReading r{};
        if (os::readJoystick(id, &r)) ++g_deviceCount;
    }
    return g_deviceCount;
}
