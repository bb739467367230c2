#pragma once
// The game's random numbers. By default they come from the platform's
// generator (std::rand, seeded by the run loop); tests may seed it or install
// a source of their own so that piece sequences are deterministic.
#include <cstdint>

// A random source returns one non-negative number per call.
using RandomSource = uint32_t (*)(void* context);

// 0 when n is 0 (nothing is drawn), else one draw modulo (n + 1). The modulo
// is taken in 64 bits, so n = 0xFFFFFFFF returns the draw itself.
int randomUpTo(uint32_t n);

// Installs a source and its context; a null source restores std::rand.
void setRandomSource(RandomSource source, void* context);
// Seeds std::rand (the default source).
void seedRandom(uint32_t seed);
