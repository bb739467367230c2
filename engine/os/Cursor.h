#pragma once
// The mouse cursor in screen coordinates: position, warp, visibility, and
// the client-area origin of a window on the screen.
#include <cstdint>

namespace os {

struct Window;

// Cursor position on the screen; false (0, 0) without video.
bool getCursorPos(int32_t* x, int32_t* y);
// Moves the cursor to a screen position; false without video.
bool setCursorPos(int32_t x, int32_t y);
// Shows (true) or hides the cursor; the resulting state, 1 shown or 0
// hidden, or -1 when it cannot be changed.
int32_t showCursor(bool show);
// Screen position of the window's client-area origin; false (0, 0) without
// a window.
bool clientOrigin(const Window* window, int32_t* x, int32_t* y);

}  // namespace os
