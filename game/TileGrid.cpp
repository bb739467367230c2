/*
 * Lays out, selects and draws a 7 x 7 wall of picture tiles with a single quad that is re-posed
 * and re-textured for each tile. build has to come first: it makes the quad, keeps its original
 * texture coordinates and gives each tile its wobble track. The cursor moves all end in select,
 * which starts the wobble and, with auto-zoom, calls zoom to set up the flight. draw then reads
 * those tracks to pose the tiles. Tiles on the wall are posed relative to it, while the zoomed one
 * is detached and posed on its own.
 */
#include "game/TileGrid.h"

#include <cstring>
#include <new>

#include "engine/graphics/Material.h"
#include "engine/graphics/Sprite.h"

namespace {

// Depth by column: the middle one lies at 0 and the outer ones come 1.25 forward, which gives the
// wall its curve.
const float kRestZ[TileGrid::SIDE] = {1.25f, 0.5f, 0.1f, 0.0f, 0.1f, 0.5f, 1.25f};

// The tile quad's base texture coordinates (u, v, 0 per vertex), filled by
// the first successful build and kept for the life of the process.
struct BaseCoords {
    float uv[6][3];
    uint32_t count = 0;
};

BaseCoords& baseCoords() {
    static BaseCoords coords;
    return coords;
}

int16_t fitAxis(int16_t value, uint8_t wrap) {
    // Any value past an edge lands on an edge tile, however far it is out: 9 becomes 0 with wrap
    // and 6 without.
    if (value > TileGrid::SIDE - 1) return wrap == 1 ? 0 : TileGrid::SIDE - 1;
    if (value < 0) return wrap == 1 ? TileGrid::SIDE - 1 : 0;
    return value;
}

}  // namespace

TileGrid::TileGrid() = default;

TileGrid::~TileGrid() {
    // The quad leaves its parent before either mesh is cleared.
    tileQuad.detach();
    tileQuad.clear();
    wall.clear();
}

// The column indexes kRestZ unchecked, so it must be 0 to 6. Column 3, row 2 gives (7.5, -3, 0).
ORVA_Float3 TileGrid::restPosition(int column, int row) {
    return ORVA_Float3{2.5f * static_cast<float>(column), -1.5f * static_cast<float>(row), kRestZ[column]};
}

// Tiles turn towards the middle: 21 degrees at column 0, 0 at column 3 and -21 at column 6.
ORVA_Float3 TileGrid::restRotation(int column) { return ORVA_Float3{0, 21.0f - 7.0f * static_cast<float>(column), 0}; }

bool TileGrid::build() {
    // The -7.5 cancels the 7.5 of column 3, so the middle column stands at x = 0.
    wall.setPosition(ORVA_Float3{-7.5f, 5, -10});
    wrap = 0;
    autoZoom = 0;
    zoomTrack.setLoop(0);
    cursorColumn = -1;
    cursorRow = -1;

    bool made = false;
    Sprite temp;
    temp.buildQuad();
    temp.setTextureRect(0, 0, 1, 1);
    const uint32_t n = temp.getVertexCount();
    // Six is the capacity of BaseCoords, which has to hold one entry per vertex.
    if (n > 0 && n <= 6) {
        MeshVertex* copy = new (std::nothrow) MeshVertex[n];
        if (copy) {
            std::memcpy(copy, temp.getVertices(), sizeof(MeshVertex) * n);
            made = tileQuad.setVertices(copy, n, 0);
            // The copy is freed here only when the mesh refused it; after a success it is left to
            // the mesh.
            if (!made) delete[] copy;
        }
    }
    if (made) {
        tileQuad.computeBounds();
        for (uint32_t i = 0; i < n; ++i) {
            MeshVertex* v = tileQuad.getVertex(i);
            // Shifts the quad by half a unit on both axes before it is sized, so that it turns
            // about its middle instead of a corner.
            v->x -= 0.5f;
            v->y += 0.5f;
        }
        // Tiles of 2 x 1.125 on a spacing of 2.5 x 1.5 leave gaps of 0.5 and 0.375.
        tileQuad.normalizeSize(ORVA_Float3{2, 1.125f, 1});
        BaseCoords& base = baseCoords();
        if (base.count == 0) {
            for (uint32_t i = 0; i < n; ++i) {
                const MeshVertex* v = tileQuad.getVertex(i);
                base.uv[i][0] = v->u;
                base.uv[i][1] = v->v;
                base.uv[i][2] = 0;
            }
            base.count = n;
        }
    }
    tileQuad.attach(&wall, ORVA_Float3{0, 0, 0});

    static const uint32_t durations[4] = {250, 250, 500, 250};
    static const float angles[4] = {0, 20, -20, 0};
    for (int c = 0; c < SIDE; ++c) {
        for (int r = 0; r < SIDE; ++r) {
            GridTile& t = tiles[SIDE * r + c];
            t.revealed = 0;
            t.closeUp = nullptr;
            t.wobble.reset();
            const ORVA_Float3 p = restPosition(c, r);
            const ORVA_Float3 a = restRotation(c);
            // The keys hold position, then rotation. Only the last angle changes, going 0, 20,
            // -20, 0 around the rest pose, so a finished wobble ends where the resting tile is
            // drawn.
            for (int k = 0; k < 4; ++k) t.wobble.addKey(AnimKey{durations[k], {p.x, p.y, p.z, a.x, a.y, angles[k]}});
            t.wobble.setLoop(1);
        }
    }
    return made;
}

void TileGrid::setImages(Texture* main, Texture* backPicture) {
    picture = main;
    back = backPicture;
}

void TileGrid::setRevealed(uint16_t column, uint16_t row, uint8_t flag) {
    // The parameters are unsigned, so a negative argument arrives as a large number and fails the
    // same test.
    if (column < SIDE && row < SIDE) tiles[SIDE * row + column].revealed = flag;
}

void TileGrid::setTileTexture(uint16_t column, uint16_t row, Texture* closeUp) {
    if (column < SIDE && row < SIDE) tiles[SIDE * row + column].closeUp = closeUp;
}

const GridTile* TileGrid::tile(int column, int row) const {
    if (column < 0 || column >= SIDE || row < 0 || row >= SIDE) return nullptr;
    return &tiles[SIDE * row + column];
}

bool TileGrid::onTile() const { return cursorColumn >= 0 && cursorColumn < SIDE && cursorRow >= 0 && cursorRow < SIDE; }

void TileGrid::select(int16_t column, int16_t row) {
    if (zoomed == 1 && autoZoom != 1) return;
    // Fitting comes before the comparison, so pushing against a clamped edge returns below and
    // does not restart the wobble.
    column = fitAxis(column, wrap);
    row = fitAxis(row, wrap);
    if (column == cursorColumn && row == cursorRow) return;
    cursorColumn = column;
    cursorRow = row;
    // Only the looping ends here. draw follows the track of the tile just left for as long as it
    // reports playing.
    for (GridTile& t : tiles) t.wobble.setLoop(0);
    GridTile& t = tiles[SIDE * row + column];
    t.wobble.setLoop(1);
    t.wobble.play();
    // Updated before the zoom below, which takes the tile's pose from getCurrent.
    t.wobble.update();
    // The front state is dropped without a flight back: a flight still under
    // way belongs to the tile just left.
    zoomed = 0;
    zoomTrack.stop();
    // zoomed has to be 0 by now, or zoom would return at once because the tile already counts as
    // being at the front.
    if (autoZoom == 1 && t.revealed == 1) zoom(1);
}

void TileGrid::jumpTo(int16_t column, int16_t row) {
    // Tested here as well as in select: otherwise the cursor would already be lost when select
    // refuses.
    if (zoomed == 1 && autoZoom != 1) return;
    // No cursor at all, so the selection is always redone, even where the
    // clamped target is the tile just before the given values.
    cursorColumn = -1;
    cursorRow = -1;
    select(column, row);
}

void TileGrid::moveRight() { select(static_cast<int16_t>(cursorColumn + 1), cursorRow); }
void TileGrid::moveLeft() { select(static_cast<int16_t>(cursorColumn - 1), cursorRow); }
void TileGrid::moveDown() { select(cursorColumn, static_cast<int16_t>(cursorRow + 1)); }
void TileGrid::moveUp() { select(cursorColumn, static_cast<int16_t>(cursorRow - 1)); }

void TileGrid::zoom(uint8_t in) {
    // With no cursor tile the index below would be out of range, and a repeated request would
    // restart the flight.
    if (!onTile() || in == zoomed) return;
    const GridTile& t = tiles[SIDE * cursorRow + cursorColumn];
    if (t.revealed != 1) return;
    zoomed = in;
    const AnimKey current = t.wobble.getCurrent();
    const ORVA_Float3 wp = wall.getPosition();
    const ORVA_Float3 wr = wall.getRotation();
    // The flying tile is drawn detached from the wall, so the wall's position and rotation are
    // added to the tile's own pose.
    const AnimKey tilePose{250,
                           {wp.x + current.values[0], wp.y + current.values[1], wp.z + current.values[2],
                            wr.x + current.values[3], wr.y + current.values[4], wr.z + current.values[5]}};
    const float eyeZ = context.eyeDepth();
    const AnimKey frontPose{250, {-0.4f, 0, -1.45f - eyeZ, 0, 20, 0}};
    zoomTrack.clearKeys();
    // The same two poses serve both directions: tile to front for 1, front to tile for anything
    // else.
    zoomTrack.addKey(in == 1 ? tilePose : frontPose);
    zoomTrack.addKey(in == 1 ? frontPose : tilePose);
    zoomTrack.setLoop(0);
    zoomTrack.play();
}

void TileGrid::draw(const ORVA_Float3& offset, const ORVA_Float3& rotation) {
    wall.setPosition(ORVA_Float3{offset.x - 7.5f, offset.y + 5, offset.z - 10});
    wall.setRotation(rotation);
    Material material;
    const BaseCoords& base = baseCoords();
    // After a failed first build the saved count is 0, so the coordinate loops below do nothing.
    const uint32_t n = tileQuad.getVertexCount() < base.count ? tileQuad.getVertexCount() : base.count;
    for (int r = 0; r < SIDE; ++r) {
        for (int c = 0; c < SIDE; ++c) {
            GridTile& t = tiles[SIDE * r + c];
            if (t.wobble.isPlaying() == 1) {
                t.wobble.update();
                const AnimKey k = t.wobble.getCurrent();
                tileQuad.setPosition(ORVA_Float3{k.values[0], k.values[1], k.values[2]});
                tileQuad.setRotation(ORVA_Float3{k.values[3], k.values[4], k.values[5]});
            } else {
                tileQuad.setPosition(restPosition(c, r));
                tileQuad.setRotation(restRotation(c));
            }
            material.setTexture(picture);
            // While playing, this covers the flights both ways; afterwards zoomed alone keeps the
            // tile at the front. Once it has flown back neither holds, and the tile is drawn as
            // part of the wall again.
            if (c == cursorColumn && r == cursorRow && (zoomTrack.isPlaying() == 1 || zoomed == 1)) {
                zoomTrack.update();
                const AnimKey k = zoomTrack.getCurrent();
                tileQuad.setPosition(ORVA_Float3{k.values[0], k.values[1], k.values[2]});
                tileQuad.setRotation(ORVA_Float3{k.values[3], k.values[4], k.values[5]});
                material.setTexture(t.closeUp);
                tileQuad.detach();
                for (uint32_t i = 0; i < n; ++i) {
                    MeshVertex* v = tileQuad.getVertex(i);
                    // Restores the full coordinates, since the quad still carries the seventh cut
                    // out for an earlier tile.
                    v->u = base.uv[i][0];
                    v->v = base.uv[i][1];
                }
            } else {
                const float k = 1.0f / SIDE;
                for (uint32_t i = 0; i < n; ++i) {
                    MeshVertex* v = tileQuad.getVertex(i);
                    v->u = base.uv[i][0] * k + static_cast<float>(c) * k;
                    // v grows upwards while rows count downwards: row 1 covers 5/7 to 6/7, and
                    // column 2 covers u from 2/7 to 3/7.
                    v->v = base.uv[i][1] * k + 1.0f - static_cast<float>(r + 1) * k;
                }
            }
            // Comes after both branches, so a tile hidden while at the front shows the back
            // picture too.
            if (t.revealed != 1) material.setTexture(back);
            tileQuad.setMaterial(&material);
            tileQuad.draw();
            // Puts the quad back on the wall after a zoomed tile, or the next tile's pose would no
            // longer be relative to it.
            tileQuad.attach(&wall, ORVA_Float3{0, 0, 0});
        }
    }
    // The material is local to this call, so the quad must not keep its address.
    tileQuad.setMaterial(nullptr);
}
