/*
 * Owns the one Bullet world and the four parts it is built on, kept in globals behind static
 * methods. init builds them in order of dependence and tears down a partial set if one fails;
 * shutdown deletes them and leaves the way open for another init. step advances the world by
 * elapsed clock time. A change of the world pointer raises a serial, by which bodies notice that
 * theirs is gone.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <new>

#include "engine/core/Timer.h"
#include "engine/physics/PhysicsDetail.h"

namespace {

btDiscreteDynamicsWorld* g_world = nullptr;
btDefaultCollisionConfiguration* g_configuration = nullptr;
btCollisionDispatcher* g_dispatcher = nullptr;
btAxisSweep3* g_broadphase = nullptr;
btSequentialImpulseConstraintSolver* g_solver = nullptr;
uint8_t g_ready = 0;
uint64_t g_worldSerial = 0;

void setWorld(btDiscreteDynamicsWorld* w) {
    // Storing the same pointer again keeps the serial, so bodies in that world stay members.
    if (w != g_world) ++g_worldSerial;
    g_world = w;
}

bool anyObject() { return g_world || g_configuration || g_dispatcher || g_broadphase || g_solver; }

}  // namespace

uint8_t PhysicsWorld::init() {
    physics_detail::registerLink();
    if (g_ready) return g_ready;
    // Objects stored without a ready world would be lost by the stores below.
    if (anyObject()) shutdown();

    btDefaultCollisionConstructionInfo info;
    // Plain new for this and the dispatcher, as their classes have no aligned operator delete to
    // match alignedNew.
    g_configuration = new (std::nothrow) btDefaultCollisionConfiguration(info);
    if (g_configuration) g_dispatcher = new (std::nothrow) btCollisionDispatcher(g_configuration);
    if (g_dispatcher) {
        g_broadphase = physics_detail::alignedNew<btAxisSweep3>(btVector3(-1000, -1000, -1000),
                                                                btVector3(1000, 1000, 1000), 32766, nullptr, false);
    }
    if (g_broadphase) g_solver = physics_detail::alignedNew<btSequentialImpulseConstraintSolver>();
    if (g_solver) {
        setWorld(
            physics_detail::alignedNew<btDiscreteDynamicsWorld>(g_dispatcher, g_broadphase, g_solver, g_configuration));
    }
    if (g_world) {
        g_ready = 1;
        g_world->setGravity(btVector3(0, -10, 0));
    }
    if (g_ready) return g_ready;
    shutdown();
    return 0;
}

void PhysicsWorld::shutdown() {
    // The world goes first, since its destructor still uses the broadphase and dispatcher to clean
    // up objects left in it; the dispatcher uses the configuration's pools, so that goes last.
    delete g_world;
    delete g_broadphase;
    delete g_dispatcher;
    delete g_solver;
    delete g_configuration;
    setWorld(nullptr);
    g_broadphase = nullptr;
    g_dispatcher = nullptr;
    g_solver = nullptr;
    g_configuration = nullptr;
    g_ready = 0;
}

void PhysicsWorld::step() {
    static Timer clock;
    if (!g_world) return;
    const uint32_t ms = clock.getElapsedMs();
    // Returning before the restart lets fractions of a millisecond add up over quick calls.
    if (ms == 0) return;
    clock.restart();
    // At most one step of 1/60 s per call: of 100 ms about 16.7 are simulated and the rest is
    // dropped, while two calls of 10 ms add up to one step.
    g_world->stepSimulation(static_cast<float>(ms) / 1000.0f, 1, 1.0f / 60.0f);
}

void PhysicsWorld::setGravity(float x, float y, float z) {
    if (g_world) g_world->setGravity(btVector3(x, y, z));
}

void PhysicsWorld::setGravity(const ORVA_Float3& g) { setGravity(g.x, g.y, g.z); }

uint8_t PhysicsWorld::isReady() { return g_ready; }

uint8_t PhysicsWorld::readyFlag(uint8_t value, uint8_t flag) {
    // A nonzero value stored here makes init return at once without building anything.
    if (flag == 1) g_ready = value;
    return g_ready;
}

btDiscreteDynamicsWorld* PhysicsWorld::dynamicsWorld(btDiscreteDynamicsWorld* value, uint8_t flag) {
    // The world replaced is not deleted here, while shutdown deletes whichever one is stored.
    if (flag == 1) setWorld(value);
    return g_world;
}

btDefaultCollisionConfiguration* PhysicsWorld::collisionConfiguration(btDefaultCollisionConfiguration* value,
                                                                      uint8_t flag) {
    if (flag == 1) g_configuration = value;
    return g_configuration;
}

btCollisionDispatcher* PhysicsWorld::dispatcher(btCollisionDispatcher* value, uint8_t flag) {
    if (flag == 1) g_dispatcher = value;
    return g_dispatcher;
}

btAxisSweep3* PhysicsWorld::broadphase(btAxisSweep3* value, uint8_t flag) {
    if (flag == 1) g_broadphase = value;
    return g_broadphase;
}

btSequentialImpulseConstraintSolver* PhysicsWorld::solver(btSequentialImpulseConstraintSolver* value, uint8_t flag) {
    if (flag == 1) g_solver = value;
    return g_solver;
}

uint64_t PhysicsWorld::worldSerial() { return g_worldSerial; }
