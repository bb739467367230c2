/*
 * Tests how Image reads PNG, JPEG and TGA data and writes PNG and JPEG files. Inputs come from the
 * sample encoders, from hand-made bytes or from Image's own writers, and go in through memory or
 * through a file. Pixels are compared as R, G, B, A bytes: exactly for PNG and TGA, within a
 * tolerance where a JPEG is held against its source. Failure tests often give the Image a small
 * picture first, so that finding it empty afterwards proves that the failed load dropped the old
 * one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "engine/graphics/Image.h"
#include "tests/graphics/picture_folder.h"
#include "tests/graphics/picture_samples.h"

namespace {

using samples::Bytes;
using Rgba = std::array<unsigned, 4>;
namespace fs = std::filesystem;

// getPixels points to whole 32-bit pixels, so the offset counts pixels, not bytes: in a picture 24
// wide, (5, 3) is pixel 5 + 3 * 24 = 77. The image must not be empty and the position must lie
// inside it; neither is checked.
Rgba at(const Image& img, int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels() + x + y * img.getWidth());
    return {p[0], p[1], p[2], p[3]};
}

// A picture with its sides swapped has the same byte count, so this cannot tell 3 x 5 from 5 x 3;
// the width and height need checks of their own.
bool holdsBytes(const Image& img, const Bytes& rgba) {
    return img.getPixels() && rgba.size() == size_t(img.getWidth()) * img.getHeight() * 4 &&
           std::memcmp(img.getPixels(), rgba.data(), rgba.size()) == 0;
}

// The state a failed load is expected to leave: no pixels and both sides zero.
void expectEmpty(const Image& img) {
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getWidth(), 0);
    EXPECT_EQ(img.getHeight(), 0);
}

// data() of an empty vector may be null. Passing a literal instead makes an empty block arrive as
// a real pointer with length 0, which keeps it apart from the null source tested elsewhere.
bool loadBytes(Image& img, const Bytes& data, ImageType type) {
    return img.loadMemory(data.empty() ? "" : reinterpret_cast<const char*>(data.data()), unsigned(data.size()), type);
}

class PictureFiles : public picturetest::PictureFolder {
protected:
    PictureFiles() : PictureFolder("quill-picture") {}
};

// Returns the image it was given. A test gets the expected bytes by calling samples::pattern again
// with the same arguments.
Image& patternImage(Image& img, int w, int h, bool varyAlpha) {
    const Bytes rgba = samples::pattern(w, h, varyAlpha);
    EXPECT_TRUE(img.create(w, h));
    std::memcpy(img.getPixels(), rgba.data(), rgba.size());
    return img;
}

// ---- PNG ---------------------------------------------------------------

TEST_F(PictureFiles, PngRoundTripIsExact) {
    Image img, back;
    patternImage(img, 37, 23, true);
    ASSERT_TRUE(img.save(path("a.png").c_str(), IMAGE_TYPE_PNG));
    ASSERT_TRUE(back.loadFile(path("a.png").c_str(), IMAGE_TYPE_PNG));
    EXPECT_EQ(back.getWidth(), 37);
    EXPECT_EQ(back.getHeight(), 23);
    EXPECT_TRUE(holdsBytes(back, samples::pattern(37, 23, true)));

    Image fromMemory;
    // The same file bytes go through the memory route, which must agree with the file route.
    ASSERT_TRUE(loadBytes(fromMemory, read("a.png"), IMAGE_TYPE_PNG));
    EXPECT_TRUE(holdsBytes(fromMemory, samples::pattern(37, 23, true)));
}

TEST_F(PictureFiles, PngWriterMakesAnRgbaFile) {
    Image img;
    ASSERT_TRUE(img.create(1, 1));
    // The value has alpha in its top byte, then red, green and blue: 0x28 = 40, 0x0A = 10, 0x14 =
    // 20, 0x1E = 30. In memory red comes first, as the last check here shows.
    img.fill(0x280A141E);  // (10, 20, 30, 40)
    ASSERT_TRUE(img.save(path("p.png").c_str(), IMAGE_TYPE_PNG));
    const Bytes file = read("p.png");
    ASSERT_GT(file.size(), 26u);
    // The header chunk's data starts at byte 16, after the 8-byte signature, the length and the
    // type. Width and height fill 16 to 23, so the depth is byte 24, the colour type 25 and the
    // interlace method 28.
    EXPECT_EQ(file[24], 8);                         // bit depth
    EXPECT_EQ(file[25], PNG_COLOR_TYPE_RGB_ALPHA);  // colour type
    EXPECT_EQ(file[28], 0);                         // not interlaced
    Image back;
    ASSERT_TRUE(back.loadFile(path("p.png").c_str(), IMAGE_TYPE_PNG));
    EXPECT_EQ(at(back, 0, 0), (Rgba{10, 20, 30, 40}));
}

struct PngCase {
    const char* name;
    // Whatever a case leaves unset keeps the PngSpec defaults: a 1 x 1 RGBA picture of 8 bits, not
    // interlaced.
    samples::PngSpec spec;
    Bytes expected;  // R, G, B, A per pixel
};

std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    samples::PngSpec s;

    // The reset before each case matters: a palette or transparent colour left from the case
    // before would be written into the next file.
    s = {};
    s.width = 3;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    s.paletteAlpha = {0, 128};  // entry 2 has no alpha: opaque
    // The indices run backwards, so a reader that ignored them and took the palette in order would
    // fail.
    s.rows = {2, 1, 0};
    cases.push_back({"palette with transparency", s, {70, 80, 90, 255, 40, 50, 60, 128, 10, 20, 30, 0}});

    s = {};
    s.width = 2;
    s.bitDepth = 4;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{1, 2, 3}, {4, 5, 6}};
    // Two 4-bit indices share the byte, the left pixel in the high half: 0x10 is index 1, then
    // index 0.
    s.rows = {0x10};
    cases.push_back({"4-bit palette", s, {4, 5, 6, 255, 1, 2, 3, 255}});

    s = {};
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.rows = {1, 2, 3, 4, 5, 6};
    cases.push_back({"rgb", s, {1, 2, 3, 255, 4, 5, 6, 255}});

    s = {};
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.hasTransparentColour = true;
    // Only an exact match turns transparent. The second pixel, (4, 5, 6), keeps its colour and
    // gets alpha 0; the first stays at 255.
    s.transparentColour.red = 4;
    s.transparentColour.green = 5;
    s.transparentColour.blue = 6;
    s.rows = {1, 2, 3, 4, 5, 6};
    cases.push_back({"rgb with a transparent colour", s, {1, 2, 3, 255, 4, 5, 6, 0}});

    s = {};
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    // makePng takes the low byte first, so 0x34, 0x12 is the sample 0x1234, expected to read as
    // 0x12.
    s.rows = {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A};  // 0x1234, 0x5678, 0x9ABC
    cases.push_back({"16-bit rgb keeps the high bytes", s, {0x12, 0x56, 0x9A, 255}});

    s = {};
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.rows = {0x40, 0xFF};
    cases.push_back({"grey", s, {0x40, 0x40, 0x40, 255, 255, 255, 255, 255}});

    s = {};
    s.width = 4;
    s.bitDepth = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    // 0x1B is 00 01 10 11 in binary. Two-bit levels are stretched to the full range in steps of
    // 255 / 3 = 85, which gives 0, 85, 170 and 255.
    s.rows = {0x1B};  // 0, 1, 2, 3
    cases.push_back({"2-bit grey", s, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}});

    s = {};
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // The bytes are pairs of grey and alpha. The second pixel has alpha 0 and must still keep its
    // grey of 0x20.
    s.rows = {0x40, 0x80, 0x20, 0};
    cases.push_back({"grey with alpha", s, {0x40, 0x40, 0x40, 0x80, 0x20, 0x20, 0x20, 0}});

    s = {};
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.bitDepth = 16;
    // The grey sample is 0x40FF. Dropping the low byte gives 0x40, while rounding to the nearest
    // 8-bit level would give 0x41 (16639 / 257 = 64.7), so this case tells the two apart.
    s.rows = {0xFF, 0x40, 0x00, 0x80};
    cases.push_back({"16-bit grey with alpha", s, {0x40, 0x40, 0x40, 0x80}});

    // Adam7 spreads a 9x9 picture over all seven passes.
    s = {};
    s.width = 9;
    s.height = 9;
    s.interlaced = true;
    s.rows = samples::pattern(9, 9, true);
    // 8-bit RGBA rows already have the layout the reader returns, so the same pattern is both
    // input and expected result.
    cases.push_back({"interlaced rgba", s, samples::pattern(9, 9, true)});
    return cases;
}

TEST(PngReader, ReadsEveryColourTypeAsRgba) {
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        const Bytes file = samples::makePng(c.spec);
        // makePng returns nothing on failure. Stopping here keeps an encoder failure from looking
        // like a reader failure.
        ASSERT_FALSE(file.empty());
        Image img;
        ASSERT_TRUE(loadBytes(img, file, IMAGE_TYPE_PNG));
        EXPECT_EQ(img.getWidth(), c.spec.width);
        EXPECT_EQ(img.getHeight(), c.spec.height);
        EXPECT_TRUE(holdsBytes(img, c.expected));
    }
}

// One chunk: length, type, data and checksum.
Bytes pngChunk(const char* type, const Bytes& data) {
    // The first 8 bytes are the length and the type; data and checksum are appended.
    Bytes out(8);
    const uint32_t length = uint32_t(data.size());
    // The length is big-endian and counts the data alone: 5000 bytes are written as 0, 0, 0x13,
    // 0x88.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), data.begin(), data.end());
    // A PNG checksum covers the type and the data but not the length. The inner call's result is
    // the starting value of the outer one, so the two pieces count as one run.
    const uint32_t crc = uint32_t(crc32(crc32(0, out.data() + 4, 4), data.data(), uInt(data.size())));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(crc >> (24 - 8 * i)));
    return out;
}

// Copies by the string's length, so embedded zero bytes survive. The text chunks below need them
// to separate their fields.
Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(PngReader, ChunksBesideThePictureChangeNothing) {
    samples::PngSpec s;
    s.width = 7;
    s.height = 5;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    s.paletteAlpha = {0, 128};
    s.rows.resize(35);
    // The indices cycle through all three entries, so transparent, half transparent and opaque
    // pixels all occur.
    for (size_t i = 0; i < s.rows.size(); ++i) s.rows[i] = static_cast<unsigned char>(i % 3);
    const Bytes plain = samples::makePng(s);
    ASSERT_FALSE(plain.empty());
    Image expected;
    ASSERT_TRUE(loadBytes(expected, plain, IMAGE_TYPE_PNG));

    // Honest chunks, the text one larger than the library's own 8 MB bound
    // for a chunk.
    Bytes bigText = textBytes(std::string("Comment") + '\0');
    // Adds 12 x 1024 x 1024 bytes of text after the keyword and its zero byte, well over that
    // bound.
    bigText.resize(bigText.size() + (12u << 20), 'q');
    const std::string words(100000, 'w');
    // compressBound gives the worst case, so compress cannot run out of room. It then stores the
    // real size in packedSize, and the buffer is cut to that.
    Bytes packed(compressBound(uLong(words.size())));
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(words.data()), uLong(words.size())),
              Z_OK);
    packed.resize(packedSize);
    // The first zero ends the keyword, the second is the compression method byte, where 0 means
    // deflate.
    Bytes zText = textBytes(std::string("Comment") + '\0' + '\0');
    zText.insert(zText.end(), packed.begin(), packed.end());
    Bytes splt = textBytes(std::string("few") + '\0');
    // Sample depth 8, then two entries of six bytes: red, green, blue, alpha and a two-byte
    // frequency. They are (1, 2, 3, 255) used once and (4, 5, 6, 128) used twice.
    splt.insert(splt.end(), {8, 1, 2, 3, 255, 0, 1, 4, 5, 6, 128, 0, 2});
    // PNG wants gAMA before the palette, so it is kept apart from the other chunks. The value is
    // 0xB18F = 45455, a gamma of about 1 / 2.2, and the pixels must come out unchanged in spite of
    // it.
    const Bytes beforePalette = pngChunk("gAMA", {0, 0, 0xB1, 0x8F});
    Bytes beforeData = pngChunk("tEXt", bigText);
    for (const Bytes& c :
         {pngChunk("zTXt", zText),
          pngChunk("iTXt", textBytes(std::string("Title") + '\0' + '\0' + '\0' + "en" + '\0' + '\0' + "nine")),
          pngChunk("sPLT", splt), pngChunk("prVt", Bytes(5000, 7))})
        beforeData.insert(beforeData.end(), c.begin(), c.end());
    const Bytes afterData = pngChunk("tEXt", textBytes(std::string("Author") + '\0' + "me"));

    // After the header (33 bytes), before the first IDAT and before IEND.
    size_t plte = 0, idat = 0;
    // Walks the file chunk by chunk. A chunk takes 12 bytes besides its data (length, type,
    // checksum), so from the header chunk at 8, with 13 bytes of data, the next one is at 8 + 12 +
    // 13 = 33.
    for (size_t i = 8; i + 8 <= plain.size(); i += 12 + (size_t(plain[i]) << 24 | size_t(plain[i + 1]) << 16 |
                                                         size_t(plain[i + 2]) << 8 | size_t(plain[i + 3]))) {
        if (std::memcmp(&plain[i + 4], "PLTE", 4) == 0) plte = i;
        // Picture data may be split over several IDAT chunks that must stay next to each other, so
        // only the first is noted and the new chunks go in before it.
        if (!idat && std::memcmp(&plain[i + 4], "IDAT", 4) == 0) idat = i;
    }
    // The splice below cuts at 33, which is right only if the palette directly follows the header.
    ASSERT_EQ(plte, 33u);
    ASSERT_GT(idat, plte);
    Bytes rich(plain.begin(), plain.begin() + 33);
    rich.insert(rich.end(), beforePalette.begin(), beforePalette.end());
    rich.insert(rich.end(), plain.begin() + 33, plain.begin() + long(idat));
    rich.insert(rich.end(), beforeData.begin(), beforeData.end());
    // IEND carries no data and so is exactly the last 12 bytes. Everything up to it is copied
    // first, then the late text chunk, then IEND itself, which has to stay last.
    rich.insert(rich.end(), plain.begin() + long(idat), plain.end() - 12);
    rich.insert(rich.end(), afterData.begin(), afterData.end());
    rich.insert(rich.end(), plain.end() - 12, plain.end());

    Image img;
    ASSERT_TRUE(loadBytes(img, rich, IMAGE_TYPE_PNG)) << imageErrorText(img.getLoadError());
    // The sizes must hold before the comparison below, which reads 7 * 5 * 4 = 140 bytes from both
    // images.
    ASSERT_EQ(img.getWidth(), 7);
    ASSERT_EQ(img.getHeight(), 5);
    EXPECT_EQ(std::memcmp(img.getPixels(), expected.getPixels(), 7 * 5 * 4), 0);
}

TEST(PngReader, BadBlocksFail) {
    samples::PngSpec s;
    s.width = 16;
    s.height = 16;
    s.rows = samples::pattern(16, 16, true);
    const Bytes good = samples::makePng(s);
    Bytes badSignature = good;
    // Byte 1 is the P of the signature.
    badSignature[1] = 'X';
    Bytes badCrc = good;
    badCrc[29] ^= 0xFF;  // inside the header chunk's checksum
    // Besides the two damaged copies: half a file, fewer bytes than the 8-byte signature, and a
    // file that lacks only IEND. The last still has all its pixel data and must fail all the same.
    const Bytes cases[] = {Bytes(good.begin(), good.begin() + good.size() / 2), Bytes(good.begin(), good.begin() + 7),
                           Bytes(good.begin(), good.end() - 12), badSignature, badCrc};
    for (const Bytes& data : cases) {
        Image img;
        ASSERT_TRUE(img.create(2, 2));
        EXPECT_FALSE(loadBytes(img, data, IMAGE_TYPE_PNG)) << data.size() << " bytes";
        expectEmpty(img);
    }
}

// Unlike a bad picture, a null source or a zero length is refused before the old picture is
// touched.
TEST(PngReader, NullSourceOrEmptyBlockLeavesTheImageAsItWas) {
    Image img;
    ASSERT_TRUE(img.create(2, 3));
    // The pointer itself is compared later, so even swapping the pixels for an equal copy would be
    // noticed.
    unsigned* old = img.getPixels();
    EXPECT_FALSE(img.loadPngMemory(nullptr, 10));
    EXPECT_FALSE(img.loadPngMemory("\x89PNG", 0));
    EXPECT_FALSE(img.loadPngFile(nullptr));
    EXPECT_EQ(img.getPixels(), old);
    EXPECT_EQ(img.getWidth(), 2);
}

// ---- JPEG --------------------------------------------------------------

int maxDifference(const Image& img, const Bytes& rgb, int components) {
    int worst = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels());
    for (size_t i = 0; i < size_t(img.getWidth()) * img.getHeight(); ++i)
        for (int k = 0; k < 3; ++k) {
            // A grey source has one sample per pixel, and all three channels of the image are
            // measured against it. An RGB source is compared channel by channel.
            const int expected = rgb[i * components + (components == 1 ? 0 : k)];
            worst = std::max(worst, std::abs(int(p[i * 4 + k]) - expected));
        }
    return worst;
}

bool allOpaque(const Image& img) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels());
    for (size_t i = 0; i < size_t(img.getWidth()) * img.getHeight(); ++i)
        if (p[i * 4 + 3] != 255) return false;
    return true;
}

// Drops every fourth byte. The input length must be a multiple of 4, as it is for the patterns
// passed in.
Bytes rgbOf(const Bytes& rgba) {
    Bytes out;
    for (size_t i = 0; i < rgba.size(); i += 4) out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return out;
}

TEST_F(PictureFiles, JpegRoundTripIsClose) {
    Image img, back;
    patternImage(img, 40, 30, true);
    ASSERT_TRUE(img.save(path("a.jpg").c_str(), IMAGE_TYPE_JPEG));
    ASSERT_TRUE(back.loadFile(path("a.jpg").c_str(), IMAGE_TYPE_JPEG));
    ASSERT_EQ(back.getWidth(), 40);
    ASSERT_EQ(back.getHeight(), 30);
    // JPEG loses detail, so up to 6 levels of error are allowed in a channel. The pattern's
    // varying alpha is left out of the comparison.
    EXPECT_LE(maxDifference(back, rgbOf(samples::pattern(40, 30, true)), 3), 6);
    EXPECT_TRUE(allOpaque(back));  // the alpha is not written
}

TEST_F(PictureFiles, JpegWriterMakesAnRgbFileAtQuality100) {
    Image img;
    ASSERT_TRUE(img.create(1, 1));
    img.fill(0x280A141E);  // (10, 20, 30, 40)
    ASSERT_TRUE(img.save(path("p.jpg").c_str(), IMAGE_TYPE_JPEG));
    const Bytes file = read("p.jpg");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    // Reading the header is enough to fill in the colour space, the progressive flag and the
    // quantiser tables, so nothing is decoded here.
    ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(cinfo.num_components, 3);
    EXPECT_EQ(cinfo.jpeg_color_space, JCS_YCbCr);
    EXPECT_FALSE(cinfo.progressive_mode);
    // Tables 0 and 1 serve brightness and colour. At quality 100 libjpeg scales its base tables
    // down to nothing and then raises each step to the minimum of 1.
    for (int t = 0; t < 2; ++t) {  // quality 100: every quantiser step is 1
        ASSERT_NE(cinfo.quant_tbl_ptrs[t], nullptr);
        for (int k = 0; k < DCTSIZE2; ++k) EXPECT_EQ(cinfo.quant_tbl_ptrs[t]->quantval[k], 1);
    }
    jpeg_destroy_decompress(&cinfo);

    Image back;
    ASSERT_TRUE(back.loadFile(path("p.jpg").c_str(), IMAGE_TYPE_JPEG));
    const Rgba p = at(back, 0, 0);
    // Even with steps of 1 the conversion to YCbCr and back rounds, hence the margin of 2.
    EXPECT_NEAR(p[0], 10, 2);
    EXPECT_NEAR(p[1], 20, 2);
    EXPECT_NEAR(p[2], 30, 2);
    EXPECT_EQ(p[3], 255u);
}

TEST(JpegReader, GreyProgressiveAndColourFilesDecode) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
    };
    const Case cases[] = {
        {"grey", 1, false}, {"colour", 3, false}, {"progressive colour", 3, true}, {"progressive grey", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        samples::JpegSpec s;
        s.width = 24;
        s.height = 17;
        s.components = c.components;
        s.quality = 100;
        s.progressive = c.progressive;
        const Bytes rgba = samples::pattern(24, 17, false);
        s.samples = c.components == 3 ? rgbOf(rgba) : Bytes();
        // The red channel serves as the grey picture, a ramp from left to right.
        if (c.components == 1)
            for (size_t i = 0; i < rgba.size(); i += 4) s.samples.push_back(rgba[i]);
        Image img;
        ASSERT_TRUE(loadBytes(img, samples::makeJpeg(s), IMAGE_TYPE_JPEG));
        ASSERT_EQ(img.getWidth(), 24);
        ASSERT_EQ(img.getHeight(), 17);
        // Brightness is stored at full resolution, so grey may be off by 1 only. Colour is halved
        // both ways by default and needs more room.
        EXPECT_LE(maxDifference(img, s.samples, c.components),
                  c.components == 1 ? 1 : 12);  // colour is chroma-subsampled
        EXPECT_TRUE(allOpaque(img));
        if (c.components == 1) {  // grey g reads as (g, g, g)
            // The source value at x = 5 is 5 * 255 / 23 = 55, so the pixel should be close to (55,
            // 55, 55).
            const Rgba p = at(img, 5, 3);
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
        }
    }
}

TEST(JpegReader, ScansUpToTheLimitDecodeAndMoreAreRefused) {
    samples::JpegSpec s;
    s.width = 24;
    s.height = 17;
    s.components = 1;
    s.quality = 100;
    const Bytes rgba = samples::pattern(24, 17, false);
    for (size_t i = 0; i < rgba.size(); i += 4) s.samples.push_back(rgba[i]);
    // 64 is the shortest script progressiveScans makes, one DC scan and 63 AC scans. 694 is the
    // longest, 1 + 63 * 11. The limit must therefore lie from 64 to 693, or the marker count below
    // will not match.
    for (int count : {64, Image::MAX_JPEG_SCANS, Image::MAX_JPEG_SCANS + 1, 694}) {
        SCOPED_TRACE(std::to_string(count) + " scans");
        s.scans = samples::progressiveScans(count);
        const Bytes file = samples::makeJpeg(s);
        int markers = 0;  // start-of-scan markers; data bytes 0xFF are followed by 0
        for (size_t i = 0; i + 1 < file.size(); ++i) markers += file[i] == 0xFF && file[i + 1] == 0xDA;
        // Makes sure the encoder wrote every scan asked for; otherwise the limit would be tested
        // with the wrong number.
        ASSERT_EQ(markers, count);
        Image img;
        ASSERT_TRUE(img.create(2, 2));
        if (count <= Image::MAX_JPEG_SCANS) {
            ASSERT_TRUE(loadBytes(img, file, IMAGE_TYPE_JPEG)) << imageErrorText(img.getLoadError());
            EXPECT_LE(maxDifference(img, s.samples, 1), 1);
        } else {
            EXPECT_FALSE(loadBytes(img, file, IMAGE_TYPE_JPEG));
            // The file is a valid JPEG, so the reason given must be its cost and not that it is no
            // picture.
            EXPECT_EQ(img.getLoadError(), ImageError::TooLarge);
            expectEmpty(img);
        }
    }
}

// Uses the JpegSpec defaults: quality 90, not progressive, colour halved both ways.
samples::Bytes colourJpeg(int w, int h) {
    samples::JpegSpec s;
    s.width = w;
    s.height = h;
    s.samples = rgbOf(samples::pattern(w, h, false));
    return samples::makeJpeg(s);
}

TEST(JpegReader, CutInsideTheScanStillDecodes) {
    const Bytes full = colourJpeg(64, 64);
    const size_t scan = samples::jpegFirstScan(full);
    // jpegFirstScan gives 0 when it finds no marker, and the cut below would then land in the
    // wrong place.
    ASSERT_GT(scan, 0u);
    // Keeps all the headers and about half of what follows the scan marker.
    const Bytes cut(full.begin(), full.begin() + scan + (full.size() - scan) / 2);
    Image img, reference;
    ASSERT_TRUE(loadBytes(reference, full, IMAGE_TYPE_JPEG));
    ASSERT_TRUE(loadBytes(img, cut, IMAGE_TYPE_JPEG));
    ASSERT_EQ(img.getWidth(), 64);
    ASSERT_EQ(img.getHeight(), 64);
    // Only the first 8 rows, 64 * 8 * 4 = 2048 bytes, are compared. Both images are decoded from
    // the same leading data, so they must be equal there without a tolerance; lower rows may
    // differ.
    EXPECT_EQ(std::memcmp(img.getPixels(), reference.getPixels(), 64 * 8 * 4), 0);  // the top rows are there
    EXPECT_TRUE(allOpaque(img));
}

TEST(JpegReader, BadBlocksFailAndLeaveTheImageEmpty) {
    const Bytes full = colourJpeg(16, 16);
    const size_t scan = samples::jpegFirstScan(full);
    samples::JpegSpec cmyk;
    cmyk.width = 4;
    cmyk.height = 4;
    cmyk.components = 4;
    // 4 x 4 pixels of four components each, 64 samples in all. The file is a proper JPEG, refused
    // only for its kind.
    cmyk.samples.assign(4 * 4 * 4, 100);
    const Bytes cases[] = {
        Bytes(full.begin(), full.begin() + scan),  // cut before the first scan
        Bytes(full.begin(), full.begin() + 2),     // just the start marker
        Bytes{1, 2, 3, 4, 5},                      // not a JPEG
        samples::makeJpeg(cmyk),                   // four components are refused
        Bytes(),
    };
    for (const Bytes& data : cases) {
        Image img;
        ASSERT_TRUE(img.create(2, 2));
        EXPECT_FALSE(loadBytes(img, data, IMAGE_TYPE_JPEG)) << data.size() << " bytes";
        expectEmpty(img);
    }
    Image img;
    ASSERT_TRUE(img.create(2, 2));
    // A null source empties the image here, whereas loadPngMemory leaves it as it was.
    EXPECT_FALSE(img.loadJpegMemory(nullptr, 10));
    expectEmpty(img);
}

// ---- TGA ---------------------------------------------------------------

TEST(TgaReader, ReadsEachDepthTopRowFirst) {
    struct Case {
        const char* name;
        int width, height, bits;
        Bytes data, expected;
        int imageType;
    };
    // TGA stores blue first, so 1, 2, 3 becomes 3, 2, 1 with alpha 255 added at 24 bits. In the 1
    // x 2 case the first stored pixel is expected in the top row. The last case has type 1 but no
    // colour map and is read as plain grey.
    const Case cases[] = {
        {"24-bit",
         2,
         2,
         24,
         {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3},
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255},
         2},
        {"24-bit rows", 1, 2, 24, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}, 2},
        {"32-bit keeps alpha", 2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}, 2},
        {"8-bit grey", 3, 1, 8, {0, 0x40, 0xFF}, {0, 0, 0, 255, 0x40, 0x40, 0x40, 255, 255, 255, 255, 255}, 3},
        {"type byte otherwise unread", 2, 1, 8, {7, 9}, {7, 7, 7, 255, 9, 9, 9, 255}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = samples::makeTga(c.width, c.height, c.bits, c.data, c.imageType);
        // The smallest case, 2 x 1 at 8 bits, already has 18 + 2 = 20 bytes, so the padding
        // matters only if a smaller one is added.
        file.resize(std::max<size_t>(file.size(), 20));  // the memory reader wants 20 bytes
        Image img;
        ASSERT_TRUE(loadBytes(img, file, IMAGE_TYPE_TGA));
        EXPECT_EQ(img.getWidth(), c.width);
        EXPECT_EQ(img.getHeight(), c.height);
        EXPECT_TRUE(holdsBytes(img, c.expected));
    }
}

TEST(TgaReader, RefusesWhatItCannotRead) {
    // 2 x 2 pixels need at most 16 bytes, so the cases that use this block are refused for their
    // header and not for missing data.
    const Bytes pixels(64, 1);
    struct Case {
        const char* name;
        Bytes file;
    };
    // The last three are about length. 4 x 4 at 32 bits needs 64 bytes and gets 63. 18 + 1 bytes
    // is a whole 1 x 1 picture but under the 20 the memory reader wants. 65535 x 65535 x 4 is
    // 17,179,344,900 bytes, more than 32 bits can hold, so a size computed in 32 bits would wrap.
    Case cases[] = {
        {"colour-mapped", samples::makeTga(2, 2, 24, pixels, 1, 1)},
        {"16 bits", samples::makeTga(2, 2, 16, pixels)},
        {"zero width", samples::makeTga(0, 2, 24, pixels)},
        {"zero height", samples::makeTga(2, 0, 24, pixels)},
        {"run-length colour", samples::makeTga(2, 2, 24, pixels, 10)},
        {"run-length mapped", samples::makeTga(2, 2, 8, pixels, 9)},
        {"run-length grey", samples::makeTga(2, 2, 8, pixels, 11)},
        {"too short a block", samples::makeTga(4, 4, 32, Bytes(63, 1))},
        {"19 bytes", samples::makeTga(1, 1, 8, Bytes(1, 1))},
        {"huge size claim", samples::makeTga(65535, 65535, 32, Bytes(2, 1))},
    };
    for (const Case& c : cases) {
        Image img;
        ASSERT_TRUE(img.create(2, 2));
        EXPECT_FALSE(loadBytes(img, c.file, IMAGE_TYPE_TGA)) << c.name;
        expectEmpty(img);
    }
}

TEST_F(PictureFiles, TgaFromAFile) {
    Image img;
    // From a file the header needs no padding: 18 + 1 bytes is a whole 1x1 picture.
    ASSERT_TRUE(img.loadFile(write("g.tga", samples::makeTga(1, 1, 8, {0x21})).c_str(), IMAGE_TYPE_TGA));
    EXPECT_EQ(at(img, 0, 0), (Rgba{0x21, 0x21, 0x21, 255}));
    ASSERT_TRUE(
        img.loadFile(write("c.tga", samples::makeTga(2, 1, 32, {1, 2, 3, 4, 5, 6, 7, 8})).c_str(), IMAGE_TYPE_TGA));
    // The second pixel is stored as 5, 6, 7, 8: blue, green, red, alpha.
    EXPECT_EQ(at(img, 1, 0), (Rgba{7, 6, 5, 8}));
    // 4 x 4 at 24 bits needs 48 bytes and the file has 47. The image held a picture from the load
    // before, so the next check shows that it was dropped.
    EXPECT_FALSE(img.loadFile(write("s.tga", samples::makeTga(4, 4, 24, Bytes(47, 1))).c_str(), IMAGE_TYPE_TGA));
    expectEmpty(img);
    // One byte short of the 18-byte header.
    EXPECT_FALSE(img.loadFile(write("h.tga", Bytes(17, 0)).c_str(), IMAGE_TYPE_TGA));
}

// ---- Files, types and writers -------------------------------------------

TEST_F(PictureFiles, UnreadableSourcesFailForEveryReader) {
    Image source;
    patternImage(source, 4, 4, false);
    // Has to exist before the loop, because one of the bad paths goes through it as if it were a
    // folder.
    ASSERT_TRUE(source.save(path("ok.png").c_str(), IMAGE_TYPE_PNG));
    fs::create_directory(path("folder"));
    write("empty.pic", Bytes());
    // TGA has no signature to test, yet must refuse this too: read as a header, the letter x (120)
    // states a 120-byte ID field in a file of 100 bytes.
    write("text.pic", Bytes(100, 'x'));
    // Three reasons are kept apart: nothing at the path, something there that is not a regular
    // file, and a regular file whose content is no picture.
    const std::pair<std::string, ImageError> sources[] = {
        {path("missing.png"), ImageError::Missing},   {path("no/such/folder.png"), ImageError::Missing},
        {path("ok.png/below"), ImageError::Missing},  // a file where a folder should be
        {path("folder"), ImageError::NotRegularFile}, {"/dev/null", ImageError::NotRegularFile},
        {path("empty.pic"), ImageError::NotPicture},  {path("text.pic"), ImageError::NotPicture},
    };
    for (ImageType type : {IMAGE_TYPE_PNG, IMAGE_TYPE_JPEG, IMAGE_TYPE_TGA}) {
        SCOPED_TRACE(type);
        for (const auto& [p, error] : sources) {
            Image img;
            ASSERT_TRUE(img.create(2, 2));
            EXPECT_FALSE(img.loadFile(p.c_str(), type)) << p;
            expectEmpty(img);
            EXPECT_EQ(img.getLoadError(), error) << p << ": " << imageErrorText(img.getLoadError());
        }
    }
    Image img;
    // 3 and -1 name no reader. The file is good, so only the type can be the cause, and the same
    // bytes load below once the type is right.
    EXPECT_FALSE(img.loadFile(path("ok.png").c_str(), 3));
    EXPECT_FALSE(img.loadFile(path("ok.png").c_str(), -1));
    const Bytes png = read("ok.png");
    EXPECT_FALSE(loadBytes(img, png, 3));
    EXPECT_TRUE(loadBytes(img, png, IMAGE_TYPE_PNG));
    EXPECT_EQ(img.getLoadError(), ImageError::None);  // a good read clears the last failure
}

TEST_F(PictureFiles, WritersReportEveryFailure) {
    Image img, empty;
    patternImage(img, 300, 200, false);
    for (ImageType format : {IMAGE_TYPE_PNG, IMAGE_TYPE_JPEG}) {
        SCOPED_TRACE(format);
        // /dev/full opens normally and fails on writing with "no space left". With buffered output
        // that may show only when the buffer is flushed, so the writer has to check that step as
        // well.
        EXPECT_FALSE(img.save("/dev/full", format));  // the full disk is reported
        EXPECT_FALSE(img.save(path("no/such/folder.pic").c_str(), format));
        EXPECT_FALSE(img.save(dir.string().c_str(), format));
        // An image without pixels must fail and leave no file behind, not even an empty one.
        EXPECT_FALSE(empty.save(path("empty.pic").c_str(), format));
        EXPECT_FALSE(fs::exists(path("empty.pic")));
    }
    // An unsupported type must also fail without creating the file.
    EXPECT_FALSE(img.save(path("other.pic").c_str(), 2));
    EXPECT_FALSE(img.save(path("other.pic").c_str(), -1));
    EXPECT_FALSE(fs::exists(path("other.pic")));
}

TEST_F(PictureFiles, JpegTooWideForTheFormatFailsAndLeavesNoFile) {
    Image wide;
    // JPEG holds each side in 16 bits, at most 65535, so 70000 cannot be written. A height of 1
    // keeps the picture small, 280,000 bytes.
    ASSERT_TRUE(wide.create(70000, 1));
    EXPECT_FALSE(wide.save(path("wide.jpg").c_str(), IMAGE_TYPE_JPEG));
    // Any file opened before the width is refused has to be removed again.
    EXPECT_FALSE(fs::exists(path("wide.jpg")));
}

}  // namespace
