/*
 * Pins down which pixels an ellipse paints on a small bitmap canvas: the far edges are left out,
 * empty or inverted boxes paint nothing, the pen draws the rim and the brush the inside. The dots
 * of TVector::Draw rest on these rules.
 */
#include "tests/support/BitmapCanvas.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

using testing::TBitmapCanvas;
using Pixels = std::vector<std::string>;

TEST(CanvasEllipse, ATwoByTwoBoxIsASolidBlockOfFourPixels)
{
    TBitmapCanvas Canvas(8, 8);
    Canvas.SetBrushColor(Black);
    Canvas.Ellipse(2, 3, 4, 5);
    EXPECT_EQ(Canvas.Marked(), (Pixels { "(2, 3)", "(3, 3)", "(2, 4)", "(3, 4)" }));
}

TEST(CanvasEllipse, RightAndBottomEdgesAreExclusive)
{
    TBitmapCanvas Canvas(8, 8);
    Canvas.Ellipse(1, 1, 2, 2);
    EXPECT_EQ(Canvas.Marked(), (Pixels { "(1, 1)" }));
    Canvas.Ellipse(5, 5, 5, 7); // no width: nothing
    Canvas.Ellipse(6, 6, 4, 4); // inverted: nothing
    EXPECT_EQ(Canvas.Marked(), (Pixels { "(1, 1)" }));
}

TEST(CanvasEllipse, ALargerBoxDrawsARoundDotWithPenOutlineAndBrushInside)
{
    TBitmapCanvas Canvas(6, 6);
    // Pen and brush differ, so a pixel's colour tells which of the two painted it.
    Canvas.SetPenColor(0x0000FF);
    Canvas.SetBrushColor(0xFF0000);
    Canvas.Ellipse(0, 0, 6, 6);
    // Corners stay outside the circle; the middle is brush, the rim pen.
    EXPECT_EQ(Canvas.Pixel(0, 0), White);
    EXPECT_EQ(Canvas.Pixel(5, 5), White);
    EXPECT_EQ(Canvas.Pixel(0, 2), 0x0000FFu);
    EXPECT_EQ(Canvas.Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(Canvas.Pixel(3, 3), 0xFF0000u);
    TBitmapCanvas Hollow(6, 6);
    // A clear brush must leave the inside untouched while the pen still draws the rim.
    Hollow.SetBrushStyle(TBrushStyle::Clear);
    Hollow.Ellipse(0, 0, 6, 6);
    EXPECT_EQ(Hollow.Pixel(2, 2), White);
    EXPECT_EQ(Hollow.Pixel(0, 2), Black);
}

TEST(CanvasEllipse, AHugeBoxCostsOnlyItsVisibleRows)
{
    TBitmapCanvas Canvas(4, 4);
    Canvas.SetBrushColor(Black);
    // The box is 4294967295 wide, more than a signed 32-bit value holds, so its size needs wider
    // arithmetic. Its centre lies by the canvas origin, which puts these pixels well inside.
    Canvas.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(Canvas.Pixel(0, 0), Black);
    EXPECT_EQ(Canvas.Pixel(3, 3), Black);
}

} // namespace
} // namespace quorlane
