#pragma once

// The pixels of the canvas's ellipse (Canvas.h), as runs of one colour: the rasterisation that
// every canvas shares, so that all of them draw the very same pixels.

#include "platform/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorlane {

// Calls AFillSpan(Y, XFrom, XTo, Color) for every non-empty run of pixels of one colour that the
// ellipse inscribed in [ALeft, ARight) x [ATop, ABottom) covers, row by row, XTo exclusive (64-bit
// values, not clipped horizontally). The outline is APenWidth wide (at least 1) in APenColor; the
// inside takes ABrushColor unless ABrushStyle is Clear. Rows outside [AClipTop, AClipBottom) are
// skipped, so a huge box costs only what is visible.
template <typename TFillSpan>
void RasteriseEllipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
    std::int32_t ABottom, std::int32_t APenWidth, TBrushStyle ABrushStyle, TColor APenColor,
    TColor ABrushColor, std::int32_t AClipTop, std::int32_t AClipBottom, TFillSpan&& AFillSpan)
{
    if (ARight <= ALeft || ABottom <= ATop)
        return;
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5); everything is in doubles, exact for
    // the 32-bit coordinates involved.
    const double CX = (static_cast<double>(ALeft) + ARight) / 2;
    const double CY = (static_cast<double>(ATop) + ABottom) / 2;
    const double RX = (static_cast<double>(ARight) - ALeft) / 2;
    const double RY = (static_cast<double>(ABottom) - ATop) / 2;
    const double Outline = APenWidth > 1 ? APenWidth : 1;
    const double InnerRX = RX - Outline;
    const double InnerRY = RY - Outline;
    const bool HasInterior = InnerRX > 0 && InnerRY > 0;
    const bool FillInterior = ABrushStyle == TBrushStyle::Solid;

    // The pixels of row Y whose centres lie within the ellipse of radii ARX, ARY: [From, To).
    const auto RowSpan = [CX, CY](std::int64_t AY, double ARX, double ARY, std::int64_t& AFrom,
                             std::int64_t& ATo) {
        const double V = (AY + 0.5 - CY) / ARY;
        const double Inside = 1 - V * V;
        if (Inside < 0) {
            AFrom = ATo = 0;
            return;
        }
        const double Half = ARX * std::sqrt(Inside);
        AFrom = static_cast<std::int64_t>(std::ceil(CX - Half - 0.5));
        ATo = static_cast<std::int64_t>(std::floor(CX + Half - 0.5)) + 1;
    };

    const std::int64_t Top = std::max<std::int64_t>(ATop, AClipTop);
    const std::int64_t Bottom = std::min<std::int64_t>(ABottom, AClipBottom);
    for (std::int64_t Y = Top; Y < Bottom; ++Y) {
        std::int64_t From, To;
        RowSpan(Y, RX, RY, From, To);
        if (From >= To)
            continue;
        std::int64_t InFrom = To, InTo = To;
        if (HasInterior) {
            RowSpan(Y, InnerRX, InnerRY, InFrom, InTo);
            if (InFrom >= InTo)
                InFrom = InTo = To;
        }
        if (InFrom >= InTo) {
            AFillSpan(Y, From, To, APenColor);
            continue;
        }
        if (From < InFrom)
            AFillSpan(Y, From, InFrom, APenColor);
        if (FillInterior)
            AFillSpan(Y, InFrom, InTo, ABrushColor);
        if (InTo < To)
            AFillSpan(Y, InTo, To, APenColor);
    }
}

} // namespace quorlane
