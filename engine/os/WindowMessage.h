#pragma once
// The engine's window messages: what the window layer turns OS events into,
// and what the engine's window procedure handles. Numbers and parameter
// packing follow the classic desktop conventions the engine was written for.
#include <cstdint>

namespace os {

struct Window;

enum : uint32_t {
    MSG_NONE = 0x0000,
    MSG_DESTROY = 0x0002,   // sent synchronously while a window is destroyed
    MSG_SIZE = 0x0005,      // lParam: client width (low 16 bits) | height << 16
    MSG_ACTIVATE = 0x0006,  // wParam low 16 bits: 0 inactive, 1 active
    MSG_CLOSE = 0x0010,     // close request (window manager, title bar)
    MSG_QUIT = 0x0012,      // the process was asked to end (signal)
    MSG_KEYDOWN = 0x0100,   // wParam: virtual-key code; OS repeat gives more key-downs
    MSG_KEYUP = 0x0101,
    MSG_SYSKEYDOWN = 0x0104,  // key down while Alt is held, Alt itself, F10
    MSG_SYSKEYUP = 0x0105,
    MSG_SYSCOMMAND = 0x0112,  // wParam: SC_* command
    MSG_LBUTTONDOWN = 0x0201,
    MSG_LBUTTONUP = 0x0202,
    MSG_RBUTTONDOWN = 0x0204,
    MSG_RBUTTONUP = 0x0205,
    MSG_MBUTTONDOWN = 0x0207,
    MSG_MBUTTONUP = 0x0208,
    MSG_MOUSEWHEEL = 0x020A,  // wParam high 16 bits: signed delta in 120ths of a notch
    MSG_SIZING = 0x0214,      // wParam: SIZE_EDGE_*; lParam: Rect* of the outer window
};

// MSG_ACTIVATE
enum : uint32_t { ACTIVATE_INACTIVE = 0, ACTIVATE_ACTIVE = 1 };

// MSG_SYSCOMMAND
enum : uint32_t { SC_SCREENSAVE = 0xF140, SC_MONITORPOWER = 0xF170 };

// MSG_SIZING edges
enum : uint32_t {
    SIZE_EDGE_LEFT = 1,
    SIZE_EDGE_RIGHT = 2,
    SIZE_EDGE_TOP = 3,
    SIZE_EDGE_TOPLEFT = 4,
    SIZE_EDGE_TOPRIGHT = 5,
    SIZE_EDGE_BOTTOM = 6,
    SIZE_EDGE_BOTTOMLEFT = 7,
    SIZE_EDGE_BOTTOMRIGHT = 8,
};

// Outer window rectangle in screen pixels (right and bottom exclusive).
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// One taken message.
struct Message {
    Window* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    Rect rect;  // MSG_SIZING: the rectangle lParam points to
};

// Window procedure: the engine's handler of one message.
using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Default handling of a message the procedure does not consume.
intptr_t defWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

inline uint16_t loWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t hiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

}  // namespace os
