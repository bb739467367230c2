// The box builder: the 36-vertex table, corner sorting, face rectangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/BoxBuilder.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"

namespace {

// One row of the table: normal, u, v and which corner on each axis
// ("x0" the minimum, "x1" the maximum).
struct Row {
    float nx, ny, nz;
    float u, v;
    // Parsed by expectBox with sscanf: the digit after each axis letter selects hi when it is 1
    // and lo when it is 0.
    const char* corner;
};

// clang-format off
const Row kTable[36] = {
    {0, 0, 1, 0, 0, "x0 y0 z1"}, {0, 0, 1, 0, 1, "x0 y1 z1"}, {0, 0, 1, 1, 1, "x1 y1 z1"},
    {0, 0, 1, 0, 0, "x0 y0 z1"}, {0, 0, 1, 1, 1, "x1 y1 z1"}, {0, 0, 1, 1, 0, "x1 y0 z1"},
    {0, 0, -1, 1, 0, "x0 y0 z0"}, {0, 0, -1, 0, 0, "x1 y0 z0"}, {0, 0, -1, 0, 1, "x1 y1 z0"},
    {0, 0, -1, 1, 0, "x0 y0 z0"}, {0, 0, -1, 0, 1, "x1 y1 z0"}, {0, 0, -1, 1, 1, "x0 y1 z0"},
    {1, 0, 0, 1, 0, "x1 y0 z0"}, {1, 0, 0, 0, 0, "x1 y0 z1"}, {1, 0, 0, 0, 1, "x1 y1 z1"},
    {1, 0, 0, 1, 0, "x1 y0 z0"}, {1, 0, 0, 0, 1, "x1 y1 z1"}, {1, 0, 0, 1, 1, "x1 y1 z0"},
    {-1, 0, 0, 0, 0, "x0 y0 z0"}, {-1, 0, 0, 0, 1, "x0 y1 z0"}, {-1, 0, 0, 1, 1, "x0 y1 z1"},
    {-1, 0, 0, 0, 0, "x0 y0 z0"}, {-1, 0, 0, 1, 1, "x0 y1 z1"}, {-1, 0, 0, 1, 0, "x0 y0 z1"},
    {0, 1, 0, 0, 1, "x0 y1 z0"}, {0, 1, 0, 1, 1, "x1 y1 z0"}, {0, 1, 0, 1, 0, "x1 y1 z1"},
    {0, 1, 0, 0, 1, "x0 y1 z0"}, {0, 1, 0, 1, 0, "x1 y1 z1"}, {0, 1, 0, 0, 0, "x0 y1 z1"},
    {0, -1, 0, 1, 0, "x0 y0 z0"}, {0, -1, 0, 1, 1, "x0 y0 z1"}, {0, -1, 0, 0, 1, "x1 y0 z1"},
    {0, -1, 0, 1, 0, "x0 y0 z0"}, {0, -1, 0, 0, 1, "x1 y0 z1"}, {0, -1, 0, 0, 0, "x1 y0 z0"},
};
// clang-format on

const UvRect kRects[6] = {{0.1f, 0.2f, 0.3f, 0.4f},     {0.5f, 0.6f, 0.7f, 0.8f},     {0.15f, 0.25f, 0.35f, 0.45f},
                          {0.55f, 0.65f, 0.75f, 0.85f}, {0.01f, 0.02f, 0.03f, 0.04f}, {0.9f, 0.8f, 0.7f, 0.6f}};

// Checks the Mesh against the table for the sorted corners lo and hi; face f
// maps its coordinates through rects[f] when that is set.
void expectBox(const Mesh& m, const float lo[3], const float hi[3], const UvRect* const rects[6]) {
    // A fatal check, because the loop below dereferences getVertex for 36 indices; ASSERT leaves
    // just this helper, and the calling test goes on.
    ASSERT_EQ(m.getVertexCount(), 36u);
    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const Row& r = kTable[i];
        const MeshVertex* v = m.getVertex(uint32_t(i));
        int cx, cy, cz;
        ASSERT_EQ(std::sscanf(r.corner, "x%d y%d z%d", &cx, &cy, &cz), 3);
        // Coordinates are compared without tolerance; the tests pass small whole numbers and
        // halves, which a float holds exactly.
        EXPECT_EQ(v->x, cx ? hi[0] : lo[0]);
        EXPECT_EQ(v->y, cy ? hi[1] : lo[1]);
        EXPECT_EQ(v->z, cz ? hi[2] : lo[2]);
        EXPECT_EQ(v->nx, r.nx);
        EXPECT_EQ(v->ny, r.ny);
        EXPECT_EQ(v->nz, r.nz);
        // Six rows in a run make one face, so vertices 0 to 5 use rects[0] and 30 to 35 use
        // rects[5]. A null entry leaves that face with the plain 0 and 1.
        const UvRect* rect = rects ? rects[i / 6] : nullptr;
        // The table's u is 0 or 1, so it serves as a switch between the two ends of the rectangle.
        // Vertex 7 has u 0 on face 1: with kRects[1] there it must read uStart, 0.5.
        EXPECT_EQ(v->u, rect ? (r.u == 1 ? rect->uEnd : rect->uStart) : r.u);
        EXPECT_EQ(v->v, rect ? (r.v == 1 ? rect->vEnd : rect->vStart) : r.v);
    }
}

// The same box in four corner orders: ascending, descending and two mixed ones. In the third, a
// holds the maximum of x and z but the minimum of y, so swapping whole corners would not sort it;
// the axes have to be ordered one by one.
TEST(BoxBuilder, TableForEveryCornerOrder) {
    const float lo[3] = {2, 3, 4}, hi[3] = {5, 6, 7};
    struct Case {
        ORVA_Float3 a, b;
    } cases[] = {{{2, 3, 4}, {5, 6, 7}}, {{5, 6, 7}, {2, 3, 4}}, {{5, 3, 7}, {2, 6, 4}}, {{2, 6, 4}, {5, 3, 7}}};
    for (const Case& c : cases) {
        Mesh m;
        ASSERT_TRUE(m.buildBoxFromCorners(c.a, c.b));
        expectBox(m, lo, hi, nullptr);
        EXPECT_EQ(m.getBoundsMin().x, 2.0f);
        EXPECT_EQ(m.getBoundsMax().z, 7.0f);
        EXPECT_EQ(m.getCentre().x, 0.0f);  // left to the model reader
        EXPECT_EQ(m.getExtent(), 0.0f);
    }
}

TEST(BoxBuilder, FaceRectanglesReplaceZeroAndOne) {
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    struct Case {
        const char* what;
        std::vector<int> present;  // indices of kRects given; -1 null
        // True for a list of exactly six entries; lists of five, seven or none are ignored whole,
        // and the box keeps plain 0 and 1.
        bool mapped;
    } cases[] = {
        {"all six", {0, 1, 2, 3, 4, 5}, true},
        {"second null", {0, -1, 2, 3, 4, 5}, true},
        {"only the last", {-1, -1, -1, -1, -1, 5}, true},
        {"five", {0, 1, 2, 3, 4}, false},
        {"seven", {0, 1, 2, 3, 4, 5, 0}, false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UvRect*> faces;
        for (int k : c.present) faces.push_back(k < 0 ? nullptr : const_cast<UvRect*>(&kRects[k]));
        const UvRect* expected[6] = {};
        if (c.mapped)
            for (int f = 0; f < 6; ++f) expected[f] = faces[f];
        Mesh m;
        ASSERT_TRUE(m.buildBox(ORVA_Float3{-1, -1, -1}, ORVA_Float3{1, 1, 1}, &faces));
        expectBox(m, lo, hi, expected);
    }
    // The +Z rectangle (0.1, 0.2, 0.3, 0.4): vertex 1 (0.1, 0.4), vertex 5 (0.3, 0.2).
    std::vector<UvRect*> front = {const_cast<UvRect*>(&kRects[0]), nullptr, nullptr, nullptr, nullptr, nullptr};
    Mesh m;
    ASSERT_TRUE(m.buildBox(ORVA_Float3{0, 0, 0}, ORVA_Float3{1, 1, 1}, &front));
    EXPECT_EQ(m.getVertex(1)->u, 0.1f);
    EXPECT_EQ(m.getVertex(1)->v, 0.4f);
    EXPECT_EQ(m.getVertex(5)->u, 0.3f);
    EXPECT_EQ(m.getVertex(5)->v, 0.2f);
}

TEST(BoxBuilder, ShortFormsAndClearing) {
    // The default is static, not part of one Mesh. With 0 here and 1 set on m below, a later
    // getSmooth() of 0 shows that building took the default again.
    Mesh::setDefaultSmooth(0);
    Mesh m;
    Material mat;
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{1, 2, 3});
    m.setSmooth(1);
    ASSERT_TRUE(m.buildUnitBox());
    EXPECT_EQ(m.getMaterial(), nullptr);
    EXPECT_EQ(m.getPosition().x, 0.0f);
    EXPECT_EQ(m.getSmooth(), 0);
    Mesh::setDefaultSmooth(1);
    const float unitLo[3] = {-1, -1, -1}, unitHi[3] = {1, 1, 1};
    expectBox(m, unitLo, unitHi, nullptr);
    const MeshVertex* v0 = m.getVertex(0);
    EXPECT_EQ(v0->x, -1.0f);
    EXPECT_EQ(v0->y, -1.0f);
    EXPECT_EQ(v0->z, 1.0f);

    // The argument is a half size: 0.5 in x gives -0.5 to 0.5. Building on the same Mesh again
    // replaces the old vertices, so the count stays 36 rather than growing to 72.
    ASSERT_TRUE(m.buildCenteredBox(ORVA_Float3{0.5f, 2, 3}));
    const float cLo[3] = {-0.5f, -2, -3}, cHi[3] = {0.5f, 2, 3};
    expectBox(m, cLo, cHi, nullptr);

    // Flat on one axis: still 36 vertices.
    ASSERT_TRUE(m.buildBoxFromCorners(ORVA_Float3{0, 1, 0}, ORVA_Float3{2, 1, 2}));
    // With y equal on both corners the four side faces have no area, yet expectBox still wants the
    // table's normals. A normal worked out from the triangle's edges would be zero there.
    const float fLo[3] = {0, 1, 0}, fHi[3] = {2, 1, 2};
    expectBox(m, fLo, fHi, nullptr);
}

}  // namespace
