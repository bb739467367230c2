// Sprites and image sprites drawn through the GL renderer: the screen
// rectangle, the texture rectangle of a padded picture, pictures from
// files; checked on the pixels.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/graphics/Image.h"
#include "engine/graphics/ImageSprite.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Renderer.h"
#include "engine/graphics/Sprite.h"
#include "engine/graphics/Texture.h"
#include "engine/platform/App.h"
#include "tests/support/GlTestWindow.h"

namespace fs = std::filesystem;

namespace {

// Fixture for sprites drawn in the GL test window. Each test starts with default filter 0 and no
// draw renderer set on Mesh, and gets its own temporary directory for picture files.
class SpriteGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        quilltest::GlTest::SetUp();
        Mesh::setDrawRenderer(nullptr);
        Texture::setDefaultFilter(0);
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // string; dir takes the name only after that.
        std::string tmpl = (fs::temp_directory_path() / "quill-sprite-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        Texture::setDefaultFilter(0);
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // w x h picture in quadrants: red, green over blue, white.
    static void quadrants(Image& img, int w, int h) {
        ASSERT_TRUE(img.create(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The lower and right halves start at the middle: in a 20 x 10 picture, x = 10 is
                // the first right column and y = 5 the first bottom row.
                const bool right = x >= w / 2, bottom = y >= h / 2;
                const unsigned c = bottom ? (right ? 0xFFFFFFFFu : 0xFF0000FFu) : (right ? 0xFF00FF00u : 0xFFFF0000u);
                img.getPixels()[size_t(y) * w + x] = Image::pixelWord(c);
            }
    }
    // Pixel at (x, y) counted from the top left, as the sprites place.
    static void expectPixel(int x, int yFromTop, int r, int g, int b, int tolerance, const char* what) {
        // GL counts rows from the bottom of the 272-pixel view, so row 0 from the top is read as
        // 271 and row 136 as 135.
        const auto px = quilltest::readPixel(x, 271 - yFromTop);
        EXPECT_NEAR(px[0], r, tolerance) << what;
        EXPECT_NEAR(px[1], g, tolerance) << what;
        EXPECT_NEAR(px[2], b, tolerance) << what;
    }
    static void expectQuadrants(int left, int top, int right, int bottom, int tolerance) {
        const int cx = (left + right) / 2, cy = (top + bottom) / 2;
        // A quarter of the size off the centre is the middle of each quadrant, away from the seams
        // where filtering or JPEG blends colours. For x 136..272 the centre is 204 and dx is 34,
        // giving columns 170 and 238.
        const int dx = (right - left) / 4, dy = (bottom - top) / 4;
        expectPixel(cx - dx, cy - dy, 255, 0, 0, tolerance, "top left");
        expectPixel(cx + dx, cy - dy, 0, 255, 0, tolerance, "top right");
        expectPixel(cx - dx, cy + dy, 0, 0, 255, tolerance, "bottom left");
        expectPixel(cx + dx, cy + dy, 255, 255, 255, tolerance, "bottom right");
    }
    fs::path dir;
};

TEST_F(SpriteGl, ScreenRectangleAndPaddedPictureLandOnThePixels) {
    Image img;
    quadrants(img, 20, 10);
    Texture tex;
    ASSERT_TRUE(tex.fromImage(&img));
    ASSERT_EQ(tex.getWidth(), 32u);
    Material mat;
    mat.setTexture(&tex);

    Sprite s;
    // The first build resets position and size to their defaults, so it has to come before the
    // setters.
    ASSERT_TRUE(s.buildQuad());
    s.setPosition(ORVA_Float3{0, 0, -50});
    s.setTopLeft(0.5f, 0.25f);
    s.setSize(0.5f, 0.5f);
    // Only the picture's 20 x 10 corner of the 32 x 16 texture is mapped. With the full texture
    // the picture would end after 136 * 20 / 32 = 85 pixels, and the right-hand samples would hit
    // padding.
    s.setTextureRect(0, 0, 20.0f / 32, 10.0f / 16);
    s.setMaterial(&mat);
    App::getRenderer()->beginFrame();
    s.draw();
    // 0.5 view heights of 272 pixels: x 136..272, y 68..204 from the top.
    expectQuadrants(136, 68, 272, 204, 2);
    // The four probes sit 4 pixels outside each edge and must be exactly black.
    expectPixel(132, 136, 0, 0, 0, 0, "left of it");
    expectPixel(276, 136, 0, 0, 0, 0, "right of it");
    expectPixel(200, 64, 0, 0, 0, 0, "above it");
    expectPixel(200, 208, 0, 0, 0, 0, "below it");

    // The same rectangle nearer the camera covers the same pixels.
    Sprite::setLayer(&s, 190);
    // Layer 190 has moved the quad from z = -50 to 190 - 201 = -11, so its corners had to be
    // computed again to cover the same pixels.
    App::getRenderer()->beginFrame();
    s.draw();
    expectQuadrants(136, 68, 272, 204, 2);
    expectPixel(132, 136, 0, 0, 0, 0, "left of it, nearer");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteGl, NearerLayerCoversAFartherOne) {
    Material red, blue;
    red.setColour(ORVA_Float3{1, 0, 0});
    blue.setColour(ORVA_Float3{0, 0, 1});
    Sprite back, front;
    ASSERT_TRUE(back.buildQuad());
    ASSERT_TRUE(front.buildQuad());
    back.setMaterial(&red);
    front.setMaterial(&blue);
    Sprite::setLayer(&back, 10);
    Sprite::setLayer(&front, 20);
    front.setTopLeft(0.2f, 0.2f);
    front.setSize(0.2f, 0.2f);
    App::getRenderer()->beginFrame();
    // With this order, draw order alone would leave the back sprite on top; only depth (layer 20
    // is z = -181, layer 10 is z = -191) can keep the front one visible. It spans about 54 to 109
    // pixels both ways, so (80, 80) is inside it.
    front.draw();  // drawn first, still in front
    back.draw();
    expectPixel(80, 80, 0, 0, 255, 0, "front sprite");
    expectPixel(20, 20, 255, 0, 0, 0, "back sprite around it");
    expectPixel(470, 260, 255, 0, 0, 0, "back sprite spans the view");
}

TEST_F(SpriteGl, ImageSpritesFromPngAndJpegFiles) {
    Image img;
    quadrants(img, 64, 32);
    const std::string png = (dir / "q.png").string(), jpg = (dir / "q.jpg").string();
    ASSERT_TRUE(img.save(png.c_str(), IMAGE_TYPE_PNG));
    ASSERT_TRUE(img.save(jpg.c_str(), IMAGE_TYPE_JPEG));
    struct Case {
        const std::string* path;
        bool png;
        // JPEG is lossy, so its colours get a wider margin than the PNG's.
        int tolerance;
    } cases[] = {{&png, true, 2}, {&jpg, false, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.path);
        // Reset on each pass, because the previous create left the default at 1 and the check
        // below would pass without a new change.
        Texture::setDefaultFilter(0);
        ImageSprite* s = ImageSprite::create(c.path->c_str(), c.png);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Texture::getDefaultFilter(), 1);
        // Kept in a local because the sprite is gone when the name is checked after destroyArray.
        const uint32_t id = s->getTexture()->getId();
        ASSERT_NE(id, 0u);
        EXPECT_EQ(s->getMaterial(), s->getOwnMaterial());
        EXPECT_EQ(s->getOwnMaterial()->getTexture(), s->getTexture());
        EXPECT_EQ(s->getPosition().z, -201.0f);
        GLint minFilter = 0;
        glBindTexture(GL_TEXTURE_2D, id);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        // Linear filtering here shows that create changed the default before the texture was
        // filled, since a texture takes its filter at that moment.
        EXPECT_EQ(minFilter, GL_LINEAR);
        App::getRenderer()->beginFrame();
        animateSprite(s);  // no track: only drawn
        expectQuadrants(0, 0, 480, 272, c.tolerance);
        ImageSprite::destroyArray(s);
        EXPECT_FALSE(glIsTexture(id));
    }
    EXPECT_EQ(ImageSprite::create(png.c_str(), false), nullptr);  // a PNG read as JPEG
    EXPECT_EQ(ImageSprite::create(dir.c_str(), true), nullptr);
    EXPECT_EQ(ImageSprite::create((dir / "missing.png").c_str(), true), nullptr);
}

}  // namespace
