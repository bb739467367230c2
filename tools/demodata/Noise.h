#pragma once
// Hash-based value noise. The periodic variants repeat exactly every
// `period` lattice cells along x, so a picture built from them tiles.
#include <cmath>
#include <cstdint>

inline uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= uint32_t(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 15)) * 0xC2B2AE35u;
    h ^= uint32_t(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 13)) * 0x165667B1u;
    return h ^ (h >> 16);
}
// Uniform value in [0, 1) for a lattice point.
inline float hashUnit(int32_t x, int32_t y, uint32_t seed) { return (hash3(x, y, seed) & 0xFFFFFF) / 16777216.f; }

// Value noise in [0, 1]; period 0 means no repetition.
inline float valueNoise(float x, float y, uint32_t seed, int period = 0) {
    const float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = int32_t(fx), iy = int32_t(fy);
    const float tx = x - fx, ty = y - fy;
    const float sx = tx * tx * (3.f - 2.f * tx), sy = ty * ty * (3.f - 2.f * ty);
    int32_t ix1 = ix + 1;
    if (period > 0) {
        ix = ((ix % period) + period) % period;
        ix1 = ((ix1 % period) + period) % period;
    }
    const float a = hashUnit(ix, iy, seed), b = hashUnit(ix1, iy, seed);
    const float c = hashUnit(ix, iy + 1, seed), d = hashUnit(ix1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal sum of octaves, in [0, 1]. With a period, each octave doubles it,
// so the sum keeps the base period.
inline float fbm(float x, float y, uint32_t seed, int octaves, int period = 0) {
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * valueNoise(x, y, seed + uint32_t(i) * 101u, period);
        norm += amp;
        amp *= 0.5f;
        x *= 2.f;
        y *= 2.f;
        if (period > 0) period *= 2;
    }
    return sum / norm;
}
