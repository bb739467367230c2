// The picture libraries print nothing of their own: a child process that
// reads or writes a damaged, cut or refused picture and reports a failure in
// one line of its own shows exactly that line on its standard error, and
// nothing when the read succeeds despite the library's warnings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/graphics/Image.h"
#include "tests/graphics/picture_folder.h"
#include "tests/graphics/picture_samples.h"
#include "tests/support/ChildProcess.h"

namespace {

using samples::Bytes;
namespace fs = std::filesystem;

class PictureMessages : public picturetest::PictureFolder {
protected:
    PictureMessages() : PictureFolder("quill-messages") {}
};

// The caller's one line for a failed load, as the game writes it.
int loadAndReport(const std::string& path, ImageType type) {
    Image img;
    if (img.loadFile(path.c_str(), type)) return 0;
    std::fprintf(stderr, "cannot load picture %s (%s)\n", fs::path(path).filename().c_str(),
                 imageErrorText(img.getLoadError()));
    return 1;
}

Bytes colourJpeg() {
    samples::JpegSpec s;
    s.width = 32;
    s.height = 32;
    s.samples.resize(32 * 32 * 3);
    for (size_t i = 0; i < s.samples.size(); ++i) s.samples[i] = static_cast<unsigned char>(i * 7);
    return samples::makeJpeg(s);
}

Bytes rgbaPng() {
    samples::PngSpec s;
    s.width = 8;
    s.height = 8;
    s.rows = samples::pattern(8, 8, true);
    return samples::makePng(s);
}

// A chunk with a checksum that does not match its data.
Bytes badChunk(const char* type, const Bytes& data) {
    Bytes out(8);
    samples::putBigEndian32(out, 0, uint32_t(data.size()));
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    return out;
}

TEST_F(PictureMessages, OnlyTheCallersLineReachesTheConsole) {
    const Bytes jpeg = colourJpeg();
    const size_t scan = samples::jpegFirstScan(jpeg);
    ASSERT_GT(scan, 0u);
    const Bytes png = rgbaPng();
    Bytes badHeader = png;
    badHeader[29] ^= 0xFF;  // the header chunk's checksum
    Bytes badText(png.begin(), png.begin() + 33);
    const Bytes text = badChunk("tEXt", {'A', 0, 'b'});
    badText.insert(badText.end(), text.begin(), text.end());
    badText.insert(badText.end(), png.begin() + 33, png.end());

    struct Case {
        const char* name;
        ImageType type;
        Bytes file;
        const char* line;  // what the child shows, "" for a read that succeeds
    };
    const Case cases[] = {
        {"empty.jpg", IMAGE_TYPE_JPEG, Bytes(), "cannot load picture empty.jpg (not a picture)\n"},
        {"header.jpg", IMAGE_TYPE_JPEG, Bytes(jpeg.begin(), jpeg.begin() + long(scan)),
         "cannot load picture header.jpg (not a picture)\n"},
        {"cut.jpg", IMAGE_TYPE_JPEG, Bytes(jpeg.begin(), jpeg.begin() + long(scan + 40)), ""},
        {"budget.jpg", IMAGE_TYPE_JPEG, samples::progressiveClaiming(16384, 4096, 3, true),
         "cannot load picture budget.jpg (too large)\n"},
        {"header.png", IMAGE_TYPE_PNG, badHeader, "cannot load picture header.png (not a picture)\n"},
        {"cut.png", IMAGE_TYPE_PNG, Bytes(png.begin(), png.end() - 30),
         "cannot load picture cut.png (not a picture)\n"},
        {"splt.png", IMAGE_TYPE_PNG, samples::pngWithLongChunk(5, 4, "sPLT", 1912668160, 123),
         "cannot load picture splt.png (not a picture)\n"},
        {"text.png", IMAGE_TYPE_PNG, badText, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.file);
        const quilltest::ChildResult r = quilltest::runChild([&] { return loadAndReport(path, c.type); }, -1, 2);
        EXPECT_EQ(r.exitCode, c.line[0] ? 1 : 0);
        EXPECT_EQ(r.out, c.line);
    }
}

TEST_F(PictureMessages, FailedWritesPrintNothingOfTheLibrarys) {
    struct Case {
        const char* name;
        int width;
        ImageType type;
        std::string path;
    };
    const Case cases[] = {
        {"JPEG wider than the format", 70000, IMAGE_TYPE_JPEG, (dir / "wide.jpg").string()},
        {"JPEG on a full disk", 64, IMAGE_TYPE_JPEG, "/dev/full"},
        {"PNG on a full disk", 64, IMAGE_TYPE_PNG, "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quilltest::ChildResult r = quilltest::runChild(
            [&] {
                Image img;
                if (!img.create(c.width, 64)) return 2;
                return img.save(c.path.c_str(), c.type) ? 0 : 1;
            },
            -1, 2);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
