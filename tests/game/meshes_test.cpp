// The board's meshes on the tower faces: face points, the atlas texture
// coordinates of each tile, the falling piece over the cells, the preview
// of the next piece, and blinking rows.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/graphics/Texture.h"
#include "game/BoardMeshes.h"
#include "tests/game/GameTestSupport.h"

namespace {

struct UV {
    float ua, ub, va, vb;
};

// Left and right u, lower and upper v of the quad's six vertices.
UV quadUV(const MeshVertex* q) { return UV{q[2].u, q[0].u, q[1].v, q[0].v}; }

uint8_t tileOf(const MeshVertex* q) {
    const UV uv = quadUV(q);
    const int c = static_cast<int>((uv.ua - 0.0625f) / 0.25f + 0.5f);
    const int r = static_cast<int>((0.8125f - uv.va) / 0.25f + 0.5f);
    return static_cast<uint8_t>(r * 4 + c);
}

TEST(FacePointTest, ExamplesAndBadFaces) {
    const struct {
        uint16_t face;
        float x, y;
        uint16_t layer;
        ORVA_Float3 expected;
    } rows[] = {
        {1, 480, 272, 0, {57.3f, -32.5f, 52.0f}},
        {3, 0, 0, 12, {57.3f, 0.0f, -9.9991f}},
        {2, 480, 0, 0, {60.0f, 0.0f, -7.75f}},
        {4, 0, 272, 3, {-2.4997f, -32.2f, -7.5f}},
        {0, 10, 10, 0, {0, 0, 0}},
        {5, 10, 10, 0, {0, 0, 0}},
    };
    for (const auto& r : rows) {
        const ORVA_Float3 p = facePoint(r.face, r.x, r.y, r.layer);
        EXPECT_NEAR(p.x, r.expected.x, 1e-4) << r.face;
        EXPECT_NEAR(p.y, r.expected.y, 1e-4) << r.face;
        EXPECT_NEAR(p.z, r.expected.z, 1e-4) << r.face;
    }
}

TEST(TileTest, AtlasCoordinatesOfCellValues) {
    MeshVertex q[6] = {};
    setQuadTile(q, 5);
    const UV uv = quadUV(q);
    EXPECT_FLOAT_EQ(uv.ua, 0.3125f);
    EXPECT_FLOAT_EQ(uv.ub, 0.4375f);
    EXPECT_FLOAT_EQ(uv.va, 0.5625f);
    EXPECT_FLOAT_EQ(uv.vb, 0.6875f);
    // Vertex order of the sprite quad: TR, BR, TL, BL, TL, BR.
    const float expected[6][2] = {{0.4375f, 0.6875f}, {0.4375f, 0.5625f}, {0.3125f, 0.6875f},
                                  {0.3125f, 0.5625f}, {0.3125f, 0.6875f}, {0.4375f, 0.5625f}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(q[k].u, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(q[k].v, expected[k][1]) << k;
    }
    for (uint8_t t : {0, 3, 12, 15}) {
        setQuadTile(q, t);
        EXPECT_EQ(tileOf(q), t);
    }
    setQuadTile(q, 20);
    EXPECT_EQ(tileOf(q), 0);
}

class BoardMeshesTest : public ::testing::Test {
protected:
    void SetUp() override {
        random.install();
        gametest::useGameProjection();
        ASSERT_TRUE(tower.buildCenteredBox(ORVA_Float3{30, 17, 30}));
    }
    void TearDown() override { setRandomSource(nullptr, nullptr); }
    gametest::ScriptedRandom random{{5, 0}};  // T, then I, T, I...
    Mesh tower;
};

TEST_F(BoardMeshesTest, BuildRefusesBadFacesAndTower) {
    BoardMeshes m;
    EXPECT_FALSE(m.build(0, &tower));
    EXPECT_FALSE(m.build(5, &tower));
    EXPECT_FALSE(m.build(1, nullptr));
    EXPECT_FALSE(m.isBuilt());
    EXPECT_EQ(m.boardMesh.getVertexCount(), 0u);
    for (uint16_t face = 1; face <= 4; ++face) {
        BoardMeshes built;
        ASSERT_TRUE(built.build(face, &tower));
        EXPECT_EQ(built.boardMesh.getVertexCount(), 1320u);
        EXPECT_EQ(built.previewMesh.getVertexCount(), 96u);
        EXPECT_EQ(built.boardMesh.getParent(), &tower);
        const ORVA_Float3 origin = facePoint(face, 100, 10, 0);
        EXPECT_FLOAT_EQ(built.boardMesh.getOffset().x, origin.x);
        EXPECT_FLOAT_EQ(built.boardMesh.getOffset().z, origin.z);
        const float turn[4] = {0, 90, 180, -90};
        EXPECT_FLOAT_EQ(built.boardMesh.getRotation().y, turn[face - 1]);
    }
}

TEST_F(BoardMeshesTest, CellsOfTwelvePixelsRunRightAndDown) {
    BoardMeshes m;
    ASSERT_TRUE(m.build(1, &tower));
    const MeshVertex* v = m.boardVertices;
    const float w = v[0].x - v[2].x;  // top-right minus top-left
    const float h = v[0].y - v[1].y;
    EXPECT_GT(w, 0);
    EXPECT_NEAR(w, h, 1e-5);  // square at 480 by 272
    // Quad 11 is row 1, column 1.
    EXPECT_NEAR(v[11 * 6 + 2].x, v[2].x + w, 1e-4);
    EXPECT_NEAR(v[11 * 6 + 2].y, v[2].y - h, 1e-4);
    EXPECT_NEAR(v[219 * 6 + 3].y, v[3].y - 21 * h, 1e-3);
}

TEST_F(BoardMeshesTest, PieceDrawnOverCellsAndPreviewShowsNext) {
    BlockBoard board;  // T current, I next
    BoardMeshes m;
    ASSERT_TRUE(m.build(1, &tower));
    board.setTiles(&m);
    board.cells[21][0] = 3;
    board.cells[20][9] = 20;  // above 15: shown as 0, becomes 0
    board.refreshMeshes();
    EXPECT_EQ(board.cells[20][9], 0);
    EXPECT_EQ(tileOf(m.boardVertices + (21 * 10 + 0) * 6), 3);
    EXPECT_EQ(tileOf(m.boardVertices + (20 * 10 + 9) * 6), 0);
    ASSERT_EQ(board.current.type, 6);
    ASSERT_EQ(board.y, -2);
    // T at x 3, y -2: its lower cell (box row 2, column 1) stands on row 0;
    // box row 1 is row -1 and is not drawn.
    EXPECT_EQ(tileOf(m.boardVertices + (0 * 10 + 4) * 6), 6);
    for (int c : {3, 5}) EXPECT_EQ(tileOf(m.boardVertices + c * 6), 0) << c;
    board.move(2, 0);  // two rows down: the whole T shows
    board.refreshMeshes();
    for (int c : {3, 4, 5}) EXPECT_EQ(tileOf(m.boardVertices + (1 * 10 + c) * 6), 6) << c;
    EXPECT_EQ(tileOf(m.boardVertices + (2 * 10 + 4) * 6), 6);
    // The preview shows the I in column 1 of its box.
    ASSERT_EQ(board.next.type, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tileOf(m.previewVertices + i * 6), i % 4 == 1 ? 1 : 0) << i;
}

TEST_F(BoardMeshesTest, FullRowsBlinkOnScreenAndGo) {
    BlockBoard board;
    BoardMeshes m;
    ASSERT_TRUE(m.build(1, &tower));
    board.setTiles(&m);
    for (int c = 0; c < 10; ++c) board.cells[21][c] = static_cast<uint8_t>(c % 7 + 1);
    board.cells[20][0] = 2;
    board.refreshMeshes();
    ASSERT_TRUE(board.markFullRows());
    board.timer = 0;
    const struct {
        uint32_t dt;
        bool hidden;
    } steps[] = {{10, false}, {40, true}, {49, true}, {1, false}, {550, true}, {49, true}};
    for (const auto& s : steps) {
        board.update(s.dt);
        ASSERT_EQ(board.clearing, 1);
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ(tileOf(m.boardVertices + (210 + c) * 6), s.hidden ? 0 : c % 7 + 1) << board.timer;
        EXPECT_EQ(tileOf(m.boardVertices + 200 * 6), 2);  // other rows untouched
    }
    board.update(1);  // 700 ms: removed, row 20 fell into row 21
    EXPECT_EQ(board.clearing, 0);
    EXPECT_EQ(tileOf(m.boardVertices + 210 * 6), 2);
    for (int c = 1; c < 10; ++c) EXPECT_EQ(tileOf(m.boardVertices + (210 + c) * 6), 0);
}

TEST_F(BoardMeshesTest, BlinkingWithoutMeshesWritesNothing) {
    BlockBoard board;
    BoardMeshes unbuilt;  // never built: its arrays do not exist
    board.setTiles(&unbuilt);
    for (int c = 0; c < 10; ++c) board.cells[21][c] = 1;
    ASSERT_TRUE(board.markFullRows());
    for (int i = 0; i < 20; ++i) board.update(40);
    board.refreshMeshes();
    EXPECT_EQ(unbuilt.boardVertices, nullptr);
    EXPECT_EQ(board.clearing, 0);
}

TEST_F(BoardMeshesTest, DrawsGridThenPreviewWithTheTexture) {
    gametest::HeadlessScope scope;
    BoardMeshes m;
    ASSERT_TRUE(m.build(2, &tower));
    Texture atlas;
    m.draw(&atlas);
    ASSERT_EQ(scope.renderer.draws.size(), 2u);
    EXPECT_EQ(scope.renderer.draws[0].mesh, &m.boardMesh);
    EXPECT_EQ(scope.renderer.draws[1].mesh, &m.previewMesh);
    EXPECT_EQ(scope.renderer.draws[0].texture, &atlas);
}

}  // namespace
