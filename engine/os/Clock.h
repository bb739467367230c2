#pragma once
// Monotonic time for the whole engine: a microsecond counter and a
// millisecond tick count. Tests may switch to a manual clock whose counter
// and tick count they set separately (one seam for the whole engine).
#include <cstdint>

namespace os {

// High-resolution counter in counts of counterFrequency() per second.
int64_t counterNow();
// Always 1,000,000: the counter counts microseconds.
int64_t counterFrequency();
// Milliseconds since an arbitrary start; wraps at 32 bits.
uint32_t tickCount();
// Sleeps the calling thread; 0 or less returns at once. Under the manual
// clock a sleep advances both the counter and the tick count instead.
void sleepMillis(int32_t ms);

// Manual clock for tests. While enabled, counterNow() and tickCount()
// return the values set here; nothing advances on its own.
void useManualClock(bool on);
bool isManualClock();
void setManualCounter(int64_t micros);
void setManualTicks(uint32_t ms);
// Moves both the counter and the tick count forward together.
void advanceManualClock(int64_t micros);

}  // namespace os
