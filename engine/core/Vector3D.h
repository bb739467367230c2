#pragma once
// The math vector of three floats: length, normalisation, dot and cross
// products of unit vectors, angles and a parallel test. Same layout as
// ORVA_Float3, but a distinct type; neither converts to the other.

namespace Math {

class Vector3D {
public:
    float x;
    float y;
    float z;

    Vector3D() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3D(float nx, float ny, float nz) : x(nx), y(ny), z(nz) {}
    // A copy of *other; (0, 0, 0) for null.
    explicit Vector3D(const Vector3D* other);
    Vector3D(const Vector3D&) = default;
    Vector3D& operator=(const Vector3D&) = default;

    void set(float nx, float ny, float nz);
    // Writes each component whose pointer is set.
    void get(float* ox, float* oy, float* oz) const;
    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }

    Vector3D operator+(const Vector3D& o) const;
    Vector3D operator-(const Vector3D& o) const;
    Vector3D& operator+=(const Vector3D& o);
    Vector3D& operator-=(const Vector3D& o);
    Vector3D& operator*=(float s);
    Vector3D operator-() const;
    // Flips every sign in place (0 becomes -0).
    void negate();
    // Each component within the engine tolerance of the other's.
    bool operator==(const Vector3D& o) const;
    bool operator!=(const Vector3D& o) const;
    // Every component truncated toward zero to 6 decimals.
    void truncateDecimals();

    // Computed in double precision, rounded to float.
    float length() const;
    bool isZero() const;
    bool isUnit() const;
    // 0 for null or a vector not of unit length; otherwise clamped to [-1, 1].
    float dot(const Vector3D* other) const;
    // Radians in [0, pi]; 0 for null, zero or non-unit vectors.
    float angle(const Vector3D* other) const;
    // Degrees in [0, 180]; same conditions as angle.
    float angleDegrees(const Vector3D* other) const;
    void snapToZero();
    // Unit length, or (0, 0, 0) below the tolerance; returns the old length.
    double normalize();
    // Parallel or opposite; false for null or zero vectors.
    bool isParallel(const Vector3D* other) const;
    // this = normalised a x b; false (unchanged) for null or non-unit inputs.
    bool cross(const Vector3D* a, const Vector3D* b);
    // Normalised this x other; (0, 0, 0) unless both are of unit length.
    Vector3D crossProduct(const Vector3D& other) const;
};

}  // namespace Math
