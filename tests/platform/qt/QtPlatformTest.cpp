/*
 * Checks which pixels the canvas blackens on a real image. A helper paints black on white between
 * Begin and End, so a test supplies just its drawing calls, and the result is compared as a set of
 * coordinates. The last test draws with no painter begun, where the call must do nothing and the
 * settings must survive.
 */
#include "platform/qt/QtCanvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace quorlane {
namespace {

using TPixelSet = std::set<std::pair<int, int>>;

// Only pure black counts, so a pixel blended to grey by antialiasing would be missing from the
// set.
TPixelSet BlackPixels(const QImage& AImage)
{
    TPixelSet Result;
    for (int Y = 0; Y < AImage.height(); ++Y)
        for (int X = 0; X < AImage.width(); ++X)
            if (AImage.pixel(X, Y) == qRgb(0, 0, 0))
                Result.insert({ X, Y });
    return Result;
}

template <typename TDraw> QImage Paint(int ASize, TDraw&& ADraw)
{
    QImage Image(ASize, ASize, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    TQtCanvas Canvas;
    // Pen and brush are set before Begin, so the tests also rely on settings made outside a paint
    // carrying into it.
    Canvas.SetPenColor(Black);
    Canvas.SetBrushColor(Black);
    Canvas.Begin(Painter, ASize, ASize);
    ADraw(Canvas);
    Canvas.End();
    return Image;
}

TEST(QtCanvas, TheDotOfAPointIsABlockOfFourPixelsOnARealImage)
{
    const QImage Image = Paint(8, [](TCanvas& ACanvas) { ACanvas.Ellipse(2, 3, 4, 5); });
    EXPECT_EQ(BlackPixels(Image), (TPixelSet { { 2, 3 }, { 3, 3 }, { 2, 4 }, { 3, 4 } }));
}

TEST(QtCanvas, DotsAtTheEdgeAreClippedAndFarOnesCostNothing)
{
    const QImage Image = Paint(4, [](TCanvas& ACanvas) {
        ACanvas.Ellipse(-1, -1, 1, 1);
        // Coordinates at the ends of the 32-bit range: the width of the next ellipse, INT32_MAX -
        // INT32_MIN = 4294967295, does not fit a signed 32-bit integer.
        ACanvas.Ellipse(INT32_MAX - 2, INT32_MIN, INT32_MAX, INT32_MIN + 2);
        ACanvas.Ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX); // covers the whole image
    });
    EXPECT_EQ(BlackPixels(Image).size(), 16u);
    const QImage Corner = Paint(4, [](TCanvas& ACanvas) { ACanvas.Ellipse(-1, -1, 1, 1); });
    // The box from -1 to 1 covers columns and rows -1 and 0, of which only (0, 0) lies on the
    // image.
    EXPECT_EQ(BlackPixels(Corner), (TPixelSet { { 0, 0 } }));
}

TEST(QtCanvas, LargerEllipsesAreRoundWithTheirRightAndBottomEdgesExclusive)
{
    const QImage Image = Paint(10, [](TCanvas& ACanvas) {
        ACanvas.SetPenWidth(2);
        ACanvas.Ellipse(1, 1, 7, 7);
    });
    const TPixelSet Dots = BlackPixels(Image);
    // The box from 1 to 7 spans pixels 1 to 6, so column 6 is reached and column 7 and row 7 are
    // not. The corner (1, 1) is inside the box but outside the round shape.
    EXPECT_TRUE(Dots.contains({ 1, 3 }));
    EXPECT_TRUE(Dots.contains({ 6, 4 }));
    EXPECT_FALSE(Dots.contains({ 7, 4 }));
    EXPECT_FALSE(Dots.contains({ 1, 1 }));
    EXPECT_FALSE(Dots.contains({ 4, 7 }));
}

TEST(QtCanvas, OutsideAPaintItDrawsNothingAndKeepsItsSettings)
{
    TQtCanvas Canvas;
    Canvas.SetPenWidth(3);
    EXPECT_NO_THROW(Canvas.Ellipse(0, 0, 2, 2));
    EXPECT_EQ(Canvas.PenWidth(), 3);
}

} // namespace
} // namespace quorlane
