// Texture without a GL context: padding, the pictures' buffers, loaders,
// filters. Uploads are covered by texture_gl_test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/Image.h"
#include "engine/graphics/Texture.h"

namespace fs = std::filesystem;

namespace {

// Restores the engine-wide default filter after each test.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { Texture::setDefaultFilter(0); }
    void TearDown() override { Texture::setDefaultFilter(0); }
};

// An Image of w x h whose pixel (x, y) holds the word x | y << 16 | 0xFF << 24
// (alpha byte 0xFF), so every copied pixel says where it came from.
void fillCoordinates(Image& img, int w, int h) {
    ASSERT_TRUE(img.create(w, h));
    unsigned* p = img.getPixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = unsigned(x & 0xFFFF) | unsigned(y & 0xFF) << 16 | 0xFF000000u;
}

// Reads one texel as the word fillCoordinates wrote. The row stride is the texture's padded width,
// not the picture's; memcpy avoids reading the byte buffer through an unsigned pointer. The
// texture must still hold its pixels, and x and y must lie inside it.
unsigned texel(const Texture& t, uint32_t x, uint32_t y) {
    unsigned v;
    std::memcpy(&v, t.getPixels() + (size_t(y) * t.getWidth() + x) * 4, 4);
    return v;
}

// Sizes go up to the next power of two, but never below 8 or above 8192: 9 gives 16, while 9000
// gives 8192. The last case is the largest uint32_t, where doubling until it fits would overflow
// 32 bits.
TEST_F(TextureTest, TextureSizeRoundsUpToPowersOfTwoWithinLimits) {
    const uint32_t cases[][2] = {{0, 8},       {1, 8},       {8, 8},       {9, 16},
                                 {16, 16},     {17, 32},     {300, 512},   {4096, 4096},
                                 {4097, 8192}, {8192, 8192}, {9000, 8192}, {0xFFFFFFFFu, 8192}};
    for (const auto& c : cases) EXPECT_EQ(textureSize(c[0]), c[1]) << c[0];
}

TEST_F(TextureTest, FromImagePadsWithTransparentPixelsAndEmptiesTheImage) {
    // The cases cover padding in both directions, a width that already fits, and a picture wider
    // than the limit.
    struct Case {
        int w, h;
        uint32_t tw, th;
    } cases[] = {{1, 1, 8, 8}, {9, 300, 16, 512}, {8, 17, 8, 32}, {9000, 2, 8192, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Image img;
        fillCoordinates(img, c.w, c.h);
        Texture t;
        ASSERT_TRUE(t.fromImage(&img));
        EXPECT_EQ(img.getPixels(), nullptr);
        EXPECT_EQ(img.getWidth(), 0);
        EXPECT_EQ(img.getHeight(), 0);
        ASSERT_EQ(t.getWidth(), c.tw);
        ASSERT_EQ(t.getHeight(), c.th);
        // A 9000-pixel row is cut to the 8192 texels that fit, while a 9-pixel row keeps all 9.
        // Height needs no such limit, as no case is taller than its texture.
        const uint32_t keptW = std::min<uint32_t>(c.w, c.tw);
        // Every texel is the source pixel or transparent black past it.
        for (uint32_t y = 0; y < c.th; ++y) {
            for (uint32_t x = 0; x < c.tw; ++x) {
                // The row is not masked to 8 bits as in fillCoordinates, yet the words agree: y =
                // 299 is 0x12B, and its ninth bit lands in the alpha byte, which is already 0xFF.
                // Both give 0xFF2B0000 at x = 0.
                const unsigned want = (x < keptW && y < uint32_t(c.h)) ? (x | y << 16 | 0xFF000000u) : 0u;
                // Compared by hand so that the first wrong texel ends the test, instead of one
                // failure for each of up to 65536 texels.
                if (texel(t, x, y) != want) {
                    ADD_FAILURE() << "texel " << x << "," << y << " = " << std::hex << texel(t, x, y);
                    return;
                }
            }
        }
        // Filling only prepares the pixels in memory; no GL texture exists until an upload.
        EXPECT_EQ(t.isUploaded(), 0);
        EXPECT_EQ(t.getId(), 0u);
    }
}

TEST_F(TextureTest, PowerOfTwoPicturesKeepTheirBuffer) {
    for (int side : {8, 64, 8192}) {
        Image img;
        ASSERT_TRUE(img.create(side, 8));
        img.getPixels()[0] = 0x11223344u;
        // Saved beforehand, because fromImage empties the image. The same address afterwards
        // proves that the buffer was handed over without a copy.
        const void* buffer = img.getPixels();
        Texture t;
        ASSERT_TRUE(t.fromImage(&img));
        EXPECT_EQ(static_cast<const void*>(t.getPixels()), buffer) << side;
        EXPECT_EQ(texel(t, 0, 0), 0x11223344u);
    }
    // 4 is a power of two but below 8: padded into a new buffer.
    Image small;
    ASSERT_TRUE(small.create(4, 8));
    const void* buffer = small.getPixels();
    Texture t;
    ASSERT_TRUE(t.fromImage(&small));
    EXPECT_NE(static_cast<const void*>(t.getPixels()), buffer);
    EXPECT_EQ(t.getWidth(), 8u);
}

TEST_F(TextureTest, FromImageFailuresLeaveTheTextureEmpty) {
    Texture t;
    // The texture starts out filled and with a filter of its own, so the checks show that a failed
    // fromImage clears it. Failed loadFile and loadMemory calls, in contrast, keep the old
    // contents.
    t.setPixels(new uint8_t[16 * 16 * 4](), 16, 16);
    t.setFilter(2);
    EXPECT_FALSE(t.fromImage(nullptr));
    EXPECT_EQ(t.getPixels(), nullptr);
    EXPECT_EQ(t.getWidth(), 0u);
    EXPECT_EQ(t.getFilter(), 0);  // back to the default

    // Filled again because the first failure left nothing to clear.
    t.setPixels(new uint8_t[8 * 8 * 4](), 8, 8);
    Image empty;
    EXPECT_FALSE(t.fromImage(&empty));
    EXPECT_EQ(t.getPixels(), nullptr);
    EXPECT_EQ(t.getHeight(), 0u);
}

TEST_F(TextureTest, SetPixelsAdoptsUnpaddedAndRefusesEmptyInput) {
    Texture t;
    uint8_t* px = new uint8_t[3 * 5 * 4]();
    // The texture takes ownership of the new[] array, so the test doesn't delete px. The size
    // stays 3 x 5: only the image path rounds up to powers of two.
    t.setPixels(px, 3, 5);
    EXPECT_EQ(t.getPixels(), px);
    EXPECT_EQ(t.getWidth(), 3u);
    EXPECT_EQ(t.getHeight(), 5u);
    t.setPixels(nullptr, 3, 5);  // clears
    EXPECT_EQ(t.getPixels(), nullptr);
    EXPECT_EQ(t.getWidth(), 0u);
    uint8_t* other = new uint8_t[4]();
    // A zero width is refused and ownership doesn't pass, hence the delete[] below.
    t.setPixels(other, 0, 1);  // not adopted: the caller keeps it
    EXPECT_EQ(t.getPixels(), nullptr);
    delete[] other;
}

TEST_F(TextureTest, FilterIsTheDefaultAtTheLastClearUnlessSetAfterwards) {
    Texture t;  // constructed under default 0
    EXPECT_EQ(t.getFilter(), 0);
    Texture::setDefaultFilter(1);
    EXPECT_EQ(t.getFilter(), 0);
    Image img;
    ASSERT_TRUE(img.create(8, 8));
    ASSERT_TRUE(t.fromImage(&img));  // filled after the change: linear
    EXPECT_EQ(t.getFilter(), 1);
    Texture::setDefaultFilter(2);
    EXPECT_EQ(t.getFilter(), 1);
    // An explicit filter lasts until the next clear; free() then picks up the current default, 2.
    t.setFilter(0);
    EXPECT_EQ(t.getFilter(), 0);
    t.free();
    EXPECT_EQ(t.getFilter(), 2);

    // The second argument decides whether the first is stored; the default in force after the call
    // is returned either way. The value 5 is stored without clamping.
    EXPECT_EQ(Texture::setOrGetDefaultFilter(5, 0), 2);
    EXPECT_EQ(Texture::setOrGetDefaultFilter(5, 2), 2);  // only 1 sets
    EXPECT_EQ(Texture::setOrGetDefaultFilter(5, 1), 5);
    EXPECT_EQ(Texture::getDefaultFilter(), 5);
}

TEST_F(TextureTest, UploadWithoutAContextKeepsThePixels) {
    Texture t;
    uint8_t* px = new uint8_t[8 * 8 * 4]();
    // The marker sits in the first row, so a row flip would move it to the last one and leave 0
    // here.
    px[0] = 7;
    t.setPixels(px, 8, 8);
    t.upload(true);
    EXPECT_EQ(t.getPixels(), px);
    EXPECT_EQ(px[0], 7);  // not flipped or packed
    EXPECT_EQ(t.isUploaded(), 0);
    // The 16-bit request has no effect on the texture until an upload really happens.
    EXPECT_EQ(t.is16Bit(), 0);
    t.setFilter(2);  // still loaded: the filter can change
    EXPECT_EQ(t.getFilter(), 2);

    Texture empty;
    // Uploading an empty texture is allowed and changes nothing.
    empty.upload();
    EXPECT_EQ(empty.getWidth(), 0u);
    EXPECT_EQ(empty.isUploaded(), 0);
}

// Adds a temporary directory for picture files to the filter reset of TextureTest; the base SetUp
// runs first and the base TearDown last.
class TextureFiles : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        std::string tmpl = (fs::temp_directory_path() / "quill-texture-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
        TextureTest::TearDown();
    }
    // Returns the file's bytes for the memory loader. EXPECT is used because the fatal ASSERT
    // macros only work in functions returning void; a file that can't be opened therefore yields
    // zero bytes.
    static std::vector<char> readAll(const fs::path& p) {
        std::vector<char> bytes(fs::file_size(p));
        FILE* f = std::fopen(p.c_str(), "rb");
        EXPECT_NE(f, nullptr);
        if (f) {
            EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
        return bytes;
    }
    fs::path dir;
};

TEST_F(TextureFiles, LoadFileAndMemoryReadAndPad) {
    Image img;
    fillCoordinates(img, 10, 3);
    const fs::path png = dir / "p.png";
    ASSERT_TRUE(img.save(png.c_str(), IMAGE_TYPE_PNG));

    Texture fromFile;
    ASSERT_TRUE(fromFile.loadFile(png.c_str(), IMAGE_TYPE_PNG));
    EXPECT_EQ(fromFile.getWidth(), 16u);
    EXPECT_EQ(fromFile.getHeight(), 8u);
    // (9, 2) is the picture's last pixel and (10, 2) the first padding texel beside it in the 16 x
    // 8 texture.
    EXPECT_EQ(texel(fromFile, 9, 2), 9u | 2u << 16 | 0xFF000000u);
    EXPECT_EQ(texel(fromFile, 10, 2), 0u);

    const std::vector<char> bytes = readAll(png);
    Texture fromMemory;
    ASSERT_TRUE(fromMemory.loadMemory(bytes.data(), unsigned(bytes.size()), IMAGE_TYPE_PNG));
    // Compares all 512 bytes, padding included, so both loaders must pad alike.
    EXPECT_EQ(0, std::memcmp(fromMemory.getPixels(), fromFile.getPixels(), 16 * 8 * 4));
}

TEST_F(TextureFiles, FailedLoadsLeaveTheTextureAsItWas) {
    Image img;
    fillCoordinates(img, 8, 8);
    const fs::path png = dir / "p.png";
    ASSERT_TRUE(img.save(png.c_str(), IMAGE_TYPE_PNG));
    const std::vector<char> bytes = readAll(png);

    Texture t;
    // A 4 x 2 size can't come from a loaded picture, whose sides are at least 8, so any
    // replacement would show.
    uint8_t* px = new uint8_t[4 * 2 * 4]();
    t.setPixels(px, 4, 2);
    t.setFilter(2);
    // The loads run while this array is initialised, one after another on the same texture. The
    // checks after the loop therefore cover all of them together.
    struct Case {
        const char* what;
        bool ok;
    } cases[] = {
        {"type 3", t.loadFile(png.c_str(), 3)},
        {"type -1", t.loadMemory(bytes.data(), unsigned(bytes.size()), -1)},
        {"PNG read as JPEG", t.loadFile(png.c_str(), IMAGE_TYPE_JPEG)},
        {"missing file", t.loadFile((dir / "none.png").c_str(), IMAGE_TYPE_PNG)},
        {"directory", t.loadFile(dir.c_str(), IMAGE_TYPE_PNG)},
        {"null path", t.loadFile(nullptr, IMAGE_TYPE_PNG)},
        {"truncated", t.loadMemory(bytes.data(), unsigned(bytes.size() / 2), IMAGE_TYPE_PNG)},
        {"null data", t.loadMemory(nullptr, 100, IMAGE_TYPE_PNG)},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.ok) << c.what;
    // The same pointer, size and filter mean that no failed load cleared the texture before its
    // picture was decoded.
    EXPECT_EQ(t.getPixels(), px);
    EXPECT_EQ(t.getWidth(), 4u);
    EXPECT_EQ(t.getHeight(), 2u);
    EXPECT_EQ(t.getFilter(), 2);
}

}  // namespace
