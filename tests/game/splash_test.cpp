// The slideshow's fades and index, and the background's scroll and
// crossfade, on recorded draws.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "game/SplashShow.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/ScreenStage.h"

namespace {

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        SplashShow::setContext(stage.context());
        BackgroundLayers::setContext(stage.context());
        SplashShow::configure(500, 2000, 1000, 250);
        list = {&a, &b, &c, &d};
    }
    gametest::HeadlessScope scope;
    screentest::Stage stage;
    Texture a, b, c, d;
    std::vector<Texture*> list;
};

TEST_F(SplashTest, SlideAlphaOverFadeHoldFadeAndGap) {
    // Steps are cumulative times inside the first slide.
    const struct {
        uint32_t t;
        float alpha;
        bool drawn;
    } rows[] = {
        {0, 0.0f, false},   {250, 0.5f, true},   {500, 1.0f, true},   {1500, 1.0f, true},  {2500, 1.0f, true},
        {3000, 0.5f, true}, {3500, 0.0f, false}, {3600, 0.0f, false}, {3750, 0.0f, false},
    };
    uint32_t now = 0;
    for (const auto& r : rows) {
        scope.renderer.draws.clear();
        ASSERT_EQ(SplashShow::step(&list, r.t - now, 0), 1);
        now = r.t;
        const SplashShow::View v = SplashShow::view();
        EXPECT_EQ(v.index, 0u) << r.t;
        EXPECT_EQ(v.time, r.t);
        EXPECT_NEAR(v.alpha, r.alpha, 1e-6) << r.t;
        ASSERT_EQ(scope.renderer.draws.size(), r.drawn ? 1u : 0u) << r.t;
        if (r.drawn) {
            EXPECT_EQ(scope.renderer.draws[0].texture, &a);
        }
    }
    // One millisecond past the total: the next slide at time 0.
    ASSERT_EQ(SplashShow::step(&list, 1, 0), 1);
    EXPECT_EQ(SplashShow::view().index, 1u);
    EXPECT_EQ(SplashShow::view().time, 0u);
}

TEST_F(SplashTest, FourSlidesInOrderThenDone) {
    std::vector<const Texture*> shown;
    uint32_t frames = 0;
    while (SplashShow::step(&list, 16, 0) == 1) {
        ++frames;
        for (const auto& d : scope.renderer.draws)
            if (shown.empty() || shown.back() != d.texture) shown.push_back(d.texture);
        scope.renderer.draws.clear();
    }
    EXPECT_EQ(shown, (std::vector<const Texture*>{&a, &b, &c, &d}));
    EXPECT_NEAR(frames * 16.0, 15000.0, 4 * 16.0);  // four slides of 3750 ms
    EXPECT_EQ(SplashShow::step(&list, 16, 0), 0);   // stays past the end
    // A dt larger than a slide ends it at once; skip does the same.
    SplashShow::configure(500, 2000, 1000, 250);
    EXPECT_EQ(SplashShow::step(&list, 10000, 0), 1);
    EXPECT_EQ(SplashShow::view().index, 1u);
    EXPECT_EQ(SplashShow::view().time, 0u);
    EXPECT_EQ(SplashShow::step(&list, 5, 1), 1);
    EXPECT_EQ(SplashShow::view().index, 2u);
}

TEST_F(SplashTest, EmptyNullAndZeroFades) {
    std::vector<Texture*> empty;
    EXPECT_EQ(SplashShow::step(nullptr, 16, 0), 0);
    EXPECT_EQ(SplashShow::step(&empty, 16, 0), 0);
    std::vector<Texture*> withNull = {nullptr, &b};
    EXPECT_EQ(SplashShow::step(&withNull, 1000, 0), 1);  // null entry: its time passes, nothing drawn
    EXPECT_TRUE(scope.renderer.draws.empty());
    SplashShow::configure(0, 100, 0, 50);
    EXPECT_EQ(SplashShow::step(&list, 0, 0), 1);
    EXPECT_FLOAT_EQ(SplashShow::view().alpha, 1.0f);
    EXPECT_EQ(SplashShow::step(&list, 101, 0), 1);
    EXPECT_FLOAT_EQ(SplashShow::view().alpha, 0.0f);
}

TEST_F(SplashTest, SlideQuadSitsThreeUnitsBeforeTheEye) {
    // Placed at view depth eyeZ - 3, sized there, then moved by -eyeZ: the
    // eye of the context at configure time.
    for (float eyeZ : {-5.0f, -2.0f, 0.0f}) {
        stage.eyeZ = eyeZ;
        SplashShow::configure(500, 2000, 1000, 250);
        stage.eyeZ = 7;  // read at configure only
        scope.renderer.draws.clear();
        SplashShow::step(&list, 1000, 0);
        ASSERT_EQ(scope.renderer.draws.size(), 1u);
        const gametest::Draw& d = scope.renderer.draws[0];
        EXPECT_NEAR(d.position.z, -3.0f, 1e-5) << eyeZ;
        // The full-screen quad's top edge at its sized depth.
        const float h = 2 * (3 - eyeZ) * std::tan(75.0f * 3.14159265f / 360);
        EXPECT_NEAR(d.position.y, 0.5f * h, 1e-3) << eyeZ;
    }
}

TEST_F(SplashTest, BackgroundScrollsAndCrossfades) {
    Texture base, overlay, base2, overlay2;
    BackgroundLayers::init();  // first call: empty slots, nothing drawn
    BackgroundLayers::step(0);
    EXPECT_EQ(BackgroundLayers::view().draws, 0u);

    BackgroundLayers::setPair(&base, &overlay);
    const float aspect = getProjectionAspect();
    // Over the first second the new pair fades in from nothing.
    BackgroundLayers::step(500);
    BackgroundLayers::View v = BackgroundLayers::view();
    EXPECT_EQ(v.crossfading, 1);
    EXPECT_EQ(v.slots[1], &base);
    EXPECT_EQ(v.slots[3], &overlay);
    EXPECT_FLOAT_EQ(v.alphas[1], 0.5f);
    EXPECT_FLOAT_EQ(v.alphas[3], 0.5f);
    EXPECT_EQ(v.draws, 2u);
    BackgroundLayers::step(500);
    EXPECT_EQ(BackgroundLayers::view().crossfading, 1);  // exactly 1000: still fading
    EXPECT_FLOAT_EQ(BackgroundLayers::view().alphas[1], 1.0f);
    BackgroundLayers::step(1);
    v = BackgroundLayers::view();
    EXPECT_EQ(v.crossfading, 0);
    EXPECT_EQ(v.slots[0], &base);
    EXPECT_EQ(v.slots[2], &overlay);
    EXPECT_EQ(v.slots[1], nullptr);
    EXPECT_FLOAT_EQ(v.alphas[0], 1.0f);
    EXPECT_EQ(v.draws, 2u);

    // Scroll: left edge 0 to -2 x aspect over 5000 ms, reset past it.
    const uint32_t s0 = v.scrollTime;
    BackgroundLayers::step(2500 - s0);
    EXPECT_NEAR(BackgroundLayers::view().overlayLeft, -aspect, 1e-5);
    EXPECT_NEAR(BackgroundLayers::quad(2)->getLeft(), -aspect, 1e-5);
    BackgroundLayers::step(2500);
    EXPECT_EQ(BackgroundLayers::view().scrollTime, 5000u);
    EXPECT_NEAR(BackgroundLayers::view().overlayLeft, -2 * aspect, 1e-5);
    BackgroundLayers::step(1);
    EXPECT_EQ(BackgroundLayers::view().scrollTime, 0u);
    EXPECT_FLOAT_EQ(BackgroundLayers::view().overlayLeft, 0.0f);
    BackgroundLayers::step(6000);
    EXPECT_EQ(BackgroundLayers::view().scrollTime, 0u);

    // A pair crossfades away from the current one; null pair empties all.
    BackgroundLayers::setPair(&base2, &overlay2);
    BackgroundLayers::step(250);
    v = BackgroundLayers::view();
    EXPECT_FLOAT_EQ(v.alphas[0], 0.75f);
    EXPECT_FLOAT_EQ(v.alphas[1], 0.25f);
    EXPECT_EQ(v.draws, 4u);
    BackgroundLayers::setPair(nullptr, nullptr);  // replaces the pending pair, restarts
    EXPECT_EQ(BackgroundLayers::view().crossfadeTime, 0u);
    BackgroundLayers::step(1001);
    v = BackgroundLayers::view();
    for (Texture* slot : v.slots) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(v.draws, 0u);
}

TEST_F(SplashTest, LayerQuadsStandFarBehindTheScene) {
    const float aspect = getProjectionAspect();
    for (float eyeZ : {-5.0f, -1.0f}) {
        stage.eyeZ = eyeZ;
        BackgroundLayers::init();
        for (int i = 0; i < 4; ++i) {
            const Sprite* q = BackgroundLayers::quad(i);
            ASSERT_NE(q, nullptr);
            EXPECT_NEAR(q->getPosition().z, -400.0f + 0.5f * (i + 1) - eyeZ, 1e-3) << eyeZ;
            EXPECT_NEAR(q->getWidth(), i >= 2 ? 3 * aspect : aspect, 1e-5);
        }
    }
    EXPECT_EQ(BackgroundLayers::quad(4), nullptr);
}

}  // namespace
