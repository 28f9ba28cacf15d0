#pragma once

// The canvas of a paint box, drawing through the QPainter of the current paint. Outside a paint it
// keeps its settings and draws nothing. Pen and brush settings last from one paint to the next.
//
// Where the painter paints into pixel memory that a 2 x 2 block can be written to exactly as
// fillRect would write it (a raster image of 32-bit pixels, a shift and a whole-number scale, no
// clipping but one rectangle), the dot of a point is written there directly, without a call into
// the painter: a repaint draws millions of them. The pixels are the same either way.

#include "platform/Canvas.h"

#include <cstddef>
#include <cstdint>

class QPainter;

namespace quorlane {

class TQtCanvas final : public TCanvas {
public:
    // A corner where no 32-bit coordinate reaches: where no block may be written.
    static constexpr std::int64_t Unreachable = std::int64_t { 1 } << 40;

    // Draws on APainter, whose device is AWidth x AHeight logical pixels, until End.
    void Begin(QPainter& APainter, int AWidth, int AHeight) noexcept;
    void End() noexcept;

    // Whether the current paint writes dots straight into pixel memory.
    [[nodiscard]] bool WritesPixelsDirectly() const noexcept { return FRaster.Bits != nullptr; }

    // Where a loop drawing many dots may write the dot of a point at (X, Y) itself, as Ellipse
    // would draw it: when X - FirstX and Y - FirstY, compared unsigned, are at most Columns and
    // Rows, its four pixels are At(X, Y), the one right of it and the two below them, and they
    // take Pixel. Taken during a paint, after the pen is set, and valid until End or a change of
    // the pen. Without pixel memory, or with a pen width other than 1, no dot is there.
    struct TDotWindow {
        std::uint32_t* Bits = nullptr; // the top-left pixel of the dot at (FirstX, FirstY)
        std::ptrdiff_t Stride = 0;
        std::int64_t FirstX = Unreachable;
        std::int64_t FirstY = Unreachable;
        std::uint64_t Columns = 0;
        std::uint64_t Rows = 0;
        std::uint32_t Pixel = 0;

        [[nodiscard]] std::uint32_t* At(std::int64_t AX, std::int64_t AY) const noexcept
        {
            return Bits + (AY - FirstY) * Stride + (AX - FirstX);
        }
    };
    [[nodiscard]] TDotWindow Dots() const noexcept;

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override
    {
        // The dot of a point (with any pen width the outline covers the whole 2 x 2 box) where
        // all four pixels are inside: four writes. Everything else takes the slow path.
        const std::int64_t Column = static_cast<std::int64_t>(ALeft) - FBlockLeft;
        const std::int64_t Row = static_cast<std::int64_t>(ATop) - FBlockTop;
        // Unsigned, a negative Column or Row is huge: one compare checks both ends.
        if (static_cast<std::uint64_t>(Column) <= FBlockColumns
            && static_cast<std::uint64_t>(Row) <= FBlockRows
            && static_cast<std::int64_t>(ARight) - ALeft == 2
            && static_cast<std::int64_t>(ABottom) - ATop == 2) [[likely]] {
            const std::uint32_t Pixel = 0xFF000000u | PenColor();
            std::uint32_t* At = FBlockBits + Row * FRaster.Stride + Column;
            At[0] = Pixel;
            At[1] = Pixel;
            At[FRaster.Stride] = Pixel;
            At[FRaster.Stride + 1] = Pixel;
            return;
        }
        EllipseSlowPath(ALeft, ATop, ARight, ABottom);
    }

private:
    // Pixel memory the dots are written to: 32-bit opaque pixels, a whole number of device pixels
    // to each logical one, and a clip rectangle in device pixels.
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

    static bool FindRasterTarget(QPainter& APainter, TRasterTarget& ATarget);

    // Sets FRaster and the blocks that Ellipse writes by itself; no target, no blocks.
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
    // The blocks Ellipse writes itself: those whose top-left corner lies FBlockColumns and
    // FBlockRows or less (logical pixels) right of and below (FBlockLeft, FBlockTop), whose pixel
    // is FBlockBits. Without them the corner is Unreachable.
    std::int64_t FBlockLeft = Unreachable;
    std::int64_t FBlockTop = Unreachable;
    std::uint64_t FBlockColumns = 0;
    std::uint64_t FBlockRows = 0;
    std::uint32_t* FBlockBits = nullptr;
};

} // namespace quorlane
