// The loading caption: set-up, fly-in, spin, fly-out and what it draws.
#include <gtest/gtest.h>

#include "engine/graphics/TrueTypeFont.h"
#include "game/Caption3D.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/ScreenStage.h"

namespace {

// Each test drives one Caption3D through init, showStep and hideStep with chosen time steps, then
// reads back its state, position, rotation and the draws the headless renderer recorded. The step
// calls move the caption from hidden through the fly-in and the spin to the fly-out, so the order
// of calls within a test matters. Tests that need real text measurements open the font from this
// path first.
const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class CaptionTest : public ::testing::Test {
protected:
    // A caption that reads the test's own eye.
    void give(Caption3D& c) { c.setContext(stage.context()); }
    gametest::HeadlessScope scope;
    screentest::Stage stage;
    Texture cubePicture;
};

TEST_F(CaptionTest, InitRefusesNoFontOrTextAndKeepsTheFirst) {
    Caption3D c;
    give(c);
    EXPECT_EQ(c.init(nullptr, "x", &cubePicture), 0);
    EXPECT_EQ(c.getVertexCount(), 36u);  // the cube is built all the same
    EXPECT_FLOAT_EQ(c.getPosition().z, -1.0f);
    TrueTypeFont font;
    EXPECT_EQ(c.init(&font, "", &cubePicture), 0);
    EXPECT_EQ(c.isInitialised(), 0);
    ASSERT_TRUE(font.openFile(kFace));
    ASSERT_EQ(c.init(&font, "Chargement...", &cubePicture), 1);
    const float left = c.getTextLeft();
    EXPECT_EQ(c.init(&font, "A much longer line of text", nullptr), 1);
    EXPECT_FLOAT_EQ(c.getTextLeft(), left);
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(left, 240.0f);
    EXPECT_FLOAT_EQ(c.getTextTop(), 166.0f);
    EXPECT_EQ(c.getTextTexture().getWidth(), 256u);
    EXPECT_NEAR(c.getTextQuad().getWidth(), 128.0f / 272.0f, 1e-6);
    EXPECT_NEAR(c.getBackdrop().getPosition().z, -2.1f, 1e-5);  // eye -5: depth -7.1, moved by 5
    EXPECT_NEAR(c.getBoundsMax().x, 0.5f, 1e-5);                // normalised to 0.5 for a non-zero eye
}

TEST_F(CaptionTest, TextWiderThanTheLayoutStartsLeftOfIt) {
    Caption3D c;
    give(c);
    TrueTypeFont font;
    ASSERT_TRUE(font.openFile(kFace));
    ASSERT_EQ(c.init(&font, std::string(80, 'W'), &cubePicture), 1);
    EXPECT_LT(c.getTextLeft(), 0.0f);
}

TEST_F(CaptionTest, ShowSpinHide) {
    Caption3D c;
    give(c);
    TrueTypeFont font;
    ASSERT_TRUE(font.openFile(kFace));
    ASSERT_EQ(c.init(&font, "Chargement...", &cubePicture), 1);
    EXPECT_TRUE(c.hideStep(100));  // hidden: at once, nothing drawn
    EXPECT_TRUE(scope.renderer.draws.empty());

    EXPECT_FALSE(c.showStep(300));  // starts the fly-in at time 0
    EXPECT_EQ(c.getState(), Caption3D::kFlyingIn);
    EXPECT_FLOAT_EQ(c.getPosition().y, 10.0f);
    ASSERT_EQ(scope.renderer.draws.size(), 2u);  // backdrop, cube
    EXPECT_EQ(scope.renderer.draws[1].texture, &cubePicture);
    scope.renderer.draws.clear();
    EXPECT_TRUE(c.showStep(300));
    EXPECT_FLOAT_EQ(c.getPosition().y, 0.0f);
    ASSERT_EQ(scope.renderer.draws.size(), 3u);  // and the text
    EXPECT_EQ(scope.renderer.draws[2].texture, &c.getTextTexture());

    EXPECT_TRUE(c.showStep(5000));
    EXPECT_FLOAT_EQ(c.getRotation().x, -360.0f);
    EXPECT_FLOAT_EQ(c.getRotation().y, -360.0f);
    EXPECT_TRUE(c.showStep(5001));  // 10001: wraps
    EXPECT_EQ(c.getTime(), 0u);
    EXPECT_FLOAT_EQ(c.getRotation().y, 0.0f);

    EXPECT_FALSE(c.hideStep(40));
    EXPECT_EQ(c.getState(), Caption3D::kFlyingOut);
    EXPECT_FALSE(c.showStep(125));  // the fly-out goes on
    EXPECT_FLOAT_EQ(c.getPosition().y, -5.0f);
    scope.renderer.draws.clear();
    EXPECT_TRUE(c.hideStep(126));
    EXPECT_TRUE(scope.renderer.draws.empty());
}

// The eye comes from the context at each place: the quads stand at their
// view depths moved by it, and an eye at exactly 0 makes the cube smaller.
TEST_F(CaptionTest, PlacedForTheContextsEye) {
    TrueTypeFont font;
    ASSERT_TRUE(font.openFile(kFace));
    Caption3D c;
    give(c);
    stage.eyeZ = -2;
    ASSERT_EQ(c.init(&font, "Chargement...", &cubePicture), 1);
    const struct { float eyeZ, cube; } eyes[] = {{-2, 0.5f}, {-9, 0.5f}, {0, 0.085f}, {3, 0.5f}};
    for (const auto& e : eyes) {
        stage.eyeZ = e.eyeZ;
        c.place();
        // View depth eye - 1 and eye - 2.1, each moved by -eye.
        EXPECT_NEAR(c.getTextQuad().getPosition().z, -1.0f, 1e-5) << e.eyeZ;
        EXPECT_NEAR(c.getBackdrop().getPosition().z, -2.1f, 1e-5) << e.eyeZ;
        EXPECT_NEAR(c.getBoundsMax().x, e.cube, 1e-5) << e.eyeZ;
    }
}

}  // namespace
