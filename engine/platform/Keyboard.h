#pragma once
// Keyboard input by polling, with per-key auto-repeat. The shared state
// below is written by the window procedure and read and cleared by the
// polls of every Keyboard object.
#include <cstdint>

#include "engine/platform/RepeatState.h"

class Keyboard : private RepeatControls<256, 0> {
public:
    static constexpr int KEY_COUNT = 256;

    // 1 while the key (virtual-key code) is held.
    static uint8_t keyDown[KEY_COUNT];
    // 1 once keyDown of the key took a new value; cleared by a poll.
    static uint8_t keyChanged[KEY_COUNT];

    // Keys above 255 are ignored; a different down byte sets keyChanged.
    static void setKeyState(uint32_t key, uint8_t down);

    // Timers running, delays and states 0. The first Keyboard of the
    // process also clears keyDown and keyChanged.
    Keyboard();
    ~Keyboard() = default;
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // 1 when the key fires now under its auto-repeat rule; keys above 255 give 0.
    uint8_t poll(uint16_t key);
    // setDelays(key, first, repeat), setDelays(key, delay), setAllDelays:
    // keys above 255 are ignored.
    using RepeatControls::setAllDelays;
    using RepeatControls::setDelays;
    // Restarts every timer, states 0, clears keyDown and keyChanged; the
    // delays stay.
    void reset();

    // The engine's own Keyboard, made on first use.
    static Keyboard* instance();
    static bool isKeyPressed(uint16_t key);
    static void setKeyDelays(uint16_t key, uint32_t first, uint32_t repeat);
};
