#pragma once
// Game controllers by identifier 0 to 31, read afresh at every query in the
// units of the classic multimedia joystick interface.
#include <cstdint>

namespace os {

constexpr uint32_t JOYSTICK_IDS = 32;
constexpr uint32_t JOYSTICK_AXES = 6;  // X, Y, Z, R, U, V
constexpr uint32_t JOYSTICK_POV_CENTERED = 0xFFFF;

struct JoystickReading {
    uint32_t buttons;              // bit n: button n + 1 held (first 32 buttons)
    uint32_t pov;                  // hundredths of a degree clockwise from forward; 0xFFFF centred or no hat
    uint32_t axes[JOYSTICK_AXES];  // positions within the axis ranges of JoystickCaps
};

struct JoystickCaps {
    uint32_t axisCount;  // 0 to 6
    uint32_t buttonCount;
    bool hasPov;
    uint32_t axisMin[JOYSTICK_AXES];
    uint32_t axisMax[JOYSTICK_AXES];
};

// A fresh reading of the device at that identifier; false when there is
// none (never plugged, unplugged, identifier above 31).
bool readJoystick(uint32_t id, JoystickReading* out);
// Capabilities of the device at that identifier; false when there is none.
bool joystickCaps(uint32_t id, JoystickCaps* out);

}  // namespace os
