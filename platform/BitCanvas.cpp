/*
 * Draws ellipses as set bits in the caller's words, and gives loops the bounds within which they
 * may write dots directly.
 */
#include "platform/BitCanvas.h"

#include "platform/EllipseRaster.h"

#include <algorithm>

namespace quorlane {

TBitCanvas::TDots TBitCanvas::Dots() const noexcept
{
    TDots Result;
    // The default bounds contain no point; a side below 2 would make the unsigned extents below
    // huge.
    if (PenWidth() != 1 || FWidth < 2 || FHeight < 2)
        return Result;
    Result.Words = FWords;
    Result.Stride = FStride;
    Result.FirstX = 1;
    Result.FirstY = 1;
    // Contains compares with <=, so width 10 gives 8 and admits X from 1 to 9, whose dot covers
    // columns 8 and 9.
    Result.Columns = static_cast<std::uint64_t>(FWidth - 2);
    Result.Rows = static_cast<std::uint64_t>(FHeight - 2);
    return Result;
}

void TBitCanvas::Ellipse(
    std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
{
    RasteriseEllipse(ALeft, ATop, ARight, ABottom, PenWidth(), BrushStyle(), PenColor(),
        BrushColor(), 0, FHeight,
        [this](std::int64_t AY, std::int64_t AFrom, std::int64_t ATo, TColor /*AColor*/) {
            // Columns are clipped here, since a negative X would give a negative shift.
            for (std::int64_t X = std::max<std::int64_t>(AFrom, 0);
                 X < std::min<std::int64_t>(ATo, FWidth); ++X)
                FWords[AY * FStride + X / 32] |= 1u << (X % 32);
        });
}

} // namespace quorlane
