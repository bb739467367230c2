#pragma once
// 4x4 float matrix stored column after column: element 4c + r is row r of
// column c, points are column vectors, translation in elements 12 to 14.
// Matrices built here keep the bottom row (0, 0, 0, 1).
#include "engine/core/Vector3D.h"

namespace Math {

class Matrix4 {
public:
    float m[16];

    // Identity.
    Matrix4();
    // Copies all elements, then sets the bottom row to (0, 0, 0, 1).
    Matrix4(const Matrix4& other);
    Matrix4& operator=(const Matrix4& other);
    // Identity with the translation t; identity for null.
    explicit Matrix4(const Vector3D* t);
    // setRotationAxisAngle; a null axis gives all 16 elements 0.
    Matrix4(float angle, const Vector3D* axis);

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    Matrix4& setIdentity();
    // As the copy constructor, into this matrix.
    void set(const Matrix4& other);
    // Identity with the translation t; a null t makes all 16 elements 0.
    void setTranslation(const Vector3D* t);
    // out[i] = element i, or row after row with transpose; null does nothing.
    void toArray(float* out, bool transpose) const;
    void toArray(float* out) const;
    // Rotation by degrees about the axis 'X', 'Y' or 'Z' (either case);
    // identity for 0 degrees, NaN or any other character.
    void setAxisRotation(float degrees, char axis);
    // Rotation part of this * other, no translation; null changes nothing.
    void multiplyRotation(const Matrix4* other);
    Matrix4& resetBottomRow();
    // Degrees for R = Rz * Ry * Rx; nothing unless all three pointers are set.
    void toEuler(float* x, float* y, float* z) const;
    // Degrees for R = Rx * Ry * Rz; nothing unless all three pointers are set.
    void toEulerXYZ(float* x, float* y, float* z) const;
    void snapToZero();
    // Rotation by angle radians about the normalised axis; null changes nothing.
    void setRotationAxisAngle(float angle, const Vector3D* axis);
};

}  // namespace Math
