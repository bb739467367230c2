/*
 * Component-wise arithmetic on three floats. Members that take a pointer accept null, as a zero
 * vector when constructing and as nothing to add or measure elsewhere. Equality works by
 * tolerance, while distances are computed in double.
 */
#include "engine/core/Float3.h"

#include <cmath>

#include "engine/core/MathUtil.h"

ORVA_Float3::ORVA_Float3(const ORVA_Float3* other)
    : x(other ? other->x : 0.0f), y(other ? other->y : 0.0f), z(other ? other->z : 0.0f) {}

ORVA_Float3 ORVA_Float3::from(const ORVA_Float3* other) { return ORVA_Float3(other); }

void ORVA_Float3::set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
}

void ORVA_Float3::get(float* ox, float* oy, float* oz) const {
    if (ox) *ox = x;
    if (oy) *oy = y;
    if (oz) *oz = z;
}

ORVA_Float3 ORVA_Float3::operator+(const ORVA_Float3& o) const { return {x + o.x, y + o.y, z + o.z}; }

ORVA_Float3 ORVA_Float3::operator-(const ORVA_Float3& o) const { return {x - o.x, y - o.y, z - o.z}; }

ORVA_Float3& ORVA_Float3::operator+=(const ORVA_Float3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
}

ORVA_Float3& ORVA_Float3::operator-=(const ORVA_Float3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
}

ORVA_Float3& ORVA_Float3::operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

ORVA_Float3 ORVA_Float3::operator*(float s) const { return {x * s, y * s, z * s}; }

ORVA_Float3 ORVA_Float3::operator-() const { return {-x, -y, -z}; }

void ORVA_Float3::negate() {
    x = -x;
    y = -y;
    z = -z;
}

bool ORVA_Float3::operator==(const ORVA_Float3& o) const {
    // Because of the tolerance, a == b and b == c do not guarantee a == c, so this is unsuitable
    // for hashing or sorted lookups.
    return Math::nearlyEqual(x, o.x) && Math::nearlyEqual(y, o.y) && Math::nearlyEqual(z, o.z);
}

bool ORVA_Float3::operator!=(const ORVA_Float3& o) const { return !(*this == o); }

void ORVA_Float3::truncateDecimals() {
    // For example 1.23456789 becomes about 1.234567 and -1.23456789 about -1.234567.
    x = Math::truncateDecimals(x, 6);
    y = Math::truncateDecimals(y, 6);
    z = Math::truncateDecimals(z, 6);
}

void ORVA_Float3::add(const ORVA_Float3* other) {
    if (other) *this += *other;
}

double ORVA_Float3::squaredDistance(const ORVA_Float3* other) const {
    if (!other) return 0.0;
    // Each difference is rounded to float, then squared in double, so a difference of 1e30 gives
    // 1e60 instead of overflowing.
    const double dx = static_cast<float>(other->x - x);
    const double dy = static_cast<float>(other->y - y);
    const double dz = static_cast<float>(other->z - z);
    return dx * dx + dy * dy + dz * dz;
}

double ORVA_Float3::distance(const ORVA_Float3* other) const {
    if (!other) return 0.0;
    // From (0, 0, 0) to (3, 4, 0) the squared distance is 25 and the result 5. A null gives 0, the
    // same as two equal points.
    return std::sqrt(squaredDistance(other));
}
