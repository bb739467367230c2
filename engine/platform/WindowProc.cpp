/*
 * Turns window messages into engine state: key, button and wheel input goes to Keyboard and Mouse
 * for later polls, quit and inactive flags go to App. Input messages still pass on to the default
 * handler, while size, close and sizing messages are answered here. During a resize drag the
 * proposed rectangle is edited in place against the minimum that Screen derives.
 */
#include "engine/platform/WindowProc.h"

#include "engine/graphics/Renderer.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/InputState.h"
#include "engine/platform/Screen.h"

namespace {

// The range test comes before the narrowing cast: with a 64-bit uintptr_t, 0x100000041 would
// otherwise shrink to 0x41 and be recorded as a real key.
void recordKey(uintptr_t code, uint8_t down) {
    if (code > 255) return;
    Keyboard::setKeyState(static_cast<uint32_t>(code), down);
}

// Grows a too small rectangle by moving the dragged edge, so the opposite edge stays put. With a
// minimum height of 300, top 100 and bottom 300 become bottom 400 when the bottom is dragged, or
// top 0 when the top is. A size already large enough is written back unchanged.
void keepMinimumSize(uintptr_t edge, os::Rect* r) {
    if (!r) return;
    uint32_t h = static_cast<uint32_t>(r->bottom - r->top);
    if (h < Screen::getMinWindowHeight()) h = Screen::getMinWindowHeight();
    if (edge == os::SIZE_EDGE_BOTTOM || edge == os::SIZE_EDGE_BOTTOMLEFT || edge == os::SIZE_EDGE_BOTTOMRIGHT) {
        r->bottom = r->top + static_cast<int32_t>(h);
    } else {
        r->top = r->bottom - static_cast<int32_t>(h);
    }
    uint32_t w = static_cast<uint32_t>(r->right - r->left);
    if (w < Screen::getMinWindowWidth()) w = Screen::getMinWindowWidth();
    if (edge == os::SIZE_EDGE_RIGHT || edge == os::SIZE_EDGE_TOPRIGHT || edge == os::SIZE_EDGE_BOTTOMRIGHT) {
        r->right = r->left + static_cast<int32_t>(w);
    } else {
        r->left = r->right - static_cast<int32_t>(w);
    }
}

}  // namespace

intptr_t windowProc(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case os::MSG_DESTROY: App::setQuitFlag(1); return 0;
        case os::MSG_CLOSE:
        case os::MSG_QUIT:
            App::setQuitFlag(1);
            os::postQuitMessage(0);
            return 0;
        case os::MSG_SIZE:
            if (Renderer* r = App::getRenderer()) {
                uintptr_t lp = static_cast<uintptr_t>(lParam);
                // Width is in the low word and height in the high word: 0x01680280 is 640 by 360.
                r->setViewport(os::loWord(lp), os::hiWord(lp));
            }
            return 0;
        case os::MSG_ACTIVATE: {
            uint8_t inactive = os::loWord(wParam) == os::ACTIVATE_INACTIVE ? 1 : 0;
            App::setInactive(inactive);
            // Key and button releases that happen while another window has the focus may not
            // arrive here, so held input is dropped now, before the callback runs.
            if (inactive == 1) releaseAllInput();
            if (AppActivationCallback cb = App::getActivationCallback()) cb(inactive);
            return os::defWindowProc(window, message, wParam, lParam);
        }
        case os::MSG_KEYDOWN:
        case os::MSG_SYSKEYDOWN: recordKey(wParam, 1); return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_KEYUP:
        case os::MSG_SYSKEYUP: recordKey(wParam, 0); return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_LBUTTONDOWN:
        case os::MSG_LBUTTONUP:
            Mouse::setButtonState(0, message == os::MSG_LBUTTONDOWN ? 1 : 0);
            return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_RBUTTONDOWN:
        case os::MSG_RBUTTONUP:
            Mouse::setButtonState(1, message == os::MSG_RBUTTONDOWN ? 1 : 0);
            return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_MBUTTONDOWN:
        case os::MSG_MBUTTONUP:
            Mouse::setButtonState(2, message == os::MSG_MBUTTONDOWN ? 1 : 0);
            return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_MOUSEWHEEL: {
            // The signed cast keeps the direction: a high word of 0xFF88 is -120, which adds -1
            // notch.
            int16_t delta = static_cast<int16_t>(os::hiWord(wParam));
            Mouse::addWheel(static_cast<int16_t>(delta / 120));
            return os::defWindowProc(window, message, wParam, lParam);
        }
        case os::MSG_SYSCOMMAND:
            // Answering 0 withholds these two commands from the default handler, which would start
            // the screen saver or power down the monitor.
            if (wParam == os::SC_SCREENSAVE || wParam == os::SC_MONITORPOWER) return 0;
            return os::defWindowProc(window, message, wParam, lParam);
        case os::MSG_SIZING:
            Screen::refreshMinimum(false);  // the frame may have come or changed since
            keepMinimumSize(wParam, reinterpret_cast<os::Rect*>(lParam));
            return 1;
        default: return os::defWindowProc(window, message, wParam, lParam);
    }
}
