// The readers' limits: headers that claim more pixels than the limit, or more
// than the file can hold, chunks longer than the file, and JPEG files that
// would need more decoder memory or scans than allowed are refused before
// the memory is taken (the resident size stays small); pictures at the
// limit still read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>

#include "engine/graphics/Image.h"
#include "tests/graphics/picture_folder.h"
#include "tests/graphics/picture_samples.h"

namespace {

using samples::Bytes;

// Peak resident size of this process in MiB since the last resetPeak
// (VmHWM of /proc/self/status); -1 when it cannot be read.
double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = -1;
            status >> kb;
            return kb < 0 ? -1 : kb / 1024.0;
        }
        std::getline(status, key);
    }
    return -1;
}

// Starts a new peak from the current resident size (Linux 4.0 and later);
// otherwise the peak stays the one since the start of the process, which
// only makes the check stricter.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void putBigEndian(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A real PNG whose header is made to state another size (checksum fixed).
Bytes pngClaiming(uint32_t width, uint32_t height, int colourType = PNG_COLOR_TYPE_RGB_ALPHA, int depth = 8) {
    samples::PngSpec spec;
    spec.colourType = colourType;
    spec.bitDepth = depth;
    spec.rows.assign(samples::pngRowBytes(spec), 0x55);
    Bytes png = samples::makePng(spec);
    // Signature (8), IHDR length (4), "IHDR" at 12, width at 16, height at 20, CRC at 29.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    putBigEndian(png, 29, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

// A real JPEG whose frame header is made to state another size.
Bytes jpegClaiming(uint16_t width, uint16_t height) {
    samples::JpegSpec spec;
    spec.width = spec.height = 16;
    spec.samples.assign(16 * 16 * 3, 0x80);
    return samples::jpegClaiming(samples::makeJpeg(spec), width, height);
}

class PictureLimits : public picturetest::PictureFolder {
protected:
    PictureLimits() : PictureFolder("quill-limits") {}
};

TEST(PictureLimit, IsDocumentedValue) {
    EXPECT_EQ(Image::MAX_SIDE, 16384);
    EXPECT_EQ(Image::MAX_PIXELS, 1u << 26);
    EXPECT_TRUE(Image::readableSize(16384, 4096));
    EXPECT_TRUE(Image::readableSize(1, 16384));
    EXPECT_FALSE(Image::readableSize(16385, 1));
    EXPECT_FALSE(Image::readableSize(1, 16385));
    EXPECT_FALSE(Image::readableSize(8193, 8192));
    EXPECT_FALSE(Image::readableSize(0, 5));
    EXPECT_FALSE(Image::readableSize(uint64_t(1) << 32, uint64_t(1) << 32));
}

TEST_F(PictureLimits, HugeOrImpossibleHeadersAreRefusedWithoutTheMemory) {
    struct Case {
        const char* name;
        ImageType type;
        Bytes file;
        ImageError error;
    };
    const Case cases[] = {
        {"PNG 32000 x 32000", IMAGE_TYPE_PNG, pngClaiming(32000, 32000), ImageError::TooLarge},
        {"PNG 16385 x 1", IMAGE_TYPE_PNG, pngClaiming(16385, 1), ImageError::TooLarge},
        {"PNG 1 x 16385", IMAGE_TYPE_PNG, pngClaiming(1, 16385), ImageError::TooLarge},
        {"PNG 8193 x 8192", IMAGE_TYPE_PNG, pngClaiming(8193, 8192), ImageError::TooLarge},
        {"PNG 2^31-1 square", IMAGE_TYPE_PNG, pngClaiming(0x7FFFFFFF, 0x7FFFFFFF), ImageError::TooLarge},
        // Within the limit, but a file of this size cannot inflate to that much.
        {"PNG 16384 x 4096 in 70 bytes", IMAGE_TYPE_PNG, pngClaiming(16384, 4096), ImageError::NotPicture},
        {"PNG 1-bit 16384 x 4096 in 70 bytes", IMAGE_TYPE_PNG, pngClaiming(16384, 4096, PNG_COLOR_TYPE_GRAY, 1),
         ImageError::NotPicture},
        // Chunks whose length field states far more than the file holds: the
        // library would allocate and clear that much before finding out.
        {"PNG 5 x 4, sPLT of 1.9 GB in 123 bytes", IMAGE_TYPE_PNG,
         samples::pngWithLongChunk(5, 4, "sPLT", 1912668160, 123), ImageError::NotPicture},
        {"PNG 805306373 x 4, then sPLT of 1.9 GB", IMAGE_TYPE_PNG,
         samples::pngWithLongChunk(805306373, 4, "sPLT", 1912668160, 123), ImageError::TooLarge},
        {"PNG 16385 x 1, then tEXt of 1.9 GB", IMAGE_TYPE_PNG,
         samples::pngWithLongChunk(16385, 1, "tEXt", 1912668160, 123), ImageError::TooLarge},
        {"PNG tEXt of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "tEXt", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG zTXt of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "zTXt", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG iTXt of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "iTXt", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG pCAL of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "pCAL", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG sCAL of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "sCAL", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG eXIf of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "eXIf", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG iCCP of 1.9 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "iCCP", 1912668160, 123),
         ImageError::NotPicture},
        {"PNG private chunk of 2 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "prVt", 0x7FFFFFFF, 123),
         ImageError::NotPicture},
        {"PNG IDAT of 2 GB", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "IDAT", 0x7FFFFFFF, 123),
         ImageError::NotPicture},
        {"PNG tEXt of 100 kB in 200 bytes", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "tEXt", 100000, 200),
         ImageError::NotPicture},
        {"JPEG 30000 x 30000", IMAGE_TYPE_JPEG, jpegClaiming(30000, 30000), ImageError::TooLarge},
        {"JPEG 65500 x 65500", IMAGE_TYPE_JPEG, jpegClaiming(65500, 65500), ImageError::TooLarge},
        {"JPEG 16385 x 8", IMAGE_TYPE_JPEG, jpegClaiming(16385, 8), ImageError::TooLarge},
        {"JPEG 8 x 16385", IMAGE_TYPE_JPEG, jpegClaiming(8, 16385), ImageError::TooLarge},
        {"JPEG 8200 x 8200", IMAGE_TYPE_JPEG, jpegClaiming(8200, 8200), ImageError::TooLarge},
        // Within the limit, but decoding would need more than the library's
        // budget (coefficients of three full-resolution components: 384 MiB).
        {"JPEG progressive full-resolution colour 16384 x 4096", IMAGE_TYPE_JPEG,
         samples::progressiveClaiming(16384, 4096, 3, true), ImageError::TooLarge},
        // Each scan passes over the whole picture.
        {"JPEG of 694 scans", IMAGE_TYPE_JPEG, samples::manyScans(), ImageError::TooLarge},
        {"JPEG of 694 scans claiming 2048 x 2048", IMAGE_TYPE_JPEG, samples::manyScans(2048, 2048),
         ImageError::TooLarge},
        {"TGA 65535 x 65535", IMAGE_TYPE_TGA, samples::makeTga(65535, 65535, 32, Bytes(4, 1)), ImageError::TooLarge},
        {"TGA 16385 x 1", IMAGE_TYPE_TGA, samples::makeTga(16385, 1, 8, Bytes(16385, 1)), ImageError::TooLarge},
        {"TGA 8193 x 8192", IMAGE_TYPE_TGA, samples::makeTga(8193, 8192, 8, Bytes(64, 1)), ImageError::TooLarge},
        // Within the limit, rows missing.
        {"TGA 16384 x 4096 rows missing", IMAGE_TYPE_TGA, samples::makeTga(16384, 4096, 32, Bytes(1000, 1)),
         ImageError::NotPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.file.size(), 20u);
        const std::string path = write("claim", c.file);
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a file" : "from memory");
            Image img;
            ASSERT_TRUE(img.create(2, 2));
            resetPeak();
            const bool ok = fromFile ? img.loadFile(path.c_str(), c.type)
                                     : img.loadMemory(c.file.data(), unsigned(c.file.size()), c.type);
            const double peak = peakResidentMb();
            EXPECT_FALSE(ok);
            EXPECT_EQ(img.getPixels(), nullptr);
            EXPECT_EQ(img.getWidth(), 0);
            EXPECT_EQ(img.getHeight(), 0);
            EXPECT_EQ(img.getLoadError(), c.error);
            ASSERT_GT(peak, 0) << "no VmHWM in /proc/self/status";
            EXPECT_LT(peak, 100.0);
        }
    }
}

TEST_F(PictureLimits, PicturesAtTheLimitStillRead) {
    struct Case {
        const char* name;
        ImageType type;
        int width, height;
        Bytes file;
        unsigned char grey;  // every pixel's value
    };
    std::vector<Case> cases;
    for (auto [w, h] : {std::pair<int, int>{16384, 1}, {1, 16384}, {16384, 4096}}) {
        samples::PngSpec png;
        png.width = w;
        png.height = h;
        png.colourType = PNG_COLOR_TYPE_GRAY;
        png.bitDepth = 1;
        png.rows.assign(samples::pngRowBytes(png) * size_t(h), 0xFF);
        cases.push_back({"PNG", IMAGE_TYPE_PNG, w, h, samples::makePng(png), 255});

        samples::JpegSpec jpeg;
        jpeg.width = w;
        jpeg.height = h;
        jpeg.components = 1;
        jpeg.samples.assign(size_t(w) * size_t(h), 0x40);
        cases.push_back({"JPEG", IMAGE_TYPE_JPEG, w, h, samples::makeJpeg(jpeg), 0x40});
        // Progressive files within the library's budget: grey, and colour at
        // half resolution (192 MiB of coefficients at the largest size).
        cases.push_back({"progressive grey JPEG", IMAGE_TYPE_JPEG, w, h,
                         samples::progressiveClaiming(uint16_t(w), uint16_t(h), 1, false), 0x80});
        cases.push_back({"progressive colour JPEG", IMAGE_TYPE_JPEG, w, h,
                         samples::progressiveClaiming(uint16_t(w), uint16_t(h), 3, false), 0x80});

        cases.push_back(
            {"TGA", IMAGE_TYPE_TGA, w, h, samples::makeTga(w, h, 8, Bytes(size_t(w) * size_t(h), 0x21)), 0x21});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
        Image img;
        ASSERT_TRUE(img.loadMemory(c.file.data(), unsigned(c.file.size()), c.type));
        EXPECT_EQ(img.getLoadError(), ImageError::None);
        ASSERT_EQ(img.getWidth(), c.width);
        ASSERT_EQ(img.getHeight(), c.height);
        // Every pixel written: an uncleared buffer would show in some of them.
        const unsigned expected = Image::pixelWord(0xFF000000u | c.grey * 0x010101u);
        const size_t count = size_t(c.width) * size_t(c.height);
        size_t wrong = 0;
        for (size_t i = 0; i < count; ++i) wrong += img.getPixels()[i] != expected;
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
