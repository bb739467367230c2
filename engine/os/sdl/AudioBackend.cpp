// SDL2 backend of the real output device under the mixer
// (engine/os/AudioBackend.h): one SDL audio device that pulls the mixed
// output.
// Depends on: SDL2's audio subsystem (its dummy or disk driver in tests);
// audioMixOutput of AudioMixer.cpp.
#include <SDL.h>
#include <dlfcn.h>

#include "engine/os/AudioBackend.h"

namespace os {
namespace audio_backend {
namespace {

SDL_AudioDeviceID g_device = 0;

void SDLCALL fill(void*, Uint8* stream, int len) {
    if (len <= 0) return;
    audioMixOutput(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len));
}

// libasound, which SDL's ALSA driver loads, prints its own errors on the
// standard error (eight lines on a machine without a sound card); a start
// that fails is told by its result alone. The library is opened here once,
// and kept, only to give it a handler that prints nothing: SDL opens the
// same instance.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    static void* alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (alsa == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsaError);
}

}  // namespace

bool start(uint32_t* rate, uint16_t* channels) {
    if (g_device != 0) return false;
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = fill;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (g_device == 0 || have.freq <= 0) {
        if (g_device != 0) SDL_CloseAudioDevice(g_device);
        g_device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    *rate = static_cast<uint32_t>(have.freq);
    *channels = 2;
    return true;
}

void resume() {
    if (g_device != 0) SDL_PauseAudioDevice(g_device, 0);
}

void stop() {
    if (g_device == 0) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace audio_backend
}  // namespace os
