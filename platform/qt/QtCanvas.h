#pragma once

// The canvas of a paint box, drawing through the QPainter of the current paint. Outside a paint it
// keeps its settings and draws nothing. Pen and brush settings last from one paint to the next.
//
// Where the painter paints into pixel memory that a 2 x 2 block can be written to exactly as
// fillRect would write it (a raster image of 32-bit pixels, a shift and a whole-number scale, no
// clipping but one rectangle), the dot of a point is written there directly, without a call into
// the painter: a repaint draws millions of them. The pixels are the same either way. A loop that
// draws many dots may take the same window (Dots) and write them itself.

#include "platform/Canvas.h"

#include <cstddef>
#include <cstdint>

class QPainter;

namespace quorlane {

// Where the dot of a point can be written straight into 32-bit pixel memory as Ellipse would
// draw it with pen width 1 (at one device pixel per logical one).
struct TDotWindow : TDotBounds {
    std::uint32_t* Bits = nullptr; // the top-left pixel of the dot at (FirstX, FirstY)
    std::ptrdiff_t Stride = 0; // pixels from one row to the next

    // The four pixels of the dot at (AX, AY), which Contains.
    void Write(std::int64_t AX, std::int64_t AY, std::uint32_t APixel) const noexcept
    {
        std::uint32_t* At = Bits + (AY - FirstY) * Stride + (AX - FirstX);
        At[0] = APixel;
        At[1] = APixel;
        At[Stride] = APixel;
        At[Stride + 1] = APixel;
    }
};

class TQtCanvas final : public TCanvas {
public:
    // Pixel memory the paint draws into: 32-bit opaque pixels, a whole number of device pixels to
    // each logical one, and a clip rectangle in device pixels.
    struct TRasterTarget {
        std::uint32_t* Bits = nullptr; // device pixel (0, 0); null when there is none
        std::ptrdiff_t Stride = 0; // pixels from one row to the next
        std::int32_t Scale = 1; // device pixels per logical pixel
        std::int64_t OriginX = 0; // device position of logical (0, 0)
        std::int64_t OriginY = 0;
        std::int64_t ClipLeft = 0; // device pixels, right and bottom exclusive
        std::int64_t ClipTop = 0;
        std::int64_t ClipRight = 0;
        std::int64_t ClipBottom = 0;
    };

    // Draws on APainter, whose device is AWidth x AHeight logical pixels, until End.
    void Begin(QPainter& APainter, int AWidth, int AHeight) noexcept;
    void End() noexcept;

    // Whether the current paint writes dots straight into pixel memory.
    [[nodiscard]] bool WritesPixelsDirectly() const noexcept { return FRaster.Bits != nullptr; }
    // The pixel memory of the current paint (Bits null when there is none); a writer must keep to
    // its clip rectangle.
    [[nodiscard]] const TRasterTarget& Raster() const noexcept { return FRaster; }
    // The size of the device, in logical pixels, as Begin was given it.
    [[nodiscard]] int Width() const noexcept { return FWidth; }
    [[nodiscard]] int Height() const noexcept { return FHeight; }

    // The dot window of the current paint for the dots of points, whose pixel is the pen's colour
    // (0xFF000000 | PenColor()): taken after the pen is set, valid until End or a change of the
    // pen. With a pen width other than 1 it contains no dot.
    [[nodiscard]] TDotWindow Dots() const noexcept;

    // Fills the whole device with AColor, through the painter (clipped as it clips).
    void Fill(TColor AColor);

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override
    {
        // The dot of a point (with any pen width the outline covers the whole 2 x 2 box) where
        // all four pixels are inside: four writes. Everything else takes the slow path.
        const std::int64_t X = static_cast<std::int64_t>(ALeft) + 1;
        const std::int64_t Y = static_cast<std::int64_t>(ATop) + 1;
        if (FDots.Contains(X, Y) && static_cast<std::int64_t>(ARight) - ALeft == 2
            && static_cast<std::int64_t>(ABottom) - ATop == 2) [[likely]] {
            FDots.Write(X, Y, 0xFF000000u | PenColor());
            return;
        }
        EllipseSlowPath(ALeft, ATop, ARight, ABottom);
    }

private:
    static bool FindRasterTarget(QPainter& APainter, TRasterTarget& ATarget);

    // Sets FRaster and the dots that Ellipse writes by itself; no target, no dots.
    void SetRasterTarget(const TRasterTarget& ATarget) noexcept;
    // Dots that are clipped or scaled, into pixel memory; anything else through the painter.
    void EllipseSlowPath(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom);
    // Fills the 2 x 2 logical pixels from (ALeft, ATop) with the pen colour, clipped.
    void FillBlock(std::int32_t ALeft, std::int32_t ATop) noexcept;

    QPainter* FPainter = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    TRasterTarget FRaster;
    // The dots Ellipse writes itself: those whose four pixels lie inside the clip rectangle, at a
    // scale of 1.
    TDotWindow FDots;
};

} // namespace quorlane
