/*
 * Answers questions about a physics body through one registered reader function. isCreated and
 * follow both go through read(), which turns a missing body, a missing reader or a failed call
 * into the default state, so neither needs checks of its own for these cases.
 */
#include "engine/graphics/PhysicsLink.h"

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"

namespace {

PhysicsBodyReader g_reader = nullptr;

}  // namespace

namespace PhysicsLink {

void setReader(PhysicsBodyReader r) { g_reader = r; }

PhysicsBodyReader reader() { return g_reader; }

PhysicsBodyState read(const PhysicsBody* body) {
    PhysicsBodyState s;
    // A reader that fails may have filled part of s, so a fresh default state is returned instead.
    if (!body || !g_reader || !g_reader(body, &s)) return PhysicsBodyState{};
    return s;
}

uint8_t isCreated(const PhysicsBody* body) { return read(body).created == 1 ? 1 : 0; }

ORVA_Float3 rendererRotation(float w, float x, float y, float z) {
    Math::Quaternion q;
    q.w = w;
    q.x = x;
    q.y = y;
    q.z = z;
    q.normalize();
    Math::Matrix4 m;
    q.toMatrix(&m);
    ORVA_Float3 r{0, 0, 0};
    m.toEulerXYZ(&r.x, &r.y, &r.z);
    return r;
}

void follow(const PhysicsBody* body, ORVA_Float3* position, ORVA_Float3* rotation) {
    const PhysicsBodyState s = read(body);
    if (s.created != 1 || !s.hasRigidBody) return;
    if (s.hasMotionState && position) *position = s.origin;
    if (rotation) *rotation = rendererRotation(s.qw, s.qx, s.qy, s.qz);
}

}  // namespace PhysicsLink
