#pragma once

// A point of the dot pattern, in the pixel space of the drawing area: origin at the top-left, x to
// the right, y downward. Points are immutable values; the point set stores its own copies.

#include "model/TransformedPosition.h"
#include "platform/Canvas.h"
#include "platform/Checked.h"

#include <cstdint>

namespace quorlane {

class TVector {
public:
    TVector(double AX, double AY) noexcept
        : FX(AX)
        , FY(AY)
    { }

    [[nodiscard]] double X() const noexcept { return FX; }
    [[nodiscard]] double Y() const noexcept { return FY; }

    // The order of the point set: by X, then by Y, on the stored values exactly.
    // Returns -1, 0 or 1.
    [[nodiscard]] static std::int32_t Compare(const TVector& A, const TVector& B) noexcept
    {
        if (A.FX < B.FX)
            return -1;
        if (A.FX > B.FX)
            return 1;
        if (A.FY < B.FY)
            return -1;
        if (A.FY > B.FY)
            return 1;
        return 0;
    }

    // Draws the point as a dot on ACanvas after turning it by AAngle degrees about (ACX, ACY) and
    // shifting it by (ADX, ADY): moves the pen to the rounded position (PX, PY) and draws the
    // ellipse (PX - W, PY - W, PX + W, PY + W), W being the canvas's pen width. The caller sets pen
    // and brush. A positive angle turns clockwise on screen, since y grows downward.
    //
    // The differences, products and sums are carried with a 64-bit significand and rounded once,
    // to the nearest integer with ties to even (TransformedPosition.h). Raises TRangeError when a
    // rounded coordinate does not fit 32 bits (nothing is drawn) and TIntOverflowError when
    // PX +- W or PY +- W does not.
    void Draw(TCanvas& ACanvas, std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
        std::int32_t ACY, std::int32_t AAngle) const;

    friend bool operator==(const TVector&, const TVector&) = default;

private:
    double FX;
    double FY;
};

// Inline, so that a layer's walk draws each dot without a call, and a canvas whose type the
// caller knows is drawn on without a virtual one.
inline void TVector::Draw(TCanvas& ACanvas, std::int32_t ADX, std::int32_t ADY, std::int32_t ACX,
    std::int32_t ACY, std::int32_t AAngle) const
{
    const TPoint P = TransformedPosition(FX, FY, ADX, ADY, ACX, ACY, AAngle);
    ACanvas.MoveTo(P.X, P.Y);
    const std::int32_t W = ACanvas.PenWidth();
    ACanvas.Ellipse(CheckedSub(P.X, W), CheckedSub(P.Y, W), CheckedAdd(P.X, W), CheckedAdd(P.Y, W));
}

} // namespace quorlane
