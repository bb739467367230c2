// SDL2 backend of the cursor functions (engine/os/Cursor.h). Positions are
// asked of the X server, so they follow a pointer moved by any client.
// Depends on: SDL2 video (started by the window layer), SDL_syswm and Xlib
// under x11, and the SDL window of a layer window (WindowInternal.h).
#include <SDL.h>
#include <SDL_syswm.h>

#include "engine/os/Cursor.h"
#include "engine/os/Window.h"
#include "engine/os/sdl/WindowInternal.h"

namespace os {

namespace {

// The X connection and window behind an SDL window; false for another
// video driver.
bool x11Of(SDL_Window* s, SDL_SysWMinfo* info) {
    if (!s) return false;
    SDL_VERSION(&info->version);
    if (SDL_GetWindowWMInfo(s, info) != SDL_TRUE) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    return info->subsystem == SDL_SYSWM_X11 && info->info.x11.display;
#else
    return false;
#endif
}

// The pointer as the X server has it now. SDL's global mouse state follows
// only the motion it is told about (XInput2 raw motion), so a pointer moved
// by another client (automation, remote desktops, XTEST) would stay where
// SDL last saw it.
bool queryPointer(int* x, int* y) {
    SDL_SysWMinfo info;
    if (!x11Of(anySdlWindow(), &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* d = info.info.x11.display;
    ::Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    *x = rx;
    *y = ry;
    return true;
#else
    (void)x;
    (void)y;
    return false;
#endif
}

// Screen position of the client area's origin as the X server has it now
// (the window manager may have moved the frame since SDL last heard).
bool queryClientOrigin(SDL_Window* s, int* x, int* y) {
    SDL_SysWMinfo info;
    if (!x11Of(s, &info)) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* d = info.info.x11.display;
    ::Window child = 0;
    return XTranslateCoordinates(d, info.info.x11.window, DefaultRootWindow(d), 0, 0, x, y, &child) != 0;
#else
    (void)x;
    (void)y;
    return false;
#endif
}

}  // namespace

bool getCursorPos(int32_t* x, int32_t* y) {
    int cx = 0, cy = 0;
    bool ok = isVideoInitialised();
    if (ok && !queryPointer(&cx, &cy)) SDL_GetGlobalMouseState(&cx, &cy);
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
    if (s && !queryClientOrigin(s, &wx, &wy)) SDL_GetWindowPosition(s, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
    return s != nullptr;
}

}  // namespace os
