#pragma once
// The narrow link between a Mesh and the PhysicsBody it follows. Graphics
// never sees the physics library: the physics side registers a reader that
// answers for a body, and meshes go through the functions below. Without a
// registered reader every body reads as not created.
#include <cstdint>

#include "engine/core/Float3.h"

class PhysicsBody;

// What a mesh may read from a linked body.
struct PhysicsBodyState {
    uint8_t created = 0;                   // the body's created flag, as stored
    bool hasRigidBody = false;             // the rigid body exists
    bool hasMotionState = false;           // ... and has a motion state
    ORVA_Float3 origin{};                  // world-transform origin (with a motion state)
    float qw = 1, qx = 0, qy = 0, qz = 0;  // orientation (with a rigid body)
};

// Fills *out for body (never null) and returns true; false leaves the state
// as "not created".
using PhysicsBodyReader = bool (*)(const PhysicsBody* body, PhysicsBodyState* out);

namespace PhysicsLink {

// Registered by the physics library when a body or the world is made.
void setReader(PhysicsBodyReader reader);
PhysicsBodyReader reader();

// The state of body; "not created" for null or without a reader.
PhysicsBodyState read(const PhysicsBody* body);

// 1 when body is set and its created flag is 1, else 0.
uint8_t isCreated(const PhysicsBody* body);

// Euler degrees in the renderer's order (R = Rx * Ry * Rz, rotated about X,
// then Y, then Z) of the orientation (w, x, y, z), normalised first.
ORVA_Float3 rendererRotation(float w, float x, float y, float z);

// Moves a linked mesh's transform to its body: nothing unless the body is
// created; the position only when the rigid body has a motion state; the
// rotation (renderer's order) when the rigid body exists. Null outputs
// are skipped.
void follow(const PhysicsBody* body, ORVA_Float3* position, ORVA_Float3* rotation);

}  // namespace PhysicsLink
