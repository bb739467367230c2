// Scalar math functions and the two three-float value types.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

#include "engine/core/Float3.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Vector3D.h"

namespace {

// Bit-exact float comparison that also matches NaN with NaN and tells 0 from -0.
::testing::AssertionResult sameFloat(float expected, float actual) {
    // NaN is unequal even to itself, so this must come before the == test. Two NaNs match whatever
    // their bits are.
    if (std::isnan(expected) && std::isnan(actual)) return ::testing::AssertionSuccess();
    // 0.0f == -0.0f is true, so only the sign bit tells the two zeros apart.
    if (expected == actual && std::signbit(expected) == std::signbit(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

TEST(MathConstants, FactorsAreOneUnitAwayFromTheRoundedValues) {
    // nextafter(x, 1.0f) is the next float above x and nextafter(x, 0.0f) the next below.
    // DEG_TO_RAD therefore sits one step above the rounded quotient and RAD_TO_DEG one step below;
    // recomputing either from M_PI would fail here.
    EXPECT_EQ(Math::DEG_TO_RAD, std::nextafter(static_cast<float>(M_PI / 180.0), 1.0f));
    EXPECT_EQ(Math::RAD_TO_DEG, std::nextafter(static_cast<float>(180.0 / M_PI), 0.0f));
    EXPECT_EQ(Math::TOLERANCE, 5e-6f);
}

TEST(MathScalar, Interpolate) {
    // The expected value is from + (to - from) * elapsed / total: for {4, 1, -2, 2} that is -2 + 4
    // * 1/4 = -1. A total of 0 must be handled before the division.
    struct Case {
        uint32_t total, elapsed;
        double from, to, expected;
    } cases[] = {
        {0, 5, 1.0, 2.0, 2.0},        // no duration: the end value
        {10, 15, 0.0, 10.0, 15.0},    // not clamped
        {10, 5, 0.0, 10.0, 5.0},      //
        {4, 1, -2.0, 2.0, -1.0},      //
        {3, 1, 0.0, 1.0, 1.0 / 3.0},  // quotient in floating point
        {1000, 0, 7.0, -7.0, 7.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.expected, Math::interpolate(c.total, c.elapsed, c.from, c.to))
            << c.total << " " << c.elapsed;
    }
}

TEST(MathScalar, WrapAngleTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Whole turns are removed until the angle lies in [-180, 180]: 190 - 360 = -170. Both ends
    // belong to the range and the input's sign picks one, so 540 gives 180 and -540 gives -180.
    // The large rows fail if the value passes through a 32-bit integer: 2147483648 is 5965232
    // turns plus 128. Infinities have no angle and give NaN.
    struct Case {
        float in, expected;
    } cases[] = {
        {180.0f, 180.0f},
        {-180.0f, -180.0f},
        {190.0f, -170.0f},
        {-190.0f, 170.0f},
        {540.0f, 180.0f},
        {-540.0f, -180.0f},
        {725.5f, 5.5f},
        {359.5f, -0.5f},
        {-0.25f, -0.25f},
        {0.0f, 0.0f},
        {360.0f, 0.0f},
        {-725.75f, -5.75f},
        // At and beyond the 32-bit integer range.
        {-2147483648.0f, -128.0f},
        {2147483648.0f, 128.0f},
        {3e9f, 120.0f},
        {1e10f, -80.0f},
        {-1e10f, 80.0f},
        {inf, nan},
        {-inf, nan},
        {nan, nan},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameFloat(c.expected, Math::wrapAngle(c.in))) << c.in;
}

TEST(MathScalar, WrapAngleStaysInRangeAndCongruent) {
    const float samples[] = {FLT_MAX,      -FLT_MAX,      1e30f,  -3.3e20f,   123456789.0f,
                             -98765.4321f, 2147483520.0f, 1e-30f, 179.99998f, -900.125f};
    for (float v : samples) {
        const float r = Math::wrapAngle(v);
        EXPECT_GE(r, -180.0f) << v;
        EXPECT_LE(r, 180.0f) << v;
        // The number of turns removed must be whole. For -900.125 the result is 179.875, and
        // (-900.125 - 179.875) / 360 = -3.
        const double turns = (static_cast<double>(v) - r) / 360.0;
        // Larger samples are checked for range only. For the biggest ones the quotient is so large
        // that any double of that size is whole, and the test would prove nothing.
        if (std::fabs(v) < 1e7f) {
            EXPECT_NEAR(turns, std::round(turns), 1e-6) << v;
        }
    }
}

TEST(MathScalar, NearestAngle) {
    // The choice is between the angle and one alternative a full turn away: minus 360 for a
    // positive angle, plus 360 for a negative one. For 170 near -170 the distances are 340 and 20,
    // so -190 wins. For 10 near 350 the alternative is -350, which is farther, so 10 stays
    // although 370 would be closer.
    struct Case {
        float angle, reference, expected;
    } cases[] = {
        {170.0f, -170.0f, -190.0f}, {-170.0f, 170.0f, 190.0f}, {180.0f, 0.0f, 180.0f},  // tie keeps the angle
        {0.0f, 300.0f, 0.0f},                                                           // 0 has no alternative
        {10.0f, 350.0f, 10.0f},     {-10.0f, 350.0f, 350.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameFloat(c.expected, Math::nearestAngle(c.angle, c.reference))) << c.angle << " " << c.reference;
    }
}

TEST(MathScalar, WrapAnglesAndNearestAngles) {
    const ORVA_Float3 reference{170.0f, 0.0f, 0.0f};
    const ORVA_Float3 angles{-170.0f, 0.0f, 0.0f};
    // The reference comes first here, while the scalar nearestAngle takes it second. Swapping them
    // would still compile, as both have the same type.
    const ORVA_Float3 near = Math::nearestAngles(reference, angles);
    EXPECT_TRUE(sameFloat(190.0f, near.x));
    EXPECT_EQ(-170.0f, angles.x);  // arguments untouched
    EXPECT_EQ(170.0f, reference.x);

    ORVA_Float3 ref{400.0f, 0.0f, 0.0f};
    ORVA_Float3 a{370.0f, -190.0f, 540.0f};
    // With true, the angles themselves are wrapped and the reference plays no part: 370 gives 10,
    // -190 gives 170 and 540 gives 180.
    const ORVA_Float3 wrapped = Math::wrapAngles(ref, a, true);
    EXPECT_TRUE(sameFloat(10.0f, wrapped.x));
    EXPECT_TRUE(sameFloat(170.0f, wrapped.y));
    EXPECT_TRUE(sameFloat(180.0f, wrapped.z));
    EXPECT_TRUE(sameFloat(10.0f, a.x));  // changed in place
    EXPECT_EQ(400.0f, ref.x);            // reference alone

    ORVA_Float3 ref2{530.0f, -350.0f, 0.0f};
    ORVA_Float3 b{-170.0f, 20.0f, 90.0f};
    // With false, the reference is wrapped first, 530 to 170 and -350 to 10, and then the angles
    // move to the nearest equivalent: -170 becomes 190 beside 170, while 20 and 90 are already
    // nearest.
    const ORVA_Float3 r2 = Math::wrapAngles(ref2, b, false);
    EXPECT_TRUE(sameFloat(170.0f, ref2.x));  // reference wrapped in place
    EXPECT_TRUE(sameFloat(10.0f, ref2.y));
    EXPECT_TRUE(sameFloat(190.0f, r2.x));
    EXPECT_TRUE(sameFloat(20.0f, r2.y));
    EXPECT_TRUE(sameFloat(90.0f, r2.z));
    // The second argument receives the result in this mode too, so the returned value and b agree.
    EXPECT_TRUE(sameFloat(190.0f, b.x));
}

TEST(MathScalar, ToleranceIsStrictOnBothSides) {
    EXPECT_TRUE(Math::nearlyEqual(0.0f, 4e-6f));
    EXPECT_TRUE(Math::nearlyEqual(0.0f, -4.9e-6f));
    // A difference equal to TOLERANCE counts as different, so the comparison has to be < and not
    // <=.
    EXPECT_FALSE(Math::nearlyEqual(0.0f, 5e-6f));
    EXPECT_FALSE(Math::nearlyEqual(0.0f, -5e-6f));
    EXPECT_FALSE(Math::nearlyEqual(0.0f, 1e-5f));
    EXPECT_TRUE(sameFloat(0.0f, Math::snapToZero(4e-6f)));
    EXPECT_TRUE(sameFloat(-6e-6f, Math::snapToZero(-6e-6f)));
    // The same strict bound applies to snapping: a value of exactly 5e-6 survives.
    EXPECT_TRUE(sameFloat(5e-6f, Math::snapToZero(5e-6f)));
}

TEST(MathScalar, ClampTestsTheLowerBoundFirst) {
    // The order matters when the bounds are crossed: with low 1, value 0.5 and high 0, testing low
    // first returns 1, while testing high first would return 0.
    struct Case {
        float low, value, high, expected;
    } cases[] = {
        {0.0f, 5.0f, 1.0f, 1.0f}, {0.0f, -2.0f, 1.0f, 0.0f}, {1.0f, 0.5f, 0.0f, 1.0f},
        {0.0f, 0.5f, 1.0f, 0.5f}, {0.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, Math::clamp(c.low, c.value, c.high));
}

TEST(MathScalar, TruncateDecimals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Digits are cut toward zero, not rounded or floored: -0.999 to two places is -0.99, where
    // floor would give -1. Values too large to have decimals, such as 1e20, come back unchanged,
    // and so do NaN and the infinities.
    struct Case {
        float value;
        int places;
        float expected;
    } cases[] = {
        {-1.2345678f, 3, -1.234f},  // needs a floating-point t / n
        {2.75f, 0, 2.0f},
        {0.1234567f, 6, 0.123456f},
        {-0.999f, 2, -0.99f},
        {1e20f, 3, 1e20f},
        {2.75f, -3, 2.0f},             // places clamped to 0
        {0.1234567f, 12, 0.1234567f},  // clamped to 9
        {nan, 3, nan},
        {inf, 3, inf},
        {-inf, 0, -inf},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameFloat(c.expected, Math::truncateDecimals(c.value, c.places))) << c.value << " " << c.places;
    }
    // Without a second argument six places are kept.
    EXPECT_TRUE(sameFloat(0.123456f, Math::truncateDecimals(0.1234567f)));
    // 40 is limited to 9, so both calls must give the same float.
    EXPECT_EQ(Math::truncateDecimals(0.98765432f, 9), Math::truncateDecimals(0.98765432f, 40));
}

// Shared operations of both vector types.
template <typename T>
struct Make;
// Both specialisations offer the same three factories, so a typed test can build its vectors
// without naming the type. from() goes through the pointer constructor, which also has to accept
// null.
template <>
struct Make<ORVA_Float3> {
    static ORVA_Float3 of(float x, float y, float z) { return ORVA_Float3(x, y, z); }
    static ORVA_Float3 zero() { return ORVA_Float3(); }
    static ORVA_Float3 from(const ORVA_Float3* p) { return ORVA_Float3(p); }
};
template <>
struct Make<Math::Vector3D> {
    static Math::Vector3D of(float x, float y, float z) { return Math::Vector3D(x, y, z); }
    static Math::Vector3D zero() { return Math::Vector3D(); }
    static Math::Vector3D from(const Math::Vector3D* p) { return Math::Vector3D(p); }
};

// Holds no state; it exists to carry the type parameter. A type added to the list below also needs
// a Make specialisation, since the primary template is only declared.
template <typename T>
class VectorValue : public ::testing::Test {};
using VectorTypes = ::testing::Types<ORVA_Float3, Math::Vector3D>;
// Must precede the TYPED_TESTs, which then run once per listed type.
TYPED_TEST_SUITE(VectorValue, VectorTypes);

TYPED_TEST(VectorValue, ConstructSetAndGet) {
    using M = Make<TypeParam>;
    const TypeParam z = M::zero();
    EXPECT_EQ(0.0f, z.x);
    EXPECT_EQ(0.0f, z.y);
    EXPECT_EQ(0.0f, z.z);
    const TypeParam src = M::of(1.0f, 2.0f, 3.0f);
    const TypeParam copy = M::from(&src);
    EXPECT_EQ(3.0f, copy.z);
    // A null source yields the zero vector instead of being read.
    const TypeParam none = M::from(nullptr);
    EXPECT_EQ(0.0f, none.x);
    EXPECT_EQ(0.0f, none.z);

    TypeParam v = M::zero();
    v.set(4.0f, 5.0f, 6.0f);
    // Starting at -1, which is none of the expected values, shows whether get() really wrote the
    // output.
    float gx = -1.0f, gz = -1.0f;
    v.get(&gx, nullptr, &gz);  // a null pointer is skipped
    EXPECT_EQ(4.0f, gx);
    EXPECT_EQ(6.0f, gz);
}

// The default constructor zeroes even storage that held something else; brace
// forms, constant tables and byte copies keep working.
TEST(Float3, ConstructorsAndBraceForms) {
    alignas(ORVA_Float3) unsigned char storage[sizeof(ORVA_Float3)];
    // The fill pattern makes a component that the constructor leaves alone show up as nonzero.
    std::memset(storage, 0xA5, sizeof storage);
    // Written without parentheses on purpose of the check: "ORVA_Float3()" could zero the storage
    // by itself if the constructor were defaulted, and hide a missing initialiser.
    const ORVA_Float3* d = new (storage) ORVA_Float3;
    EXPECT_EQ(0.0f, d->x);
    EXPECT_EQ(0.0f, d->y);
    EXPECT_EQ(0.0f, d->z);

    const ORVA_Float3 three(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(1.5f, three.x);
    EXPECT_EQ(-2.0f, three.y);
    EXPECT_EQ(3.25f, three.z);
    const ORVA_Float3 copied(&three);
    EXPECT_EQ(3.25f, copied.z);
    // The first object left zeros behind, so the storage must be filled again before the null case
    // means anything.
    std::memset(storage, 0xA5, sizeof storage);
    const ORVA_Float3* none = new (storage) ORVA_Float3(static_cast<const ORVA_Float3*>(nullptr));
    EXPECT_EQ(0.0f, none->x);
    EXPECT_EQ(0.0f, none->y);
    EXPECT_EQ(0.0f, none->z);
    EXPECT_EQ(3.25f, ORVA_Float3::from(&three).z);

    // Being constexpr, this table compiles only while both the empty and the three-value form can
    // be evaluated at compile time.
    static constexpr ORVA_Float3 table[] = {{}, {1, 2, 3}};
    static_assert(table[1].y == 2.0f && table[0].z == 0.0f, "brace forms are constant expressions");
    const ORVA_Float3 braced{4, 5, 6};
    EXPECT_EQ(5.0f, braced.y);
    static_assert(std::is_trivially_copyable<ORVA_Float3>::value, "copied as bytes");
    ORVA_Float3 bytes;
    // memcpy into an object is defined only for trivially copyable types, which the assertion
    // above secures. Adding a custom copy constructor or destructor would break it.
    std::memcpy(&bytes, &braced, sizeof bytes);
    EXPECT_TRUE(bytes == braced);
}

TYPED_TEST(VectorValue, Arithmetic) {
    using M = Make<TypeParam>;
    // The components are exactly representable in binary, as are their sums and differences, so
    // plain EXPECT_EQ is enough.
    const TypeParam a = M::of(1.0f, 2.0f, 3.0f);
    const TypeParam b = M::of(0.5f, -1.0f, 4.0f);
    const TypeParam sum = a + b;
    const TypeParam diff = a - b;
    EXPECT_EQ(1.5f, sum.x);
    EXPECT_EQ(1.0f, sum.y);
    EXPECT_EQ(7.0f, sum.z);
    EXPECT_EQ(0.5f, diff.x);
    EXPECT_EQ(3.0f, diff.y);
    EXPECT_EQ(-1.0f, diff.z);

    TypeParam c = a;
    TypeParam& ref = (c += b);
    // Comparing addresses checks that += returns the left operand itself, so that calls can be
    // chained.
    EXPECT_EQ(&c, &ref);
    EXPECT_EQ(7.0f, c.z);
    c -= b;
    EXPECT_EQ(3.0f, c.z);
    c *= 2.0f;
    EXPECT_EQ(2.0f, c.x);
    EXPECT_EQ(6.0f, c.z);
    const TypeParam n = -a;
    EXPECT_EQ(-2.0f, n.y);

    TypeParam g = M::of(0.0f, 1.0f, -2.0f);
    g.negate();
    // Negating 0 must give -0, which 0 - x would not. EXPECT_EQ cannot see the difference, hence
    // sameFloat.
    EXPECT_TRUE(sameFloat(-0.0f, g.x));
    EXPECT_EQ(-1.0f, g.y);
    EXPECT_EQ(2.0f, g.z);
}

TYPED_TEST(VectorValue, EqualityWithinTolerance) {
    using M = Make<TypeParam>;
    struct Case {
        float dx;
        bool equal;
    } cases[] = {{4e-6f, true}, {1e-5f, false}, {5e-6f, false}, {-4e-6f, true}};
    const TypeParam zero = M::zero();
    for (const Case& c : cases) {
        // The deviation is placed on one axis at a time, so an operator that forgets a component
        // fails. != must be the exact opposite of ==, also at the bound 5e-6, which counts as
        // unequal.
        for (int axis = 0; axis < 3; ++axis) {
            const TypeParam v = M::of(axis == 0 ? c.dx : 0.0f, axis == 1 ? c.dx : 0.0f, axis == 2 ? c.dx : 0.0f);
            EXPECT_EQ(c.equal, zero == v) << c.dx << " axis " << axis;
            EXPECT_EQ(!c.equal, zero != v) << c.dx << " axis " << axis;
        }
    }
}

TYPED_TEST(VectorValue, TruncateDecimalsEachComponent) {
    TypeParam v = Make<TypeParam>::of(0.1234567f, -1.9999999f, 3.0000004f);
    v.truncateDecimals();
    EXPECT_TRUE(sameFloat(0.123456f, v.x));
    // The member is compared with the scalar function, so the two must cut in the same way and to
    // the same six places.
    EXPECT_TRUE(sameFloat(Math::truncateDecimals(-1.9999999f, 6), v.y));
    EXPECT_TRUE(sameFloat(3.0f, v.z));
}

TEST(Float3, ScaleAddAndDistance) {
    const ORVA_Float3 a{1.0f, 2.0f, 3.0f};
    const ORVA_Float3 s = a * 2.0f;
    EXPECT_EQ(6.0f, s.z);
    ORVA_Float3 b = a;
    // Adding null leaves the vector unchanged.
    b.add(nullptr);
    EXPECT_EQ(a.x, b.x);
    b.add(&a);
    EXPECT_EQ(4.0f, b.y);

    const ORVA_Float3 c{4.0f, 6.0f, 3.0f};
    // The differences are 3, 4 and 0, so the square is 9 + 16 = 25 and the distance 5.
    EXPECT_DOUBLE_EQ(25.0, a.squaredDistance(&c));
    EXPECT_DOUBLE_EQ(5.0, a.distance(&c));
    // Null gives 0, the same as two equal points, so a caller cannot tell these apart by the
    // result.
    EXPECT_EQ(0.0, a.squaredDistance(nullptr));
    EXPECT_EQ(0.0, a.distance(nullptr));
    // The differences are single precision, the sum double.
    const ORVA_Float3 big{16777216.0f, 0.0f, 0.0f};
    const ORVA_Float3 bigger{16777218.0f, 0.0f, 0.0f};
    // From 2^24 = 16777216 upward neighbouring floats are 2 apart, so the difference is exactly 2
    // and its square 4.
    EXPECT_DOUBLE_EQ(4.0, big.squaredDistance(&bigger));
}

TEST(Vector3D, LengthZeroAndUnit) {
    using Math::Vector3D;
    EXPECT_EQ(5.0f, Vector3D(3.0f, 4.0f, 0.0f).length());
    EXPECT_TRUE(Vector3D(4.9e-6f, 0.0f, 0.0f).isZero());
    EXPECT_FALSE(Vector3D(5e-6f, 0.0f, 0.0f).isZero());
    // The length may differ from 1 by less than 5e-6: 4e-6 passes and 1e-5 does not.
    EXPECT_TRUE(Vector3D(0.0f, 1.000004f, 0.0f).isUnit());
    EXPECT_FALSE(Vector3D(0.0f, 1.00001f, 0.0f).isUnit());
    EXPECT_TRUE(Vector3D(0.6f, 0.8f, 0.0f).isUnit());
    EXPECT_EQ(2.0f, Vector3D(0.0f, 2.0f, 0.0f).getY());
}

TEST(Vector3D, DotAndAngles) {
    using Math::Vector3D;
    const Vector3D ex(1.0f, 0.0f, 0.0f), ey(0.0f, 1.0f, 0.0f), minusX(-1.0f, 0.0f, 0.0f);
    const Vector3D twoX(2.0f, 0.0f, 0.0f), twoY(0.0f, 2.0f, 0.0f), zero;
    // Both vectors must be of unit length, otherwise dot() returns 0 and not the plain product,
    // which would be 2 in the first row. angle() must return 0 for those too, not acos(0) = 90
    // degrees. A 0 angle can thus mean "same direction" or "no usable input".
    struct Case {
        const Vector3D* a;
        const Vector3D* b;
        float dot, angle, degrees;
    } cases[] = {
        {&twoX, &ex, 0.0f, 0.0f, 0.0f},  // not of unit length
        {&ex, &minusX, -1.0f, 3.1415927f, 180.0f},
        {&ex, &ey, 0.0f, 1.5707964f, 90.0f},
        {&ex, &twoY, 0.0f, 0.0f, 0.0f},
        {&ex, &zero, 0.0f, 0.0f, 0.0f},
        {&ex, nullptr, 0.0f, 0.0f, 0.0f},
        {&ex, &ex, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dot, c.a->dot(c.b));
        EXPECT_FLOAT_EQ(c.angle, c.a->angle(c.b));
        EXPECT_EQ(c.degrees, c.a->angleDegrees(c.b));
    }
    // Slightly long unit vectors: the dot product is clamped, acos stays defined.
    const Vector3D u(1.000004f, 0.0f, 0.0f);
    // The raw product is about 1.000008, outside the domain of acos, which would return NaN.
    EXPECT_EQ(1.0f, u.dot(&u));
    EXPECT_EQ(0.0f, u.angle(&u));
    const Vector3D minusU(-1.000004f, 0.0f, 0.0f);
    EXPECT_EQ(-1.0f, u.dot(&minusU));
    EXPECT_EQ(180.0f, u.angleDegrees(&minusU));
}

TEST(Vector3D, Normalize) {
    using Math::Vector3D;
    Vector3D a(3.0f, 4.0f, 0.0f);
    // The return value is the length before scaling.
    EXPECT_DOUBLE_EQ(5.0, a.normalize());
    EXPECT_EQ(0.6f, a.x);
    EXPECT_EQ(0.8f, a.y);
    EXPECT_EQ(0.0f, a.z);

    Vector3D tiny(1e-6f, 0.0f, 0.0f);
    // A length below the tolerance is still reported, but the vector becomes zero instead of being
    // scaled up to length 1.
    EXPECT_NEAR(1e-6, tiny.normalize(), 1e-12);
    EXPECT_EQ(0.0f, tiny.x);

    Vector3D snap(1.0f, 1e-6f, -2e-6f);  // small components snap to 0 afterwards
    snap.normalize();
    EXPECT_EQ(1.0f, snap.x);
    EXPECT_TRUE(sameFloat(0.0f, snap.y));
    EXPECT_EQ(0.0f, snap.z);

    Vector3D s(4e-6f, -4e-6f, 0.5f);
    // Snapping works on each component alone and does not rescale: 0.5 stays.
    s.snapToZero();
    EXPECT_EQ(0.0f, s.x);
    EXPECT_EQ(0.0f, s.y);
    EXPECT_EQ(0.5f, s.z);
}

TEST(Vector3D, IsParallel) {
    using Math::Vector3D;
    const Vector3D ex(1.0f, 0.0f, 0.0f);
    // Length does not matter and opposite directions count as parallel, but the zero vector is
    // parallel to nothing here.
    const Vector3D cases[] = {Vector3D(-2.0f, 0.0f, 0.0f), Vector3D(5.0f, 0.0f, 0.0f), Vector3D(1.0f, 1.0f, 0.0f),
                              Vector3D(0.0f, 0.0f, 0.0f)};
    const bool expected[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], ex.isParallel(&cases[i])) << i;
    EXPECT_FALSE(ex.isParallel(nullptr));
    const Vector3D diag(3.0f, 3.0f, 3.0f), minusDiag(-1.0f, -1.0f, -1.0f);
    EXPECT_TRUE(diag.isParallel(&minusDiag));
    EXPECT_EQ(3.0f, diag.x);  // neither vector changes
}

TEST(Vector3D, Cross) {
    using Math::Vector3D;
    const Vector3D ex(1.0f, 0.0f, 0.0f), ey(0.0f, 1.0f, 0.0f), twoX(2.0f, 0.0f, 0.0f);
    Vector3D r(9.0f, 9.0f, 9.0f);
    // The result is stored in the object it is called on; the return value says whether the inputs
    // could be used.
    EXPECT_TRUE(r.cross(&ex, &ey));
    EXPECT_EQ(Vector3D(0.0f, 0.0f, 1.0f), r);

    Vector3D keep(9.0f, 8.0f, 7.0f);
    // twoX is not of unit length, so the call is refused, and keep must hold its old components
    // after this and the null case.
    EXPECT_FALSE(keep.cross(&twoX, &ey));
    EXPECT_FALSE(keep.cross(nullptr, &ey));
    EXPECT_EQ(9.0f, keep.x);
    EXPECT_EQ(7.0f, keep.z);

    Vector3D par(1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(par.cross(&ex, &ex));  // parallel: zero and true
    EXPECT_TRUE(par.isZero());

    // The result may be one of the inputs.
    Vector3D self(0.0f, 1.0f, 0.0f);
    // ey x ex = -ez. A component stored before the other two are computed would overwrite an input
    // still needed.
    EXPECT_TRUE(self.cross(&self, &ex));
    EXPECT_EQ(Vector3D(0.0f, 0.0f, -1.0f), self);

    // crossProduct() returns a vector and has no success flag, so an input that is not of unit
    // length shows as zero, just like parallel inputs.
    EXPECT_TRUE(twoX.crossProduct(ey).isZero());
    EXPECT_EQ(Vector3D(-1.0f, 0.0f, 0.0f), Vector3D(0.0f, 0.0f, 1.0f).crossProduct(ey));
    const float h = std::sqrt(0.5f);
    const Vector3D d(h, h, 0.0f);
    const Vector3D c = d.crossProduct(ex);  // length sin(45) before normalising
    // The raw product is (0, 0, -0.7071), scaled to length 1. EXPECT_EQ uses the vector's own ==,
    // so rounding within the tolerance is accepted.
    EXPECT_EQ(Vector3D(0.0f, 0.0f, -1.0f), c);
}

}  // namespace
