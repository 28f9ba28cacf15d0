#include "ui/LayerPaint.h"

#include "model/PointSets.h"
#include "model/TransformedPosition.h"
#include "platform/BitCanvas.h"
#include "ui/Main.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorlane {

// The module-level variables of Main.h, defined where the layers' paint reads them, so that this
// source needs nothing of the window's.
std::unique_ptr<TPointSet> PointSet = std::make_unique<TPointSet>();
std::int32_t CenterX = 0;
std::int32_t CenterY = 0;
std::int32_t XShift = 0;
std::int32_t YShift = 0;
std::int32_t Angle = 0;

namespace {

constexpr std::uint32_t BlackPixel = 0xFF000000u | Black;
constexpr std::uint32_t WhitePixel = 0xFF000000u | White;

void SetDrawingDefaults(TCanvas& ACanvas)
{
    ACanvas.SetBrushStyle(TBrushStyle::Solid);
    ACanvas.SetBrushColor(Black);
    ACanvas.SetPenColor(Black);
    ACanvas.SetPenWidth(1);
}

// What a layer's paint prepares for its visit action: where the pen moves and the slow dots go
// (the canvas of the layer's picture, or the paint's own canvas where there is no picture), the
// size of the area, and where the action sets a dot's bits itself; for the transformed layer also
// the turn and shift with what depends on the parameters alone computed once.
//
// Internal to this source and never given away by address, and the slow path a leaf
// (DrawTransformedPoint): the compiler then knows that neither the slow path nor the stores of
// the walk change them, and hoists them out of the walk's loop instead of loading them again after
// every dot.
TCanvas* OriginalCanvas = nullptr;
int OriginalWidth = 0;
int OriginalHeight = 0;
TBitCanvas::TDots OriginalBits;
TCanvas* TransformedCanvas = nullptr;
int TransformedWidth = 0;
int TransformedHeight = 0;
TBitCanvas::TDots TransformedBits;
TLayerTransform TransformedLayer;
// The positions the transformation was prepared for, the area widened by its size on every side,
// and those whose dot touches the area: a position in the first and not in the second is exact
// and its dot wholly outside, so that the dot only moves the pen (the corners of a turned area).
TDotBounds TransformedReach;
TDotBounds TransformedTouching;

// Counts the changes of PointSet that the commands report.
std::uint64_t PointSetChanges = 0;

// For each byte of a picture's row (bit 0 first), its eight pixels, and the mask of those that
// are black.
constexpr std::array<std::array<std::uint32_t, 8>, 256> PixelsOfByte = [] {
    std::array<std::array<std::uint32_t, 8>, 256> Result {};
    for (std::size_t Byte = 0; Byte < 256; ++Byte)
        for (std::size_t Bit = 0; Bit < 8; ++Bit)
            Result[Byte][Bit] = (Byte >> Bit) & 1 ? BlackPixel : WhitePixel;
    return Result;
}();
constexpr std::array<std::array<std::uint32_t, 8>, 256> BlackOfByte = [] {
    std::array<std::array<std::uint32_t, 8>, 256> Result {};
    for (std::size_t Byte = 0; Byte < 256; ++Byte)
        for (std::size_t Bit = 0; Bit < 8; ++Bit)
            Result[Byte][Bit] = (Byte >> Bit) & 1 ? 0xFFFFFFFFu : 0;
    return Result;
}();

} // namespace

// With angle 0 and nothing added, the extended computation gives X and Y themselves (for finite
// ones; others land nowhere near the area), and rounding them is exact: nothing is near a half
// but the very halves, which both roundings take to the even neighbour.
inline void DrawOriginal(const TVector& AVector)
{
    const auto [X, Y] = detail::RoundToNearest(AVector.X(), AVector.Y());
    if (OriginalBits.Contains(X, Y)) [[likely]] {
        OriginalCanvas->MoveTo(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
        OriginalBits.Write(X, Y);
        return;
    }
    DrawTransformedPoint(*OriginalCanvas, AVector.X(), AVector.Y(), 0, 0, 0, 0,
        TSinCos { 0.0, 1.0 }, OriginalWidth, OriginalHeight);
}

// The position in doubles (TransformedLayer), taken as it is only where it lies inside the area,
// for which the layer's error bound holds, and both coordinates are clear of a half.
inline void DrawTransformed(const TVector& AVector)
{
    const auto [X, Y] = TransformedLayer.RoundClear(AVector.X(), AVector.Y());
    if (TransformedBits.Contains(X, Y)) [[likely]] {
        TransformedCanvas->MoveTo(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
        TransformedBits.Write(X, Y);
        return;
    }
    if (TransformedReach.Contains(X, Y) && !TransformedTouching.Contains(X, Y)) {
        TransformedCanvas->MoveTo(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Y));
        return;
    }
    DrawTransformedPoint(*TransformedCanvas, AVector.X(), AVector.Y(), XShift, YShift, CenterX,
        CenterY, TransformedLayer.SinCos(), TransformedWidth, TransformedHeight);
}

void PointSetChanged() noexcept
{
    ++PointSetChanges;
}

void TLayerPicture::Forget() noexcept
{
    FWords = {};
    FWidth = FHeight = 0;
    FStride = 0;
    FKept = false;
    FPending = false;
}

void TLayerPicture::Reset(int AWidth, int AHeight)
{
    FKept = false;
    FPending = false;
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    FStride = FWidth / 32 + 1;
    const std::size_t Size = static_cast<std::size_t>(FStride) * static_cast<std::size_t>(FHeight);
    if (FWords.size() == Size)
        std::fill(FWords.begin(), FWords.end(), 0);
    else
        FWords.assign(Size, 0);
}

bool TLayerPicture::Shows(int AWidth, int AHeight) const noexcept
{
    return FKept && FWidth == AWidth && FHeight == AHeight && FSet == PointSet.get()
        && FCount == PointSet->Count() && FChanges == PointSetChanges;
}

void TLayerPicture::Keep(TPoint APen) noexcept
{
    FPen = APen;
    FSet = PointSet.get();
    FCount = PointSet->Count();
    FChanges = PointSetChanges;
    FKept = true;
}

void TLayerPicture::CopyTo(
    const TQtCanvas& ACanvas, bool AOpaque, const TLayerPicture* AUnder) const noexcept
{
    if (AUnder != nullptr && (AUnder->FWidth != FWidth || AUnder->FHeight != FHeight)) {
        AUnder->CopyTo(ACanvas, AOpaque);
        CopyTo(ACanvas, false);
        return;
    }
    const Word* Under = AUnder != nullptr ? AUnder->FWords.data() : nullptr;
    const TQtCanvas::TRasterTarget& Target = ACanvas.Raster();
    const std::int64_t Scale = Target.Scale;
    const std::int64_t Left = std::max(Target.ClipLeft, Target.OriginX);
    const std::int64_t Right = std::min(Target.ClipRight, Target.OriginX + FWidth * Scale);
    const std::int64_t Top = std::max(Target.ClipTop, Target.OriginY);
    const std::int64_t Bottom = std::min(Target.ClipBottom, Target.OriginY + FHeight * Scale);
    if (Left >= Right || Top >= Bottom)
        return;
    const auto IsBlack = [this, Under](std::int64_t ARow, std::int64_t AX) {
        const auto At = static_cast<std::size_t>(ARow * FStride + AX / 32);
        const Word W = FWords[At] | (Under != nullptr ? Under[At] : 0);
        return ((W >> (AX % 32)) & 1) != 0;
    };
    // One device row of logical row ARow.
    const auto WriteRow = [&](std::uint32_t* AOut, std::int64_t ARow) {
        if (Scale == 1) {
            // Single pixels up to a whole byte of bits, then eight pixels per byte.
            std::uint32_t* Out = AOut + Target.OriginX;
            const std::int64_t Last = Right - Target.OriginX;
            std::int64_t X = Left - Target.OriginX;
            const auto Single = [&](std::int64_t AX) {
                if (IsBlack(ARow, AX))
                    Out[AX] = BlackPixel;
                else if (AOpaque)
                    Out[AX] = WhitePixel;
            };
            for (; X < Last && X % 8 != 0; ++X)
                Single(X);
            const Word* Words = FWords.data() + ARow * FStride;
            const Word* UnderWords = Under != nullptr ? Under + ARow * FStride : nullptr;
            for (; X + 8 <= Last; X += 8) {
                Word W = Words[X / 32];
                if (UnderWords != nullptr)
                    W |= UnderWords[X / 32];
                const std::size_t Byte = (W >> (X % 32)) & 0xFF;
                if (AOpaque) {
                    std::memcpy(Out + X, PixelsOfByte[Byte].data(), 8 * sizeof(std::uint32_t));
                } else if (Byte != 0) {
                    const std::array<std::uint32_t, 8>& Mask = BlackOfByte[Byte];
                    for (std::size_t I = 0; I < 8; ++I)
                        Out[X + I] = (Out[X + I] & ~Mask[I]) | (BlackPixel & Mask[I]);
                }
            }
            for (; X < Last; ++X)
                Single(X);
            return;
        }
        for (std::int64_t X = Left; X < Right;) {
            const std::int64_t Column = (X - Target.OriginX) / Scale;
            const std::int64_t End = std::min(Right, Target.OriginX + (Column + 1) * Scale);
            if (IsBlack(ARow, Column))
                std::fill(AOut + X, AOut + End, BlackPixel);
            else if (AOpaque)
                std::fill(AOut + X, AOut + End, WhitePixel);
            X = End;
        }
    };
    for (std::int64_t Y = Top; Y < Bottom;) {
        const std::int64_t Row = (Y - Target.OriginY) / Scale;
        const std::int64_t RowEnd = std::min(Bottom, Target.OriginY + (Row + 1) * Scale);
        std::uint32_t* First = Target.Bits + Y * Target.Stride;
        WriteRow(First, Row);
        // The other device rows of an opaque logical row are the same as its first.
        for (std::int64_t Copy = Y + 1; Copy < RowEnd; ++Copy) {
            std::uint32_t* Out = Target.Bits + Copy * Target.Stride;
            if (AOpaque)
                std::memcpy(Out + Left, First + Left,
                    static_cast<std::size_t>(Right - Left) * sizeof(std::uint32_t));
            else
                WriteRow(Out, Row);
        }
        Y = RowEnd;
    }
}

void PaintOriginalLayer(TQtCanvas& ACanvas, TLayerPicture& APicture, bool AShow)
{
    SetDrawingDefaults(ACanvas);
    OriginalWidth = ACanvas.Width();
    OriginalHeight = ACanvas.Height();
    if (!ACanvas.WritesPixelsDirectly()) {
        // Where the canvas draws through the painter alone (a fractional scale, a region of
        // several rectangles, a device that is not an image), every dot goes that way.
        APicture.Forget();
        ACanvas.Fill(White);
        OriginalCanvas = &ACanvas;
        OriginalBits = {};
        PointSet->Visit(DrawOriginal);
        OriginalCanvas = nullptr;
        return;
    }
    if (!APicture.Shows(ACanvas.Width(), ACanvas.Height())) {
        APicture.Reset(ACanvas.Width(), ACanvas.Height());
        TBitCanvas Bits(
            APicture.FWords.data(), APicture.FStride, APicture.FWidth, APicture.FHeight);
        SetDrawingDefaults(Bits);
        Bits.MoveTo(ACanvas.PenPos().X, ACanvas.PenPos().Y);
        OriginalCanvas = &Bits;
        // Through a local: the prepared values' addresses stay in this source.
        const TBitCanvas::TDots Dots = Bits.Dots();
        OriginalBits = Dots;
        try {
            PointSet->Visit(DrawOriginal);
        } catch (...) {
            // The dots before the one that raised are shown, and the pen is left at it.
            OriginalCanvas = nullptr;
            ACanvas.MoveTo(Bits.PenPos().X, Bits.PenPos().Y);
            APicture.CopyTo(ACanvas, true);
            APicture.Forget();
            throw;
        }
        OriginalCanvas = nullptr;
        APicture.Keep(Bits.PenPos());
    }
    APicture.FPending = !AShow;
    if (AShow)
        APicture.CopyTo(ACanvas, true);
    // An empty walk leaves the pen where it was.
    if (APicture.FCount > 0)
        ACanvas.MoveTo(APicture.FPen.X, APicture.FPen.Y);
}

void PaintOriginalLayer(TQtCanvas& ACanvas)
{
    TLayerPicture Picture;
    PaintOriginalLayer(ACanvas, Picture, true);
}

void PaintTransformedLayer(TQtCanvas& ACanvas, TLayerPicture& APicture, TLayerPicture* AUnder,
    std::int32_t AXShift, std::int32_t AYShift, int AWidth, int AHeight, std::int32_t AAngle)
{
    SetDrawingDefaults(ACanvas);
    XShift = AXShift;
    YShift = AYShift;
    CenterX = AWidth / 2;
    CenterY = AHeight / 2;
    Angle = AAngle;
    TransformedWidth = ACanvas.Width();
    TransformedHeight = ACanvas.Height();
    if (!ACanvas.WritesPixelsDirectly()) {
        APicture.Forget();
        TransformedCanvas = &ACanvas;
        TransformedBits = {};
        TransformedReach = {};
        const TLayerTransform Layer
            = PrepareLayerTransform(XShift, YShift, CenterX, CenterY, Angle, 0, 0, 0, 0);
        TransformedLayer = Layer;
        PointSet->Visit(DrawTransformed);
        TransformedCanvas = nullptr;
        return;
    }
    APicture.Reset(ACanvas.Width(), ACanvas.Height());
    TBitCanvas Bits(APicture.FWords.data(), APicture.FStride, APicture.FWidth, APicture.FHeight);
    SetDrawingDefaults(Bits);
    Bits.MoveTo(ACanvas.PenPos().X, ACanvas.PenPos().Y);
    TransformedCanvas = &Bits;
    // Through locals: the prepared values' addresses stay in this source.
    const TBitCanvas::TDots Dots = Bits.Dots();
    TransformedBits = Dots;
    // The dot of (X, Y) touches the area where 0 <= X <= Width and 0 <= Y <= Height.
    const std::int64_t Width = APicture.FWidth;
    const std::int64_t Height = APicture.FHeight;
    TDotBounds Touching;
    Touching.FirstX = 0;
    Touching.FirstY = 0;
    Touching.Columns = static_cast<std::uint64_t>(Width);
    Touching.Rows = static_cast<std::uint64_t>(Height);
    TDotBounds Reach;
    Reach.FirstX = -Width;
    Reach.FirstY = -Height;
    Reach.Columns = static_cast<std::uint64_t>(3 * Width);
    Reach.Rows = static_cast<std::uint64_t>(3 * Height);
    TransformedTouching = Touching;
    TransformedReach = Reach;
    const TLayerTransform Layer = PrepareLayerTransform(XShift, YShift, CenterX, CenterY, Angle,
        Reach.FirstX, Reach.FirstX + static_cast<std::int64_t>(Reach.Columns), Reach.FirstY,
        Reach.FirstY + static_cast<std::int64_t>(Reach.Rows));
    TransformedLayer = Layer;
    const auto Show = [&] {
        TransformedCanvas = nullptr;
        ACanvas.MoveTo(Bits.PenPos().X, Bits.PenPos().Y);
        // Over the original layer's picture that waits to be written, both in one pass.
        if (AUnder != nullptr && AUnder->FPending) {
            AUnder->FPending = false;
            APicture.CopyTo(ACanvas, true, AUnder);
        } else {
            APicture.CopyTo(ACanvas, false);
        }
    };
    try {
        PointSet->Visit(DrawTransformed);
    } catch (...) {
        // The dots before the one that raised are shown, and the pen is left at it.
        Show();
        throw;
    }
    Show();
}

void PaintTransformedLayer(TQtCanvas& ACanvas, std::int32_t AXShift, std::int32_t AYShift,
    int AWidth, int AHeight, std::int32_t AAngle)
{
    TLayerPicture Picture;
    PaintTransformedLayer(ACanvas, Picture, nullptr, AXShift, AYShift, AWidth, AHeight, AAngle);
}

} // namespace quorlane
