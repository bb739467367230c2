#pragma once
// One rigid body with its collision shape and motion state, and the values
// it is built from (mass, position, Euler rotation in degrees, linear and
// angular velocity). The setters change only these cached values; a shape
// creator builds the body from them and adds it to the world when one
// exists.
#include <cstdint>

#include "engine/core/Float3.h"

class btRigidBody;
class btCollisionShape;
class btDefaultMotionState;

class PhysicsBody {
public:
    PhysicsBody();
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    btRigidBody* rigidBody() const { return body; }
    uint8_t isCreated() const { return created; }

    // A negative value or NaN stores 0.
    void setMass(float m);
    float getMass() const { return mass; }
    void setPosition(float x, float y, float z);
    void setPosition(const ORVA_Float3& p);
    ORVA_Float3 getPosition() const { return position; }
    // Degrees, R = Rz * Ry * Rx.
    void setRotation(float x, float y, float z);
    void setRotation(const ORVA_Float3& r);
    ORVA_Float3 getRotation() const { return rotation; }
    void setVelocity(const ORVA_Float3& linear, const ORVA_Float3& angular);
    ORVA_Float3 getLinearVelocity() const { return linearVelocity; }
    ORVA_Float3 getAngularVelocity() const { return angularVelocity; }

    // Each destroys the current body, makes the new shape and builds the body
    // (create). Non-finite arguments or cached values build nothing: 0.
    uint8_t createSphere(float radius);
    uint8_t createBox(const ORVA_Float3& halfExtents);
    uint8_t createCone(float radius, float height);
    uint8_t createCapsule(float radius, float height);
    // Builds the rigid body for the shape held, replacing an existing one;
    // returns the created flag.
    uint8_t create();

    // Into the current world once; out of the world it joined, only.
    void addToWorld();
    void removeFromWorld();
    // Deletes body, shape and motion state; reset == 1 also zeroes the
    // cached values.
    void destroy(uint8_t reset);
    void destroy() { destroy(0); }

    // Copies the simulated state into the cached values; destroyAfter == 1
    // then destroys the body in any case.
    void syncFromBody(uint8_t destroyAfter);
    void syncFromBody() { syncFromBody(0); }

    // World-transform origin, when the body has a motion state; each set
    // pointer is written.
    void getBodyPosition(float* x, float* y, float* z) const;
    void getBodyPosition(ORVA_Float3* out) const;
    // Euler degrees (R = Rz * Ry * Rx) of the orientation; written only when
    // all three pointers are set.
    void getBodyRotation(float* x, float* y, float* z) const;
    void getBodyRotation(ORVA_Float3* out) const;

private:
    bool inCurrentWorld() const;
    void releaseBody();

    btRigidBody* body = nullptr;
    btCollisionShape* shape = nullptr;
    btDefaultMotionState* motionState = nullptr;
    uint8_t created = 0;
    float mass = 0;
    ORVA_Float3 position{};
    ORVA_Float3 rotation{};
    ORVA_Float3 linearVelocity{};
    ORVA_Float3 angularVelocity{};
    // The world the rigid body was added to, by its serial.
    bool inWorld = false;
    uint64_t worldSerial = 0;
};
