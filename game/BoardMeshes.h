#pragma once
// The two meshes that show a BlockBoard on one tower face: a grid of 10 by
// 22 quads, one per cell, and a 4 by 4 grid previewing the next piece. The
// quads never move; a cell is shown by pointing its quad's texture
// coordinates at one tile of the 4 by 4 atlas of "blocks.png".
#include <cstdint>

#include "engine/core/Float3.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "game/BlockBoard.h"

class Texture;

// A pixel position of the 480 by 272 design screen as a point on a tower
// face 1 to 4, lifted off it by min(layer, 9) x 0.0001; (0, 0, 0) for any
// other face.
ORVA_Float3 facePoint(uint16_t face, float x, float y, uint16_t layer);

// Texture coordinates of tile t (0 to 15) on the six vertices of a quad, in
// the sprite quad's vertex order. Values above 15 show tile 0.
void setQuadTile(MeshVertex* quad, uint8_t tile);

class BoardMeshes : public BoardTiles {
public:
    static constexpr uint32_t kBoardQuads = 220;
    static constexpr uint32_t kPreviewQuads = 16;
    static constexpr uint32_t kQuadVertices = 6;

    BoardMeshes() = default;
    ~BoardMeshes() override;
    BoardMeshes(const BoardMeshes&) = delete;
    BoardMeshes& operator=(const BoardMeshes&) = delete;

    // Builds both grids on the face, hung on the tower mesh (which must
    // outlive them). False, with the meshes untouched, for a face outside 1
    // to 4, a null tower or a failed allocation.
    bool build(uint16_t face, Mesh* tower);
    bool isBuilt() const { return boardMesh.getVertexCount() == kBoardQuads * kQuadVertices; }
    // Board grid first, then the preview, both with the texture.
    void draw(Texture* texture);

    void setBoardTile(uint16_t quad, uint8_t tile) override;
    void setPreviewTile(uint16_t quad, uint8_t tile) override;

    Mesh boardMesh;
    Mesh previewMesh;
    MeshVertex* boardVertices = nullptr;    // owned by boardMesh
    MeshVertex* previewVertices = nullptr;  // owned by previewMesh
    Material material;
};
