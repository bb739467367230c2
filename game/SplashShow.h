#pragma once
// Full-screen presentation pieces: a slideshow of caller-owned pictures with
// fade-in, hold, fade-out and gap, and a background of a still base picture
// under a sideways-scrolling overlay that crossfades to a new pair in one
// second. Each is one process-wide instance driven once per frame.
#include <cstdint>
#include <vector>

#include "game/ScreenContext.h"

class Texture;
class Sprite;

class SplashShow {
public:
    // The eye depth the slide quad is placed by; given before configure.
    static void setContext(const ScreenContext& context);
    // Places the slide quad, rewinds to the first slide, stores the durations.
    static uint8_t configure(uint32_t fadeIn, uint32_t hold, uint32_t fadeOut, uint32_t gap);
    // One frame; skip 1 ends the current slide. 1 while the index lies
    // inside the list, else 0 (nothing drawn).
    static uint8_t step(std::vector<Texture*>* slides, uint32_t dt, uint8_t skip);
    static uint8_t update(std::vector<Texture*>* slides, uint32_t dt, uint8_t skip, uint8_t configure, uint32_t fadeIn,
                          uint32_t hold, uint32_t fadeOut, uint32_t gap);

    // Read back for tests and tools.
    struct View {
        uint32_t index;
        uint32_t time;
        float alpha;  // of the last drawn (or skipped) slide
        uint32_t draws;
    };
    static View view();
};

class BackgroundLayers {
public:
    // The eye depth the quads are placed by; given before the first call.
    static void setContext(const ScreenContext& context);
    static void init();
    static void setPair(Texture* base, Texture* overlay);
    static void step(uint32_t dt);
    static void update(uint32_t dt, Texture* base, Texture* overlay, uint8_t setPair, uint8_t init);

    struct View {
        Texture* slots[4];  // current base, next base, current overlay, next overlay
        float alphas[4];
        float overlayLeft;
        uint32_t scrollTime;
        uint32_t crossfadeTime;
        uint8_t crossfading;
        uint32_t draws;  // quads drawn by the last step
    };
    static View view();
    static const Sprite* quad(int i);
};
