/*
 * Decides from state, timer and delays whether one poll fires. With delays 500 and 100, a held
 * control polled at 0, 500, 600 and 700 ms fires each time.
 */
#include "engine/platform/RepeatState.h"

#include "engine/core/Timer.h"

uint8_t pollRepeat(Timer& timer, const RepeatDelays& delays, RepeatState& state, uint8_t down) {
    bool fires = false;
    RepeatState next = REPEAT_FIRST;
    if (state == REPEAT_IDLE) {
        fires = true;
    } else if (state == REPEAT_FIRST) {
        fires = timer.getElapsedMs() >= delays.first;
        next = REPEAT_REPEATING;
    } else {
        fires = timer.getElapsedMs() >= delays.repeat;
        next = REPEAT_REPEATING;
    }
    if (!fires) return 0;
    if (down == 1) {
        timer.restart();
        state = next;
    } else {
        // Back in idle, the next press fires without waiting.
        state = REPEAT_IDLE;
    }
    return down;
}
