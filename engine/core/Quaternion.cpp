/*
 * Builds rotations from Euler angles or from an axis and an angle, chains them and converts them
 * back. Computed components pass through normalize, which matters because toMatrix and toAxisAngle
 * take unit length for granted. Euler angles are read back through a Matrix4, so both classes must
 * agree on the column-after-column layout and on the Z * Y * X order.
 */
#include "engine/core/Quaternion.h"

#include <cmath>

#include "engine/core/MathUtil.h"
#include "engine/core/Matrix4.h"

namespace Math {

Quaternion::Quaternion(float ex, float ey, float ez) : Quaternion() { setFromEuler(ex, ey, ez); }

Quaternion::Quaternion(float nw, float nx, float ny, float nz) : w(nw), x(nx), y(ny), z(nz) { normalize(); }

Quaternion::Quaternion(const Vector3D* axis, float angle) : Quaternion() { setFromAxisAngle(axis, angle); }

void Quaternion::setIdentity() {
    w = 1.0f;
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
}

float Quaternion::length() const {
    const double dw = w, dx = x, dy = y, dz = z;
    return static_cast<float>(std::sqrt(dw * dw + dx * dx + dy * dy + dz * dz));
}

void Quaternion::normalize() {
    const float len = length();
    if (len < TOLERANCE) return;
    const float inv = 1.0f / len;
    w *= inv;
    x *= inv;
    y *= inv;
    z *= inv;
    if (nearlyEqual(length(), 1.0f)) {
        // Rounding can leave a component just past 1, and toAxisAngle would then get NaN from
        // acos(w).
        w = clamp(-1.0f, w, 1.0f);
        x = clamp(-1.0f, x, 1.0f);
        y = clamp(-1.0f, y, 1.0f);
        z = clamp(-1.0f, z, 1.0f);
    }
}

void Quaternion::setFromEuler(float ex, float ey, float ez) {
    const float hx = static_cast<float>(ex * DEG_TO_RAD) * 0.5f;
    const float hy = static_cast<float>(ey * DEG_TO_RAD) * 0.5f;
    const float hz = static_cast<float>(ez * DEG_TO_RAD) * 0.5f;
    const float cx = std::cos(hx), sx = std::sin(hx);
    const float cy = std::cos(hy), sy = std::sin(hy);
    const float cz = std::cos(hz), sz = std::sin(hz);
    // This is the product qz * qy * qx written out in half angles. For (0, 0, 90), hz is 0.7854,
    // so w = z = 0.7071 and x = y = 0.
    w = cx * cy * cz + sx * sy * sz;
    x = sx * cy * cz - cx * sy * sz;
    y = cx * sy * cz + sx * cy * sz;
    z = cx * cy * sz - sx * sy * cz;
    normalize();
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    Quaternion r;
    // The order of the factors matters: the result turns by o first, then by this quaternion.
    r.w = w * o.w - x * o.x - y * o.y - z * o.z;
    r.x = w * o.x + x * o.w + y * o.z - z * o.y;
    r.y = w * o.y + y * o.w + z * o.x - x * o.z;
    r.z = w * o.z + z * o.w + x * o.y - y * o.x;
    r.normalize();
    return r;
}

Quaternion& Quaternion::operator*=(const Quaternion& other) {
    *this = *this * other;  // computed from the old values, also for other == *this
    return *this;
}

void Quaternion::toMatrix(Matrix4* out) const {
    if (!out) return;
    float* m = out->m;
    // These formulas hold for unit length. A quarter turn about Z, w = z = 0.7071, gives m[0] = 0
    // and m[1] = 1, so the X axis goes to Y. A zero quaternion gives the identity matrix.
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y - w * z);
    m[5] = 1.0f - 2.0f * (x * x + z * z);
    m[6] = 2.0f * (y * z + w * x);
    m[7] = 0.0f;
    m[8] = 2.0f * (x * z + w * y);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = 1.0f - 2.0f * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Quaternion::toEuler(float* ex, float* ey, float* ez) const {
    if (!ex || !ey || !ez) return;
    Matrix4 m;
    toMatrix(&m);
    m.toEuler(ex, ey, ez);
}

void Quaternion::setFromAxisAngle(const Vector3D* axis, float angle) {
    setIdentity();
    // Identity is already in place, so returning here still leaves a valid rotation; an axis such
    // as (0, 0, 2) ends this way.
    if (!axis || axis->isZero() || !axis->isUnit()) return;
    const float h = angle * 0.5f;
    const float s = std::sin(h);
    w = std::cos(h);
    x = s * axis->x;
    y = s * axis->y;
    z = s * axis->z;
    normalize();
}

void Quaternion::toAxisAngle(Vector3D* axis, float* angle) const {
    if (!axis || !angle) return;
    const double a = std::acos(static_cast<double>(w));
    // A w of 1 gives a = 0 and leaves both outputs unwritten, so a caller must preset them. Turns
    // so small that w rounds to 1 count as identity too.
    if (!(a > 0.0 && a < static_cast<double>(PI_F))) return;  // NaN fails too
    const double dx = x, dy = y, dz = z;
    const float len = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    // Reached for w = -1, whose acos in double lies just below PI_F, and for a zero quaternion;
    // dividing by len would fail for both.
    if (len < TOLERANCE) {
        *angle = 0.0f;
        axis->set(0.0f, 0.0f, 1.0f);
        return;
    }
    *angle = static_cast<float>(2.0 * a);
    axis->set(x / len, y / len, z / len);
    axis->normalize();
}

}  // namespace Math
