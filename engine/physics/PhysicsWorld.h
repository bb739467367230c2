#pragma once
// The engine's one rigid-body world, kept in engine-wide globals: built by
// init, advanced by the real time since the previous advance, torn down by
// shutdown. The world never owns a body.
#include <cstdint>

#include "engine/core/Float3.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btAxisSweep3;
class btSequentialImpulseConstraintSolver;
class PhysicsBody;

class PhysicsWorld {
public:
    PhysicsWorld() = delete;

    // Builds the world (gravity (0, -10, 0)) unless ready; returns the ready
    // flag. A failure deletes whatever was built and returns 0.
    static uint8_t init();
    // Deletes the world objects that exist; bodies are not touched.
    static void shutdown();
    // Advances the world by the whole milliseconds elapsed since the last
    // advance (at most one 1/60 s sub-step); less than half a millisecond
    // carries over to the next call.
    static void step();

    static void setGravity(float x, float y, float z);
    static void setGravity(const ORVA_Float3& g);
    static uint8_t isReady();

    // Set-or-get: stores value when flag is 1 and returns the current value.
    // A stored pointer is deleted by shutdown.
    static uint8_t readyFlag(uint8_t value, uint8_t flag);
    static btDiscreteDynamicsWorld* dynamicsWorld(btDiscreteDynamicsWorld* value, uint8_t flag);
    static btDefaultCollisionConfiguration* collisionConfiguration(btDefaultCollisionConfiguration* value,
                                                                   uint8_t flag);
    static btCollisionDispatcher* dispatcher(btCollisionDispatcher* value, uint8_t flag);
    static btAxisSweep3* broadphase(btAxisSweep3* value, uint8_t flag);
    static btSequentialImpulseConstraintSolver* solver(btSequentialImpulseConstraintSolver* value, uint8_t flag);

private:
    friend class PhysicsBody;
    // Changes whenever the dynamics-world global does, so a body can tell
    // the world it joined from a later one built at the same address.
    static uint64_t worldSerial();
};
