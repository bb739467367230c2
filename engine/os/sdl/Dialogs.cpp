// SDL2 message boxes under engine/os/Dialogs.cpp (Backend.h); the text
// prompt is TextPrompt.cpp.
// Depends on: SDL2's message box.
#include <SDL.h>

#include "engine/os/Backend.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {
namespace host {

int messageBox(Window* owner, const char* caption, const char* text, MessageBoxKind kind) {
    if (!initVideo()) return MESSAGEBOX_FAILED;
    const SDL_MessageBoxButtonData info[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, MESSAGEBOX_OK, "OK"}};
    // A yes/no box cannot be dismissed with Escape: only the two answers end it.
    const SDL_MessageBoxButtonData question[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, MESSAGEBOX_YES, "Yes"},
                                                 {0, MESSAGEBOX_NO, "No"}};
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = sdlWindowOf(owner);
    data.title = caption;
    data.message = text;
    data.numbuttons = kind == MESSAGEBOX_QUESTION ? 2 : 1;
    data.buttons = kind == MESSAGEBOX_QUESTION ? question : info;
    // Without a window manager nobody gives the focus back when the box
    // closes; the owner takes it back itself, as after the text prompt.
    bool ownerFocused = data.window && SDL_GetKeyboardFocus() == data.window;
    int pressed = -1;
    int shown = SDL_ShowMessageBox(&data, &pressed);
    if (ownerFocused) focusWindow(owner);
    if (shown != 0) return MESSAGEBOX_FAILED;
    if (kind == MESSAGEBOX_QUESTION) return pressed == MESSAGEBOX_YES ? MESSAGEBOX_YES : MESSAGEBOX_NO;
    return MESSAGEBOX_OK;
}

}  // namespace host
}  // namespace os
