#pragma once
// One falling piece: a 4 by 4 box of cells (row 0 at the top, column 0 at the
// left), each 0 or the piece's type, and the type 1 to 7 (I, J, L, O, S, T, Z).
#include <cstdint>

struct Tetromino {
    uint8_t cells[4][4];
    uint8_t type;

    // The piece of that type in its spawn orientation; an empty box for a
    // type outside 1 to 7.
    static Tetromino ofType(uint8_t type);
    // Board row of the box's top row when the piece spawns (-3 or -2).
    static int16_t spawnRow(uint8_t type);
};
