/*
 * Holds the static keyboard and mouse state that the polls of Keyboard and Mouse read. The setters
 * flag a key or button as changed when its down byte differs from the stored one, and leave
 * clearing the flag to the poll.
 */
#include "engine/platform/InputState.h"

uint8_t Keyboard::keyDown[Keyboard::KEY_COUNT] = {};
uint8_t Keyboard::keyChanged[Keyboard::KEY_COUNT] = {};
uint8_t Mouse::buttonDown[Mouse::BUTTON_COUNT] = {};
uint8_t Mouse::buttonChanged[Mouse::BUTTON_COUNT] = {};
int16_t Mouse::wheel = 0;
uint8_t Mouse::cursorShown = 1;

void Keyboard::setKeyState(uint32_t key, uint8_t down) {
    if (key >= KEY_COUNT) return;
    if (keyDown[key] != down) keyChanged[key] = 1;
    keyDown[key] = down;
}

void Mouse::setButtonState(uint32_t index, uint8_t down) {
    if (index >= BUTTON_COUNT) return;
    if (buttonDown[index] != down) buttonChanged[index] = 1;
    buttonDown[index] = down;
}

int16_t Mouse::addWheel(int16_t amount) {
    // The sum is cut to 16 bits, so the total wraps: 32767 plus 1 gives -32768.
    wheel = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(wheel) + static_cast<uint16_t>(amount)));
    return wheel;
}

int32_t Mouse::getWheel() { return wheel; }

void Mouse::resetWheel() { wheel = 0; }

void releaseAllInput() {
    for (int k = 0; k < Keyboard::KEY_COUNT; ++k) {
        // Keys already up get no flag, so nothing is reported as changed without cause.
        if (Keyboard::keyDown[k] != 0) Keyboard::keyChanged[k] = 1;
        Keyboard::keyDown[k] = 0;
    }
    for (int b = 0; b < Mouse::BUTTON_COUNT; ++b) {
        if (Mouse::buttonDown[b] != 0) Mouse::buttonChanged[b] = 1;
        Mouse::buttonDown[b] = 0;
    }
}
