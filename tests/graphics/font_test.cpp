// Fonts without a face: the built-in bitmap font, UTF-8 decoding, glyph
// blending and the colour gradient.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/BitmapFont.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TrueTypeFont.h"

namespace {

using Rgba = std::array<unsigned, 4>;

// Splits a pixel in memory order, so red comes first whatever byte order the machine uses for the
// word.
Rgba bytesOf(unsigned word) {
    unsigned char b[4];
    std::memcpy(b, &word, 4);
    return {b[0], b[1], b[2], b[3]};
}

unsigned wordOf(Rgba c) {
    const unsigned char b[4] = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                static_cast<unsigned char>(c[2]), static_cast<unsigned char>(c[3])};
    unsigned w;
    std::memcpy(&w, b, 4);
    return w;
}

TEST(BitmapFont, GlyphTableHolds64GlyphsInCharsetOrder) {
    ASSERT_EQ(std::strlen(BITMAP_FONT_CHARSET), 64u);
    // Rows as the font's table gives them, highest of five bits leftmost.
    struct Sample {
        char ch;
        unsigned rows[5];
    };
    const Sample samples[] = {
        {'A', {0x0E, 0x11, 0x1F, 0x11, 0x11}},  {'J', {0x1F, 0x04, 0x04, 0x14, 0x1C}},
        {'Z', {0x1F, 0x02, 0x04, 0x08, 0x1F}},  {'0', {0x0E, 0x19, 0x15, 0x13, 0x0E}},
        {'9', {0x0E, 0x11, 0x0E, 0x04, 0x08}},  {',', {0x00, 0x00, 0x00, 0x0C, 0x10}},
        {'\\', {0x10, 0x08, 0x04, 0x02, 0x01}}, {'"', {0x14, 0x14, 0x00, 0x00, 0x00}},
        {'\'', {0x08, 0x08, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x1F}},
        {'%', {0x19, 0x12, 0x04, 0x09, 0x13}},  {'&', {0x0E, 0x10, 0x0D, 0x12, 0x0D}},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.ch);
        const char* at = std::strchr(BITMAP_FONT_CHARSET, s.ch);
        ASSERT_NE(at, nullptr);
        const int glyph = int(at - BITMAP_FONT_CHARSET);
        EXPECT_EQ(BitmapFont::glyphFor(static_cast<unsigned char>(s.ch)), glyph);
        // Cell n lies in row n / 5, column n % 5, and column 0 is bit 4. For 'A', cell 5 is row 1,
        // column 0: 0x11 >> 4 gives 1, a set pixel.
        for (int n = 0; n < 25; ++n)
            EXPECT_EQ(BITMAP_FONT_GLYPHS.glyph[glyph][n], (s.rows[n / 5] >> (4 - n % 5)) & 1u) << "cell " << n;
    }
    EXPECT_EQ(BITMAP_FONT_CHARSET[63], '&');
    for (int g = 0; g < 64; ++g)
        for (int n = 0; n < 25; ++n) ASSERT_LE(BITMAP_FONT_GLYPHS.glyph[g][n], 1);
}

TEST(BitmapFont, FoldsCaseAndAccents) {
    struct Fold {
        unsigned char byte;
        int drawnAs;  // character, or -1 for a blank cell
    };
    // Byte 0 must give -1 as well: a plain strchr over the charset would match the terminator at
    // index 64, one past the last glyph.
    const Fold folds[] = {
        {'a', 'A'},  {'z', 'Z'},  {0xE0, 'A'}, {0xC2, 'A'}, {0xE7, 'C'}, {0xC7, 'C'}, {0xE9, 'E'}, {0xCB, 'E'},
        {0xEE, 'I'}, {0xCF, 'I'}, {0xF1, 'N'}, {0xD1, 'N'}, {0xF6, 'O'}, {0xD4, 'O'}, {0xFC, 'U'}, {0xDB, 'U'},
        {'`', '\''}, {' ', -1},   {'\t', -1},  {0x01, -1},  {0xE1, -1},  {0xFF, -1},  {0, -1},
    };
    for (const Fold& f : folds) {
        const int expected = f.drawnAs < 0 ? -1 : BitmapFont::glyphFor(static_cast<unsigned char>(f.drawnAs));
        EXPECT_EQ(BitmapFont::glyphFor(f.byte), expected) << std::hex << int(f.byte);
    }
    // Every listed character of the accent table draws as its row's character.
    for (const auto& row : BITMAP_FONT_ACCENTS)
        for (int k = 0; k < 11 && row[k]; ++k) EXPECT_EQ(BitmapFont::glyphFor(row[k]), BitmapFont::glyphFor(row[11]));
}

// Expected fallback picture of one glyph cell.
void expectCell(const Image& img, int cx, int cy, int glyph, unsigned colour) {
    // A cell is 6 by 6 pixels: the 5 by 5 glyph, then a blank column on the right and a blank row
    // below.
    for (int dy = 0; dy < 6; ++dy)
        for (int dx = 0; dx < 6; ++dx) {
            // The range tests come before the table access: glyph may be -1, and dx 5 in row 0
            // would otherwise read index 5, the first cell of row 1.
            const bool set = glyph >= 0 && dx < 5 && dy < 5 && BITMAP_FONT_GLYPHS.glyph[glyph][dy * 5 + dx] == 1;
            EXPECT_EQ(img.getPixels()[(cy + dy) * img.getWidth() + cx + dx], set ? colour : 0u)
                << "cell " << cx << "," << cy << " pixel " << dx << "," << dy;
        }
}

TEST(BitmapFont, FallbackDrawsCellsInTheTopColour) {
    TrueTypeFont font;
    Image img;
    font.renderTextImage("AB\nC", &img);
    ASSERT_EQ(img.getWidth(), 12);
    ASSERT_EQ(img.getHeight(), 12);
    const unsigned white = wordOf({255, 255, 255, 255});
    expectCell(img, 0, 0, BitmapFont::glyphFor('A'), white);
    expectCell(img, 6, 0, BitmapFont::glyphFor('B'), white);
    expectCell(img, 0, 6, BitmapFont::glyphFor('C'), white);
    expectCell(img, 6, 6, -1, white);

    font.setColour(0x102030);
    const unsigned colour = wordOf({0x10, 0x20, 0x30, 255});
    // Six bytes make six cells, 36 pixels. Without a face the tab takes one cell like the other
    // bytes, and the space, tab and control byte leave theirs blank.
    font.renderTextImage(std::string("e\xE9 \t\x01`"), &img);
    ASSERT_EQ(img.getWidth(), 36);
    ASSERT_EQ(img.getHeight(), 6);
    expectCell(img, 0, 0, BitmapFont::glyphFor('E'), colour);
    expectCell(img, 6, 0, BitmapFont::glyphFor('E'), colour);
    for (int cx : {12, 18, 24}) expectCell(img, cx, 0, -1, colour);
    expectCell(img, 30, 0, BitmapFont::glyphFor('\''), colour);
}

TEST(BitmapFont, FallbackSizesAndEmptyTexts) {
    TrueTypeFont font;
    Image img;
    // The line feed at the end opens a third, empty line: height 3 * 6, and width 3 * 6 from BCD.
    font.renderTextImage("A\nBCD\n", &img);
    EXPECT_EQ(img.getWidth(), 18);
    EXPECT_EQ(img.getHeight(), 18);
    // Texts without a character to draw must leave the Image alone, its buffer included, even when
    // line feeds alone would give it height.
    unsigned* before = img.getPixels();
    for (const char* text : {"", "\n", "\n\n\n"}) {
        font.renderTextImage(text, &img);
        EXPECT_EQ(img.getPixels(), before);
        EXPECT_EQ(img.getWidth(), 18);
    }
    font.renderTextImage(nullptr, &img);
    font.renderTextImage("A", nullptr);
    EXPECT_EQ(img.getWidth(), 18);
}

TEST(TrueTypeFont, DecodesUtf8) {
    struct Case {
        const char* text;
        unsigned start;
        unsigned code;
        // The index of the character's last byte, not of the next one, so a loop over the text
        // still has to add one.
        unsigned end;
    };
    // Each continuation byte adds six bits: E2 82 AC is 0x2000 + 0x80 + 0x2C = 0x20AC. A stray
    // continuation byte, 0xFE and 0xFF give 0 and leave the index. A cut-off sequence moves it as
    // if complete, so "\xE2" ends at 2 although the text is one byte long; a caller must compare
    // the index with the length, not look for the terminator.
    const Case cases[] = {
        {"\xC3\xA9", 0, 0xE9, 1},
        {"\xF0\x9F\x98\x80", 0, 0x1F600, 3},
        {"\x80", 0, 0, 0},
        {"\xE2", 0, 0x2000, 2},  // lead at the end: payload << 12, index past it
        {"a\xC3", 1, 0xC0, 2},   // the missing byte contributes nothing
        {"A", 0, 0x41, 0},
        {"x\xE2\x82\xAC!", 1, 0x20AC, 3},
        {"\xFE", 0, 0, 0},
        {"\xFF\x80", 0, 0, 0},
        {"\xF8\x88\x80\x80\x80", 0, 0x200000, 4},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", 0, 0x7FFFFFFF, 5},
        {"ab", 2, 0, 2},  // at the end
        {"ab", 7, 0, 7},  // past it
    };
    for (const Case& c : cases) {
        unsigned index = c.start;
        EXPECT_EQ(TrueTypeFont::decodeUtf8(c.text, &index), c.code) << c.text;
        EXPECT_EQ(index, c.end) << c.text;
    }
    unsigned index = 0;
    EXPECT_EQ(TrueTypeFont::decodeUtf8(nullptr, &index), 0u);
    EXPECT_EQ(index, 0u);
}

TEST(TrueTypeFont, BlendsGlyphCoverage) {
    struct Case {
        unsigned char coverage;
        Rgba before, after;
    };
    // Results round down: 128 over alpha 128 gives 128 + 128 * 127 / 255 = 191.75, stored as 191.
    // Over a fully transparent pixel the old colour counts for nothing, so the 9s vanish and
    // coverage 40 becomes the alpha.
    const Case cases[] = {
        {255, {0, 0, 0, 0}, {255, 255, 255, 255}},         {128, {0, 0, 0, 255}, {127, 127, 127, 255}},
        {128, {255, 255, 255, 128}, {254, 254, 254, 191}}, {0, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {40, {9, 9, 9, 0}, {255, 255, 255, 40}},
    };
    TrueTypeFont font;
    for (const Case& c : cases) {
        unsigned pixel = wordOf(c.before);
        font.blendGlyph(&c.coverage, 1, 1, 0, 0, &pixel, 1, 1, 1);
        EXPECT_EQ(bytesOf(pixel), c.after) << int(c.coverage);
    }
}

TEST(TrueTypeFont, BlendGlyphClipsToTheBuffer) {
    TrueTypeFont font;
    const std::vector<unsigned char> glyph(4 * 4, 255);
    // Overlapping corners, glyphs that just touch an edge from outside, and far positions. At (-2,
    // -2) the four pixels with x and y of 0 or 1 are covered; at (4, 0) none.
    const int places[][2] = {{-2, -2}, {2, 2}, {-4, 0}, {4, 0}, {0, 4}, {-100000, 3}, {3, -100000}};
    for (const auto& p : places) {
        std::vector<unsigned> buffer(4 * 4, 0);
        font.blendGlyph(glyph.data(), 4, 4, p[0], p[1], buffer.data(), 4, 4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= p[0] && x < p[0] + 4 && y >= p[1] && y < p[1] + 4;
                EXPECT_EQ(buffer[y * 4 + x] != 0, inside) << p[0] << "," << p[1] << " at " << x << "," << y;
            }
    }
    // A pitch wider than the glyph skips the padding bytes.
    const unsigned char padded[] = {255, 7, 7, 0, 7, 7};
    std::vector<unsigned> buffer(2, 0);
    // The last argument is the pitch, 3: row 1 starts at byte 3, which is 0. Stepping by the width
    // would read a 7 and colour the second pixel.
    font.blendGlyph(padded, 1, 2, 0, 0, buffer.data(), 1, 2, 3);
    EXPECT_EQ(bytesOf(buffer[0])[3], 255u);
    EXPECT_EQ(buffer[1], 0u);
}

// Colours of a one-column glyph of `rows` full-coverage rows drawn onto
// transparent pixels.
std::vector<Rgba> columnColours(TrueTypeFont& font, int rows) {
    const std::vector<unsigned char> glyph(rows, 255);
    std::vector<unsigned> buffer(rows, 0);
    font.blendGlyph(glyph.data(), 1, rows, 0, 0, buffer.data(), 1, rows, 1);
    std::vector<Rgba> out;
    for (unsigned w : buffer) out.push_back(bytesOf(w));
    return out;
}

TEST(TrueTypeFont, GradientRowsAlignToTheGlyphBottom) {
    TrueTypeFont font;
    font.setColours(0xFF0000, 0x0000FF);
    // At the starting size of 12 the gradient is 15 rows long, so this glyph uses the whole table.
    const std::vector<Rgba> rows = columnColours(font, 15);
    EXPECT_EQ(rows[0], (Rgba{254, 0, 0, 255}));
    EXPECT_EQ(rows[1], (Rgba{239, 0, 15, 255}));
    EXPECT_EQ(rows[2], (Rgba{221, 0, 33, 255}));
    EXPECT_EQ(rows[14], (Rgba{17, 0, 237, 255}));
    for (int i = 1; i < 15; ++i) {
        EXPECT_LT(rows[i][0], rows[i - 1][0]);
        EXPECT_GT(rows[i][2], rows[i - 1][2]);
    }
    // A short glyph takes the bottom of the table; a taller one keeps the
    // last colour below the table's end.
    const std::vector<Rgba> shortRows = columnColours(font, 5);
    // Five rows are aligned with the last five of 15, so row 0 takes colour 10.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shortRows[i], rows[10 + i]);
    const std::vector<Rgba> tallRows = columnColours(font, 20);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(tallRows[i], rows[i]);
    for (int i = 15; i < 20; ++i) EXPECT_EQ(tallRows[i], rows[14]);
}

TEST(TrueTypeFont, OneColourLeavesNoGradient) {
    TrueTypeFont font;
    font.setColours(0x123456, 0x123456);
    for (const Rgba& c : columnColours(font, 15)) EXPECT_EQ(c, (Rgba{0x12, 0x34, 0x56, 255}));
    font.setColours(0xFF0000, 0x0000FF);
    // setColour has to drop the gradient set just before, or the rows would still run from red to
    // blue.
    font.setColour(0x00FF00);
    for (const Rgba& c : columnColours(font, 15)) EXPECT_EQ(c, (Rgba{0, 255, 0, 255}));
}

TEST(TrueTypeFont, WithoutAFaceNothingIsMeasuredOrDrawn) {
    TrueTypeFont font;
    EXPECT_FALSE(font.isLoaded());
    font.setSize(30);
    EXPECT_EQ(font.getSize(), 12);
    // Nonzero at first, so the zeros checked below show that measureText wrote them.
    unsigned width = 7;
    int height = 7;
    font.measureText("Hello", &width, &height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0);
    font.measureText("Hello", nullptr, nullptr);
    std::vector<unsigned> buffer(16, 0);
    int endX = 0, endY = 0;
    // Nothing is drawn, but the end position is still reported, as the start.
    font.drawText(3, 4, "Hello", buffer.data(), 4, 4, &endX, &endY);
    EXPECT_EQ(endX, 3);
    EXPECT_EQ(endY, 4);
    for (unsigned p : buffer) EXPECT_EQ(p, 0u);
    EXPECT_FALSE(font.load());
}

}  // namespace
