// PhysicsBody: cached values, shape creators, read-back and sync, on the
// real physics library.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/physics/PhysicsTestUtil.h"

namespace {

using physicstest::stepFrames;
using physicstest::world;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// With the default tolerance of 0 the values must match exactly, which suits values that are
// stored and read back. Angles rebuilt from an orientation need a tolerance.
void expectFloat3(const ORVA_Float3& v, float x, float y, float z, float tol = 0) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(PhysicsBodyValues, NewBodyIsEmptyAndMassIsNeverNegative) {
    PhysicsBody b;
    EXPECT_EQ(b.isCreated(), 0);
    EXPECT_EQ(b.rigidBody(), nullptr);
    EXPECT_EQ(b.getMass(), 0.0f);
    expectFloat3(b.getPosition(), 0, 0, 0);

    // NaN compares false with everything, so a bare test for less than zero would let it through.
    // It has to end up as 0 like the negative masses.
    const struct { float in, stored; } cases[] = {{-5, 0}, {kNaN, 0}, {-kInf, 0}, {0, 0}, {2.5f, 2.5f}};
    for (const auto& c : cases) {
        b.setMass(c.in);
        EXPECT_EQ(b.getMass(), c.stored) << c.in;
    }
}

TEST(PhysicsBodyValues, CreateWithoutAShapeFailsAndReadBackWritesNothing) {
    PhysicsBody b;
    b.setPosition(1, 2, 3);
    // The position is set but no shape creator has run, and create() needs a shape kept from an
    // earlier one.
    EXPECT_EQ(b.create(), 0);
    EXPECT_EQ(b.isCreated(), 0);
    // Marker values that differ from the cached 1, 2, 3, so both a write from the body and a write
    // from the cache would show.
    float x = 7, y = 8, z = 9;
    b.getBodyPosition(&x, &y, &z);
    b.getBodyRotation(&x, &y, &z);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
    EXPECT_EQ(z, 9.0f);
    // The overloads that take one pointer must accept null as well.
    b.getBodyPosition(nullptr);
    b.getBodyRotation(nullptr);
    // With neither a body nor a world, both calls have nothing to act on and must simply return.
    b.addToWorld();
    b.removeFromWorld();

    // Never created: sync reads nothing, still destroys, keeps the values.
    b.syncFromBody(1);
    EXPECT_EQ(b.isCreated(), 0);
    expectFloat3(b.getPosition(), 1, 2, 3);
}

TEST(PhysicsBodyValues, DestroyKeepsOrZeroesTheCachedValues) {
    PhysicsBody b;
    b.setMass(3);
    // The components differ from one another, so a swapped axis or a mix-up of linear and angular
    // velocity would show.
    b.setPosition(ORVA_Float3{1, 2, 3});
    b.setRotation(ORVA_Float3{10, 20, 30});
    b.setVelocity(ORVA_Float3{4, 5, 6}, ORVA_Float3{7, 8, 9});
    ASSERT_EQ(b.createSphere(1), 1);
    b.destroy();
    EXPECT_EQ(b.isCreated(), 0);
    EXPECT_EQ(b.rigidBody(), nullptr);
    EXPECT_EQ(b.getMass(), 3.0f);
    expectFloat3(b.getPosition(), 1, 2, 3);
    expectFloat3(b.getRotation(), 10, 20, 30);
    expectFloat3(b.getLinearVelocity(), 4, 5, 6);
    expectFloat3(b.getAngularVelocity(), 7, 8, 9);

    // Built from the values that the plain destroy kept, so the zeroing below starts from non-zero
    // ones.
    ASSERT_EQ(b.createBox(ORVA_Float3{1, 1, 1}), 1);
    // The non-zero argument resets the cached mass, position, rotation and velocities along with
    // the body.
    b.destroy(1);
    EXPECT_EQ(b.isCreated(), 0);
    EXPECT_EQ(b.getMass(), 0.0f);
    expectFloat3(b.getPosition(), 0, 0, 0);
    expectFloat3(b.getRotation(), 0, 0, 0);
    expectFloat3(b.getLinearVelocity(), 0, 0, 0);
    expectFloat3(b.getAngularVelocity(), 0, 0, 0);
}

TEST(PhysicsBodyValues, ShapeCreatorsBuildFromTheCachedValues) {
    // No world here: the body exists but is in none.
    PhysicsBody b;
    b.setMass(2);
    b.setPosition(1, 2, 3);
    b.setVelocity(ORVA_Float3{0, 1, 0}, ORVA_Float3{0, 0, 2});

    // The creators take different parameters, so each is wrapped in a function of one common type
    // and can run through the same checks.
    const struct {
        const char* name;
        std::function<uint8_t(PhysicsBody&)> make;
        int shapeType;
    } creators[] = {
        {"sphere", [](PhysicsBody& p) { return p.createSphere(0.5f); }, SPHERE_SHAPE_PROXYTYPE},
        {"box",
         [](PhysicsBody& p) {
             return p.createBox(ORVA_Float3{1, 2, 3});
         },
         BOX_SHAPE_PROXYTYPE},
        {"cone", [](PhysicsBody& p) { return p.createCone(1, 2); }, CONE_SHAPE_PROXYTYPE},
        {"capsule", [](PhysicsBody& p) { return p.createCapsule(0.5f, 1); }, CAPSULE_SHAPE_PROXYTYPE},
    };
    for (const auto& c : creators) {
        SCOPED_TRACE(c.name);
        // The same b is used for each shape, so from the second pass on the creator replaces an
        // existing body and starts again from the cached values.
        ASSERT_EQ(c.make(b), 1);
        btRigidBody* rb = b.rigidBody();
        ASSERT_NE(rb, nullptr);
        EXPECT_EQ(b.isCreated(), 1);
        EXPECT_EQ(rb->getCollisionShape()->getShapeType(), c.shapeType);
        EXPECT_NE(rb->getMotionState(), nullptr);
        // Bullet's SIMD vector members need 16-byte alignment, so the body's storage must provide
        // it.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(rb) % 16, 0u);
        // Bullet stores the inverse: mass 2 is held as 0.5, and 1 / 0.5 gives 2 again.
        EXPECT_FLOAT_EQ(1.0f / rb->getInvMass(), 2.0f);
        // A zero here would mean that torque cannot turn the body, so this shows that the inertia
        // was computed from the shape and passed on.
        EXPECT_GT(rb->getInvInertiaDiagLocal().x(), 0.0f);
        ORVA_Float3 p{};
        b.getBodyPosition(&p);
        expectFloat3(p, 1, 2, 3);
        EXPECT_EQ(rb->getLinearVelocity(), btVector3(0, 1, 0));
        EXPECT_EQ(rb->getAngularVelocity(), btVector3(0, 0, 2));
        // Stepping without a world moves nothing.
        PhysicsWorld::step();
        b.getBodyPosition(&p);
        expectFloat3(p, 1, 2, 3);
    }

    // Mass 0: zero inertia, a static body.
    b.setMass(0);
    ASSERT_EQ(b.createSphere(1), 1);
    // Bullet treats a body of mass 0 as static and does not move it under gravity or forces.
    EXPECT_TRUE(b.rigidBody()->isStaticObject());
    EXPECT_EQ(b.rigidBody()->getInvInertiaDiagLocal(), btVector3(0, 0, 0));
}

TEST(PhysicsBodyValues, SettersChangeOnlyTheCachedValuesUntilTheNextBuild) {
    PhysicsBody b;
    b.setPosition(1, 2, 3);
    ASSERT_EQ(b.createSphere(1), 1);
    b.setPosition(4, 5, 6);
    b.setRotation(0, 90, 0);
    expectFloat3(b.getPosition(), 4, 5, 6);
    // The rotation starts at 9, 9, 9 so that reading zeros proves the call wrote them.
    ORVA_Float3 p{}, r{9, 9, 9};
    b.getBodyPosition(&p);
    b.getBodyRotation(&r);
    expectFloat3(p, 1, 2, 3);
    expectFloat3(r, 0, 0, 0, 1e-4f);
    // The build reads the cache again, so the position set above takes effect now, without a
    // separate call to move the body.
    ASSERT_EQ(b.createSphere(1), 1);
    b.getBodyPosition(&p);
    expectFloat3(p, 4, 5, 6);
}

TEST(PhysicsBodyValues, RotationReadBackRoundTrips) {
    // Single-precision simulation: within 1e-4 degrees.
    const ORVA_Float3 cases[] = {{30, 0, 0}, {0, 0, 45}, {0, -60, 0}, {10, 20, 30}, {-40, 60, -120}, {170, -5, 95}};
    for (const ORVA_Float3& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z));
        PhysicsBody b;
        b.setRotation(c);
        // The body holds an orientation and not angles, so the angles are recomputed from it. The
        // middle angle, Y, stays within 90 degrees either way in these cases. Beyond that, another
        // set of angles describes the same orientation and the comparison would fail.
        ASSERT_EQ(b.createBox(ORVA_Float3{1, 1, 1}), 1);
        ORVA_Float3 r{};
        b.getBodyRotation(&r);
        expectFloat3(r, c.x, c.y, c.z, 1e-4f);
        // Puts the recomputed angles in the cache, which until now still held the ones given to
        // setRotation.
        b.syncFromBody();
        expectFloat3(b.getRotation(), c.x, c.y, c.z, 1e-4f);
    }
}

TEST(PhysicsBodyValues, ReadBackWritesOnlyThroughSetPointers) {
    PhysicsBody b;
    b.setPosition(1, 2, 3);
    b.setRotation(30, 0, 0);
    ASSERT_EQ(b.createSphere(1), 1);
    // Markers that differ from the body's own values, so an untouched variable can be told from a
    // written one. Rotation comes as a whole or not at all, while position is written component by
    // component.
    float x = 7, y = 8, z = 9;
    b.getBodyRotation(&x, nullptr, &z);  // one missing: nothing
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(z, 9.0f);
    b.getBodyPosition(nullptr, &y, nullptr);  // each set pointer
    EXPECT_EQ(y, 2.0f);
    b.getBodyPosition(&x, nullptr, nullptr);
    EXPECT_EQ(x, 1.0f);
}

TEST(PhysicsBodyValues, NonFiniteInputsBuildNothing) {
    // A plain test without the fixture starts the world itself, so that the object count below can
    // show whether a failed build left something in it.
    ASSERT_EQ(PhysicsWorld::init(), 1);
    const struct {
        const char* name;
        std::function<uint8_t(PhysicsBody&)> make;
    } cases[] = {
        {"sphere radius NaN", [](PhysicsBody& p) { return p.createSphere(kNaN); }},
        {"sphere radius inf", [](PhysicsBody& p) { return p.createSphere(kInf); }},
        {"box extent NaN",
         [](PhysicsBody& p) {
             return p.createBox(ORVA_Float3{1, kNaN, 1});
         }},
        {"box extent -inf",
         [](PhysicsBody& p) {
             return p.createBox(ORVA_Float3{-kInf, 1, 1});
         }},
        {"cone height inf", [](PhysicsBody& p) { return p.createCone(1, kInf); }},
        {"cone radius NaN", [](PhysicsBody& p) { return p.createCone(kNaN, 1); }},
        {"capsule radius NaN", [](PhysicsBody& p) { return p.createCapsule(kNaN, 1); }},
        {"capsule height -inf", [](PhysicsBody& p) { return p.createCapsule(1, -kInf); }},
        {"position NaN",
         [](PhysicsBody& p) {
             // The setter takes the bad value into the cache, and the refusal comes when a body is
             // built from it.
             p.setPosition(0, kNaN, 0);
             return p.createSphere(1);
         }},
        {"position inf",
         [](PhysicsBody& p) {
             p.setPosition(kInf, 0, 0);
             return p.createBox(ORVA_Float3{1, 1, 1});
         }},
        {"rotation NaN",
         [](PhysicsBody& p) {
             p.setRotation(0, 0, kNaN);
             return p.createSphere(1);
         }},
        {"velocity inf",
         [](PhysicsBody& p) {
             p.setVelocity(ORVA_Float3{0, kInf, 0}, ORVA_Float3{0, 0, 0});
             return p.createSphere(1);
         }},
        {"mass inf",
         [](PhysicsBody& p) {
             // Negative infinity becomes 0 in setMass, but positive infinity gets past it and must
             // be refused by the build.
             p.setMass(kInf);
             return p.createSphere(1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsBody b;
        ASSERT_EQ(b.createSphere(1), 1);  // a body the failed creator replaces
        EXPECT_EQ(c.make(b), 0);
        EXPECT_EQ(b.isCreated(), 0);
        EXPECT_EQ(b.rigidBody(), nullptr);
        // Zero and not one: the body from the first createSphere has left the world too.
        EXPECT_EQ(world()->getNumCollisionObjects(), 0);
        EXPECT_EQ(b.create(), 0);  // no shape was kept
    }
    // Each b was destructed at the end of its pass, so no body outlives the world here.
    PhysicsWorld::shutdown();
}

// Bodies are locals of the test function, so they are destructed before TearDown shuts the world
// down.
class PhysicsBodyInWorld : public physicstest::WorldTest {};

TEST_F(PhysicsBodyInWorld, AddingTwiceAddsOnceAndRemovingIsOnce) {
    PhysicsBody b;
    b.setMass(1);
    ASSERT_EQ(b.createSphere(1), 1);
    // The creator adds the body by itself when a world is ready, which makes the explicit call
    // below the second add.
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    b.addToWorld();
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_TRUE(b.rigidBody()->isActive());

    // A bystander that shows whether a repeated removal of b takes something else out of the
    // world.
    PhysicsBody other;
    ASSERT_EQ(other.createSphere(1), 1);
    b.removeFromWorld();
    b.removeFromWorld();
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_TRUE(physicstest::worldHolds(other.rigidBody()));
    b.destroy();  // no second removal
    EXPECT_TRUE(physicstest::worldHolds(other.rigidBody()));

    ASSERT_EQ(b.createSphere(1), 1);
    b.removeFromWorld();
    b.addToWorld();
    // Two: other, which stayed throughout, and b, which can be added again after a removal.
    EXPECT_EQ(world()->getNumCollisionObjects(), 2);
}

TEST_F(PhysicsBodyInWorld, CreatingAgainReplacesTheBodyAndKeepsTheShape) {
    PhysicsBody b;
    b.setMass(1);
    b.setPosition(0, 5, 0);
    ASSERT_EQ(b.createBox(ORVA_Float3{1, 1, 1}), 1);
    // Remembered to show that create() builds the new body on the same shape object instead of
    // making another.
    const btCollisionShape* shape = b.rigidBody()->getCollisionShape();
    b.setPosition(0, 9, 0);
    ASSERT_EQ(b.create(), 1);
    EXPECT_EQ(b.rigidBody()->getCollisionShape(), shape);
    // The replaced body must leave the world before it is freed. Otherwise the count would be 2
    // and the next step would touch freed memory.
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_TRUE(physicstest::worldHolds(b.rigidBody()));
    float y = 0;
    b.getBodyPosition(nullptr, &y, nullptr);
    EXPECT_EQ(y, 9.0f);
    stepFrames(3);  // the world steps only the new body
    b.getBodyPosition(nullptr, &y, nullptr);
    EXPECT_LT(y, 9.0f);
}

TEST_F(PhysicsBodyInWorld, SyncCopiesTheSimulationAndARebuildStartsThere) {
    PhysicsBody b;
    b.setMass(1);
    b.setPosition(0, 20, 0);
    // Sideways speed and spin about Z make x and the Z angle change, while gravity changes y, so
    // the checks below can see that the simulation moved each of them.
    b.setVelocity(ORVA_Float3{1, 0, 0}, ORVA_Float3{0, 0, 1});
    ASSERT_EQ(b.createSphere(0.5f), 1);
    stepFrames(10);
    ORVA_Float3 p{}, r{};
    b.getBodyPosition(&p);
    b.getBodyRotation(&r);
    // Copies and not references: Bullet returns a reference into the body, and v is compared again
    // after that body has been destroyed.
    const btVector3 v = b.rigidBody()->getLinearVelocity();
    const btVector3 w = b.rigidBody()->getAngularVelocity();
    b.syncFromBody();
    EXPECT_EQ(b.isCreated(), 1);
    // Exact comparison, since sync must store the same numbers that the read-back calls return.
    expectFloat3(b.getPosition(), p.x, p.y, p.z);
    expectFloat3(b.getRotation(), r.x, r.y, r.z);
    expectFloat3(b.getLinearVelocity(), v.x(), v.y(), v.z());
    expectFloat3(b.getAngularVelocity(), w.x(), w.y(), w.z());
    EXPECT_LT(p.y, 20.0f);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_NE(r.z, 0.0f);

    // The values are copied first and the body destroyed afterwards, so the cache stays usable for
    // the rebuild.
    b.syncFromBody(1);
    EXPECT_EQ(b.isCreated(), 0);
    EXPECT_EQ(world()->getNumCollisionObjects(), 0);
    // No setter runs in between, so the new body starts at the synced position and velocity and
    // not at the original height of 20.
    ASSERT_EQ(b.createSphere(0.5f), 1);
    ORVA_Float3 q{};
    b.getBodyPosition(&q);
    expectFloat3(q, p.x, p.y, p.z);
    EXPECT_EQ(b.rigidBody()->getLinearVelocity(), v);
}

}  // namespace
