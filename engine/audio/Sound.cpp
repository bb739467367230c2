/*
 * Gives each Sound handle one interface over two back ends: samples go to SamplePlayer by slot
 * number, music goes to the MikMod library. There is one module for the whole process, fed by a
 * thread that updates the library about every 10 ms. Calls into the library run under
 * musicLibraryLock, since that thread uses it too. initSound must succeed before music can be
 * loaded; a load that goes ahead first unloads what the handle held, and unloading ends the thread
 * before the module is freed.
 */
#include "engine/audio/Sound.h"

#include <mikmod.h>

#include <memory>

#include "engine/audio/MemoryReader.h"
#include "engine/audio/MusicDriver.h"
#include "engine/audio/ReadFile.h"
#include "engine/audio/SamplePlayer.h"
#include "engine/os/Clock.h"

std::atomic<MODULE*> musicModule{nullptr};
// Not atomic and used without a lock, so loading and unloading music must not overlap.
std::thread* musicThreadHandle = nullptr;
std::atomic<uint8_t> musicLoop{0};
std::atomic<uint32_t> musicVolume{100};

namespace {

std::atomic<bool> g_initRun{false};
std::atomic<bool> g_initResult{false};
// True once the library has started; no module is loaded before that.
std::atomic<bool> g_libraryReady{false};
std::atomic<bool> g_musicThreadQuit{false};

// Ends the music thread; no lock is held while it is joined.
void endMusicThread() {
    if (musicThreadHandle == nullptr) return;
    g_musicThreadQuit.store(true);
    // The music thread takes musicLibraryLock in each round, so a caller holding it while joining
    // would deadlock.
    musicThreadHandle->join();
    delete musicThreadHandle;
    musicThreadHandle = nullptr;
}

// Step 2 of unloading a music handle, after its kind has been cleared.
void releaseModule() {
    endMusicThread();
    std::lock_guard<std::mutex> g(musicLibraryLock());
    MODULE* m = musicModule.load();
    if (m != nullptr) {
        Player_Stop();
        Player_Free(m);
        musicModule.store(nullptr);
    }
}

}  // namespace

std::mutex& musicLibraryLock() {
    // Never destroyed, so a Sound with static lifetime can still unload while the process exits.
    static std::mutex* m = new std::mutex;
    return *m;
}

int16_t musicVolumeScale(uint32_t percent) {
    // The float constant lies just below 1.28, so 100 gives 127.999997 and truncates to 127, not
    // 128.
    return static_cast<int16_t>(static_cast<double>(percent) * static_cast<double>(1.28f));
}

uint8_t sampleVolumeScale(uint32_t percent) {
    // 2.56f is likewise slightly below 2.56: 100 gives 255, the largest value that fits, and 50
    // gives 127. setVolume caps percent first, since 101 would already pass 255.
    return static_cast<uint8_t>(static_cast<double>(percent) * static_cast<double>(2.56f));
}

bool initSound() {
    if (g_initRun.exchange(true)) return g_initResult.load();
    bool ok;
    {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        MikMod_RegisterDriver(musicDriver());
        MikMod_RegisterAllLoaders();
        md_mode |= DMODE_SOFT_MUSIC;
        ok = MikMod_Init("") == 0;
        g_libraryReady.store(ok);
    }
    // Started even when the music library failed, so samples still work; the result reports the
    // library alone.
    SamplePlayer::init();
    g_initResult.store(ok);
    return ok;
}

int musicThread(Sound*) {
    while (musicModule.load() != nullptr && !g_musicThreadQuit.load()) {
        {
            std::lock_guard<std::mutex> g(musicLibraryLock());
            if (Player_Active()) {
                MikMod_Update();
            } else if (musicLoop.load() == 1) {
                Player_SetPosition(0);
                Player_SetVolume(musicVolumeScale(musicVolume.load()));
            } else {
                // The thread keeps running after a module ends, so a later play is picked up
                // without a new thread.
                Player_Stop();
            }
        }
        os::sleepMillis(10);
    }
    return 0;
}

Sound::~Sound() { unload(); }

void Sound::play() {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::playSlot(slot);
    } else if (kind == SOUND_MUSIC) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        MODULE* m = musicModule.load();
        if (m == nullptr) return;
        Player_Start(m);
        // A module that played to its end and was stopped starts again from
        // its beginning instead of being stopped at once by the music thread.
        if (!Player_Active()) Player_SetPosition(0);
        Player_SetVolume(musicVolumeScale(musicVolume.load()));
    }
}

void Sound::pause() {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::pauseSlot(slot);
    } else if (kind == SOUND_MUSIC) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        // A toggle: pausing music a second time resumes it, while a second pause of a sample does
        // nothing.
        if (musicModule.load() != nullptr) Player_TogglePause();
    }
}

void Sound::stop() {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::stopSlot(slot);
    } else if (kind == SOUND_MUSIC) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        if (musicModule.load() == nullptr) return;
        Player_SetPosition(0);
        Player_Stop();
    }
}

void Sound::rewind() {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::playSlot(slot);
    } else if (kind == SOUND_MUSIC) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        if (musicModule.load() != nullptr) Player_SetPosition(0);
    }
}

void Sound::setLoop(uint8_t flag) {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::setSlotLoop(slot, flag == 1 ? 1u : 0u);
    } else if (kind == SOUND_MUSIC) {
        // Stored as given, but the music thread repeats only for exactly 1, which matches the
        // sample branch.
        if (musicModule.load() != nullptr) musicLoop.store(flag);
    }
}

void Sound::setVolume(uint32_t percent) {
    if (percent > 100) percent = 100;
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::setSlotVolume(slot, sampleVolumeScale(percent));
    } else if (kind == SOUND_MUSIC) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        if (musicModule.load() == nullptr) return;
        musicVolume.store(percent);
        Player_SetVolume(musicVolumeScale(percent));
    }
}

void Sound::unload() {
    if (kind == SOUND_SAMPLE) {
        SamplePlayer::stopSlot(slot);
        SamplePlayer::freeSlot(slot);
        kind = SOUND_NONE;
        slot = 0;
        return;
    }
    if (kind != SOUND_MUSIC) {
        kind = SOUND_NONE;
        slot = 0;
        return;
    }
    {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        if (musicModule.load() != nullptr) {
            Player_SetPosition(0);
            Player_Stop();
        }
    }
    kind = SOUND_NONE;
    slot = 0;
    releaseModule();
}

bool Sound::loadWavMemory(const uint8_t* data, uint32_t size) {
    unload();
    uint8_t s = SamplePlayer::loadWavMemory(data, size);
    if (s == 0) return false;
    kind = SOUND_SAMPLE;
    slot = s;
    return true;
}

bool Sound::loadMusicMemory(const uint8_t* data, int32_t size, uint8_t force) {
    if (data == nullptr || size <= 0) return false;
    std::unique_ptr<MemoryReader> reader(new (std::nothrow) MemoryReader);
    if (!reader || !reader->assign(data, size)) return false;
    // Checks and copy come before unload, so bad input or a refusal leaves the current sound as it
    // was.
    if (force == 0 && musicModule.load() != nullptr) return false;
    unload();
    // A module held by another handle goes too: one module, one thread.
    if (musicModule.load() != nullptr) releaseModule();
    // The library reads nothing before it has started.
    if (!g_libraryReady.load()) return false;
    {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        // The library reads the whole module in this call, so the reader and its copy can go when
        // the function returns. 128 is the most channels allowed.
        musicModule.store(Player_LoadGeneric(&reader->reader, 128, 0));
        if (musicModule.load() == nullptr) return false;
    }
    // endMusicThread leaves this true; without the reset the new thread would end before its first
    // update.
    g_musicThreadQuit.store(false);
    try {
        musicThreadHandle = new std::thread(musicThread, this);
    } catch (...) {
        musicThreadHandle = nullptr;
    }
    // Without its thread a module would never be fed, so it is freed again and the load fails.
    if (musicThreadHandle == nullptr) {
        std::lock_guard<std::mutex> g(musicLibraryLock());
        Player_Stop();
        Player_Free(musicModule.load());
        musicModule.store(nullptr);
        return false;
    }
    kind = SOUND_MUSIC;
    return true;
}

bool Sound::loadMusicMemoryForced(const uint8_t* data, int32_t size) { return loadMusicMemory(data, size, 1); }

bool Sound::loadWavFile(const char* path) { return loadSoundFile(path, SOUND_SAMPLE, this); }

bool Sound::loadMusicFile(const char* path, uint8_t force) {
    if (force == 0 && musicModule.load() != nullptr) return false;
    unload();
    return loadSoundFile(path, SOUND_MUSIC, this);
}

bool Sound::loadMusicFileForced(const char* path) {
    unload();
    return loadSoundFile(path, SOUND_MUSIC, this);
}

bool loadSoundFile(const char* path, uint16_t kind, Sound* handle) {
    if ((kind != SOUND_MUSIC && kind != SOUND_SAMPLE) || handle == nullptr || path == nullptr || path[0] == '\0') {
        return false;
    }
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t length = 0;
    // These limits keep the casts below lossless: 32 bits unsigned for samples, signed for music.
    const uint64_t limit = kind == SOUND_SAMPLE ? UINT32_MAX : INT32_MAX;
    if (!readSoundFile(path, limit, &bytes, &length)) return false;
    if (kind == SOUND_SAMPLE) {
        return handle->loadWavMemory(bytes.get(), static_cast<uint32_t>(length));
    }
    bool result = handle->loadMusicMemory(bytes.get(), static_cast<int32_t>(length), 1);
    // Music loaded from a file starts without looping, whatever was set before; loadMusicMemory on
    // its own keeps the flag.
    musicLoop.store(0);
    return result;
}
