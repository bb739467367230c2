// The GL fault hook of Window.h for every backend: failNextGLContext sets
// it, and the backend's context code takes it (takeGLFault, Backend.h).
#include <atomic>

#include "engine/os/Backend.h"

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
