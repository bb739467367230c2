#pragma once
// Shared by Window.cpp and GLContext.cpp only: the layer window, the state of
// the SDL window layer, and the pixel-format setup that both use.
#include <SDL.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/os/Window.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {

struct Window {
    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    WindowProc proc = nullptr;
    // Client size the layer last set or reported; a size event that differs
    // from it comes from the user dragging the frame.
    int32_t knownWidth = 0;
    int32_t knownHeight = 0;
    // Outer rectangle as of the last size the layer set or reported; which
    // of its edges a resize moved tells the sizing edge.
    Rect knownRect{};
};

// Everything the window layer keeps between calls; one instance, g_state
// (Window.cpp).
struct WindowLayerState {
    std::string driverChoice;  // setVideoDriver's name, when driverChosen
    bool driverChosen = false;
    bool videoUp = false;
    std::vector<Window*> windows;  // every live window, in creation order
    std::deque<Message> queue;     // translated messages not yet taken
    SdlEventHook hooks[8] = {};
    std::string lastError;  // videoError()
};

extern WindowLayerState g_state;

// The live window with this SDL id, or null.
Window* findById(uint32_t id);
// Whether w is a live window of the layer.
bool isReal(const Window* w);
// Records why a call failed (videoError()), with SDL's own word in
// brackets when withSdlWord is set and SDL has one.
void noteVideoError(const char* what, bool withSdlWord);
// Sets SDL's GL attributes for the next GL window (GLContext.cpp).
void applyFormat(const GLFormat& f);

}  // namespace os
