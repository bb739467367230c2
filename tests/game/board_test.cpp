// Rules of one falling-block board, headless, over small fixture boards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/BlockBoard.h"
#include "game/Random.h"

namespace {

// Returns the given values in order, then 0; counts every draw.
struct ScriptedRandom {
    std::vector<uint32_t> values;
    size_t pos = 0;
    size_t draws = 0;
    static uint32_t draw(void* context) {
        auto* self = static_cast<ScriptedRandom*>(context);
        ++self->draws;
        // An exhausted list gives 0, which makes further pieces type 1, and draws goes on
        // counting.
        return self->pos < self->values.size() ? self->values[self->pos++] : 0;
    }
    // Makes the next pieces drawn by nextTetromino these types.
    void queueTypes(std::initializer_list<int> types) {
        // A piece's type is its draw from 0 to 6 plus one, so queueing type 3 stores 2.
        for (int t : types) values.push_back(static_cast<uint32_t>(t - 1));
    }
};

// Installs a source for the life of the scope.
class RandomScope {
public:
    // Only the address is passed on, so the source has to outlive the scope.
    explicit RandomScope(ScriptedRandom* source) { setRandomSource(ScriptedRandom::draw, source); }
    ~RandomScope() { setRandomSource(nullptr, nullptr); }
};

// Remembers the last tile of every quad and how often each was written.
struct RecordingTiles : BoardTiles {
    uint8_t board[220] = {};
    uint8_t preview[16] = {};
    int boardWrites[220] = {};
    int previewWrites = 0;
    void setBoardTile(uint16_t quad, uint8_t tile) override {
        // A failed ASSERT returns from the function, so a bad quad is reported without writing
        // outside the array.
        ASSERT_LT(quad, 220);
        board[quad] = tile;
        ++boardWrites[quad];
    }
    void setPreviewTile(uint16_t quad, uint8_t tile) override {
        ASSERT_LT(quad, 16);
        preview[quad] = tile;
        ++previewWrites;
    }
    // Sums the board writes only; the preview has its own counter.
    int writesTotal() const {
        int n = 0;
        for (int w : boardWrites) n += w;
        return n;
    }
};

// Gives each test a board that draws from the scripted source. Tests set cells, piece and commands
// directly, call one step, and then read the board back as text or as a set of cells.
class BoardTest : public ::testing::Test {
protected:
    BoardTest() : scope(&random) {}

    // An empty board whose pieces are I pieces (every draw is 0).
    void SetUp() override {
        board.reset(0);
        // The reset has drawn two pieces, so the count restarts here and a test sees only its own
        // draws.
        random.draws = 0;
    }
    // Sets the piece without testing for a collision, so tests can also start from places that
    // collide. The next piece, timer and commands stay as they are.
    void place(int type, int x, int y) {
        board.current = Tetromino::ofType(static_cast<uint8_t>(type));
        board.x = static_cast<int16_t>(x);
        board.y = static_cast<int16_t>(y);
    }
    // Row given as 10 characters, '.' empty, a digit a tile, any other a block.
    void setRow(int row, const char* text) {
        for (int c = 0; c < 10; ++c) {
            char ch = text[c];
            board.cells[row][c] = ch == '.' ? 0 : (ch >= '0' && ch <= '9') ? ch - '0' : 9;
        }
    }
    std::string row(int r) const {
        std::string s;
        // A filled cell shows its value modulo 10, so tile 10 reads as 0; only an empty cell reads
        // as a dot.
        for (int c = 0; c < 10; ++c) s += board.cells[r][c] ? char('0' + board.cells[r][c] % 10) : '.';
        return s;
    }
    int filledCells() const {
        int n = 0;
        for (auto& r : board.cells)
            for (uint8_t v : r) n += v != 0;
        return n;
    }
    // The board cells covered by the current piece.
    std::set<std::pair<int, int>> pieceCells() const {
        // Pairs are row first, then column. Rows are negative for cells above the top.
        std::set<std::pair<int, int>> out;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (board.current.cells[r][c]) out.insert({board.y + r, board.x + c});
        return out;
    }

    // The order of these members matters: random must exist before scope installs it, and scope
    // comes before board so that draws made while the board is built are scripted too.
    ScriptedRandom random;
    RandomScope scope;
    BlockBoard board;
};

// --- pieces --------------------------------------------------------------

TEST(Tetromino, SevenPiecesWithTheirCellsAndSpawnRows) {
    struct Case {
        int type;
        const char* box;  // 16 characters, row after row
        int spawnRow;
    };
    const Case cases[] = {
        {1, ".X...X...X...X..", -3}, {2, "....XXX...X.....", -2}, {3, "....XXX.X.......", -2},
        {4, ".....XX..XX.....", -2}, {5, ".....XX.XX......", -3}, {6, "....XXX..X......", -2},
        {7, "....XX...XX.....", -3},
    };
    for (const Case& k : cases) {
        Tetromino t = Tetromino::ofType(static_cast<uint8_t>(k.type));
        EXPECT_EQ(t.type, k.type);
        std::string box;
        for (int i = 0; i < 16; ++i) {
            uint8_t v = t.cells[i / 4][i % 4];
            // A filled cell must hold the piece's own type, because that value becomes the tile on
            // the board.
            EXPECT_TRUE(v == 0 || v == k.type) << "type " << k.type;
            box += v ? 'X' : '.';
        }
        EXPECT_EQ(box, k.box) << "type " << k.type;
        EXPECT_EQ(Tetromino::spawnRow(static_cast<uint8_t>(k.type)), k.spawnRow);
    }
}

TEST_F(BoardTest, SpawnTakesTheNextPieceAtColumnThreeAndItsRow) {
    const int rows[8] = {0, -3, -2, -2, -2, -3, -2, -3};
    for (int type = 1; type <= 7; ++type) {
        board.next = Tetromino::ofType(static_cast<uint8_t>(type));
        // Queues the following type, with 7 going round to 1, so the new next piece always differs
        // from the one being spawned.
        random.queueTypes({type % 7 + 1});
        board.spawn();
        EXPECT_EQ(board.current.type, type);
        EXPECT_EQ(board.x, 3);
        EXPECT_EQ(board.y, rows[type]);
        EXPECT_EQ(board.next.type, type % 7 + 1);
        EXPECT_FALSE(board.collides());
    }
    // Only the I piece shows a cell at once: one in row 0; S and Z show none.
    for (int type = 1; type <= 7; ++type) {
        place(type, 3, rows[type]);
        int onBoard = 0;
        // Type 1 at -3 covers rows -3 to 0, which leaves one cell on the board. Types 5 and 7 at
        // -3 reach only row -1.
        for (auto& cell : pieceCells()) onBoard += cell.first >= 0;
        const int expected[8] = {0, 1, 1, 1, 2, 0, 1, 0};
        EXPECT_EQ(onBoard, expected[type]) << "type " << type;
    }
}

// --- collisions ------------------------------------------------------------

TEST_F(BoardTest, CollisionsAtWallsFloorAndFilledCells) {
    struct Case {
        int type, x, y;
        int blockRow, blockColumn;  // -1: no block
        bool collides;
        const char* what;
    };
    const Case cases[] = {
        {4, -1, 5, -1, 0, false, "O against the left wall"},
        {4, -2, 5, -1, 0, true, "O through the left wall"},
        {4, 7, 5, -1, 0, false, "O against the right wall"},
        {4, 8, 5, -1, 0, true, "O through the right wall"},
        {4, 3, 19, -1, 0, false, "O on the floor"},
        {4, 3, 20, -1, 0, true, "O through the floor"},
        {1, 3, 18, -1, 0, false, "I standing on the floor"},
        {1, 3, 19, -1, 0, true, "I through the floor"},
        {4, 3, 5, 6, 4, true, "a filled cell under a piece cell"},
        {4, 3, 5, 6, 3, false, "a filled cell in an empty box cell"},
        {1, 3, -3, 0, 4, true, "a filled cell in row 0"},
        {1, 3, -4, 0, 4, false, "cells above the top never collide"},
        {1, -2, -10, -1, 0, true, "above the top, outside the walls"},
        {1, 8, -10, -1, 0, false, "above the top, inside the walls"},
    };
    for (const Case& k : cases) {
        std::memset(board.cells, 0, sizeof board.cells);
        if (k.blockRow >= 0) board.cells[k.blockRow][k.blockColumn] = 3;
        place(k.type, k.x, k.y);
        EXPECT_EQ(board.collides(), k.collides) << k.what;
    }
}

TEST_F(BoardTest, MoveIsUndoneOnACollision) {
    // The O covers columns 8 and 9 and rows 20 and 21, so a step right and a step down are both
    // blocked.
    place(4, 7, 19);
    // The second argument picks the axis: 1 moves x, 0 moves y.
    EXPECT_FALSE(board.move(1, 1));
    EXPECT_EQ(board.x, 7);
    EXPECT_FALSE(board.move(1, 0));
    EXPECT_EQ(board.y, 19);
    EXPECT_TRUE(board.move(-2, 1));
    EXPECT_EQ(board.x, 5);
    EXPECT_TRUE(board.move(-3, 0));
    EXPECT_EQ(board.y, 16);
}

// --- rotation ----------------------------------------------------------------

TEST_F(BoardTest, RotationShapesBothSenses) {
    auto box = [&] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += board.current.cells[i / 4][i % 4] ? 'X' : '.';
        return s;
    };
    place(1, 3, 5);
    ASSERT_TRUE(board.rotate(0));
    EXPECT_EQ(box(), "....XXXX........") << "I with - lies in row 1";
    place(1, 3, 5);
    ASSERT_TRUE(board.rotate(1));
    EXPECT_EQ(box(), "........XXXX....") << "I with + lies in row 2";

    place(6, 3, 5);
    // The T points down at first. It turns around box row 2, column 1, so the column beyond the 3
    // by 3 square stays empty.
    ASSERT_TRUE(board.rotate(1));
    EXPECT_EQ(box(), "......X..XX...X.") << "T with + turns clockwise";
    ASSERT_TRUE(board.rotate(0));
    EXPECT_EQ(box(), "....XXX..X......") << "and back with -";
    ASSERT_TRUE(board.rotate(0));
    EXPECT_EQ(box(), "....X...XX..X...") << "T with - turns counterclockwise";

    place(4, 3, 5);
    ASSERT_TRUE(board.rotate(1));
    EXPECT_EQ(box(), ".....XX..XX.....") << "O is unchanged";
    EXPECT_EQ(board.x, 3);
}

// For each number of blocked places, blocks exactly the first ones of the
// order (in place, x + 1, x - 1, y + 1, y - 1) and expects the next one.
TEST_F(BoardTest, RotationKicksInOrderAndRestoresWhenAllFail) {
    // Each place is an offset in x, then in y, from the piece's position at column 3, row 8.
    const int places[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int plus = 0; plus <= 1; ++plus) {
        for (int blocked = 0; blocked <= 5; ++blocked) {
            std::memset(board.cells, 0, sizeof board.cells);
            place(6, 3, 8);
            // Kept before the trial turn, because rotate changes the current piece and the last
            // case has to compare against the unturned shape.
            const Tetromino before = board.current;
            const auto original = pieceCells();
            // The turned shape, found on an empty board.
            ASSERT_TRUE(board.rotate(static_cast<uint8_t>(plus)));
            const Tetromino turned = board.current;
            // The cells, as row and column, that the turned piece would cover at place p.
            auto cellsAt = [&](int p) {
                std::set<std::pair<int, int>> out;
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        if (turned.cells[r][c]) out.insert({8 + places[p][1] + r, 3 + places[p][0] + c});
                return out;
            };
            // These cells must stay empty so that the expected place remains free. With all five
            // places blocked there is no such place and nothing to spare.
            const auto target = blocked < 5 ? cellsAt(blocked) : std::set<std::pair<int, int>>{};
            // One filled cell blocks a place; a cell outside the unturned
            // piece is preferred, though the turn never tests where it was.
            auto blockCell = [&](int p) {
                // The first pass avoids both the target and the piece's old cells; the second
                // accepts old cells too. If a place had only target cells, the result would be
                // false and the assertion would stop the test.
                for (int pass = 0; pass < 2; ++pass) {
                    for (auto& cell : cellsAt(p)) {
                        if (!target.count(cell) && (pass == 1 || !original.count(cell))) {
                            board.cells[cell.first][cell.second] = 2;
                            return true;
                        }
                    }
                }
                return false;
            };
            // The places overlap, so a cell filled for one may block another as well. That does no
            // harm, because target cells are never filled.
            for (int p = 0; p < blocked; ++p) {
                ASSERT_TRUE(blockCell(p)) << "place " << p << ", blocked " << blocked << ", plus " << plus;
            }
            // The trial turn left the turned piece in current, so the T is put back before the
            // real attempt.
            place(6, 3, 8);
            const bool ok = board.rotate(static_cast<uint8_t>(plus));
            if (blocked < 5) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(board.x, 3 + places[blocked][0]) << "blocked " << blocked << " plus " << plus;
                EXPECT_EQ(board.y, 8 + places[blocked][1]) << "blocked " << blocked << " plus " << plus;
                EXPECT_EQ(std::memcmp(board.current.cells, turned.cells, 16), 0);
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(board.x, 3);
                EXPECT_EQ(board.y, 8);
                EXPECT_EQ(std::memcmp(board.current.cells, before.cells, 16), 0);
            }
        }
    }
}

TEST_F(BoardTest, RotationAtTheRightWallTakesTheSecondKick) {
    place(1, 7, 5);  // standing I in column 8
    ASSERT_TRUE(board.rotate(0));
    EXPECT_EQ(board.x, 6);
    EXPECT_EQ(board.y, 5);
}

// --- one update --------------------------------------------------------------

TEST_F(BoardTest, GravityStepsOnlyWhenTheTimerPassesFiveHundred) {
    struct Case {
        uint16_t timer;
        uint32_t elapsed;
        int dy;
        uint16_t timerAfter;
    };
    // Exactly 500 does not step, 501 does, and a step sets the timer to 0. 65000 + 1000 leaves 464
    // after the wrap, so that long pause causes no step.
    const Case cases[] = {
        {0, 500, 0, 500},       {500, 1, 1, 0},        {0, 501, 1, 0},
        {499, 1, 0, 500},       {65000, 1000, 0, 464},  // the 16-bit timer wraps
        {0, 65536 + 501, 1, 0},                         // elapsed counts modulo 65536
    };
    for (const Case& k : cases) {
        place(6, 3, 5);
        board.timer = k.timer;
        board.update(k.elapsed);
        EXPECT_EQ(board.y, 5 + k.dy) << k.timer << " + " << k.elapsed;
        EXPECT_EQ(board.timer, k.timerAfter) << k.timer << " + " << k.elapsed;
    }
}

TEST_F(BoardTest, HardDropLandsOnTheFloorOrTheStackAndLocks) {
    // The spawn draws 3 as the next piece. The first lock makes it current and draws 4, and the
    // second lock makes 4 current.
    random.queueTypes({3, 4});
    board.next = Tetromino::ofType(5);
    board.spawn();  // S, both rows above the board
    ASSERT_EQ(board.y, -3);
    board.setDrop(1);
    board.update(10);
    EXPECT_EQ(row(20), "....55....");
    EXPECT_EQ(row(21), "...55.....");
    EXPECT_EQ(board.current.type, 3) << "the next piece comes at once";
    EXPECT_EQ(board.y, -2);
    EXPECT_EQ(board.timer, 0);

    // The L lands on the S.
    board.setDrop(1);
    board.update(10);
    // The L comes to rest with its foot in column 3 beside the upper half of the S, and its bar
    // lies on top of it.
    EXPECT_EQ(row(19), "...333....");
    EXPECT_EQ(row(20), "...355....");
    EXPECT_EQ(board.current.type, 4);
    EXPECT_EQ(board.dropCommand, ' ');
}

TEST_F(BoardTest, SoftDropMovesOneRowAndLocksOnTheFloor) {
    place(4, 3, 18);
    board.setDrop(0);
    board.update(10);
    EXPECT_EQ(board.y, 19);
    EXPECT_EQ(filledCells(), 0);
    // A soft drop leaves the timer running; only a gravity step or a lock sets it to 0.
    EXPECT_EQ(board.timer, 10);
    // The O now stands on rows 20 and 21, so this drop cannot move it and locks it instead.
    board.setDrop(0);
    board.update(10);
    EXPECT_EQ(row(20), "....44....");
    EXPECT_EQ(row(21), "....44....");
    EXPECT_EQ(board.timer, 0);
    EXPECT_EQ(board.current.type, 1);  // the next piece
}

TEST_F(BoardTest, CommandsInOneUpdate) {
    struct Case {
        char rotate, move, drop;
        uint32_t elapsed;
        int x, y;
        const char* what;
    };
    // The T starts at column 3, row 5 with the timer at 0, so an elapsed time of 10 cannot cause a
    // gravity step and 501 must. A rotation, soft drop or gravity step uses up the update, and a
    // sideways move given with it is lost.
    const Case cases[] = {
        {' ', 'L', ' ', 10, 2, 5, "move left"},
        {' ', 'R', ' ', 10, 4, 5, "move right"},
        {' ', 'L', 'D', 10, 3, 6, "L with D only drops"},
        {'+', 'L', ' ', 10, 3, 5, "L after a rotation is dropped"},
        {' ', 'L', ' ', 501, 3, 6, "a gravity step drops the move"},
        {' ', ' ', 'D', 501, 3, 6, "a gravity step drops the soft drop"},
        {'x', 'L', '?', 10, 2, 5, "other characters are no command"},
    };
    for (const Case& k : cases) {
        std::memset(board.cells, 0, sizeof board.cells);
        place(6, 3, 5);
        board.timer = 0;
        // The fields are written directly because the setters cannot produce a character such as
        // 'x'.
        board.rotateCommand = k.rotate;
        board.moveCommand = k.move;
        board.dropCommand = k.drop;
        board.update(k.elapsed);
        EXPECT_EQ(board.x, k.x) << k.what;
        EXPECT_EQ(board.y, k.y) << k.what;
        EXPECT_EQ(board.rotateCommand, ' ');
        EXPECT_EQ(board.moveCommand, ' ');
        EXPECT_EQ(board.dropCommand, ' ');
    }
    // A move into the wall stays put.
    place(4, -1, 5);
    // The O already covers column 0, so the step left is undone.
    board.setMove(1);
    board.update(10);
    EXPECT_EQ(board.x, -1);
}

TEST_F(BoardTest, ARotationDefersTheLockToTheNextGravityStep) {
    place(6, 3, 19);  // T resting on the floor (its rows 1 and 2 on rows 20, 21)
    board.setRotate(1);
    // Turning needs box row 3, which is below the floor at y = 19. Neither side kick helps, nor
    // does the one downward; the kick up to y = 18 fits. The gravity step in the same update is
    // then blocked, and the rotation keeps that from locking the piece.
    board.update(501);
    EXPECT_EQ(filledCells(), 0) << "no lock after a successful rotation";
    EXPECT_EQ(board.current.type, 6);
    EXPECT_EQ(board.timer, 0);
    // The timer reaches exactly 500, which is not yet a step; one more makes 501.
    board.update(500);
    EXPECT_EQ(filledCells(), 0);
    board.update(1);
    EXPECT_EQ(filledCells(), 4) << "the next gravity step locks";
    EXPECT_EQ(board.current.type, 1);
}

TEST_F(BoardTest, LockKeepsOnlyCellsOnTheBoard) {
    place(1, 3, -2);  // I standing: rows -2 to 1
    // The rows at -2 and -1 have no cells to be written to, so half of the piece is lost.
    board.lockPiece();
    EXPECT_EQ(row(0), "....1.....");
    EXPECT_EQ(row(1), "....1.....");
    EXPECT_EQ(filledCells(), 2);
}

// --- full rows -------------------------------------------------------------

TEST_F(BoardTest, FullRowsBlinkThenGoAtSevenHundredAndTheNextPieceFalls) {
    RecordingTiles tiles;
    board.setTiles(&tiles);
    setRow(21, "222.222222");
    setRow(20, "333......3");
    random.queueTypes({7});
    board.next = Tetromino::ofType(5);
    place(1, 2, 18);  // standing I in column 3, rows 18 to 21
    board.setDrop(1);
    // The piece already stands on the floor, so the hard drop locks it in place, and an elapsed
    // time of 0 leaves the clearing timer starting from 0.
    board.update(0);
    EXPECT_EQ(board.clearing, 1);
    EXPECT_EQ(board.fullRows[21], 1);
    EXPECT_EQ(board.fullRows[20], 0);
    EXPECT_EQ(board.current.type, 1) << "no new piece while clearing";
    EXPECT_EQ(board.timer, 0);

    // The lock has already refreshed the tiles, so the count of blink writes starts from here.
    const int before = tiles.writesTotal();
    int blinkWrites = 0;
    // Timer after each step and whether row 21 shows its tiles.
    const struct {
        uint32_t elapsed;
        uint16_t timer;
        bool shown;
    } steps[] = {{49, 49, true},  {1, 50, false},  {49, 99, false},   {1, 100, true},
                 {49, 149, true}, {1, 150, false}, {500, 650, false}, {49, 699, false}};
    for (auto& s : steps) {
        board.setMove(1);  // commands are cleared without effect
        board.update(s.elapsed);
        // Each update during the clear rewrites the ten tiles of the one flagged row, also when
        // the row stays visible or stays blank.
        blinkWrites += 10;
        EXPECT_EQ(board.timer, s.timer);
        EXPECT_EQ(board.clearing, 1);
        EXPECT_EQ(board.moveCommand, ' ');
        EXPECT_EQ(tiles.board[210], s.shown ? 2 : 0) << "timer " << s.timer;
        EXPECT_EQ(tiles.board[213], s.shown ? 1 : 0) << "timer " << s.timer;
    }
    EXPECT_EQ(tiles.writesTotal() - before, blinkWrites) << "only the flagged row is rewritten";
    // The left commands given in the loop moved nothing.
    EXPECT_EQ(board.x, 2);

    board.update(1);  // 700
    EXPECT_EQ(board.clearing, 0);
    // The end of the clear does not reset the timer, and the step below relies on that.
    EXPECT_EQ(board.timer, 700);
    EXPECT_EQ(row(21), "3331.....3");
    EXPECT_EQ(row(20), "...1......");
    EXPECT_EQ(row(19), "...1......");
    EXPECT_EQ(board.current.type, 5);
    EXPECT_EQ(board.y, -3);
    EXPECT_EQ(tiles.board[210], 3);

    board.update(0);  // the timer is still past 500: a gravity step at once
    EXPECT_EQ(board.y, -2);
    EXPECT_EQ(board.timer, 0);
}

TEST_F(BoardTest, RowRemovalMovesRowsDownAndEmptiesTheTop) {
    struct Case {
        std::vector<int> full;
        const char* what;
    };
    // Row 0 holds cells, rows 5 and 10 are marked; row r holds tile r % 10.
    auto fill = [&](const std::vector<int>& full) {
        std::memset(board.cells, 0, sizeof board.cells);
        std::memset(board.fullRows, 0, sizeof board.fullRows);
        // Each row gets one cell at column r % 10 with the value r % 10 + 1, so after a removal
        // that cell tells which row it came from.
        for (int r = 0; r < 22; ++r) board.cells[r][r % 10] = static_cast<uint8_t>(r % 10 + 1);
        for (int r : full) {
            for (int c = 0; c < 10; ++c) board.cells[r][c] = 7;
            board.fullRows[r] = 1;
        }
    };

    // The example: rows 20 and 21 full, row 0 holds cells.
    fill({20, 21});
    board.removeMarkedRows();
    EXPECT_EQ(row(0), "..........");
    EXPECT_EQ(row(1), "..........");
    EXPECT_EQ(row(2), "1.........") << "row 0's old cells";
    // Two rows went from below, so row r shows the marker of row r - 2.
    for (int r = 3; r < 22; ++r) EXPECT_EQ(board.cells[r][(r - 2) % 10], (r - 2) % 10 + 1) << "row " << r;
    // Of 22 rows with one cell each, the two full ones are gone.
    EXPECT_EQ(filledCells(), 20);

    // Two rows apart: rows between fall by one, rows above by two.
    fill({8, 15});
    board.removeMarkedRows();
    EXPECT_EQ(row(0), "..........");
    EXPECT_EQ(row(1), "..........");
    // Rows 2 to 9 come from 0 to 7, which lie above both full rows. Rows 10 to 15 come from 9 to
    // 14, above only the lower one, and rows 16 and below stay.
    for (int r = 2; r <= 9; ++r) EXPECT_EQ(board.cells[r][(r - 2) % 10], (r - 2) % 10 + 1) << "row " << r;
    for (int r = 10; r <= 15; ++r) EXPECT_EQ(board.cells[r][(r - 1) % 10], (r - 1) % 10 + 1) << "row " << r;
    for (int r = 16; r < 22; ++r) EXPECT_EQ(board.cells[r][r % 10], r % 10 + 1) << "row " << r;
    for (uint8_t f : board.fullRows) EXPECT_EQ(f, 0);

    // A full row 0 is only emptied.
    fill({0});
    board.removeMarkedRows();
    EXPECT_EQ(row(0), "..........");
    // Row 1 keeps its own marker, because nothing lies above row 0 to come down.
    EXPECT_EQ(row(1), ".2........");
    EXPECT_EQ(filledCells(), 21);

    // dropColumn ignores rows and columns outside the board.
    fill({});
    board.dropColumn(0, 0);
    board.dropColumn(22, 0);
    board.dropColumn(5, 10);
    // All 22 markers are still there, so row 0, row 22 and column 10 were left alone.
    EXPECT_EQ(filledCells(), 22);
    board.dropColumn(2, 1);
    // Row 1's marker, value 2 in column 1, has moved down into row 2.
    EXPECT_EQ(board.cells[2][1], 2);
}

TEST_F(BoardTest, MarkFullRowsFlagsEveryFullRow) {
    setRow(3, "1234567899");
    setRow(9, "999999999.");
    setRow(21, "9999999999");
    EXPECT_TRUE(board.markFullRows());
    for (int r = 0; r < 22; ++r) EXPECT_EQ(board.fullRows[r], (r == 3 || r == 21) ? 1 : 0) << "row " << r;
    // Marking again on an empty board must take back the earlier flags and the clearing state, not
    // only add new ones.
    std::memset(board.cells, 0, sizeof board.cells);
    EXPECT_FALSE(board.markFullRows());
    EXPECT_EQ(board.clearing, 0);
    EXPECT_EQ(board.fullRows[21], 0);
}

// --- reset and spawn -------------------------------------------------------

TEST_F(BoardTest, ResetLevelsScatterTilesOverTheBottomRows) {
    struct Case {
        uint16_t level;
        size_t draws;
        int lowestRow;
    };
    // Two draws go to the pieces and three to each scattered tile: level 19 makes 95 * 3 + 2 =
    // 287. At level 1 the row comes from a range of one, which takes no draw, so it is 5 * 2 + 2 =
    // 12. The lowest row number is 22 - level; 22 stands for no tiles at all.
    const Case cases[] = {{0, 2, 22}, {1, 12, 21}, {19, 287, 3}, {20, 2, 22}};
    for (const Case& k : cases) {
        ScriptedRandom source;
        // Draws cycle through varied values: columns, rows and tiles all move.
        for (uint32_t i = 0; i < 400; ++i) source.values.push_back(i * 7919u + i / 3);
        setRandomSource(ScriptedRandom::draw, &source);
        setRow(0, "9999999999");  // cleared by the reset
        // Timer, clearing and one flag are set beforehand so that the checks below show the reset
        // putting them back.
        board.timer = 321;
        board.clearing = 1;
        board.fullRows[4] = 1;
        board.reset(k.level);
        EXPECT_EQ(source.draws, k.draws) << "level " << k.level;
        int cellsFilled = 0;
        for (int r = 0; r < 22; ++r) {
            for (int c = 0; c < 10; ++c) {
                if (board.cells[r][c] == 0) continue;
                ++cellsFilled;
                EXPECT_GE(r, k.lowestRow) << "level " << k.level;
                EXPECT_LE(board.cells[r][c], 15);
            }
        }
        // This is only an upper bound, as tiles can land on the same cell and a drawn tile can be
        // 0.
        EXPECT_LE(cellsFilled, k.level <= 19 ? 5 * k.level : 0);
        if (k.level == 19) {
            EXPECT_GT(cellsFilled, 40);
        }
        if (k.level == 1) {
            EXPECT_GT(cellsFilled, 0);
        }
        EXPECT_EQ(board.timer, 0);
        EXPECT_EQ(board.clearing, 0);
        EXPECT_EQ(board.fullRows[4], 0);
        EXPECT_EQ(board.x, 3);
        EXPECT_EQ(board.y, Tetromino::spawnRow(board.current.type));
        EXPECT_FALSE(board.collides());
        // The local source ends with this iteration, so the fixture's source goes back in first.
        setRandomSource(ScriptedRandom::draw, &random);
    }
}

TEST_F(BoardTest, ASpawnThatCollidesResetsTheBoard) {
    setRow(0, "....9.....");
    setRow(21, "99999.9999");
    board.next = Tetromino::ofType(1);  // I shows its cell at row 0, column 4
    // The failed spawn draws 2 as its next piece. The reset then draws 6 and 3, drops the 2, and
    // ends with 6 current and 3 next.
    random.queueTypes({2, 6, 3});
    board.spawn();
    EXPECT_EQ(filledCells(), 0);
    EXPECT_EQ(random.draws, 3u) << "the spawn's piece and two new ones";
    EXPECT_EQ(board.current.type, 6);
    EXPECT_EQ(board.next.type, 3);
    EXPECT_EQ(board.y, -2);

    // The same through a lock in an update.
    setRow(0, "....9.....");
    place(4, 3, 18);
    board.next = Tetromino::ofType(4);  // O spawns on row 0, columns 4 and 5
    board.setDrop(1);
    // The spawn after the lock draws 5, and the reset's first draw is 7, which becomes the current
    // piece. The list is then empty, so the piece after it is type 1.
    random.queueTypes({5, 7});
    board.update(0);
    EXPECT_EQ(filledCells(), 0);
    EXPECT_EQ(board.current.type, 7);
}

// --- what the board shows -----------------------------------------------------

TEST_F(BoardTest, TilesShowCellsThePieceOverThemAndTheNextPiece) {
    RecordingTiles tiles;
    board.refreshMeshes();  // without a receiver nothing is written or changed
    // 20 is above the highest tile, 15, and a refresh with a receiver would clear it; without one
    // the cell has to keep it.
    board.cells[21][0] = 20;
    board.refreshMeshes();
    EXPECT_EQ(board.cells[21][0], 20);

    board.setTiles(&tiles);
    setRow(21, "12345.7899");
    board.cells[20][9] = 20;
    place(6, 4, -2);  // T: its lower cell on row 0, column 5; its row 1 on row -1
    board.next = Tetromino::ofType(3);
    board.refreshMeshes();
    EXPECT_EQ(tiles.board[210], 1);
    EXPECT_EQ(tiles.board[215], 0);
    EXPECT_EQ(tiles.board[219], 9);
    EXPECT_EQ(tiles.board[209], 0) << "a value above 15 shows tile 0";
    EXPECT_EQ(board.cells[20][9], 0) << "and becomes 0";
    EXPECT_EQ(tiles.board[5], 6) << "the piece over the cells";
    EXPECT_EQ(tiles.board[4], 0);
    int pieceTiles = 0;
    // Nothing else on this board holds a 6, so this counts exactly the tiles drawn for the piece.
    for (uint8_t t : tiles.board) pieceTiles += t == 6;
    EXPECT_EQ(pieceTiles, 1) << "cells above the top are not drawn";
    const char* preview = "....333.3.......";
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tiles.preview[i], preview[i] == '3' ? 3 : 0) << "quad " << i;
    // Empty quads are written as well, so a refresh also wipes tiles shown earlier.
    for (int w : tiles.boardWrites) EXPECT_GE(w, 1);
}

// --- random numbers ------------------------------------------------------------

TEST(RandomUpTo, RangeDrawsAndSeams) {
    ScriptedRandom source;
    // Five draws serve the five calls with n above 0. 100 gives 2 for n = 6 and 0 for n = 99, and
    // the odd last value gives 1 for n = 1.
    source.values = {100, 100, 0xFFFFFFFEu, 13, 0x7FFFFFFFu};
    setRandomSource(ScriptedRandom::draw, &source);
    EXPECT_EQ(randomUpTo(0), 0);
    EXPECT_EQ(source.draws, 0u) << "n = 0 draws nothing";
    EXPECT_EQ(randomUpTo(6), 100 % 7);
    EXPECT_EQ(randomUpTo(99), 0);
    // The full 32-bit range returns the draw unchanged. The cast is needed because the result is
    // an int and this value is negative in it.
    EXPECT_EQ(static_cast<uint32_t>(randomUpTo(0xFFFFFFFFu)), 0xFFFFFFFEu) << "no division by zero";
    EXPECT_EQ(randomUpTo(0xFFFFFFFFu), 13);
    EXPECT_EQ(randomUpTo(1), 1);
    EXPECT_EQ(source.draws, 5u);

    // The default source is std::rand, which seeding makes repeatable.
    setRandomSource(nullptr, nullptr);
    seedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 50; ++i) first.push_back(randomUpTo(6));
    // Seeding std::rand again with 42 replays the same sequence, so each earlier result can be
    // checked against the raw draw modulo 7.
    std::srand(42);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(first[i], std::rand() % 7);
        EXPECT_GE(first[i], 0);
        EXPECT_LE(first[i], 6);
    }
}

}  // namespace
