#pragma once
// Translation of SDL keys to the engine's virtual-key codes (engine/os/Keys.h).
#include <cstdint>

namespace os {

// Virtual-key code of an SDL key (SDL_Keycode, SDL_Scancode); 0 when it has none.
// The numeric keypad is taken by position, so keypad 0 is 96 whatever the
// lock state; both Return and keypad Enter are 13; Shift, Ctrl and Alt are
// the generic 16, 17 and 18 on either side.
uint16_t virtualKeyFromSdl(int32_t keycode, int32_t scancode);

}  // namespace os
