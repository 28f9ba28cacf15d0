#pragma once

// A canvas over a plain grid of colours, for tests that look at the pixels a drawing produces
// without a window system.

#include "platform/Canvas.h"
#include "platform/EllipseRaster.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorlane::testing {

class TBitmapCanvas final : public TCanvas {
public:
    TBitmapCanvas(int AWidth, int AHeight, TColor ABackground = White)
        : FWidth(AWidth)
        , FHeight(AHeight)
        , FPixels(static_cast<std::size_t>(AWidth) * AHeight, ABackground)
    { }

    [[nodiscard]] TColor Pixel(int AX, int AY) const { return FPixels.at(AY * FWidth + AX); }
    [[nodiscard]] int Width() const noexcept { return FWidth; }
    [[nodiscard]] int Height() const noexcept { return FHeight; }

    // The pixels that are not ABackground, as "(x, y)" texts in row order.
    [[nodiscard]] std::vector<std::string> Marked(TColor ABackground = White) const
    {
        std::vector<std::string> Result;
        for (int Y = 0; Y < FHeight; ++Y)
            for (int X = 0; X < FWidth; ++X)
                if (Pixel(X, Y) != ABackground)
                    Result.push_back("(" + std::to_string(X) + ", " + std::to_string(Y) + ")");
        return Result;
    }

    int EllipseCalls = 0;

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override
    {
        ++EllipseCalls;
        RasteriseEllipse(ALeft, ATop, ARight, ABottom, PenWidth(), BrushStyle(), PenColor(),
            BrushColor(), 0, FHeight,
            [this](std::int64_t AY, std::int64_t AFrom, std::int64_t ATo, TColor AColor) {
                for (std::int64_t X = std::max<std::int64_t>(AFrom, 0);
                     X < std::min<std::int64_t>(ATo, FWidth); ++X)
                    FPixels[AY * FWidth + X] = AColor;
            });
    }

private:
    int FWidth;
    int FHeight;
    std::vector<TColor> FPixels;
};

} // namespace quorlane::testing
