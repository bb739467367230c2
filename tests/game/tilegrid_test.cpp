// The tile grid without a window: cursor clamp and wrap, the tiles'
// texture coordinates and pictures, rest, wobbling and zoomed poses on the
// manual clock, through a recording renderer.
#include <gtest/gtest.h>

#include "engine/graphics/Texture.h"
#include "game/TileGrid.h"
#include "tests/game/ScreenRecorder.h"
#include "tests/game/ScreenStage.h"

namespace {

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        grid.setContext(stage.context());
        ASSERT_TRUE(grid.build());
        grid.setImages(&main, &back);
    }
    // The draw of tile (c, r) in the last draw: tiles go row by row.
    const screentest::Draw& tileDraw(int c, int r) {
        rec.draws.clear();
        grid.draw();
        EXPECT_EQ(rec.draws.size(), 49u);
        return rec.draws.at(size_t(7 * r + c));
    }
    float wobbleZ(int c, int r) { return tileDraw(c, r).rotation.z; }

    screentest::Recorder rec;
    screentest::Stage stage;
    Texture main, back, closeUp;
    TileGrid grid;
};

TEST_F(Grid, BuildMakesACentredQuadAndAQuietGrid) {
    const Mesh& q = grid.getTileQuad();
    ASSERT_EQ(q.getVertexCount(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (uint32_t i = 0; i < 6; ++i) {
        const MeshVertex* v = q.getVertex(i);
        minX = std::min(minX, v->x);
        maxX = std::max(maxX, v->x);
        minY = std::min(minY, v->y);
        maxY = std::max(maxY, v->y);
    }
    // The quad is 2 wide and 2 * 0.5625 = 1.125 high, a 16:9 shape centred on its origin, so a
    // tile turns about its own middle.
    EXPECT_FLOAT_EQ(minX, -1);
    EXPECT_FLOAT_EQ(maxX, 1);
    EXPECT_FLOAT_EQ(minY, -0.5625f);
    EXPECT_FLOAT_EQ(maxY, 0.5625f);
    EXPECT_EQ(q.getParent(), &grid.getWall());
    // -1 in both means that nothing is selected yet.
    EXPECT_EQ(grid.getCursorColumn(), -1);
    EXPECT_EQ(grid.getCursorRow(), -1);
    EXPECT_EQ(grid.getWrap(), 0);
    EXPECT_EQ(grid.getAutoZoom(), 0);
    EXPECT_EQ(grid.isZoomed(), 0);
    const GridTile* t = grid.tile(6, 6);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->wobble.getKeyCount(), 4u);
    EXPECT_EQ(t->wobble.getLoop(), 1);
    EXPECT_EQ(t->wobble.isPlaying(), 0);
    EXPECT_EQ(grid.tile(7, 0), nullptr);
}

TEST_F(Grid, ClampAndWrapTable) {
    struct Case {
        int16_t c, r;
        uint8_t wrap;
        int16_t wantC, wantR;
    } cases[] = {
        {7, 3, 0, 6, 3}, {7, 3, 1, 0, 3},  {-1, 0, 0, 0, 0}, {-1, 0, 1, 6, 0}, {9, 2, 1, 0, 2},
        {9, 2, 0, 6, 2}, {-5, 8, 0, 0, 6}, {-5, 8, 1, 6, 0}, {3, 4, 1, 3, 4},  {6, 6, 0, 6, 6},
    };
    // Wrapping goes to the opposite edge and is not a modulo: column 9 becomes 0, not 2, and
    // column -5 becomes 6. Column and row are treated separately, so (-5, 8) wraps to (6, 0) and
    // clamps to (0, 6).
    for (const Case& c : cases) {
        grid.setWrap(c.wrap);
        grid.jumpTo(c.c, c.r);
        EXPECT_EQ(grid.getCursorColumn(), c.wantC) << c.c << "," << c.r << " wrap " << int(c.wrap);
        EXPECT_EQ(grid.getCursorRow(), c.wantR) << c.c << "," << c.r << " wrap " << int(c.wrap);
    }
    // Moves from the edges.
    grid.setWrap(0);
    grid.select(0, 0);
    grid.moveUp();
    grid.moveLeft();
    EXPECT_EQ(grid.getCursorColumn(), 0);
    EXPECT_EQ(grid.getCursorRow(), 0);
    grid.setWrap(1);
    grid.moveUp();
    grid.moveLeft();
    EXPECT_EQ(grid.getCursorColumn(), 6);
    EXPECT_EQ(grid.getCursorRow(), 6);
    grid.moveRight();
    grid.moveDown();
    EXPECT_EQ(grid.getCursorColumn(), 0);
    EXPECT_EQ(grid.getCursorRow(), 0);
}

TEST_F(Grid, SameTileRestartsNothingButJumpToRedoesTheSelection) {
    grid.select(0, 2);
    // The wobble climbs to 20 degrees in 250 ms, so 125 ms gives 10. An undisturbed wobble reads
    // 20 after the next 125 ms, while a restarted one would read 10 again.
    rec.advanceMs(125);
    EXPECT_NEAR(wobbleZ(0, 2), 10, 1e-4);
    grid.moveLeft();  // at column 0 without wrap: nothing
    rec.advanceMs(125);
    EXPECT_NEAR(wobbleZ(0, 2), 20, 1e-4);
    grid.select(0, 2);
    EXPECT_NEAR(wobbleZ(0, 2), 20, 1e-4);
    grid.jumpTo(0, 2);  // restarted from the first key
    EXPECT_NEAR(wobbleZ(0, 2), 0, 1e-4);
    rec.advanceMs(125);
    EXPECT_NEAR(wobbleZ(0, 2), 10, 1e-4);

    // The corner: (7, 7) clamps to (6, 6), the tile jumpTo used to preset.
    grid.select(6, 6);
    rec.advanceMs(125);
    EXPECT_NEAR(wobbleZ(6, 6), 10, 1e-4);
    // The clamped target is the tile already selected, so the angle falling from 10 to 0 proves
    // that the selection was redone.
    grid.jumpTo(7, 7);
    EXPECT_EQ(grid.getCursorColumn(), 6);
    EXPECT_EQ(grid.getCursorRow(), 6);
    EXPECT_NEAR(wobbleZ(6, 6), 0, 1e-4);
}

TEST_F(Grid, TexturesAndCoordinatesOfTiles) {
    grid.setRevealed(2, 5, 1);
    // Bad coordinates must be dropped, not clamped or carried into a neighbouring row: the loop
    // below expects the back picture on every tile but (2, 5), and the last row's tile in column 0
    // keeps no close-up.
    grid.setRevealed(7, 0, 1);             // ignored
    grid.setTileTexture(0, 65535, &main);  // ignored
    EXPECT_EQ(grid.tile(0, 6)->closeUp, nullptr);
    // The first argument is added to the wall's resting place: x is -7.5 + 1 = -6.5.
    grid.draw(ORVA_Float3{1, 2, 3}, ORVA_Float3{0, 10, 0});
    ASSERT_EQ(rec.draws.size(), 49u);
    EXPECT_FLOAT_EQ(grid.getWall().getPosition().x, -6.5f);
    EXPECT_FLOAT_EQ(grid.getWall().getPosition().y, 7);
    EXPECT_FLOAT_EQ(grid.getWall().getPosition().z, -7);
    EXPECT_FLOAT_EQ(grid.getWall().getRotation().y, 10);
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 7; ++c) {
            const screentest::Draw& d = rec.draws[size_t(7 * r + c)];
            SCOPED_TRACE(testing::Message() << c << "," << r);
            EXPECT_EQ(d.texture, (c == 2 && r == 5) ? &main : &back);
            EXPECT_EQ(d.parent, &grid.getWall());
            // Each tile shows its own seventh of the picture both ways. Tile (2, 5) spans u 2/7 to
            // 3/7 and v 1/7 to 2/7.
            EXPECT_NEAR(d.minU(), c / 7.0f, 1e-6);
            EXPECT_NEAR(d.maxU(), (c + 1) / 7.0f, 1e-6);
            EXPECT_NEAR(d.minV(), 1 - (r + 1) / 7.0f, 1e-6);  // row 0 is the top strip
            EXPECT_NEAR(d.maxV(), 1 - r / 7.0f, 1e-6);
            const ORVA_Float3 p = TileGrid::restPosition(c, r);
            EXPECT_FLOAT_EQ(d.position.x, 2.5f * c);
            EXPECT_FLOAT_EQ(d.position.y, -1.5f * r);
            EXPECT_FLOAT_EQ(d.position.z, p.z);
            // The turn runs from 21 degrees at column 0 through 0 at column 3 to -21 at column 6.
            EXPECT_FLOAT_EQ(d.rotation.y, 21.0f - 7 * c);
        }
    }
    // The loop takes its expected depth from restPosition itself, so these two fixed values are
    // what pins the depth down.
    EXPECT_FLOAT_EQ(rec.draws[0].position.z, 1.25f);
    EXPECT_FLOAT_EQ(rec.draws[3].position.z, 0.0f);
}

TEST_F(Grid, WobbleCycleAndRestAfterLeaving) {
    grid.select(3, 1);
    struct Step {
        uint32_t ms;
        float z;
    } steps[] = {{0, 0}, {250, 20}, {250, 0}, {250, -20}, {125, -10}, {125, 0}, {250, 20}};
    // The waits add up to 0, 250, 500, 750, 875, 1000 and 1250 ms; the last one shows the 1000 ms
    // cycle starting over.
    for (const Step& s : steps) {
        rec.advanceMs(s.ms);
        EXPECT_NEAR(wobbleZ(3, 1), s.z, 1e-3) << s.ms;
    }
    // Another tile: the first one finishes its cycle and comes to rest.
    grid.select(4, 1);
    // The old tile was 250 ms into its second cycle. 500 ms more brings it to 750, the low point,
    // and another 300 ms takes it past the end, where it stops instead of looping.
    rec.advanceMs(500);
    EXPECT_NEAR(wobbleZ(3, 1), -20, 1e-3);
    rec.advanceMs(300);
    const screentest::Draw& d = tileDraw(3, 1);
    EXPECT_EQ(d.rotation.z, 0);
    EXPECT_EQ(d.rotation.y, 0);
    EXPECT_EQ(grid.tile(3, 1)->wobble.isPlaying(), 0);
    EXPECT_EQ(grid.tile(4, 1)->wobble.isPlaying(), 1);
}

TEST_F(Grid, ZoomGuardsFlightAndFrontPose) {
    const float eyeZ = -3;  // not the game's eye: read from the context
    stage.eyeZ = eyeZ;
    grid.zoom(1);  // no selection
    EXPECT_EQ(grid.isZoomed(), 0);
    grid.select(1, 1);
    grid.zoom(1);  // hidden
    EXPECT_EQ(grid.isZoomed(), 0);
    grid.setRevealed(1, 1, 1);
    grid.setTileTexture(1, 1, &closeUp);
    grid.zoom(1);
    EXPECT_EQ(grid.isZoomed(), 1);
    EXPECT_EQ(grid.getZoomTrack().isPlaying(), 1);
    rec.advanceMs(125);
    grid.zoom(1);  // twice: the flight is not restarted
    const AnimKey from = grid.getZoomTrack().getKey(0);
    EXPECT_FLOAT_EQ(from.values[0], -7.5f + 2.5f);  // wall + tile
    EXPECT_FLOAT_EQ(from.values[4], 14);
    screentest::Draw mid = tileDraw(1, 1);
    EXPECT_NEAR(mid.position.x, (-5.0f + -0.4f) / 2, 1e-4);
    EXPECT_EQ(mid.parent, nullptr);  // absolute pose
    EXPECT_EQ(mid.texture, &closeUp);
    rec.advanceMs(200);
    const screentest::Draw front = tileDraw(1, 1);
    EXPECT_FLOAT_EQ(front.position.x, -0.4f);
    EXPECT_FLOAT_EQ(front.position.y, 0);
    EXPECT_FLOAT_EQ(front.position.z, -1.45f - eyeZ);
    EXPECT_FLOAT_EQ(front.rotation.y, 20);
    EXPECT_FLOAT_EQ(front.minU(), 0);  // the whole close-up
    EXPECT_FLOAT_EQ(front.maxU(), 1);
    EXPECT_FLOAT_EQ(front.minV(), 0);
    EXPECT_FLOAT_EQ(front.maxV(), 1);
    EXPECT_EQ(grid.getTileQuad().getParent(), &grid.getWall());  // attached again after the draw

    // Hidden at the front: the whole back picture.
    grid.setRevealed(1, 1, 0);
    EXPECT_EQ(tileDraw(1, 1).texture, &back);
    EXPECT_FLOAT_EQ(tileDraw(1, 1).maxU(), 1);
    grid.setRevealed(1, 1, 1);

    // At the front without auto-zoom the cursor is held.
    grid.moveRight();
    grid.select(5, 5);
    grid.jumpTo(5, 5);
    EXPECT_EQ(grid.getCursorColumn(), 1);
    EXPECT_EQ(grid.getCursorRow(), 1);
    grid.zoom(0);  // the flight back, still drawn from the zoom track
    EXPECT_EQ(grid.isZoomed(), 0);
    rec.advanceMs(125);
    EXPECT_NEAR(tileDraw(1, 1).position.x, (-5.0f + -0.4f) / 2, 1e-4);
    EXPECT_EQ(tileDraw(1, 1).texture, &closeUp);
    rec.advanceMs(200);
    tileDraw(1, 1);  // the flight ends in this draw
    const screentest::Draw home = tileDraw(1, 1);
    EXPECT_EQ(home.parent, &grid.getWall());
    EXPECT_EQ(home.texture, &main);
    grid.moveRight();
    EXPECT_EQ(grid.getCursorColumn(), 2);
}

TEST_F(Grid, AutoZoomFliesRevealedTilesAndLetsTheCursorMove) {
    grid.setAutoZoom(1);
    grid.setRevealed(2, 2, 1);
    grid.setRevealed(3, 2, 1);
    grid.setTileTexture(3, 2, &closeUp);
    // With auto-zoom on, selecting a revealed tile starts the flight without a call to zoom.
    grid.select(2, 2);
    EXPECT_EQ(grid.isZoomed(), 1);
    rec.advanceMs(100);
    grid.moveRight();  // allowed: a new flight for the next revealed tile
    EXPECT_EQ(grid.getCursorColumn(), 3);
    EXPECT_EQ(grid.isZoomed(), 1);
    // The new flight begins at its own tile's resting place, -7.5 + 2.5 * 3 = 0, not where the
    // interrupted one had got to.
    EXPECT_FLOAT_EQ(grid.getZoomTrack().getKey(0).values[0], -7.5f + 7.5f);
    grid.moveDown();  // a hidden tile: the front state dropped, no flight
    EXPECT_EQ(grid.isZoomed(), 0);
    const screentest::Draw d = tileDraw(3, 3);
    EXPECT_EQ(d.parent, &grid.getWall());
    EXPECT_EQ(d.texture, &back);
    EXPECT_NEAR(d.minU(), 3 / 7.0f, 1e-6);
}

}  // namespace
