/*
 * Holds one process-wide table of eight lights, built on the first get, and a lighting flag kept
 * apart from it.
 */
#include "engine/platform/Light.h"

namespace {
uint8_t g_lighting = 0;
}

Light::Light() : position{0, 0, 0}, ambient{1, 1, 1}, diffuse{1, 1, 1}, specular{1, 1, 1}, directional(1), enabled(0) {}

Light* Light::get(uint16_t n) {
    static Light table[8];
    // The fallback keeps the index within 0 to 7.
    if (n < 1 || n > 8) n = 1;
    return &table[n - 1];
}

void Light::setLightingEnabled(uint8_t flag) { g_lighting = flag; }

uint8_t Light::isLightingEnabled() { return g_lighting; }

uint8_t Light::lighting(uint8_t value, uint8_t set) {
    if (set == 1) g_lighting = value;
    return g_lighting;
}
