/*
 * Measures time in segments: getElapsedUs adds the running segment to accumulated_ and starts the
 * next one, and the other readings and pause go through it. Each segment records a counter value
 * and a millisecond tick count together, so that the two can be compared later. The globalClock
 * functions forward to one shared Timer.
 */
#include "engine/core/Timer.h"

#include "engine/os/Clock.h"

namespace {

// Counts per second, read once by the first Timer built.
int64_t counterFrequency() {
    // The fallback of 1000000 keeps later divisions by the frequency away from zero.
    static const int64_t frequency = [] {
        const int64_t f = os::counterFrequency();
        return f > 0 ? f : int64_t{1000000};
    }();
    return frequency;
}

// value * mul / div, truncated toward zero, without overflowing value * mul.
int64_t scale(int64_t value, int64_t mul, int64_t div) { return value / div * mul + value % div * mul / div; }

}  // namespace

Timer::Timer() : accumulated_(0), paused_(0), segmentStart_(0), segmentStartTicks_(0) {
    counterFrequency();
    startSegment();
}

void Timer::startSegment() {
    segmentStart_ = os::counterNow();
    segmentStartTicks_ = os::tickCount();
}

void Timer::reset(uint32_t us) {
    accumulated_ = us;
    startSegment();
}

void Timer::pause() {
    if (paused_) return;
    // Must run before paused_ is set; afterwards getElapsedUs would return the old total without
    // the running segment.
    accumulated_ = getElapsedUs();
    paused_ = 1;
}

void Timer::resume() {
    if (!paused_) return;
    // A fresh segment keeps the paused time out of the total.
    startSegment();
    paused_ = 0;
}

uint32_t Timer::getElapsedUs() {
    if (paused_) return accumulated_;
    const int64_t frequency = counterFrequency();
    int64_t ticks = os::counterNow() - segmentStart_;

    const uint32_t counterMs = static_cast<uint32_t>(scale(ticks, 1000, frequency));
    const uint32_t tickMs = os::tickCount() - segmentStartTicks_;
    const int32_t disagreement = static_cast<int32_t>(counterMs - tickMs);
    if (disagreement < -100 || disagreement > 100) {
        // At 10000000 counts per second, 5000 ms on the counter against 200 ms of ticks disagree
        // by 4800 ms: 48000000 counts come off 50000000, leaving 200 ms. The cap below stops a
        // correction from taking off more than was counted.
        int64_t correction = static_cast<int64_t>(disagreement) * frequency / 1000;
        if (correction > ticks) correction = ticks;
        segmentStart_ += correction;
        ticks -= correction;
    }

    accumulated_ += static_cast<uint32_t>(scale(ticks, 1000000, frequency));
    startSegment();
    return accumulated_;
}

uint32_t Timer::getElapsedMs() {
    const double x = static_cast<double>(getElapsedUs()) * 0.001;
    return static_cast<uint32_t>(x + 0.5);
}

Timer& globalClock() {
    static Timer clock;
    return clock;
}

void globalClockPause() { globalClock().pause(); }

void globalClockResume() { globalClock().resume(); }

void globalClockRestart() { globalClock().restart(); }

uint32_t globalClockMs() { return globalClock().getElapsedMs(); }
