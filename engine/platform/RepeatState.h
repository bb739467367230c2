#pragma once
// Auto-repeat state of one key, mouse button or joystick control, and the
// rule the three devices share: a press fires at once, again once held for
// the first delay, then every repeat delay while it stays held.
#include <cstdint>

#include "engine/core/Timer.h"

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

// The timers, delays and repeat states of a device's COUNT controls,
// numbered from FIRST (0 for keys, 1 for buttons and joystick controls).
// Timers run from construction; delays are 0 and states idle.
template <int COUNT, int FIRST>
class RepeatControls {
public:
    RepeatControls() {
        for (int i = 0; i < COUNT; ++i) {
            delays[i] = RepeatDelays{0, 0};
            states[i] = REPEAT_IDLE;
        }
    }
    RepeatControls(const RepeatControls&) = delete;
    RepeatControls& operator=(const RepeatControls&) = delete;

    // Numbers outside FIRST to FIRST + COUNT - 1 are ignored.
    void setDelays(uint16_t control, uint32_t first, uint32_t repeat) {
        const int i = control - FIRST;
        if (i < 0 || i >= COUNT) return;
        delays[i] = RepeatDelays{first, repeat};
    }
    void setDelays(uint16_t control, uint32_t delay) { setDelays(control, delay, delay); }
    void setAllDelays(uint32_t first, uint32_t repeat) {
        for (RepeatDelays& d : delays) d = RepeatDelays{first, repeat};
    }
    void setAllDelays(uint32_t delay) { setAllDelays(delay, delay); }

    // The polls take an index 0 to COUNT - 1, which the caller has checked,
    // and notice a change in one of two ways before pollRepeat.
    // A set changed flag (written where the input arrives) is cleared, and
    // the control fires at once.
    uint8_t pollFlagged(int index, uint8_t& changed, uint8_t down) {
        if (changed == 1) {
            changed = 0;
            states[index] = REPEAT_IDLE;
        }
        return pollRepeat(timers[index], delays[index], states[index], down);
    }
    // A reading other than the previous poll's (last, updated here) fires
    // at once.
    uint8_t pollCompared(int index, uint8_t& last, uint8_t value) {
        if (value != last) states[index] = REPEAT_IDLE;
        last = value;
        return pollRepeat(timers[index], delays[index], states[index], value);
    }
    // Every timer restarted and every state idle; the delays stay.
    void restartControls() {
        for (int i = 0; i < COUNT; ++i) {
            timers[i].restart();
            states[i] = REPEAT_IDLE;
        }
    }

private:
    Timer timers[COUNT];
    RepeatDelays delays[COUNT];
    RepeatState states[COUNT];
};
