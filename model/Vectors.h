#pragma once

// A point of the dot pattern, in the pixel space of the drawing area: origin at the top-left, x to
// the right, y downward. Points are immutable values; the point set stores its own copies.

#include "Canvas.h"
#include "Checked.h"

#include <cmath>
#include <cstdint>

namespace quorlane {

class TVector {
public:
    TVector(double AX, double AY) noexcept
        : FX(AX)
        , FY(AY)
    { }

    [[nodiscard]] double X() const noexcept { return FX; }
    [[nodiscard]] double Y() const noexcept { return FY; }

    // The order of the point set: by X, then by Y, on the stored values exactly.
    // Returns -1, 0 or 1.
    [[nodiscard]] static std::int32_t Compare(const TVector& A, const TVector& B) noexcept
    {
        if (A.FX < B.FX)
            return -1;
        if (A.FX > B.FX)
            return 1;
        if (A.FY < B.FY)
            return -1;
        if (A.FY > B.FY)
            return 1;
        return 0;
    }

    // Draws the point as a dot on ACanvas after turning it by AAngle degrees about (ACX, ACY) and
    // shifting it by (ADX, ADY): moves the pen to the rounded position (PX, PY) and draws the
    // ellipse (PX - W, PY - W, PX + W, PY + W), W being the canvas's pen width. The caller sets pen
    // and brush. A positive angle turns clockwise on screen, since y grows downward.
    //
    // The differences, products and sums are carried with a 64-bit significand and rounded once,
    // to the nearest integer with ties to even. Raises TRangeError when a rounded coordinate does
    // not fit 32 bits (nothing is drawn) and TIntOverflowError when PX +- W or PY +- W does not.
    void Draw(TCanvas& ACanvas, std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
        std::int32_t ACY, std::int32_t AAngle) const;

    friend bool operator==(const TVector&, const TVector&) = default;

private:
    double FX;
    double FY;
};

struct TSinCos {
    double S;
    double C;
};

// Sine and cosine of an angle in whole degrees: r = AAngle x pi/180 (an extended-precision
// constant) rounded to a double, then sin r and cos r.
[[nodiscard]] TSinCos ComputeSinCosOfDegrees(std::int32_t AAngle) noexcept;

// The same, for the angle of a whole layer: every point of it has the same angle, so the last
// result is kept. The value is the same, only the time is saved.
[[nodiscard]] inline TSinCos SinCosOfDegrees(std::int32_t AAngle) noexcept
{
    thread_local std::int32_t LastAngle = 0;
    thread_local TSinCos Last { 0.0, 1.0 };
    if (AAngle != LastAngle) [[unlikely]] {
        Last = ComputeSinCosOfDegrees(AAngle);
        LastAngle = AAngle;
    }
    return Last;
}

// The rounded position at which Draw puts the dot's centre, computed as Draw describes: with a
// 64-bit significand, rounded once. Raises TRangeError when it does not fit 32 bits.
[[nodiscard]] TPoint ExactTransformedPosition(const TVector& AVector, std::int32_t ADX,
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

} // namespace detail

// ExactTransformedPosition, bit for bit, but in doubles wherever that cannot change the result:
// the six roundings of the double computation leave it within Error of the extended one, and only
// a value that close to a half-integer (about one in 10^12 for points of the drawing area) is
// computed again the exact way.
[[nodiscard]] inline TPoint TransformedPosition(const TVector& AVector, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    const auto [S, C] = SinCosOfDegrees(AAngle);
    const double DX = AVector.X() - ACX;
    const double DY = AVector.Y() - ACY;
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
    return ExactTransformedPosition(AVector, ADX, ADY, ACX, ACY, AAngle);
}

inline void TVector::Draw(TCanvas& ACanvas, std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
    std::int32_t ACY, std::int32_t AAngle) const
{
    const TPoint P = TransformedPosition(*this, ADX, ADY, ACX, ACY, AAngle);
    ACanvas.MoveTo(P.X, P.Y);
    const std::int32_t W = ACanvas.PenWidth();
    ACanvas.Ellipse(CheckedSub(P.X, W), CheckedSub(P.Y, W), CheckedAdd(P.X, W), CheckedAdd(P.Y, W));
}

} // namespace quorlane
