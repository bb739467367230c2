#pragma once
// One game controller by polling: 36 digital controls with per-control
// auto-repeat (buttons 1 to 32, then the hat's forward, backward, left and
// right as 33 to 36), six axes read as 0 to 255, device choice and count.
// A change is noticed by comparing each reading with the previous poll's.
#include <cstdint>

#include "engine/platform/RepeatState.h"

class Joystick : private RepeatControls<36, 1> {
public:
    static constexpr int CONTROL_COUNT = 36;
    static constexpr uint16_t MAX_DEVICE = 32;

    // Timers running, no device, delays, states and last values 0.
    Joystick();
    ~Joystick() = default;
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    // Control 1 to 36: 1 when it fires now under its auto-repeat rule.
    // No device, another number or a failed reading give 0.
    uint8_t poll(uint16_t control);
    // Direction 0 forward, 1 backward, 2 left, 3 right (controls 33 to 36).
    uint8_t pollPov(int32_t direction);
    // Axis 4 X, 5 Y, 6 Z, 7 R, 8 U, 9 V as 0 to 255; 128 without a device,
    // for a failed reading, a missing axis or another number.
    uint16_t getAxis(int32_t axis);
    // 0 none, 1 to 32 the platform's identifier plus one; larger ignored.
    void setDevice(uint16_t device);
    uint16_t getDevice() const { return device; }
    // setDelays(control, first, repeat), setDelays(control, delay),
    // setAllDelays: controls 1 to 36; other numbers ignored.
    using RepeatControls::setAllDelays;
    using RepeatControls::setDelays;
    // Restarts every timer and sets every state to 0; last values, delays
    // and device stay.
    void reset();

    // The engine's own Joystick, made on first use.
    static Joystick* instance();
    static void selectDevice(uint16_t device);
    static void setControlDelays(uint16_t control, uint32_t first, uint32_t repeat);
    static bool isControlPressed(uint16_t control);
    // Direction 1 forward, 2 backward, 3 left, 4 right; others give false.
    static bool isPovPressed(int32_t direction);
    // Devices found at identifiers 0 to 31, counted once and kept until a
    // forced recount (force exactly 1).
    static uint16_t countDevices(uint8_t force = 0);

    // An axis position in [min, max] (swapped when reversed) as 0 to 255:
    // position / max, multiplied by 255 and truncated; 128 when max <= 2.
    static uint16_t scaleAxis(uint32_t position, uint32_t min, uint32_t max);

private:
    uint8_t readControl(uint16_t control) const;

    uint8_t lastValues[CONTROL_COUNT];
    uint16_t device;
};
