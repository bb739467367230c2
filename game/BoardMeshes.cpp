/*
 * Places a board on a tower face and builds its two vertex grids from copies of a single sprite
 * quad. build sizes that template, measures it, fills both arrays and hands them to the meshes,
 * keeping plain pointers to them. Tile changes then rewrite only texture coordinates through those
 * pointers, and have no effect until a build has succeeded. Both grids are drawn with one shared
 * material.
 */
#include "game/BoardMeshes.h"

#include <algorithm>
#include <new>

#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"

namespace {

// Offset and span for each of the two directions along a face, and the fixed coordinate of its
// plane. A position from 0 to 1 times the span, plus the offset, gives the point.
struct FacePlacement {
    float ox, sx, oy, sy, oz;
};

const FacePlacement kFaces[4] = {
    {0.0f, 57.3f, 0.0f, -32.5f, 52.0f},
    {0.0f, -33.2f, 51.3f, -59.05f, 60.0f},
    {57.3f, -57.3f, 0.0f, -32.3f, -10.0f},
    {0.0f, -32.2f, -7.5f, 57.0f, -2.5f},
};

const float kTurn[4] = {0.0f, 90.0f, 180.0f, -90.0f};
const float kDepth[4] = {-21.0f, -21.7f, -21.0f, -21.0f};

// Centre half of each atlas cell, by column (u) and by row (v, counted from
// the top of the picture).
const float kUA[4] = {0.0625f, 0.3125f, 0.5625f, 0.8125f};
const float kUB[4] = {0.1875f, 0.4375f, 0.6875f, 0.9375f};
const float kVA[4] = {0.8125f, 0.5625f, 0.3125f, 0.0625f};
const float kVB[4] = {0.9375f, 0.6875f, 0.4375f, 0.1875f};

// Lays the n template vertices out row by row. With 10 columns, quad 13 sits 3 widths to the right
// and 1 height down. The caller owns the array; null means the allocation failed.
MeshVertex* fillGrid(const MeshVertex* cell, uint32_t n, uint32_t quads, uint32_t columns, float w, float h) {
    MeshVertex* out = new (std::nothrow) MeshVertex[quads * n];
    if (!out) return nullptr;
    for (uint32_t i = 0; i < quads; ++i) {
        for (uint32_t k = 0; k < n; ++k) {
            MeshVertex v = cell[k];
            v.x += static_cast<float>(i % columns) * w;
            v.y -= static_cast<float>(i / columns) * h;
            out[i * n + k] = v;
        }
    }
    return out;
}

}  // namespace

ORVA_Float3 facePoint(uint16_t face, float x, float y, uint16_t layer) {
    if (face < 1 || face > 4) return ORVA_Float3{0, 0, 0};
    const FacePlacement& f = kFaces[face - 1];
    // The factors are 1/480 and 1/272, so pixel (240, 136) becomes (0.5, 0.5). On face 1 that
    // gives x 28.65 and y -16.25.
    float px = x * 0.0020833334f;
    float py = y * 0.0036764706f;
    // On faces 2 and 4 the plane has a fixed x. After the swap, X is the height, taken from pixel
    // y, and Y is the z coordinate, taken from pixel x.
    if (face == 2 || face == 4) std::swap(px, py);
    const float X = px * f.sx + f.ox;
    const float Y = py * f.sy + f.oy;
    const float d = static_cast<float>(std::min<uint16_t>(layer, 9)) * 0.0001f;
    if (face == 1 || face == 3) return ORVA_Float3{X, Y, f.oz + d};
    return ORVA_Float3{f.oz + d, X, Y};
}

void setQuadTile(MeshVertex* q, uint8_t tile) {
    if (tile > 15) tile = 0;
    // Tile 6 is column 2, row 1, so both u and v run from 0.5625 to 0.6875.
    const int c = tile % 4;
    const int r = tile / 4;
    const float ua = kUA[c], ub = kUB[c], va = kVA[r], vb = kVB[r];
    q[0].u = ub;
    q[0].v = vb;  // top-right
    q[1].u = ub;
    q[1].v = va;  // bottom-right
    q[2].u = ua;
    q[2].v = vb;  // top-left
    q[3].u = ua;
    q[3].v = va;  // bottom-left
    q[4].u = ua;
    q[4].v = vb;  // top-left
    q[5].u = ub;
    q[5].v = va;  // bottom-right
}

BoardMeshes::~BoardMeshes() {
    // The meshes own the arrays, so the pointers are only dropped; deleting them here would free
    // the memory twice.
    boardVertices = nullptr;
    previewVertices = nullptr;
}

bool BoardMeshes::build(uint16_t face, Mesh* tower) {
    if (face < 1 || face > 4 || !tower) return false;
    const int f = face - 1;
    const ORVA_Float3 gridOrigin = facePoint(face, 100, 10, 0);
    const ORVA_Float3 previewOrigin = facePoint(face, 0, 5, 0);

    Sprite cell;
    if (!cell.buildQuad()) return false;
    cell.setRotation(ORVA_Float3{0, kTurn[f], 0});
    cell.setPosition(ORVA_Float3{0, 0, kDepth[f]});
    cell.setTopLeft(0, 0);
    // A cell is 12 of 480 pixels wide and 12 of 272 high.
    cell.setSize(getProjectionAspect() * 0.025000002f, 0.04411765f);
    cell.setTextureRect(0, 0, 1, 1);

    const uint32_t n = cell.getVertexCount();
    const MeshVertex* tv = cell.getVertices();
    // Spans of the template's x and y, 0 included (it has a corner there).
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (uint32_t k = 0; k < n; ++k) {
        minX = std::min(minX, tv[k].x);
        maxX = std::max(maxX, tv[k].x);
        minY = std::min(minY, tv[k].y);
        maxY = std::max(maxY, tv[k].y);
    }
    // The spacing is the template's own measured size, so neighbouring quads meet edge to edge.
    const float w = maxX - minX;
    const float h = maxY - minY;

    MeshVertex* grid = fillGrid(tv, n, kBoardQuads, 10, w, h);
    MeshVertex* preview = grid ? fillGrid(tv, n, kPreviewQuads, 4, w, h) : nullptr;
    // Both arrays must exist before either mesh is touched, so a failure leaves no half-built
    // board.
    if (!grid || !preview) {
        delete[] grid;
        delete[] preview;
        return false;
    }
    // setVertices clears the mesh's other fields: link and transform after it.
    boardMesh.setVertices(grid, kBoardQuads * n, 0);
    boardMesh.attach(tower, gridOrigin);
    boardMesh.setRotation(cell.getRotation());
    boardMesh.setPosition(cell.getPosition());
    boardVertices = grid;

    previewMesh.setVertices(preview, kPreviewQuads * n, 0);
    previewMesh.attach(tower, previewOrigin);
    previewMesh.setRotation(cell.getRotation());
    previewMesh.setPosition(cell.getPosition());
    previewVertices = preview;
    return true;
}

void BoardMeshes::setBoardTile(uint16_t quad, uint8_t tile) {
    // Only a built grid is written: a board without meshes shows nothing.
    if (!boardVertices || !isBuilt() || quad >= kBoardQuads) return;
    // The step of six vertices per quad fits only a grid of 220 x 6 = 1320 vertices, which isBuilt
    // has just confirmed.
    setQuadTile(boardVertices + quad * kQuadVertices, tile);
}

void BoardMeshes::setPreviewTile(uint16_t quad, uint8_t tile) {
    if (!previewVertices || previewMesh.getVertexCount() != kPreviewQuads * kQuadVertices || quad >= kPreviewQuads)
        return;
    setQuadTile(previewVertices + quad * kQuadVertices, tile);
}

void BoardMeshes::draw(Texture* texture) {
    material.setTexture(texture);
    boardMesh.setMaterial(&material);
    boardMesh.draw();
    previewMesh.setMaterial(&material);
    previewMesh.draw();
}
