/*
 * Polls the mouse buttons with auto-repeat and reads, moves and shows the cursor through the os
 * layer. A button poll first checks that the cursor is in the main window's client area, then
 * works on the shared button arrays. The cursor functions are static and keep no position of their
 * own, so each read asks the platform again.
 */
#include "engine/platform/Mouse.h"

#include <cstring>

#include "engine/os/Cursor.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"

namespace {

bool g_firstMouseMade = false;

// A button that was down is flagged as well as cleared, so its next poll inside the window goes
// back to idle and a new press fires at once.
void releaseButtons() {
    for (int b = 0; b < Mouse::BUTTON_COUNT; ++b) {
        if (Mouse::buttonDown[b] != 0) Mouse::buttonChanged[b] = 1;
        Mouse::buttonDown[b] = 0;
    }
}

}  // namespace

Mouse::Mouse() {
    if (!g_firstMouseMade) {
        g_firstMouseMade = true;
        std::memset(buttonDown, 0, sizeof buttonDown);
        std::memset(buttonChanged, 0, sizeof buttonChanged);
    }
}

uint8_t Mouse::poll(int32_t code) {
    // This comes before the code check, so even a poll with an unknown code releases the buttons.
    // Without a main window the test is false too, and the same happens.
    if (!isCursorInClient()) {
        releaseButtons();
        return 0;
    }
    if (code < CODE_LEFT || code > CODE_MIDDLE) return 0;
    int i = code - CODE_LEFT;
    return pollFlagged(i, buttonChanged[i], buttonDown[i]);
}

void Mouse::reset() {
    restartControls();
    std::memset(buttonDown, 0, sizeof buttonDown);
    std::memset(buttonChanged, 0, sizeof buttonChanged);
}

Mouse* Mouse::instance() {
    static Mouse mouse;
    return &mouse;
}

bool Mouse::isButtonPressed(uint16_t button) {
    if (button < 1 || button > BUTTON_COUNT) return false;
    // Button 2 becomes code 11, which poll turns into index 1.
    return instance()->poll(CODE_LEFT + button - 1) == 1;
}

void Mouse::setButtonDelays(uint16_t button, uint32_t first, uint32_t repeat) {
    instance()->setDelays(button, first, repeat);
}

void Mouse::getCursorPos(int32_t* x, int32_t* y) {
    int32_t cx = 0, cy = 0;
    os::getCursorPos(&cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}

void Mouse::getClientCursorPos(int32_t* x, int32_t* y) {
    int32_t cx = 0, cy = 0, ox = 0, oy = 0;
    os::getCursorPos(&cx, &cy);
    // A cursor at screen x 500 with the client origin at 120 gives 380. If the origin cannot be
    // had, the screen coordinates are returned unchanged.
    if (os::clientOrigin(App::getHwnd(), &ox, &oy)) {
        cx -= ox;
        cy -= oy;
    }
    if (x) *x = cx;
    if (y) *y = cy;
}

int32_t Mouse::getCursorX() {
    int32_t x = 0;
    getCursorPos(&x, nullptr);
    return x;
}

int32_t Mouse::getCursorY() {
    int32_t y = 0;
    getCursorPos(nullptr, &y);
    return y;
}

int32_t Mouse::getClientCursorX() {
    int32_t x = 0;
    getClientCursorPos(&x, nullptr);
    return x;
}

int32_t Mouse::getClientCursorY() {
    int32_t y = 0;
    getClientCursorPos(nullptr, &y);
    return y;
}

bool Mouse::setCursorPos(int32_t x, int32_t y) { return os::setCursorPos(x, y); }

// The y read just before is written back, because the platform call sets both coordinates
// together.
bool Mouse::setCursorX(int32_t x) { return setCursorPos(x, getCursorY()); }

bool Mouse::setCursorY(int32_t y) { return setCursorPos(getCursorX(), y); }

int32_t Mouse::showCursor(uint8_t flag) {
    // Stored whatever the platform call returns, so this is the visibility requested, not a
    // confirmed one.
    cursorShown = flag;
    return os::showCursor(flag != 0);
}

uint8_t Mouse::isCursorShown() { return cursorShown; }

bool Mouse::isCursorInClient() {
    os::Window* w = App::getHwnd();
    int32_t width = 0, height = 0, ox = 0, oy = 0, cx = 0, cy = 0;
    // Without a main window there is no client area to be in.
    if (!os::getClientSize(w, &width, &height) || !os::clientOrigin(w, &ox, &oy)) return false;
    os::getCursorPos(&cx, &cy);
    // In 64 bits the origin plus the size cannot overflow. With origin 100 and width 640, x from
    // 100 to 740 counts as inside.
    int64_t x = cx, y = cy;
    return ox <= x && x <= int64_t{ox} + width && oy <= y && y <= int64_t{oy} + height;
}

int32_t Mouse::instanceResetWheel() {
    // The wheel is static, so this call only makes sure the singleton exists.
    instance();
    resetWheel();
    return 0;
}

int32_t Mouse::instanceGetWheel() {
    instance();
    return getWheel();
}

void Mouse::instanceGetCursorPos(int32_t* x, int32_t* y) {
    instance();
    getCursorPos(x, y);
}

bool Mouse::instanceSetCursorPos(int32_t x, int32_t y) {
    instance();
    return setCursorPos(x, y);
}
