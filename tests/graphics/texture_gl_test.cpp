// Texture uploads under the real GL context: row flip, 16-bit packing,
// filters and mipmaps read back from GL, upload once, no GL call without a
// current context; and the upload going to whichever renderer is current.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/NullRenderer.h"
#include "engine/graphics/Texture.h"
#include "engine/os/Window.h"
#include "engine/platform/App.h"
#include "engine/platform/GLRenderer.h"
#include "tests/support/GlTestWindow.h"

namespace {

class TextureGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        quilltest::GlTest::SetUp();
        Texture::setDefaultFilter(0);
    }
    void TearDown() override { Texture::setDefaultFilter(0); }

    // Level 0 (or `level`) of the bound texture as RGBA bytes, rows as GL
    // holds them (t = 0 first).
    static std::vector<uint8_t> readBack(const Texture& t, int level = 0) {
        glBindTexture(GL_TEXTURE_2D, t.getId());
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (!px.empty()) glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static GLint param(const Texture& t, GLenum name) {
        glBindTexture(GL_TEXTURE_2D, t.getId());
        GLint v = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
        return v;
    }
    // w x h pixels whose row r is filled with the byte (r + 1) * 0x11 (alpha
    // included), a value that four bits a channel keep exactly.
    static uint8_t* rows(uint32_t w, uint32_t h) {
        uint8_t* p = new uint8_t[size_t(w) * h * 4];
        for (uint32_t r = 0; r < h; ++r) std::memset(p + size_t(r) * w * 4, int((r + 1) * 0x11), size_t(w) * 4);
        return p;
    }
};

TEST_F(TextureGl, UploadFlipsRowsSoTheTopRowIsAtTopOfTheTexture) {
    struct Case {
        uint32_t h;
        std::vector<uint8_t> glRows;  // row bytes from t = 0 up
    } cases[] = {{1, {1}}, {2, {2, 1}}, {3, {3, 2, 1}}, {8, {8, 7, 6, 5, 4, 3, 2, 1}}};
    for (const Case& c : cases) {
        Texture t;
        t.setPixels(rows(8, c.h), 8, c.h);
        t.upload();
        ASSERT_NE(t.getId(), 0u);
        EXPECT_EQ(t.getPixels(), nullptr);
        EXPECT_EQ(t.isUploaded(), 1);
        const std::vector<uint8_t> px = readBack(t);
        ASSERT_EQ(px.size(), size_t(8) * c.h * 4);
        for (uint32_t r = 0; r < c.h; ++r)
            EXPECT_EQ(px[size_t(r) * 32], c.glRows[r] * 0x11) << "h " << c.h << " row " << r;
    }
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    EXPECT_EQ(align, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureGl, SixteenBitUploadKeepsTheHighNibbles) {
    Texture t;
    uint8_t* px = new uint8_t[8 * 8 * 4];
    for (int i = 0; i < 64; ++i) {
        px[i * 4 + 0] = 0x12;
        px[i * 4 + 1] = 0x34;
        px[i * 4 + 2] = 0x56;
        px[i * 4 + 3] = 0x78;
    }
    t.setPixels(px, 8, 8);
    t.upload(true);
    EXPECT_EQ(t.is16Bit(), 1);
    const std::vector<uint8_t> back = readBack(t);
    ASSERT_FALSE(back.empty());
    // Four bits a channel come back as the nibble repeated.
    EXPECT_EQ(back[0], 0x11);
    EXPECT_EQ(back[1], 0x33);
    EXPECT_EQ(back[2], 0x55);
    EXPECT_EQ(back[3], 0x77);
    // Read as 16-bit words, the pixel is the little-endian pair 0x57, 0x13.
    uint8_t packed[8 * 8 * 2] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, packed);
    EXPECT_EQ(packed[0], 0x57);
    EXPECT_EQ(packed[1], 0x13);

    Texture full;
    full.setPixels(new uint8_t[8 * 8 * 4](), 8, 8);
    full.upload(false);
    EXPECT_EQ(full.is16Bit(), 0);
}

TEST_F(TextureGl, FiltersReachGlAndMipmapsBuildEveryLevel) {
    struct Case {
        TextureFilter filter;
        GLint mag, min;
        bool mipmaps;
    } cases[] = {{0, GL_NEAREST, GL_NEAREST, false},
                 {1, GL_LINEAR, GL_LINEAR, false},
                 {2, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, true},
                 {7, GL_LINEAR, GL_LINEAR, false},
                 {-1, GL_LINEAR, GL_LINEAR, false}};
    for (const Case& c : cases) {
        for (bool use16 : {false, true}) {
            Texture t;
            t.setPixels(rows(16, 8), 16, 8);
            t.setFilter(c.filter);
            t.upload(use16);
            EXPECT_EQ(param(t, GL_TEXTURE_MAG_FILTER), c.mag) << c.filter;
            EXPECT_EQ(param(t, GL_TEXTURE_MIN_FILTER), c.min) << c.filter;
            GLint w1 = 0, wLast = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &wLast);
            EXPECT_EQ(w1, c.mipmaps ? 8 : 0) << c.filter;
            EXPECT_EQ(wLast, c.mipmaps ? 1 : 0) << c.filter;
            if (c.mipmaps) {
                // The 1 x 1 level is the picture's average (0x11 to 0x88).
                const std::vector<uint8_t> top = readBack(t, 4);
                ASSERT_EQ(top.size(), 4u);
                EXPECT_NEAR(top[0], 4.5 * 0x11, 0x11);
            }
            t.setFilter(c.filter == 0 ? 1 : 0);  // after the upload: ignored
            EXPECT_EQ(t.getFilter(), c.filter);
        }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureGl, FilterComesFromTheDefaultAtTheLastFill) {
    Texture t;  // constructed under default 0
    Texture::setDefaultFilter(1);
    Image img;
    ASSERT_TRUE(img.create(20, 5));
    ASSERT_TRUE(t.fromImage(&img));
    Texture::setDefaultFilter(0);  // too late for t
    Material m;
    m.setTexture(&t);
    EXPECT_EQ(param(t, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(t.getWidth(), 32u);
    EXPECT_EQ(t.getHeight(), 8u);
}

TEST_F(TextureGl, MaterialUploadsOnceAndTheCopyIsDropped) {
    Image img;
    ASSERT_TRUE(img.create(3, 3));
    img.fill(0xFF00FF00u);
    Texture t;
    ASSERT_TRUE(t.fromImage(&img));
    Material m;
    m.setTexture(&t);
    const uint32_t id = t.getId();
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(glIsTexture(id));
    EXPECT_EQ(t.getPixels(), nullptr);
    m.setTexture(&t);
    Material other;
    other.setTexture(&t);
    EXPECT_EQ(t.getId(), id);
    // Width, height and filter stay after the upload.
    EXPECT_EQ(t.getWidth(), 8u);
    EXPECT_EQ(t.getHeight(), 8u);
    // The picture's top-left pixel is at t = 1 (top row of GL's storage),
    // its padding transparent.
    const std::vector<uint8_t> px = readBack(t);
    const size_t topRow = size_t(7) * 8 * 4;
    EXPECT_EQ(px[topRow + 1], 0xFF);  // green
    EXPECT_EQ(px[topRow + 3], 0xFF);
    EXPECT_EQ(px[topRow + 3 * 4 + 3], 0);  // right of the picture
    EXPECT_EQ(px[3], 0);                   // bottom row: padding

    // Refilling deletes the old GL texture; freeing deletes the new one.
    ASSERT_TRUE(img.create(8, 8));
    ASSERT_TRUE(t.fromImage(&img));
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(t.getId(), 0u);
    m.setTexture(&t);
    const uint32_t id2 = t.getId();
    ASSERT_NE(id2, 0u);
    t.free();
    EXPECT_FALSE(glIsTexture(id2));
}

TEST_F(TextureGl, NoGlCallWithoutACurrentContext) {
    // Upload waits for a context; the pixels stay as they were.
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), nullptr));
    Texture t;
    uint8_t* px = rows(8, 2);
    t.setPixels(px, 8, 2);
    t.upload();
    EXPECT_EQ(t.getId(), 0u);
    EXPECT_EQ(t.getPixels(), px);
    EXPECT_EQ(px[0], 0x11);
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), GLRenderer::getContext()));
    t.upload();
    ASSERT_NE(t.getId(), 0u);
    EXPECT_EQ(readBack(t)[0], 0x22);  // flipped once, on the real upload

    // Freed after the context is gone (as at exit): the name is dropped.
    const uint32_t id = t.getId();
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), nullptr));
    t.free();
    EXPECT_EQ(t.getId(), 0u);
    ASSERT_TRUE(os::makeCurrent(App::getHwnd(), GLRenderer::getContext()));
    EXPECT_TRUE(glIsTexture(id));
    GLuint name = id;
    glDeleteTextures(1, &name);
}

// A renderer that makes textures without GL: records what it is handed.
class TextureRecorder : public NullRenderer {
public:
    bool canMakeTextures() override { return true; }
    uint32_t makeTexture(const TextureImage& image) override {
        made.push_back(image);
        firstBytes.push_back(static_cast<const uint8_t*>(image.pixels)[0]);
        return 40 + static_cast<uint32_t>(made.size());
    }
    void deleteTexture(uint32_t name) override { deleted.push_back(name); }
    std::vector<TextureImage> made;
    std::vector<uint8_t> firstBytes;
    std::vector<uint32_t> deleted;
};

TEST_F(TextureGl, UploadAndDeleteGoThroughTheCurrentRenderer) {
    TextureRecorder rec;
    Renderer::setCurrent(&rec);
    {
        Texture t;
        t.setPixels(rows(8, 3), 8, 3);
        t.setFilter(2);
        t.upload(true);
        ASSERT_EQ(rec.made.size(), 1u);
        EXPECT_EQ(t.getId(), 41u);
        EXPECT_EQ(t.getPixels(), nullptr);
        const Renderer::TextureImage& im = rec.made[0];
        EXPECT_EQ(im.width, 8u);
        EXPECT_EQ(im.height, 3u);
        EXPECT_EQ(im.filter, 2);
        EXPECT_TRUE(im.rgba4444);
        // Bottom row first, packed: row 3 is 0x33 in every byte.
        EXPECT_EQ(rec.firstBytes[0], 0x33);
        t.upload(true);  // once only
        EXPECT_EQ(rec.made.size(), 1u);
        EXPECT_TRUE(rec.deleted.empty());
    }
    EXPECT_EQ(rec.deleted, (std::vector<uint32_t>{41}));

    // The null renderer makes nothing: the Texture stays loaded, unflipped.
    Renderer::setCurrent(NullRenderer::instance());
    Texture t;
    uint8_t* px = rows(8, 2);
    t.setPixels(px, 8, 2);
    t.upload();
    EXPECT_EQ(t.getId(), 0u);
    EXPECT_EQ(t.isUploaded(), 0);
    EXPECT_EQ(t.getPixels(), px);
    EXPECT_EQ(px[0], 0x11);
    Renderer::setCurrent(GLRenderer::instance());
    t.upload();
    ASSERT_NE(t.getId(), 0u);
    EXPECT_EQ(readBack(t)[0], 0x22);
}

}  // namespace
