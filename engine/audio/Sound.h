#pragma once
// Sound handle: tracker-module music (one module per process, kept playing
// by the music thread) or a WAV sample in a slot of the sample player.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

struct MODULE;

enum SoundKind : uint16_t { SOUND_NONE = 0, SOUND_MUSIC = 1, SOUND_SAMPLE = 2 };

class Sound {
public:
    uint16_t kind = SOUND_NONE;
    uint8_t slot = 0;  // sample-player slot 1..64 for a sample

    Sound() = default;
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void play();
    void pause();
    void stop();
    void rewind();
    void setLoop(uint8_t flag);
    void setVolume(uint32_t percent);
    void unload();

    bool loadWavMemory(const uint8_t* data, uint32_t size);
    bool loadMusicMemory(const uint8_t* data, int32_t size, uint8_t force);
    bool loadMusicMemoryForced(const uint8_t* data, int32_t size);
    bool loadWavFile(const char* path);
    bool loadMusicFile(const char* path, uint8_t force);
    bool loadMusicFileForced(const char* path);
};

// Starts the music library and the sample player once; later calls return
// the first call's result.
bool initSound();
bool loadSoundFile(const char* path, uint16_t kind, Sound* handle);

// The music thread of the loaded module; returns 0.
int musicThread(Sound* handle);

// Process-wide music state.
extern std::atomic<MODULE*> musicModule;
extern std::thread* musicThreadHandle;
extern std::atomic<uint8_t> musicLoop;     // restarts the module at its end when 1
extern std::atomic<uint32_t> musicVolume;  // percent, 0 to 100

// Serialises every call into the music library, from any thread.
std::mutex& musicLibraryLock();

// Volume scales: percent times the single-precision constants 1.28 (music,
// 0..128) and 2.56 (samples, 0..255), truncated; 100 gives 127 and 255.
int16_t musicVolumeScale(uint32_t percent);
uint8_t sampleVolumeScale(uint32_t percent);
