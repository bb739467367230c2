// The readers against independent decodings: TGA files written by
// ImageMagick (with and without an ID field) against ImageMagick's own
// reading of them, and the JPEG reader against libjpeg's plain RGB output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/graphics/Image.h"
#include "tests/graphics/picture_samples.h"
#include "tests/support/Fixtures.h"

namespace {

using samples::Bytes;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, not an error; in the TGA test the size
// checks on the result catch that.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// memcmp reads rgba.size() bytes from the image, so the null check and all the size checks have to
// come before it. The match is exact and includes alpha.
bool holds(const Image& img, int width, int height, const Bytes& rgba) {
    return img.getPixels() && img.getWidth() == width && img.getHeight() == height &&
           rgba.size() == size_t(width) * size_t(height) * 4 &&
           std::memcmp(img.getPixels(), rgba.data(), rgba.size()) == 0;
}

class MagickTga : public testing::Test {
protected:
    void SetUp() override {
        tool = quilltest::imageMagickConvert();
        QUILL_NEED_FIXTURE("ImageMagick's convert", tool, "imagemagick");
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
        // dir is set only once the folder exists.
        std::string tmpl = (fs::temp_directory_path() / "quill-tga-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // TearDown runs even when SetUp stopped early, and dir is then still empty. The error_code
        // overload keeps a failed removal from throwing.
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    // The arguments reach the shell as they are, so callers put each path in single quotes
    // themselves. Only exit status 0 counts as success.
    bool run(const std::string& args) const { return std::system(("'" + tool + "' " + args).c_str()) == 0; }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::string tool;
    fs::path dir;
};

TEST_F(MagickTga, IdFieldIsSkippedAndPixelsMatchImageMagick) {
    // A pattern with varying alpha, written by the engine as a PNG.
    const int w = 37, h = 23;
    Image source;
    ASSERT_TRUE(source.create(w, h));
    const Bytes pattern = samples::pattern(w, h, true);
    // Both sides hold 37 x 23 x 4 = 3404 bytes in R, G, B, A order.
    std::memcpy(source.getPixels(), pattern.data(), pattern.size());
    ASSERT_TRUE(source.save(path("in.png").c_str(), IMAGE_TYPE_PNG));

    struct Case {
        const char* name;
        const char* options;
        const char* comment;  // null: no comment, so no ID field
        // Expected value of header byte 16, the bits per pixel.
        int bits;
    };
    const Case cases[] = {
        {"32-bit with an ID", "", "made for the reader test", 32},
        {"24-bit with an ID", "-alpha off", "a", 24},
        {"8-bit grey with an ID", "-alpha off -colorspace Gray", "grey picture, 255 bytes at most", 8},
        {"32-bit without an ID", "", nullptr, 32},
        {"8-bit grey without an ID", "-alpha off -colorspace Gray", nullptr, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tga = path("out.tga");
        // "+set comment" removes the property, so nothing is left for ImageMagick to write as an
        // ID field.
        const std::string comment = c.comment ? std::string("-set comment '") + c.comment + "'" : "+set comment";
        ASSERT_TRUE(run("'" + path("in.png") + "' " + c.options + " " + comment + " '" + tga + "'"));
        const Bytes file = readAll(tga);
        // Bytes 0 and 16 are indexed next, so a whole 18-byte header must be there.
        ASSERT_GE(file.size(), 18u);
        ASSERT_EQ(file[0], c.comment ? std::strlen(c.comment) : 0u) << "ID field length";
        // ImageMagick picks the depth from the options. Without this check a case could quietly
        // test another depth than its name says.
        ASSERT_EQ(file[16], c.bits);
        // The reference is decoded from the TGA itself, not taken from the source pattern, so the
        // conversion to grey plays no part in the comparison. Raw rgba output has no header: 3404
        // bytes for this picture.
        ASSERT_TRUE(run("'" + tga + "' -depth 8 rgba:'" + path("ref.rgba") + "'"));
        const Bytes reference = readAll(path("ref.rgba"));

        Image fromFile, fromMemory;
        ASSERT_TRUE(fromFile.loadFile(tga.c_str(), IMAGE_TYPE_TGA));
        EXPECT_TRUE(holds(fromFile, w, h, reference));
        ASSERT_TRUE(fromMemory.loadMemory(file.data(), unsigned(file.size()), IMAGE_TYPE_TGA));
        EXPECT_TRUE(holds(fromMemory, w, h, reference));
    }
}

TEST(TgaReader, IdFieldLongerThanTheDataFails) {
    // A whole 2 x 1 picture after the header, but byte 0 says an ID field
    // of 200 bytes comes first.
    Bytes file = samples::makeTga(2, 1, 32, Bytes(8, 7));
    // 18 + 8 = 26 bytes, padded to 40. With a 200-byte ID field the pixels would start at 218, far
    // past the end.
    file.resize(40, 0);
    file[0] = 200;
    Image img;
    EXPECT_FALSE(img.loadMemory(file.data(), unsigned(file.size()), IMAGE_TYPE_TGA));
    EXPECT_EQ(img.getPixels(), nullptr);
    EXPECT_EQ(img.getLoadError(), ImageError::NotPicture);
    file[0] = 14;  // 18 + 14 + 8 = 40: just there
    // The same Image is used again, so this also shows that a refused load does not block a later
    // good one.
    EXPECT_TRUE(img.loadMemory(file.data(), unsigned(file.size()), IMAGE_TYPE_TGA));
}

// libjpeg's decoding with its default output (grey or RGB), spread to RGBA
// as the reader's own rows were before it asked for RGBA output.
bool libraryRgba(const Bytes& jpeg, int& width, int& height, Bytes& rgba) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal error, so the input must be something
    // libjpeg can decode.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size and component count are settled by jpeg_start_decompress, so they are read
    // only after it.
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    const int n = cinfo.output_components;
    Bytes row(size_t(width) * size_t(n));
    rgba.assign(size_t(width) * size_t(height) * 4, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline is the index of the row about to be read. The address has to be taken
        // before jpeg_read_scanlines moves it on.
        unsigned char* out = rgba.data() + size_t(cinfo.output_scanline) * size_t(width) * 4;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) out[4 * x + k] = row[size_t(x) * n + (n == 1 ? 0 : k)];
            out[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    // With any other component count the bytes copied above are not RGB, so the result is not
    // usable as a reference.
    return n == 1 || n == 3;
}

TEST(JpegReader, DecodesExactlyLikeTheLibrarysOwnRgbOutput) {
    std::vector<std::pair<std::string, Bytes>> files;
    const Bytes rgba = samples::pattern(37, 23, false);
    Bytes rgb, grey;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
        // The green channel serves as the grey picture: a ramp that changes only from row to row.
        grey.push_back(rgba[i + 1]);
    }
    samples::JpegSpec spec;
    spec.width = 37;
    spec.height = 23;
    spec.samples = rgb;
    files.push_back({"colour", samples::makeJpeg(spec)});
    // One spec is changed step by step. Each makeJpeg call encodes it at once, so later changes do
    // not touch files already listed; components and samples must change together.
    spec.progressive = true;
    files.push_back({"progressive colour", samples::makeJpeg(spec)});
    spec.components = 1;
    spec.samples = grey;
    files.push_back({"progressive grey", samples::makeJpeg(spec)});
    spec.progressive = false;
    files.push_back({"grey", samples::makeJpeg(spec)});
    // Pictures nobody here wrote, with their own sampling and tables.
    const fs::path installed = "/usr/share/doc/imagemagick-6-common/html/images";
    QUILL_NEED_FIXTURE("ImageMagick's pictures", installed.string(), "imagemagick-6-doc");
    std::error_code ec;
    std::vector<std::string> names;
    if (fs::is_directory(installed, ec))
        for (const auto& e : fs::directory_iterator(installed, ec))
            if (e.path().extension() == ".jpg") names.push_back(e.path().string());
    // Directory order is unspecified, so sorting before the cut to twelve keeps the choice of
    // pictures the same from run to run.
    std::sort(names.begin(), names.end());
    // The minimum keeps resize from adding empty names when there are fewer than twelve.
    names.resize(std::min<size_t>(names.size(), 12));
    for (const std::string& name : names) files.push_back({name, readAll(name)});

    for (const auto& [name, jpeg] : files) {
        SCOPED_TRACE(name);
        int width = 0, height = 0;
        Bytes expected;
        ASSERT_TRUE(libraryRgba(jpeg, width, height, expected));
        Image img;
        ASSERT_TRUE(img.loadMemory(jpeg.data(), unsigned(jpeg.size()), IMAGE_TYPE_JPEG));
        // No tolerance here: the reader has to give the very bytes libjpeg gives, with 255 as
        // alpha.
        EXPECT_TRUE(holds(img, width, height, expected));
    }
}

}  // namespace
