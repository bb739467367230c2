// The game world on the manual clock: the tower's fly-in and quarter turns,
// commands reaching only the front board, the action map's per-frame cache
// and key repeat, the texture registry, the loader and the random numbers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/os/Clock.h"
#include "engine/platform/Keyboard.h"
#include "game/GameWorld.h"
#include "tests/game/GameTestSupport.h"

namespace {

using gametest::HeadlessScope;

constexpr uint16_t kUp = 38, kDown = 40, kLeft = 37, kRight = 39, kA = 65, kZ = 90, kPad0 = 96, kCtrl = 17;

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 256; ++k) Keyboard::setKeyState(k, 0);
        GameWorld& w = gameWorld();
        w.getKeyboard().reset();
        w.actionOrClear(0, 1);
        if (!w.boardMeshes(0).isBuilt()) {
            ASSERT_EQ(w.loadWorld(), 0);
        }
    }
    void TearDown() override {
        for (int k = 0; k < 256; ++k) Keyboard::setKeyState(k, 0);
    }
    // One frame of play as the flow runs it.
    void frame(uint32_t dt) {
        GameWorld& w = gameWorld();
        w.clearActionCache();
        w.updatePlay(dt);
        w.drawTower(&texture);
    }
    // Lets a running quarter turn end.
    void finishTurn() {
        clock.advanceMs(501);
        gameWorld().drawTower(&texture);
        ASSERT_EQ(gameWorld().turnTrack().isPlaying(), 0);
    }
    HeadlessScope clock;
    Texture texture;
};

TEST_F(WorldTest, LoadWorldBuildsTowerAndAllFourBoards) {
    GameWorld& w = gameWorld();
    EXPECT_EQ(w.tower().getVertexCount(), 36u);
    EXPECT_NEAR(w.tower().getBoundsMax().x, 30.0f, 1e-4);
    EXPECT_NEAR(w.tower().getBoundsMax().y, 17.0f, 1e-4);
    EXPECT_FLOAT_EQ(w.tower().getPosition().z, -52.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(w.boardMeshes(i).isBuilt()) << i;
        EXPECT_EQ(w.boardMeshes(i).boardMesh.getParent(), &w.tower());
        EXPECT_EQ(w.boardMeshes(i).previewMesh.getVertexCount(), 96u);
    }
    EXPECT_EQ(w.getCaption().isInitialised(), 1);
    EXPECT_FLOAT_EQ(w.camera()->getEye().z, -5.0f);
}

TEST_F(WorldTest, IntroSpinAngleAndSlide) {
    GameWorld& w = gameWorld();
    struct Step {
        uint32_t dt;
        bool result;
        float angle, x;
    };
    const Step steps[] = {{0, true, -1440, -200}, {500, true, -720, -100}, {500, true, 0, 0}, {1, false, 0, 0}};
    bool restart = true;
    for (const Step& s : steps) {
        clock.renderer.draws.clear();
        EXPECT_EQ(w.introSpin(s.dt, &texture, restart), s.result) << s.dt;
        restart = false;
        EXPECT_FLOAT_EQ(w.tower().getRotation().y, s.angle);
        EXPECT_FLOAT_EQ(w.tower().getPosition().x, s.x);
        EXPECT_FLOAT_EQ(w.tower().getPosition().z, -52.0f);
        ASSERT_EQ(clock.renderer.draws.size(), 1u);
        EXPECT_EQ(clock.renderer.draws[0].mesh, &w.tower());
        EXPECT_EQ(clock.renderer.draws[0].texture, &texture);
    }
}

TEST_F(WorldTest, QuarterTurnsWrapFacesAndAngles) {
    GameWorld& w = gameWorld();
    while (w.getFace() != 1 || w.getTowerAngle() != 0) {
        ASSERT_TRUE(w.rotateTower(1));
        finishTurn();
    }
    const struct {
        uint8_t face;
        float angle;
    } next[] = {{2, -90}, {3, -180}, {4, -270}, {1, 0}};
    for (const auto& n : next) {
        ASSERT_TRUE(w.rotateTower(1));
        // The face changes at once, and a second request is refused mid-turn.
        EXPECT_EQ(w.getFace(), n.face);
        EXPECT_FLOAT_EQ(w.getTowerAngle(), n.angle);
        EXPECT_FALSE(w.rotateTower(1));
        EXPECT_FALSE(w.rotateTower(0));
        EXPECT_EQ(w.getFace(), n.face);
        EXPECT_FLOAT_EQ(w.getTowerAngle(), n.angle);
        finishTurn();
        // The track ends on a + 90s: -360 stands where the resting angle 0 does.
        EXPECT_FLOAT_EQ(std::fmod(w.tower().getRotation().y - n.angle, 360.0f), 0.0f);
        EXPECT_FLOAT_EQ(w.tower().getPosition().z, -52.0f);
    }
    ASSERT_TRUE(w.rotateTower(0));
    EXPECT_EQ(w.getFace(), 4);
    EXPECT_FLOAT_EQ(w.getTowerAngle(), 90.0f);
    // Half way the tower has backed away and turned 45 degrees.
    clock.advanceMs(250);
    w.drawTower(&texture);
    EXPECT_NEAR(w.tower().getPosition().z, -200.0f, 1e-3);
    EXPECT_NEAR(w.tower().getRotation().y, 45.0f, 1e-3);
    finishTurn();
    ASSERT_TRUE(w.rotateTower(1));
    EXPECT_EQ(w.getFace(), 1);
    EXPECT_FLOAT_EQ(w.getTowerAngle(), 0.0f);
    finishTurn();
}

TEST_F(WorldTest, TurnKeysKeypadZeroAndCtrl) {
    GameWorld& w = gameWorld();
    const uint8_t start = w.getFace();
    Keyboard::setKeyState(kPad0, 1);
    Keyboard::setKeyState(kCtrl, 1);  // the first of the pair wins
    frame(1);
    EXPECT_EQ(w.getFace(), start % 4 + 1);
    Keyboard::setKeyState(kPad0, 0);
    Keyboard::setKeyState(kCtrl, 0);
    frame(1);
    clock.advanceMs(100);
    Keyboard::setKeyState(kCtrl, 1);  // refused while the turn plays
    frame(1);
    EXPECT_EQ(w.getFace(), start % 4 + 1);
    Keyboard::setKeyState(kCtrl, 0);
    frame(1);
    finishTurn();
    Keyboard::setKeyState(kCtrl, 1);
    frame(1);
    EXPECT_EQ(w.getFace(), start);
    finishTurn();
}

TEST_F(WorldTest, OnlyTheFrontBoardTakesCommandsOneFrameLate) {
    GameWorld& w = gameWorld();
    gametest::ScriptedRandom random{{5}};  // T pieces everywhere
    random.install();
    for (int i = 0; i < 4; ++i) w.board(i).reset(0);
    const int front = w.getFace() - 1;
    const struct {
        uint16_t key;
        char BlockBoard::*command;
        char value;
    } cases[] = {
        {kLeft, &BlockBoard::moveCommand, 'L'}, {kRight, &BlockBoard::moveCommand, 'R'},
        {kUp, &BlockBoard::dropCommand, 'U'},   {kDown, &BlockBoard::dropCommand, 'D'},
        {kA, &BlockBoard::rotateCommand, '+'},  {kZ, &BlockBoard::rotateCommand, '-'},
    };
    for (const auto& c : cases) {
        Keyboard::setKeyState(c.key, 1);
        frame(1);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w.board(i).*c.command, i == front ? c.value : ' ') << c.key;
        Keyboard::setKeyState(c.key, 0);
        frame(1);  // carried out now, cleared after
        EXPECT_EQ(w.board(front).*c.command, ' ');
    }
    // The moves did happen on the front board only: Left then Right is back
    // at x 3, and the hard drop locked a T on the floor.
    EXPECT_NE(w.board(front).cells[21][4], 0);
    for (int i = 0; i < 4; ++i) {
        if (i == front) continue;
        EXPECT_EQ(w.board(i).x, 3);
        for (int c = 0; c < 10; ++c) EXPECT_EQ(w.board(i).cells[21][c], 0);
    }
}

TEST_F(WorldTest, PairsActOnTheirFirstActiveAction) {
    GameWorld& w = gameWorld();
    gametest::ScriptedRandom random{{5}};
    random.install();
    BlockBoard& b = w.frontBoard();
    b.reset(0);
    for (uint16_t k : {kUp, kDown, kLeft, kRight, kA, kZ}) Keyboard::setKeyState(k, 1);
    frame(1);
    EXPECT_EQ(b.dropCommand, 'U');
    EXPECT_EQ(b.moveCommand, 'L');
    EXPECT_EQ(b.rotateCommand, '+');
}

TEST_F(WorldTest, HeldUpRepeatsAfter500ThenEvery50) {
    GameWorld& w = gameWorld();
    Keyboard::setKeyState(kUp, 1);
    const struct {
        uint32_t advance;
        uint8_t active;
    } steps[] = {{0, 1}, {100, 0}, {300, 0}, {101, 1}, {30, 0}, {21, 1}, {20, 0}, {31, 1}, {51, 1}};
    for (const auto& s : steps) {
        clock.advanceMs(s.advance);
        w.clearActionCache();
        EXPECT_EQ(w.action(GameAction::kHardDrop), s.active) << s.advance;
    }
}

TEST_F(WorldTest, FrameCacheAnswersOncePerFrame) {
    GameWorld& w = gameWorld();
    Keyboard::setKeyState(kUp, 1);
    w.clearActionCache();
    EXPECT_EQ(w.action(7), 1);
    EXPECT_EQ(w.action(7), 1);   // from the cache: a second poll would not fire
    EXPECT_EQ(w.action(20), 0);  // same key polled again in the frame
    EXPECT_EQ(w.action(20), 0);
    // A query without the joystick stores nothing for an inactive action.
    EXPECT_EQ(w.isActionActive(4, 0, 0), 0);
    Keyboard::setKeyState(kA, 1);
    EXPECT_EQ(w.action(4), 1);
    // Clearing with any number, even one outside the table.
    EXPECT_EQ(w.isActionActive(1000, 1, 1), 0);
    clock.advanceMs(10);
    EXPECT_EQ(w.action(7), 0);  // polled afresh: held, not yet repeating
}

TEST_F(WorldTest, ActionsOutsideTheTableAreInactive) {
    GameWorld& w = gameWorld();
    for (int k = 0; k < 256; ++k) Keyboard::setKeyState(k, 1);
    for (uint32_t a : {26u, 255u, 1000u, 0xFFFFFFFFu}) EXPECT_EQ(w.action(a), 0) << a;
    EXPECT_EQ(w.keyCode(7), 38);
    EXPECT_EQ(w.keyCode(11), 96);
    EXPECT_EQ(w.keyCode(12), 17);
    EXPECT_EQ(w.padCode(7), 0);
}

TEST_F(WorldTest, TextureRegistry) {
    GameWorld& w = gameWorld();
    Texture a, b;
    EXPECT_EQ(w.findTexture(""), nullptr);
    w.registerTexture("", &a);
    EXPECT_EQ(w.findTexture(""), nullptr);
    w.registerTexture("none", nullptr);
    EXPECT_EQ(w.findTexture("none"), nullptr);
    w.registerTexture("tile", &a);
    w.registerTexture("tile", &b);
    EXPECT_EQ(w.findTexture("tile"), &a);
    EXPECT_EQ(w.findTexture("Tile"), nullptr);
}

TEST_F(WorldTest, LoadResultsAndStepWithoutLoad) {
    GameWorld& w = gameWorld();
    EXPECT_EQ(w.loadingStep(16), 2);  // no load ever started: result 0 reads 2
    w.setLoadResult(0);
    EXPECT_EQ(w.loadingStep(16), 2);
    w.setLoadResult(9);
    uint8_t was = 0;
    EXPECT_EQ(w.loadingStep(16, &was), 9);
    EXPECT_EQ(was, 0);
}

std::atomic<int> g_bodyCalls{0};
bool waitingBody(int32_t) {
    ++g_bodyCalls;
    if (gameWorld().isCaptionPending() == 1) return true;
    gameWorld().setLoadResult(7);
    return false;
}

TEST_F(WorldTest, LoaderShowsCaptionThenHidesIt) {
    GameWorld& w = gameWorld();
    ASSERT_TRUE(w.startLoader(waitingBody));
    EXPECT_EQ(w.isLoading(), 1);
    uint8_t was = 0;
    // Fly-in: the first call starts it at time 0, then 250 ms more.
    EXPECT_EQ(w.loadingStep(100, &was), 0);
    EXPECT_EQ(was, 1);
    EXPECT_EQ(w.getCaption().getState(), Caption3D::kFlyingIn);
    EXPECT_EQ(w.isCaptionPending(), 1);
    EXPECT_EQ(w.loadingStep(300), 0);
    EXPECT_EQ(w.getCaption().getState(), Caption3D::kShown);
    EXPECT_EQ(w.isCaptionPending(), 0);
    // The body sees the caption shown and reports; wait for the worker.
    for (int i = 0; i < 2000000 && w.loadingStep(0) == 0 && w.getCaption().getState() != Caption3D::kFlyingOut; ++i)
        std::this_thread::yield();
    ASSERT_EQ(w.getCaption().getState(), Caption3D::kFlyingOut);
    EXPECT_EQ(w.loadingStep(200), 0);
    EXPECT_EQ(w.loadingStep(51), 7);
    EXPECT_EQ(w.isLoading(), 0);
    EXPECT_EQ(w.getCaption().getState(), Caption3D::kHidden);
    EXPECT_GE(g_bodyCalls.load(), 1);
}

// The default body on a real worker: it runs again and again while the
// caption flies in, then sleeps 5 s (on the manual clock, which the sleep
// moves) and reports 1.
TEST_F(WorldTest, DefaultLoaderBodyWaitsForTheCaptionThenSleepsFiveSeconds) {
    GameWorld& w = gameWorld();
    const uint32_t start = os::tickCount();
    ASSERT_TRUE(w.startLoader(nullptr));
    EXPECT_EQ(w.loadingStep(100), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(os::tickCount(), start);  // no sleep while the caption is pending
    EXPECT_EQ(w.isLoading(), 1);
    EXPECT_EQ(w.loadingStep(300), 0);
    ASSERT_EQ(w.isCaptionPending(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (w.getCaption().getState() != Caption3D::kFlyingOut && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(w.loadingStep(0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(w.getCaption().getState(), Caption3D::kFlyingOut);
    EXPECT_EQ(os::tickCount() - start, 5000u);
    EXPECT_EQ(w.loadingStep(200), 0);
    EXPECT_EQ(w.loadingStep(51), 1);
    EXPECT_EQ(w.isLoading(), 0);
}

TEST(RandomTest, UpToDrawsModuloAndSkipsZero) {
    gametest::ScriptedRandom random{{12345, 0xFFFFFFF0u, 7}};
    random.install();
    EXPECT_EQ(randomUpTo(0), 0);
    EXPECT_EQ(random.calls, 0u);
    EXPECT_EQ(randomUpTo(0xFFFFFFFFu), 12345);  // no division by zero
    EXPECT_EQ(randomUpTo(6), static_cast<int>(0xFFFFFFF0u % 7));
    EXPECT_EQ(randomUpTo(6), 0);
    EXPECT_EQ(random.calls, 3u);
    setRandomSource(nullptr, nullptr);
    seedRandom(3);
    for (int i = 0; i < 200; ++i) {
        const int r = randomUpTo(6);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 6);
    }
}

}  // namespace
