#pragma once

// The drawing surface of a paint box, as the point model sees it: a pen (colour, width), a brush
// (style, colour), a pen position and an ellipse. The Qt implementation lives in QtCanvas.h; the
// model knows only this interface.
//
// Ellipse(L, T, R, B) fills the ellipse inscribed in the pixel box [L, R) x [T, B): the right and
// bottom edges are exclusive, as in the classic GDI call. A pixel belongs to the ellipse when its
// centre lies inside it; the outline (pixels within pen width of the edge) takes the pen colour and
// the rest the brush colour, so a 2 x 2 box with pen width 1 is a solid block of four pixels. What
// lies outside the surface is clipped away; an empty or inverted box draws nothing.

#include <cstdint>

namespace quorlane {

// 0xRRGGBB.
using TColor = std::uint32_t;
constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;

enum class TBrushStyle { Solid, Clear };

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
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

    virtual void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom)
        = 0;

private:
    std::int32_t FPenWidth = 1;
    TColor FPenColor = Black;
    TColor FBrushColor = White;
    TBrushStyle FBrushStyle = TBrushStyle::Solid;
    TPoint FPenPos;
};

} // namespace quorlane
