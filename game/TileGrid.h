#pragma once
// One picture cut into 7 x 7 tiles standing in a gently curved wall in
// front of the camera. A hidden tile shows its part of the back picture, a
// revealed one its part of the main picture. The tile under the cursor
// wobbles; a revealed one can fly to the front, where it shows its own
// close-up picture whole, and back again. The grid reads no input and takes
// no elapsed time: its tracks run on their own timers.
#include <cstdint>

#include "engine/core/AnimTrack.h"
#include "engine/core/Float3.h"
#include "engine/graphics/Mesh.h"
#include "game/ScreenContext.h"

class Texture;

struct GridTile {
    uint8_t revealed = 0;
    Texture* closeUp = nullptr;  // not owned, may be null
    AnimTrack wobble;
};

class TileGrid {
public:
    static constexpr int SIDE = 7;

    TileGrid();
    ~TileGrid();
    TileGrid(const TileGrid&) = delete;
    TileGrid& operator=(const TileGrid&) = delete;

    // The eye depth a tile brought to the front is placed by.
    void setContext(const ScreenContext& c) { context = c; }

    // Makes the tile quad and resets every tile and setting; true when the
    // quad was made.
    bool build();
    void setImages(Texture* picture, Texture* back);
    // Columns and rows outside 0 to 6 are ignored.
    void setRevealed(uint16_t column, uint16_t row, uint8_t flag);
    void setTileTexture(uint16_t column, uint16_t row, Texture* picture);
    void setWrap(uint8_t flag) { wrap = flag; }
    uint8_t getWrap() const { return wrap; }
    void setAutoZoom(uint8_t flag) { autoZoom = flag; }
    uint8_t getAutoZoom() const { return autoZoom; }

    // Moves the cursor; values past an edge clamp, or wrap to the other
    // edge. Nothing while a tile is at the front and auto-zoom is off.
    void select(int16_t column, int16_t row);
    // Selects even when the cursor already is on that tile.
    void jumpTo(int16_t column, int16_t row);
    void moveRight();
    void moveLeft();
    void moveDown();
    void moveUp();
    // 1 brings the revealed cursor tile to the front, 0 sends it back.
    void zoom(uint8_t in);

    int16_t getCursorColumn() const { return cursorColumn; }
    int16_t getCursorRow() const { return cursorRow; }
    uint8_t isZoomed() const { return zoomed; }

    // Places the wall and draws all tiles.
    void draw(const ORVA_Float3& offset, const ORVA_Float3& rotation);
    void draw() { draw(ORVA_Float3{0, 0, 0}, ORVA_Float3{0, 0, 0}); }

    // Read back for screens and tests. Null outside the grid.
    const GridTile* tile(int column, int row) const;
    const AnimTrack& getZoomTrack() const { return zoomTrack; }
    const Mesh& getTileQuad() const { return tileQuad; }
    const Mesh& getWall() const { return wall; }
    // The rest pose of a tile.
    static ORVA_Float3 restPosition(int column, int row);
    static ORVA_Float3 restRotation(int column);

private:
    bool onTile() const;

    ScreenContext context;
    Texture* picture = nullptr;
    Texture* back = nullptr;
    Mesh tileQuad;
    Mesh wall;
    AnimTrack zoomTrack;
    uint8_t zoomed = 0;
    uint8_t autoZoom = 0;
    GridTile tiles[SIDE * SIDE];
    uint8_t wrap = 0;
    int16_t cursorColumn = -1;
    int16_t cursorRow = -1;
};
