#pragma once
// For the other SDL backend files (cursor, boxes, prompt, joystick): the SDL
// side of layer windows and a hook into the event translation.
#include <SDL.h>

#include "engine/os/Window.h"

namespace os {

// The SDL window behind a layer window; null for null or a destroyed one.
SDL_Window* sdlWindowOf(const Window* window);
// The SDL window of the current GL context, else the first layer window;
// null when there is none.
SDL_Window* anySdlWindow();
// The layer window of an SDL window id; null when it is none of ours.
Window* windowOfSdlId(uint32_t windowId);

// Called for every SDL event taken from SDL's queue, before the layer's own
// translation; a hook that returns true has consumed the event (it may
// queue messages with postMessage). Up to 8 hooks.
using SdlEventHook = bool (*)(const SDL_Event& event);
bool addSdlEventHook(SdlEventHook hook);
void removeSdlEventHook(SdlEventHook hook);

// Moves SDL's pending events into the layer's queue (the hooks seeing each
// first) without taking a message: for modal loops of other windows.
void pumpSdlEvents();

}  // namespace os
