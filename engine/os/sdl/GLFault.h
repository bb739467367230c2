#pragma once
// The GL fault a test asked for with failNextGLContext (engine/os/Window.h).
#include "engine/os/Window.h"

namespace os {

// True, once, when fault is the pending one: the caller then fails.
bool takeGLFault(GLFault fault);

}  // namespace os
