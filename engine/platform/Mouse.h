#pragma once
// Mouse input. The shared state below is written by the window procedure
// and read and cleared by the polls. Index 0 left, 1 right, 2 middle.
#include <cstdint>

class Mouse {
public:
    static constexpr int BUTTON_COUNT = 3;

    static uint8_t buttonDown[BUTTON_COUNT];
    static uint8_t buttonChanged[BUTTON_COUNT];
    // Wheel notches since the last reset; wraps at 16 bits.
    static int16_t wheel;
    // The cursor visibility last asked for; initially 1.
    static uint8_t cursorShown;

    // Indices above 2 are ignored; a different down byte sets buttonChanged.
    static void setButtonState(uint32_t index, uint8_t down);
    // Adds (wrapping) and returns the new total.
    static int16_t addWheel(int16_t amount);
    static int32_t getWheel();
    static void resetWheel();
};
