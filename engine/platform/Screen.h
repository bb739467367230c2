#pragma once
// Display settings the renderer uses when it makes the main window: client
// size, antialiasing request, icon and the window's minimum size.
#include <cstdint>

class Screen {
public:
    static Screen* instance();

    static void setSize(int32_t width, int32_t height);
    static int32_t getWidth();
    static int32_t getHeight();

    // On only for the flag exactly 1 with 2, 4, 6 or 8 samples; any other
    // request turns it off with 0 samples.
    static void setAntialiasing(uint8_t on, uint16_t samples);
    static uint8_t isAntialiasing();
    // The sample count while antialiasing is on, else 0.
    static int32_t getSamples();

    static void setIcon(uintptr_t resourceId);
    static uintptr_t getIcon();

    // The main window's current client size; 0 without a window.
    static int32_t getClientWidth();
    static int32_t getClientHeight();

    static uint32_t getRequestedClientWidth();
    static uint32_t getRequestedClientHeight();
    static uint32_t getMinWindowWidth();
    static uint32_t getMinWindowHeight();
    // Records the requested client size and, once the window exists,
    // derives the minimum outer window size that holds it.
    static void fitWindow(uint32_t width, uint32_t height);
    // Derives the minimum again for the requested client size with the
    // main window's frame as the window system reports it now (a window
    // manager adds its frame only once the window is mapped), and hands it
    // to the window system when it changed, or always with force.
    static void refreshMinimum(bool force);

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

private:
    Screen() = default;
};
