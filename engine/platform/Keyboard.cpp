#include "engine/platform/Keyboard.h"

#include <cstring>

namespace {
bool g_firstKeyboardMade = false;
}

Keyboard::Keyboard() {
    for (int k = 0; k < KEY_COUNT; ++k) {
        delays[k] = RepeatDelays{0, 0};
        states[k] = REPEAT_IDLE;
    }
    if (!g_firstKeyboardMade) {
        g_firstKeyboardMade = true;
        std::memset(keyDown, 0, sizeof keyDown);
        std::memset(keyChanged, 0, sizeof keyChanged);
    }
}

uint8_t Keyboard::poll(uint16_t key) {
    if (key >= KEY_COUNT) return 0;
    if (keyChanged[key] == 1) {
        keyChanged[key] = 0;
        states[key] = REPEAT_IDLE;
    }
    return pollRepeat(timers[key], delays[key], states[key], keyDown[key]);
}

void Keyboard::setDelays(uint16_t key, uint32_t first, uint32_t repeat) {
    if (key >= KEY_COUNT) return;
    delays[key] = RepeatDelays{first, repeat};
}

void Keyboard::setDelays(uint16_t key, uint32_t delay) { setDelays(key, delay, delay); }

void Keyboard::setAllDelays(uint32_t first, uint32_t repeat) {
    for (RepeatDelays& d : delays) d = RepeatDelays{first, repeat};
}

void Keyboard::setAllDelays(uint32_t delay) { setAllDelays(delay, delay); }

void Keyboard::reset() {
    for (int k = 0; k < KEY_COUNT; ++k) {
        timers[k].restart();
        states[k] = REPEAT_IDLE;
    }
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(keyChanged, 0, sizeof keyChanged);
}

Keyboard* Keyboard::instance() {
    static Keyboard keyboard;
    return &keyboard;
}

bool Keyboard::isKeyPressed(uint16_t key) { return instance()->poll(key) == 1; }

void Keyboard::setKeyDelays(uint16_t key, uint32_t first, uint32_t repeat) {
    instance()->setDelays(key, first, repeat);
}
