/*
 * Builds axis-aligned boxes as 36 unindexed vertices by combining two parallel tables with two
 * opposite corner points. The template supplies normals and texture coordinates, and the corner
 * table picks the minimum or maximum on each axis. The other builders only choose the two points
 * and pass them to buildBox without texture rectangles.
 */
#include "engine/graphics/BoxBuilder.h"

#include <new>

#include "engine/graphics/Mesh.h"

// Each row holds u, v, the normal, then the position. Row i belongs to row i of BOX_CORNERS, so
// the two tables must be reordered together.
const MeshVertex BOX_TEMPLATE[BOX_VERTEX_COUNT] = {
    // +Z
    {0, 0, 0, 0, 1, 0, 0, 0},
    {0, 1, 0, 0, 1, 0, 0, 0},
    {1, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 0, 0},
    {1, 1, 0, 0, 1, 0, 0, 0},
    {1, 0, 0, 0, 1, 0, 0, 0},
    // -Z
    {1, 0, 0, 0, -1, 0, 0, 0},
    {0, 0, 0, 0, -1, 0, 0, 0},
    {0, 1, 0, 0, -1, 0, 0, 0},
    {1, 0, 0, 0, -1, 0, 0, 0},
    {0, 1, 0, 0, -1, 0, 0, 0},
    {1, 1, 0, 0, -1, 0, 0, 0},
    // +X
    {1, 0, 1, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 0, 0},
    {0, 1, 1, 0, 0, 0, 0, 0},
    {1, 0, 1, 0, 0, 0, 0, 0},
    {0, 1, 1, 0, 0, 0, 0, 0},
    {1, 1, 1, 0, 0, 0, 0, 0},
    // -X
    {0, 0, -1, 0, 0, 0, 0, 0},
    {0, 1, -1, 0, 0, 0, 0, 0},
    {1, 1, -1, 0, 0, 0, 0, 0},
    {0, 0, -1, 0, 0, 0, 0, 0},
    {1, 1, -1, 0, 0, 0, 0, 0},
    {1, 0, -1, 0, 0, 0, 0, 0},
    // +Y
    {0, 1, 0, 1, 0, 0, 0, 0},
    {1, 1, 0, 1, 0, 0, 0, 0},
    {1, 0, 0, 1, 0, 0, 0, 0},
    {0, 1, 0, 1, 0, 0, 0, 0},
    {1, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 0},
    // -Y
    {1, 0, 0, -1, 0, 0, 0, 0},
    {1, 1, 0, -1, 0, 0, 0, 0},
    {0, 1, 0, -1, 0, 0, 0, 0},
    {1, 0, 0, -1, 0, 0, 0, 0},
    {0, 1, 0, -1, 0, 0, 0, 0},
    {0, 0, 0, -1, 0, 0, 0, 0},
};

// Seen from outside in right-handed axes, both triangles of each face run clockwise. Swapping two
// rows would turn a triangle round and change what face culling hides.
const BoxCorner BOX_CORNERS[BOX_VERTEX_COUNT] = {
    // +Z
    {0, 0, 1},
    {0, 1, 1},
    {1, 1, 1},
    {0, 0, 1},
    {1, 1, 1},
    {1, 0, 1},
    // -Z
    {0, 0, 0},
    {1, 0, 0},
    {1, 1, 0},
    {0, 0, 0},
    {1, 1, 0},
    {0, 1, 0},
    // +X
    {1, 0, 0},
    {1, 0, 1},
    {1, 1, 1},
    {1, 0, 0},
    {1, 1, 1},
    {1, 1, 0},
    // -X
    {0, 0, 0},
    {0, 1, 0},
    {0, 1, 1},
    {0, 0, 0},
    {0, 1, 1},
    {0, 0, 1},
    // +Y
    {0, 1, 0},
    {1, 1, 0},
    {1, 1, 1},
    {0, 1, 0},
    {1, 1, 1},
    {0, 1, 1},
    // -Y
    {0, 0, 0},
    {0, 0, 1},
    {1, 0, 1},
    {0, 0, 0},
    {1, 0, 1},
    {1, 0, 0},
};

bool Mesh::buildBox(const ORVA_Float3& a, const ORVA_Float3& b, const std::vector<UvRect*>* faces) {
    clear();
    MeshVertex* v = new (std::nothrow) MeshVertex[BOX_VERTEX_COUNT];
    if (!v) {
        clear();
        return false;
    }
    vertices = v;
    vertexCount = BOX_VERTEX_COUNT;
    // Sorting each axis lets a and b be any two opposite corners: (1, 0, 5) and (-1, 2, 3) give lo
    // (-1, 0, 3) and hi (1, 2, 5).
    const float lo[3] = {a.x > b.x ? b.x : a.x, a.y > b.y ? b.y : a.y, a.z > b.z ? b.z : a.z};
    const float hi[3] = {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    for (unsigned i = 0; i < BOX_VERTEX_COUNT; ++i) {
        v[i] = BOX_TEMPLATE[i];
        const BoxCorner& c = BOX_CORNERS[i];
        v[i].x = c.x ? hi[0] : lo[0];
        v[i].y = c.y ? hi[1] : lo[1];
        v[i].z = c.z ? hi[2] : lo[2];
    }
    // A list of any other size is ignored as a whole, while a null entry leaves just that face at
    // 0 to 1.
    if (faces && faces->size() == BOX_FACE_COUNT) {
        for (unsigned f = 0; f < BOX_FACE_COUNT; ++f) {
            const UvRect* r = (*faces)[f];
            if (!r) continue;
            for (unsigned k = f * 6; k < f * 6 + 6; ++k) {
                // The exact comparison works because the template holds only 0 and 1 here. With
                // uStart 0.25 and uEnd 0.5, u 0 becomes 0.25 and u 1 becomes 0.5.
                v[k].u = v[k].u == 1.0f ? r->uEnd : r->uStart;
                v[k].v = v[k].v == 1.0f ? r->vEnd : r->vStart;
            }
        }
    }
    boundsMin = ORVA_Float3{lo[0], lo[1], lo[2]};
    boundsMax = ORVA_Float3{hi[0], hi[1], hi[2]};
    return true;
}

bool Mesh::buildBoxFromCorners(const ORVA_Float3& a, const ORVA_Float3& b) { return buildBox(a, b, nullptr); }

// half is the distance from the centre to each side, so (1, 2, 3) gives a box of 2 x 4 x 6.
bool Mesh::buildCenteredBox(const ORVA_Float3& half) {
    return buildBox(ORVA_Float3{-half.x, -half.y, -half.z}, half, nullptr);
}

bool Mesh::buildUnitBox() { return buildBox(ORVA_Float3{-1, -1, -1}, ORVA_Float3{1, 1, 1}, nullptr); }
