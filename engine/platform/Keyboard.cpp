/*
 * Polls keys through state arrays shared by every Keyboard object, while timers and delays belong
 * to each object. A poll consumes the key's changed flag, so another object polling later does not
 * see that change.
 */
#include "engine/platform/Keyboard.h"

#include <cstring>

namespace {
bool g_firstKeyboardMade = false;
}

Keyboard::Keyboard() {
    // Later objects must not wipe keys that are already held.
    if (!g_firstKeyboardMade) {
        g_firstKeyboardMade = true;
        std::memset(keyDown, 0, sizeof keyDown);
        std::memset(keyChanged, 0, sizeof keyChanged);
    }
}

uint8_t Keyboard::poll(uint16_t key) {
    if (key >= KEY_COUNT) return 0;
    return pollFlagged(key, keyChanged[key], keyDown[key]);
}

void Keyboard::reset() {
    restartControls();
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
