// SDL2 backend of the message boxes (engine/os/Dialogs.h), and the switch to
// the scripted answerer for both kinds of modal box.
// Lacks: a question icon (both kinds show the information icon).
// Depends on: SDL2's message box; the text prompt of TextPrompt.cpp;
// utf8Prefix of DialogText.cpp.
#include <SDL.h>

#include "engine/os/Dialogs.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/TextPrompt.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {

namespace {
DialogAnswerer g_answerer;
bool g_scripted = false;
}  // namespace

void setDialogAnswerer(const DialogAnswerer* answerer) {
    g_scripted = answerer != nullptr;
    g_answerer = answerer ? *answerer : DialogAnswerer{};
}

int showMessageBox(Window* owner, const char* caption, const char* text, MessageBoxKind kind) {
    if (!caption || !text) return MESSAGEBOX_FAILED;
    if (g_scripted) {
        return g_answerer.messageBox ? g_answerer.messageBox(g_answerer.user, caption, text, kind) : MESSAGEBOX_FAILED;
    }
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

int showTextPrompt(Window* owner, const TextPromptDesc& desc, std::string* text) {
    if (!text) return TEXTPROMPT_FAILED;
    text->clear();
    int answer = TEXTPROMPT_FAILED;
    if (g_scripted) {
        if (g_answerer.textPrompt) answer = g_answerer.textPrompt(g_answerer.user, desc, text);
    } else {
        answer = runTextPrompt(owner, desc, text);
    }
    if (answer != TEXTPROMPT_CONFIRMED) {
        text->clear();
        return answer == TEXTPROMPT_CANCELLED ? TEXTPROMPT_CANCELLED : TEXTPROMPT_FAILED;
    }
    text->resize(utf8Prefix(*text, desc.maxBytes));
    return TEXTPROMPT_CONFIRMED;
}

}  // namespace os
