// Quaternion and 4x4 matrix: conversions, products and Euler extractions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/MathUtil.h"
#include "engine/core/Matrix4.h"
#include "engine/core/Quaternion.h"
#include "tests/support/RotationUtil.h"

namespace {

using Math::Matrix4;
using Math::Quaternion;
using Math::Vector3D;
using rotationtest::axis;
using rotationtest::compose;

::testing::AssertionResult withinTolerance(float expected, float actual) {
    if (Math::nearlyEqual(expected, actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " within 5e-6, got " << actual;
}

// Components are compared as they stand, w first, so -q fails here although it is the same
// rotation. A tolerance of 0 asks for equal values.
void expectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 5e-6f) {
    EXPECT_NEAR(w, q.w, tol);
    EXPECT_NEAR(x, q.x, tol);
    EXPECT_NEAR(y, q.y, tol);
    EXPECT_NEAR(z, q.z, tol);
}

// R = Rz(z) * Ry(y) * Rx(x)
Matrix4 zyx(float x, float y, float z) { return compose(z, 'Z', y, 'Y', x, 'X'); }
// R = Rx(x) * Ry(y) * Rz(z)
Matrix4 xyz(float x, float y, float z) { return compose(x, 'X', y, 'Y', z, 'Z'); }

// All 16 elements are compared, so a leftover translation or a changed bottom row fails as well as
// a wrong rotation.
void expectMatrixNear(const Matrix4& expected, const Matrix4& actual, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tol) << "element " << i;
}

TEST(Quaternion, FromEuler) {
    Quaternion q;
    // A quaternion holds the half angle: 90 degrees about X gives w = cos 45 and x = sin 45, both
    // 0.7071068.
    q.setFromEuler(90.0f, 0.0f, 0.0f);
    expectQuat(q, 0.7071068f, 0.7071068f, 0.0f, 0.0f);
    q.setFromEuler(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);

    // Z after Y after X: the same as composing the single-axis turns.
    const Vector3D ex(1, 0, 0), ey(0, 1, 0), ez(0, 0, 1);
    // The rightmost factor turns first. The axis constructor takes radians, the Euler constructor
    // below takes degrees.
    const Quaternion composed =
        Quaternion(&ez, Math::degToRad(30)) * Quaternion(&ey, Math::degToRad(20)) * Quaternion(&ex, Math::degToRad(10));
    const Quaternion e(10.0f, 20.0f, 30.0f);
    expectQuat(e, composed.w, composed.x, composed.y, composed.z, 1e-6f);
    Matrix4 m;
    e.toMatrix(&m);
    expectMatrixNear(zyx(10, 20, 30), m, 1e-6f);
}

TEST(Quaternion, EulerRoundTrip) {
    const float triples[][3] = {{10, 20, 30}, {-45, 60, 120}, {170, -80, -100}, {0, 0, 0}, {-5, 0.5f, 179}};
    // The angles themselves can be expected back because each pitch is short of 90 and X and Z
    // stay within 180; outside that range another triple may describe the same turn.
    for (const auto& t : triples) {
        const Quaternion q(t[0], t[1], t[2]);
        // 99 occurs in none of the triples, so an output left unwritten fails even for {0, 0, 0}.
        float x = 99, y = 99, z = 99;
        q.toEuler(&x, &y, &z);
        // Pitch 60 itself still gets the tight 2e-5; of these triples only -80 uses 1e-4.
        const float tol = std::fabs(t[1]) > 60 ? 1e-4f : 5e-6f * 4;  // float rounding grows with |y|
        EXPECT_NEAR(t[0], x, tol);
        EXPECT_NEAR(t[1], y, tol);
        EXPECT_NEAR(t[2], z, tol);
    }
    const Quaternion q(10.0f, 20.0f, 30.0f);
    float x = 0, y = 0, z = 0;
    q.toEuler(&x, &y, &z);
    EXPECT_TRUE(withinTolerance(10.0f, x));
    EXPECT_TRUE(withinTolerance(20.0f, y));
    EXPECT_TRUE(withinTolerance(30.0f, z));

    float a = 7, b = 8;
    // One null pointer makes the call write nothing, so a and b must keep 7 and 8.
    q.toEuler(&a, &b, nullptr);  // all three outputs or none
    EXPECT_EQ(7.0f, a);
    EXPECT_EQ(8.0f, b);
}

TEST(Quaternion, ComponentsAndNormalize) {
    // A length of 0 cannot be scaled to 1, so the four-component constructor leaves zeros alone;
    // other input it normalises, as the next cases show.
    const Quaternion zero(0.0f, 0.0f, 0.0f, 0.0f);  // not normalised
    expectQuat(zero, 0, 0, 0, 0, 0);
    Quaternion two(2.0f, 0.0f, 0.0f, 0.0f);
    expectQuat(two, 1, 0, 0, 0, 0);
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    Quaternion q(0.0f, 3.0f, 0.0f, 4.0f);
    expectQuat(q, 0, 0.6f, 0, 0.8f, 1e-7f);
    EXPECT_TRUE(withinTolerance(1.0f, q.length()));
    EXPECT_EQ(5.0f, Quaternion().length() * 5.0f);
    q.setIdentity();
    expectQuat(q, 1, 0, 0, 0, 0);
    // Below the tolerance nothing changes.
    Quaternion small;
    // Writing the member directly goes round the constructor's normalising. The length is then
    // 4e-6, and normalize() must leave it instead of blowing it up to 1.
    small.w = 4e-6f;
    small.normalize();
    EXPECT_EQ(4e-6f, small.w);
}

TEST(Quaternion, Product) {
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0);
    // The unit quaternions follow i * j = k and j * i = -k, and i * i = -1 is a full turn, not the
    // identity's components.
    expectQuat(i * j, 0, 0, 0, 1, 0);
    expectQuat(j * i, 0, 0, 0, -1, 0);  // order matters
    expectQuat(i * i, -1, 0, 0, 0, 0);
    const Quaternion q(10.0f, -40.0f, 75.0f);
    const Quaternion p = Quaternion() * q;
    expectQuat(p, q.w, q.x, q.y, q.z, 1e-7f);

    // this * this uses the old values: a quarter turn twice is a half turn.
    const Vector3D ez(0, 0, 1);
    // With w = z = 0.7071, the product has w = w * w - z * z = 0 and z = 2 * w * z = 1. If the new
    // w were stored before z is computed, z would come out as 0.
    Quaternion quarter(&ez, Math::PI_F / 2);
    quarter *= quarter;
    expectQuat(quarter, 0, 0, 0, 1, 1e-6f);
    // The product is normalised.
    Quaternion a(0, 1, 0, 0);
    // This makes (2, 1, 0, 0) with length 2.236. Multiplying by the identity keeps that length, so
    // only a normalising product brings it to 1.
    a.w = 2.0f;
    const Quaternion n = a * Quaternion();
    EXPECT_TRUE(withinTolerance(1.0f, n.length()));
}

TEST(Quaternion, FromAxisAngle) {
    const Vector3D notUnit(0, 0, 2), ez(0, 0, 1), zero;
    // Starting from four halves shows that a refused axis resets the quaternion to the identity;
    // keeping the old value would fail.
    Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    // An axis of length 2 is refused, not normalised. Matrix4::setRotationAxisAngle differs: it
    // scales the axis itself.
    q.setFromAxisAngle(&notUnit, 1.0f);
    expectQuat(q, 1, 0, 0, 0, 0);
    q = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    q.setFromAxisAngle(nullptr, 1.0f);
    expectQuat(q, 1, 0, 0, 0, 0);
    q.setFromAxisAngle(&zero, 1.0f);
    expectQuat(q, 1, 0, 0, 0, 0);
    // Half of PI goes into the quaternion, so w = cos(PI / 2) = 0 and z = sin(PI / 2) = 1.
    q.setFromAxisAngle(&ez, Math::PI_F);
    expectQuat(q, 0, 0, 0, 1, 1e-6f);
}

TEST(Quaternion, ToAxisAngle) {
    Vector3D axis(7, 8, 9);
    float angle = 5.0f;
    Quaternion().toAxisAngle(&axis, &angle);  // identity: untouched
    EXPECT_EQ(7.0f, axis.x);
    EXPECT_EQ(5.0f, angle);

    // With w = -1 the angle 2 * acos(w) would be a full turn and the vector part gives no
    // direction. The expected answer is angle 0 about Z, and unlike the identity above it is
    // written.
    Quaternion(-1, 0, 0, 0).toAxisAngle(&axis, &angle);
    EXPECT_EQ(0.0f, angle);
    EXPECT_EQ(Vector3D(0, 0, 1), axis);

    Quaternion(0.7071068f, 0.7071068f, 0, 0).toAxisAngle(&axis, &angle);
    EXPECT_NEAR(1.5707964f, angle, 1e-6f);
    EXPECT_EQ(Vector3D(1, 0, 0), axis);

    Quaternion(0.7071068f, 0.7071068f, 0, 0).toAxisAngle(nullptr, &angle);  // needs both outputs
    EXPECT_NEAR(1.5707964f, angle, 1e-6f);

    // 0.36 + 0.64 = 1, so the axis has unit length, which the quaternion's axis constructor needs.
    const Vector3D tilted(0.6f, 0.0f, 0.8f);
    Quaternion(&tilted, 1.2f).toAxisAngle(&axis, &angle);
    EXPECT_NEAR(1.2f, angle, 1e-6f);
    EXPECT_EQ(tilted, axis);

    // w beyond [-1, 1] cannot come from acos: nothing is written.
    Quaternion wide;
    // The member is set by hand because the constructor would have normalised 1.5 to 1.
    wide.w = 1.5f;
    angle = 3.0f;
    wide.toAxisAngle(&axis, &angle);
    EXPECT_EQ(3.0f, angle);
}

TEST(Matrix4, AxisRotations) {
    Matrix4 m = axis(90.0f, 'Z');
    // Elements are stored by column: m[1] is column 0, row 1, so X lands on Y, and m[4] is column
    // 1, row 0, so Y lands on -X.
    EXPECT_EQ(1.0f, m.m[1]);
    EXPECT_EQ(-1.0f, m.m[4]);
    // PI / 2 has no exact float, so the cosine comes out as a tiny non-zero number while the sine
    // rounds to exactly 1.
    EXPECT_NEAR(0.0f, m.m[0], 1e-6f);
    EXPECT_NEAR(0.0f, m.m[5], 1e-6f);
    EXPECT_EQ(1.0f, m.m[10]);
    EXPECT_EQ(1.0f, m.m[15]);
    // The axis letter may be upper or lower case; both must give equal elements.
    expectMatrixNear(m, axis(90.0f, 'z'), 0.0f);

    Matrix4 x = axis(90.0f, 'x');  // turns Y onto Z
    EXPECT_EQ(1.0f, x.m[6]);
    EXPECT_EQ(-1.0f, x.m[9]);
    Matrix4 y = axis(90.0f, 'Y');  // turns Z onto X
    EXPECT_EQ(1.0f, y.m[8]);
    EXPECT_EQ(-1.0f, y.m[2]);

    const Matrix4 identity;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float degrees;
        char axis;
    } identities[] = {{90.0f, 'W'}, {0.0f, 'x'}, {0.0f, 'q'}, {nan, 'Z'}, {45.0f, '\0'}};
    // An unknown axis letter, a zero angle and a NaN angle must each give the exact identity, so
    // bad input cannot spread NaN through a product.
    for (const auto& c : identities) expectMatrixNear(identity, axis(c.degrees, c.axis), 0.0f);
}

TEST(Matrix4, TranslationCopyAndArray) {
    const Vector3D t(1, 2, 3);
    Matrix4 m;
    // Null clears the whole matrix here, while the constructor given a null vector makes the
    // identity.
    m.setTranslation(nullptr);
    for (float e : m.m) EXPECT_EQ(0.0f, e);  // element 15 too
    const Matrix4 fromNull(static_cast<const Vector3D*>(nullptr));
    expectMatrixNear(Matrix4(), fromNull, 0.0f);
    const Matrix4 moved(&t);
    EXPECT_EQ(1.0f, moved.m[12]);
    EXPECT_EQ(3.0f, moved.m[14]);
    EXPECT_EQ(1.0f, moved.m[0]);
    // m holds only zeros at this point, so matching moved proves that the call writes the diagonal
    // as well as the translation.
    m.setTranslation(&t);
    expectMatrixNear(moved, m, 0.0f);

    Matrix4 odd = moved;
    // Copying restores elements 3 and 15 to 0 and 1, so the odd values must be set after the copy
    // from moved. Copy constructor, assignment and set() are each checked for this, and the
    // translation must survive.
    odd.m[3] = 5.0f;
    odd.m[15] = 2.0f;
    const Matrix4 copy(odd);
    EXPECT_EQ(0.0f, copy.m[3]);
    EXPECT_EQ(1.0f, copy.m[15]);
    EXPECT_EQ(2.0f, copy.m[13]);
    Matrix4 assigned;
    assigned = odd;
    EXPECT_EQ(0.0f, assigned.m[3]);
    Matrix4 setInto;
    setInto.set(odd);
    EXPECT_EQ(0.0f, setInto.m[3]);
    odd.resetBottomRow();
    EXPECT_EQ(0.0f, odd.m[3]);
    EXPECT_EQ(1.0f, odd.m[15]);

    Matrix4 r = axis(30.0f, 'y');
    r.m[12] = 7.0f;
    float plain[16], rows[16];
    r.toArray(plain);
    // With true the array is written row by row: the X translation moves from index 12 to index 3.
    // A null array is ignored.
    r.toArray(rows, true);
    r.toArray(nullptr, true);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.m[i], plain[i]);
    EXPECT_EQ(7.0f, rows[3]);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_EQ(r.m[4 * j + i], rows[4 * i + j]);
    }
}

TEST(Matrix4, MultiplyRotation) {
    const Vector3D t(1, 2, 3);
    Matrix4 m = axis(40.0f, 'x');
    m.m[12] = 1.0f;
    m.m[13] = 2.0f;
    m.m[14] = 3.0f;
    const Matrix4 identity;
    // Only the 3x3 part takes part in the product, and the translation of m is cleared even when
    // the other matrix is the identity. A null pointer leaves m as it is.
    m.multiplyRotation(&identity);
    expectMatrixNear(axis(40.0f, 'x'), m, 0.0f);  // rotation kept, translation gone
    m.multiplyRotation(nullptr);
    expectMatrixNear(axis(40.0f, 'x'), m, 0.0f);

    // Rz(90) * Rx(90): X turn first. Z goes to -Y, then to +X.
    const Matrix4 zx = compose(90, 'z', 90, 'x', 0, 'x');
    EXPECT_NEAR(1.0f, zx.m[8], 1e-6f);
    EXPECT_NEAR(0.0f, zx.m[9], 1e-6f);
    EXPECT_NEAR(1.0f, zx.m[6], 1e-6f);  // Y goes to Z, Z stays

    Matrix4 self = axis(90.0f, 'z');
    // Source and target are the same matrix, so its old elements must be read before they are
    // overwritten; two quarter turns then make a half turn.
    self.multiplyRotation(&self);
    expectMatrixNear(axis(180.0f, 'z'), self, 1e-6f);
}

TEST(Matrix4, ToEulerExamples) {
    struct Case {
        float x, y, z;           // angles the matrix is built from, R = Rz * Ry * Rx
        float ex, ey, ez;        // extracted angles
        float rebuildTolerance;  // float rounding is large next to +/-90
        float angleTolerance;    // the engine's, or a few units in the last place past 100
    } cases[] = {
        {0, 90, 30, 0, 90, 30, 1e-3f, 5e-6f},  // gimbal: the whole turn goes into Z
        {0, -90, 30, 0, -90, 30, 1e-3f, 5e-6f},     {10, 20, 30, 10, 20, 30, 5e-6f, 5e-6f},
        {-45, 60, 120, -45, 60, 120, 5e-6f, 2e-5f}, {170, -30, -100, 170, -30, -100, 5e-6f, 2e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.z);
        const Matrix4 m = zyx(c.x, c.y, c.z);
        float x = 0, y = 0, z = 0;
        m.toEuler(&x, &y, &z);
        // The comparison is false for NaN, so a NaN angle fails here without a separate check.
        EXPECT_LT(std::fabs(c.ex - x), c.angleTolerance) << x;
        EXPECT_LT(std::fabs(c.ey - y), c.angleTolerance) << y;
        EXPECT_LT(std::fabs(c.ez - z), c.angleTolerance) << z;
        // Angles and rebuilt matrix have separate tolerances because next to 90 degrees the pitch
        // can be right while the matrix still shows larger rounding.
        expectMatrixNear(m, zyx(x, y, z), c.rebuildTolerance);
    }
}

TEST(Matrix4, ToEulerNextToNinetyDegrees) {
    // Any turn about X folds into Z at +/-90; the rebuilt matrix is the same rotation.
    const float triples[][3] = {{25, 90, 40},        {-60, -90, 10},   {15, 89.99f, -20},
                                {15, -89.999f, 100}, {0, 89.9999f, 0}, {33, 90.0001f, 0}};
    for (const auto& t : triples) {
        SCOPED_TRACE(::testing::Message() << t[0] << ", " << t[1] << ", " << t[2]);
        // At +90 only z - x counts, so {25, 90, 40} equals a Z turn of 15; at -90 only z + x
        // counts, so {-60, -90, 10} equals -50. The angles differ from the input, which is why
        // matrices are compared.
        const Matrix4 m = zyx(t[0], t[1], t[2]);
        float x = 0, y = 0, z = 0;
        m.toEuler(&x, &y, &z);
        ASSERT_FALSE(std::isnan(x) || std::isnan(y) || std::isnan(z));
        expectMatrixNear(m, zyx(x, y, z), 1e-3f);
    }
    // A sine a little past 1 from rounding does not give NaN.
    for (float m2 : {-1.0000001f, 1.0000001f, -1.0001f}) {
        // Element 2 of Rz * Ry * Rx is -sin(y), so a value near -1 belongs to +90 and a value near
        // 1 to -90.
        Matrix4 m = zyx(0, m2 < 0 ? 90.0f : -90.0f, 30);
        // The arcsine of a value past 1 is NaN, so the extraction has to cope with -1.0001 and
        // still give the pole and the Z turn of 30.
        m.m[2] = m2;
        float x = 1, y = 1, z = 1;
        m.toEuler(&x, &y, &z);
        EXPECT_FALSE(std::isnan(x) || std::isnan(y) || std::isnan(z)) << m2;
        EXPECT_NEAR(m2 < 0 ? 90.0f : -90.0f, y, 1e-5f);
        EXPECT_NEAR(30.0f, z, 1e-4f);
    }
    // Through a quaternion, whose matrix is not exactly orthonormal.
    const Quaternion q(0.0f, 90.0f, 30.0f);
    float x = 1, y = 1, z = 1;
    q.toEuler(&x, &y, &z);
    EXPECT_FALSE(std::isnan(x) || std::isnan(y) || std::isnan(z));
    Matrix4 qm;
    q.toMatrix(&qm);
    // The angles are held against the quaternion's own matrix, so its rounding is part of both
    // sides.
    expectMatrixNear(qm, zyx(x, y, z), 1e-3f);

    float a = 5, b = 5;
    zyx(1, 2, 3).toEuler(&a, &b, nullptr);
    EXPECT_EQ(5.0f, a);
}

TEST(Matrix4, ToEulerXYZExamples) {
    struct Case {
        float x, y, z;     // R = Rx * Ry * Rz
        float ex, ey, ez;  // extracted
        float angleTolerance;
    } cases[] = {
        {20, 90, 30, 50, 90, -0.0f, 5e-6f},
        {20, -90, 30, -10, -90, -0.0f, 5e-6f},
        {10, 20, 30, 10, 20, 30, 5e-6f},
        {-70, 45, 160, -70, 45, 160, 2e-5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.z);
        float x = 0, y = 0, z = 0;
        // At +90 only x + z counts, so 20 and 30 come back as x = 50; at -90 only x - z counts,
        // giving -10. Here X takes the whole turn, whereas toEuler gives it to Z.
        xyz(c.x, c.y, c.z).toEulerXYZ(&x, &y, &z);
        EXPECT_LT(std::fabs(c.ex - x), c.angleTolerance) << x;
        EXPECT_LT(std::fabs(c.ey - y), c.angleTolerance) << y;
        EXPECT_LT(std::fabs(c.ez - z), c.angleTolerance) << z;
        if (std::fabs(c.y) == 90.0f) {
            EXPECT_EQ(c.ey, y);
            // 0.0f == -0.0f is true, so only signbit shows that z is the negative zero expected at
            // the lock.
            EXPECT_TRUE(z == 0.0f && std::signbit(z));
        }
        expectMatrixNear(xyz(c.x, c.y, c.z), xyz(x, y, z), 1e-5f);
    }
    float a = 5, b = 5;
    // The null check covers the first output too: a must stay 5.
    xyz(1, 2, 3).toEulerXYZ(nullptr, &a, &b);
    EXPECT_EQ(5.0f, a);
}

TEST(Matrix4, AxisAngleRotation) {
    const Vector3D ez(0, 0, 1), longZ(0, 0, 5), zero;
    Matrix4 m;
    m.setRotationAxisAngle(Math::PI_F / 2, &ez);
    expectMatrixNear(axis(90.0f, 'z'), m, 1e-6f);
    m.setRotationAxisAngle(Math::PI_F / 2, &longZ);  // the axis is normalised here
    expectMatrixNear(axis(90.0f, 'z'), m, 1e-6f);

    const Vector3D a(1, 2, 3);
    Vector3D unit(a);
    unit.normalize();
    Matrix4 fromQuat;
    // The quaternion needs the unit axis and the matrix gets the raw (1, 2, 3), so agreement also
    // checks the matrix's own scaling.
    Quaternion(&unit, 0.7f).toMatrix(&fromQuat);
    expectMatrixNear(fromQuat, Matrix4(0.7f, &a), 1e-6f);

    // A zero axis cancels every term of the rotation formula except the cosine on the diagonal, so
    // 0.5 radians leaves 0.8776 there and 0 beside it. The result is no rotation, but it is
    // defined and free of NaN.
    m.setRotationAxisAngle(0.5f, &zero);
    EXPECT_FLOAT_EQ(std::cos(0.5f), m.m[0]);
    EXPECT_FLOAT_EQ(std::cos(0.5f), m.m[5]);
    EXPECT_FLOAT_EQ(std::cos(0.5f), m.m[10]);
    EXPECT_EQ(0.0f, m.m[1]);
    EXPECT_EQ(1.0f, m.m[15]);

    const Matrix4 before = m;
    // A null axis leaves an existing matrix unchanged. The constructor has no earlier value to
    // keep and gives all zeros, not the identity.
    m.setRotationAxisAngle(1.0f, nullptr);
    expectMatrixNear(before, m, 0.0f);
    const Matrix4 none(1.0f, nullptr);
    for (float e : none.m) EXPECT_EQ(0.0f, e);
}

TEST(Matrix4, SnapToZero) {
    Matrix4 m = axis(90.0f, 'z');
    // A small negative number shows that size decides, not sign. The cosines of 90 degrees in
    // elements 0 and 5 are rounding leftovers and go to 0 too, while the sine in element 1 must
    // stay 1.
    m.m[12] = -4e-6f;
    m.snapToZero();
    EXPECT_EQ(0.0f, m.m[0]);
    EXPECT_EQ(0.0f, m.m[5]);
    EXPECT_EQ(0.0f, m.m[12]);
    EXPECT_EQ(1.0f, m.m[1]);
}

}  // namespace
