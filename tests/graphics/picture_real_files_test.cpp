// Pictures that nobody here wrote: PNG icons and JPEG pictures installed by
// Debian packages, checked against ImageMagick's decoding of the same files.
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

namespace {

namespace fs = std::filesystem;

const char* const ICON_ROOT = "/usr/share/icons/Adwaita";
const char* const JPEG_ROOT = "/usr/share/doc/imagemagick-6-common/html/images";

std::string converter() {
    for (const char* p : {"/usr/bin/convert", "/usr/bin/convert-im6.q16"})
        if (fs::exists(p)) return p;
    return "";
}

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
        if (folder == root) files.erase(std::remove_if(files.begin(), files.end(), [&](const std::string& f) {
                                            return fs::path(f).parent_path() != root;
                                        }), files.end());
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
        tool = converter();
        if (tool.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
        std::string tmpl = (fs::temp_directory_path() / "quill-real-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }

    bool decode(const std::string& file, Reference& ref) const {
        const std::string raw = (dir / "out.rgba").string();
        const std::string dims = (dir / "dims.txt").string();
        const std::string cmd = "'" + tool + "' '" + file + "' -print '%w %h\\n' -depth 8 rgba:'" + raw + "' > '" + dims + "'";
        if (std::system(cmd.c_str()) != 0) return false;
        std::ifstream d(dims);
        d >> ref.width >> ref.height;
        std::ifstream in(raw, std::ios::binary);
        ref.rgba.assign(std::istreambuf_iterator<char>(in), {});
        return ref.rgba.size() == size_t(ref.width) * ref.height * 4;
    }

    // Largest channel difference and the mean difference over all channels.
    static void compare(const Image& img, const Reference& ref, int& worst, double& mean) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(img.getPixels());
        worst = 0;
        double total = 0;
        for (size_t i = 0; i < ref.rgba.size(); ++i) {
            const int diff = std::abs(int(p[i]) - int(ref.rgba[i]));
            worst = std::max(worst, diff);
            total += diff;
        }
        mean = ref.rgba.empty() ? 0 : total / double(ref.rgba.size());
    }

    void check(const std::vector<std::string>& files, ImageType type, int maxDiff, double maxMean) {
        if (files.empty()) GTEST_SKIP() << "no pictures installed";
        for (const std::string& file : files) {
            SCOPED_TRACE(file);
            Reference ref;
            ASSERT_TRUE(decode(file, ref));
            Image img;
            ASSERT_TRUE(img.loadFile(file.c_str(), type));
            ASSERT_EQ(img.getWidth(), ref.width);
            ASSERT_EQ(img.getHeight(), ref.height);
            int worst;
            double mean;
            compare(img, ref, worst, mean);
            EXPECT_LE(worst, maxDiff);
            EXPECT_LE(mean, maxMean);

            // The same bytes from memory give the same picture.
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            Image fromMemory;
            ASSERT_TRUE(fromMemory.loadMemory(bytes.data(), unsigned(bytes.size()), type));
            ASSERT_EQ(fromMemory.getWidth(), img.getWidth());
            EXPECT_EQ(std::memcmp(fromMemory.getPixels(), img.getPixels(), size_t(img.getWidth()) * img.getHeight() * 4), 0);
        }
    }

    std::string tool;
    fs::path dir;
};

TEST_F(RealPictures, PngIconsMatchExactly) {
    std::vector<std::string> files;
    for (const char* size : {"16x16", "48x48", "256x256", "512x512"}) {
        const auto some = pick(fs::path(ICON_ROOT) / size, ".png", 2);
        files.insert(files.end(), some.begin(), some.end());
    }
    check(files, IMAGE_TYPE_PNG, 0, 0.0);
}

TEST_F(RealPictures, JpegPicturesMatchClosely) {
    // Decoders may differ in their inverse transform and upsampling: allow a
    // little, but far less than any real decoding fault would give.
    check(pick(JPEG_ROOT, ".jpg", 100), IMAGE_TYPE_JPEG, 8, 0.5);
}

}  // namespace
