#pragma once
// A fresh world per test on the manual clock, stepped 20 ms at a time (one
// 1/60 s sub-step per step).
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/os/Clock.h"
#include "engine/physics/PhysicsWorld.h"

namespace physicstest {

inline constexpr float kSubStep = 1.0f / 60.0f;

// Moves the manual clock on and steps the world once.
inline void stepAfter(int64_t micros) {
    os::advanceManualClock(micros);
    PhysicsWorld::step();
}

inline void stepFrames(int n) {
    for (int i = 0; i < n; ++i) stepAfter(20000);
}

inline btDiscreteDynamicsWorld* world() { return PhysicsWorld::dynamicsWorld(nullptr, 0); }

inline bool worldHolds(const btRigidBody* body) {
    const btCollisionObjectArray& objects = world()->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i] == body) return true;
    return false;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        os::useManualClock(true);
        ASSERT_EQ(PhysicsWorld::init(), 1);
        // The step clock starts on its first call; the next advance then
        // starts from here.
        stepAfter(0);
        stepAfter(20000);
    }
    void TearDown() override {
        PhysicsWorld::shutdown();
        os::useManualClock(false);
    }
};

}  // namespace physicstest
