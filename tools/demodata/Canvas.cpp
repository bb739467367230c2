/*
 * Turns a painted float canvas into the 8-bit pixels of an engine Image, resizing the image first.
 * Colour channels are shifted by a position-dependent dither before rounding, while alpha is
 * rounded without one.
 */
#include "tools/demodata/Canvas.h"

#include "engine/graphics/Image.h"

namespace {

// 4 x 4 Bayer matrix, centred on 0, in units of one 8-bit step.
float bayer(int x, int y) {
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5f) / 16.f - 0.5f;
}

// The cast truncates, so the added 0.5 rounds. For v = 0.5 the sum is 128, and dither turns it
// into 127 or 128.
unsigned channel(float v, float dither) {
    const float s = clamp01(v) * 255.f + 0.5f + dither;
    return s <= 0.f ? 0u : (s >= 255.f ? 255u : unsigned(s));
}

}  // namespace

bool Canvas::toImage(Image& out) const {
    if (!out.create(w_, h_)) return false;
    unsigned* p = out.getPixels();
    for (int y = 0; y < h_; ++y) {
        for (int x = 0; x < w_; ++x) {
            const Rgba& c = at(x, y);
            const float d = bayer(x, y);
            const unsigned argb =
                (channel(c.a, 0.f) << 24) | (channel(c.r, d) << 16) | (channel(c.g, d) << 8) | channel(c.b, d);
            p[size_t(y) * size_t(w_) + size_t(x)] = Image::pixelWord(argb);
        }
    }
    return true;
}
