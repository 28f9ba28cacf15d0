#pragma once

// The canvas of a paint box, drawing through the QPainter of the current paint. Outside a paint it
// keeps its settings and draws nothing. Pen and brush settings last from one paint to the next.

#include "Canvas.h"

class QPainter;

namespace quorlane {

class TQtCanvas final : public TCanvas {
public:
    // Draws on APainter, whose device is AWidth x AHeight logical pixels, until End. Where the
    // painter paints into pixel memory, dots are written into it directly; the pixels are the
    // same either way.
    void Begin(QPainter& APainter, int AWidth, int AHeight) noexcept;
    void End() noexcept;

    // Whether the current paint writes dots straight into pixel memory.
    [[nodiscard]] bool WritesPixelsDirectly() const noexcept { return FDirect; }

protected:
    void DoEllipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override;

private:
    QPainter* FPainter = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    bool FDirect = false;
};

} // namespace quorlane
