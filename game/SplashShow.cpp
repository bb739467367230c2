/*
 * Shows timed slides and a scrolling, crossfading background, each kept in a function-local static
 * object that lives until the process ends. The public calls are thin wrappers that pass flags to
 * one update function per class, and that function either sets things up and returns or advances
 * and draws a frame. Slides go through configure first, which stores the durations the steps
 * compare their time with. The background places its quads by itself on the first update. Pictures
 * are held or read by pointer only, so the caller has to keep them alive while they are shown.
 */
#include "game/SplashShow.h"

#include "engine/core/MathUtil.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

namespace {

void placeAtDepth(Sprite& quad, float depth, float eyeZ) {
    quad.setPosition(ORVA_Float3{0, 0, depth});
    quad.place(ORVA_Float3{0, 0, -eyeZ}, 1, 0);
}

struct Splash {
    ScreenContext context;
    Material material;
    Sprite quad;
    uint32_t fadeIn = 0, hold = 0, fadeOut = 0, gap = 0;
    uint32_t time = 0;
    uint32_t index = 0;
    float alpha = 0;
    uint32_t draws = 0;
};

Splash& splash() {
    static Splash s;
    return s;
}

struct Layers {
    ScreenContext context;
    Material material;
    Sprite quads[4];
    // Slots 0 and 1 are the current and the incoming base, 2 and 3 the current and the incoming
    // overlay; quads and alphas use the same index.
    Texture* slots[4] = {};
    float alphas[4] = {1, 0, 1, 0};
    float overlayLeft = 0;
    uint32_t scrollTime = 0;
    uint32_t crossfadeTime = 0;
    uint8_t crossfading = 0;
    uint8_t built = 0;
    uint32_t draws = 0;
};

Layers& layers() {
    static Layers l;
    return l;
}

void placeLayers(Layers& l) {
    const float aspect = getProjectionAspect();
    const float z = l.context.eyeDepth();
    for (int i = 0; i < 4; ++i) {
        Sprite& q = l.quads[i];
        q.buildQuad();
        q.setMaterial(&l.material);
        // The depths run from -399.5 for slot 0 to -398 for slot 3, half a unit apart, so no two
        // layers share a plane.
        q.setPosition(ORVA_Float3{0, 0, -400.0f + 0.5f * static_cast<float>(i + 1)});
        // The overlay is three screen widths wide because it scrolls by two, which leaves the last
        // third filling the screen at the end.
        if (i >= 2) q.setSize(3.0f * aspect, 1);
        q.place(ORVA_Float3{0, 0, -z}, 1, 0);
    }
    l.built = 1;
}

}  // namespace

void SplashShow::setContext(const ScreenContext& context) { splash().context = context; }

uint8_t SplashShow::configure(uint32_t fadeIn, uint32_t hold, uint32_t fadeOut, uint32_t gap) {
    return update(nullptr, 0, 0, 1, fadeIn, hold, fadeOut, gap);
}

uint8_t SplashShow::step(std::vector<Texture*>* slides, uint32_t dt, uint8_t skip) {
    return update(slides, dt, skip, 0, 0, 0, 0, 0);
}

uint8_t SplashShow::update(std::vector<Texture*>* slides, uint32_t dt, uint8_t skip, uint8_t configure, uint32_t fadeIn,
                           uint32_t hold, uint32_t fadeOut, uint32_t gap) {
    Splash& s = splash();
    if (configure == 1) {
        // The eye depth is read only here, so a context set later has no effect on the slide quad
        // until the next configure.
        const float z = s.context.eyeDepth();
        s.quad.buildQuad();
        placeAtDepth(s.quad, z - 3.0f, z);
        s.time = 0;
        s.index = 0;
        s.fadeIn = fadeIn;
        s.hold = hold;
        s.fadeOut = fadeOut;
        s.gap = gap;
        return 0;
    }
    // An empty list returns before the time is touched, so the first slide still starts at its
    // beginning once there is one.
    if (!slides || slides->empty()) return 0;
    uint32_t t = s.time + dt;
    // With durations 500, 2000, 500 and 250 a slide lasts while t is at most 3250. At 3251 the
    // next one starts at 0; the excess is dropped, so one step moves on by one slide at most,
    // however large dt is.
    if (skip == 1 || t > s.fadeIn + s.hold + s.fadeOut + s.gap) {
        ++s.index;
        t = 0;
    }
    s.time = t;
    if (s.index >= slides->size()) return 0;
    Texture* slide = (*slides)[s.index];
    float alpha;
    if (t <= s.fadeIn) {
        // A fade-in of 0 is met here at t = 0 and must not reach interpolate as a zero length. A
        // fade-out of 0 needs no such case, as the hold branch has already taken every t up to its
        // end.
        alpha = s.fadeIn == 0 ? 1.0f : static_cast<float>(Math::interpolate(s.fadeIn, t, 0, 1));
    } else if (t <= s.fadeIn + s.hold) {
        alpha = 1;
    } else if (t <= s.fadeIn + s.hold + s.fadeOut) {
        alpha = static_cast<float>(Math::interpolate(s.fadeOut, t - s.fadeIn - s.hold, 1, 0));
    } else {
        alpha = 0;
    }
    s.alpha = alpha;
    // A null entry takes its full time and counts as shown, but nothing is drawn.
    if (!slide) return 1;
    s.material.setAlpha(alpha);
    s.material.setTexture(slide);
    s.quad.setMaterial(&s.material);
    s.quad.draw();
    ++s.draws;
    return 1;
}

SplashShow::View SplashShow::view() {
    const Splash& s = splash();
    return View{s.index, s.time, s.alpha, s.draws};
}

void BackgroundLayers::setContext(const ScreenContext& context) { layers().context = context; }

void BackgroundLayers::init() { update(0, nullptr, nullptr, 0, 1); }

void BackgroundLayers::setPair(Texture* base, Texture* overlay) { update(0, base, overlay, 1, 0); }

void BackgroundLayers::step(uint32_t dt) { update(dt, nullptr, nullptr, 0, 0); }

void BackgroundLayers::update(uint32_t dt, Texture* base, Texture* overlay, uint8_t setPair, uint8_t init) {
    Layers& l = layers();
    // Whichever call comes first places the quads, so setPair and step work without init.
    if (l.built == 0) {
        for (Texture*& slot : l.slots) slot = nullptr;
        placeLayers(l);
    }
    if (init == 1) {
        // Places the quads again and leaves slots, scroll and crossfade as they are. After the
        // first call, only this picks up a changed eye depth or a new aspect for the overlay
        // widths.
        placeLayers(l);
        return;
    }
    if (setPair == 1) {
        l.crossfading = 1;
        // A pair set during a crossfade replaces the incoming one and starts the fade over; the
        // current pair stays until a fade completes. A null picture is allowed and makes its layer
        // fade to nothing.
        l.crossfadeTime = 0;
        l.slots[1] = base;
        l.slots[3] = overlay;
        return;
    }
    const uint32_t s = l.scrollTime + dt;
    // The scroll jumps back to the start once past 5000 ms: 4990 plus a dt of 20 gives 0, not 10.
    l.scrollTime = s > 5000 ? 0 : s;
    const float aspect = getProjectionAspect();
    // Both overlays use this one offset, so they stay aligned while they crossfade.
    l.overlayLeft = static_cast<float>(Math::interpolate(5000, l.scrollTime, 0, -2.0 * aspect));
    float alphas[4] = {1, 0, 1, 0};
    if (l.crossfading == 1) {
        const uint32_t f = l.crossfadeTime + dt;
        if (f <= 1000) {
            l.crossfadeTime = f;
            const float a = static_cast<float>(Math::interpolate(1000, f, 0, 1));
            alphas[0] = 1 - a;
            alphas[1] = a;
            alphas[2] = 1 - a;
            alphas[3] = a;
        } else {
            // The incoming pair moves into the current slots, and alphas still holds 1, 0, 1, 0,
            // so the new pair is drawn at full strength in this same frame.
            l.crossfading = 0;
            l.crossfadeTime = 0;
            l.slots[0] = l.slots[1];
            l.slots[2] = l.slots[3];
            l.slots[1] = nullptr;
            l.slots[3] = nullptr;
        }
    }
    l.draws = 0;
    for (int i = 0; i < 4; ++i) {
        l.alphas[i] = alphas[i];
        if (!l.slots[i]) continue;
        if (i >= 2) l.quads[i].setTopLeft(l.overlayLeft, 0);
        l.material.setTexture(l.slots[i]);
        // All four quads share one material, so texture and alpha have to be set right before each
        // draw.
        l.material.setAlpha(alphas[i]);
        l.quads[i].draw();
        ++l.draws;
    }
}

BackgroundLayers::View BackgroundLayers::view() {
    const Layers& l = layers();
    View v{};
    for (int i = 0; i < 4; ++i) {
        v.slots[i] = l.slots[i];
        v.alphas[i] = l.alphas[i];
    }
    v.overlayLeft = l.overlayLeft;
    v.scrollTime = l.scrollTime;
    v.crossfadeTime = l.crossfadeTime;
    v.crossfading = l.crossfading;
    v.draws = l.draws;
    return v;
}

const Sprite* BackgroundLayers::quad(int i) { return (i >= 0 && i < 4) ? &layers().quads[i] : nullptr; }
