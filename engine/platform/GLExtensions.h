#pragma once
// Extension names and the multisample pixel-format search.
#include <cstdint>

#include "engine/os/Window.h"

// Whole-word match of name in a blank-separated list; false for a null
// list or an empty name.
bool extensionListHas(const char* list, const char* name);
// The name among the window system's (GLX/EGL) or the current GL context's
// extensions.
bool hasGlExtension(const char* name);
// Sample count of the multisampled format found (samples, then 2 fewer
// each try while at least 2), its format stored through format; 0 (format
// 0) when there is none. Under GLX it needs "GLX_ARB_multisample" and
// GLX 1.3 for pixel formats.
uint16_t findMultisampleFormat(os::Window* window, uint16_t samples, int32_t* format);
// The multisampled window format asked for with the given sample count:
// 24 colour bits, 8 alpha, 16 depth, no stencil, double-buffered.
os::GLFormat multisampleGLFormat(int samples);
