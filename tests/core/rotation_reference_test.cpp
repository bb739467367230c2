// Rotations checked against GLM in double precision, an independent model of
// the same conventions: a sign or order error shared by the engine's
// extraction and the engine's own rebuild of the matrix cannot cancel out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#define GLM_FORCE_RADIANS
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "tests/support/RotationUtil.h"

namespace {

using Math::Matrix4;
using Math::Quaternion;
using rotationtest::axis;
using rotationtest::compose;

constexpr double DEG = 3.14159265358979323846 / 180.0;

// The matrices act on column vectors, so rx(a) * ry(b) * rz(c) turns about Z first and about X
// last.
glm::dmat4 rx(double d) { return glm::rotate(glm::dmat4(1.0), d * DEG, glm::dvec3(1, 0, 0)); }
glm::dmat4 ry(double d) { return glm::rotate(glm::dmat4(1.0), d * DEG, glm::dvec3(0, 1, 0)); }
glm::dmat4 rz(double d) { return glm::rotate(glm::dmat4(1.0), d * DEG, glm::dvec3(0, 0, 1)); }

// GLM's matrices are column-major like Matrix4: element 4c + r either way.
double maxDiff(const glm::dmat4& ref, const Matrix4& m) {
    double e = 0;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) e = std::max(e, std::fabs(ref[c][r] - static_cast<double>(m.m[4 * c + r])));
    }
    return e;
}

double maxDiff(const glm::dmat4& a, const glm::dmat4& b) {
    double e = 0;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) e = std::max(e, std::fabs(a[c][r] - b[c][r]));
    }
    return e;
}

// Pitches spread over the sphere, then piled up next to +/-90 (within a
// degree, down to 1e-6 of a degree) and on it.
std::vector<float> pitches(std::mt19937& rng, int count) {
    std::uniform_real_distribution<float> any(-90.0f, 90.0f);
    std::uniform_real_distribution<float> expo(-6.0f, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        // Out of four pitches two are uniform, one lies beside a pole and one exactly on it: a
        // count of 40000 gives 20000, 10000 and 10000.
        switch (i % 4) {
            case 0:
            case 1: out.push_back(any(rng)); break;
            case 2:
                // Sixteen steps visit both sides of both poles: with offset d, i = 2 gives 90 - d,
                // 6 gives -90 - d, 10 gives 90 + d and 14 gives -90 + d. Floats near 90 are about
                // 7.6e-6 apart, so the smallest offsets round onto the pole itself.
                out.push_back((i % 8 == 2 ? 90.0f : -90.0f) - std::pow(10.0f, expo(rng)) * (i % 16 < 8 ? 1 : -1));
                break;
            default: out.push_back(i % 8 == 3 ? 90.0f : -90.0f); break;
        }
    }
    return out;
}

// This also holds past the pole: 90.5 gives -0.5. The extra 1e-4 keeps an offset of a full degree
// in the near group in spite of rounding.
bool nearGimbal(float pitch) { return 90.0f - std::fabs(pitch) <= 1.0f + 1e-4f; }

struct Worst {
    double nearLock = 0, elsewhere = 0;
    void add(float pitch, double e) {
        // Two maxima are kept because the bounds checked at the end differ by a factor of 100.
        double& w = nearGimbal(pitch) ? nearLock : elsewhere;
        w = std::max(w, e);
    }
};

TEST(RotationReference, AxisProductsAndQuaternionsMatchGlm) {
    std::mt19937 rng(1103);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    double worstMatrix = 0, worstQuat = 0, worstProduct = 0;
    for (int i = 0; i < 20000; ++i) {
        const float a = angle(rng), b = angle(rng), c = angle(rng);
        worstMatrix = std::max(worstMatrix, maxDiff(rx(a) * ry(b) * rz(c), compose(a, 'X', b, 'Y', c, 'Z')));
        worstMatrix = std::max(worstMatrix, maxDiff(rz(c) * ry(b) * rx(a), compose(c, 'Z', b, 'Y', a, 'X')));

        // GLM's quaternion from Euler angles is also R = Rz * Ry * Rx.
        const Quaternion q(a, b, c);
        const glm::dquat g(glm::dvec3(a * DEG, b * DEG, c * DEG));
        // q and -q are the same rotation, so a negative dot product flips q before the components
        // are compared.
        const double sign = (g.w * q.w + g.x * q.x + g.y * q.y + g.z * q.z) < 0 ? -1.0 : 1.0;
        worstQuat = std::max({worstQuat, std::fabs(sign * q.w - g.w), std::fabs(sign * q.x - g.x),
                              std::fabs(sign * q.y - g.y), std::fabs(sign * q.z - g.z)});
        Matrix4 qm;
        q.toMatrix(&qm);
        // Matrix elements come from products of two components, so the sign of q cancels and needs
        // no care here.
        worstQuat = std::max(worstQuat, maxDiff(glm::mat4_cast(g), qm));

        const Quaternion p(angle(rng), angle(rng), angle(rng));
        // The GLM copies take the engine's own components, w first, so conversion errors stay out
        // and only the multiplication is under test.
        const glm::dquat gp(p.w, p.x, p.y, p.z);
        const glm::dquat gq(q.w, q.x, q.y, q.z);
        const glm::dquat ref = glm::normalize(gq * gp);
        const Quaternion prod = q * p;
        worstProduct = std::max({worstProduct, std::fabs(prod.w - ref.w), std::fabs(prod.x - ref.x),
                                 std::fabs(prod.y - ref.y), std::fabs(prod.z - ref.z)});
    }
    EXPECT_LT(worstMatrix, 1e-6);
    EXPECT_LT(worstQuat, 1e-6);
    EXPECT_LT(worstProduct, 1e-6);
}

TEST(RotationReference, EulerExtractionsRebuildTheRotationOverTheWholeSphere) {
    std::mt19937 rng(110);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    const std::vector<float> ys = pitches(rng, 40000);
    Worst xyz, zyx, quat;
    for (float y : ys) {
        const float x = angle(rng), z = angle(rng);
        float ex = 0, ey = 0, ez = 0;

        // R = Rx * Ry * Rz
        const glm::dmat4 refXyz = rx(x) * ry(y) * rz(z);
        compose(x, 'X', y, 'Y', z, 'Z').toEulerXYZ(&ex, &ey, &ez);
        // std::max(e, NaN) keeps e, so a NaN angle would look like no error at all in maxDiff; it
        // has to be caught before the rebuild.
        ASSERT_FALSE(std::isnan(ex) || std::isnan(ey) || std::isnan(ez)) << x << " " << y << " " << z;
        EXPECT_LE(std::fabs(ey), 90.0f);
        // Rotations are compared, not angles, since a pitch past the pole has a second triple: (x,
        // 90.5, z) is the same turn as (x + 180, 89.5, z + 180).
        xyz.add(y, maxDiff(refXyz, rx(ex) * ry(ey) * rz(ez)));

        // R = Rz * Ry * Rx
        const glm::dmat4 refZyx = rz(z) * ry(y) * rx(x);
        compose(z, 'Z', y, 'Y', x, 'X').toEuler(&ex, &ey, &ez);
        ASSERT_FALSE(std::isnan(ex) || std::isnan(ey) || std::isnan(ez)) << x << " " << y << " " << z;
        zyx.add(y, maxDiff(refZyx, rz(ez) * ry(ey) * rx(ex)));

        // Through a quaternion (its matrix is not exactly orthonormal).
        Quaternion(x, y, z).toEuler(&ex, &ey, &ez);
        ASSERT_FALSE(std::isnan(ex) || std::isnan(ey) || std::isnan(ez)) << x << " " << y << " " << z;
        quat.add(y, maxDiff(refZyx, rz(ez) * ry(ey) * rx(ex)));
    }
    std::printf(
        "rebuild error within 1 degree of +/-90 / elsewhere: toEulerXYZ %.2e / %.2e, toEuler %.2e / %.2e, "
        "quaternion %.2e / %.2e\n",
        xyz.nearLock, xyz.elsewhere, zyx.nearLock, zyx.elsewhere, quat.nearLock, quat.elsewhere);
    // Just below 1 floats are 6e-8 apart, so a pitch read from such a sine alone can be off by
    // sqrt(2 * 6e-8), about 3.5e-4 radians; hence the wider bound.
    EXPECT_LT(xyz.nearLock, 1e-3);
    EXPECT_LT(xyz.elsewhere, 1e-5);
    EXPECT_LT(zyx.nearLock, 1e-3);
    EXPECT_LT(zyx.elsewhere, 1e-5);
    EXPECT_LT(quat.nearLock, 1e-3);
    EXPECT_LT(quat.elsewhere, 1e-5);
}

TEST(RotationReference, PitchJustShortOfNinetyKeepsItsTurnAboutY) {
    float x = 0, y = 0, z = 0;
    // The sine of 89.85 degrees is 0.9999966, only 3.4e-6 short of 1. A lock test with a tolerance
    // of 5e-6 would take this pitch for 90, and the lost 0.15 degrees would put the rebuilt matrix
    // off by 0.0026, far over the 1e-5 allowed below.
    compose(10.0f, 'X', 89.85f, 'Y', 20.0f, 'Z').toEulerXYZ(&x, &y, &z);
    const double e = maxDiff(rx(10) * ry(89.85) * rz(20), rx(x) * ry(y) * rz(z));
    std::printf("Rx(10) Ry(89.85) Rz(20): (%.4f, %.4f, %.4f), rebuild error %.2e\n", x, y, z, e);
    EXPECT_NEAR(89.85f, y, 1e-3f);
    EXPECT_NEAR(10.0f, x, 0.05f);  // the split of X and Z is ill-conditioned this close to the lock
    EXPECT_NEAR(20.0f, z, 0.05f);
    EXPECT_LT(e, 1e-5);
}

}  // namespace
