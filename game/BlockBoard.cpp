/*
 * Holds the rules of one board, all driven by update. The setters store one-letter commands, which
 * the next update either carries out or drops before clearing them. A piece that can fall no
 * further is copied into cells, and then either the next piece spawns at once or full rows blink
 * first and the spawn waits until they are removed. The one timer serves both gravity and
 * blinking, so locking a piece restarts it. The receiver is written only by refreshMeshes and
 * blinkRows, which do nothing while it is null.
 */
#include "game/BlockBoard.h"

#include <cstring>

#include "game/Random.h"

BlockBoard::BlockBoard()
    : fullRows{},
      clearing(0),
      rotateCommand(' '),
      moveCommand(' '),
      dropCommand(' '),
      timer(0),
      cells{},
      x(0),
      y(0),
      current{},
      next{} {
    // tiles_ is still null here, so the refresh inside reset sends nothing. A receiver attached
    // later gets its first tiles from a later refresh.
    reset(0);
}

// In these three setters any value other than 1 picks the second letter. A second call before the
// next update replaces the first.
void BlockBoard::setRotate(uint8_t plus) { rotateCommand = plus == 1 ? '+' : '-'; }
void BlockBoard::setMove(uint8_t left) { moveCommand = left == 1 ? 'L' : 'R'; }
void BlockBoard::setDrop(uint8_t hard) { dropCommand = hard == 1 ? 'U' : 'D'; }

void BlockBoard::clearCommands() {
    rotateCommand = ' ';
    moveCommand = ' ';
    dropCommand = ' ';
}

void BlockBoard::reset(uint16_t level) {
    std::memset(cells, 0, sizeof cells);
    if (level >= 1 && level <= 19) {
        // Level 3 makes 15 draws over rows 19 to 21. A draw may hit a used cell or write 0, which
        // empties it, so fewer tiles can remain.
        for (int i = 0; i < level * 5; ++i) {
            const int column = randomUpTo(9);
            const int row = 21 - randomUpTo(level - 1u);
            cells[row][column] = static_cast<uint8_t>(randomUpTo(15));
        }
    }
    // The first call moves the old next piece into current and the second pushes it out, so both
    // pieces are new.
    nextTetromino();
    nextTetromino();
    x = 3;
    y = Tetromino::spawnRow(current.type);
    if (collides()) {
        // The nested call starts again from an empty board. What follows here then only repeats
        // its refresh and its clearing of flags and timer.
        reset(0);
    }
    refreshMeshes();
    clearing = 0;
    std::memset(fullRows, 0, sizeof fullRows);
    timer = 0;
}

void BlockBoard::nextTetromino() {
    current = next;
    next = Tetromino::ofType(static_cast<uint8_t>(randomUpTo(6) + 1));
}

void BlockBoard::spawn() {
    nextTetromino();
    x = 3;
    y = Tetromino::spawnRow(current.type);
    if (collides()) {
        reset(0);
    }
}

// Cells above row 0 are free, so a piece may stick out of the top, but the side walls hold there
// too: row -1 passes in column 3 and collides in column 10.
bool BlockBoard::collides() const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (current.cells[r][c] == 0) {
                continue;
            }
            const int cx = x + c;
            const int ry = y + r;
            if (cx < 0 || cx >= kColumns || ry >= kRows) {
                return true;
            }
            if (ry >= 0 && cells[ry][cx] != 0) {
                return true;
            }
        }
    }
    return false;
}

void BlockBoard::quarterTurn() {
    // The turn reads from a copy because it overwrites the box in place.
    const Tetromino old = current;
    if (current.type == 1 || current.type == 4) {
        // Whole box, clockwise with row 0 at the top.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                current.cells[r][c] = old.cells[3 - c][r];
            }
        }
        return;
    }
    // The 3 by 3 window of rows 1 to 3 and columns 0 to 2, counterclockwise.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            current.cells[1 + i][j] = old.cells[1 + j][2 - i];
        }
    }
}

bool BlockBoard::rotate(uint8_t plus) {
    const Tetromino kept = current;
    const int16_t keptX = x;
    const int16_t keptY = y;
    // Three quarter turns equal one turn the opposite way, so one routine serves both directions.
    const int turns = plus == 1 ? 3 : 1;
    for (int i = 0; i < turns; ++i) {
        quarterTurn();
    }
    if (!collides()) {
        return true;
    }
    static constexpr int kKicks[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // Each kick starts from the kept place, not from the previous try, and the first free one
    // wins. The piece then stays shifted by that kick.
    for (const auto& kick : kKicks) {
        x = static_cast<int16_t>(keptX + kick[0]);
        y = static_cast<int16_t>(keptY + kick[1]);
        if (!collides()) {
            return true;
        }
    }
    current = kept;
    x = keptX;
    y = keptY;
    return false;
}

bool BlockBoard::move(int16_t delta, uint8_t horizontal) {
    const int16_t keptX = x;
    const int16_t keptY = y;
    if (horizontal == 1) {
        x = static_cast<int16_t>(x + delta);
    } else {
        y = static_cast<int16_t>(y + delta);
    }
    if (collides()) {
        x = keptX;
        y = keptY;
        return false;
    }
    return true;
}

void BlockBoard::lockPiece() {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const uint8_t value = current.cells[r][c];
            const int ry = y + r;
            const int cx = x + c;
            if (value != 0 && ry >= 0 && ry < kRows && cx >= 0 && cx < kColumns) {
                cells[ry][cx] = value;
            }
        }
    }
}

// Every flag is rewritten, so no mark from an earlier lock survives.
bool BlockBoard::markFullRows() {
    clearing = 0;
    for (int row = 0; row < kRows; ++row) {
        uint8_t full = 1;
        for (int c = 0; c < kColumns; ++c) {
            if (cells[row][c] == 0) {
                full = 0;
                break;
            }
        }
        fullRows[row] = full;
        if (full) {
            clearing = 1;
        }
    }
    return clearing == 1;
}

void BlockBoard::dropColumn(uint16_t row, uint16_t column) {
    if (row < 1 || row >= kRows || column >= kColumns) {
        return;
    }
    // Working upwards lets each cell read its upper neighbour before that one is overwritten. With
    // row 5, row 5 takes row 4 and so on up to row 1 taking row 0. Row 0 keeps its old value,
    // which the caller must clear.
    for (int r = row; r >= 1; --r) {
        cells[r][column] = cells[r - 1][column];
    }
}

void BlockBoard::removeMarkedRows() {
    // The order must be top to bottom. Removing row 19 shifts only rows 0 to 19, so a flag on row
    // 20 still matches its tiles. Going upwards, removing row 20 would bring the full row 19 down
    // to 20 while its flag stayed on 19.
    for (int row = 0; row < kRows; ++row) {
        if (fullRows[row] != 1) {
            continue;
        }
        for (int c = 0; c < kColumns; ++c) {
            cells[row][c] = 0;
            dropColumn(static_cast<uint16_t>(row), static_cast<uint16_t>(c));
            // The top row has moved down one place: it is empty now.
            cells[0][c] = 0;
        }
        fullRows[row] = 0;
    }
}

void BlockBoard::refreshMeshes() {
    if (!tiles_) {
        return;
    }
    for (int row = 0; row < kRows; ++row) {
        for (int c = 0; c < kColumns; ++c) {
            // An out-of-range tile is also emptied in the board itself, so this refresh can change
            // what collides sees.
            if (cells[row][c] > 15) {
                cells[row][c] = 0;
            }
            tiles_->setBoardTile(static_cast<uint16_t>(row * kColumns + c), cells[row][c]);
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int ry = y + r;
            const int cx = x + c;
            if (ry < 0 || ry >= kRows || cx < 0 || cx >= kColumns) {
                continue;
            }
            if (current.cells[r][c] > 15) {
                current.cells[r][c] = 0;
            }
            if (current.cells[r][c] != 0) {
                tiles_->setBoardTile(static_cast<uint16_t>(ry * kColumns + cx), current.cells[r][c]);
            }
        }
    }
    for (int i = 0; i < 16; ++i) {
        uint8_t& value = next.cells[i / 4][i % 4];
        if (value > 15) {
            value = 0;
        }
        tiles_->setPreviewTile(static_cast<uint16_t>(i), value);
    }
}

void BlockBoard::blinkRows() {
    if (!tiles_) {
        return;
    }
    // The phase flips every 50 ms: 0 to 49 shows the rows and 50 to 99 hides them. Only the sent
    // tile changes, as cells keep their values until removal.
    const bool hidden = (timer / 50) % 2 == 1;
    for (int row = 0; row < kRows; ++row) {
        if (fullRows[row] != 1) {
            continue;
        }
        for (int c = 0; c < kColumns; ++c) {
            if (cells[row][c] > 15) {
                cells[row][c] = 0;
            }
            tiles_->setBoardTile(static_cast<uint16_t>(row * kColumns + c), hidden ? 0 : cells[row][c]);
        }
    }
}

void BlockBoard::update(uint32_t elapsed) {
    bool rotated = false;
    bool refresh = false;
    bool lock = false;
    // The sum is kept in 16 bits and wraps past 65535.
    timer = static_cast<uint16_t>(timer + elapsed);

    if (clearing == 1) {
        if (timer <= kClearMs) {
            blinkRows();
            clearCommands();
            return;
        }
        // The timer keeps its value: the next update takes a gravity step.
        clearing = 0;
        removeMarkedRows();
        // The spawn comes after the removal, so the new piece is tested against the shifted rows,
        // and before the refresh, which would otherwise draw the old piece over them.
        spawn();
        refreshMeshes();
        clearCommands();
        return;
    }

    // A successful turn sets refresh, which also blocks a sideways move in the same update.
    if (rotateCommand == '+' || rotateCommand == '-') {
        rotated = rotate(rotateCommand == '+' ? 1 : 0);
        refresh = rotated;
    }

    // A gravity step takes the place of any drop or move command in this update. Those commands
    // are still cleared at the end.
    if (timer > kGravityMs) {
        timer = 0;
        refresh = true;
        ++y;
        if (collides()) {
            --y;
            // A rotation in this update defers the lock to the next step.
            lock = !rotated;
        }
    } else if (dropCommand == 'U') {
        lock = true;
        // Any piece with a cell collides by the time its box passes the floor.
        while (y < kRows) {
            ++y;
            if (collides()) {
                --y;
                break;
            }
        }
    } else {
        if (dropCommand == 'D') {
            refresh = true;
            ++y;
            if (collides()) {
                --y;
                lock = true;
            }
        }
        // The sideways move runs only when neither a turn nor a soft drop has claimed this update.
        if ((moveCommand == 'L' || moveCommand == 'R') && !refresh) {
            refresh = move(moveCommand == 'L' ? -1 : 1, 1);
        }
    }

    if (lock) {
        refresh = true;
        // Starting from 0 gives a new piece its full gravity delay, or the full rows their whole
        // blinking time.
        timer = 0;
        lockPiece();
        // With full rows, clearing is now 1 and the spawn is left to the branch at the top of
        // update.
        if (!markFullRows()) {
            spawn();
        }
    }
    if (refresh) {
        refreshMeshes();
    }
    clearCommands();
}
