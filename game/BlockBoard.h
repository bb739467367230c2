#pragma once
// One falling-block board of 10 columns by 22 rows: its cells, the falling
// piece and the next one, and the rules of one update (gravity, drops, moves,
// rotation with kicks, locking, blinking and removal of full rows, spawning).
//
// The rules draw nothing. What the board shows goes to a BoardTiles: the
// board's meshes on a tower face implement it and receive the tile of each
// quad whenever the cells or pieces change. Without one the board is
// headless and nothing is written.
#include <cstdint>

#include "game/Tetromino.h"

// Receiver of the tile (0 to 15 of the 4 by 4 atlas) shown by each quad of a
// board: quad i of the grid is cell (i / 10, i % 10), quad i of the preview is
// cell (i / 4, i % 4) of the next piece's box.
class BoardTiles {
public:
    virtual ~BoardTiles() = default;
    virtual void setBoardTile(uint16_t quad, uint8_t tile) = 0;
    virtual void setPreviewTile(uint16_t quad, uint8_t tile) = 0;
};

class BlockBoard {
public:
    static constexpr int kColumns = 10;
    static constexpr int kRows = 22;
    static constexpr uint16_t kGravityMs = 500;  // a step when the timer passes this
    static constexpr uint16_t kClearMs = 699;    // full rows blink up to this

    // An empty board with two new pieces (reset with level 0).
    BlockBoard();
    BlockBoard(const BlockBoard&) = delete;
    BlockBoard& operator=(const BlockBoard&) = delete;

    // One step of the rules; elapsed in milliseconds.
    void update(uint32_t elapsed);
    // Commands carried out at the next update: "+" / "-", "L" / "R", "U" / "D".
    void setRotate(uint8_t plus);
    void setMove(uint8_t left);
    void setDrop(uint8_t hard);

    // Empties the board; levels 1 to 19 scatter up to 5 x level random tiles
    // over the bottom level rows. Then two new pieces and the spawn place.
    void reset(uint16_t level);
    // current takes over next; next becomes a new random piece.
    void nextTetromino();
    // nextTetromino at the spawn place; a collision there resets the board.
    void spawn();
    bool collides() const;
    // Quarter turn with kicks (x + 1, x - 1, y + 1, y - 1); false when every
    // place collides and the piece stays as it was.
    bool rotate(uint8_t plus);
    // Adds delta to x (horizontal 1) or y; undone, with false, on a collision.
    bool move(int16_t delta, uint8_t horizontal);
    // Writes the piece's cells on rows 0 to 21 into the board.
    void lockPiece();
    // Flags the full rows; returns clearing.
    bool markFullRows();
    // Removes every flagged row; the rows above move down and the top empties.
    void removeMarkedRows();
    // Moves one column down over the given row (rows 1 to 21, columns 0 to 9).
    void dropColumn(uint16_t row, uint16_t column);

    // Sends every quad's tile to the receiver: the cells, the falling piece
    // over them and the next piece in the preview. Nothing without a receiver.
    void refreshMeshes();
    // The receiver of the board's tiles (not owned); null for none.
    void setTiles(BoardTiles* tiles) { tiles_ = tiles; }
    BoardTiles* tiles() const { return tiles_; }

    uint8_t fullRows[kRows];
    uint8_t clearing;
    char rotateCommand;
    char moveCommand;
    char dropCommand;
    uint16_t timer;
    uint8_t cells[kRows][kColumns];
    int16_t x;
    int16_t y;
    Tetromino current;
    Tetromino next;

private:
    void clearCommands();
    // Blinking of the flagged rows while clearing.
    void blinkRows();
    void quarterTurn();

    BoardTiles* tiles_ = nullptr;
};
