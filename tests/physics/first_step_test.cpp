// What holds at program start, in a process of its own: no world is ready,
// and the very first step only starts the step clock.
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include "engine/os/Clock.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

TEST(PhysicsStart, NotReadyAndTheFirstStepNeverAdvances) {
    EXPECT_EQ(PhysicsWorld::isReady(), 0);
    EXPECT_EQ(PhysicsWorld::dynamicsWorld(nullptr, 0), nullptr);

    os::useManualClock(true);
    os::advanceManualClock(5000000);  // time before the first step does not count
    ASSERT_EQ(PhysicsWorld::init(), 1);
    int ticks = 0;
    PhysicsWorld::dynamicsWorld(nullptr, 0)
        ->setInternalTickCallback([](btDynamicsWorld* w, btScalar) { ++*static_cast<int*>(w->getWorldUserInfo()); },
                                  &ticks);
    PhysicsWorld::step();
    EXPECT_EQ(ticks, 0);
    os::advanceManualClock(20000);
    PhysicsWorld::step();
    EXPECT_EQ(ticks, 1);
    PhysicsWorld::shutdown();
    os::useManualClock(false);
}

}  // namespace
