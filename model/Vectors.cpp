#include "Vectors.h"

#include "Checked.h"

#include <cmath>
#include <numbers>

namespace quorlane {

namespace {

struct TSinCos {
    double S;
    double C;
};

// Sine and cosine of an angle in whole degrees. A layer draws every point with the same angle, so
// the last result is kept: the value is the same, only the time is saved.
TSinCos SinCosOfDegrees(std::int32_t AAngle) noexcept
{
    thread_local std::int32_t LastAngle = 0;
    thread_local TSinCos Last { 0.0, 1.0 };
    if (AAngle != LastAngle) {
        // One multiplication by pi/180 (an extended-precision constant), rounded to a double.
        constexpr long double DegToRad = std::numbers::pi_v<long double> / 180;
        const double R = static_cast<double>(AAngle * DegToRad);
        Last = { std::sin(R), std::cos(R) };
        LastAngle = AAngle;
    }
    return Last;
}

} // namespace

TPoint TransformedPosition(const TVector& AVector, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    const auto [S, C] = SinCosOfDegrees(AAngle);
    const long double DX = static_cast<long double>(AVector.X()) - ACX;
    const long double DY = static_cast<long double>(AVector.Y()) - ACY;
    const long double PX = (DX * C - DY * S) + ACX + ADX;
    const long double PY = (DX * S + DY * C) + ACY + ADY;
    return { RoundToInt32(PX), RoundToInt32(PY) };
}

void TVector::Draw(TCanvas& ACanvas, std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
    std::int32_t ACY, std::int32_t AAngle) const
{
    const TPoint P = TransformedPosition(*this, ADX, ADY, ACX, ACY, AAngle);
    ACanvas.MoveTo(P.X, P.Y);
    const std::int32_t W = ACanvas.PenWidth();
    ACanvas.Ellipse(CheckedSub(P.X, W), CheckedSub(P.Y, W), CheckedAdd(P.X, W), CheckedAdd(P.Y, W));
}

} // namespace quorlane
