#include "model/TransformedPosition.h"

#include "platform/Checked.h"

#include <numbers>

namespace quorlane {

TSinCos ComputeSinCosOfDegrees(std::int32_t AAngle) noexcept
{
    constexpr long double DegToRad = std::numbers::pi_v<long double> / 180;
    const double R = static_cast<double>(AAngle * DegToRad);
    return { std::sin(R), std::cos(R) };
}

// For a point whose rounded position lies in the given box, the double computation (DX = AX - CX,
// DY = AY - CY, then two products and a sum per coordinate and OX or OY added) has intermediate
// values of at most |DX| + |DY| + |ACX| + |ACY| + |ADX| + |ADY|, and its roundings (and the
// extended computation's) err by less than 2^-50 of that in all. |DX| + |DY| is at most sqrt 2
// times the length of (DX, DY), which the turn keeps but for a few units in the last place of
// sin and cos; so it is below twice the farthest distance of the box, widened by a pixel, from
// (OX, OY) along each axis.
TLayerTransform PrepareLayerTransform(std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
    std::int32_t ACY, std::int32_t AAngle, std::int64_t AMinX, std::int64_t AMaxX,
    std::int64_t AMinY, std::int64_t AMaxY) noexcept
{
    TLayerTransform Result;
    const auto [S, C] = AAngle == 0 ? TSinCos { 0.0, 1.0 } : ComputeSinCosOfDegrees(AAngle);
    const double OX = static_cast<double>(ACX) + ADX;
    const double OY = static_cast<double>(ACY) + ADY;
    Result.Centre[0] = ACX;
    Result.Centre[1] = ACY;
    Result.ForDX[0] = C;
    Result.ForDX[1] = S;
    Result.ForDY[0] = -S;
    Result.ForDY[1] = C;
    Result.Origin[0] = OX;
    Result.Origin[1] = OY;
    const auto Farthest = [](std::int64_t AMin, std::int64_t AMax, double AOrigin) {
        return std::fmax(std::fabs(static_cast<double>(AMin) - 1 - AOrigin),
            std::fabs(static_cast<double>(AMax) + 1 - AOrigin));
    };
    const double Turned = 2 * (Farthest(AMinX, AMaxX, OX) + Farthest(AMinY, AMaxY, OY));
    const double Magnitude = Turned + std::fabs(static_cast<double>(ACX))
        + std::fabs(static_cast<double>(ACY)) + std::fabs(static_cast<double>(ADX))
        + std::fabs(static_cast<double>(ADY));
    Result.ClearOfHalf[0] = Result.ClearOfHalf[1] = 0.5 - Magnitude * 0x1p-50;
    return Result;
}

TPoint ExactTransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    return ExactTransformedPosition(AX, AY, ADX, ADY, ACX, ACY, ComputeSinCosOfDegrees(AAngle));
}

TPoint ExactTransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos)
{
    const auto [S, C] = ASinCos;
    const long double DX = static_cast<long double>(AX) - ACX;
    const long double DY = static_cast<long double>(AY) - ACY;
    const long double PX = (DX * C - DY * S) + ACX + ADX;
    const long double PY = (DX * S + DY * C) + ACY + ADY;
    return { RoundToInt32(PX), RoundToInt32(PY) };
}

void DrawTransformedPoint(TCanvas& ACanvas, double AX, double AY, std::int32_t ADX,
    std::int32_t ADY, std::int32_t ACX, std::int32_t ACY, TSinCos ASinCos, std::int32_t AWidth,
    std::int32_t AHeight)
{
    const TPoint P = TransformedPosition(AX, AY, ADX, ADY, ACX, ACY, ASinCos);
    ACanvas.MoveTo(P.X, P.Y);
    const std::int32_t W = ACanvas.PenWidth();
    const std::int32_t Left = CheckedSub(P.X, W);
    const std::int32_t Top = CheckedSub(P.Y, W);
    const std::int32_t Right = CheckedAdd(P.X, W);
    const std::int32_t Bottom = CheckedAdd(P.Y, W);
    if (Right <= 0 || Bottom <= 0 || Left >= AWidth || Top >= AHeight)
        return;
    ACanvas.Ellipse(Left, Top, Right, Bottom);
}

} // namespace quorlane
