// The board's rules against a second, separate model of them written here from
// the rules as stated (not from game/BlockBoard): long random runs of updates,
// commands, resets and filled rows, with every field and every shown tile
// compared after each step. Both sides draw from their own copy of one seeded
// generator, so a draw made at the wrong moment shows up as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "game/BlockBoard.h"
#include "game/Random.h"

namespace {

// A piece in its 4 by 4 box. Filled cells hold the type, 1 to 7, which is also the tile shown; 0
// is an empty cell.
struct Piece {
    uint8_t cells[4][4] = {};
    uint8_t type = 0;
};

// Holds the complete board state together with the tiles and preview it would show. The fields are
// public because the test compares them and writes filled rows into them directly. The number and
// order of draws are part of the behaviour: one draw too many would shift every later piece.
class Model {
public:
    explicit Model(uint32_t seed) : gen_(seed) { reset(0); }

    uint8_t fullRows[22] = {};
    uint8_t clearing = 0;
    char rot = 0, mov = 0, drop = 0;
    uint16_t timer = 0;
    uint8_t cells[22][10] = {};
    int x = 0, y = 0;
    Piece cur, nxt;
    uint8_t tiles[220] = {};
    uint8_t preview[16] = {};

    // A byte other than 1 means the opposite command, so 2 gives '-', 'R' or 'D' in these three
    // setters.
    void setRotate(uint8_t plus) { rot = plus == 1 ? '+' : '-'; }
    void setMove(uint8_t left) { mov = left == 1 ? 'L' : 'R'; }
    void setDrop(uint8_t hard) { drop = hard == 1 ? 'U' : 'D'; }

    void reset(uint16_t level) {
        std::memset(cells, 0, sizeof cells);
        // Levels outside 1 to 19 start empty. Level 3 places 15 tiles in rows 19 to 21, since
        // upTo(2) is 0 to 2.
        if (level >= 1 && level <= 19) {
            for (int i = 0; i < level * 5; ++i) {
                // Separate statements fix the draw order as column, row, tile. A cell may be hit
                // twice and a drawn tile may be 0, so fewer cells than draws can end up filled.
                const int col = upTo(9);
                const int row = 21 - upTo(level - 1);
                cells[row][col] = static_cast<uint8_t>(upTo(15));
            }
        }
        // Two calls are needed to make both pieces new: the first moves the old next piece into
        // cur, and the second replaces it with the piece just drawn.
        nextPiece();
        nextPiece();
        x = 3;
        y = spawnRow(cur.type);
        // This recursion goes one level deep at most, because a new piece cannot collide on the
        // empty board that reset(0) makes.
        if (collides()) reset(0);
        refresh();
        clearing = 0;
        std::memset(fullRows, 0, sizeof fullRows);
        timer = 0;
    }

    // Advances the timer, then either handles a running clear or applies rotation, falling, move
    // and lock in that order. Commands live for one update whether or not they had an effect.
    void update(uint32_t elapsed) {
        bool rotated = false, doRefresh = false, lock = false;
        // The timer is 16 bits wide: 60000 + 8000 leaves 2464.
        timer = static_cast<uint16_t>((timer + elapsed) % 65536);
        if (clearing == 1) {
            if (timer <= 699) {
                for (int r = 0; r < 22; ++r) {
                    if (fullRows[r] != 1) continue;
                    for (int c = 0; c < 10; ++c) {
                        if (cells[r][c] > 15) cells[r][c] = 0;
                        // Rows blink in slices of 50: tiles show for 0 to 49, are blank for 50 to
                        // 99, and so on. Only tiles change here; the cells stay until the rows are
                        // removed.
                        tiles[r * 10 + c] = (timer / 50) % 2 == 1 ? 0 : cells[r][c];
                    }
                }
                rot = mov = drop = ' ';
                return;
            }
            // The timer is left at 700 or more, so the next update normally makes a gravity step
            // at once. The rows must go before the spawn, which tests the new piece against the
            // collapsed board.
            clearing = 0;
            removeMarkedRows();
            spawn();
            refresh();
            rot = mov = drop = ' ';
            return;
        }
        if (rot == '+' || rot == '-') {
            rotated = rotate(rot == '+');
            if (rotated) doRefresh = true;
        }
        if (timer > 500) {
            timer = 0;
            doRefresh = true;
            ++y;
            if (collides()) {
                --y;
                // A successful rotation in this update puts the lock off. The timer is already 0,
                // so the piece gets another full interval.
                lock = !rotated;
            }
        } else if (drop == 'U') {
            lock = true;
            // The loop ends at the floor at the latest, since a piece cell below row 21 collides.
            for (;;) {
                ++y;
                if (collides()) {
                    --y;
                    break;
                }
            }
        } else {
            if (drop == 'D') {
                doRefresh = true;
                ++y;
                if (collides()) {
                    --y;
                    lock = true;
                }
            }
            // doRefresh also tells whether a rotation or soft drop has used this update; if so,
            // the sideways move is lost.
            if ((mov == 'L' || mov == 'R') && !doRefresh) {
                x += mov == 'L' ? -1 : 1;
                if (collides()) x -= mov == 'L' ? -1 : 1;
                else doRefresh = true;
            }
        }
        if (lock) {
            doRefresh = true;
            timer = 0;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const int br = y + r, bc = x + c;
                    // Piece cells still above row 0 are lost on a lock.
                    if (cur.cells[r][c] && br >= 0 && br <= 21 && bc >= 0 && bc <= 9) cells[br][bc] = cur.cells[r][c];
                }
            clearing = 0;
            // All 22 flags are rewritten on each lock, so none from an earlier clear survive.
            for (int r = 0; r < 22; ++r) {
                fullRows[r] = 1;
                for (int c = 0; c < 10; ++c)
                    if (cells[r][c] == 0) fullRows[r] = 0;
                if (fullRows[r]) clearing = 1;
            }
            // With a full row the spawn waits for the removal; until then cur stays the locked
            // piece.
            if (!clearing) spawn();
        }
        if (doRefresh) refresh();
        rot = mov = drop = ' ';
    }

private:
    // Gives 0 to n inclusive. n = 0 takes no draw, which keeps the two generators in step, and the
    // 64-bit sum stops n + 1 from wrapping to 0.
    int upTo(uint32_t n) {
        if (n == 0) return 0;
        return static_cast<int>(static_cast<uint64_t>(gen_()) % (uint64_t(n) + 1));
    }

    static Piece pieceOf(int type) {
        static const char* const shapes[8][4] = {
            {"....", "....", "....", "...."}, {".#..", ".#..", ".#..", ".#.."}, {"....", "###.", "..#.", "...."},
            {"....", "###.", "#...", "...."}, {"....", ".##.", ".##.", "...."}, {"....", ".##.", "##..", "...."},
            {"....", "###.", ".#..", "...."}, {"....", "##..", ".##.", "...."},
        };
        Piece p;
        p.type = static_cast<uint8_t>(type);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) p.cells[r][c] = shapes[type][r][c] == '#' ? p.type : 0;
        return p;
    }
    // At -3 the standing type 1 has only its lowest cell on row 0, and types 5 and 7 are wholly
    // above the board. At -2 the box's third row lies on row 0.
    static int spawnRow(int type) { return type == 1 || type == 5 || type == 7 ? -3 : -2; }

    void nextPiece() {
        cur = nxt;
        nxt = pieceOf(upTo(6) + 1);
    }

    void spawn() {
        nextPiece();
        x = 3;
        y = spawnRow(cur.type);
        if (collides()) reset(0);
    }

    bool collides() const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (!cur.cells[r][c]) continue;
                // Above the top the side walls still count but cells do not, so a piece can enter
                // from negative rows.
                const int cx = x + c, ry = y + r;
                if (cx < 0 || cx > 9 || ry > 21) return true;
                if (ry >= 0 && cells[ry][cx] != 0) return true;
            }
        return false;
    }

    // One '-' turn. Types 1 and 4 turn clockwise in the whole box, the others counterclockwise
    // within rows 1 to 3 and columns 0 to 2. The copy is needed because cells are overwritten
    // while others are still to be read.
    void turnOnce() {
        const Piece old = cur;
        if (cur.type == 1 || cur.type == 4) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) cur.cells[r][c] = old.cells[3 - c][r];
        } else {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) cur.cells[i + 1][j] = old.cells[j + 1][2 - i];
        }
    }

    bool rotate(bool plus) {
        const Piece keptPiece = cur;
        const int kx = x, ky = y;
        // Three '-' turns make one '+' turn.
        for (int i = 0; i < (plus ? 3 : 1); ++i) turnOnce();
        if (!collides()) return true;
        const int kicks[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        // Each kick starts from the kept position, so offsets do not add up. The first free place
        // wins, in the order right, left, down, up.
        for (const auto& k : kicks) {
            x = kx + k[0];
            y = ky + k[1];
            if (!collides()) return true;
        }
        cur = keptPiece;
        x = kx;
        y = ky;
        return false;
    }

    void removeMarkedRows() {
        // Going from top to bottom keeps the flags valid: removing row 5 shifts only the rows
        // above it, so a marked row 9 is still row 9.
        for (int j = 0; j < 22; ++j) {
            if (fullRows[j] != 1) continue;
            for (int c = 0; c < 10; ++c) {
                cells[j][c] = 0;
                // Copying upward from row j reads each row before it is overwritten.
                for (int r = j; r >= 1; --r) cells[r][c] = cells[r - 1][c];
                cells[0][c] = 0;  // the top row moved down: it is empty now, never doubled
            }
            fullRows[j] = 0;
        }
    }

    void refresh() {
        for (int i = 0; i < 220; ++i) {
            uint8_t& v = cells[i / 10][i % 10];
            // Values above 15 are cleared in the state as well as in the tile shown, and so can
            // change a later collision.
            if (v > 15) v = 0;
            tiles[i] = v;
        }
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                const int br = y + r, bc = x + c;
                if (br < 0 || br > 21 || bc < 0 || bc > 9) continue;
                if (cur.cells[r][c] > 15) cur.cells[r][c] = 0;
                if (cur.cells[r][c]) tiles[br * 10 + bc] = cur.cells[r][c];
            }
        for (int i = 0; i < 16; ++i) {
            if (nxt.cells[i / 4][i % 4] > 15) nxt.cells[i / 4][i % 4] = 0;
            preview[i] = nxt.cells[i / 4][i % 4];
        }
    }

    std::mt19937 gen_;
};

// Receives the board's tile writes and keeps the latest value for each quad; quads out of range
// are ignored.
struct ShownTiles : BoardTiles {
    uint8_t board[220] = {};
    uint8_t preview[16] = {};
    void setBoardTile(uint16_t quad, uint8_t tile) override {
        if (quad < 220) board[quad] = tile;
    }
    void setPreviewTile(uint16_t quad, uint8_t tile) override {
        if (quad < 16) preview[quad] = tile;
    }
};

// The first field in which board and model differ, or "".
std::string firstDifference(const BlockBoard& b, const ShownTiles& shown, const Model& m) {
    std::ostringstream out;
    // Mismatches are appended one after another, so one failing step can list several fields.
    for (int r = 0; r < 22; ++r)
        if (b.fullRows[r] != m.fullRows[r]) out << "fullRows[" << r << "]";
    if (b.clearing != m.clearing) out << "clearing ";
    if (b.rotateCommand != m.rot || b.moveCommand != m.mov || b.dropCommand != m.drop) out << "commands ";
    if (b.timer != m.timer) out << "timer " << b.timer << " vs " << m.timer << " ";
    for (int r = 0; r < 22; ++r)
        for (int c = 0; c < 10; ++c)
            if (b.cells[r][c] != m.cells[r][c]) out << "cell(" << r << "," << c << ") ";
    if (b.x != m.x || b.y != m.y) out << "position " << b.x << "," << b.y << " vs " << m.x << "," << m.y << " ";
    if (b.current.type != m.cur.type || std::memcmp(b.current.cells, m.cur.cells, 16) != 0) out << "current ";
    if (b.next.type != m.nxt.type || std::memcmp(b.next.cells, m.nxt.cells, 16) != 0) out << "next ";
    for (int i = 0; i < 220; ++i)
        if (shown.board[i] != m.tiles[i]) out << "tile " << i << " ";
    for (int i = 0; i < 16; ++i)
        if (shown.preview[i] != m.preview[i]) out << "preview " << i << " ";
    return out.str();
}

// Points at the generator of the current seed's run and must be set before the board draws.
std::mt19937* g_boardDraws = nullptr;
uint32_t boardDraw(void*) { return static_cast<uint32_t>((*g_boardDraws)()); }

TEST(BoardModel, LongRandomRunsMatchTheModelAfterEveryStep) {
    for (const uint32_t seed : {1u, 7u, 2024u, 99991u}) {
        std::mt19937 boardDraws(seed);
        g_boardDraws = &boardDraws;
        // The source is installed before the board is built, because the model's constructor
        // already draws its pieces and both sequences must start at the same point.
        setRandomSource(boardDraw, nullptr);
        BlockBoard board;
        Model model(seed);
        ShownTiles shown;
        board.setTiles(&shown);
        board.refreshMeshes();
        std::memcpy(model.tiles, shown.board, sizeof shown.board);  // the model shows from its first refresh on
        std::memcpy(model.preview, shown.preview, sizeof shown.preview);
        model.rot = board.rotateCommand;
        model.mov = board.moveCommand;
        model.drop = board.dropCommand;

        // Steps come from their own generator, so choosing them uses up none of the piece draws.
        std::mt19937 steps(seed ^ 0x5eedu);
        int removals = 0, restarts = 0;
        for (int step = 0; step < 100000; ++step) {
            const uint32_t roll = steps() % 1000;
            const uint8_t arg = static_cast<uint8_t>(steps() % 3);  // 0, 1, or a byte that is neither
            std::string what;
            if (roll < 500) {
                const uint32_t kind = steps() % 100;
                // Of these updates, 80 in 100 are short, 19 reach up to 799 and can cross the 500
                // and 700 limits, and 1 is large enough to wrap the timer.
                const uint32_t elapsed = kind < 80 ? steps() % 60 : kind < 99 ? steps() % 800 : 60000 + steps() % 8000;
                const bool wasClearing = model.clearing == 1;
                board.update(elapsed);
                model.update(elapsed);
                removals += wasClearing && model.clearing == 0;
                what = "update " + std::to_string(elapsed);
            } else if (roll < 650) {
                board.setRotate(arg);
                model.setRotate(arg);
                what = "rotate";
            } else if (roll < 800) {
                board.setMove(arg);
                model.setMove(arg);
                what = "move";
            } else if (roll < 960) {
                board.setDrop(arg);
                model.setDrop(arg);
                what = "drop";
            } else if (roll < 995) {
                // A bottom row filled, whole or but for one column, written into both.
                const int row = 12 + static_cast<int>(steps() % 10);
                // Gaps 10 and 11 match no column, so two values in twelve give a whole row. It is
                // flagged only at the next lock.
                const int gap = static_cast<int>(steps() % 12);
                for (int c = 0; c < 10; ++c) {
                    const uint8_t v = c == gap ? 0 : static_cast<uint8_t>(1 + steps() % 15);
                    board.cells[row][c] = v;
                    model.cells[row][c] = v;
                }
                what = "fill row " + std::to_string(row);
            } else {
                // 20 is included because it lies just past the levels that scatter tiles.
                const uint16_t level = static_cast<uint16_t>(steps() % 21);
                board.reset(level);
                model.reset(level);
                ++restarts;
                what = "reset " + std::to_string(level);
            }
            const std::string diff = firstDifference(board, shown, model);
            ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step << " (" << what << ")";
        }
        // Guards against a run that agrees only because it hardly ever cleared a row.
        EXPECT_GT(removals, 100) << "seed " << seed << ": too few row removals to say much";
        EXPECT_GT(restarts, 100) << "seed " << seed;
        // The source must go before boardDraws leaves scope, since boardDraw reads it through the
        // global pointer.
        setRandomSource(nullptr, nullptr);
    }
}

}  // namespace
