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

// A coordinate 2^40 away from every 32-bit one, and 2^40 beyond them: a window of pixels whose
// corner lies there holds no 32-bit position, and a 32-bit position moved by it lies in no window
// whose corner is a 32-bit one. Fast paths use it to send a position to their slow path without a
// second test.
inline constexpr std::int64_t UnreachableCoordinate = std::int64_t { 1 } << 40;

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
};

// The points (X, Y) whose dot, the 2 x 2 pixels from (X - 1, Y - 1), lies wholly in some memory a
// loop writes dots to itself: those for which X - FirstX and Y - FirstY, compared unsigned, are at
// most Columns and Rows. With its corner at UnreachableCoordinate it holds none.
struct TDotBounds {
    std::int64_t FirstX = UnreachableCoordinate;
    std::int64_t FirstY = UnreachableCoordinate;
    std::uint64_t Columns = 0;
    std::uint64_t Rows = 0;

    // One branch for both tests: a negative difference is huge unsigned.
    [[nodiscard]] bool Contains(std::int64_t AX, std::int64_t AY) const noexcept
    {
        return (static_cast<std::uint64_t>(AX - FirstX) <= Columns)
            & (static_cast<std::uint64_t>(AY - FirstY) <= Rows);
    }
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
