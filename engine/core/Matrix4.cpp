#include "engine/core/Matrix4.h"

#include <cmath>

#include "engine/core/MathUtil.h"

namespace Math {

namespace {

// Single-precision angle times the single-precision factor.
float degreesOf(double radians) { return static_cast<float>(radians) * RAD_TO_DEG; }

}  // namespace

Matrix4::Matrix4() { setIdentity(); }

Matrix4::Matrix4(const Matrix4& other) { set(other); }

Matrix4& Matrix4::operator=(const Matrix4& other) {
    set(other);
    return *this;
}

Matrix4::Matrix4(const Vector3D* t) {
    setIdentity();
    if (t) {
        m[12] = t->x;
        m[13] = t->y;
        m[14] = t->z;
    }
}

Matrix4::Matrix4(float angle, const Vector3D* axis) {
    for (float& e : m) e = 0.0f;
    setRotationAxisAngle(angle, axis);
}

Matrix4& Matrix4::setIdentity() {
    for (float& e : m) e = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return *this;
}

void Matrix4::set(const Matrix4& other) {
    for (int i = 0; i < 16; ++i) m[i] = other.m[i];
    resetBottomRow();
}

void Matrix4::setTranslation(const Vector3D* t) {
    if (!t) {
        for (float& e : m) e = 0.0f;
        return;
    }
    setIdentity();
    m[12] = t->x;
    m[13] = t->y;
    m[14] = t->z;
}

void Matrix4::toArray(float* out, bool transpose) const {
    if (!out) return;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out[4 * i + j] = transpose ? m[4 * j + i] : m[4 * i + j];
        }
    }
}

void Matrix4::toArray(float* out) const { toArray(out, false); }

void Matrix4::setAxisRotation(float degrees, char axis) {
    for (float& e : m) e = 0.0f;
    m[15] = 1.0f;
    const bool known = axis == 'X' || axis == 'x' || axis == 'Y' || axis == 'y' || axis == 'Z' || axis == 'z';
    if (degrees == 0.0f || std::isnan(degrees) || !known) {
        m[0] = m[5] = m[10] = 1.0f;
        return;
    }
    const float a = degrees * DEG_TO_RAD;
    const float c = std::cos(a);
    const float s = std::sin(a);
    switch (axis) {
        case 'X':
        case 'x':
            m[0] = 1.0f;
            m[5] = m[10] = c;
            m[6] = s;
            m[9] = -s;
            break;
        case 'Y':
        case 'y':
            m[5] = 1.0f;
            m[0] = m[10] = c;
            m[8] = s;
            m[2] = -s;
            break;
        default:
            m[10] = 1.0f;
            m[0] = m[5] = c;
            m[1] = s;
            m[4] = -s;
            break;
    }
}

void Matrix4::multiplyRotation(const Matrix4* other) {
    if (!other) return;
    const float* a = m;
    const float* b = other->m;
    float n[16] = {};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            n[4 * c + r] =
                a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] + a[12 + r] * b[4 * c + 3];
        }
    }
    n[15] = 1.0f;
    for (int i = 0; i < 16; ++i) m[i] = n[i];
}

Matrix4& Matrix4::resetBottomRow() {
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
    return *this;
}

// Both extractions take the cosine of the pitch from the two elements that
// hold it (cos(y) times a unit pair), not from the sine: next to +/-90 a
// float sine is never closer to 1 than one unit in the last place, which
// leaves a cosine of at least 3.5e-4 however close the lock is. The end case
// is decided on that cosine. The first angle comes from its own pair; the
// last is taken from what is left once the first is undone, so noise in the
// first near the lock is compensated and the product stays exact.
void Matrix4::toEuler(float* x, float* y, float* z) const {
    if (!x || !y || !z) return;
    const double sY = -static_cast<double>(m[2]);
    const double cY = std::hypot(static_cast<double>(m[0]), static_cast<double>(m[1]));
    double ay;
    double ax;
    double az;
    if (cY <= static_cast<double>(TOLERANCE)) {
        // Gimbal lock: only Z - X (or Z + X) is defined; the whole turn goes into Z.
        ay = std::atan2(sY, 0.0);
        ax = 0.0;
        az = std::atan2(-static_cast<double>(m[4]), static_cast<double>(m[5]));
    } else {
        ay = std::atan2(sY, cY);
        az = std::atan2(static_cast<double>(m[1]), static_cast<double>(m[0]));
        const double cz = std::cos(az), sz = std::sin(az);
        // Rz(-z) * R = Ry * Rx, whose second row is (0, cos x, -sin x).
        ax = std::atan2(sz * m[8] - cz * m[9], cz * m[5] - sz * m[4]);
    }
    *x = degreesOf(ax);
    *y = degreesOf(ay);
    *z = degreesOf(az);
}

void Matrix4::toEulerXYZ(float* x, float* y, float* z) const {
    if (!x || !y || !z) return;
    const double s = static_cast<double>(m[8]);
    const double c = std::hypot(static_cast<double>(m[0]), static_cast<double>(m[4]));
    if (c <= static_cast<double>(TOLERANCE)) {
        // Gimbal lock: the whole turn about X and Z goes into x.
        if (s > 0.0) {
            *x = -degreesOf(std::atan2(-static_cast<double>(m[1]), -static_cast<double>(m[2])));
            *y = 90.0f;
        } else {
            *x = -degreesOf(std::atan2(static_cast<double>(m[1]), static_cast<double>(m[2])));
            *y = -90.0f;
        }
        *z = -0.0f;
        return;
    }
    const double ax = std::atan2(-static_cast<double>(m[9]), static_cast<double>(m[10]));
    const double cx = std::cos(ax), sx = std::sin(ax);
    // Rx(-x) * R = Ry * Rz, whose second row is (sin z, cos z, 0).
    const double az = std::atan2(cx * m[1] + sx * m[2], cx * m[5] + sx * m[6]);
    *x = degreesOf(ax);
    *y = degreesOf(std::atan2(s, c));
    *z = degreesOf(az);
}

void Matrix4::snapToZero() {
    for (float& e : m) e = Math::snapToZero(e);
}

void Matrix4::setRotationAxisAngle(float angle, const Vector3D* axis) {
    if (!axis) return;
    Vector3D a(*axis);
    a.normalize();
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float t = 1.0f - c;
    setIdentity();
    m[0] = c + t * a.x * a.x;
    m[1] = t * a.x * a.y + s * a.z;
    m[2] = t * a.x * a.z - s * a.y;
    m[4] = t * a.x * a.y - s * a.z;
    m[5] = c + t * a.y * a.y;
    m[6] = t * a.y * a.z + s * a.x;
    m[8] = t * a.x * a.z + s * a.y;
    m[9] = t * a.y * a.z - s * a.x;
    m[10] = c + t * a.z * a.z;
}

}  // namespace Math
