/*
 * Builds a Bullet rigid body from cached mass, position, rotation and velocities, and copies
 * simulated values back on request. The shape creators drop what exists, make a shape and run
 * create, which adds the finished body to the world if there is one. Body, shape and motion state
 * are owned here while the world just refers to the body, so removal comes before deletion. A
 * serial tells whether the world a body joined is still the current one, which lets bodies outlive
 * their world.
 */
#include "engine/physics/PhysicsBody.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "engine/graphics/PhysicsLink.h"
#include "engine/physics/PhysicsDetail.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

bool finite3(const ORVA_Float3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

btVector3 toBt(const ORVA_Float3& v) { return btVector3(v.x, v.y, v.z); }

ORVA_Float3 fromBt(const btVector3& v) { return ORVA_Float3{v.x(), v.y(), v.z()}; }

// Euler degrees, R = Rz * Ry * Rx, of the rigid body's orientation.
ORVA_Float3 eulerOf(const btRigidBody* rb) {
    const btQuaternion q = rb->getOrientation();
    Math::Quaternion mq;
    mq.w = q.w();
    mq.x = q.x();
    mq.y = q.y();
    mq.z = q.z();
    mq.normalize();
    Math::Matrix4 m;
    mq.toMatrix(&m);
    ORVA_Float3 e{0, 0, 0};
    m.toEuler(&e.x, &e.y, &e.z);
    return e;
}

// Without a rigid body just the created flag is written; without a motion state the origin is left
// out but the orientation is still filled in.
bool readBody(const PhysicsBody* b, PhysicsBodyState* out) {
    out->created = b->isCreated();
    const btRigidBody* rb = b->rigidBody();
    if (!rb) return true;
    out->hasRigidBody = true;
    if (rb->getMotionState()) {
        out->hasMotionState = true;
        out->origin = fromBt(rb->getWorldTransform().getOrigin());
    }
    const btQuaternion q = rb->getOrientation();
    out->qw = q.w();
    out->qx = q.x();
    out->qy = q.y();
    out->qz = q.z();
    return true;
}

btDiscreteDynamicsWorld* currentWorld() { return PhysicsWorld::dynamicsWorld(nullptr, 0); }

}  // namespace

void physics_detail::registerLink() { PhysicsLink::setReader(&readBody); }

PhysicsBody::PhysicsBody() {
    physics_detail::registerLink();
    destroy(1);
}

PhysicsBody::~PhysicsBody() { destroy(1); }

// NaN fails the comparison and so becomes 0 as well; infinity passes and is turned down later by
// create.
void PhysicsBody::setMass(float m) { mass = (m >= 0.0f) ? m : 0.0f; }

void PhysicsBody::setPosition(float x, float y, float z) { position = ORVA_Float3{x, y, z}; }

void PhysicsBody::setPosition(const ORVA_Float3& p) { position = p; }

void PhysicsBody::setRotation(float x, float y, float z) { rotation = ORVA_Float3{x, y, z}; }

void PhysicsBody::setRotation(const ORVA_Float3& r) { rotation = r; }

void PhysicsBody::setVelocity(const ORVA_Float3& linear, const ORVA_Float3& angular) {
    linearVelocity = linear;
    angularVelocity = angular;
}

// inWorld stays true when the world is shut down, so the serial decides: a body that joined at
// serial 1 sees 2 after shutdown and 3 after the next init, even if the new world sits at the old
// address.
bool PhysicsBody::inCurrentWorld() const {
    return inWorld && currentWorld() && worldSerial == PhysicsWorld::worldSerial();
}

// The rigid body and motion state go; the shape stays.
void PhysicsBody::releaseBody() {
    // The world holds a pointer to the body and has to let go before the delete. A body whose
    // world is gone skips this.
    if (body && inCurrentWorld()) currentWorld()->removeRigidBody(body);
    inWorld = false;
    delete body;
    body = nullptr;
    delete motionState;
    motionState = nullptr;
    created = 0;
}

uint8_t PhysicsBody::createSphere(float radius) {
    // Comes before the argument check, so a refused radius still costs the old body and shape.
    destroy(0);
    if (!std::isfinite(radius)) return 0;
    shape = physics_detail::alignedNew<btSphereShape>(radius);
    return create();
}

uint8_t PhysicsBody::createBox(const ORVA_Float3& halfExtents) {
    destroy(0);
    if (!finite3(halfExtents)) return 0;
    // Half extents of (1, 2, 3) give a box measuring 2 by 4 by 6.
    shape = physics_detail::alignedNew<btBoxShape>(toBt(halfExtents));
    return create();
}

uint8_t PhysicsBody::createCone(float radius, float height) {
    destroy(0);
    if (!std::isfinite(radius) || !std::isfinite(height)) return 0;
    shape = physics_detail::alignedNew<btConeShape>(radius, height);
    return create();
}

uint8_t PhysicsBody::createCapsule(float radius, float height) {
    destroy(0);
    if (!std::isfinite(radius) || !std::isfinite(height)) return 0;
    // Bullet's capsule height leaves out the round caps: radius 0.5 and height 1 make it 2 tall
    // along Y.
    shape = physics_detail::alignedNew<btCapsuleShape>(radius, height);
    return create();
}

uint8_t PhysicsBody::create() {
    // A non-finite start would reach the broadphase as NaN bounds.
    if (!shape || !std::isfinite(mass) || !finite3(position) || !finite3(rotation) || !finite3(linearVelocity) ||
        !finite3(angularVelocity)) {
        destroy(0);
        return 0;
    }
    // Keeps the shape, so create can be called again after a setter to rebuild with the new
    // values.
    releaseBody();

    btVector3 inertia(0, 0, 0);
    // Mass 0 makes a static body in Bullet, which goes with zero inertia.
    if (mass != 0.0f) shape->calculateLocalInertia(mass, inertia);

    btTransform start;
    start.setIdentity();
    start.setOrigin(toBt(position));
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f) {
        Math::Quaternion q;
        q.setFromEuler(rotation.x, rotation.y, rotation.z);
        start.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    }

    motionState = physics_detail::alignedNew<btDefaultMotionState>(start, btTransform::getIdentity());
    if (motionState) body = physics_detail::alignedNew<btRigidBody>(mass, motionState, shape, inertia);
    if (body) {
        created = 1;
        body->setLinearVelocity(toBt(linearVelocity));
        body->setAngularVelocity(toBt(angularVelocity));
    }
    if (created == 1) {
        // Does nothing without a world; the body then still counts as created and can be added
        // later.
        addToWorld();
    } else {
        // Takes the shape too, so another create returns 0 until a shape creator has run.
        destroy(0);
    }
    return created;
}

void PhysicsBody::addToWorld() {
    btDiscreteDynamicsWorld* w = currentWorld();
    if (!w || !body) return;
    if (!inCurrentWorld()) {
        w->addRigidBody(body);
        inWorld = true;
        worldSerial = PhysicsWorld::worldSerial();
    }
    // Runs on repeat calls too, waking a body that has fallen asleep; with false, static ones are
    // left as they are.
    body->activate(false);
}

void PhysicsBody::removeFromWorld() {
    if (!body || !inCurrentWorld()) return;
    currentWorld()->removeRigidBody(body);
    inWorld = false;
}

void PhysicsBody::destroy(uint8_t reset) {
    releaseBody();
    delete shape;
    shape = nullptr;
    if (reset == 1) {
        mass = 0;
        position = ORVA_Float3{0, 0, 0};
        rotation = ORVA_Float3{0, 0, 0};
        linearVelocity = ORVA_Float3{0, 0, 0};
        angularVelocity = ORVA_Float3{0, 0, 0};
    }
}

void PhysicsBody::syncFromBody(uint8_t destroyAfter) {
    if (created == 1 && body) {
        if (body->getMotionState()) position = fromBt(body->getWorldTransform().getOrigin());
        rotation = eulerOf(body);
        linearVelocity = fromBt(body->getLinearVelocity());
        angularVelocity = fromBt(body->getAngularVelocity());
    }
    // The values just copied survive this, so a shape creator can later rebuild the body where the
    // simulation left it.
    if (destroyAfter == 1) destroy(0);
}

void PhysicsBody::getBodyPosition(float* x, float* y, float* z) const {
    if (!body || !body->getMotionState()) return;
    fromBt(body->getWorldTransform().getOrigin()).get(x, y, z);
}

void PhysicsBody::getBodyPosition(ORVA_Float3* out) const {
    if (out) getBodyPosition(&out->x, &out->y, &out->z);
}

void PhysicsBody::getBodyRotation(float* x, float* y, float* z) const {
    if (!body || !x || !y || !z) return;
    eulerOf(body).get(x, y, z);
}

void PhysicsBody::getBodyRotation(ORVA_Float3* out) const {
    if (out) getBodyRotation(&out->x, &out->y, &out->z);
}
