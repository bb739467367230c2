/*
 * Plays a list of keys against the track's own clock and blends six floats between neighbouring
 * keys. keyIndex_ names the key being approached and the clock holds the time since the key before
 * it, so update() takes off each passed duration and writes the rest back to the clock. Starting,
 * stopping and pausing leave the current value alone; it moves when update() runs.
 */
#include "engine/core/AnimTrack.h"

#include <new>

namespace {

const AnimKey kZeroKey = {};

}  // namespace

AnimTrack::AnimTrack() : keyIndex_(0), playing_(0), loop_(0), current_(), keys_(nullptr), count_(0), capacity_(0) {
    reset();
}

AnimTrack::~AnimTrack() {
    reset();
    freeKeys();
}

void AnimTrack::freeKeys() {
    delete[] keys_;
    keys_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

void AnimTrack::reset() {
    clock_.pause();
    clock_.reset(0);
    keyIndex_ = 0;
    playing_ = 0;
    loop_ = 0;
    current_ = AnimKey{};
    // The array and its capacity stay, so keys added later reuse the memory.
    count_ = 0;
}

void AnimTrack::clearKeys() {
    current_ = AnimKey{};
    count_ = 0;
}

void AnimTrack::addKey(const AnimKey& key) {
    const AnimKey copy = key;  // key may be one of ours, freed by the growth below
    if (count_ == capacity_) {
        // Keeps the doubling below from overflowing 32 bits.
        if (capacity_ >= UINT32_MAX / 2) return;
        const uint32_t grown = capacity_ ? capacity_ * 2 : 4;
        AnimKey* keys = new (std::nothrow) AnimKey[grown];
        if (!keys) return;
        for (uint32_t i = 0; i < count_; ++i) keys[i] = keys_[i];
        delete[] keys_;
        keys_ = keys;
        capacity_ = grown;
    }
    keys_[count_++] = copy;
}

const AnimKey& AnimTrack::getKey(uint32_t index) const {
    if (index >= count_) return kZeroKey;
    // The reference points into the array and dangles once addKey() grows it.
    return keys_[index];
}

void AnimTrack::play() {
    stop();
    clock_.resume();
    playing_ = 1;
}

void AnimTrack::stop() {
    clock_.pause();
    playing_ = 0;
    clock_.reset(0);
    keyIndex_ = 0;
}

void AnimTrack::pause() {
    clock_.pause();
    playing_ = 0;
}

void AnimTrack::resume() {
    clock_.resume();
    playing_ = 1;
}

void AnimTrack::update() {
    if (playing_ != 1) return;
    // Key 0 is the starting point, so its duration is not used; the first move is towards key 1.
    if (keyIndex_ == 0) keyIndex_ = 1;
    if (count_ == 0) {
        playing_ = 0;
        current_ = AnimKey{};
        return;
    }
    // A single key has nothing to blend from: its values are taken at once and playback ends,
    // looped or not.
    if (count_ == 1) {
        playing_ = 0;
        current_ = keys_[0];
        return;
    }
    // t <= 4294967 ms (32 bits of microseconds), so t * 1000 fits 32 bits.
    uint32_t t = clock_.getElapsedMs();
    // Allows one restart per update; a looped track whose durations are all 0 would otherwise
    // never leave the loop.
    bool wrapped = false;
    for (;;) {
        if (keyIndex_ >= count_) {
            if (loop_ == 1 && !wrapped) {
                play();
                keyIndex_ = 1;
                // play() has just set the clock to 0, so the time left over from the last pass is
                // put back.
                clock_.reset(t * 1000);
                wrapped = true;
                continue;
            }
            playing_ = 0;
            current_ = keys_[count_ - 1];
            return;
        }
        const AnimKey& next = keys_[keyIndex_];
        // With durations 100 and 50 for keys 1 and 2 and t at 120, key 1 is passed, t becomes 20
        // and the blend towards key 2 is 20 / 50 = 0.4. Leaving here also means the duration is
        // above 0, so the division below is valid.
        if (next.duration > t) break;
        t -= next.duration;
        ++keyIndex_;
        clock_.reset(t * 1000);
    }
    const AnimKey& previous = keys_[keyIndex_ - 1];
    const AnimKey& next = keys_[keyIndex_];
    const float f = static_cast<float>(t) / static_cast<float>(next.duration);
    for (int i = 0; i < 6; ++i) {
        current_.values[i] = previous.values[i] + (next.values[i] - previous.values[i]) * f;
    }
}

void AnimTrack::setLoopOf(AnimTrack* track, uint8_t value) {
    if (track) track->setLoop(value != 0 ? 1 : 0);
}

void AnimTrack::clearKeysOf(AnimTrack* track) {
    if (track) track->clearKeys();
}

void AnimTrack::stopOf(AnimTrack* track) {
    if (track) track->stop();
}

void AnimTrack::pauseOf(AnimTrack* track) {
    if (track) track->pause();
}

void AnimTrack::resumeOf(AnimTrack* track) {
    if (track) track->resume();
}

void AnimTrack::addKeyOf(AnimTrack* track, uint32_t duration, float v1, float v2, float v3, float v4, float v5,
                         float v6) {
    if (track) track->addKey(AnimKey{duration, {v1, v2, v3, v4, v5, v6}});
}

AnimTrack* AnimTrack::create() { return new (std::nothrow) AnimTrack(); }

// Deleting null does nothing, so no check is needed.
void AnimTrack::destroy(AnimTrack* track) { delete track; }
