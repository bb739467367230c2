// Pictures that nobody here wrote: PNG icons and JPEG pictures installed by
// Debian packages, and JPEG files ImageMagick encodes from one of them in the
// layouts the installed ones lack, checked byte for byte against
// ImageMagick's decoding of the same files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/graphics/Image.h"
#include "tests/support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

const char* const ICON_ROOT = "/usr/share/icons/Adwaita";
const char* const JPEG_ROOT = "/usr/share/doc/imagemagick-6-common/html/images";

// The first files with the extension below root, in name order, at most
// `limit` from each folder directly under root.
std::vector<std::string> pick(const fs::path& root, const std::string& ext, size_t limit) {
    std::vector<std::string> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    std::vector<fs::path> folders{root};
    for (const auto& e : fs::directory_iterator(root, ec))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ext) files.push_back(e.path().string());
        if (folder == root)
            files.erase(std::remove_if(files.begin(), files.end(),
                                       [&](const std::string& f) { return fs::path(f).parent_path() != root; }),
                        files.end());
        std::sort(files.begin(), files.end());
        files.resize(std::min(files.size(), limit));
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

struct Reference {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

class RealPictures : public testing::Test {
protected:
    void SetUp() override {
        tool = quilltest::imageMagickConvert();
        QUILL_NEED_FIXTURE("ImageMagick's convert", tool, "imagemagick");
        std::string tmpl = (fs::temp_directory_path() / "quill-real-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    // ImageMagick's decoding. JPEG with libjpeg's integer inverse transform,
    // the engine's, named so that no other default of ImageMagick (the float
    // transform differs in many bytes) can change the reference.
    bool decode(const std::string& file, Reference& ref) const {
        const std::string raw = (dir / "out.rgba").string();
        const std::string dims = (dir / "dims.txt").string();
        const std::string cmd = "'" + tool + "' -define jpeg:dct-method=islow '" + file +
                                "' -print '%w %h\\n' -depth 8 rgba:'" + raw + "' > '" + dims + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        std::ifstream d(dims);
        d >> ref.width >> ref.height;
        std::ifstream in(raw, std::ios::binary);
        ref.rgba.assign(std::istreambuf_iterator<char>(in), {});
        return ref.rgba.size() == size_t(ref.width) * ref.height * 4;
    }

    // Bytes that differ, and the first of them (pixel and channel).
    static size_t compare(const Image& img, const Reference& ref, size_t& first) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels());
        size_t differing = 0;
        first = 0;
        for (size_t i = 0; i < ref.rgba.size(); ++i) {
            if (p[i] == ref.rgba[i]) continue;
            if (differing++ == 0) first = i;
        }
        return differing;
    }

    void check(const std::vector<std::string>& files, ImageType type) {
        ASSERT_FALSE(files.empty());
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            Reference ref;
            ASSERT_TRUE(decode(file, ref));
            Image img;
            ASSERT_TRUE(img.loadFile(file.c_str(), type));
            ASSERT_EQ(img.getWidth(), ref.width);
            ASSERT_EQ(img.getHeight(), ref.height);
            size_t first;
            const size_t differing = compare(img, ref, first);
            EXPECT_EQ(differing, 0u) << "first at pixel " << first / 4 << " channel " << first % 4;

            // The same bytes from memory give the same picture.
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            Image fromMemory;
            ASSERT_TRUE(fromMemory.loadMemory(bytes.data(), unsigned(bytes.size()), type));
            ASSERT_EQ(fromMemory.getWidth(), img.getWidth());
            EXPECT_EQ(
                std::memcmp(fromMemory.getPixels(), img.getPixels(), size_t(img.getWidth()) * img.getHeight() * 4), 0);
        }
    }

    std::string tool;
    fs::path dir;
};

TEST_F(RealPictures, PngIconsMatchExactly) {
    QUILL_NEED_FIXTURE("The Adwaita icons", ICON_ROOT, "adwaita-icon-theme");
    std::vector<std::string> files;
    for (const char* size : {"16x16", "48x48", "256x256", "512x512"}) {
        const auto some = pick(fs::path(ICON_ROOT) / size, ".png", 2);
        files.insert(files.end(), some.begin(), some.end());
    }
    check(files, IMAGE_TYPE_PNG);
}

// The installed pictures are baseline 4:4:4 and 4:2:0, progressive 4:4:4 and
// greyscale; the other layouts are encoded here from one of them (502 by 479:
// partial blocks at the right and bottom edges).
TEST_F(RealPictures, JpegPicturesMatchExactly) {
    QUILL_NEED_FIXTURE("ImageMagick's pictures", JPEG_ROOT, "imagemagick-6-doc");
    std::vector<std::string> files = pick(JPEG_ROOT, ".jpg", 100);
    const std::string source = std::string(JPEG_ROOT) + "/configure.jpg";
    const struct {
        const char* sampling;
        const char* interlace;
        const char* layout;  // as identify reports it
    } layouts[] = {
        {"4:4:4", "JPEG", "1x1,1x1,1x1 JPEG"}, {"4:2:2", "none", "2x1,1x1,1x1 None"},
        {"4:2:2", "JPEG", "2x1,1x1,1x1 JPEG"}, {"4:2:0", "none", "2x2,1x1,1x1 None"},
        {"4:2:0", "JPEG", "2x2,1x1,1x1 JPEG"},
    };
    for (const auto& l : layouts) {
        const std::string out =
            (dir / (std::string("made-") + l.sampling[2] + l.sampling[4] + "-" + l.interlace + ".jpg")).string();
        const std::string cmd = "'" + tool + "' '" + source + "' -quality 90 -sampling-factor " + l.sampling +
                                " -interlace " + l.interlace + " '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string info = (dir / "info.txt").string();
        const std::string identify =
            "'" + tool + "' '" + out + "' -format '%[jpeg:sampling-factor] %[interlace]' info:'" + info + "'";
        ASSERT_EQ(std::system(identify.c_str()), 0) << identify;
        std::ifstream in(info);
        const std::string got{std::istreambuf_iterator<char>(in), {}};
        ASSERT_EQ(got, l.layout) << out;
        files.push_back(out);
    }
    check(files, IMAGE_TYPE_JPEG);
}

}  // namespace
