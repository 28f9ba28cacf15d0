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

// The paths of two coordinates at once in SSE2 on x86-64; QUORLANE_PORTABLE_PATHS (a build option)
// takes the portable ones there too, so that they are built and tested on every machine.
#if defined(__x86_64__) && !defined(QUORLANE_PORTABLE_PATHS)
#define QUORLANE_SSE2_PATHS 1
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
// The same with the angle's sine and cosine given, as ComputeSinCosOfDegrees gives them (for a
// loop over many points with one angle).
[[nodiscard]] TPoint ExactTransformedPosition(double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos);

// ExactTransformedPosition, bit for bit, raising what it raises.
[[nodiscard]] inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle);
// The same with the sine and cosine of AAngle given (ComputeSinCosOfDegrees; {0, 1} for 0).
[[nodiscard]] inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos);

// TVector::Draw of the point (AX, AY) on ACanvas, the sine and cosine of its angle given
// (ComputeSinCosOfDegrees; {0, 1} for 0), for a loop that draws many points with one angle: moves
// the pen to the transformed position and draws the dot there, raising what Draw raises. A dot
// that lies wholly outside AWidth x AHeight, where the canvas would clip all of it, only moves the
// pen. Out of line and cold, for the few points a loop cannot draw itself; and a leaf: nothing it
// calls (ACanvas's Ellipse included) calls back into its caller's source or touches what that
// source keeps to itself, so that the values such a loop has prepared stay in registers around
// the call. A canvas whose Ellipse did would break that promise.
[[gnu::cold, gnu::leaf]] void DrawTransformedPoint(TCanvas& ACanvas, double AX, double AY,
    std::int32_t ADX, std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos,
    std::int32_t AWidth, std::int32_t AHeight);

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
#if defined(QUORLANE_SSE2_PATHS)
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
// a sum per coordinate, and rounds it at once where the result is plainly clear of a half. Each
// value is kept as the pair that one instruction takes on x86-64, x first; the portable path reads
// the same pairs.
struct TLayerTransform {
    // The centre.
    alignas(16) double Centre[2] = { 0, 0 };
    // The factors of DX and of DY: (C, S) and (-S, C), S and C the angle's sine and cosine
    // (ComputeSinCosOfDegrees), -S exact.
    alignas(16) double ForDX[2] = { 1, 0 };
    alignas(16) double ForDY[2] = { -0.0, 1 };
    // The centre plus the shift, exact in doubles.
    alignas(16) double Origin[2] = { 0, 0 };
    // A coordinate whose distance to its nearest integer is below this rounds the same way in
    // the extended computation: 0.5 less the bound of the double one's error (see
    // PrepareLayerTransform); twice.
    alignas(16) double ClearOfHalf[2] = { 0, 0 };

    [[nodiscard]] TSinCos SinCos() const noexcept { return { ForDX[1], ForDX[0] }; }

    // (AX, AY) turned, shifted and rounded; where a coordinate is not plainly clear of a half, or
    // does not fit 32 bits, X is moved by UnreachableCoordinate (or a few times it) instead.
    // Right only for points that land in the box the transformation was prepared for: the caller
    // checks that the result lies there.
    [[nodiscard]] detail::TRounded RoundClear(double AX, double AY) const noexcept;
};

// The transformation of a layer for points that land within [AMinX, AMaxX] x [AMinY, AMaxY]
// (rounded): the error bound of ClearOfHalf holds for those points only, so a loop that rounds
// with it must check that the rounded position lies there.
[[nodiscard]] TLayerTransform PrepareLayerTransform(std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle, std::int64_t AMinX, std::int64_t AMaxX,
    std::int64_t AMinY, std::int64_t AMaxY) noexcept;

// With -S negated (exactly) the two sums are the same as DX * C - DY * S and DX * S + DY * C, bit
// for bit: both coordinates at once on x86-64.
inline detail::TRounded TLayerTransform::RoundClear(double AX, double AY) const noexcept
{
#if defined(QUORLANE_SSE2_PATHS)
    // Each pair read as two doubles: _mm_load_pd reads through a type that may alias anything, so
    // that a loop storing pixels would have to load the pairs again after every store.
    const auto Pair = [](const double(&APair)[2]) { return _mm_set_pd(APair[1], APair[0]); };
    const __m128d D = _mm_sub_pd(_mm_set_pd(AY, AX), Pair(Centre));
    const __m128d Turned = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(D, D), Pair(ForDX)),
        _mm_mul_pd(_mm_unpackhi_pd(D, D), Pair(ForDY)));
    const __m128d P = _mm_add_pd(Turned, Pair(Origin));
    const __m128i Rounded = _mm_cvtpd_epi32(P);
    const __m128d Distance
        = _mm_andnot_pd(_mm_set1_pd(-0.0), _mm_sub_pd(P, _mm_cvtepi32_pd(Rounded)));
    // A bit for each coordinate that is not clear (NaN included): 1 to 3, which moves X far away.
    const auto Unclear
        = static_cast<std::int64_t>(_mm_movemask_pd(_mm_cmpnlt_pd(Distance, Pair(ClearOfHalf))));
    return { _mm_cvtsi128_si32(Rounded) + Unclear * UnreachableCoordinate,
        _mm_cvtsi128_si32(_mm_shuffle_epi32(Rounded, 1)) };
#else
    const double DX = AX - Centre[0];
    const double DY = AY - Centre[1];
    const double PX = (DX * ForDX[0] + DY * ForDY[0]) + Origin[0];
    const double PY = (DX * ForDX[1] + DY * ForDY[1]) + Origin[1];
    auto [X, Y] = detail::RoundToNearest(PX, PY);
    if (!(std::fabs(PX - static_cast<double>(X)) < ClearOfHalf[0])
        || !(std::fabs(PY - static_cast<double>(Y)) < ClearOfHalf[1]))
        X += UnreachableCoordinate;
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
    return TransformedPosition(AX, AY, ADX, ADY, ACX, ACY,
        AAngle == 0 ? TSinCos { 0.0, 1.0 } : ComputeSinCosOfDegrees(AAngle));
}

inline TPoint TransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos)
{
    const auto [S, C] = ASinCos;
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
    return ExactTransformedPosition(AX, AY, ADX, ADY, ACX, ACY, ASinCos);
}

} // namespace quorlane
