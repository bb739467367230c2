/*
 * Holds a surface's colours, shininess, alpha and texture pointer; the constructor takes its
 * values from reset(), and shininess and alpha are clamped before they are stored.
 */
#include "engine/graphics/Material.h"

#include "engine/graphics/Texture.h"

namespace {

float clampUnit(float v) {
    if (!(v >= 0.0f)) return 0.0f;  // below 0 or not a number
    if (v > 1.0f) return 1.0f;
    return v;
}

}  // namespace

Material::Material() { reset(); }

Material::~Material() { reset(); }

void Material::reset() {
    texture = nullptr;
    colour = ORVA_Float3{1.0f, 1.0f, 1.0f};
    ambient = ORVA_Float3{0.2f, 0.2f, 0.2f};
    diffuse = ORVA_Float3{0.8f, 0.8f, 0.8f};
    specular = ORVA_Float3{0.0f, 0.0f, 0.0f};
    emission = ORVA_Float3{0.0f, 0.0f, 0.0f};
    shininess = 0.0f;
    alpha = 1.0f;
}

void Material::setTexture(Texture* t) {
    if (t) t->upload();
    // Replacing a texture only drops the old pointer, since the Material never frees one.
    texture = t;
}

void Material::setShininess(float s) { shininess = clampUnit(s); }

void Material::setAlpha(float a) { alpha = clampUnit(a); }
