#pragma once
// The process-wide input state (Keyboard::keyDown/keyChanged,
// Mouse::buttonDown/buttonChanged, Mouse::wheel, Mouse::cursorShown).
#include "engine/platform/Keyboard.h"
#include "engine/platform/Mouse.h"

// Every held key and button becomes released and changed; the wheel stays.
void releaseAllInput();
