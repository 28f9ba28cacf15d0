#include "QtCanvas.h"

#include <QPainter>

#include <algorithm>

namespace quorlane {

namespace {

QColor ToQColor(TColor AColor) { return QColor::fromRgb(static_cast<QRgb>(AColor)); }

} // namespace

void TQtCanvas::Begin(QPainter& APainter, int AWidth, int AHeight) noexcept
{
    FPainter = &APainter;
    FWidth = AWidth;
    FHeight = AHeight;
}

void TQtCanvas::End() noexcept { FPainter = nullptr; }

void TQtCanvas::DoEllipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
    std::int32_t ABottom)
{
    if (FPainter == nullptr)
        return;
    // The dot of every point: with any pen width the outline covers all four pixels.
    if (static_cast<std::int64_t>(ARight) - ALeft == 2
        && static_cast<std::int64_t>(ABottom) - ATop == 2) {
        FPainter->fillRect(ALeft, ATop, 2, 2, ToQColor(PenColor()));
        return;
    }
    // QPainter::drawEllipse would draw small boxes as other shapes; spans give the exact pixels.
    // One pixel of margin keeps clipped spans off the edge without forming huge rectangles.
    const std::int64_t MinX = -1;
    const std::int64_t MaxX = static_cast<std::int64_t>(FWidth) + 1;
    RasteriseEllipse(ALeft, ATop, ARight, ABottom, 0, FHeight,
        [this, MinX, MaxX](std::int64_t AY, std::int64_t AFrom, std::int64_t ATo, TColor AColor) {
            const std::int64_t From = std::max(AFrom, MinX);
            const std::int64_t To = std::min(ATo, MaxX);
            if (From < To)
                FPainter->fillRect(static_cast<int>(From), static_cast<int>(AY),
                    static_cast<int>(To - From), 1, ToQColor(AColor));
        });
}

} // namespace quorlane
