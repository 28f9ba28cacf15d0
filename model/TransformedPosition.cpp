#include "TransformedPosition.h"

#include "Checked.h"

#include <numbers>

namespace quorlane {

TSinCos ComputeSinCosOfDegrees(std::int32_t AAngle) noexcept
{
    constexpr long double DegToRad = std::numbers::pi_v<long double> / 180;
    const double R = static_cast<double>(AAngle * DegToRad);
    return { std::sin(R), std::cos(R) };
}

TPoint ExactTransformedPosition(double AX, double AY, std::int32_t ADX, std::int32_t ADY,
    std::int32_t ACX, std::int32_t ACY, std::int32_t AAngle)
{
    const auto [S, C] = ComputeSinCosOfDegrees(AAngle);
    const long double DX = static_cast<long double>(AX) - ACX;
    const long double DY = static_cast<long double>(AY) - ACY;
    const long double PX = (DX * C - DY * S) + ACX + ADX;
    const long double PY = (DX * S + DY * C) + ACY + ADY;
    return { RoundToInt32(PX), RoundToInt32(PY) };
}

} // namespace quorlane
