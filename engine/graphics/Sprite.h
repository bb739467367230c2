#pragma once
// A Mesh of one textured quad placed so that, through the renderer's
// perspective from a camera at the origin looking along -Z, it covers a
// screen rectangle given in view heights from the top-left corner. Its
// depth (the z of the position) only sets how large the quad is built.
#include "engine/graphics/Mesh.h"

class Sprite : public Mesh {
public:
    // No vertices yet; width = the projection aspect, height 1, corner 0.
    Sprite();
    ~Sprite();

    // Mesh cleared, Sprite defaults.
    void reset();
    // Six vertices of the template; an existing quad is overwritten in place
    // (fields, material and transform kept), otherwise the Mesh is cleared
    // and the defaults written. False only when out of memory.
    bool buildQuad();

    // Position set (or added with relative == 1); with rebuild == 1 and a
    // quad, x and y are recomputed from the corner and the quad sized for
    // the depth.
    void place(const ORVA_Float3& p, uint8_t relative, uint8_t rebuild);
    void place(const ORVA_Float3& p, uint8_t relative) { place(p, relative, 1); }
    void setPosition(const ORVA_Float3& p) { place(p, 0, 1); }
    // Negative or not-a-number sizes become 0.
    void setSize(float width, float height);
    void setTopLeft(float left, float top);
    // Top-down texture coordinates of the rectangle shown; needs the quad.
    void setTextureRect(float uLeft, float vTop, float uRight, float vBottom);

    float getWidth() const { return width; }
    float getHeight() const { return height; }
    float getLeft() const { return left; }
    float getTop() const { return top; }

    // Layer 0 (depth -201, farthest) to 200 (depth -1); outside values
    // clamp, not a number counts as 0. Null sprites are ignored.
    static void setLayer(Sprite* sprite, float layer);
    static void setSizeOf(Sprite* sprite, float width, float height);
    static void setTopLeftOf(Sprite* sprite, float left, float top);
    static void setTextureRectOf(Sprite* sprite, float uLeft, float vTop, float uRight, float vBottom);

private:
    void writeDefaults();

    float width = 0;
    float height = 1;
    float left = 0;
    float top = 0;
};

// The quad template: top-left corner at the origin, one unit to +X and -Y,
// v = 1 along the top edge.
const MeshVertex* getSpriteQuad();
// The renderers' shared aspect ratio and vertical field of view (degrees).
float getProjectionAspect();
float getProjectionFovy();
