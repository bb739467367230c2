// The game flow headless on the manual clock: frame steps from microsecond
// readings, the pictures' fallback folder, the background load on a worker,
// and the states from loading through the slides and the fly-in to play,
// with what each frame draws.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/platform/App.h"
#include "game/FrameClock.h"
#include "game/GameFlow.h"
#include "game/GameWorld.h"
#include "game/SplashShow.h"
#include "tests/game/GameTestSupport.h"

namespace {

TEST(FrameClockTest, ModularStepsCarryTheRest) {
    const struct {
        uint32_t start;
        std::vector<uint32_t> readings;
        std::vector<uint32_t> steps;
    } rows[] = {
        {0, {400, 800, 1200, 1600}, {0, 0, 1, 0}},          // short frames add up
        {0xFFFFFE00u, {0x00000258u, 0x00000640u}, {1, 1}},  // across the 32-bit wrap
        {0xFFFFFFFFu, {0xFFFFFFFFu + 16000u}, {16}},        // wrap inside one frame
        {5000, {5000, 5999, 6000, 6001}, {0, 0, 1, 0}},
        {0, {4000000000u}, {4000000}},  // a long pause is one long step
    };
    for (const auto& r : rows) {
        FrameClock clock;
        clock.start(r.start);
        for (size_t i = 0; i < r.readings.size(); ++i) EXPECT_EQ(clock.step(r.readings[i]), r.steps[i]) << i;
    }
    // 10000 frames of 100 us make one second, not zero.
    FrameClock clock;
    clock.start(0);
    uint64_t total = 0;
    for (uint32_t i = 1; i <= 10000; ++i) total += clock.step(i * 100);
    EXPECT_EQ(total, 1000u);
}

class FlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/quill_flow_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        const std::string bin = QUILL_BINARY_DIR;
        // No "a.jpg"; the others in the working folder, the rest beside it.
        const std::string cmd = "mkdir -p " + root + "/run " + root + "/demoData && cp " + bin + "/run/b.jpg " + bin +
                                "/run/c.jpg " + bin + "/run/d.jpg " + root + "/run/ && cp " + bin + "/demoData/* " +
                                root + "/demoData/";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite() { std::system(("rm -rf " + root).c_str()); }
    void SetUp() override {
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        ASSERT_EQ(chdir((root + "/run").c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldDir), 0); }
    void frame(uint32_t ms) {
        scope.advanceMs(ms);
        scope.renderer.draws.clear();
        onFrame();
    }
    static std::string root;
    char oldDir[4096] = {};
    gametest::HeadlessScope scope;
};
std::string FlowTest::root;

TEST_F(FlowTest, LoadingSlidesIntroPlay) {
    gametest::ScriptedRandom random{{3, 1, 4, 1, 5, 9, 2, 6}};
    random.install();
    ASSERT_EQ(onInit(), 0);
    GameWorld& world = gameWorld();
    EXPECT_EQ(gameFlowState(), kFlowLoading);

    frame(20);  // loading: nothing drawn
    EXPECT_EQ(lastFrameStep(), 20u);
    EXPECT_EQ(gameFlowState(), kFlowSplash);
    EXPECT_TRUE(scope.renderer.draws.empty());
    EXPECT_GT(wallTexture.getWidth(), 0u);  // from ../demoData
    EXPECT_GT(blocksTexture.getWidth(), 0u);
    EXPECT_GT(background1Texture.getWidth(), 0u);
    ASSERT_EQ(slides.size(), 4u);
    EXPECT_EQ(slides[0], &slideTextures[0]);
    EXPECT_EQ(slideTextures[0].getWidth(), 0u);  // "a.jpg" missing: empty, still listed
    EXPECT_GT(slideTextures[1].getWidth(), 0u);

    // Slides: about 15 s of 16 ms frames; the empty first slide draws a quad
    // with an empty texture.
    int frames = 0;
    while (gameFlowState() == kFlowSplash && frames < 2000) {
        frame(16);
        ++frames;
        if (gameFlowState() == kFlowSplash) {
            for (const auto& d : scope.renderer.draws) EXPECT_NE(d.mesh, &world.tower());
        }
    }
    EXPECT_NEAR(frames * 16, 15000, 64);
    EXPECT_TRUE(scope.renderer.draws.empty());  // the frame that ends the slides

    frame(16);  // intro: background (fading in) then the tower
    ASSERT_FALSE(scope.renderer.draws.empty());
    EXPECT_EQ(scope.renderer.draws.back().mesh, &world.tower());
    EXPECT_EQ(scope.renderer.draws.back().texture, &wallTexture);
    bool backgroundSeen = false;
    while (gameFlowState() == kFlowIntro && frames < 4000) {
        frame(16);
        ++frames;
        // The background fades in first, base under overlay, under the tower.
        if (scope.renderer.draws.size() == 3) {
            backgroundSeen = true;
            EXPECT_EQ(scope.renderer.draws[0].texture, &backgroundTexture);
            EXPECT_EQ(scope.renderer.draws[1].texture, &background1Texture);
        }
    }
    EXPECT_TRUE(backgroundSeen);
    ASSERT_EQ(gameFlowState(), kFlowPlay);
    EXPECT_FLOAT_EQ(world.tower().getRotation().y, 0.0f);

    frame(16);  // play: background, tower, then the front board and preview
    const auto& d = scope.renderer.draws;
    ASSERT_GE(d.size(), 4u);
    EXPECT_EQ(d[d.size() - 3].mesh, &world.tower());
    EXPECT_EQ(d[d.size() - 2].mesh, &world.boardMeshes(0).boardMesh);
    EXPECT_EQ(d[d.size() - 1].mesh, &world.boardMeshes(0).previewMesh);
    EXPECT_EQ(d.back().texture, &blocksTexture);
    // Gravity runs on every board with the frame time.
    const int16_t y0 = world.board(2).y;
    for (int i = 0; i < 32; ++i) frame(16);
    EXPECT_GT(world.board(2).y, y0);
    // One draw of the generator per frame at least.
    const uint32_t calls = random.calls;
    frame(1);
    EXPECT_GE(random.calls, calls + 1);
}

// The flow's background load: loadAssets on a worker thread while the
// caption flies in and out, one call a frame until the result is there.
TEST_F(FlowTest, ThreadedLoadRunsTheAssetsOnAWorkerBehindTheCaption) {
    GameWorld& world = gameWorld();
    if (!world.boardMeshes(0).isBuilt()) world.loadWorld();
    const size_t slidesBefore = slides.size();
    EXPECT_TRUE(threadedLoadStep(16));  // starts the worker
    EXPECT_EQ(world.isLoading(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool shown = false;
    int frames = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        scope.advanceMs(16);
        if (!threadedLoadStep(16)) break;
        ++frames;
        shown = shown || world.getCaption().getState() != Caption3D::kHidden;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(shown);
    EXPECT_GE(frames, 2);
    EXPECT_EQ(world.isLoading(), 0);
    EXPECT_EQ(world.getCaption().getState(), Caption3D::kHidden);
    EXPECT_EQ(world.loadingStep(16), 1);
    EXPECT_FALSE(threadedLoadStep(16));  // no second worker
    EXPECT_EQ(App::isQuitRequested(), 0);
    ASSERT_EQ(slides.size(), slidesBefore + 4);
    EXPECT_GT(wallTexture.getWidth(), 0u);  // from ../demoData
    EXPECT_GT(blocksTexture.getWidth(), 0u);
    EXPECT_EQ(slideTextures[0].getWidth(), 0u);  // "a.jpg" missing
    EXPECT_GT(slideTextures[3].getWidth(), 0u);
}

}  // namespace
