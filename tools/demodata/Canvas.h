#pragma once
// Floating-point RGBA canvas the pictures are painted on, with the few
// shading helpers they share. Colours are straight (not premultiplied)
// alpha, channels 0 to 1. A finished canvas becomes an engine Image.
#include <cmath>
#include <cstdint>
#include <vector>

class Image;

struct Rgba {
    float r, g, b, a;
};

inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
inline float smooth(float e0, float e1, float v) {
    const float t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3.f - 2.f * t);
}
inline Rgba rgb(float r, float g, float b, float a = 1.f) { return {r, g, b, a}; }
inline Rgba hex(uint32_t c, float a = 1.f) {
    return {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f, a};
}
inline Rgba mix(Rgba x, Rgba y, float t) {
    return {mixf(x.r, y.r, t), mixf(x.g, y.g, t), mixf(x.b, y.b, t), mixf(x.a, y.a, t)};
}
inline Rgba scale(Rgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Rgba lighten(Rgba c, float t) { return mix(c, rgb(1, 1, 1, c.a), t); }
inline Rgba withAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

class Canvas {
public:
    Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width) * size_t(height), Rgba{0, 0, 0, 0}) {}

    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    Rgba& at(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return px_[size_t(y) * size_t(w_) + size_t(x)]; }

    // Sets every pixel from f(x, y), called at the pixel centres.
    template <class F>
    void shade(F f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) at(x, y) = f(x + 0.5f, y + 0.5f);
    }
    // Composites a colour over one pixel, its alpha scaled by coverage.
    void over(int x, int y, Rgba c, float coverage) {
        if (!inside(x, y)) return;
        const float sa = clamp01(c.a * coverage);
        if (sa <= 0.f) return;
        Rgba& d = at(x, y);
        const float oa = sa + d.a * (1.f - sa);
        if (oa <= 0.f) {
            d = Rgba{0, 0, 0, 0};
            return;
        }
        const float k = d.a * (1.f - sa);
        d.r = (c.r * sa + d.r * k) / oa;
        d.g = (c.g * sa + d.g * k) / oa;
        d.b = (c.b * sa + d.b * k) / oa;
        d.a = oa;
    }

    // Writes the canvas into the Image (resized), rounding with a faint
    // ordered dither so that smooth gradients do not band.
    bool toImage(Image& out) const;

private:
    int w_, h_;
    std::vector<Rgba> px_;
};
