/*
 * Checks the CPU-side pixel buffer of Image: sizing it, filling it, giving it up and blitting one
 * picture onto another. The tests reach pixels through at() and put(), which view the buffer as
 * bytes in R, G, B, A order and index it unchecked, so create() has to succeed first. makeSource()
 * paints pixels that carry their own coordinates, which lets the clipping test tell which source
 * pixel landed where.
 */
#include "engine/graphics/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace {

using Rgba = std::array<unsigned, 4>;

// The offset is added while the pointer still counts whole pixels; only the result is viewed as
// bytes. Rows follow each other without padding, so in a 3-wide image (1, 2) is pixel 7.
Rgba at(const Image& img, int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels() + x + y * img.getWidth());
    return {p[0], p[1], p[2], p[3]};
}

void put(Image& img, int x, int y, Rgba c) {
    unsigned char* p = reinterpret_cast<unsigned char*>(img.getPixels() + x + y * img.getWidth());
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(c[k]);
}

TEST(Image, CreateRefusesBadSizesAndKeepsTheOldBuffer) {
    Image img;
    ASSERT_TRUE(img.create(3, 2));
    unsigned* old = img.getPixels();
    // Two negative sides give a positive product, so checking the product is not enough. 65536 x
    // 65536 is 2^32 pixels; 32768 x 32768 is only 2^30 pixels, but 2^32 bytes at four bytes each.
    const int bad[][2] = {{0, 5}, {5, 0}, {-1, 5}, {-2, -3}, {65536, 65536}, {INT_MAX, 2}, {32768, 32768}};
    for (const auto& s : bad) {
        EXPECT_FALSE(img.create(s[0], s[1])) << s[0] << "x" << s[1];
        EXPECT_EQ(img.getPixels(), old);
        EXPECT_EQ(img.getWidth(), 3);
        EXPECT_EQ(img.getHeight(), 2);
    }
}

TEST(Image, NewBufferIsZeroAndReplacesTheOldOne) {
    Image img;
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getWidth(), 0);
    ASSERT_TRUE(img.create(2, 2));
    // Non-zero content first, so that leftovers of the old buffer would show.
    img.fill(0xFFFFFFFF);
    ASSERT_TRUE(img.create(7, 5));
    EXPECT_EQ(img.getWidth(), 7);
    EXPECT_EQ(img.getHeight(), 5);
    for (int i = 0; i < 35; ++i) EXPECT_EQ(img.getPixels()[i], 0u);
}

TEST(Image, FillStoresBytesInRgbaOrder) {
    Image img;
    ASSERT_TRUE(img.create(3, 3));
    img.fill(0xFF112233);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(img, x, y), (Rgba{0x11, 0x22, 0x33, 0xFF}));
    // The argument reads as alpha, red, green, blue from the top byte down. Red and blue trade
    // places so that red lies in the lowest byte, which a little-endian machine stores first.
    EXPECT_EQ(Image::pixelWord(0x80AABBCC), 0x80CCBBAAu);
    Image empty;
    empty.fill(0xFFFFFFFF);  // nothing to fill, nothing happens
    EXPECT_EQ(empty.getPixels(), nullptr);
}

TEST(Image, FreeAndDetachEmptyTheImage) {
    Image img;
    ASSERT_TRUE(img.create(3, 2));
    img.fill(0x01020304);
    unsigned* buffer = img.detach();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getWidth(), 0);
    EXPECT_EQ(img.getHeight(), 0);
    EXPECT_EQ(buffer[5], Image::pixelWord(0x01020304));
    delete[] buffer;  // the caller owns it; the Image's destructor frees nothing

    ASSERT_TRUE(img.create(4, 4));
    img.free();
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getWidth(), 0);
    EXPECT_EQ(img.getHeight(), 0);
}

// Every source pixel is opaque and distinct: (x, y, 7, 255).
void makeSource(Image& src, int w, int h) {
    // A failed ASSERT_TRUE returns from this helper only; the calling test goes on.
    ASSERT_TRUE(src.create(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) put(src, x, y, {unsigned(x), unsigned(y), 7, 255});
}

TEST(Image, BlitClipsAtEveryEdge) {
    struct Case {
        int x, y;
        int firstX, firstY;  // destination rectangle that changes
        int endX, endY;
    };
    // 4x4 source onto an 8x8 destination.
    const Case cases[] = {
        {-2, -3, 0, 0, 2, 1},     {6, 5, 6, 5, 8, 8},  {2, 2, 2, 2, 6, 6},
        {-3, 6, 0, 6, 1, 8},      {8, 0, 0, 0, 0, 0},  {0, 8, 0, 0, 0, 0},
        {-4, 0, 0, 0, 0, 0},      {0, -4, 0, 0, 0, 0}, {INT_MIN, INT_MIN, 0, 0, 0, 0},
        {INT_MAX, 0, 0, 0, 0, 0},
    };
    Image src;
    makeSource(src, 4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        Image dst;
        ASSERT_TRUE(dst.create(8, 8));
        EXPECT_TRUE(dst.blit(c.x, c.y, &src));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // At (-2, -3) only columns 2 and 3 of source row 3 remain, so destination (0, 0)
                // must show source (2, 3). Rows with an empty rectangle miss the destination, yet
                // blit still returns true.
                const bool inside = x >= c.firstX && x < c.endX && y >= c.firstY && y < c.endY;
                if (inside)
                    EXPECT_EQ(at(dst, x, y), (Rgba{unsigned(x - c.x), unsigned(y - c.y), 7, 255})) << x << "," << y;
                else EXPECT_EQ(at(dst, x, y), (Rgba{0, 0, 0, 0})) << x << "," << y;
            }
    }
}

TEST(Image, BlitRefusesMissingOrEmptyPictures) {
    Image dst, src, empty;
    ASSERT_TRUE(dst.create(4, 4));
    makeSource(src, 2, 2);
    EXPECT_FALSE(dst.blit(0, 0, nullptr));
    EXPECT_FALSE(dst.blit(0, 0, &empty));
    EXPECT_FALSE(empty.blit(0, 0, &src));
}

TEST(Image, BlitBlendsBySourceAlpha) {
    struct Case {
        Rgba src, dst, expected;
    };
    // The blended colours equal (src * a + dst * (255 - a)) / 256 rounded down: the last red is
    // (100 * 64 + 20 * 191) / 256 = 39. Dividing by 256 makes white over white 254, and would turn
    // an opaque 9 into 8, so the opaque case must be an exact copy.
    const Case cases[] = {
        {{9, 8, 7, 0}, {1, 2, 3, 200}, {1, 2, 3, 200}},    // transparent source: unchanged
        {{9, 8, 7, 255}, {1, 2, 3, 100}, {9, 8, 7, 255}},  // opaque source: replaced
        {{9, 8, 7, 128}, {1, 2, 3, 0}, {9, 8, 7, 128}},    // onto transparent: copied as it is
        {{255, 0, 0, 128}, {0, 0, 255, 255}, {127, 0, 126, 255}},
        {{255, 255, 255, 128}, {255, 255, 255, 255}, {254, 254, 254, 255}},
        {{100, 50, 25, 64}, {20, 40, 80, 128}, {39, 42, 65, 161}},
    };
    for (const Case& c : cases) {
        Image src, dst;
        ASSERT_TRUE(src.create(1, 1));
        ASSERT_TRUE(dst.create(1, 1));
        put(src, 0, 0, c.src);
        put(dst, 0, 0, c.dst);
        EXPECT_TRUE(dst.blit(0, 0, &src));
        EXPECT_EQ(at(dst, 0, 0), c.expected);
        EXPECT_GE(at(dst, 0, 0)[3], c.dst[3]);
    }
}

}  // namespace
