#pragma once
// Auto-repeat state of one key, mouse button or joystick control, and the
// rule the three devices share: a press fires at once, again once held for
// the first delay, then every repeat delay while it stays held.
#include <cstdint>

class Timer;

enum RepeatState : uint8_t {
    REPEAT_IDLE = 0,       // the next poll fires
    REPEAT_FIRST = 1,      // fired once, waiting for the first delay
    REPEAT_REPEATING = 2,  // waiting for the repeat delay
};

// First and repeat delay of one control, in milliseconds.
struct RepeatDelays {
    uint32_t first;
    uint32_t repeat;
};

// One poll of a control whose changed flag has already been consumed
// (state set to idle). down is the control's value when the poll fires:
// firing returns it; a held control restarts its timer and moves on, a
// released one goes back to idle. A poll that does not fire returns 0 and
// changes nothing but the timer's reading.
uint8_t pollRepeat(Timer& timer, const RepeatDelays& delays, RepeatState& state, uint8_t down);
