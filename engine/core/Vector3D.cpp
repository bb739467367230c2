/*
 * Vector arithmetic in which lengths and comparisons go through the engine tolerance. The dot
 * product, angles and cross products accept only vectors that already have unit length and answer
 * 0, false or a zero vector otherwise; isParallel normalises copies itself. Lengths are summed in
 * double so that squaring large floats does not overflow.
 */
#include "engine/core/Vector3D.h"

#include <cmath>

#include "engine/core/MathUtil.h"

namespace Math {

Vector3D::Vector3D(const Vector3D* other) : x(0.0f), y(0.0f), z(0.0f) {
    if (other) *this = *other;
}

void Vector3D::set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
}

void Vector3D::get(float* ox, float* oy, float* oz) const {
    if (ox) *ox = x;
    if (oy) *oy = y;
    if (oz) *oz = z;
}

Vector3D Vector3D::operator+(const Vector3D& o) const { return Vector3D(x + o.x, y + o.y, z + o.z); }

Vector3D Vector3D::operator-(const Vector3D& o) const { return Vector3D(x - o.x, y - o.y, z - o.z); }

Vector3D& Vector3D::operator+=(const Vector3D& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

Vector3D& Vector3D::operator-=(const Vector3D& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

Vector3D& Vector3D::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Vector3D Vector3D::operator-() const { return Vector3D(-x, -y, -z); }

void Vector3D::negate() {
    x = -x;
    y = -y;
    z = -z;
}

// Tolerant equality does not chain: x values 0, 4e-6 and 8e-6 match their neighbours, yet the
// first and last differ. A NaN component makes a vector unequal even to itself.
bool Vector3D::operator==(const Vector3D& o) const {
    return nearlyEqual(x, o.x) && nearlyEqual(y, o.y) && nearlyEqual(z, o.z);
}

bool Vector3D::operator!=(const Vector3D& o) const { return !(*this == o); }

void Vector3D::truncateDecimals() {
    // The Math:: prefix is needed because the member of the same name hides the free function.
    x = Math::truncateDecimals(x, 6);
    y = Math::truncateDecimals(y, 6);
    z = Math::truncateDecimals(z, 6);
}

float Vector3D::length() const {
    const double dx = x, dy = y, dz = z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

bool Vector3D::isZero() const { return length() < TOLERANCE; }

bool Vector3D::isUnit() const { return nearlyEqual(length(), 1.0f); }

float Vector3D::dot(const Vector3D* other) const {
    if (!other || !isUnit() || !other->isUnit()) return 0.0f;
    const float d = x * other->x + y * other->y + z * other->z;
    // Rounding can push d slightly past 1, where acos in the angle methods would return NaN.
    return clamp(-1.0f, d, 1.0f);
}

float Vector3D::angle(const Vector3D* other) const {
    // The checks of dot are repeated here because its 0 for unusable input would otherwise turn
    // into acos(0), a right angle.
    if (!other || isZero() || other->isZero() || !isUnit() || !other->isUnit()) return 0.0f;
    return clamp(0.0f, std::acos(dot(other)), PI_F);
}

float Vector3D::angleDegrees(const Vector3D* other) const {
    if (!other || isZero() || other->isZero() || !isUnit() || !other->isUnit()) return 0.0f;
    return clamp(0.0f, RAD_TO_DEG * std::acos(dot(other)), 180.0f);
}

void Vector3D::snapToZero() {
    x = Math::snapToZero(x);
    y = Math::snapToZero(y);
    z = Math::snapToZero(z);
}

double Vector3D::normalize() {
    const double dx = x, dy = y, dz = z;
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Very short vectors become exactly zero instead of being scaled up from rounding noise.
    // Otherwise (3, 0, 4) becomes (0.6, 0, 0.8) and 5 is returned.
    if (static_cast<float>(len) < TOLERANCE) {
        set(0.0f, 0.0f, 0.0f);
        return len;
    }
    const double inv = 1.0 / len;
    x = static_cast<float>(dx * inv);
    y = static_cast<float>(dy * inv);
    z = static_cast<float>(dz * inv);
    // Components under the tolerance are dropped after scaling, so an almost axis-aligned
    // direction becomes exactly aligned.
    snapToZero();
    return len;
}

bool Vector3D::isParallel(const Vector3D* other) const {
    if (!other || isZero() || other->isZero()) return false;
    Vector3D a(*this);
    Vector3D b(*other);
    // Copies are normalised because dot gives 0 for other lengths: (2, 0, 0) and (-3, 0, 0) yield
    // -1 and count as parallel. The tolerance on d admits directions up to roughly 0.18 degrees
    // apart.
    a.normalize();
    b.normalize();
    const float d = a.dot(&b);
    return nearlyEqual(d, 1.0f) || nearlyEqual(d, -1.0f);
}

namespace {

Vector3D crossOf(const Vector3D& a, const Vector3D& b) {
    return Vector3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

}  // namespace

bool Vector3D::cross(const Vector3D* a, const Vector3D* b) {
    if (!a || !b || !a->isUnit() || !b->isUnit()) return false;
    *this = crossOf(*a, *b);  // a or b may be this vector
    // The length of the raw product, the sine of the angle between the inputs, is lost here.
    // Parallel inputs store (0, 0, 0) and still return true.
    normalize();
    return true;
}

Vector3D Vector3D::crossProduct(const Vector3D& other) const {
    Vector3D r;
    // A zero result is ambiguous: it stands for parallel inputs as well as for ones that are not
    // of unit length.
    if (isUnit() && other.isUnit()) {
        r = crossOf(*this, other);
        r.normalize();
    }
    r.normalize();
    return r;
}

}  // namespace Math
