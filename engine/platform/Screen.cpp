/*
 * Stores the display settings and derives the smallest outer window size that still holds the
 * requested client size. fitWindow records a request and, if the main window exists, converts it
 * and passes the result to the window system. refreshMinimum repeats the conversion for the
 * recorded request, for when the frame has changed or the window came later.
 */
#include "engine/platform/Screen.h"

#include "engine/os/Window.h"
#include "engine/platform/App.h"

namespace {

int32_t g_width = 640;
int32_t g_height = 360;
uint8_t g_aa = 0;
uint16_t g_samples = 0;
uintptr_t g_icon = 1;
// Zero in these four means that nothing has been requested or derived yet.
uint32_t g_reqWidth = 0;
uint32_t g_reqHeight = 0;
uint32_t g_minWidth = 0;
uint32_t g_minHeight = 0;

}  // namespace

Screen* Screen::instance() {
    static Screen screen;
    return &screen;
}

void Screen::setSize(int32_t width, int32_t height) {
    g_width = width;
    g_height = height;
}

int32_t Screen::getWidth() { return g_width; }
int32_t Screen::getHeight() { return g_height; }

void Screen::setAntialiasing(uint8_t on, uint16_t samples) {
    // A sample count of 3 or a flag of 2 falls to the else branch and clears an earlier setting.
    if (on == 1 && (samples == 2 || samples == 4 || samples == 6 || samples == 8)) {
        g_aa = 1;
        g_samples = samples;
    } else {
        g_aa = 0;
        g_samples = 0;
    }
}

uint8_t Screen::isAntialiasing() { return g_aa; }
int32_t Screen::getSamples() { return g_aa == 1 ? g_samples : 0; }

void Screen::setIcon(uintptr_t resourceId) { g_icon = resourceId; }
uintptr_t Screen::getIcon() { return g_icon; }

int32_t Screen::getClientWidth() {
    int32_t w = 0;
    os::getClientSize(App::getHwnd(), &w, nullptr);
    return w;
}

int32_t Screen::getClientHeight() {
    int32_t h = 0;
    os::getClientSize(App::getHwnd(), nullptr, &h);
    return h;
}

uint32_t Screen::getRequestedClientWidth() { return g_reqWidth; }
uint32_t Screen::getRequestedClientHeight() { return g_reqHeight; }
uint32_t Screen::getMinWindowWidth() { return g_minWidth; }
uint32_t Screen::getMinWindowHeight() { return g_minHeight; }

void Screen::fitWindow(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return;
    // A size recorded before the window existed has no minimum yet, so the
    // same size given again once it exists still derives one.
    if (width == g_reqWidth && height == g_reqHeight && g_minWidth != 0) return;
    // Recorded before the window check, so refreshMinimum can still derive the minimum from it
    // later.
    g_reqWidth = width;
    g_reqHeight = height;
    os::Window* w = App::getHwnd();
    if (!w) return;
    // Clamped so that the cast cannot turn negative: 3000000000 becomes 2147483647.
    int32_t ow = static_cast<int32_t>(width > 0x7FFFFFFFu ? 0x7FFFFFFFu : width);
    int32_t oh = static_cast<int32_t>(height > 0x7FFFFFFFu ? 0x7FFFFFFFu : height);
    // On failure the previous minimum stays in force, although the new request is already
    // recorded.
    if (!os::adjustWindowSize(w, &ow, &oh)) return;
    g_minWidth = static_cast<uint32_t>(ow);
    g_minHeight = static_cast<uint32_t>(oh);
    // The window system keeps the same minimum while the frame is dragged.
    os::setMinimumSize(w, ow, oh);
}

void Screen::refreshMinimum(bool force) {
    os::Window* w = App::getHwnd();
    if (!w || g_reqWidth == 0 || g_reqHeight == 0) return;
    int32_t ow = static_cast<int32_t>(g_reqWidth > 0x7FFFFFFFu ? 0x7FFFFFFFu : g_reqWidth);
    int32_t oh = static_cast<int32_t>(g_reqHeight > 0x7FFFFFFFu ? 0x7FFFFFFFu : g_reqHeight);
    if (!os::adjustWindowSize(w, &ow, &oh)) return;
    // If the frame adds 16 by 39, a request of 640 by 360 gives 656 by 399; while that result
    // stays the same, the window system is called again only with force.
    if (!force && static_cast<uint32_t>(ow) == g_minWidth && static_cast<uint32_t>(oh) == g_minHeight) return;
    g_minWidth = static_cast<uint32_t>(ow);
    g_minHeight = static_cast<uint32_t>(oh);
    os::setMinimumSize(w, ow, oh);
}
