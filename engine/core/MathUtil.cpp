/*
 * Stateless helpers for blending, angles in degrees, tolerance tests and decimal truncation.
 * Wrapping an angle triple takes two stages: wrapAngle brings each component within half a turn of
 * 0, then nearestAngle may move it one full turn towards the reference. The second stage looks
 * only one turn away, so it relies on angle and reference both being wrapped first.
 */
#include "engine/core/MathUtil.h"

#include <cmath>
#include <limits>

namespace Math {

double interpolate(uint32_t total, uint32_t elapsed, double from, double to) {
    if (total == 0) return to;
    return from + (to - from) * (static_cast<double>(elapsed) / static_cast<double>(total));
}

float wrapAngle(float degrees) {
    float r;
    if (degrees >= -2147483648.0f && degrees < 2147483648.0f) {
        // The range test above keeps this cast defined. Since % takes the sign of the dividend, r
        // stays strictly between -360 and 360 and one correction is enough: 725.5 gives 725 % 360
        // + 0.5 = 5.5, and -190 gives -190 + 360 = 170.
        const int32_t whole = static_cast<int32_t>(degrees);
        const float fraction = degrees - static_cast<float>(whole);
        r = static_cast<float>(whole % 360) + fraction;
    } else if (std::isfinite(degrees)) {
        // Beyond the 32-bit range every float is a whole number; the double
        // remainder is exact.
        r = static_cast<float>(std::fmod(static_cast<double>(degrees), 360.0));
    } else {
        return std::numeric_limits<float>::quiet_NaN();
    }
    if (r > 180.0f) return r - 360.0f;
    if (r < -180.0f) return r + 360.0f;
    return r;
}

float nearestAngle(float angle, float reference) {
    float alternative = angle;
    if (angle > 0.0f) {
        alternative = angle - 360.0f;
    } else if (angle < 0.0f) {
        alternative = angle + 360.0f;
    }
    // For 170 against a reference of -175, the alternative -190 is 15 away and 170 is 345 away, so
    // -190 wins. The result can thus lie outside [-180, 180].
    const float dAlt = alternative - reference;
    const float dAngle = angle - reference;
    return std::fabs(dAlt) < std::fabs(dAngle) ? alternative : angle;
}

ORVA_Float3 wrapAngles(ORVA_Float3& reference, ORVA_Float3& angles, bool wrapOnly) {
    angles.x = wrapAngle(angles.x);
    angles.y = wrapAngle(angles.y);
    angles.z = wrapAngle(angles.z);
    if (!wrapOnly) {
        reference.x = wrapAngle(reference.x);
        reference.y = wrapAngle(reference.y);
        reference.z = wrapAngle(reference.z);
        angles.x = nearestAngle(angles.x, reference.x);
        angles.y = nearestAngle(angles.y, reference.y);
        angles.z = nearestAngle(angles.z, reference.z);
    }
    return angles;
}

ORVA_Float3 nearestAngles(const ORVA_Float3& reference, const ORVA_Float3& angles) {
    ORVA_Float3 r = reference;
    ORVA_Float3 a = angles;
    return wrapAngles(r, a, false);
}

// Both bounds are strict; NaN, and even two equal infinities, compare as not equal.
bool nearlyEqual(float a, float b) { return a - TOLERANCE < b && b < a + TOLERANCE; }

float degToRad(float degrees) { return degrees * DEG_TO_RAD; }

float radToDeg(float radians) { return radians * RAD_TO_DEG; }

// A NaN value fails both tests and comes back as high.
float clamp(float low, float value, float high) {
    if (low > value) return low;
    if (value <= high) return value;
    return high;
}

float truncateDecimals(float value, int places) {
    if (!std::isfinite(value)) return value;
    if (places < 0) places = 0;
    if (places > 9) places = 9;
    double whole = 0.0;
    // Only the fraction is scaled: 1.239 with 2 places gives 100 * 0.239 = 23.9, cut to 23, hence
    // 1.23.
    const double fraction = std::modf(static_cast<double>(value), &whole);
    static const int32_t kPowers[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    const int32_t n = kPowers[places];
    // |fraction| < 1 and n <= 1e9, so the product fits 32 bits.
    const int32_t t = static_cast<int32_t>(static_cast<double>(n) * fraction);
    return static_cast<float>(whole + static_cast<double>(t) / static_cast<double>(n));
}

float truncateDecimals(float value) { return truncateDecimals(value, 6); }

float snapToZero(float value) { return std::fabs(value) < TOLERANCE ? 0.0f : value; }

}  // namespace Math
