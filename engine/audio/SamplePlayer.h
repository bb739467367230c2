#pragma once
// WAV sample player: 64 slots, each streaming its sample to its own
// wave-output device, refilled by one thread woken by the devices'
// completion callbacks. Slots are numbered 1 to 64; 0 means none.
#include <cstdint>
#include <thread>

#include "engine/audio/SampleSlot.h"

constexpr int SAMPLE_SLOT_COUNT = 64;

class SampleWakeEvent;  // auto-reset event of the refill thread

class SamplePlayer {
public:
    using EventHandle = SampleWakeEvent*;
    using ThreadHandle = std::thread*;

    // Starts the refill thread; does nothing while initialised.
    static void init();
    // Ends the refill thread and frees every slot; does nothing while the
    // quit flag is set.
    static void shutdown();

    static uint8_t loadWavMemory(const uint8_t* data, uint32_t size);
    static uint8_t loadWavFile(const char* path);

    static void playSlot(uint8_t slot);
    static void pauseSlot(uint8_t slot);
    static void stopSlot(uint8_t slot);
    static void rewindSlot(uint8_t slot);
    static void setSlotLoop(uint8_t slot, uint32_t flag);
    static void setSlotVolume(uint8_t slot, uint8_t volume);
    static uint32_t isSlotInUse(uint8_t slot);
    static void freeSlot(uint8_t slot);
    static SampleSlot* slots();

    // The fill step of buffer index (0 to 7), and the priming of all eight.
    // Both expect the caller to be the only one touching the slot.
    static void fillBuffer(SampleSlot* slot, int index);
    static void primeBuffers(SampleSlot* slot);

    static void waveOutCallback(os::AudioDevice* device, os::AudioMessage message, void* instance,
                                os::AudioBuffer* buffer);
    static int refillThread(void* unused);

    // Set-or-get accessors: the value is stored only when set is 1; the
    // current value is returned.
    static EventHandle eventHandle(EventHandle value, uint8_t set);
    static void setEventHandle(EventHandle value);
    static EventHandle getEventHandle();
    static ThreadHandle threadHandle(ThreadHandle value, uint8_t set);
    static void setThreadHandle(ThreadHandle value);
    static ThreadHandle getThreadHandle();
    static uint8_t initialisedFlag(uint8_t value, uint8_t set);
    static void setInitialisedFlag(uint8_t value);
    static uint8_t getInitialisedFlag();
    static uint8_t quitFlag(uint8_t value, uint8_t set);
    static void setQuitFlag(uint8_t value);
    static uint8_t getQuitFlag();
};
