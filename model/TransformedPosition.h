#pragma once

// Where TVector::Draw puts a point's dot: the point (AX, AY) turned by a whole number of degrees
// about a centre, then shifted, and rounded to the nearest pixel (ties to even).
//
// The one promise: TransformedPosition gives bit for bit the result of ExactTransformedPosition,
// the computation carried with a 64-bit significand and rounded once. It is merely faster, because
// it works in doubles wherever that cannot change the result.

#include "Canvas.h"

#include <cmath>
#include <cstdint>

namespace quorlane {

struct TSinCos {
    double S;
    double C;
};

// Sine and cosine of an angle in whole degrees: r = AAngle x pi/180 (an extended-precision
// constant) rounded to a double, then sin r and cos r.
[[nodiscard]] TSinCos ComputeSinCosOfDegrees(std::int32_t AAngle) noexcept;

// The rounded position of (AX, AY) turned by AAngle degrees about (ACX, ACY) and shifted by
// (ADX, ADY), the differences, products and sums carried with a 64-bit significand and rounded
// once. Raises TRangeError when a coordinate does not fit 32 bits.
[[nodiscard]] TPoint ExactTransformedPosition(double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle);

// ExactTransformedPosition, bit for bit, raising what it raises.
[[nodiscard]] inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle);

namespace detail {

// The sine and cosine of the angle of a whole layer: every point of it has the same angle, so the
// last result is kept. The value is the same, only the time is saved.
[[nodiscard]] inline TSinCos SinCosOfDegrees(std::int32_t AAngle) noexcept
{
    // Initial-exec: a plain load from the thread's block, where the default model of code that
    // may end up in a shared object calls into the loader for every dot.
    [[gnu::tls_model("initial-exec")]] thread_local std::int32_t LastAngle = 0;
    [[gnu::tls_model("initial-exec")]] thread_local TSinCos Last { 0.0, 1.0 };
    if (AAngle != LastAngle) [[unlikely]] {
        Last = ComputeSinCosOfDegrees(AAngle);
        LastAngle = AAngle;
    }
    return Last;
}

// 1.5 x 2^52: adding and subtracting it rounds a double below 2^51 to an integer, ties to even.
inline constexpr double RoundingShift = 6755399441055744.0;

// Rounds AValue when no half-integer lies within AError of it, so that any value within AError
// rounds to the same integer; returns false when that cannot be told.
[[nodiscard]] inline bool TryRoundClear(
    double AValue, double AError, std::int32_t& AResult) noexcept
{
    if (!(std::fabs(AValue) < 1073741824.0)) // 2^30; NaN fails too
        return false;
    const double Rounded = (AValue + RoundingShift) - RoundingShift;
    if (!(std::fabs(AValue - Rounded) < 0.5 - AError))
        return false;
    AResult = static_cast<std::int32_t>(Rounded);
    return true;
}

} // namespace detail

// The six roundings of the double computation leave it within Error of the extended one, and only
// a value that close to a half-integer (about one in 10^12 for points of the drawing area) is
// computed again the exact way.
inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    const auto [S, C] = detail::SinCosOfDegrees(AAngle);
    const double DX = AX - ACX;
    const double DY = AY - ACY;
    const double PX = (DX * C - DY * S) + ACX + ADX;
    const double PY = (DX * S + DY * C) + ACY + ADY;
    // Every intermediate value is at most this sum of magnitudes, and each rounding errs by at
    // most 2^-53 of it (2^-64 in the extended computation); 2^-50 covers all of them with room.
    const double Magnitude = std::fabs(DX) + std::fabs(DY) + std::fabs(static_cast<double>(ACX))
        + std::fabs(static_cast<double>(ACY)) + std::fabs(static_cast<double>(ADX))
        + std::fabs(static_cast<double>(ADY));
    const double Error = Magnitude * 0x1p-50;
    TPoint Result;
    if (detail::TryRoundClear(PX, Error, Result.X) && detail::TryRoundClear(PY, Error, Result.Y))
        [[likely]]
        return Result;
    return ExactTransformedPosition(AX, AY, ADX, ADY, ACX, ACY, AAngle);
}

} // namespace quorlane
