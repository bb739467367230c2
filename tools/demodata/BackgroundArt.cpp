#include <algorithm>
#include <cmath>

#include "tools/demodata/Noise.h"
#include "tools/demodata/Pictures.h"

namespace {

constexpr int kSkyW = 1024, kSkyH = 512;
// The overlay spans three screen widths and repeats every two of them.
constexpr int kOverlayW = 2048, kOverlayH = 512;
constexpr float kOverlayDesignW = 3.f * kDesignWidth;
constexpr float kPeriod = 2.f * kDesignWidth;

// Height of a mountain ridge at x, in design pixels from the top.
float ridge(float x, float base, float amp, float scaleX, uint32_t seed) {
    const float n = fbm(x / scaleX, 0.5f, seed, 5);
    const float peaks = 1.f - std::fabs(2.f * valueNoise(x / (scaleX * 1.7f), 3.5f, seed + 9) - 1.f);
    return base - amp * (0.6f * n + 0.5f * peaks);
}

}  // namespace

Canvas paintBackground() {
    Canvas c(kSkyW, kSkyH);
    const float sx = kDesignWidth / kSkyW, sy = kDesignHeight / kSkyH;
    const float moonX = 360.f, moonY = 62.f, moonR = 24.f;
    c.shade([&](float px, float py) {
        const float x = px * sx, y = py * sy;
        const float t = y / kDesignHeight;
        // Dusk: deep blue overhead, violet, then a warm band at the horizon.
        Rgba col = t < 0.55f ? mix(hex(0x0A1030), hex(0x3A2466), t / 0.55f)
                             : mix(hex(0x3A2466), hex(0xD8744A), smooth(0.55f, 0.9f, t));
        // Moon glow and stars.
        const float dm = std::hypot(x - moonX, y - moonY);
        col = lighten(col, 0.35f * std::exp(-dm / 60.f));
        const int cx = int(px) / 5, cy = int(py) / 5;
        const float h = hashUnit(cx, cy, 201u);
        if (h > 0.97f && t < 0.6f) {
            const float ox = 1.f + 3.f * hashUnit(cx, cy, 202u), oy = 1.f + 3.f * hashUnit(cx, cy, 203u);
            const float d = std::hypot(std::fmod(px, 5.f) - ox, std::fmod(py, 5.f) - oy);
            const float twinkle = (h - 0.97f) / 0.03f;
            col = lighten(col, clamp01(1.2f - d) * twinkle * (1.f - t / 0.6f));
        }
        // The moon with soft maria.
        if (dm < moonR + 1.f) {
            Rgba moon = mix(hex(0xFFF8E6), hex(0xD8D0C0), fbm((x - moonX) / 9.f, (y - moonY) / 9.f, 204u, 4));
            moon =
                scale(moon, 1.f - 0.25f * smooth(0.55f, 0.75f, fbm((x - moonX) / 14.f, (y - moonY) / 14.f, 205u, 3)));
            col = mix(col, moon, clamp01(moonR + 0.5f - dm));
        }
        // Far and near mountains, each with a haze over its foot.
        const float far = ridge(x, 205.f, 70.f, 60.f, 206u);
        if (y > far) {
            Rgba m = mix(hex(0x4B3A78), hex(0x8A5A80), smooth(far, kDesignHeight, y));
            col = mix(col, m, clamp01((y - far) * 2.f));
        }
        const float near = ridge(x + 400.f, 250.f, 55.f, 40.f, 207u);
        if (y > near) {
            Rgba m = mix(hex(0x231A3C), hex(0x3A2840), smooth(near, kDesignHeight, y));
            col = mix(col, m, clamp01((y - near) * 2.f));
        }
        col = lighten(col, 0.12f * smooth(170.f, 260.f, y) * (1.f - smooth(250.f, 272.f, y)));
        col.a = 1.f;
        return col;
    });
    return c;
}

Canvas paintOverlay(int variant) {
    Canvas c(kOverlayW, kOverlayH);
    const float sx = kOverlayDesignW / kOverlayW, sy = kDesignHeight / kOverlayH;
    if (variant == 1) {
        // Moonlit clouds driven by the wind, and mist along the foot. The
        // noise repeats every kPeriod design pixels: 8 lattice cells.
        const int cells = 8;
        const float k = cells / kPeriod;
        c.shade([&](float px, float py) {
            const float x = px * sx, y = py * sy;
            const float n = fbm(x * k, y * k * 1.7f, 301u, 6, cells);
            const float band = std::exp(-std::pow((y - 70.f) / 55.f, 2.f));
            const float mistBand = smooth(170.f, 272.f, y);
            const float cloud = smooth(0.46f, 0.72f, n * (0.55f + 0.6f * band));
            const float mist = smooth(0.3f, 0.8f, fbm(x * k * 0.5f, y * k * 3.f, 302u, 4, cells / 2)) * mistBand;
            // Lit tops: the density a little higher up is lower.
            const float above = fbm(x * k, (y - 6.f) * k * 1.7f, 301u, 6, cells);
            const float lit = clamp01(0.5f + (n - above) * 6.f);
            Rgba col = mix(hex(0x5A4C7A), hex(0xEDE4FF), lit * 0.8f + 0.2f * (1.f - y / kDesignHeight));
            const float a = std::max(cloud * 0.82f, mist * 0.5f);
            if (mist * 0.5f > cloud * 0.82f) col = mix(hex(0xB89CC0), hex(0xE8C6C0), y / kDesignHeight);
            return withAlpha(col, a);
        });
    } else {
        // Snow: one or two soft flakes a lattice cell, the lattice repeating every
        // kPeriod design pixels; larger flakes are nearer and brighter.
        const float cell = 16.f;
        const int period = int(kPeriod / cell);  // 60 cells
        c.shade([&](float px, float py) {
            const float x = px * sx, y = py * sy;
            const int cx = int(std::floor(x / cell)), cy = int(std::floor(y / cell));
            float a = 0.f;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const int hx = (((cx + i) % period) + period) % period, hy = cy + j;
                    for (uint32_t k = 0; k < 2; ++k) {
                        const uint32_t s = 401u + 10u * k;
                        if (k == 1 && hashUnit(hx, hy, s + 3) < 0.6f) continue;
                        const float fx = (cx + i + hashUnit(hx, hy, s)) * cell;
                        const float fy = (hy + hashUnit(hx, hy, s + 1)) * cell;
                        const float size = hashUnit(hx, hy, s + 2);
                        const float r = 0.7f + 2.2f * size * size;
                        const float d = std::hypot(x - fx, y - fy);
                        const float core = clamp01(r + 0.5f - d);
                        const float glow = 0.35f * std::exp(-std::pow(d / (2.5f * r), 2.f));
                        a = std::max(a, (core + glow) * (0.45f + 0.55f * size));
                    }
                }
            }
            return rgb(0.93f, 0.95f, 1.f, clamp01(a) * 0.9f);
        });
    }
    return c;
}
