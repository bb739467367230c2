// The picture generator: the nine pictures it writes into a fresh folder are
// readable, at power-of-two sizes, and laid out the way the game reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/graphics/Image.h"

namespace {

const std::string kDemodata = QUILL_DEMODATA_PATH;

struct Colour {
    double r, g, b, a;
};

Colour pixel(const Image& im, int x, int y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(im.getPixels() + size_t(y) * im.getWidth() + x);
    return {double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

Colour mean(const Image& im, int x0, int y0, int w, int h) {
    Colour m{0, 0, 0, 0};
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const Colour c = pixel(im, x, y);
            m.r += c.r;
            m.g += c.g;
            m.b += c.b;
            m.a += c.a;
        }
    }
    const double n = double(w) * h;
    return {m.r / n, m.g / n, m.b / n, m.a / n};
}

double distance(const Colour& a, const Colour& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}
double distanceWithAlpha(const Colour& a, const Colour& b) {
    return std::sqrt(distance(a, b) * distance(a, b) + (a.a - b.a) * (a.a - b.a));
}

class PicturesTest : public ::testing::Test {
protected:
    // Painted once; a failure fails every test (an assertion here would
    // only mark them skipped).
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/quill_pictures_XXXXXX";
        if (!mkdtemp(tmpl)) return;
        root = tmpl;
        painted = std::system((kDemodata + " " + root + "/run " + root + "/demoData").c_str()) == 0;
    }
    void SetUp() override { ASSERT_TRUE(painted) << kDemodata << " did not paint the pictures into " << root; }
    static void TearDownTestSuite() {
        if (!root.empty()) std::system(("rm -rf " + root).c_str());
    }
    static void load(Image& im, const std::string& rel, ImageType type) {
        EXPECT_TRUE(im.loadFile((root + "/" + rel).c_str(), type)) << rel;
    }
    static std::string root;
    static bool painted;
};
std::string PicturesTest::root;
bool PicturesTest::painted = false;

TEST_F(PicturesTest, NinePicturesAtPowerOfTwoSizesWhereTheGameLooks) {
    const struct {
        const char* path;
        ImageType type;
        int width, height;
    } pictures[] = {
        {"run/a.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"run/b.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"run/c.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"run/d.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"demoData/wall.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"demoData/blocks.png", IMAGE_TYPE_PNG, 256, 256},
        {"demoData/background.jpg", IMAGE_TYPE_JPEG, 1024, 512},
        {"demoData/background_1.png", IMAGE_TYPE_PNG, 2048, 512},
        {"demoData/background_2.png", IMAGE_TYPE_PNG, 2048, 512},
    };
    Colour previousSlide{-1000, 0, 0, 0};
    for (const auto& p : pictures) {
        Image im;
        load(im, p.path, p.type);
        EXPECT_EQ(im.getWidth(), p.width) << p.path;
        EXPECT_EQ(im.getHeight(), p.height) << p.path;
        // Not blank: the picture has contrast.
        if (im.getWidth() == 0) continue;
        const Colour m = mean(im, 0, 0, im.getWidth(), im.getHeight());
        double spread = 0;
        for (int i = 0; i < 256; ++i)
            spread =
                std::max(spread, distanceWithAlpha(pixel(im, (i * 97) % im.getWidth(), (i * 61) % im.getHeight()), m));
        EXPECT_GT(spread, 30.0) << p.path;
        if (std::string(p.path).find("run/") == 0) {
            EXPECT_GT(distance(m, previousSlide), 8.0) << p.path << " differs from the slide before";
            previousSlide = m;
        }
    }
}

TEST_F(PicturesTest, AtlasTilesFillTheSampledCentreAndExtendToTheirCell) {
    Image im;
    load(im, "demoData/blocks.png", IMAGE_TYPE_PNG);
    ASSERT_EQ(im.getWidth(), 256);
    Colour tiles[16];
    for (int t = 0; t < 16; ++t) {
        const int x0 = (t % 4) * 64, y0 = (t / 4) * 64;
        // The quad samples u from 1/16 to 3/16 of the picture: pixels 16 to
        // 47 of the cell. Outside them the tile's edge repeats, so filtering
        // at the sampled edge never reaches another colour.
        for (int i = 16; i < 48; ++i) {
            for (int k = 0; k < 16; ++k) {
                EXPECT_EQ(distance(pixel(im, x0 + k, y0 + i), pixel(im, x0 + 16, y0 + i)), 0.0) << "tile " << t;
                EXPECT_EQ(distance(pixel(im, x0 + 63 - k, y0 + i), pixel(im, x0 + 47, y0 + i)), 0.0) << "tile " << t;
                EXPECT_EQ(distance(pixel(im, x0 + i, y0 + k), pixel(im, x0 + i, y0 + 16)), 0.0) << "tile " << t;
            }
        }
        tiles[t] = mean(im, x0 + 16, y0 + 16, 32, 32);
        // A bevel: the top edge of the face is lighter than the bottom one.
        if (t > 0) {
            const Colour top = mean(im, x0 + 24, y0 + 18, 16, 2), bottom = mean(im, x0 + 24, y0 + 44, 16, 2);
            EXPECT_GT(top.r + top.g + top.b, bottom.r + bottom.g + bottom.b + 60) << "tile " << t;
            EXPECT_EQ(tiles[t].a, 255.0) << "tile " << t;
        }
    }
    // The empty cell is dark; the seven piece colours are far apart.
    EXPECT_LT(tiles[0].r + tiles[0].g + tiles[0].b, 120.0);
    for (int a = 1; a <= 7; ++a) {
        EXPECT_GT(distance(tiles[a], tiles[0]), 100.0) << a;
        for (int b = a + 1; b <= 7; ++b) EXPECT_GT(distance(tiles[a], tiles[b]), 50.0) << a << " and " << b;
    }
}

TEST_F(PicturesTest, WallHasFourDistinctFaces) {
    Image im;
    load(im, "demoData/wall.jpg", IMAGE_TYPE_JPEG);
    ASSERT_EQ(im.getWidth(), 1024);
    // The middle of each quadrant, inside the frame of quoins and cornice.
    Colour faces[4];
    for (int q = 0; q < 4; ++q) faces[q] = mean(im, (q % 2) * 512 + 64, (q / 2) * 256 + 40, 384, 170);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_GT(distance(faces[a], faces[b]), 40.0) << a << " and " << b;
}

TEST_F(PicturesTest, OverlaysRepeatAtTwoThirdsOfTheirWidth) {
    for (const char* path : {"demoData/background_1.png", "demoData/background_2.png"}) {
        Image im;
        load(im, path, IMAGE_TYPE_PNG);
        ASSERT_EQ(im.getWidth(), 2048) << path;
        const int w = im.getWidth(), h = im.getHeight();
        const double period = w * 2.0 / 3.0;
        // Compare the first third with the last, sampling the last between
        // its pixels (the period is not a whole number of them), and with an
        // unrelated shift for scale.
        double seam = 0, other = 0, alpha = 0;
        int n = 0;
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x + 1 < w / 3; x += 2) {
                const double sx = x + period;
                const int i = int(sx);
                const double f = sx - i;
                const Colour a = pixel(im, i, y), b = pixel(im, std::min(i + 1, w - 1), y);
                const double shifted = a.a * (1 - f) + b.a * f;
                const Colour c = pixel(im, x, y);
                seam += std::fabs(c.a - shifted);
                other += std::fabs(c.a - pixel(im, x + w / 2, y).a);
                alpha += c.a;
                ++n;
            }
        }
        seam /= n;
        other /= n;
        alpha /= n;
        EXPECT_GT(alpha, 5.0) << path << " shows something";
        EXPECT_LT(alpha, 200.0) << path << " lets the sky through";
        EXPECT_LT(seam, 4.0) << path;
        EXPECT_GT(other, 4 * seam + 8.0) << path;
        // The right edge meets the picture at one third of the width, so
        // the jump back from the end of the scroll shows the same column.
        double edge = 0;
        for (int y = 0; y < h; ++y) edge += std::fabs(pixel(im, w - 1, y).a - pixel(im, int(w / 3.0 - 0.5), y).a);
        EXPECT_LT(edge / h, 6.0) << path;
    }
}

// The game runs in build/run: the slides there, the rest in "../demoData/".
TEST(Demodata, TheBuildPutsThePicturesWhereTheGameLooks) {
    const std::string build = QUILL_BINARY_DIR;
    for (const char* name :
         {"run/a.jpg", "run/b.jpg", "run/c.jpg", "run/d.jpg", "demoData/wall.jpg", "demoData/blocks.png",
          "demoData/background.jpg", "demoData/background_1.png", "demoData/background_2.png"}) {
        struct stat st;
        ASSERT_EQ(stat((build + "/" + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_GT(st.st_size, 1000) << name;
    }
}

TEST(Demodata, RefusesBadArgumentsAndFolders) {
    EXPECT_NE(std::system((kDemodata + " 2>/dev/null").c_str()), 0);
    char tmpl[] = "/tmp/quill_pictures_bad_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string file = dir + "/file";
    ASSERT_EQ(std::system(("touch " + file).c_str()), 0);
    EXPECT_NE(std::system((kDemodata + " " + file + " " + dir + "/data 2>/dev/null").c_str()), 0);
    struct stat st;
    EXPECT_EQ(stat((dir + "/data/wall.jpg").c_str(), &st), -1) << "nothing written after a refusal";
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
