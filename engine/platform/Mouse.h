#pragma once
// Mouse input by polling, with per-button auto-repeat, the wheel total and
// the cursor. The shared state below is written by the window procedure
// and read and cleared by the polls. Index 0 left, 1 right, 2 middle.
#include <cstdint>

#include "engine/platform/RepeatState.h"

class Mouse : private RepeatControls<3, 1> {
public:
    static constexpr int BUTTON_COUNT = 3;
    // Codes of Mouse::poll for the left, right and middle button.
    static constexpr int32_t CODE_LEFT = 10;
    static constexpr int32_t CODE_RIGHT = 11;
    static constexpr int32_t CODE_MIDDLE = 12;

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

    // Timers running, delays and states 0. The first Mouse of the process
    // also clears buttonDown and buttonChanged.
    Mouse();
    ~Mouse() = default;
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    // Code 10, 11 or 12: 1 when that button fires now under its auto-repeat
    // rule. With the cursor outside the client area every button is
    // released first and the poll gives 0, whatever the code.
    uint8_t poll(int32_t code);
    // setDelays(button, first, repeat), setDelays(button, delay),
    // setAllDelays: buttons 1 (left), 2 (right), 3 (middle); other numbers
    // are ignored.
    using RepeatControls::setAllDelays;
    using RepeatControls::setDelays;
    // Restarts the timers, states 0, clears buttonDown and buttonChanged;
    // the delays and the wheel stay.
    void reset();

    // The engine's own Mouse, made on first use.
    static Mouse* instance();
    // Button 1 to 3 polled on the singleton; other numbers give false.
    static bool isButtonPressed(uint16_t button);
    static void setButtonDelays(uint16_t button, uint32_t first, uint32_t repeat);

    // Cursor in screen coordinates; a null pointer skips that coordinate.
    static void getCursorPos(int32_t* x, int32_t* y);
    // Cursor in client coordinates of the main window.
    static void getClientCursorPos(int32_t* x, int32_t* y);
    static int32_t getCursorX();
    static int32_t getCursorY();
    static int32_t getClientCursorX();
    static int32_t getClientCursorY();
    // Moves the cursor (screen coordinates); the platform's success flag.
    static bool setCursorPos(int32_t x, int32_t y);
    // Moves along one axis, the other coordinate kept where it is now.
    static bool setCursorX(int32_t x);
    static bool setCursorY(int32_t y);
    // Stores the flag in cursorShown, then shows the cursor for a non-zero
    // flag and hides it for 0; the platform's result.
    static int32_t showCursor(uint8_t flag);
    static uint8_t isCursorShown();
    // Inside when the cursor lies within the client rectangle of the main
    // window, both far edges included (one pixel beyond the area).
    static bool isCursorInClient();

    // The same after making the singleton: a wheel reset that returns 0,
    // a wheel read, a screen-position read and a cursor move.
    static int32_t instanceResetWheel();
    static int32_t instanceGetWheel();
    static void instanceGetCursorPos(int32_t* x, int32_t* y);
    static bool instanceSetCursorPos(int32_t x, int32_t y);
};
