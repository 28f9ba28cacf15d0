#include "platform/qt/QtCanvas.h"

#include "platform/EllipseRaster.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorlane {

namespace {

QColor ToQColor(TColor AColor)
{
    return QColor::fromRgb(static_cast<QRgb>(AColor));
}

bool IsWhole(qreal AValue)
{
    return std::floor(AValue) == AValue;
}

} // namespace

// The pixel memory under APainter when writing a 2 x 2 block into it gives exactly the pixels
// fillRect would: a raster image of 32-bit pixels, no clipping but the paint region's rectangle,
// and a transformation that is a shift and a whole-number scale.
bool TQtCanvas::FindRasterTarget(QPainter& APainter, TRasterTarget& ATarget)
{
    QPaintEngine* Engine = APainter.paintEngine();
    if (Engine == nullptr || Engine->type() != QPaintEngine::Raster || APainter.hasClipping()
        || APainter.opacity() != 1.0
        || APainter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintDevice* Device = Engine->paintDevice();
    if (Device == nullptr || Device->devType() != QInternal::Image)
        return false;
    auto* Image = static_cast<QImage*>(Device);
    const QImage::Format Format = Image->format();
    if (Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32
        && Format != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform Transform = APainter.deviceTransform();
    if (Transform.type() > QTransform::TxScale || Transform.m11() != Transform.m22()
        || Transform.m11() < 1 || !IsWhole(Transform.m11()) || !IsWhole(Transform.dx())
        || !IsWhole(Transform.dy()))
        return false;
    const QRegion SystemClip = Engine->systemClip();
    if (SystemClip.rectCount() > 1)
        return false;
    QRect Clip = Image->rect();
    if (!SystemClip.isEmpty())
        Clip &= SystemClip.boundingRect();

    ATarget.Bits = reinterpret_cast<std::uint32_t*>(Image->bits());
    ATarget.Stride = Image->bytesPerLine() / 4;
    ATarget.Scale = static_cast<std::int32_t>(Transform.m11());
    ATarget.OriginX = static_cast<std::int64_t>(Transform.dx());
    ATarget.OriginY = static_cast<std::int64_t>(Transform.dy());
    ATarget.ClipLeft = Clip.left();
    ATarget.ClipTop = Clip.top();
    ATarget.ClipRight = Clip.isEmpty() ? Clip.left() : Clip.right() + 1;
    ATarget.ClipBottom = Clip.isEmpty() ? Clip.top() : Clip.bottom() + 1;
    return ATarget.Bits != nullptr;
}

void TQtCanvas::Begin(QPainter& APainter, int AWidth, int AHeight) noexcept
{
    FPainter = &APainter;
    FWidth = AWidth;
    FHeight = AHeight;
    TRasterTarget Target;
    SetRasterTarget(FindRasterTarget(APainter, Target) ? Target : TRasterTarget {});
}

void TQtCanvas::End() noexcept
{
    FPainter = nullptr;
    SetRasterTarget({});
}

void TQtCanvas::SetRasterTarget(const TRasterTarget& ATarget) noexcept
{
    FRaster = ATarget;
    FDots = {};
    // Dots of one device pixel per logical one only, and only where one fits.
    if (ATarget.Bits == nullptr || ATarget.Scale != 1 || ATarget.ClipRight - ATarget.ClipLeft < 2
        || ATarget.ClipBottom - ATarget.ClipTop < 2)
        return;
    // The dot of (X, Y) starts at (X - 1, Y - 1).
    FDots.Bits = ATarget.Bits + ATarget.ClipTop * ATarget.Stride + ATarget.ClipLeft;
    FDots.Stride = ATarget.Stride;
    FDots.FirstX = ATarget.ClipLeft - ATarget.OriginX + 1;
    FDots.FirstY = ATarget.ClipTop - ATarget.OriginY + 1;
    FDots.Columns = static_cast<std::uint64_t>(ATarget.ClipRight - ATarget.ClipLeft - 2);
    FDots.Rows = static_cast<std::uint64_t>(ATarget.ClipBottom - ATarget.ClipTop - 2);
}

TDotWindow TQtCanvas::Dots() const noexcept
{
    return PenWidth() == 1 ? FDots : TDotWindow {};
}

void TQtCanvas::Fill(TColor AColor)
{
    if (FPainter != nullptr)
        FPainter->fillRect(0, 0, FWidth, FHeight, ToQColor(AColor));
}

void TQtCanvas::FillBlock(std::int32_t ALeft, std::int32_t ATop) noexcept
{
    const std::uint32_t Pixel = 0xFF000000u | PenColor();
    const std::int64_t Size = 2 * static_cast<std::int64_t>(FRaster.Scale);
    const std::int64_t X = static_cast<std::int64_t>(ALeft) * FRaster.Scale + FRaster.OriginX;
    const std::int64_t Y = static_cast<std::int64_t>(ATop) * FRaster.Scale + FRaster.OriginY;
    const std::int64_t Left = std::max(X, FRaster.ClipLeft);
    const std::int64_t Right = std::min(X + Size, FRaster.ClipRight);
    const std::int64_t Top = std::max(Y, FRaster.ClipTop);
    const std::int64_t Bottom = std::min(Y + Size, FRaster.ClipBottom);
    for (std::int64_t Row = Top; Row < Bottom; ++Row)
        for (std::int64_t Column = Left; Column < Right; ++Column)
            FRaster.Bits[Row * FRaster.Stride + Column] = Pixel;
}

void TQtCanvas::EllipseSlowPath(
    std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
{
    const bool IsDot = static_cast<std::int64_t>(ARight) - ALeft == 2
        && static_cast<std::int64_t>(ABottom) - ATop == 2;
    if (IsDot && FRaster.Bits != nullptr) {
        FillBlock(ALeft, ATop);
        return;
    }
    if (FPainter == nullptr)
        return;
    // The dot of every point: with any pen width the outline covers all four pixels.
    if (IsDot) {
        FPainter->fillRect(ALeft, ATop, 2, 2, ToQColor(PenColor()));
        return;
    }
    // QPainter::drawEllipse would draw small boxes as other shapes; spans give the exact pixels.
    // One pixel of margin keeps clipped spans off the edge without forming huge rectangles.
    const std::int64_t MinX = -1;
    const std::int64_t MaxX = static_cast<std::int64_t>(FWidth) + 1;
    RasteriseEllipse(ALeft, ATop, ARight, ABottom, PenWidth(), BrushStyle(), PenColor(),
        BrushColor(), 0, FHeight,
        [this, MinX, MaxX](std::int64_t AY, std::int64_t AFrom, std::int64_t ATo, TColor AColor) {
            const std::int64_t From = std::max(AFrom, MinX);
            const std::int64_t To = std::min(ATo, MaxX);
            if (From < To)
                FPainter->fillRect(static_cast<int>(From), static_cast<int>(AY),
                    static_cast<int>(To - From), 1, ToQColor(AColor));
        });
}

} // namespace quorlane
