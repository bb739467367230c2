#include "game/Tetromino.h"

namespace {

// Spawn shapes, one bit per cell: bit 4r + c is cell (r, c).
constexpr uint16_t kShapes[7] = {
    0x2222,  // I: column 1 of rows 0 to 3
    0x0470,  // J: row 1 columns 0-2, row 2 column 2
    0x0170,  // L: row 1 columns 0-2, row 2 column 0
    0x0660,  // O: rows 1 and 2, columns 1-2
    0x0360,  // S: row 1 columns 1-2, row 2 columns 0-1
    0x0270,  // T: row 1 columns 0-2, row 2 column 1
    0x0630,  // Z: row 1 columns 0-1, row 2 columns 1-2
};
constexpr int16_t kSpawnRows[7] = {-3, -2, -2, -2, -3, -2, -3};

}  // namespace

Tetromino Tetromino::ofType(uint8_t type) {
    Tetromino t{};
    t.type = type;
    if (type < 1 || type > 7) {
        return t;
    }
    const uint16_t shape = kShapes[type - 1];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (shape & (1u << (4 * r + c))) {
                t.cells[r][c] = type;
            }
        }
    }
    return t;
}

int16_t Tetromino::spawnRow(uint8_t type) { return (type >= 1 && type <= 7) ? kSpawnRows[type - 1] : -2; }
