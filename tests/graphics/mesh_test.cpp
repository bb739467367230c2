// Mesh without a GL context: vertices, bounds, transforms, and what draw
// hands to the renderer (a recording renderer stands in for GL here; the
// pixels are checked in mesh_gl_test).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/Matrix4.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Renderer.h"
#include "engine/physics/PhysicsBody.h"
#include "tests/graphics/mesh_recorder.h"
#include "tests/support/RotationUtil.h"

namespace {

using meshtest::RecordingRenderer;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

void expectFloat3(const ORVA_Float3& v, float x, float y, float z, const char* what = "") {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

// The initialiser runs u, v, normal, position: texture point (0.5, 0.25) and normal +Z are the
// same for all vertices, so tests vary the position alone.
MeshVertex at(float x, float y, float z) { return MeshVertex{0.5f, 0.25f, 0, 0, 1, x, y, z}; }

// The default smooth value, the draw renderer and the current renderer are shared by all meshes,
// so they are reset around each test; otherwise one test's recorder or default would leak into the
// next.
class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        Mesh::setDefaultSmooth(1);
        Mesh::setDrawRenderer(nullptr);
    }
    void TearDown() override {
        Mesh::setDefaultSmooth(1);
        Mesh::setDrawRenderer(nullptr);
        Renderer::setCurrent(nullptr);
    }
};

TEST_F(MeshTest, NewAndClearedMeshesTakeTheDefaults) {
    Mesh m;
    EXPECT_EQ(m.getVertexCount(), 0u);
    EXPECT_EQ(m.getVertices(), nullptr);
    expectFloat3(m.getScale(), 1, 1, 1);
    EXPECT_EQ(m.getSmooth(), 1);
    // Changing the default affects meshes made or cleared afterwards: flat starts at 0, and m,
    // made while it was 1, takes 0 at the clear below.
    Mesh::setDefaultSmooth(0);
    Mesh flat;
    EXPECT_EQ(flat.getSmooth(), 0);
    Mesh parent;
    Material mat;
    // Every property checked after clear() first gets a value that differs from its default, so a
    // field that clear() skipped would show.
    m.attach(&parent, ORVA_Float3{1, 2, 3});
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{4, 5, 6});
    m.setRotation(ORVA_Float3{7, 8, 9});
    m.setScale(3.0f);
    m.clear();
    EXPECT_EQ(m.getParent(), nullptr);
    EXPECT_EQ(m.getMaterial(), nullptr);
    expectFloat3(m.getOffset(), 0, 0, 0);
    expectFloat3(m.getPosition(), 0, 0, 0);
    expectFloat3(m.getRotation(), 0, 0, 0);
    expectFloat3(m.getScale(), 1, 1, 1);
    EXPECT_EQ(m.getSmooth(), 0);

    // The default is still 0 on entry, so the first call returns 0; the second returns 1 and
    // leaves the default at 1.
    EXPECT_EQ(Mesh::setOrGetDefaultSmooth(1, 0), 0);
    EXPECT_EQ(Mesh::setOrGetDefaultSmooth(1, 1), 1);
    EXPECT_EQ(Mesh::getDefaultSmooth(), 1);
}

TEST_F(MeshTest, SetVerticesRefusesEmptyInputAndOtherwiseClears) {
    Mesh m;
    Material mat;
    MeshVertex tri[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{1, 2, 3});
    // A null array or a count of 0 is refused before anything is reset, which is why the material
    // and position set above must survive.
    EXPECT_FALSE(m.setVertices(nullptr, 6, 1));
    EXPECT_FALSE(m.setVertices(tri, 0, 1));
    EXPECT_FALSE(m.copyVertices(nullptr, 3));
    EXPECT_EQ(m.getMaterial(), &mat);
    expectFloat3(m.getPosition(), 1, 2, 3);

    ASSERT_TRUE(m.copyVertices(tri, 3));
    // A successful call starts from a cleared mesh, so material and transform have to be set after
    // the vertices, not before.
    EXPECT_EQ(m.getMaterial(), nullptr);
    expectFloat3(m.getPosition(), 0, 0, 0);
    EXPECT_NE(m.getVertices(), tri);
    EXPECT_EQ(m.getVertex(1)->x, 1.0f);
    expectFloat3(m.getBoundsMax(), 0, 0, 0);  // bounds are not computed

    // Allocated with new[] because the Mesh takes ownership and frees it; the stack array tri
    // could not be handed over this way, and the test must not delete owned itself.
    MeshVertex* owned = new MeshVertex[2]{at(5, 0, 0), at(6, 0, 0)};
    ASSERT_TRUE(m.setVertices(owned, 2, 0));  // adopted, freed by the Mesh
    EXPECT_EQ(m.getVertices(), owned);
    EXPECT_EQ(m.getVertexCount(), 2u);
}

TEST_F(MeshTest, TheMeshsOwnArrayCanBeGivenBack) {
    Mesh m;
    MeshVertex tri[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    ASSERT_TRUE(m.copyVertices(tri, 3));
    Material mat;
    m.setMaterial(&mat);

    // Copying from itself reads the old array before freeing it.
    ASSERT_TRUE(m.copyVertices(m.getVertices(), 3));
    EXPECT_EQ(m.getVertex(1)->x, 1.0f);
    EXPECT_EQ(m.getMaterial(), nullptr);
    // A tail of the own array can be copied too.
    ASSERT_TRUE(m.copyVertices(m.getVertices() + 1, 2));
    // The copy starts at old vertex 1, so the count drops from 3 to 2 and the vertex with x = 1
    // moves to index 0.
    EXPECT_EQ(m.getVertexCount(), 2u);
    EXPECT_EQ(m.getVertex(0)->x, 1.0f);

    // Adopting the own array keeps it (no double free), and the rest clears.
    MeshVertex* own = m.getVertex(0);
    // Set again so that the null check after the adoption proves a reset; the copies above had
    // already cleared it.
    m.setMaterial(&mat);
    ASSERT_TRUE(m.setVertices(own, 2, 0));
    EXPECT_EQ(m.getVertices(), own);
    EXPECT_EQ(m.getMaterial(), nullptr);

    // Past the own array's end, or adopting its middle: refused, unchanged.
    m.setMaterial(&mat);
    // The array now holds 2 vertices. Three from the start run past its end, and so do two from
    // index 1, since 1 + 2 = 3.
    EXPECT_FALSE(m.copyVertices(m.getVertices(), 3));
    EXPECT_FALSE(m.copyVertices(m.getVertices() + 1, 2));
    // Index 1 lies inside the array, but a pointer into the middle of a new[] block cannot be
    // freed, so it cannot be adopted.
    EXPECT_FALSE(m.setVertices(m.getVertex(1), 1, 0));
    EXPECT_EQ(m.getVertexCount(), 2u);
    EXPECT_EQ(m.getMaterial(), &mat);
}

TEST_F(MeshTest, OutOfRangeIndicesShareAZeroVertexZeroedOnEveryCall) {
    Mesh m;
    MeshVertex tri[3] = {at(1, 2, 3), at(4, 5, 6), at(7, 8, 9)};
    ASSERT_TRUE(m.copyVertices(tri, 3));
    EXPECT_EQ(m.getVertex(2)->z, 9.0f);
    // With 3 vertices, index 3 is the first one out of range. It gives the same address as the
    // largest index, so callers get a usable pointer rather than null.
    MeshVertex* zero = m.getVertex(3);
    EXPECT_EQ(zero, m.getVertex(0xFFFFFFFFu));
    zero->x = 42;  // a careless caller
    zero->nz = 1;
    Mesh empty;
    // Asked through a different, empty mesh: the values written above must be gone, because the
    // zero vertex is reset on each out-of-range call. A pointer kept from an earlier call
    // therefore loses what was written to it.
    const MeshVertex* again = empty.getVertex(0);
    EXPECT_EQ(again->x, 0.0f);
    EXPECT_EQ(again->nz, 0.0f);
}

TEST_F(MeshTest, ComputeBoundsTakesTheVertexExtremes) {
    Mesh m;
    // Without vertices the bounds stay at zero instead of taking some starting extreme.
    m.computeBounds();
    expectFloat3(m.getBoundsMin(), 0, 0, 0);
    expectFloat3(m.getBoundsMax(), 0, 0, 0);
    // The extremes are spread over the vertices: the minimum takes x from the second, y from the
    // third and z from the first, so no single vertex equals either corner.
    MeshVertex v[4] = {at(3, 4, 5), at(1, 9, 7), at(2, 2, 6), at(5, 3, 8)};
    ASSERT_TRUE(m.copyVertices(v, 4));
    m.computeBounds();
    expectFloat3(m.getBoundsMin(), 1, 2, 5);  // all positive: not 0
    expectFloat3(m.getBoundsMax(), 5, 9, 8);
    // computeBounds fills the minimum and maximum but leaves centre and extent alone; after
    // copyVertices they are still 0.
    expectFloat3(m.getCentre(), 0, 0, 0);
    EXPECT_EQ(m.getExtent(), 0.0f);
}

TEST_F(MeshTest, NormalizeSizeScalesByTheLargestBound) {
    Mesh m;
    MeshVertex v[3] = {at(-1, -4, 0), at(3, 2, 1), at(1, 1, 0.5f)};
    ASSERT_TRUE(m.copyVertices(v, 3));
    m.normalizeSize(ORVA_Float3{2, 2, 2});  // bounds still 0: nothing
    EXPECT_EQ(m.getVertex(1)->x, 3.0f);
    m.computeBounds();
    // The bounds are (-1, -4, 0) to (3, 2, 1), so the largest magnitude is 4 and the factor is 2 /
    // 4 = 0.5. Vertices and bounds are both multiplied by it, which keeps them in step without
    // another computeBounds.
    m.normalizeSize(ORVA_Float3{2, 2, 2});
    expectFloat3(m.getBoundsMin(), -0.5f, -2, 0);
    expectFloat3(m.getBoundsMax(), 1.5f, 1, 0.5f);
    const MeshVertex* p = m.getVertex(1);
    EXPECT_FLOAT_EQ(p->x, 1.5f);
    EXPECT_FLOAT_EQ(p->y, 1.0f);
    EXPECT_FLOAT_EQ(p->z, 0.5f);
    EXPECT_EQ(p->u, 0.5f);  // texture coordinates and normals stay
    EXPECT_EQ(p->nz, 1.0f);

    // The largest magnitude is the 2 in y = -2, so the factor is 1 / 2 and y becomes -1.
    m.normalizeSize();  // to 1: the largest bound is now 2
    expectFloat3(m.getBoundsMin(), -0.25f, -1, 0);
    // From a largest magnitude of 1 the factor is 4, which brings back the bounds the mesh started
    // with.
    m.normalizeSizeUniform(4);
    expectFloat3(m.getBoundsMin(), -1, -4, 0);
    expectFloat3(m.getBoundsMax(), 3, 2, 1);

    // The result is the larger magnitude without its sign: -3 against 2 gives 3.
    EXPECT_EQ(maxAbs(-3, 2), 3.0f);
    EXPECT_EQ(maxAbs(1, -2), 2.0f);
}

TEST_F(MeshTest, ScaleZeroAndNaNBecomeOneInTheCallersValueToo) {
    Mesh m;
    // A named variable, because setScale writes its corrections back into the argument: the zeros
    // in x and z come back as 1, and 2 is untouched.
    ORVA_Float3 s{0, 2, 0};
    m.setScale(s);
    expectFloat3(s, 1, 2, 1);
    expectFloat3(m.getScale(), 1, 2, 1);
    // NaN is replaced per component, while a negative scale is valid and kept, so -3 passes
    // through as a mirroring.
    ORVA_Float3 n{kNaN, -3, 0.5f};
    m.setScale(n);
    expectFloat3(m.getScale(), 1, -3, 0.5f);
    // The single-float form sets all three axes and follows the same rule for zero and NaN.
    m.setScale(0.0f);
    expectFloat3(m.getScale(), 1, 1, 1);
    m.setScale(kNaN);
    expectFloat3(m.getScale(), 1, 1, 1);
    m.setScale(-2.0f);
    expectFloat3(m.getScale(), -2, -2, -2);
}

TEST_F(MeshTest, PositionAndRotationSetOrAdd) {
    Mesh m;
    m.setPosition(ORVA_Float3{1, 2, 3});
    m.setPosition(ORVA_Float3{1, 1, 1}, 1);
    // A second argument of 1 adds to the stored value, (1, 2, 3) + (1, 1, 1); without it the value
    // is replaced.
    expectFloat3(m.getPosition(), 2, 3, 4);
    m.setPosition(ORVA_Float3{5, 5, 5}, 2);  // only 1 adds
    expectFloat3(m.getPosition(), 5, 5, 5);
    m.setRotation(ORVA_Float3{10, 20, 30});
    m.setRotation(ORVA_Float3{1, 2, 3}, 1);
    expectFloat3(m.getRotation(), 11, 22, 33);
    m.setRotation(ORVA_Float3{0, 0, 0}, 0);
    expectFloat3(m.getRotation(), 0, 0, 0);
}

TEST_F(MeshTest, AttachNullKeepsTheParentAndDetachKeepsTheOffset) {
    Mesh parent, child;
    child.attach(&parent, ORVA_Float3{1, 2, 3});
    // A null parent makes the whole call a no-op, so the new offset (9, 9, 9) is dropped too;
    // detach() is the way to remove a parent.
    child.attach(nullptr, ORVA_Float3{9, 9, 9});
    EXPECT_EQ(child.getParent(), &parent);
    expectFloat3(child.getOffset(), 1, 2, 3);
    child.detach();
    EXPECT_EQ(child.getParent(), nullptr);
    // Unlike clear(), detach() leaves the offset in place.
    expectFloat3(child.getOffset(), 1, 2, 3);
}

TEST_F(MeshTest, DrawHandsEverythingToTheFirstRendererInOrder) {
    RecordingRenderer first, later;
    Mesh m;
    MeshVertex tri[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    m.draw();  // no renderer yet: nothing, nothing remembered
    EXPECT_EQ(Mesh::getDrawRenderer(), nullptr);

    Renderer::setCurrent(&first);
    // The renderer is looked up and remembered before the vertex check, so even an empty mesh
    // fixes the one that later draws use.
    m.draw();  // no vertices: nothing drawn, but the renderer is found
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(Mesh::getDrawRenderer(), &first);

    ASSERT_TRUE(m.copyVertices(tri, 3));
    Material mat;
    m.setMaterial(&mat);
    m.setPosition(ORVA_Float3{1, 2, 3});
    m.setRotation(ORVA_Float3{4, 5, 6});
    ORVA_Float3 scale{7, 8, 9};
    m.setScale(scale);
    m.setSmooth(2);
    // Meshes share the remembered renderer, and draw() looks at the current one while none is
    // remembered. Changing the current renderer now has no effect; that takes setDrawRenderer.
    Renderer::setCurrent(&later);  // the remembered one is kept
    m.draw();
    ASSERT_EQ(first.calls.size(), 1u);
    EXPECT_TRUE(later.calls.empty());
    const RecordingRenderer::Call& c = first.calls[0];
    // The mesh's own array is passed on without a copy, so the addresses must match.
    EXPECT_EQ(c.vertices, m.getVertices());
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.material, &mat);
    EXPECT_EQ(c.mesh, &m);
    expectFloat3(c.position, 1, 2, 3);
    expectFloat3(c.angles, 4, 5, 6);
    expectFloat3(c.scale, 7, 8, 9);
    EXPECT_EQ(c.smooth, 2);

    m.setMaterial(nullptr);  // no material draws with the defaults
    m.draw();
    ASSERT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(first.calls[1].material, nullptr);
}

TEST_F(MeshTest, ADestroyedRendererIsForgotten) {
    {
        // The inner block ends the recorder's life before the checks below. Both the current and
        // the remembered pointer must be null by then, or the next draw would call a dead object.
        RecordingRenderer gone;
        Renderer::setCurrent(&gone);
        Mesh m;
        m.draw();
        EXPECT_EQ(Mesh::getDrawRenderer(), &gone);
    }
    EXPECT_EQ(Mesh::getDrawRenderer(), nullptr);
    EXPECT_EQ(Renderer::getCurrent(), nullptr);
}

TEST_F(MeshTest, NearlyTransparentMaterialsHideTheMesh) {
    RecordingRenderer rec;
    // Setting the draw renderer directly skips the lookup of the current one, which stays null
    // here.
    Mesh::setDrawRenderer(&rec);
    Mesh m;
    MeshVertex tri[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    ASSERT_TRUE(m.copyVertices(tri, 3));
    struct Case {
        float alpha;
        // The limit is 0.05 and counts as visible: 0.0499999 is skipped, 0.05 is drawn.
        bool drawn;
    } cases[] = {{0.04f, false}, {0.0499999f, false}, {0.05f, true}, {1, true}, {0, false}};
    for (const Case& c : cases) {
        Material mat;
        mat.setAlpha(c.alpha);
        m.setMaterial(&mat);
        // Emptied for each case so that the size counts this draw alone.
        rec.calls.clear();
        m.draw();
        EXPECT_EQ(rec.calls.size(), c.drawn ? 1u : 0u) << c.alpha;
    }
}

// Rx * Ry * Rz (the renderer's order) of angles in degrees.
Math::Matrix4 rendererMatrix(const ORVA_Float3& a) { return rotationtest::compose(a.x, 'X', a.y, 'Y', a.z, 'Z'); }

// Rz * Ry * Rx (the math types' and the physics body's order).
Math::Matrix4 mathMatrix(const ORVA_Float3& a) { return rotationtest::compose(a.z, 'Z', a.y, 'Y', a.x, 'X'); }

TEST_F(MeshTest, LinkedBodyGivesPositionAndRotationInTheRenderersOrder) {
    RecordingRenderer rec;
    Mesh::setDrawRenderer(&rec);
    Mesh m;
    MeshVertex tri[3] = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
    ASSERT_TRUE(m.copyVertices(tri, 3));
    m.setPosition(ORVA_Float3{9, 9, 9});
    m.setRotation(ORVA_Float3{1, 2, 3});

    PhysicsBody body;
    m.setPhysicsBody(&body);
    EXPECT_EQ(m.getPhysicsBody(), &body);
    EXPECT_EQ(m.hasCreatedBody(), 0);
    // Linking is not enough: until the body is created, draw() ignores it and uses the position
    // and rotation set on the mesh.
    m.draw();  // not created: the Mesh's own transform
    ASSERT_EQ(rec.calls.size(), 1u);
    expectFloat3(rec.calls[0].position, 9, 9, 9);
    expectFloat3(rec.calls[0].angles, 1, 2, 3);

    // All three angles are non-zero so that the order of rotation matters; a turn about one axis
    // would give the same angles in either order.
    const ORVA_Float3 turn{30, 40, 50};
    body.setPosition(ORVA_Float3{1, -2, 3});
    body.setRotation(turn);
    ASSERT_EQ(body.createBox(ORVA_Float3{1, 1, 1}), 1);
    EXPECT_EQ(m.hasCreatedBody(), 1);
    m.draw();
    ASSERT_EQ(rec.calls.size(), 2u);
    expectFloat3(rec.calls[1].position, 1, -2, 3);
    // Drawing overwrites the mesh's own position (9, 9, 9) with the body's, so the earlier value
    // is lost once a created body is linked.
    expectFloat3(m.getPosition(), 1, -2, 3);  // stored in the Mesh
    // Drawn about X, then Y, then Z, the angles give the body's orientation.
    const Math::Matrix4 drawn = rendererMatrix(rec.calls[1].angles);
    const Math::Matrix4 want = mathMatrix(turn);
    // The matrices are compared, not the angles, because different angle triples describe the same
    // orientation in the two orders.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(drawn.m[i], want.m[i], 1e-5f) << i;
    const ORVA_Float3 stored = m.getRotation();
    EXPECT_FLOAT_EQ(stored.x, rec.calls[1].angles.x);
    // A total difference above one degree in x and z shows that the angles were converted and not
    // copied from the body.
    EXPECT_GT(std::fabs(stored.x - turn.x) + std::fabs(stored.z - turn.z), 1.0f);  // not the body's order

    // Destroying the body ends its effect while it is still linked; the null link afterwards must
    // give 0 as well.
    body.destroy();
    EXPECT_EQ(m.hasCreatedBody(), 0);
    m.setPhysicsBody(nullptr);
    EXPECT_EQ(m.hasCreatedBody(), 0);
}

TEST_F(MeshTest, ParentChainThroughTheCurrentRenderer) {
    RecordingRenderer rec;
    Renderer::setCurrent(&rec);
    Mesh root, middle, leaf;
    root.setPosition(ORVA_Float3{1, 2, 3});
    root.setRotation(ORVA_Float3{10, 20, 30});
    // The recorder's scale() keeps nothing, so this value leaves no entry in ops.
    root.setScale(5.0f);
    middle.attach(&root, ORVA_Float3{4, 5, 6});
    middle.setPosition(ORVA_Float3{7, 8, 9});
    middle.setRotation(ORVA_Float3{0, 45, 0});
    leaf.attach(&middle, ORVA_Float3{-1, -2, -3});
    Mesh::applyParentTransformsViaRenderer(&root);  // no parent: nothing
    Mesh::applyParentTransformsViaRenderer(nullptr);
    EXPECT_TRUE(rec.ops.empty());
    Mesh::applyParentTransformsViaRenderer(&leaf);
    // The chain runs from the outermost parent inwards: root's position and rotation, middle's
    // offset, position and rotation, then leaf's offset. The leaf's own position and rotation are
    // not part of it.
    const std::vector<char> ops = {'t', 'r', 't', 't', 'r', 't'};
    ASSERT_EQ(rec.ops, ops);
    const float want[6][3] = {{1, 2, 3}, {10, 20, 30}, {4, 5, 6}, {7, 8, 9}, {0, 45, 0}, {-1, -2, -3}};
    // Each value belongs to the operation at the same index, so a swapped offset and position
    // would fail here although both are 't'.
    for (int i = 0; i < 6; ++i) expectFloat3(rec.opValues[i], want[i][0], want[i][1], want[i][2]);
}

}  // namespace
