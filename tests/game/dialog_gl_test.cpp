// The dialog box drawn through the GL renderer under the virtual display:
// a real script with DejaVu Sans, a light box picture and a coloured run;
// the text's pixels land inside the box, in its upper part.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"
#include "engine/graphics/TrueTypeFont.h"
#include "engine/platform/Camera.h"
#include "game/DialogBox.h"
#include "tests/game/ScreenStage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/GlTestWindow.h"

namespace {

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void solid(Texture& t, int side, unsigned colour) {
    Image img;
    ASSERT_TRUE(img.create(side, side));
    img.fill(colour);
    ASSERT_TRUE(t.fromImage(&img));
}

class DialogGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        quilltest::GlTest::SetUp();
        QUILL_NEED_FIXTURE("DejaVu Sans", kFace, "fonts-dejavu-core");
        Mesh::setDrawRenderer(nullptr);
        camera.setEye(ORVA_Float3{0, 0, stage.eyeZ});
        Camera::setCurrent(&camera);
    }
    void TearDown() override { Camera::setCurrent(nullptr); }

    screentest::Stage stage;
    Camera camera;

    // The frame as 0xRRGGBB, row 0 at the top.
    static std::vector<uint32_t> frame() {
        std::vector<uint8_t> rgba(480 * 272 * 4);
        glFinish();
        glReadPixels(0, 0, 480, 272, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<uint32_t> out(480 * 272);
        for (int y = 0; y < 272; ++y)
            for (int x = 0; x < 480; ++x) {
                const uint8_t* p = &rgba[(size_t(271 - y) * 480 + x) * 4];
                out[size_t(y) * 480 + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            }
        return out;
    }
};

int channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
bool isDark(uint32_t c) { return channel(c, 16) < 90 && channel(c, 8) < 90 && channel(c, 0) < 90; }
bool isRed(uint32_t c) { return channel(c, 16) > 120 && channel(c, 8) < 90 && channel(c, 0) < 90; }
bool isBox(uint32_t c) { return channel(c, 16) > 200 && channel(c, 8) > 200 && channel(c, 0) > 200; }

TEST_F(DialogGl, RealScriptTextLandsInsideTheBox) {
    static Texture box, face, arrow;
    solid(box, 64, 0xFFE8E8E8);
    solid(face, 64, 0xFF2040C0);
    solid(arrow, 8, 0xFF00C000);
    stage.pictures = {{"gl-box", &box}, {"gl-face", &face}, {"gl-arrow", &arrow}};
    TrueTypeFont font;
    ASSERT_TRUE(font.openFile(kFace));
    std::string script;
    script +=
        "0|10|gl-face|gl-box|abcWelcome to the tower, {playerName}, where the blocks "
        "<font color=\"#D00000\">keep falling all day long.<br>Second line here, still red.vwxyz\r\n";
    script += "0|10|gl-face|gl-box|abcA second page, long enough to reach past the portrait on the left side.vwxyz\r\n";
    DialogBox dialog;
    dialog.setContext(stage.context());
    ASSERT_TRUE(dialog.parseScript(script, &font, "gl-arrow", "Traveller"));
    ASSERT_EQ(dialog.getPages().size(), 2u);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(dialog.advance(300, 0));  // page 0, fully faded in
    ASSERT_EQ(dialog.isTextReady(), 1);
    const std::vector<uint32_t> px = frame();
    auto at = [&](int x, int y) { return px[size_t(y) * 480 + x]; };
    if (const char* dump = std::getenv("DIALOG_DUMP")) {
        Image shot;
        ASSERT_TRUE(shot.create(480, 272));
        for (size_t i = 0; i < px.size(); ++i) shot.getPixels()[i] = Image::pixelWord(0xFF000000u | px[i]);
        shot.save(dump, IMAGE_TYPE_PNG);
    }

    // The box: the bottom quarter (rows 204 to 271), light where nothing covers it.
    EXPECT_TRUE(isBox(at(300, 266))) << std::hex << at(300, 266);
    EXPECT_TRUE(isBox(at(470, 208))) << std::hex << at(470, 208);
    EXPECT_FALSE(isBox(at(300, 190))) << "above the box";
    // The portrait: a 256-pixel square from row 16 on the left.
    EXPECT_GT(channel(at(100, 100), 0), 150);
    EXPECT_LT(channel(at(100, 100), 16), 80);
    EXPECT_EQ(at(300, 100) & 0xF0F0F0u, 0u);  // right of it: the cleared background
    // The arrow near the bottom right.
    EXPECT_GT(channel(at(467, 257), 8), 100);

    // Text: black and red pixels right of the portrait, from row 212 (0.78)
    // down, none above the text's top and none outside the box.
    int dark = 0, red = 0, strayDark = 0, strayRed = 0;
    for (int y = 0; y < 272; ++y) {
        for (int x = 257; x < 480; ++x) {
            if (x >= 455 && y >= 245) continue;  // the arrow
            const uint32_t c = at(x, y);
            const bool inText = y >= 212 && y < 250;
            if (isDark(c) && y >= 204) (inText ? dark : strayDark)++;
            if (isRed(c)) (inText ? red : strayRed)++;
        }
    }
    EXPECT_GT(dark, 40);
    EXPECT_GT(red, 40);
    EXPECT_EQ(strayDark, 0);
    EXPECT_EQ(strayRed, 0);

    // The next page fades in: after it, the red run is gone.
    ASSERT_TRUE(dialog.advance(300, 1));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ASSERT_TRUE(dialog.step(16));
    const std::vector<uint32_t> next = frame();
    int red2 = 0, dark2 = 0;
    for (int y = 204; y < 272; ++y)
        for (int x = 257; x < 450; ++x) {
            red2 += isRed(next[size_t(y) * 480 + x]);
            dark2 += isDark(next[size_t(y) * 480 + x]);
        }
    EXPECT_EQ(red2, 0);
    EXPECT_GT(dark2, 0) << "the second page's text";
}

}  // namespace
