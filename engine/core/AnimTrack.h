#pragma once
// Keyframe track: a list of keys of six floats, each reached from the
// previous one over its duration, played once or looped against the track's
// own Timer. Nothing advances until the owner calls update().
#include <cstdint>

#include "engine/core/Timer.h"

struct AnimKey {
    // Milliseconds to move from the previous key to this one.
    uint32_t duration;
    float values[6];
};

class AnimTrack {
public:
    // Stopped, clock paused at 0, no keys.
    AnimTrack();
    ~AnimTrack();
    AnimTrack(const AnimTrack&) = delete;
    AnimTrack& operator=(const AnimTrack&) = delete;

    // Stopped, clock paused at 0, index 0, flags 0, current zero, no keys.
    void reset();
    // Current zero, no keys; index, flags and clock unchanged.
    void clearKeys();
    // Appends a copy; a key that cannot be stored is dropped.
    void addKey(const AnimKey& key);
    // The key at index, or a shared read-only key of zeros.
    const AnimKey& getKey(uint32_t index) const;
    uint32_t getKeyCount() const { return count_; }
    AnimKey getCurrent() const { return current_; }
    uint8_t isPlaying() const { return playing_; }
    uint8_t getLoop() const { return loop_; }
    // Stored unchanged: only 1 loops.
    void setLoop(uint8_t value) { loop_ = value; }
    // Rewinds and runs from the first key.
    void play();
    // Rewinds; the current value stays.
    void stop();
    // Holds the clock and the key index; resume() continues from there.
    void pause();
    void resume();
    void update();

    // Null-safe forms: nothing happens for a null track.
    // Any non-zero value stores 1.
    static void setLoopOf(AnimTrack* track, uint8_t value);
    static void clearKeysOf(AnimTrack* track);
    static void stopOf(AnimTrack* track);
    static void pauseOf(AnimTrack* track);
    static void resumeOf(AnimTrack* track);
    static void addKeyOf(AnimTrack* track, uint32_t duration, float v1, float v2, float v3, float v4, float v5,
                         float v6);
    // Null when out of memory.
    static AnimTrack* create();
    static void destroy(AnimTrack* track);

private:
    void freeKeys();

    Timer clock_;
    uint32_t keyIndex_;
    uint8_t playing_;
    uint8_t loop_;
    AnimKey current_;
    AnimKey* keys_;
    uint32_t count_;
    uint32_t capacity_;
};
