#pragma once

// Where TVector::Draw puts a point's dot: the point (AX, AY) turned by a whole number of degrees
// about a centre, then shifted, and rounded to the nearest pixel (ties to even).
//
// The one promise: TransformedPosition gives bit for bit the result of ExactTransformedPosition,
// the computation carried with a 64-bit significand and rounded once. It is merely faster, because
// it works in doubles wherever that cannot change the result.

#include "platform/Canvas.h"

#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

struct TRounded {
    std::int64_t X;
    std::int64_t Y;
};

// AX and AY rounded to the nearest integer, ties to even (the default rounding mode, which the
// program never changes); a value that does not fit 32 bits, or NaN, gives INT32_MIN. One
// instruction for both on x86-64.
[[nodiscard]] inline TRounded RoundToNearest(double AX, double AY) noexcept
{
#if defined(__x86_64__)
    const __m128i Rounded = _mm_cvtpd_epi32(_mm_set_pd(AY, AX));
    return { _mm_cvtsi128_si32(Rounded), _mm_cvtsi128_si32(_mm_shuffle_epi32(Rounded, 1)) };
#else
    const auto Round = [](double AValue) -> std::int64_t {
        if (!(std::fabs(AValue) < 0x1p31))
            return INT32_MIN;
        return std::llrint(AValue);
    };
    return { Round(AX), Round(AY) };
#endif
}

} // namespace detail

// A layer draws all its points with the same parameters: what depends on them alone, prepared
// once (PrepareLayerTransform) for a loop that turns and shifts every point with two products and
// a sum per coordinate, and rounds it at once where the result is plainly clear of a half.
struct TLayerTransform {
    double S = 0; // sine and cosine of the angle (ComputeSinCosOfDegrees)
    double C = 1;
    double CX = 0; // the centre
    double CY = 0;
    double OX = 0; // the centre plus the shift, exact in doubles
    double OY = 0;
    // A coordinate whose distance to its nearest integer is below this rounds the same way in
    // the extended computation: 0.5 less the bound of the double one's error (see
    // PrepareLayerTransform).
    double ClearOfHalf = 0;
    // The same, in the pairs that one instruction takes on x86-64 (x first): the centre, the
    // factors of DX and of DY (-S exactly), the centre plus the shift, ClearOfHalf twice.
    alignas(16) double CentrePair[2] = { 0, 0 };
    alignas(16) double ForDX[2] = { 1, 0 };
    alignas(16) double ForDY[2] = { -0.0, 1 };
    alignas(16) double OriginPair[2] = { 0, 0 };
    alignas(16) double ClearPair[2] = { 0, 0 };

    // (AX, AY) turned, shifted and rounded; where a coordinate is not plainly clear of a half, or
    // does not fit 32 bits, X is at least 2^40 away from every 32-bit value instead. Right only for
    // points that land in the box the transformation was prepared for: the caller checks that the
    // result lies there.
    [[nodiscard]] detail::TRounded RoundClear(double AX, double AY) const noexcept;
};

// The transformation of a layer for points that land within [AMinX, AMaxX] x [AMinY, AMaxY]
// (rounded): the error bound of ClearOfHalf holds for those points only, so a loop that rounds
// with it must check that the rounded position lies there.
[[nodiscard]] TLayerTransform PrepareLayerTransform(std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle, std::int64_t AMinX, std::int64_t AMaxX,
    std::int64_t AMinY, std::int64_t AMaxY) noexcept;

// Both coordinates at once on x86-64; with -S negated (exactly) the two sums are the same as
// DX * C - DY * S and DX * S + DY * C, bit for bit.
inline detail::TRounded TLayerTransform::RoundClear(double AX, double AY) const noexcept
{
#if defined(__x86_64__)
    const __m128d D = _mm_sub_pd(_mm_set_pd(AY, AX), _mm_load_pd(CentrePair));
    const __m128d Turned = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(D, D), _mm_load_pd(ForDX)),
        _mm_mul_pd(_mm_unpackhi_pd(D, D), _mm_load_pd(ForDY)));
    const __m128d P = _mm_add_pd(Turned, _mm_load_pd(OriginPair));
    const __m128i Rounded = _mm_cvtpd_epi32(P);
    const __m128d Distance
        = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(P, _mm_cvtepi32_pd(Rounded)));
    // A bit for each coordinate that is not clear (NaN included), which moves X far away.
    const auto Unclear = static_cast<std::int64_t>(
        _mm_movemask_pd(_mm_cmpnlt_pd(Distance, _mm_load_pd(ClearPair))));
    return { _mm_cvtsi128_si32(Rounded) + (Unclear << 40),
        _mm_cvtsi128_si32(_mm_shuffle_epi32(Rounded, 1)) };
#else
    const double DX = AX - CX;
    const double DY = AY - CY;
    const double PX = (DX * C - DY * S) + OX;
    const double PY = (DX * S + DY * C) + OY;
    auto [X, Y] = detail::RoundToNearest(PX, PY);
    if (!(std::fabs(PX - static_cast<double>(X)) < ClearOfHalf)
        || !(std::fabs(PY - static_cast<double>(Y)) < ClearOfHalf))
        X += std::int64_t { 1 } << 40;
    return { X, Y };
#endif
}

// The six roundings of the double computation leave it within Error of the extended one, and only
// a value that close to a half-integer (about one in 10^12 for points of the drawing area) is
// computed again the exact way.
inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    // Angle 0 is the original layer's: sin 0 and cos 0 without the library's call.
    const auto [S, C] = AAngle == 0 ? TSinCos { 0.0, 1.0 } : ComputeSinCosOfDegrees(AAngle);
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
