#pragma once
// Rotation quaternion (w, x, y, z), identity (1, 0, 0, 0). Euler angles are
// degrees read as R = Rz(z) * Ry(y) * Rx(x); axis-angle pairs use radians.
#include "engine/core/Vector3D.h"

namespace Math {

class Matrix4;

class Quaternion {
public:
    float w;
    float x;
    float y;
    float z;

    Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    // From Euler angles in degrees.
    Quaternion(float ex, float ey, float ez);
    // Stores the components, then normalises (a zero quaternion stays zero).
    Quaternion(float nw, float nx, float ny, float nz);
    // From a unit axis and an angle in radians; identity for a bad axis.
    Quaternion(const Vector3D* axis, float angle);
    Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;

    void setIdentity();
    float length() const;
    // Unit length unless below the tolerance; a unit result is clamped to [-1, 1].
    void normalize();
    void setFromEuler(float ex, float ey, float ez);
    // this * other, normalised.
    Quaternion operator*(const Quaternion& other) const;
    Quaternion& operator*=(const Quaternion& other);
    // Rotation matrix of this quaternion (not normalised first); null does nothing.
    void toMatrix(Matrix4* out) const;
    // Degrees; nothing is written unless all three pointers are set.
    void toEuler(float* ex, float* ey, float* ez) const;
    // Identity unless axis is of unit length; the axis is never normalised.
    void setFromAxisAngle(const Vector3D* axis, float angle);
    // Angle in radians; leaves both outputs alone for the identity.
    void toAxisAngle(Vector3D* axis, float* angle) const;
};

}  // namespace Math
