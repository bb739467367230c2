/*
 * Draws a flat rectangle whose place and size are given as fractions of the view height. buildQuad
 * comes first: without its six vertices the texture rectangle is ignored, and creating them resets
 * any size and corner set earlier. setSize, setTopLeft and setLayer then go through place(), which
 * works out position and vertices from the projection as it is at that moment.
 */
#include "engine/graphics/Sprite.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/graphics/NullRenderer.h"

namespace {

// Two triangles over x 0..1 and y 0..-1, so the sprite's origin is its top left corner and it
// hangs downwards; v is 1 along the top edge.
const MeshVertex SPRITE_QUAD[6] = {
    {1, 1, 0, 0, 1, 1, 0, 0},  {1, 0, 0, 0, 1, 1, -1, 0}, {0, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, -1, 0}, {0, 1, 0, 0, 1, 0, 0, 0},  {1, 0, 0, 0, 1, 1, -1, 0},
};

float nonNegative(float v) { return v >= 0.0f ? v : 0.0f; }  // NaN fails the test too

}  // namespace

const MeshVertex* getSpriteQuad() { return SPRITE_QUAD; }

// Every renderer reads the same shared values; the null renderer needs no GL.
float getProjectionAspect() { return NullRenderer::instance()->getAspect(); }
float getProjectionFovy() { return NullRenderer::instance()->getFovy(); }

Sprite::Sprite() { writeDefaults(); }

Sprite::~Sprite() {
    clear();
    writeDefaults();
    clear();
}

void Sprite::writeDefaults() {
    // With height 1, a width equal to the aspect ratio covers the whole view.
    width = getProjectionAspect();
    height = 1;
    left = 0;
    top = 0;
}

void Sprite::reset() {
    clear();
    writeDefaults();
}

bool Sprite::buildQuad() {
    // An existing quad is reused: positions and texture coordinates return to the unit quad, while
    // transform, size and material stay.
    if (vertexCount == 6 && vertices) {
        std::memcpy(vertices, SPRITE_QUAD, sizeof(SPRITE_QUAD));
        return true;
    }
    clear();
    writeDefaults();
    MeshVertex* v = new (std::nothrow) MeshVertex[6];
    if (!v) {
        clear();
        writeDefaults();
        return false;
    }
    std::memcpy(v, SPRITE_QUAD, sizeof(SPRITE_QUAD));
    vertices = v;
    vertexCount = 6;
    return true;
}

void Sprite::place(const ORVA_Float3& p, uint8_t relative, uint8_t rebuild) {
    if (relative == 1) {
        position.x += p.x;
        position.y += p.y;
        position.z += p.z;
    } else {
        position = p;
    }
    // From here on x and y are derived from left and top, so only the z of p still counts.
    if (rebuild != 1 || vertexCount != 6 || !vertices) return;
    // Tangent of half the field of view (pi / 360 per degree).
    const float t = static_cast<float>(std::tan(static_cast<double>(getProjectionFovy()) * 0.0087266471));
    // Visible depths have negative z, which makes h positive. With a 90 degree field of view t is
    // 1, and z = -10 gives h = 20; left and top 0 with aspect 1.5 then put the corner at (-15,
    // 10).
    const float h = t * position.z * -2.0f;  // view height at that depth
    position.y = (0.5f - top) * h;
    position.x = (left - getProjectionAspect() * 0.5f) * h;
    const float sx = width * h;
    const float sy = height * h;
    for (int i = 0; i < 6; ++i) {
        // Scaled from the unit quad, not from the current vertices, so repeated calls do not build
        // up.
        vertices[i].x = SPRITE_QUAD[i].x * sx;
        vertices[i].y = SPRITE_QUAD[i].y * sy;
    }
}

void Sprite::setSize(float w, float h) {
    width = nonNegative(w);
    height = nonNegative(h);
    place(position, 0, 1);
}

void Sprite::setTopLeft(float l, float t) {
    left = l;
    top = t;
    place(position, 0, 1);
}

void Sprite::setTextureRect(float uLeft, float vTop, float uRight, float vBottom) {
    if (vertexCount != 6 || !vertices) return;
    for (int i = 0; i < 6; ++i) {
        vertices[i].u = SPRITE_QUAD[i].u == 1.0f ? uRight : uLeft;
        // vTop and vBottom count down from the top of the image, while v counts up: vTop 0.25
        // becomes 0.75.
        vertices[i].v = SPRITE_QUAD[i].v == 1.0f ? 1.0f - vTop : 1.0f - vBottom;
    }
}

void Sprite::setLayer(Sprite* sprite, float layer) {
    if (!sprite) return;
    if (!(layer >= 0.0f)) layer = 0.0f;  // below 0 or not a number
    if (layer > 200.0f) layer = 200.0f;
    // Layer 0 lies at z = -201 and layer 200 at z = -1, so higher layers are nearer. The rebuild
    // rescales the quad for its new depth, which keeps its size on screen.
    sprite->place(ORVA_Float3{sprite->position.x, sprite->position.y, layer - 201.0f}, 0, 1);
}

void Sprite::setSizeOf(Sprite* sprite, float w, float h) {
    if (sprite) sprite->setSize(w, h);
}

void Sprite::setTopLeftOf(Sprite* sprite, float l, float t) {
    if (sprite) sprite->setTopLeft(l, t);
}

void Sprite::setTextureRectOf(Sprite* sprite, float uLeft, float vTop, float uRight, float vBottom) {
    if (sprite) sprite->setTextureRect(uLeft, vTop, uRight, vBottom);
}
