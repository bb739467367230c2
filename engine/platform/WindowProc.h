#pragma once
// The main window's procedure: quit and inactive flags, viewport, input
// state and the minimum window size.
#include <cstdint>

#include "engine/os/WindowMessage.h"

intptr_t windowProc(os::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
