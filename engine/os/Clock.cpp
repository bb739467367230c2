// Clock.h for every backend: the manual clock for tests, over the host's
// counter, tick count and sleep (Backend.h).
#include "engine/os/Clock.h"

#include <atomic>

#include "engine/os/Backend.h"

namespace os {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<int64_t> g_manualCounter{0};
std::atomic<uint32_t> g_manualTicks{0};
// Sub-millisecond remainder carried by advanceManualClock, so that many
// small steps move the tick count as far as one large step.
std::atomic<int64_t> g_manualTickRemainder{0};

}  // namespace

int64_t counterNow() {
    if (g_manual.load(std::memory_order_acquire)) return g_manualCounter.load();
    return host::counterMicros();
}

int64_t counterFrequency() { return 1000000; }

uint32_t tickCount() {
    if (g_manual.load(std::memory_order_acquire)) return g_manualTicks.load();
    return host::tickMillis();
}

void sleepMillis(int32_t ms) {
    if (ms <= 0) return;
    if (g_manual.load(std::memory_order_acquire)) {
        advanceManualClock(static_cast<int64_t>(ms) * 1000);
        return;
    }
    host::sleepMillis(ms);
}

void useManualClock(bool on) {
    if (on && !g_manual.load()) {
        g_manualCounter.store(0);
        g_manualTicks.store(0);
        g_manualTickRemainder.store(0);
    }
    g_manual.store(on, std::memory_order_release);
}

bool isManualClock() { return g_manual.load(); }

void setManualCounter(int64_t micros) { g_manualCounter.store(micros); }

void setManualTicks(uint32_t ms) {
    g_manualTicks.store(ms);
    g_manualTickRemainder.store(0);
}

void advanceManualClock(int64_t micros) {
    g_manualCounter.fetch_add(micros);
    int64_t total = g_manualTickRemainder.load() + micros;
    int64_t whole = total / 1000;
    g_manualTickRemainder.store(total - whole * 1000);
    g_manualTicks.fetch_add(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

}  // namespace os
