// SDL2 backend of the cursor functions (engine/os/Cursor.h).
// Lacks: under the virtual display, pointer moves that XTEST tools make by
// warping are not seen by getCursorPos (real motion and setCursorPos are).
// Depends on: SDL2 video (started by the window layer) and the SDL window
// of a layer window (WindowInternal.h).
#include <SDL.h>

#include "engine/os/Cursor.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {

bool getCursorPos(int32_t* x, int32_t* y) {
    int cx = 0, cy = 0;
    bool ok = isVideoInitialised();
    if (ok) SDL_GetGlobalMouseState(&cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
    return ok;
}

bool setCursorPos(int32_t x, int32_t y) {
    if (!isVideoInitialised()) return false;
    return SDL_WarpMouseGlobal(x, y) == 0;
}

int32_t showCursor(bool show) {
    if (!isVideoInitialised()) return -1;
    if (SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE) < 0) return -1;
    int r = SDL_ShowCursor(SDL_QUERY);  // the call above answers the old state
    return r < 0 ? -1 : r;
}

bool clientOrigin(const Window* window, int32_t* x, int32_t* y) {
    int wx = 0, wy = 0;
    SDL_Window* s = sdlWindowOf(window);
    if (s) SDL_GetWindowPosition(s, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
    return s != nullptr;
}

}  // namespace os
