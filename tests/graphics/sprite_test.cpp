// Sprites without a GL context: placement in view heights against the
// projection, sizes, layers, texture rectangles, and animation by tracks on
// the manual clock (draws go to a recording renderer).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/AnimTrack.h"
#include "engine/graphics/ImageSprite.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/os/Clock.h"
#include "tests/graphics/mesh_recorder.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kAspect = 16.0f / 9.0f;

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::setFovy(75);
        Renderer::setAspect(kAspect);
        Mesh::setDrawRenderer(&recorder);
    }
    void TearDown() override {
        Renderer::setFovy(0);
        Renderer::setAspect(0);
        Mesh::setDrawRenderer(nullptr);
    }
    // View height at depth z under the 75-degree projection.
    static double viewHeight(double z) { return -2 * z * std::tan(37.5 * M_PI / 180); }
    meshtest::RecordingRenderer recorder;
};

TEST_F(SpriteTest, DefaultSpriteCoversTheWholeView) {
    Sprite s;
    EXPECT_EQ(s.getVertexCount(), 0u);
    EXPECT_FLOAT_EQ(s.getWidth(), kAspect);
    EXPECT_EQ(s.getHeight(), 1.0f);
    ASSERT_TRUE(s.buildQuad());
    s.setPosition(ORVA_Float3{5, 5, -201});  // x and y are replaced
    const double h = viewHeight(-201);
    EXPECT_NEAR(h, 308.5, 0.05);
    const ORVA_Float3 p = s.getPosition();
    EXPECT_NEAR(p.x, -kAspect * 0.5 * h, 1e-3);
    EXPECT_NEAR(p.y, 0.5 * h, 1e-3);
    EXPECT_EQ(p.z, -201.0f);
    const MeshVertex* v1 = s.getVertex(1);
    EXPECT_NEAR(v1->x, kAspect * h, 1e-3);
    EXPECT_NEAR(v1->y, -h, 1e-3);
    EXPECT_EQ(v1->z, 0.0f);
    // Template normals and coordinates stay.
    EXPECT_EQ(v1->nz, 1.0f);
    EXPECT_EQ(v1->u, 1.0f);
    EXPECT_EQ(v1->v, 0.0f);
}

TEST_F(SpriteTest, RectangleInViewHeightsLandsAtTheRightPlace) {
    struct Case {
        float left, top, w, h, z;
    } cases[] = {{0.25f, 0.1f, 0.5f, 0.3f, -10}, {1.0f, 0.5f, 0.7f, 0.5f, -1}, {0, 0, 0.1f, 0.1f, -150}};
    for (const Case& c : cases) {
        Sprite s;
        ASSERT_TRUE(s.buildQuad());
        s.setPosition(ORVA_Float3{0, 0, c.z});
        s.setTopLeft(c.left, c.top);
        s.setSize(c.w, c.h);
        // Project the quad's corners as the renderer would (camera at the
        // origin): screen x in view heights from the left, y from the top.
        const double vh = viewHeight(c.z);
        const ORVA_Float3 p = s.getPosition();
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (uint32_t i = 0; i < 6; ++i) {
            const MeshVertex* v = s.getVertex(i);
            const double sx = (p.x + v->x) / vh + kAspect * 0.5;
            const double sy = 0.5 - (p.y + v->y) / vh;
            minX = std::min(minX, sx);
            maxX = std::max(maxX, sx);
            minY = std::min(minY, sy);
            maxY = std::max(maxY, sy);
        }
        EXPECT_NEAR(minX, c.left, 1e-5) << c.z;
        EXPECT_NEAR(maxX, c.left + c.w, 1e-5) << c.z;
        EXPECT_NEAR(minY, c.top, 1e-5) << c.z;
        EXPECT_NEAR(maxY, c.top + c.h, 1e-5) << c.z;
    }
}

TEST_F(SpriteTest, SizesAndLayersClamp) {
    Sprite s;
    ASSERT_TRUE(s.buildQuad());
    s.setSize(-1, 2);
    EXPECT_EQ(s.getWidth(), 0.0f);
    EXPECT_EQ(s.getHeight(), 2.0f);
    s.setSize(kNaN, 0.5f);
    EXPECT_EQ(s.getWidth(), 0.0f);
    s.setTopLeft(-0.5f, 2);  // stored unchanged
    EXPECT_EQ(s.getLeft(), -0.5f);
    EXPECT_EQ(s.getTop(), 2.0f);

    s.setTopLeft(0.25f, 0.25f);
    struct Case {
        float layer, depth;
    } cases[] = {{250, -1}, {-3, -201}, {0, -201}, {200, -1}, {100.5f, -100.5f}, {kNaN, -201}};
    for (const Case& c : cases) {
        s.setPosition(ORVA_Float3{0, 0, -50});
        Sprite::setLayer(&s, c.layer);
        const ORVA_Float3 p = s.getPosition();
        EXPECT_EQ(p.z, c.depth) << c.layer;
        const double h = viewHeight(c.depth);
        EXPECT_NEAR(p.y, 0.25 * h, 1e-3) << c.layer;  // recomputed from top
        EXPECT_NEAR(p.x, (0.25 - kAspect * 0.5) * h, 1e-3) << c.layer;
    }
    Sprite::setLayer(nullptr, 5);
    Sprite::setSizeOf(nullptr, 1, 1);
    Sprite::setTopLeftOf(nullptr, 1, 1);
    Sprite::setTextureRectOf(nullptr, 0, 0, 1, 1);
    Sprite::setSizeOf(&s, 0.3f, 0.4f);
    Sprite::setTopLeftOf(&s, 0.1f, 0.2f);
    EXPECT_EQ(s.getWidth(), 0.3f);
    EXPECT_EQ(s.getTop(), 0.2f);
}

TEST_F(SpriteTest, FieldsChangeOnlyUntilTheQuadIsBuilt) {
    Sprite s;
    s.setPosition(ORVA_Float3{1, 2, -10});
    s.setSize(0.5f, 0.5f);
    s.setTextureRect(0.25f, 0.5f, 0.75f, 1);  // no quad: nothing
    EXPECT_EQ(s.getVertexCount(), 0u);
    EXPECT_EQ(s.getPosition().x, 1.0f);  // not rebuilt
    EXPECT_EQ(s.getWidth(), 0.5f);

    // The first build clears and writes the defaults.
    ASSERT_TRUE(s.buildQuad());
    EXPECT_FLOAT_EQ(s.getWidth(), kAspect);
    EXPECT_EQ(s.getPosition().z, 0.0f);
    // A rebuild over an existing quad keeps fields and transform, and the
    // quad is the unplaced template until placed again.
    s.setPosition(ORVA_Float3{0, 0, -10});
    s.setSize(0.5f, 0.5f);
    ASSERT_TRUE(s.buildQuad());
    EXPECT_EQ(s.getWidth(), 0.5f);
    EXPECT_EQ(s.getPosition().z, -10.0f);
    EXPECT_EQ(s.getVertex(1)->x, 1.0f);
    EXPECT_EQ(s.getVertex(1)->y, -1.0f);

    // Written before a perspective existed, the default width is 0, and
    // with a zero field of view the quad has no size.
    Renderer::setFovy(0);
    Renderer::setAspect(0);
    Sprite early;
    EXPECT_EQ(early.getWidth(), 0.0f);
    ASSERT_TRUE(early.buildQuad());
    early.setPosition(ORVA_Float3{0, 0, -5});
    EXPECT_EQ(early.getVertex(1)->y, 0.0f);
    Renderer::setFovy(75);
    Renderer::setAspect(kAspect);
    EXPECT_EQ(early.getWidth(), 0.0f);
    early.reset();
    EXPECT_FLOAT_EQ(early.getWidth(), kAspect);
}

TEST_F(SpriteTest, TextureRectIsTopDownAndRepeatable) {
    Sprite s;
    ASSERT_TRUE(s.buildQuad());
    const MeshVertex* q = getSpriteQuad();
    s.setTextureRect(0.25f, 0.5f, 0.75f, 1);
    EXPECT_EQ(s.getVertex(0)->u, 0.75f);
    EXPECT_EQ(s.getVertex(0)->v, 0.5f);
    EXPECT_EQ(s.getVertex(3)->u, 0.25f);
    EXPECT_EQ(s.getVertex(3)->v, 0.0f);
    s.setTextureRect(0, 0, 1, 1);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(s.getVertex(i)->u, q[i].u) << i;
        EXPECT_EQ(s.getVertex(i)->v, q[i].v) << i;
    }
    // A padded 20 x 10 picture in a 32 x 16 texture.
    s.setTextureRect(0, 0, 20.0f / 32, 10.0f / 16);
    EXPECT_EQ(s.getVertex(0)->u, 0.625f);
    EXPECT_EQ(s.getVertex(0)->v, 1.0f);  // top edge at t = 1
    EXPECT_EQ(s.getVertex(1)->v, 0.375f);
}

class SpriteAnimation : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        os::useManualClock(true);
        os::setManualCounter(0);
    }
    void TearDown() override {
        os::useManualClock(false);
        SpriteTest::TearDown();
    }
};

TEST_F(SpriteAnimation, PlayingTrackMovesAndTurnsTheSpriteThenDraws) {
    ImageSprite s;  // made directly: no picture needed to animate
    ASSERT_TRUE(s.buildQuad());
    s.setPosition(ORVA_Float3{0, 0, -100});
    AnimTrack track;
    track.addKey(AnimKey{0, {0, 0, 7, 0, 0, 0}});
    track.addKey(AnimKey{1000, {0.5f, 0.25f, 7, 10, 20, 90}});

    animateSprite(&s);  // no track: only drawn
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(s.getLeft(), 0.0f);

    ImageSprite::setAnimTrack(&s, &track);
    EXPECT_EQ(s.getAnimTrack(), &track);
    animateSprite(&s);  // stopped track: drawn unchanged
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(s.getLeft(), 0.0f);

    track.play();
    os::advanceManualClock(500 * 1000);
    animateSprite(&s);
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_NEAR(s.getLeft(), 0.25f, 1e-5);
    EXPECT_NEAR(s.getTop(), 0.125f, 1e-5);
    const ORVA_Float3 r = s.getRotation();
    EXPECT_NEAR(r.x, 5, 1e-4);
    EXPECT_NEAR(r.y, 10, 1e-4);
    EXPECT_NEAR(r.z, 45, 1e-4);
    // Placed again from the new corner; the draw saw the new transform.
    const double h = viewHeight(-100);
    EXPECT_NEAR(s.getPosition().y, (0.5 - 0.125) * h, 1e-3);
    EXPECT_NEAR(recorder.calls[2].position.y, s.getPosition().y, 1e-6);
    EXPECT_NEAR(recorder.calls[2].angles.z, 45, 1e-4);
    EXPECT_EQ(s.getPosition().z, -100.0f);

    ImageSprite::setAnimTrack(&s, nullptr);
    EXPECT_EQ(s.getAnimTrack(), nullptr);
    ImageSprite::setAnimTrack(nullptr, &track);
    animateSprite(nullptr);
    EXPECT_EQ(recorder.calls.size(), 3u);
}

TEST_F(SpriteTest, CreateRefusesBadPathsButSetsTheFilterFirst) {
    const std::string longPath(1024, 'a');
    Texture::setDefaultFilter(0);
    EXPECT_EQ(ImageSprite::create(longPath.c_str(), true), nullptr);
    EXPECT_EQ(Texture::getDefaultFilter(), 1);
    Texture::setDefaultFilter(2);
    EXPECT_EQ(ImageSprite::create(nullptr, true), nullptr);
    EXPECT_EQ(Texture::getDefaultFilter(), 1);
    EXPECT_EQ(ImageSprite::create("", false), nullptr);
    EXPECT_EQ(ImageSprite::create("/nonexistent/picture.png", true), nullptr);
    Texture::setDefaultFilter(0);
    ImageSprite::destroyArray(nullptr);
}

}  // namespace
