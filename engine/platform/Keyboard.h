#pragma once
// Keyboard input. The shared state below is written by the window
// procedure and read and cleared by the polls.
#include <cstdint>

class Keyboard {
public:
    static constexpr int KEY_COUNT = 256;

    // 1 while the key (virtual-key code) is held.
    static uint8_t keyDown[KEY_COUNT];
    // 1 once keyDown of the key took a new value; cleared by a poll.
    static uint8_t keyChanged[KEY_COUNT];

    // Keys above 255 are ignored; a different down byte sets keyChanged.
    static void setKeyState(uint32_t key, uint8_t down);
};
