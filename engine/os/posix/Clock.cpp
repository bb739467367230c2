// POSIX host clock under engine/os/Clock.cpp (Backend.h): the monotonic
// counter, the tick count taken from it, and sleeps.
// Depends on: clock_gettime(CLOCK_MONOTONIC) and nanosleep.
#include <time.h>

#include "engine/os/Backend.h"

namespace os {
namespace host {

int64_t counterMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

uint32_t tickMillis() { return static_cast<uint32_t>(static_cast<uint64_t>(counterMicros() / 1000)); }

void sleepMillis(int32_t ms) {
    if (ms <= 0) return;
    timespec req{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&req, &req) != 0) {}
}

}  // namespace host
}  // namespace os
