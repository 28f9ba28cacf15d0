#pragma once

// The two layers' paint, which the window's paint boxes and the picture made without the window
// share: each layer walks PointSet once with its visit action (DrawOriginal, DrawTransformed,
// declared with the module's variables in Main.h) and draws every point as TVector::Draw would.
//
// The original layer does not change while a slider moves: the window keeps it as a picture, one
// bit per logical pixel, while the set and the area's size stay the same, and a repaint copies the
// picture instead of walking the set again. The transformed layer is walked at every paint.

#include "platform/qt/QtCanvas.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorlane {

class TPointSet;

// A layer as a picture of AWidth x AHeight logical pixels, one bit per pixel, set where a dot is
// black, as the layers' paints make it where the canvas writes pixels itself: a walk sets a dot's
// bits in this small memory, and one pass then writes the area's pixels in order. The original
// layer's picture is kept, with where its walk left the pen, while it shows the same set on an area
// of the same size; the transformed layer's is made anew at every paint and only its memory kept.
// Memory of the window, not of the points: an eighth of a byte per logical pixel (1 MB at
// 3840 x 2160), whatever the scale.
class TLayerPicture {
public:
    // Lets its memory go; the next paint walks the set again.
    void Forget() noexcept;

    // The bytes it holds.
    [[nodiscard]] std::size_t Bytes() const noexcept { return FWords.size() * sizeof(Word); }

private:
    friend void PaintOriginalLayer(TQtCanvas& ACanvas, TLayerPicture& APicture, bool AShow);
    friend void PaintTransformedLayer(TQtCanvas& ACanvas, TLayerPicture& APicture,
        TLayerPicture* AUnder, std::int32_t AXShift, std::int32_t AYShift, int AWidth, int AHeight,
        std::int32_t AAngle);

    using Word = std::uint32_t;

    // Empties it for an area of AWidth x AHeight, keeping its memory where it has the room.
    void Reset(int AWidth, int AHeight);
    // Whether it shows the current PointSet on an area of AWidth x AHeight.
    [[nodiscard]] bool Shows(int AWidth, int AHeight) const noexcept;
    // It shows the current PointSet from now on, the walk having left the pen at APen.
    void Keep(TPoint APen) noexcept;
    // Writes it into the canvas's pixel memory, every pixel of its clip rectangle that lies in
    // the area: black where a bit is set, here or in AUnder; white elsewhere if AOpaque, else
    // left as it was.
    void CopyTo(const TQtCanvas& ACanvas, bool AOpaque,
        const TLayerPicture* AUnder = nullptr) const noexcept;

    std::vector<Word> FWords;
    // Words from one row to the next: one more than the row needs, so that a dot's second column
    // always has a word to go to.
    std::ptrdiff_t FStride = 0;
    int FWidth = 0;
    int FHeight = 0;
    // The set it shows, told by its address, its count (an add changes nothing else of it) and
    // the clears and new sets that the commands report.
    const TPointSet* FSet = nullptr;
    std::int32_t FCount = -1;
    std::uint64_t FChanges = 0;
    bool FKept = false;
    TPoint FPen;
    // Made or kept by a paint that left writing its pixels to the transformed layer's.
    bool FPending = false;
};

// The commands report here every change of PointSet but an add (a Clear, a new set), so that no
// picture of it is shown again.
void PointSetChanged() noexcept;

// The original layer on ACanvas, which must be drawing (TQtCanvas::Begin): the whole area, white
// with the dots of PointSet, and the pen left at the last point. With APicture, the picture kept
// from an earlier paint when it still shows the same, and a new one kept otherwise; and without
// AShow, where the canvas writes pixels itself, the area is left to the transformed layer's paint
// that follows in the same repaint on the same area, which then writes both layers in one pass
// (given APicture as AUnder). Drawn through the painter, the area is written at once either way.
void PaintOriginalLayer(TQtCanvas& ACanvas, TLayerPicture& APicture, bool AShow);
void PaintOriginalLayer(TQtCanvas& ACanvas);

// The transformed layer's dots on ACanvas, which must be drawing: turned by AAngle about the
// centre of an area of AWidth x AHeight and shifted by (AXShift, AYShift), over what the canvas
// shows, and the pen left at the last point. Its parameters are left in the module-level
// variables (Main.h). APicture lends its memory; AUnder, when not null, is the original layer's
// picture whose pixels a paint of it left to this one.
void PaintTransformedLayer(TQtCanvas& ACanvas, TLayerPicture& APicture, TLayerPicture* AUnder,
    std::int32_t AXShift, std::int32_t AYShift, int AWidth, int AHeight, std::int32_t AAngle);
void PaintTransformedLayer(TQtCanvas& ACanvas, std::int32_t AXShift, std::int32_t AYShift,
    int AWidth, int AHeight, std::int32_t AAngle);

} // namespace quorlane
