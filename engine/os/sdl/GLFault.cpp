// Test hook of the GL side of the window layer (failNextGLContext in
// engine/os/Window.h): the next context creation or binding of GLContext.cpp
// fails once.
// Lacks: nothing; it calls no host API.
// Depends on: nothing but <atomic>.
#include "engine/os/sdl/GLFault.h"

#include <atomic>

namespace os {
namespace {

std::atomic<GLFault> g_pending{GLFault::kNone};

}  // namespace

void failNextGLContext(GLFault fault) { g_pending.store(fault); }

bool takeGLFault(GLFault fault) {
    GLFault expected = fault;
    return fault != GLFault::kNone && g_pending.compare_exchange_strong(expected, GLFault::kNone);
}

}  // namespace os
