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
