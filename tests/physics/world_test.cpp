// The world's life cycle, its set-or-get accessors and the step clock, on
// the real physics library and the manual clock.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/physics/PhysicsTestUtil.h"

namespace {

using physicstest::stepAfter;
using physicstest::stepFrames;
using physicstest::world;

// Reads gravity back from the Bullet world itself, not from PhysicsWorld, so a world must exist
// when this is called.
void expectGravity(float x, float y, float z) {
    const btVector3 g = world()->getGravity();
    EXPECT_FLOAT_EQ(g.x(), x);
    EXPECT_FLOAT_EQ(g.y(), y);
    EXPECT_FLOAT_EQ(g.z(), z);
}

// Runs without a fixture because it needs the states before init and after shutdown. PhysicsWorld
// is static and shared by the whole process, so the test has to end with a shutdown.
TEST(PhysicsWorldLife, InitShutdownAndInitAgain) {
    ASSERT_EQ(PhysicsWorld::init(), 1);
    EXPECT_EQ(PhysicsWorld::isReady(), 1);
    btDiscreteDynamicsWorld* first = world();
    ASSERT_NE(first, nullptr);
    // Flag 0 only reads: the null argument is ignored and the stored pointer comes back. Non-null
    // results here show that init built every part.
    EXPECT_NE(PhysicsWorld::collisionConfiguration(nullptr, 0), nullptr);
    EXPECT_NE(PhysicsWorld::dispatcher(nullptr, 0), nullptr);
    EXPECT_NE(PhysicsWorld::broadphase(nullptr, 0), nullptr);
    EXPECT_NE(PhysicsWorld::solver(nullptr, 0), nullptr);
    expectGravity(0, -10, 0);
    // Bullet's SIMD vector members need 16-byte alignment; aligned loads on an address with a
    // remainder can fault.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(PhysicsWorld::broadphase(nullptr, 0)) % 16, 0u);

    // Ready: builds nothing.
    EXPECT_EQ(PhysicsWorld::init(), 1);
    // An unchanged pointer shows that the second init kept the world, along with any bodies and
    // settings it holds.
    EXPECT_EQ(world(), first);

    // Three different values, so a swapped axis would show.
    PhysicsWorld::setGravity(ORVA_Float3{1, 2, 3});
    expectGravity(1, 2, 3);
    PhysicsWorld::setGravity(0, -4, 0);
    expectGravity(0, -4, 0);

    PhysicsWorld::shutdown();
    EXPECT_EQ(PhysicsWorld::isReady(), 0);
    // The accessors must fall back to null after shutdown, or later calls would reach freed
    // objects.
    EXPECT_EQ(world(), nullptr);
    EXPECT_EQ(PhysicsWorld::collisionConfiguration(nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsWorld::dispatcher(nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsWorld::broadphase(nullptr, 0), nullptr);
    EXPECT_EQ(PhysicsWorld::solver(nullptr, 0), nullptr);
    PhysicsWorld::setGravity(1, 2, 3);  // no world: nothing
    PhysicsWorld::step();
    PhysicsWorld::shutdown();  // twice is harmless

    ASSERT_EQ(PhysicsWorld::init(), 1);
    expectGravity(0, -10, 0);  // a new world, default gravity again
    PhysicsWorld::shutdown();
}

// The second argument is the store flag and only 1 stores. The result is the value held after the
// call, so the first two calls still return 0.
TEST(PhysicsWorldLife, SetOrGetStoresOnlyWithFlagOne) {
    EXPECT_EQ(PhysicsWorld::readyFlag(1, 0), 0);
    EXPECT_EQ(PhysicsWorld::readyFlag(1, 2), 0);
    EXPECT_EQ(PhysicsWorld::readyFlag(1, 1), 1);
    // A stored ready flag makes init build nothing.
    EXPECT_EQ(PhysicsWorld::init(), 1);
    // init trusted the flag alone and returned 1 although no world exists. The next line clears
    // the flag again.
    EXPECT_EQ(world(), nullptr);
    EXPECT_EQ(PhysicsWorld::readyFlag(0, 1), 0);

    // Stored objects belong to shutdown from then on.
    auto* configuration = new btDefaultCollisionConfiguration();
    // Built in dependency order: the dispatcher needs the configuration, the world needs all four.
    // They come from new because shutdown will delete them.
    auto* dispatcher = new btCollisionDispatcher(configuration);
    auto* broadphase = new btAxisSweep3(btVector3(-10, -10, -10), btVector3(10, 10, 10));
    auto* solver = new btSequentialImpulseConstraintSolver();
    auto* dynamics = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
    // Flag 0 drops the argument, so the result is still the empty slot; the next call with flag 1
    // stores the same object.
    EXPECT_EQ(PhysicsWorld::collisionConfiguration(configuration, 0), nullptr);
    EXPECT_EQ(PhysicsWorld::collisionConfiguration(configuration, 1), configuration);
    EXPECT_EQ(PhysicsWorld::dispatcher(dispatcher, 1), dispatcher);
    EXPECT_EQ(PhysicsWorld::broadphase(broadphase, 1), broadphase);
    EXPECT_EQ(PhysicsWorld::solver(solver, 1), solver);
    EXPECT_EQ(PhysicsWorld::dynamicsWorld(dynamics, 1), dynamics);
    EXPECT_EQ(PhysicsWorld::dynamicsWorld(nullptr, 0), dynamics);
    // The ready flag is still 0 here: gravity and shutdown depend on the stored pointers, not on
    // the flag.
    PhysicsWorld::setGravity(0, 5, 0);
    expectGravity(0, 5, 0);
    PhysicsWorld::shutdown();  // deletes all five (the leak check sees it)
    EXPECT_EQ(world(), nullptr);
}

TEST(PhysicsWorldLife, InitTakesOverObjectsStoredWithoutAReadyWorld) {
    // Stored without the ready flag: init replaces them and frees the old.
    auto* configuration = new btDefaultCollisionConfiguration();
    // Just one of the five slots is filled, so init also has to cope with a partial set.
    PhysicsWorld::collisionConfiguration(configuration, 1);
    ASSERT_EQ(PhysicsWorld::init(), 1);
    EXPECT_NE(world(), nullptr);
    PhysicsWorld::shutdown();
}

// Records each advance before doing it.
class RecordingWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    // Mirrors the arguments of stepSimulation, unrounded, so tests can compare them exactly.
    struct Call {
        float timeStep;
        int maxSubSteps;
        float fixedTimeStep;
    };
    // stepSimulation is virtual, so a call through the base pointer that PhysicsWorld holds lands
    // here. The brace list relies on btScalar being float; a double would be a narrowing error.
    int stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) override {
        calls.push_back({timeStep, maxSubSteps, fixedTimeStep});
        return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
    }
    std::vector<Call> calls;
};

// Swaps the world made by the base fixture for a recording one. The base SetUp must run first,
// because the new world is built on its dispatcher, broadphase, solver and configuration.
class PhysicsStep : public physicstest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Same collision objects, a world that records its advances.
        btDiscreteDynamicsWorld* old = world();
        rec = new RecordingWorld(PhysicsWorld::dispatcher(nullptr, 0), PhysicsWorld::broadphase(nullptr, 0),
                                 PhysicsWorld::solver(nullptr, 0), PhysicsWorld::collisionConfiguration(nullptr, 0));
        // Stored before the old world is deleted, so the accessor never hands out a freed pointer.
        // A Bullet world does not own the parts passed to its constructor, so they survive the
        // delete.
        PhysicsWorld::dynamicsWorld(rec, 1);
        delete old;
    }
    // Borrowed: once stored, the world belongs to PhysicsWorld and is freed by its shutdown.
    RecordingWorld* rec = nullptr;
};

TEST_F(PhysicsStep, AdvancesByWholeMillisecondsAndCarriesTheRest) {
    stepAfter(400);  // 0.4 ms: rounds to 0, nothing, time kept
    EXPECT_TRUE(rec->calls.empty());
    stepAfter(100);  // 0.5 ms in all: rounds up to 1 ms
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_FLOAT_EQ(rec->calls[0].timeStep, 0.001f);

    stepAfter(20000);
    ASSERT_EQ(rec->calls.size(), 2u);
    // 20000 us is 20 ms, passed on as 0.02 s. The step is at most one sub-step of 1/60 s, and
    // 0.016666668f is the float nearest to that.
    EXPECT_EQ(rec->calls[1].timeStep, 0.02f);
    EXPECT_EQ(rec->calls[1].maxSubSteps, 1);
    EXPECT_EQ(rec->calls[1].fixedTimeStep, 0.016666668f);

    // The clock restarted at the advance: 1.4 ms later is 1 ms.
    stepAfter(1400);
    ASSERT_EQ(rec->calls.size(), 3u);
    EXPECT_FLOAT_EQ(rec->calls[2].timeStep, 0.001f);

    // A long pause still takes at most one sub-step.
    int ticks = 0;
    // Bullet takes a plain function pointer, so the lambda can capture nothing; the counter
    // travels as the world's user info. The callback runs once per sub-step.
    rec->setInternalTickCallback([](btDynamicsWorld* w, btScalar) { ++*static_cast<int*>(w->getWorldUserInfo()); },
                                 &ticks);
    // One second holds about 60 sub-steps of 1/60 s. With a maximum of 1, Bullet runs one and
    // drops the rest, so ticks ends at 1 and not 60.
    stepAfter(1000000);
    ASSERT_EQ(rec->calls.size(), 4u);
    EXPECT_FLOAT_EQ(rec->calls[3].timeStep, 1.0f);
    EXPECT_EQ(ticks, 1);
}

class PhysicsFall : public physicstest::WorldTest {};

// Repeats the library's integration by hand and compares after each step, so an error shows at the
// step where it starts.
TEST_F(PhysicsFall, SphereFallsOneSubStepPerStep) {
    PhysicsBody ball;
    ball.setMass(1);
    ball.setPosition(0, 50, 0);
    ASSERT_EQ(ball.createSphere(0.5f), 1);

    int ticks = 0;
    world()->setInternalTickCallback(
        [](btDynamicsWorld* w, btScalar dt) {
            // Bullet simulates in fixed sub-steps, so dt is 1/60 s here and not the 0.02 s passed
            // in.
            EXPECT_FLOAT_EQ(dt, physicstest::kSubStep);
            ++*static_cast<int*>(w->getWorldUserInfo());
        },
        &ticks);
    // Semi-implicit Euler, as the library integrates: velocity first.
    float v = 0, y = 50;
    for (int i = 1; i <= 30; ++i) {
        // 20 ms exceeds a sub-step by about 3.3 ms, which Bullet keeps for later. By the fifth
        // step the surplus is worth a second sub-step, but the maximum of 1 cuts it, so ticks
        // stays equal to i.
        stepAfter(20000);
        // First round: v = -10 / 60 = -0.16667, then y = 50 - 0.16667 / 60 = 49.99722.
        v += -10.0f * physicstest::kSubStep;
        y += v * physicstest::kSubStep;
        // Started away from the expected results, so an output that is never written fails the
        // checks.
        float bx = 1, by = 0, bz = 1;
        ball.getBodyPosition(&bx, &by, &bz);
        ASSERT_EQ(ticks, i);
        EXPECT_NEAR(by, y, 1e-4f) << "step " << i;
        EXPECT_EQ(bx, 0.0f);
        EXPECT_EQ(bz, 0.0f);
    }
    // 30 sub-steps: 10 * dt^2 * 30 * 31 / 2 = 1.2916667.
    float by = 0;
    // Null is accepted for the axes that are not wanted.
    ball.getBodyPosition(nullptr, &by, nullptr);
    EXPECT_NEAR(50.0f - by, 1.2916667f, 1e-4f);
    EXPECT_NEAR(ball.rigidBody()->getLinearVelocity().y(), -5.0f, 1e-4f);
}

TEST_F(PhysicsFall, BoxComesToRestOnAStaticBox) {
    PhysicsBody ground, box;
    ground.setPosition(0, 0, 0);
    ASSERT_EQ(ground.createBox(ORVA_Float3{10, 1, 10}), 1);  // mass 0: static
    EXPECT_TRUE(ground.rigidBody()->isStaticObject());
    box.setMass(1);
    // The box's underside starts at 3.5, which is 2.5 above the ground's top: about 0.7 s of fall,
    // leaving over 4 s to settle.
    box.setPosition(0, 4, 0);
    ASSERT_EQ(box.createBox(ORVA_Float3{0.5f, 0.5f, 0.5f}), 1);

    stepFrames(300);  // 5 s of simulation
    ORVA_Float3 p{}, r{};
    box.getBodyPosition(&p);
    box.getBodyRotation(&r);
    EXPECT_NEAR(p.y, 1.5f, 0.02f);  // ground top 1, half height 0.5
    EXPECT_NEAR(p.x, 0.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    // Angles are in degrees.
    EXPECT_NEAR(r.x, 0.0f, 0.1f);
    EXPECT_NEAR(r.z, 0.0f, 0.1f);
    EXPECT_LT(box.rigidBody()->getLinearVelocity().length(), 0.01f);
    // Starts at 1 so that the 0 below must have been written.
    ORVA_Float3 g{1, 1, 1};
    ground.getBodyPosition(&g);
    EXPECT_EQ(g.y, 0.0f);
}

// Shutdown deletes the first world while old still has its body. Destroying old later must touch
// neither the freed world nor the new one.
TEST(PhysicsLifetimes, BodyOfAnEarlierWorldLeavesTheNextWorldAlone) {
    os::useManualClock(true);
    ASSERT_EQ(PhysicsWorld::init(), 1);
    PhysicsBody old;
    old.setMass(1);
    ASSERT_EQ(old.createSphere(1), 1);
    PhysicsWorld::shutdown();

    ASSERT_EQ(PhysicsWorld::init(), 1);
    stepAfter(0);
    stepAfter(20000);
    PhysicsBody ground, box;
    ASSERT_EQ(ground.createBox(ORVA_Float3{10, 1, 10}), 1);
    box.setMass(1);
    // Placed exactly at rest: ground top 1 plus half height 0.5.
    box.setPosition(0, 1.5f, 0);
    ASSERT_EQ(box.createBox(ORVA_Float3{0.5f, 0.5f, 0.5f}), 1);
    ASSERT_EQ(world()->getNumCollisionObjects(), 2);

    old.destroy();
    EXPECT_EQ(old.isCreated(), 0);
    // Removal after destroy has no body left to remove and must do nothing.
    old.removeFromWorld();
    EXPECT_EQ(world()->getNumCollisionObjects(), 2);
    EXPECT_TRUE(physicstest::worldHolds(ground.rigidBody()));
    EXPECT_TRUE(physicstest::worldHolds(box.rigidBody()));

    // Without support the box would drop 10 * dt^2 * 60 * 61 / 2 = 5.08 in these steps, so staying
    // within 0.02 of 1.5 shows that the contact still works.
    stepFrames(60);  // the box still stands on the ground
    float y = 0;
    box.getBodyPosition(nullptr, &y, nullptr);
    EXPECT_NEAR(y, 1.5f, 0.02f);

    box.destroy();
    ground.destroy();
    EXPECT_EQ(world()->getNumCollisionObjects(), 0);
    PhysicsWorld::shutdown();
    os::useManualClock(false);
}

TEST(PhysicsLifetimes, BodyFromBeforeTheWorldIsNotRemovedFromIt) {
    PhysicsBody early;
    ASSERT_EQ(early.createSphere(1), 1);  // no world: in none
    ASSERT_EQ(PhysicsWorld::init(), 1);
    PhysicsBody other;
    ASSERT_EQ(other.createSphere(1), 1);
    // The new world never held this body, so neither removal nor destroy may lower its count; the
    // one object left is other's.
    early.removeFromWorld();
    early.destroy();
    EXPECT_EQ(world()->getNumCollisionObjects(), 1);
    EXPECT_TRUE(physicstest::worldHolds(other.rigidBody()));
    other.destroy();
    PhysicsWorld::shutdown();
}

class PhysicsCycles : public physicstest::WorldTest {};

TEST_F(PhysicsCycles, TenThousandCreateDestroyCyclesLeaveNothing) {
    // Leaks show under the sanitizer build's leak check at exit.
    PhysicsBody body;
    body.setMass(2);
    // The remainders overlap to mix the paths: i = 0 makes a sphere, re-creates it, rebuilds it
    // and destroys it, while i = 15 goes from capsule to sphere to rebuild and ends in
    // syncFromBody.
    for (int i = 0; i < 10000; ++i) {
        switch (i % 4) {
            case 0: ASSERT_EQ(body.createSphere(0.5f), 1); break;
            case 1: ASSERT_EQ(body.createBox(ORVA_Float3{1, 2, 3}), 1); break;
            case 2: ASSERT_EQ(body.createCone(1, 2), 1); break;
            default: ASSERT_EQ(body.createCapsule(0.5f, 1), 1); break;
        }
        if (i % 3 == 0) {
            ASSERT_EQ(body.createSphere(1), 1);  // re-create over a created body
        }
        if (i % 5 == 0) {
            ASSERT_EQ(body.create(), 1);  // rebuild on the same shape
        }
        // Still one after up to three creations: each must take the previous body out of the
        // world.
        ASSERT_EQ(world()->getNumCollisionObjects(), 1);
        // syncFromBody(1) also has to take the body out of the world, as the count of 0 below
        // requires.
        if (i % 2 == 0) body.destroy();
        else body.syncFromBody(1);
        ASSERT_EQ(world()->getNumCollisionObjects(), 0);
    }
    // The last round, i = 9999, is odd, so it is syncFromBody(1) that leaves the body marked as
    // not created.
    EXPECT_EQ(body.isCreated(), 0);
}

}  // namespace
