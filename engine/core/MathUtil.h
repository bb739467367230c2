#pragma once
// Scalar math of the engine: interpolation, angle wrapping, degree and
// radian factors, clamp, tolerance comparison and decimal truncation.
#include <cstdint>

#include "engine/core/Float3.h"

namespace Math {

// Every tolerance test: a is within it of b when a - TOLERANCE < b < a + TOLERANCE.
constexpr float TOLERANCE = 5e-6f;
// One unit in the last place above pi/180 in single precision.
constexpr float DEG_TO_RAD = 0.017453294f;
// One unit in the last place below 180/pi in single precision.
constexpr float RAD_TO_DEG = 57.295776f;
// Pi rounded to single precision.
constexpr float PI_F = 3.1415927f;

// from + (to - from) * elapsed / total; total 0 gives to. Not clamped.
double interpolate(uint32_t total, uint32_t elapsed, double from, double to);
// Angle in degrees brought into [-180, 180]; 180 and -180 stay as they are.
// Infinities and NaN give NaN.
float wrapAngle(float degrees);
// Of angle and angle -/+ 360, the one nearer to reference (a tie keeps angle).
float nearestAngle(float angle, float reference);
// Wraps angles in place; unless wrapOnly, also wraps reference in place and
// moves each angle to the representation nearest its reference component.
ORVA_Float3 wrapAngles(ORVA_Float3& reference, ORVA_Float3& angles, bool wrapOnly);
// wrapAngles(copy of reference, copy of angles, false).
ORVA_Float3 nearestAngles(const ORVA_Float3& reference, const ORVA_Float3& angles);
bool nearlyEqual(float a, float b);
float degToRad(float degrees);
float radToDeg(float radians);
// low when low > value; value when value <= high; otherwise high.
float clamp(float low, float value, float high);
// Drops the digits after the given number of decimals (clamped to 0..9);
// NaN and infinities come back unchanged.
float truncateDecimals(float value, int places);
float truncateDecimals(float value);
// 0 when |value| is below the tolerance.
float snapToZero(float value);

}  // namespace Math
