// Preloaded into the shipped executable by the frame-rate benchmark: counts
// its buffer swaps, without changing it. Every quarter of a second of swaps
// the count, the monotonic time of that swap and the context's sample count
// are written to the start of the file named by QUILL_SWAPS_FILE.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "bench/swapcount/SwapRecord.h"

namespace {

using SwapFn = void (*)(void*);
using GetIntegervFn = void (*)(unsigned, int*);

SwapFn g_realSwap = nullptr;
int g_fd = -2;
SwapRecord g_record;
uint64_t g_lastWrite = 0;

uint64_t nowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
    if (!g_realSwap) g_realSwap = reinterpret_cast<SwapFn>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (g_fd == -2) {
        const char* path = getenv("QUILL_SWAPS_FILE");
        g_fd = path ? open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644) : -1;
        if (auto get = reinterpret_cast<GetIntegervFn>(dlsym(RTLD_DEFAULT, "glGetIntegerv"))) {
            get(0x80A9 /* GL_SAMPLES */, &g_record.samples);
        }
    }
    if (g_realSwap) g_realSwap(window);
    ++g_record.swaps;
    const uint64_t t = nowNs();
    if (g_fd >= 0 && t - g_lastWrite >= 250000000u) {
        g_lastWrite = t;
        g_record.ns = t;
        if (pwrite(g_fd, &g_record, sizeof g_record, 0) != sizeof g_record) g_fd = -1;
    }
}
