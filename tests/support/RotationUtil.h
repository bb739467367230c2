#pragma once
// Rotation matrices built from axis rotations, shared by the rotation and
// mesh tests.
#include "engine/core/Matrix4.h"

namespace rotationtest {

inline Math::Matrix4 axis(float degrees, char a) {
    Math::Matrix4 m;
    m.setAxisRotation(degrees, a);
    return m;
}

// First * second * third, each an axis rotation.
inline Math::Matrix4 compose(float d1, char a1, float d2, char a2, float d3, char a3) {
    Math::Matrix4 m = axis(d1, a1);
    const Math::Matrix4 b = axis(d2, a2);
    const Math::Matrix4 c = axis(d3, a3);
    m.multiplyRotation(&b);
    m.multiplyRotation(&c);
    return m;
}

}  // namespace rotationtest
