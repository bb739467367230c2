// SDL2 backend of the joystick functions (engine/os/Joystick.h). Identifiers
// are slots: a device that appears takes the first free slot and keeps it
// until it goes away; a returning device (a new SDL instance) takes the
// first free slot again.
// Depends on: SDL2's joystick subsystem, read by polling (its events are
// off).
#include <SDL.h>

#include <algorithm>
#include <iterator>

#include "engine/os/Joystick.h"

namespace os {

namespace {

SDL_Joystick* g_slots[JOYSTICK_IDS] = {};
bool g_tried = false;
bool g_up = false;

bool start() {
    if (!g_tried) {
        g_tried = true;
        // Readings do not depend on which window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        g_up = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        // State is read by polling; no events pile up in the queue.
        if (g_up) SDL_JoystickEventState(SDL_IGNORE);
    }
    return g_up;
}

bool inSlots(SDL_JoystickID instance) {
    for (SDL_Joystick* j : g_slots) {
        if (j && SDL_JoystickInstanceID(j) == instance) return true;
    }
    return false;
}

// Frees the slots of devices that went away and opens new ones.
void refresh() {
    SDL_JoystickUpdate();
    for (SDL_Joystick*& j : g_slots) {
        if (j && !SDL_JoystickGetAttached(j)) {
            SDL_JoystickClose(j);
            j = nullptr;
        }
    }
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(i);
        if (instance < 0 || inSlots(instance)) continue;
        SDL_Joystick** free = std::find(std::begin(g_slots), std::end(g_slots), nullptr);
        if (free == std::end(g_slots)) break;
        *free = SDL_JoystickOpen(i);
    }
}

SDL_Joystick* device(uint32_t id) {
    if (id >= JOYSTICK_IDS || !start()) return nullptr;
    refresh();
    return g_slots[id];
}

uint32_t povOf(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return JOYSTICK_POV_CENTERED;
    }
}

}  // namespace

bool readJoystick(uint32_t id, JoystickReading* out) {
    SDL_Joystick* j = device(id);
    if (!j || !out) return false;
    JoystickReading r{};
    int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b) {
        if (SDL_JoystickGetButton(j, b)) r.buttons |= 1u << b;
    }
    r.pov = SDL_JoystickNumHats(j) > 0 ? povOf(SDL_JoystickGetHat(j, 0)) : JOYSTICK_POV_CENTERED;
    int axes = std::clamp(SDL_JoystickNumAxes(j), 0, static_cast<int>(JOYSTICK_AXES));
    for (int a = 0; a < static_cast<int>(JOYSTICK_AXES); ++a) {
        // SDL's -32768..32767 becomes 0..65535; missing axes sit in the centre.
        int32_t v = a < axes ? SDL_JoystickGetAxis(j, a) : 0;
        r.axes[a] = static_cast<uint32_t>(v + 32768);
    }
    *out = r;
    return true;
}

bool joystickCaps(uint32_t id, JoystickCaps* out) {
    SDL_Joystick* j = device(id);
    if (!j || !out) return false;
    JoystickCaps c{};
    c.axisCount = static_cast<uint32_t>(std::clamp(SDL_JoystickNumAxes(j), 0, static_cast<int>(JOYSTICK_AXES)));
    c.buttonCount = static_cast<uint32_t>(std::max(SDL_JoystickNumButtons(j), 0));
    c.hasPov = SDL_JoystickNumHats(j) > 0;
    for (uint32_t a = 0; a < JOYSTICK_AXES; ++a) {
        c.axisMin[a] = 0;
        c.axisMax[a] = 65535;
    }
    *out = c;
    return true;
}

}  // namespace os
