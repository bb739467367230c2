// The link that meshes read bodies through, against real bodies: the reader
// the physics library registers, the follow rules and the renderer-order
// rotation.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/graphics/PhysicsLink.h"
#include "engine/physics/PhysicsBody.h"

namespace {

using M3 = std::array<double, 9>;  // row after row

// Multiplies in row order, where row i and column j sit at index i * 3 + j, so row 1, column 2 is
// index 5. Applied to a column vector, the product turns by b first and by a second.
M3 mul(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

// Right-handed rotation by degrees about axis 0 (X), 1 (Y) or 2 (Z).
M3 axisRotation(double deg, int axis) {
    // For 90 degrees about Z, c is 0 and s is 1, so the first column becomes 0, 1, 0: the X axis
    // turns onto the Y axis.
    const double a = deg * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    switch (axis) {
        case 0: return {1, 0, 0, 0, c, -s, 0, s, c};
        case 1: return {c, 0, s, 0, 1, 0, -s, 0, c};
        default: return {c, -s, 0, s, c, 0, 0, 0, 1};
    }
}

// What the renderer draws for these angles: rotate about X, then Y, then Z.
M3 rendererMatrix(const ORVA_Float3& r) {
    // The order of the factors is what the tests check. Reversing it gives a different matrix in
    // general, once more than one angle is set.
    return mul(mul(axisRotation(r.x, 0), axisRotation(r.y, 1)), axisRotation(r.z, 2));
}

// Indexing a Bullet matrix gives a row, so the copy has the same layout as M3 and compares entry
// by entry.
M3 basisOf(const btRigidBody* rb) {
    const btMatrix3x3& b = rb->getWorldTransform().getBasis();
    M3 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 3 + j] = b[i][j];
    return m;
}

TEST(PhysicsLinkRead, AnswersForEachStateOfABody) {
    PhysicsBody b;  // registers the reader
    ASSERT_NE(PhysicsLink::reader(), nullptr);

    // A null body gives an empty state, so a mesh without a body needs no check of its own.
    PhysicsBodyState s = PhysicsLink::read(nullptr);
    EXPECT_EQ(s.created, 0);
    EXPECT_FALSE(s.hasRigidBody);
    EXPECT_EQ(PhysicsLink::isCreated(nullptr), 0);

    s = PhysicsLink::read(&b);
    EXPECT_EQ(s.created, 0);
    EXPECT_FALSE(s.hasRigidBody);
    EXPECT_EQ(PhysicsLink::isCreated(&b), 0);

    b.setPosition(1, 2, 3);
    b.setRotation(0, 0, 90);
    ASSERT_EQ(b.createSphere(1), 1);
    s = PhysicsLink::read(&b);
    EXPECT_EQ(s.created, 1);
    EXPECT_EQ(PhysicsLink::isCreated(&b), 1);
    EXPECT_TRUE(s.hasRigidBody);
    EXPECT_TRUE(s.hasMotionState);
    EXPECT_EQ(s.origin.x, 1.0f);
    EXPECT_EQ(s.origin.y, 2.0f);
    EXPECT_EQ(s.origin.z, 3.0f);
    // A quaternion holds half the angle: 90 degrees about Z gives w = cos 45 and z = sin 45, both
    // about 0.7071.
    EXPECT_NEAR(s.qw, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(s.qz, std::sqrt(0.5), 1e-6);

    b.rigidBody()->setMotionState(nullptr);  // the body still owns it
    s = PhysicsLink::read(&b);
    EXPECT_TRUE(s.hasRigidBody);
    EXPECT_FALSE(s.hasMotionState);

    // Without a reader nothing is created; a new body registers it again.
    PhysicsLink::setReader(nullptr);
    EXPECT_EQ(PhysicsLink::isCreated(&b), 0);
    // Its constructor registers the reader. The query is about b, which counts as created again
    // because that state lives in the body and not in the link.
    PhysicsBody again;
    EXPECT_EQ(PhysicsLink::isCreated(&b), 1);
}

TEST(PhysicsLinkFollow, PositionWithAMotionStateRotationWithARigidBody) {
    PhysicsBody b;
    const ORVA_Float3 ownPos{5, 6, 7}, ownRot{1, 2, 3};
    // Stand for the mesh's own placement, which must survive for as long as there is nothing to
    // follow.
    ORVA_Float3 pos = ownPos, rot = ownRot;
    PhysicsLink::follow(&b, &pos, &rot);  // not created: untouched
    PhysicsLink::follow(nullptr, &pos, &rot);
    EXPECT_EQ(pos, ownPos);
    EXPECT_EQ(rot, ownRot);

    b.setPosition(-1, 4, 2);
    b.setRotation(0, 30, 0);
    ASSERT_EQ(b.createBox(ORVA_Float3{1, 1, 1}), 1);
    PhysicsLink::follow(&b, &pos, &rot);
    EXPECT_EQ(pos, (ORVA_Float3{-1, 4, 2}));
    EXPECT_NEAR(rot.x, 0.0f, 1e-4f);
    EXPECT_NEAR(rot.y, 30.0f, 1e-4f);
    EXPECT_NEAR(rot.z, 0.0f, 1e-4f);
    // Either output may be left out.
    PhysicsLink::follow(&b, nullptr, nullptr);

    b.rigidBody()->setMotionState(nullptr);
    // Restored first, because the call above already wrote the body's placement into both.
    pos = ownPos;
    rot = ownRot;
    PhysicsLink::follow(&b, &pos, &rot);
    EXPECT_EQ(pos, ownPos);
    EXPECT_NEAR(rot.y, 30.0f, 1e-4f);
}

TEST(PhysicsLinkFollow, RendererRotationDrawsTheBodysOrientation) {
    const ORVA_Float3 cases[] = {{30, 0, 0}, {0, 0, 45}, {60, 0, 45}, {10, 20, 30}, {-40, 60, -120}, {170, -5, 95}};
    for (const ORVA_Float3& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        PhysicsBody b;
        b.setRotation(c);
        ASSERT_EQ(b.createBox(ORVA_Float3{1, 1, 1}), 1);
        ORVA_Float3 rot{};
        PhysicsLink::follow(&b, nullptr, &rot);
        // Compares matrices and not angles, since the angles differ between the two orders even
        // when the orientation is the same.
        const M3 drawn = rendererMatrix(rot), body = basisOf(b.rigidBody());
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(drawn[i], body[i], 2e-6) << i;

        // The body's own read-back keeps the Z-Y-X angles; only turns about
        // one axis read the same in both orders.
        ORVA_Float3 zyx{};
        b.getBodyRotation(&zyx);
        // Counts the axes that are turned: 60, 0, 45 gives 2 and so belongs to the cases where the
        // two orders must disagree.
        const int axes = (c.x != 0) + (c.y != 0) + (c.z != 0);
        if (axes == 1) {
            EXPECT_NEAR(rot.x, zyx.x, 1e-4f);
            EXPECT_NEAR(rot.y, zyx.y, 1e-4f);
            EXPECT_NEAR(rot.z, zyx.z, 1e-4f);
        } else {
            // The summed difference must exceed one degree, far above rounding, so returning the
            // body's Z-Y-X angles unchanged would fail here.
            EXPECT_GT(std::fabs(rot.x - zyx.x) + std::fabs(rot.y - zyx.y) + std::fabs(rot.z - zyx.z), 1.0f);
        }
    }
}

TEST(PhysicsLinkFollow, RendererRotationNormalisesFirst) {
    // The scalar part comes first: cos 22.5 and sin 22.5, half of the 45 degrees.
    const ORVA_Float3 unit = PhysicsLink::rendererRotation(0.9238795f, 0.3826834f, 0, 0);  // 45 about X
    EXPECT_NEAR(unit.x, 45.0f, 1e-4f);
    EXPECT_NEAR(unit.y, 0.0f, 1e-4f);
    EXPECT_NEAR(unit.z, 0.0f, 1e-4f);
    // The same rotation at three times the length. Using these components without normalising
    // would distort the angle.
    const ORVA_Float3 scaled = PhysicsLink::rendererRotation(3 * 0.9238795f, 3 * 0.3826834f, 0, 0);
    EXPECT_NEAR(scaled.x, 45.0f, 1e-4f);
    // Length 2 with no vector part, which normalises to no rotation.
    const ORVA_Float3 id = PhysicsLink::rendererRotation(2, 0, 0, 0);
    EXPECT_NEAR(id.x, 0.0f, 1e-6f);
    EXPECT_NEAR(id.y, 0.0f, 1e-6f);
    EXPECT_NEAR(id.z, 0.0f, 1e-6f);
}

}  // namespace
