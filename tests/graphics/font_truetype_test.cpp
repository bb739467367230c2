// TrueType text with a real face: DejaVu Sans from fonts-dejavu-core.
// Hinting differs between FreeType versions, so glyph output is checked by
// relations, not by exact pixels.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/TrueTypeFont.h"
#include "tests/support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Extent {
    unsigned width = 0;
    int height = 0;
};

Extent measure(TrueTypeFont& font, const char* text) {
    Extent e;
    font.measureText(text, &e.width, &e.height);
    return e;
}

std::array<unsigned, 4> rgba(const Image& img, int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels() + x + y * img.getWidth());
    return {p[0], p[1], p[2], p[3]};
}

int covered(const Image& img) {
    int n = 0;
    // The top byte of the word is the alpha on a little-endian machine, the same byte rgba returns
    // last.
    for (int i = 0; i < img.getWidth() * img.getHeight(); ++i) n += (img.getPixels()[i] >> 24) != 0;
    return n;
}

class FaceTest : public testing::Test {
protected:
    void SetUp() override {
        QUILL_NEED_FIXTURE("DejaVu Sans", FACE, "fonts-dejavu-core");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on an
        // open face.
        ASSERT_TRUE(font.openFile(FACE));
    }
    TrueTypeFont font;
};

TEST_F(FaceTest, OpensAtSize12InWhite) {
    EXPECT_TRUE(font.isLoaded());
    EXPECT_EQ(font.getSize(), 12);
    Image img;
    font.renderTextImage("I", &img);
    ASSERT_GT(covered(img), 0);
    for (int i = 0; i < img.getWidth() * img.getHeight(); ++i) {
        const auto p = rgba(img, i % img.getWidth(), i / img.getWidth());
        // Glyph edges are partly covered, but over transparent pixels coverage goes into the alpha
        // and leaves the colour at full 255. Untouched pixels are skipped.
        if (p[3] != 0) {
            EXPECT_EQ(p[0], 255u);
        }
    }
}

TEST_F(FaceTest, TabsAndLineFeedsMeasureByTheSize) {
    struct Case {
        const char* text;
        unsigned width;
        int height;
    };
    // A tab is twice the size wide, 2 * 12 = 24, and adds no height; a line feed adds size * 5 /
    // 4, so 15 here and 25 at size 20.
    const Case cases[] = {{"\t", 24, 0}, {"\t\t", 48, 0}, {"\n", 0, 15}, {"\n\n", 0, 30}, {"", 0, 0}};
    for (const Case& c : cases) {
        const Extent e = measure(font, c.text);
        EXPECT_EQ(e.width, c.width) << testing::PrintToString(c.text);
        EXPECT_EQ(e.height, c.height) << testing::PrintToString(c.text);
    }
    font.setSize(20);
    EXPECT_EQ(measure(font, "\t").width, 40u);
    EXPECT_EQ(measure(font, "\n").height, 25);
    Extent none = measure(font, nullptr);
    EXPECT_EQ(none.width, 0u);
}

TEST_F(FaceTest, MeasuresFollowTheGlyphs) {
    const Extent wide = measure(font, "WWW");
    const Extent narrow = measure(font, "iii");
    EXPECT_GT(wide.width, narrow.width);
    EXPECT_GT(wide.height, 6);
    EXPECT_LE(wide.height, 16);
    const Extent one = measure(font, "A");
    const Extent two = measure(font, "A\nA");
    // The height is the line step of 15 plus the height of the last line, and the width is that of
    // the widest line, not a sum.
    EXPECT_EQ(two.height, one.height + 15);
    EXPECT_EQ(two.width, one.width);
    EXPECT_EQ(measure(font, "\tA").width, measure(font, "A").width + 24);
    font.setSize(24);
    const Extent big = measure(font, "WWW");
    // Doubling the size should about double the width; the bounds of 1.5 and 2.5 leave room for
    // hinting.
    EXPECT_GT(big.width, wide.width * 3 / 2);
    EXPECT_LT(big.width, wide.width * 5 / 2);
}

TEST_F(FaceTest, RenderTextImageMakesTheMeasuredSize) {
    for (const char* text : {"Hello, World", "jq\ty", "A\nBC\n", "gjpqy"}) {
        SCOPED_TRACE(text);
        const Extent e = measure(font, text);
        Image img;
        font.renderTextImage(std::string(text), &img);
        EXPECT_EQ(img.getWidth(), int(e.width));
        EXPECT_EQ(img.getHeight(), e.height);
        EXPECT_GT(covered(img), 10);
    }
    Image img;
    ASSERT_TRUE(img.create(3, 3));
    unsigned* old = img.getPixels();
    font.renderTextImage("\t", &img);  // no height: the Image stays as it was
    EXPECT_EQ(img.getPixels(), old);
}

TEST_F(FaceTest, GlyphsPastTheBufferAreClipped) {
    std::vector<unsigned> buffer(8 * 8, 0);
    const int starts[][2] = {{-6, -6}, {5, 5}, {-20, 0}, {0, -20}, {7, -3}, {-100000, -100000}};
    // These pictures are not compared. The starts put glyphs across the edges and far outside, and
    // no write may land beyond the 64 pixels.
    for (const auto& s : starts) font.drawText(s[0], s[1], "Wg\nj@", buffer.data(), 8, 8);
    int endX = 0, endY = 0;
    std::vector<unsigned> clean(8 * 8, 0);
    font.drawText(8, 0, "A", clean.data(), 8, 8, &endX, &endY);
    for (unsigned p : clean) EXPECT_EQ(p, 0u);  // left edge at the right edge: nothing drawn
    EXPECT_GT(endX, 8);                         // but the pen moved on
    EXPECT_EQ(endY, 0);
    font.drawText(0, 8, "A", clean.data(), 8, 8, &endX, &endY);
    for (unsigned p : clean) EXPECT_EQ(p, 0u);
    font.drawText(2, 3, "A\nB", clean.data(), 8, 8, &endX, &endY);
    EXPECT_EQ(endY, 3 + 15);
    EXPECT_GT(endX, 2);
}

TEST_F(FaceTest, GradientRunsFromTopToBottom) {
    font.setSize(40);
    font.setColours(0xFF0000, 0x0000FF);
    Image img;
    font.renderTextImage("I", &img);
    // The scan runs row by row, so the first full pixel fixes top and column, and the last one
    // leaves bottom at the lowest row. The lower colour is read in the same column, which works
    // because an "I" in this face is a straight stem.
    int top = -1, bottom = -1, column = -1;
    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (rgba(img, x, y)[3] == 255) {
                if (top < 0) {
                    top = y;
                    column = x;
                }
                bottom = y;
            }
    ASSERT_GE(top, 0);
    ASSERT_GT(bottom - top, 20);
    const auto high = rgba(img, column, top);
    const auto low = rgba(img, column, bottom);
    EXPECT_GT(int(high[0]), int(low[0]) + 60);  // redder at the top
    EXPECT_LT(int(high[2]) + 60, int(low[2]));  // bluer at the bottom
    EXPECT_EQ(high[1], 0u);
}

TEST_F(FaceTest, TinyNegativeAndHugeSizesGiveNoBrokenGradient) {
    font.setColours(0xFF0000, 0x0000FF);
    const unsigned char full = 255;
    int expected = 12;
    // The order matters: 0 and -8 must keep the 3 set before them, and INT_MIN must keep INT_MAX.
    for (int size : {3, 0, -8, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(size);
        font.setSize(size);
        if (size >= 1) expected = size;  // below 1 the size stays as it was
        EXPECT_EQ(font.getSize(), expected);
        unsigned pixel = 0;
        // Blending one pixel makes the font look up its gradient at the new size. At INT_MAX, size
        // * 5 / 4 rows do not fit an int, and the pixel must still come out opaque.
        font.blendGlyph(&full, 1, 1, 0, 0, &pixel, 1, 1, 1);
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&pixel);
        EXPECT_EQ(p[3], 255);
        Extent e = measure(font, "A\tB\n");  // pen arithmetic must not overflow
        (void)e;
        std::vector<unsigned> buffer(16, 0);
        font.drawText(0, 0, "A\tB\nC", buffer.data(), 4, 4);
    }
    font.setSize(3);  // three rows of gradient: the one-row glyph takes the last
    unsigned pixel = 0;
    font.blendGlyph(&full, 1, 1, 0, 0, &pixel, 1, 1, 1);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&pixel);
    EXPECT_LT(p[0], p[2]);
}

TEST_F(FaceTest, SizesBelowOneLeaveTheSizeAndTheTextPicture) {
    font.setSize(20);
    Image before;
    font.renderTextImage("Hi there", &before);
    ASSERT_NE(before.getPixels(), nullptr);
    for (int size : {0, -1, -5, INT_MIN}) {
        SCOPED_TRACE(size);
        font.setSize(size);
        EXPECT_EQ(font.getSize(), 20);
        Image after;
        font.renderTextImage("Hi there", &after);
        // Equal dimensions are required before memcmp, whose length is taken from the first
        // picture. An exact comparison holds here because both pictures come from the same library
        // and face in one run.
        ASSERT_EQ(after.getWidth(), before.getWidth());
        ASSERT_EQ(after.getHeight(), before.getHeight());
        EXPECT_EQ(
            std::memcmp(after.getPixels(), before.getPixels(), size_t(before.getWidth()) * before.getHeight() * 4), 0);
    }
}

TEST_F(FaceTest, Utf8DecodingDrawsTheSameGlyphsAsSingleBytes) {
    Image latin, decoded;
    // Without UTF-8 the byte 0xE9 is the character number itself; decoded, C3 A9 gives the same
    // number, so both texts have four equal glyphs.
    font.renderTextImage("caf\xE9", &latin);  // one byte per character
    font.setUtf8(true);
    font.renderTextImage("caf\xC3\xA9", &decoded);
    ASSERT_EQ(decoded.getWidth(), latin.getWidth());
    ASSERT_EQ(decoded.getHeight(), latin.getHeight());
    EXPECT_EQ(std::memcmp(decoded.getPixels(), latin.getPixels(), size_t(latin.getWidth()) * latin.getHeight() * 4), 0);
    // A lead byte at the very end must not read past the text.
    Extent e = measure(font, "ab\xF0");
    EXPECT_GT(e.width, measure(font, "ab").width);  // drawn as the missing-glyph box
}

TEST_F(FaceTest, OpenResetsColoursAndLoadKeepsThem) {
    font.setColour(0xFF0000);
    font.setSize(30);
    font.setUtf8(true);
    ASSERT_TRUE(font.openFile(FACE));
    EXPECT_EQ(font.getSize(), 12);
    Image img;
    font.renderTextImage("I", &img);
    // The middle of the picture falls on the stem of the "I", where green is 255 for white and 0
    // for red.
    EXPECT_EQ(rgba(img, img.getWidth() / 2, img.getHeight() / 2)[1], 255u);   // white again, not red
    EXPECT_GT(measure(font, "\xC3\xA9").width, measure(font, "\xE9").width);  // two characters again, not UTF-8

    font.setColours(0x00FF00, 0x00FF00);
    font.setSize(20);
    // Unlike openFile, load keeps the colours, but the size goes back to 12 in both.
    ASSERT_TRUE(font.load());  // the open face is replaced
    EXPECT_EQ(font.getSize(), 12);
    font.renderTextImage("I", &img);
    const auto p = rgba(img, img.getWidth() / 2, img.getHeight() / 2);
    EXPECT_EQ(p[0], 0u);
    EXPECT_EQ(p[1], 255u);
}

TEST_F(FaceTest, OpensFromMemoryLikeFromTheFile) {
    std::ifstream in(FACE, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    TrueTypeFont fromMemory;
    // bytes is declared before fromMemory, so it is destroyed after it and the font data outlives
    // the font.
    ASSERT_TRUE(fromMemory.open(bytes, true));
    const Extent a = measure(font, "Quillomir");
    const Extent b = measure(fromMemory, "Quillomir");
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

class FontFiles : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "quill-font-XXXXXX").string();
        // mkdtemp writes the final name over the X's in tmpl itself, so dir can be set only
        // afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string p = (dir / name).string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    fs::path dir;
};

TEST_F(FontFiles, BadFontsFailAndLeaveTheFontReleased) {
    std::string face;
    // Without the installed face the bad paths are still tried; just the checks that need a good
    // font are left out.
    if (fs::exists(FACE)) {
        std::ifstream in(FACE, std::ios::binary);
        face.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string huge = face;
    // The limit is exclusive: exactly MAX_FONT_BYTES is refused although the font inside is good,
    // and one byte less is accepted further down.
    huge.resize(TrueTypeFont::MAX_FONT_BYTES, '\0');  // a real face, padded to the limit
    // /dev/zero has no end, so a reader that waits for the end of the file would not return; it
    // must stop at its limit.
    const std::string paths[] = {
        (dir / "missing.ttf").string(), dir.string(), write("empty.ttf", ""), write("junk.ttf", std::string(4000, 'x')),
        write("huge.ttf", huge),        "/dev/zero",
    };
    for (const std::string& p : paths) {
        TrueTypeFont font;
        if (fs::exists(FACE)) {
            // With a face already open, the failed openFile must also release it and put the size
            // back to 12, leaving load() nothing to reopen.
            ASSERT_TRUE(font.openFile(FACE));
        }
        font.setSize(30);
        EXPECT_FALSE(font.openFile(p.c_str())) << p;
        EXPECT_FALSE(font.isLoaded());
        EXPECT_EQ(font.getSize(), 12);
        EXPECT_FALSE(font.load());
    }
    TrueTypeFont font;
    EXPECT_FALSE(font.openFile(nullptr));
    EXPECT_FALSE(font.open(huge, true));
    std::string empty;
    EXPECT_FALSE(font.open(empty, true));
    if (!face.empty()) {
        huge.resize(TrueTypeFont::MAX_FONT_BYTES - 1);
        EXPECT_TRUE(font.open(huge, true));  // just below the limit
        EXPECT_TRUE(font.isLoaded());
    }
}

}  // namespace
