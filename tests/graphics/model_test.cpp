// The model file reader: seven-byte numbers, record layouts by flags,
// bounds, and every refusal.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/ModelReader.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low 24 bits, highest byte first; anything above 0xFFFFFF loses its top byte.
void put24(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// Seven-byte number: sign byte, integer part, fraction in 1e-7 units.
void putNumber(Bytes& b, double value) {
    // The sign is split off first and the rest is the magnitude: -2.5 becomes '-', 2 and
    // 5,000,000, not -3 plus a half.
    const bool neg = value < 0;
    const double a = std::fabs(value);
    const uint32_t i = uint32_t(a);
    // Rounded rather than cut, since a decimal fraction times 1e7 can land just below the whole
    // number meant.
    const uint32_t f = uint32_t(std::lround((a - i) * 1e7));
    b.push_back(neg ? '-' : '+');
    put24(b, i);
    put24(b, f);
}

// Fields left out are 0, so tests can give positions alone; with the normals flag set, such a
// vertex is written with a zero normal.
struct Vertex {
    double x = 0, y = 0, z = 0, u = 0, v = 0, nx = 0, ny = 0, nz = 0;
};

Bytes magic() {
    Bytes b(16);
    std::memcpy(b.data(), MODEL_MAGIC, 16);
    return b;
}

// A model file with the given flags and records; count overrides N.
Bytes model(uint8_t flags, const std::vector<Vertex>& vs, int64_t count = -1) {
    Bytes b = magic();
    b.push_back(flags);
    // A negative count means the true number of records. Tests pass another one to make the header
    // disagree with the data.
    const uint32_t n = count < 0 ? uint32_t(vs.size()) : uint32_t(count);
    // Four bytes, highest first. With 16 bytes of magic and one of flags the header is 21 bytes
    // long, the offset that the tests below count from.
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(n >> s));
    for (const Vertex& v : vs) {
        b.push_back('v');
        putNumber(b, v.x);
        putNumber(b, v.y);
        putNumber(b, v.z);
        // The order within a record is fixed: position, then texture numbers if bit 0 is set, then
        // the normal if bit 1 is set.
        if (flags & 1) {
            putNumber(b, v.u);
            putNumber(b, v.v);
            putNumber(b, 99);  // the unused third number
        }
        if (flags & 2) {
            putNumber(b, v.nx);
            putNumber(b, v.ny);
            putNumber(b, v.nz);
        }
    }
    return b;
}

void expectFloat3(const ORVA_Float3& v, float x, float y, float z, const char* what = "") {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// The state after a refused load: no vertices, zero bounds, centre and extent, and no material
// either.
void expectCleared(const Mesh& m) {
    EXPECT_EQ(m.getVertexCount(), 0u);
    EXPECT_EQ(m.getVertices(), nullptr);
    expectFloat3(m.getBoundsMin(), 0, 0, 0);
    expectFloat3(m.getBoundsMax(), 0, 0, 0);
    expectFloat3(m.getCentre(), 0, 0, 0);
    EXPECT_EQ(m.getExtent(), 0.0f);
    EXPECT_EQ(m.getMaterial(), nullptr);
}

TEST(ModelNumbers, SevenByteFixedPoint) {
    struct Case {
        unsigned char bytes[7];
        float want;
    } cases[] = {
        {{'-', 0, 0, 1, 0x4C, 0x4B, 0x40}, -1.5f},  // I 1, F 5,000,000
        {{'+', 0, 0, 1, 0x4C, 0x4B, 0x40}, 1.5f},
        {{0, 0, 0, 2, 0, 0, 0}, 2.0f},  // any other sign byte: positive
        {{'v', 0x01, 0x00, 0x00, 0, 0, 0}, 65536.0f},
        {{'+', 0, 0, 0, 0xFF, 0xFF, 0xFF}, float(16777215.0f * 1e-7f)},  // fraction past 1
        {{'+', 0xFF, 0xFF, 0xFF, 0, 0, 0}, 16777215.0f},
        {{'+', 0, 0, 3, 0, 0, 1}, 3.0f + 1e-7f},
    };
    // Compared exactly, so the reader's arithmetic has to round to the same float as the expected
    // expression.
    for (const Case& c : cases) EXPECT_EQ(readFixed7(c.bytes), c.want) << c.want;
    // The fraction is not limited to 9,999,999: 0xFFFFFF is 16,777,215, which gives 1.6777215.
    EXPECT_NEAR(readFixed7(cases[4].bytes), 1.6777215f, 1e-7f);

    const unsigned char negZero[7] = {'-', 0, 0, 0, 0, 0, 0};
    const float z = readFixed7(negZero);
    EXPECT_EQ(z, 0.0f);
    // Negative zero compares equal to 0, so the sign kept from the '-' byte shows up in signbit
    // alone.
    EXPECT_TRUE(std::signbit(z));

    const unsigned char triple[21] = {'+', 0, 0, 1, 0, 0, 0, '-', 0, 0, 2, 0, 0, 0, '+', 0, 0, 3, 0, 0, 0};
    expectFloat3(readFixed7Triple(triple), 1, -2, 3);
    const unsigned char be[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(readU32BE(be), 0x12345678u);
}

TEST(ModelReader, RecordLayoutFollowsTheFlags) {
    // The normal points along +Y, so it cannot be mistaken for the +Z that a record without
    // normals gets.
    const Vertex v{1.25, -2.5, 3, 0.5, 0.75, 0, 1, 0};
    struct Case {
        uint8_t flags;
        // One tag byte and three 7-byte numbers make 22; each of the two flags adds another 21,
        // giving 43 and 64. The upper six bits change nothing: 0xFC reads like 0 and 0xFF like 3.
        size_t recordSize;
        float u, v, nx, ny, nz;
    } cases[] = {
        {0, 22, 0, 0, 0, 0, 1},        {1, 43, 0.5f, 0.75f, 0, 0, 1}, {2, 43, 0, 0, 0, 1, 0},
        {3, 64, 0.5f, 0.75f, 0, 1, 0}, {0xFC, 22, 0, 0, 0, 0, 1},     {0xFF, 64, 0.5f, 0.75f, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        const Bytes b = model(c.flags, {v, v});
        ASSERT_EQ(b.size(), 21 + 2 * c.recordSize);
        Mesh m;
        ASSERT_TRUE(m.loadModel(b.data(), uint32_t(b.size())));
        ASSERT_EQ(m.getVertexCount(), 2u);
        // The second record is checked because it is found correctly only if the first was stepped
        // over by the right size.
        const MeshVertex* out = m.getVertex(1);
        EXPECT_FLOAT_EQ(out->x, 1.25f);
        EXPECT_FLOAT_EQ(out->y, -2.5f);
        EXPECT_FLOAT_EQ(out->z, 3.0f);
        EXPECT_FLOAT_EQ(out->u, c.u);
        EXPECT_FLOAT_EQ(out->v, c.v);
        EXPECT_FLOAT_EQ(out->nx, c.nx);
        EXPECT_FLOAT_EQ(out->ny, c.ny);
        EXPECT_FLOAT_EQ(out->nz, c.nz);
        // One byte short of the records fails.
        EXPECT_FALSE(m.loadModel(b.data(), uint32_t(b.size() - 1)));
        // The mesh held two vertices from the load above, so a failed load drops the old content
        // instead of keeping it.
        expectCleared(m);
    }
}

TEST(ModelReader, BoundsCentreAndExtent) {
    const Bytes b = model(0, {{0, 0, 0}, {2, 0, 0}, {0, 4, -2}});
    Mesh m;
    ASSERT_TRUE(m.loadModel(b.data(), uint32_t(b.size())));
    expectFloat3(m.getBoundsMin(), 0, 0, -2);
    expectFloat3(m.getBoundsMax(), 2, 4, 0);
    expectFloat3(m.getCentre(), 1, 2, -1);
    // The extent is the longest side of the bounds: the sides are 2, 4 and 2. The centre is the
    // midpoint of minimum and maximum.
    EXPECT_FLOAT_EQ(m.getExtent(), 4);

    // All coordinates positive: the minimum is the smallest, not 0.
    const Bytes p = model(0, {{5, 6, 7}, {3, 9, 8}, {4, 7, 10}, {0, 0, 0}}, 3);
    ASSERT_TRUE(m.loadModel(p.data(), uint32_t(p.size())));  // trailing record ignored
    EXPECT_EQ(m.getVertexCount(), 3u);
    // The fourth record is the origin; had it been read, the minimum would be 0 on every axis.
    expectFloat3(m.getBoundsMin(), 3, 6, 7);
    expectFloat3(m.getBoundsMax(), 5, 9, 10);
    EXPECT_FLOAT_EQ(m.getExtent(), 3);
}

TEST(ModelReader, RefusalsClearTheMesh) {
    const Bytes good = model(0, {{1, 2, 3}, {4, 5, 6}});
    Bytes badMagic = good;
    badMagic[0] = 'o';
    Bytes badSecond = good;
    // Offset 21 skips the header and 22 the first record, which lands on the second record's tag
    // byte.
    badSecond[21 + 22] = 'w';  // the first record was fine
    Bytes badFirst = good;
    badFirst[21] = 'V';
    const Bytes zero = model(0, {{1, 2, 3}}, 0);
    const Bytes huge = model(3, {{1, 2, 3}}, 0xFFFFFFFFll);  // claims 274 GB of records
    // Three records need 21 + 3 * 22 = 87 bytes, but two are present, 65 bytes in all.
    const Bytes over = model(0, {{1, 2, 3}, {4, 5, 6}}, 3);
    Bytes shortOne = magic();
    shortOne.insert(shortOne.end(), {0, 0, 0, 0, 1, 'v', 0, 0, 0, 0});  // 26 bytes, count 1
    ASSERT_EQ(shortOne.size(), 26u);
    struct Case {
        const char* what;
        const Bytes* b;
        uint32_t size;
    } cases[] = {
        {"wrong magic", &badMagic, uint32_t(badMagic.size())},
        {"second record not v", &badSecond, uint32_t(badSecond.size())},
        {"first record not v", &badFirst, uint32_t(badFirst.size())},
        {"count 0", &zero, uint32_t(zero.size())},
        {"count past the data", &huge, uint32_t(huge.size())},
        {"one record too many", &over, uint32_t(over.size())},
        {"26 bytes, record needs 43", &shortOne, 26},
        {"25 bytes", &good, 25},
        {"no data", nullptr, 100},
    };
    for (const Case& c : cases) {
        Mesh m;
        Material mat;
        // Each case starts from a loaded mesh with a material, so expectCleared proves that the
        // refusal emptied it and not that it was empty before.
        ASSERT_TRUE(m.loadModel(good.data(), uint32_t(good.size())));
        m.setMaterial(&mat);
        EXPECT_FALSE(m.loadModel(c.b ? c.b->data() : nullptr, c.size)) << c.what;
        expectCleared(m);
    }
}

TEST(ModelReader, LoadKeepsTheMaterialAndTransform) {
    const Bytes b = model(0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Mesh m;
    Material mat;
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{1, 1, 1});
    m.setSmooth(0);
    ASSERT_TRUE(m.loadModel(b.data(), uint32_t(b.size())));
    // A successful load from memory replaces the vertices and leaves the rest alone, so the
    // material may be set before loading.
    EXPECT_EQ(m.getMaterial(), &mat);
    expectFloat3(m.getPosition(), 1, 1, 1);
    EXPECT_EQ(m.getSmooth(), 0);
}

class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the buffer it is given, so the string must be writable, and
        // dir is taken from it after the call.
        std::string tmpl = (fs::temp_directory_path() / "quill-model-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot end the test
        // run.
        fs::remove_all(dir, ec);
    }
    std::string write(const char* name, const Bytes& b) {
        const std::string p = (dir / name).string();
        FILE* f = std::fopen(p.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            // An empty vector may have a null data(), so fwrite is skipped; opening the file has
            // already created it with length 0.
            if (!b.empty()) {
                EXPECT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
            }
            std::fclose(f);
        }
        return p;
    }
    fs::path dir;
};

TEST_F(ModelFiles, FileLoadClearsFirstAndRefusesBadFiles) {
    const Bytes b = model(3, {{1, 2, 3, 0.5, 0.5, 0, 0, 1}, {4, 5, 6}, {7, 8, -9}});
    const std::string good = write("good.model", b);
    Mesh m;
    Material mat;
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{1, 1, 1});
    ASSERT_TRUE(m.loadModelFile(good.c_str()));
    EXPECT_EQ(m.getVertexCount(), 3u);
    // This differs from loadModel, which keeps material and transform: here both have to be set
    // after loading.
    EXPECT_EQ(m.getMaterial(), nullptr);  // cleared before reading
    expectFloat3(m.getPosition(), 0, 0, 0);
    EXPECT_FLOAT_EQ(m.getExtent(), 15);  // z from -9 to 6

    const std::string empty = write("empty.model", {});
    // Three records of 64 bytes and the header make 213 bytes; without the last 10 the third
    // record is incomplete, and the two whole ones are not kept.
    const std::string cut = write("cut.model", Bytes(b.begin(), b.end() - 10));
    fs::create_directory(dir / "folder.model");
    const std::string folder = (dir / "folder.model").string();
    const std::string missing = (dir / "none.model").string();
    for (const std::string& p : {empty, cut, folder, missing}) {
        // Loaded afresh for each path so that there is something to clear, also when the file
        // cannot be opened at all.
        ASSERT_TRUE(m.loadModelFile(good.c_str()));
        EXPECT_FALSE(m.loadModelFile(p.c_str())) << p;
        expectCleared(m);
    }
    EXPECT_FALSE(m.loadModelFile(nullptr));
    EXPECT_FALSE(m.loadModelFile("/dev/zero"));  // not a regular file
}

}  // namespace
