#pragma once

// The drawing surface of a paint box, as the point model sees it: a pen (colour, width), a brush
// (style, colour), a pen position and an ellipse. The Qt implementation lives in QtCanvas.h; the
// model knows only this interface.
//
// Ellipse(L, T, R, B) fills the ellipse inscribed in the pixel box [L, R) x [T, B): the right and
// bottom edges are exclusive, as in the classic GDI call. A pixel belongs to the ellipse when its
// centre lies inside it; the outline (pixels within pen width of the edge) takes the pen colour and
// the rest the brush colour, so a 2 x 2 box with pen width 1 is a solid block of four pixels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quorlane {

// 0xRRGGBB.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

enum class TBrushStyle { Solid, Clear };

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
};

// Pixel memory that a canvas may write directly: 32-bit opaque pixels, a whole number of device
// pixels to each logical one, and a clip rectangle in device pixels.
struct TRasterTarget {
    std::uint32_t* Bits = nullptr; // device pixel (0, 0)
    std::ptrdiff_t Stride = 0; // pixels from one row to the next
    std::int32_t Scale = 1; // device pixels per logical pixel
    std::int64_t OriginX = 0; // device position of logical (0, 0)
    std::int64_t OriginY = 0;
    std::int64_t ClipLeft = 0; // device pixels, right and bottom exclusive
    std::int64_t ClipTop = 0;
    std::int64_t ClipRight = 0;
    std::int64_t ClipBottom = 0;
};

class TCanvas {
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas() = default;

    [[nodiscard]] std::int32_t PenWidth() const noexcept { return FPenWidth; }
    void SetPenWidth(std::int32_t AWidth) noexcept { FPenWidth = AWidth; }
    [[nodiscard]] TColor PenColor() const noexcept { return FPenColor; }
    void SetPenColor(TColor AColor) noexcept { FPenColor = AColor; }
    [[nodiscard]] TColor BrushColor() const noexcept { return FBrushColor; }
    void SetBrushColor(TColor AColor) noexcept { FBrushColor = AColor; }
    [[nodiscard]] TBrushStyle BrushStyle() const noexcept { return FBrushStyle; }
    void SetBrushStyle(TBrushStyle AStyle) noexcept { FBrushStyle = AStyle; }

    [[nodiscard]] TPoint PenPos() const noexcept { return FPenPos; }
    void MoveTo(std::int32_t AX, std::int32_t AY) noexcept { FPenPos = { AX, AY }; }

    void Ellipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
    {
        // The dot of a point: with any pen width the outline covers the whole 2 x 2 box. Where the
        // canvas has pixel memory it is written here, without a call per dot.
        if (FRaster.Bits != nullptr && static_cast<std::int64_t>(ARight) - ALeft == 2
            && static_cast<std::int64_t>(ABottom) - ATop == 2) [[likely]] {
            FillBlock(ALeft, ATop);
            return;
        }
        DoEllipse(ALeft, ATop, ARight, ABottom);
    }

protected:
    // Lets Ellipse write the dots of points straight into ATarget until ClearRasterTarget.
    void SetRasterTarget(const TRasterTarget& ATarget) noexcept { FRaster = ATarget; }
    void ClearRasterTarget() noexcept { FRaster = {}; }

    virtual void DoEllipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
        = 0;

    // Calls AFillSpan(Y, XFrom, XTo, Color) for every non-empty run of pixels of one colour that
    // the ellipse covers, row by row, XTo exclusive (64-bit values, not clipped horizontally):
    // the rasterisation that every canvas shares.
    // Rows outside [AClipTop, AClipBottom) are skipped, so a huge box costs only what is visible.
    template <typename TFillSpan>
    void RasteriseEllipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
        std::int32_t ABottom, std::int32_t AClipTop, std::int32_t AClipBottom,
        TFillSpan&& AFillSpan) const;

private:
    // Fills the 2 x 2 logical pixels from (ALeft, ATop) with the pen colour, clipped.
    void FillBlock(std::int32_t ALeft, std::int32_t ATop) noexcept
    {
        const std::uint32_t Pixel = 0xFF000000u | FPenColor;
        const std::int64_t Size = 2 * static_cast<std::int64_t>(FRaster.Scale);
        const std::int64_t X = static_cast<std::int64_t>(ALeft) * FRaster.Scale + FRaster.OriginX;
        const std::int64_t Y = static_cast<std::int64_t>(ATop) * FRaster.Scale + FRaster.OriginY;
        if (FRaster.Scale == 1 && X >= FRaster.ClipLeft && X + 2 <= FRaster.ClipRight
            && Y >= FRaster.ClipTop && Y + 2 <= FRaster.ClipBottom) [[likely]] {
            std::uint32_t* Row = FRaster.Bits + Y * FRaster.Stride + X;
            Row[0] = Pixel;
            Row[1] = Pixel;
            Row[FRaster.Stride] = Pixel;
            Row[FRaster.Stride + 1] = Pixel;
            return;
        }
        const std::int64_t Left = std::max(X, FRaster.ClipLeft);
        const std::int64_t Right = std::min(X + Size, FRaster.ClipRight);
        const std::int64_t Top = std::max(Y, FRaster.ClipTop);
        const std::int64_t Bottom = std::min(Y + Size, FRaster.ClipBottom);
        for (std::int64_t Row = Top; Row < Bottom; ++Row)
            for (std::int64_t Column = Left; Column < Right; ++Column)
                FRaster.Bits[Row * FRaster.Stride + Column] = Pixel;
    }

    TRasterTarget FRaster;
    std::int32_t FPenWidth = 1;
    TColor FPenColor = clBlack;
    TColor FBrushColor = clWhite;
    TBrushStyle FBrushStyle = TBrushStyle::Solid;
    TPoint FPenPos;
};

template <typename TFillSpan>
void TCanvas::RasteriseEllipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
    std::int32_t ABottom, std::int32_t AClipTop, std::int32_t AClipBottom,
    TFillSpan&& AFillSpan) const
{
    if (ARight <= ALeft || ABottom <= ATop)
        return;
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5); everything is in doubles, exact for
    // the 32-bit coordinates involved.
    const double CX = (static_cast<double>(ALeft) + ARight) / 2;
    const double CY = (static_cast<double>(ATop) + ABottom) / 2;
    const double RX = (static_cast<double>(ARight) - ALeft) / 2;
    const double RY = (static_cast<double>(ABottom) - ATop) / 2;
    const double Outline = FPenWidth > 1 ? FPenWidth : 1;
    const double InnerRX = RX - Outline;
    const double InnerRY = RY - Outline;
    const bool HasInterior = InnerRX > 0 && InnerRY > 0;
    const bool FillInterior = FBrushStyle == TBrushStyle::Solid;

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
            AFillSpan(Y, From, To, FPenColor);
            continue;
        }
        if (From < InFrom)
            AFillSpan(Y, From, InFrom, FPenColor);
        if (FillInterior)
            AFillSpan(Y, InFrom, InTo, FBrushColor);
        if (InTo < To)
            AFillSpan(Y, InTo, To, FPenColor);
    }
}

} // namespace quorlane
