#pragma once

// A canvas of a picture of one bit per pixel, for a layer that is drawn in one colour and kept: a
// pixel's bit is set where anything is drawn on it, in any colour. The words are the caller's:
// bit X % 32 of word Y * Stride + X / 32 is the pixel (X, Y), and a row has at least one word more
// than its pixels need, so that a dot's second column always has a word to go to.

#include "platform/Canvas.h"

#include <cstddef>
#include <cstdint>

namespace quorlane {

class TBitCanvas final : public TCanvas {
public:
    // Where a loop drawing many dots may set the bits of the dot of a point (X, Y) itself, as
    // Ellipse would draw it with pen width 1: where the dot lies wholly inside.
    struct TDots : TDotBounds {
        std::uint32_t* Words = nullptr; // the first row of the dot at (FirstX, FirstY)
        std::ptrdiff_t Stride = 0;

        // The four bits of the dot at (AX, AY), which Contains.
        void Write(std::int64_t AX, std::int64_t AY) const noexcept
        {
            const auto Left = static_cast<std::uint64_t>(AX - 1);
            std::uint32_t* At
                = Words + (AY - FirstY) * Stride + static_cast<std::ptrdiff_t>(Left / 32);
            const auto Bit = static_cast<std::uint32_t>(Left % 32);
            if (Bit != 31) [[likely]] {
                At[0] |= 3u << Bit;
                At[Stride] |= 3u << Bit;
                return;
            }
            // The second column is bit 0 of the next word.
            At[0] |= 1u << 31;
            At[1] |= 1u;
            At[Stride] |= 1u << 31;
            At[Stride + 1] |= 1u;
        }
    };

    // AWords holds AHeight rows of AStride words, AStride at least AWidth / 32 + 1.
    TBitCanvas(std::uint32_t* AWords, std::ptrdiff_t AStride, int AWidth, int AHeight) noexcept
        : FWords(AWords)
        , FStride(AStride)
        , FWidth(AWidth)
        , FHeight(AHeight)
    { }

    // The dots of points that lie wholly inside: (1, 1) to (Width - 1, Height - 1). With a pen
    // width other than 1 there are none.
    [[nodiscard]] TDots Dots() const noexcept;

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override;

private:
    std::uint32_t* FWords;
    std::ptrdiff_t FStride;
    int FWidth;
    int FHeight;
};

} // namespace quorlane
