#pragma once
// Stopwatch over the OS layer's high-resolution counter. Every reading folds
// the running segment into the accumulated time, so reading changes the
// Timer. Each reading checks the counter against the millisecond tick count
// and takes out a leap of more than 100 ms. A plain value: copy it freely.
#include <cstdint>

class Timer {
public:
    // Running at 0.
    Timer();

    // Accumulated time = us; starts a new segment; the paused flag stays.
    void reset(uint32_t us);
    void restart() { reset(0); }
    void pause();
    void resume();
    // Elapsed microseconds, wrapping at 32 bits.
    uint32_t getElapsedUs();
    // Elapsed microseconds rounded to the nearest millisecond, halves up.
    uint32_t getElapsedMs();
    uint8_t isPaused() const { return paused_; }

private:
    void startSegment();

    uint32_t accumulated_;
    uint8_t paused_;
    int64_t segmentStart_;
    uint32_t segmentStartTicks_;
};

// The engine-wide clock, created running at 0 on first use.
Timer& globalClock();
void globalClockPause();
void globalClockResume();
void globalClockRestart();
uint32_t globalClockMs();
