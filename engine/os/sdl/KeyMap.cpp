// SDL2 key table: SDL keys to the virtual-key codes of engine/os/Keys.h
// (declared in KeyMap.h), for the event translation of Window.cpp.
// Depends on: SDL2's key and scancode names only.
#include "engine/os/sdl/KeyMap.h"

#include <SDL.h>

#include "engine/os/Keys.h"

namespace os {

// Resolves a key in three passes, and the first match wins. Keypad keys and a few fixed keys go by
// scancode, which names the physical position. Everything else goes by keycode, which follows the
// user's layout, first through contiguous ranges and then through a table. Keys whose keycode
// matched nothing get a last try by position, and 0 is the answer when that fails too. The
// function keeps no state, so the order of the passes is what decides between two possible codes.
uint16_t virtualKeyFromSdl(int32_t keycode, int32_t scancode) {
    // Keypad and a few position-bound keys first, by scancode.
    switch (scancode) {
        case SDL_SCANCODE_KP_0: return VK_NUMPAD0;
        case SDL_SCANCODE_KP_1: return VK_NUMPAD1;
        case SDL_SCANCODE_KP_2: return VK_NUMPAD2;
        case SDL_SCANCODE_KP_3: return VK_NUMPAD3;
        case SDL_SCANCODE_KP_4: return VK_NUMPAD4;
        case SDL_SCANCODE_KP_5: return VK_NUMPAD5;
        case SDL_SCANCODE_KP_6: return VK_NUMPAD6;
        case SDL_SCANCODE_KP_7: return VK_NUMPAD7;
        case SDL_SCANCODE_KP_8: return VK_NUMPAD8;
        case SDL_SCANCODE_KP_9: return VK_NUMPAD9;
        case SDL_SCANCODE_KP_PERIOD: return VK_DECIMAL;
        case SDL_SCANCODE_KP_DIVIDE: return VK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY: return VK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS: return VK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS: return VK_ADD;
        // The main Return key gives the same code further down, so a caller cannot tell the two
        // apart by the result.
        case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
        case SDL_SCANCODE_NUMLOCKCLEAR: return VK_NUMLOCK;
        // Settled before the keycode table, because a layout that puts a backslash on this extra
        // key would otherwise make it VK_OEM_5.
        case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
        default: break;
    }
    // SDL's letter keycodes are lower-case ASCII while the virtual codes are the upper-case
    // letters: 'c' (99) is 2 past SDLK_a and gives 'C' (67). Going by keycode means the key that
    // types A on a French layout gives 'A', wherever it sits.
    if (keycode >= SDLK_a && keycode <= SDLK_z) return static_cast<uint16_t>('A' + (keycode - SDLK_a));
    if (keycode >= SDLK_0 && keycode <= SDLK_9) return static_cast<uint16_t>('0' + (keycode - SDLK_0));
    // F1 to F12 and F13 to F24 need separate ranges because SDL's numbering is not continuous
    // between them: Print Screen, Insert, the arrows and the keypad lie in the gap. F5 is 4 past
    // SDLK_F1 and gives VK_F1 + 4.
    if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return static_cast<uint16_t>(VK_F1 + (keycode - SDLK_F1));
    if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return static_cast<uint16_t>(VK_F13 + (keycode - SDLK_F13));
    switch (keycode) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_CLEAR: return VK_CLEAR;
        case SDLK_RETURN:
        case SDLK_RETURN2: return VK_RETURN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_PAUSE: return VK_PAUSE;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_SELECT: return VK_SELECT;
        case SDLK_EXECUTE: return VK_EXECUTE;
        case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_HELP: return VK_HELP;
        case SDLK_LGUI: return VK_LWIN;
        case SDLK_RGUI: return VK_RWIN;
        case SDLK_APPLICATION:
        case SDLK_MENU: return VK_APPS;
        case SDLK_SLEEP: return VK_SLEEP;
        case SDLK_SCROLLLOCK: return VK_SCROLL;
        case SDLK_MUTE:
        case SDLK_AUDIOMUTE: return VK_VOLUME_MUTE;
        case SDLK_VOLUMEDOWN: return VK_VOLUME_DOWN;
        case SDLK_VOLUMEUP: return VK_VOLUME_UP;
        case SDLK_AUDIONEXT: return VK_MEDIA_NEXT_TRACK;
        case SDLK_AUDIOPREV: return VK_MEDIA_PREV_TRACK;
        case SDLK_AUDIOSTOP: return VK_MEDIA_STOP;
        case SDLK_AUDIOPLAY: return VK_MEDIA_PLAY_PAUSE;
        // Punctuation follows the layout first: the German minus key sits where a US keyboard has
        // the slash, and its keycode makes it VK_OEM_MINUS, not VK_OEM_2.
        case SDLK_SEMICOLON: return VK_OEM_1;
        case SDLK_EQUALS:
        // Some layouts, the German one among them, have plus as an unshifted key with a keycode of
        // its own.
        case SDLK_PLUS: return VK_OEM_PLUS;
        case SDLK_COMMA: return VK_OEM_COMMA;
        case SDLK_MINUS: return VK_OEM_MINUS;
        case SDLK_PERIOD: return VK_OEM_PERIOD;
        case SDLK_SLASH: return VK_OEM_2;
        case SDLK_BACKQUOTE: return VK_OEM_3;
        case SDLK_LEFTBRACKET: return VK_OEM_4;
        case SDLK_BACKSLASH: return VK_OEM_5;
        case SDLK_RIGHTBRACKET: return VK_OEM_6;
        case SDLK_QUOTE: return VK_OEM_7;
        default: break;
    }
    // Keys of other layouts without a symbol of their own: by position.
    switch (scancode) {
        // Reached when the keycode has no case above. The German ö, for example, has the keycode
        // 246 but sits at the US semicolon, so it becomes VK_OEM_1.
        case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
        case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
        case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
        case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
        case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
        case SDL_SCANCODE_SLASH: return VK_OEM_2;
        case SDL_SCANCODE_GRAVE: return VK_OEM_3;
        case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
        case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
        case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
        case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
        default: return 0;
    }
}

}  // namespace os
