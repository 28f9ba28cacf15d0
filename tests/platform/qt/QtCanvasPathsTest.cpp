// The canvas writes the dots of points straight into pixel memory where it can. That path must
// give the very pixels of the plain one: the general ellipse drawn through QPainter, at positions
// computed in extended precision.

#include "model/TransformedPosition.h"
#include "model/Vectors.h"
#include "platform/EllipseRaster.h"
#include "platform/Random.h"
#include "platform/qt/QtCanvas.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace quorlane {
namespace {

// The plain path: every ellipse through the shared rasterisation, one fillRect per span.
class TPlainCanvas final : public TCanvas {
public:
    explicit TPlainCanvas(QPainter& APainter, int AHeight)
        : FPainter(APainter)
        , FHeight(AHeight)
    { }

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override
    {
        // Only rows are limited here, to 0 up to FHeight; columns beyond the image are left to
        // QPainter's own clipping.
        RasteriseEllipse(ALeft, ATop, ARight, ABottom, PenWidth(), BrushStyle(), PenColor(),
            BrushColor(), 0, FHeight,
            [this](std::int64_t AY, std::int64_t AFrom, std::int64_t ATo, TColor AColor) {
                // ATo is exclusive, so a span from 2 to 4 is two pixels wide.
                FPainter.fillRect(static_cast<int>(AFrom), static_cast<int>(AY),
                    static_cast<int>(ATo - AFrom), 1, QColor::fromRgb(AColor));
            });
    }

private:
    // Held by reference, so the painter must outlive the canvas.
    QPainter& FPainter;
    int FHeight;
};

struct TScene {
    const char* Name;
    qreal PixelRatio;
    std::int32_t Angle, DX, DY;
    QRect SystemClip; // in device pixels; empty for none
};

void PrintTo(const TScene& AScene, std::ostream* AOut)
{
    *AOut << AScene.Name;
}

class CanvasPathsTest : public ::testing::TestWithParam<TScene> { };

// In logical units: at a pixel ratio of 2 the image is 600 device pixels wide, while drawing still
// uses 0 to 300.
constexpr int Side = 300;

std::vector<TVector> Points()
{
    // The fixed seed makes every call return the same points, so each scene and each rerun draws
    // the same dots.
    TRandomSource Source(99);
    std::vector<TVector> Result;
    for (int I = 0; I < 4000; ++I) {
        // Drawn in a statement of its own because the order in which arguments are evaluated is
        // unspecified; two Next() calls in one argument list could swap X and Y between compilers.
        const double X = Source.Next() * (Side + 40) - 20; // some beyond every edge
        Result.emplace_back(X, Source.Next() * (Side + 40) - 20);
    }
    return Result;
}

QImage NewImage(qreal APixelRatio)
{
    QImage Image(static_cast<int>(Side * APixelRatio), static_cast<int>(Side * APixelRatio),
        QImage::Format_RGB32);
    Image.setDevicePixelRatio(APixelRatio);
    Image.fill(Qt::white);
    return Image;
}

TEST_P(CanvasPathsTest, DirectPixelsMatchThePlainPath)
{
    const TScene& Scene = GetParam();
    const std::vector<TVector> All = Points();
    const std::int32_t C = Side / 2;

    // A system clip, as a widget's repaint of part of itself has, is set before painting begins.
    QImage Fast = NewImage(Scene.PixelRatio);
    if (!Scene.SystemClip.isEmpty())
        Fast.paintEngine()->setSystemClip(QRegion(Scene.SystemClip));
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter Painter(&Fast);
        TQtCanvas Canvas;
        Canvas.SetPenColor(Black);
        Canvas.SetBrushColor(Black);
        Canvas.Begin(Painter, Side, Side);
        // Without this check the test could pass by comparing QPainter's output with itself,
        // proving nothing about the direct path.
        ASSERT_TRUE(Canvas.WritesPixelsDirectly());
        for (const TVector& P : All)
            P.Draw(Canvas, Scene.DX, Scene.DY, C, C, Scene.Angle);
        Canvas.End();
    }
    QImage Plain = NewImage(Scene.PixelRatio);
    if (!Scene.SystemClip.isEmpty())
        Plain.paintEngine()->setSystemClip(QRegion(Scene.SystemClip));
    {
        QPainter Painter(&Plain);
        TPlainCanvas Canvas(Painter, Side);
        Canvas.SetPenColor(Black);
        Canvas.SetBrushColor(Black);
        for (const TVector& P : All) {
            const TPoint At
                = ExactTransformedPosition(P.X(), P.Y(), Scene.DX, Scene.DY, C, C, Scene.Angle);
            // Right and bottom are exclusive, so a point at (10, 10) covers columns and rows 9 and
            // 10, a block of four logical pixels.
            Canvas.Ellipse(At.X - 1, At.Y - 1, At.X + 1, At.Y + 1);
        }
    }
    // Has to stop the test on a mismatch, since the loops below index both images by the bounds of
    // one.
    ASSERT_EQ(Fast.size(), Plain.size());
    // Counting the differing pixels lets a failure tell a stray dot from a wholly shifted picture.
    int Differences = 0;
    for (int Y = 0; Y < Fast.height(); ++Y)
        for (int X = 0; X < Fast.width(); ++X)
            Differences += Fast.pixel(X, Y) != Plain.pixel(X, Y);
    EXPECT_EQ(Differences, 0);
    EXPECT_NE(Fast, NewImage(Scene.PixelRatio)); // something was drawn
}

// The clip at double density starts at device pixel 41, which is logical 20.5, so its edge cuts
// through the two-pixel blocks that logical pixels become there.
INSTANTIATE_TEST_SUITE_P(Scenes, CanvasPathsTest,
    ::testing::Values(TScene { "Original", 1, 0, 0, 0, {} },
        TScene { "TurnedAndShifted", 1, 7, 13, -9, {} },
        TScene { "TurnedBack", 1, -45, -100, 80, {} }, TScene { "DoubleDensity", 2, 5, 3, 4, {} },
        TScene { "TripleDensity", 3, -30, 0, 0, {} },
        TScene { "ClippedRepaint", 1, 3, 0, 0, QRect(40, 60, 101, 77) },
        TScene { "ClippedDoubleDensity", 2, 3, 0, 0, QRect(41, 61, 203, 155) }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Each Begin meets one obstacle: a clip, a rotation, half opacity, then an image that is not
// 32-bit. The clip and the rotation are undone before the next step, so each refusal has a single
// cause. Reusing one canvas also shows that the decision is made afresh at every Begin.
TEST(CanvasPaths, PaintersItCannotMatchFallBackToQPainter)
{
    QImage Image = NewImage(1);
    QPainter Painter(&Image);
    TQtCanvas Canvas;
    Painter.setClipRect(10, 10, 20, 20);
    Canvas.Begin(Painter, Side, Side);
    EXPECT_FALSE(Canvas.WritesPixelsDirectly());
    Canvas.End();
    Painter.setClipping(false);
    Painter.rotate(10);
    Canvas.Begin(Painter, Side, Side);
    EXPECT_FALSE(Canvas.WritesPixelsDirectly());
    Canvas.End();
    Painter.resetTransform();
    Painter.setOpacity(0.5);
    Canvas.Begin(Painter, Side, Side);
    EXPECT_FALSE(Canvas.WritesPixelsDirectly());
    Canvas.End();
    // Grayscale8 holds one byte a pixel, so 32-bit colours cannot be written into its memory as
    // they are.
    QImage Indexed(10, 10, QImage::Format_Grayscale8);
    QPainter Other(&Indexed);
    Canvas.Begin(Other, 10, 10);
    EXPECT_FALSE(Canvas.WritesPixelsDirectly());
    Canvas.End();
}

} // namespace
} // namespace quorlane
