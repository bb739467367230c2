// Full rows on screen: the game's own window and GL context, the world and
// its pictures, a seeded piece sequence; the rows a dropped piece fills
// blink in 50 ms phases and then disappear, and the rows above come down.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/graphics/Image.h"
#include "engine/graphics/Renderer.h"
#include "engine/platform/App.h"
#include "game/GameFlow.h"
#include "game/GameWorld.h"
#include "tests/game/BoardPixels.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/GlTestWindow.h"

namespace {

using namespace gametest;

const std::string kShots = std::string(QUILL_BINARY_DIR) + "/tests/rows_screens";

class RowsTest : public quilltest::GlTest {
protected:
    // One frame of play drawn into the back buffer and read back.
    Frame playFrame(uint32_t dt, const char* shot) {
        Renderer* r = App::getRenderer();
        r->beginFrame();
        playStep(dt);
        glFinish();
        Frame f;
        f.w = 480;
        f.h = 272;
        std::vector<uint8_t> rgba(480 * 272 * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 480, 272, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        f.px.resize(480 * 272);
        Image im;
        const bool keep = im.create(480, 272);
        for (int y = 0; y < 272; ++y)
            for (int x = 0; x < 480; ++x) {
                const uint8_t* p = &rgba[(size_t(271 - y) * 480 + x) * 4];
                f.px[size_t(y) * 480 + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
                if (keep)
                    im.getPixels()[size_t(y) * 480 + x] = Image::pixelWord(0xFF000000u | f.px[size_t(y) * 480 + x]);
            }
        if (keep) im.save((kShots + "/" + shot + ".png").c_str(), IMAGE_TYPE_PNG);
        r->endFrame();
        return f;
    }
};

TEST_F(RowsTest, FullRowsBlinkAndDisappearOnScreen) {
    mkdir(kShots.c_str(), 0755);
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((std::string(QUILL_BINARY_DIR) + "/run").c_str()), 0);
    ScriptedRandom random{{0}};  // every piece an I
    random.install();
    onInit();
    loadAssets(0);
    ASSERT_GT(blocksTexture.getWidth(), 0u);
    GameWorld& world = gameWorld();
    BlockBoard& b = world.frontBoard();
    b.reset(0);
    ASSERT_EQ(b.current.type, 1);  // vertical in column 4
    // Rows 20 and 21 full but for column 4; one block above on row 19.
    for (int row : {20, 21})
        for (int c = 0; c < 10; ++c) b.cells[row][c] = c == 4 ? 0 : static_cast<uint8_t>(c % 7 + 1);
    b.cells[19][0] = 3;
    b.refreshMeshes();

    const Frame before = playFrame(0, "0_before");
    // The grid's place from an empty row (y 150) and the top of column 1;
    // the cells are square.
    Grid g;
    const auto across = darkRun(before, 150, true);
    ASSERT_GT(across.second, 80);
    g.x0 = across.first;
    g.cw = across.second / 10.0;
    const auto down = darkRun(before, int(g.x0 + 1.5 * g.cw), false);
    ASSERT_GT(down.second, 150);
    g.y0 = down.first;
    g.ch = g.cw;
    Cells cells = filled(before, g);
    EXPECT_EQ(cells.count({21, 0}), 1u);
    EXPECT_EQ(cells.count({21, 4}), 0u);
    EXPECT_EQ(cells.count({19, 0}), 1u);

    b.setDrop(1);
    b.update(1);  // hard drop: the I fills column 4 of rows 18 to 21
    ASSERT_EQ(b.clearing, 1);
    b.timer = 0;
    const struct {
        uint32_t dt;
        bool shown;
        const char* shot;
    } phases[] = {{10, true, "1_blink_on"},
                  {50, false, "2_blink_off"},
                  {50, true, "3_blink_on"},
                  {589, false, "4_blink_off_699"}};
    for (const auto& p : phases) {
        const Frame f = playFrame(p.dt, p.shot);
        ASSERT_EQ(b.clearing, 1) << p.shot;
        cells = filled(f, g);
        int lit = 0;
        for (int row : {20, 21})
            for (int c = 0; c < 10; ++c) lit += cells.count({row, c});
        EXPECT_EQ(lit, p.shown ? 20 : 0) << p.shot;
        EXPECT_EQ(cells.count({19, 0}), 1u) << p.shot;  // other rows steady
        EXPECT_EQ(cells.count({18, 4}), 1u) << p.shot;
    }
    const Frame after = playFrame(1, "5_removed");  // 700 ms
    EXPECT_EQ(b.clearing, 0);
    cells = filled(after, g);
    // Rows 18 and 19 came down two rows: column 0 and column 4 of row 21 and
    // column 4 of row 20; row 20's and 21's other cells are empty.
    Cells low;
    for (auto c : cells)
        if (c.first >= 16) low.insert(c);
    EXPECT_EQ(low, (Cells{{20, 4}, {21, 0}, {21, 4}}));
    ASSERT_EQ(chdir(old), 0);
    setRandomSource(nullptr, nullptr);
}

}  // namespace
