#pragma once
// Axis-aligned boxes for Mesh::buildBox: the fixed 36-vertex table and the
// per-face texture rectangles.
#include "engine/graphics/MeshVertex.h"

// Texture coordinates that replace 0 and 1 on one face: u 0 -> uStart,
// u 1 -> uEnd, v 0 -> vStart, v 1 -> vEnd (v as GL's t, no flip).
struct UvRect {
    float uStart;
    float vStart;
    float uEnd;
    float vEnd;
};
static_assert(sizeof(UvRect) == 16, "UvRect must stay 16 bytes");

// Which corner a box vertex takes on each axis: 0 the minimum, 1 the maximum.
struct BoxCorner {
    unsigned char x, y, z;
};

constexpr unsigned BOX_VERTEX_COUNT = 36;
constexpr unsigned BOX_FACE_COUNT = 6;

// Faces +Z, -Z, +X, -X, +Y, -Y, six vertices each (two triangles sharing
// the diagonal from the face's first to its third vertex). Positions hold
// 0 here; BOX_CORNERS says which corner each vertex takes.
extern const MeshVertex BOX_TEMPLATE[BOX_VERTEX_COUNT];
extern const BoxCorner BOX_CORNERS[BOX_VERTEX_COUNT];
