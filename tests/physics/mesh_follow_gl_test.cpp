// A mesh linked to a falling body, drawn under the real GL context: the
// pixels show it where the body is, turned as the body is turned.
#include <GL/gl.h>
#include <GL/glu.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/graphics/Mesh.h"
#include "engine/graphics/PhysicsLink.h"
#include "engine/graphics/Renderer.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/platform/App.h"
#include "tests/physics/PhysicsTestUtil.h"
#include "tests/support/GlTestWindow.h"

namespace {

// 36 vertices of a box centred on the origin.
std::vector<MeshVertex> boxVertices(float hx, float hy, float hz) {
    std::vector<MeshVertex> out;
    const float h[3] = {hx, hy, hz};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k : order) {
                float p[3];
                p[axis] = side * h[axis];
                p[u] = corners[k][0] * h[u];
                p[v] = corners[k][1] * h[v];
                float n[3] = {0, 0, 0};
                n[axis] = side;
                out.push_back(MeshVertex{0, 0, n[0], n[1], n[2], p[0], p[1], p[2]});
            }
        }
    }
    return out;
}

// Window pixel of a world point, with no camera and identity model-view.
std::array<int, 2> project(const btVector3& p) {
    GLdouble proj[16], model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(p.x(), p.y(), p.z(), model, proj, viewport, &wx, &wy, &wz);
    return {static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy))};
}

bool lit(const btVector3& p) {
    const auto px = project(p);
    return quilltest::readPixel(px[0], px[1])[0] > 128;
}

class MeshFollowGl : public quilltest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        os::useManualClock(true);
        ASSERT_EQ(PhysicsWorld::init(), 1);
        physicstest::stepAfter(0);
        physicstest::stepAfter(20000);
    }
    void TearDown() override {
        PhysicsWorld::shutdown();
        os::useManualClock(false);
    }
};

TEST_F(MeshFollowGl, DrawnWhereTheFallingBodyIsWithItsOrientation) {
    const btVector3 start(0, 2.5f, -6);
    PhysicsBody body;
    body.setMass(1);
    body.setPosition(start.x(), start.y(), start.z());
    body.setRotation(60, 0, 45);  // about X, then Z (R = Rz * Rx)
    ASSERT_EQ(body.createBox(ORVA_Float3{1.5f, 0.08f, 0.08f}), 1);

    std::vector<MeshVertex> bar = boxVertices(1.5f, 0.08f, 0.08f);
    Mesh mesh;
    ASSERT_TRUE(mesh.copyVertices(bar.data(), static_cast<uint32_t>(bar.size())));
    mesh.setPhysicsBody(&body);

    physicstest::stepFrames(60);  // 60 sub-steps: down by 10 * dt^2 * 60 * 61 / 2
    const btTransform& t = body.rigidBody()->getWorldTransform();
    const btVector3 origin = t.getOrigin();
    EXPECT_NEAR(origin.y(), 2.5f - 5.0833333f, 1e-3f);

    App::getRenderer()->beginFrame();
    mesh.draw();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_NEAR(mesh.getPosition().y, origin.y(), 1e-6f);
    EXPECT_TRUE(lit(origin)) << "the bar is drawn at the body";
    EXPECT_FALSE(lit(start)) << "not at the start position";
    // Along the bar's long axis, turned by the body's basis.
    const btVector3 along = t.getBasis() * btVector3(1.2f, 0, 0);
    EXPECT_TRUE(lit(origin + along));
    EXPECT_TRUE(lit(origin - along));
    // The Z-Y-X angles drawn in the renderer's X, Y, Z order would put the
    // tip elsewhere.
    ORVA_Float3 zyx{};
    body.getBodyRotation(&zyx);
    btMatrix3x3 wrong;
    wrong.setEulerZYX(zyx.x * SIMD_RADS_PER_DEG, 0, 0);
    btMatrix3x3 rz;
    rz.setEulerZYX(0, 0, zyx.z * SIMD_RADS_PER_DEG);
    wrong = wrong * rz;  // Rx * Rz: X first, then Z, as glRotate composes
    ASSERT_NEAR(zyx.y, 0.0f, 1e-3f);
    EXPECT_FALSE(lit(origin + wrong * btVector3(1.2f, 0, 0)));
}

TEST_F(MeshFollowGl, UncreatedBodyLeavesTheMeshWhereItIs) {
    PhysicsBody body;  // never created
    std::vector<MeshVertex> bar = boxVertices(0.3f, 0.3f, 0.3f);
    Mesh mesh;
    ASSERT_TRUE(mesh.copyVertices(bar.data(), static_cast<uint32_t>(bar.size())));
    mesh.setPhysicsBody(&body);
    mesh.setPosition(ORVA_Float3{1.5f, 0, -6});
    App::getRenderer()->beginFrame();
    mesh.draw();
    EXPECT_TRUE(lit(btVector3(1.5f, 0, -6)));
    EXPECT_FALSE(lit(btVector3(0, 0, -6)));
}

}  // namespace
