#pragma once
// Looks at and pokes X windows from the outside, as a window manager or
// another client would.
#include <cstdint>
#include <string>
#include <vector>

namespace quilltest {

// X id of the first viewable top-level window whose title is exactly
// title, or 0; keeps looking until timeoutMs passed.
uint64_t findWindowByTitle(const std::string& title, int timeoutMs);
// _NET_WM_NAME (or WM_NAME) of a window; "" when none.
std::string windowTitle(uint64_t xid);
// Size of the window's area (its client area without a window manager).
bool windowSize(uint64_t xid, int* width, int* height);
// The window's pixels as 0xRRGGBB, row after row; empty on failure or
// while it is not viewable.
std::vector<uint32_t> windowPixels(uint64_t xid, int* width, int* height);
// Sends the WM_DELETE_WINDOW close request a window manager sends.
bool sendDeleteWindow(uint64_t xid);
// Resizes the window as a user dragging its frame would.
bool resizeWindow(uint64_t xid, int width, int height);
// Moves and resizes the window in one request, as a window manager
// applying a drag of any edge would.
bool moveResizeWindow(uint64_t xid, int x, int y, int width, int height);
// Gives the keyboard focus to the window (XSetInputFocus) and waits until
// the server reports it.
bool focusWindow(uint64_t xid);
// The window that holds the keyboard focus on the X server (or the root, or
// 0 for none).
uint64_t inputFocus();
// Pointer position on the screen as the X server has it; false without a
// display.
bool pointerPosition(int* x, int* y);
// Moves the pointer from another process (xdotool mousemove, through
// XTEST) and waits until the server has it there; false on failure.
bool movePointerFromOutside(int x, int y);
// Whether a window manager runs on the display (EWMH check window on the root).
bool windowManagerRunning();
// The frame a window manager reports around a client window (_NET_FRAME_EXTENTS).
struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
};
bool frameExtents(uint64_t xid, Frame* frame);
// The minimum client size a window asks the window manager for (WM_NORMAL_HINTS).
bool minimumSizeHint(uint64_t xid, int* width, int* height);
// A client window's outer rectangle (its frame included, right and bottom
// exclusive) and client size, as the X server has them.
struct Geometry {
    int left = 0, top = 0, right = 0, bottom = 0, clientWidth = 0, clientHeight = 0;
};
bool geometry(uint64_t xid, Geometry* g);
// A plain top-level X window of this process (no GL), mapped; 0 on failure.
uint64_t createPlainWindow(int width, int height);
void destroyPlainWindow(uint64_t xid);

}  // namespace quilltest
