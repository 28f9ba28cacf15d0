// The two layers as the paint handlers draw them (the prepared state and the visit actions, on the
// canvas of a paint) against the exact way: every point at its position in extended precision,
// drawn as the plain ellipse of the canvas, in ascending order, and the first error ending it.

#include "model/TransformedPosition.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/BitmapCanvas.h"
#include "tests/support/VisitedPoints.h"
#include "ui/Main.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace quorlane {
namespace {

struct TLayerCase {
    const char* Name;
    int Width, Height;
    std::int32_t Angle, DX, DY;
};

void PrintTo(const TLayerCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

// What a paint of both layers left, and the error that ended it (its type and message).
struct TOutcome {
    std::vector<TColor> Pixels;
    std::string Error;
};

std::string Describe(const TError& AError)
{
    return std::string(typeid(AError).name()) + ": " + AError.what();
}

// The window's way: both layers on one image, as the drawing area paints them.
TOutcome PaintAsTheWindow(const TPointSet& ASet, const TLayerCase& ACase)
{
    QImage Image(ACase.Width, ACase.Height, QImage::Format_RGB32);
    Image.fill(Qt::white);
    TOutcome Result;
    {
        QPainter Painter(&Image);
        TQtCanvas Canvas;
        Canvas.Begin(Painter, ACase.Width, ACase.Height);
        try {
            PrepareOriginalLayer(Canvas);
            ASet.Visit(DrawOriginal);
            PrepareTransformedLayer(
                Canvas, ACase.DX, ACase.DY, ACase.Width / 2, ACase.Height / 2, ACase.Angle);
            ASet.Visit(DrawTransformed);
        } catch (const TError& AError) {
            Result.Error = Describe(AError);
        }
        Canvas.End();
    }
    for (int Y = 0; Y < ACase.Height; ++Y)
        for (int X = 0; X < ACase.Width; ++X)
            Result.Pixels.push_back(Image.pixel(X, Y) & 0xFFFFFF);
    return Result;
}

// The dot of Draw at At, pen width 1, edges checked as Draw checks them.
void DrawDot(TCanvas& ACanvas, TPoint AAt)
{
    ACanvas.Ellipse(
        CheckedSub(AAt.X, 1), CheckedSub(AAt.Y, 1), CheckedAdd(AAt.X, 1), CheckedAdd(AAt.Y, 1));
}

// The exact way, on a plain grid.
TOutcome PaintExactly(const TPointSet& ASet, const TLayerCase& ACase)
{
    testing::TBitmapCanvas Canvas(ACase.Width, ACase.Height);
    Canvas.SetPenColor(Black);
    Canvas.SetBrushColor(Black);
    TOutcome Result;
    const std::vector<TVector> Points = testing::VisitedPoints(ASet);
    try {
        for (const TVector& P : Points) {
            const TPoint At = ExactTransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0);
            DrawDot(Canvas, At);
        }
        for (const TVector& P : Points) {
            const TPoint At = ExactTransformedPosition(
                P.X(), P.Y(), ACase.DX, ACase.DY, ACase.Width / 2, ACase.Height / 2, ACase.Angle);
            DrawDot(Canvas, At);
        }
    } catch (const TError& AError) {
        Result.Error = Describe(AError);
    }
    for (int Y = 0; Y < ACase.Height; ++Y)
        for (int X = 0; X < ACase.Width; ++X)
            Result.Pixels.push_back(Canvas.Pixel(X, Y));
    return Result;
}

// The distance of the extended value to the nearest half-integer.
long double DistanceToHalf(long double AValue)
{
    return std::fabs(AValue - std::floor(AValue) - 0.5L);
}

// Points whose position in the transformed layer (and, for some, in the original one) lies
// within 10^-12 of a half, spread over the area: the target turned back in extended precision.
std::vector<TVector> NearHalves(const TLayerCase& ACase, int ACount)
{
    const TSinCos SC = ComputeSinCosOfDegrees(ACase.Angle);
    const long double CX = ACase.Width / 2;
    const long double CY = ACase.Height / 2;
    std::vector<TVector> Result;
    TRandomSource Source(7);
    for (int I = 0; I < ACount; ++I) {
        const long double U = std::floor(Source.Next() * ACase.Width) + 0.5L
            + (I % 3 - 1) * 1e-13L; // below, on and above the half
        const long double V = std::floor(Source.Next() * ACase.Height) + 0.5L;
        const long double RU = U - CX - ACase.DX;
        const long double RV = V - CY - ACase.DY;
        // The inverse turn: (c, s; -s, c) applied to the turned offset.
        const double X = static_cast<double>(CX + RU * SC.C + RV * SC.S);
        const double Y = static_cast<double>(CY - RU * SC.S + RV * SC.C);
        Result.emplace_back(X, Y);
        // The original layer's halves: exact halves, and the doubles right beside them.
        const double H = std::floor(Source.Next() * ACase.Width) + 0.5;
        Result.emplace_back(I % 2 ? H : std::nextafter(H, I % 4 ? 0.0 : 1e9), Y);
    }
    return Result;
}

class LayerPaintTest : public ::testing::TestWithParam<TLayerCase> { };

TEST_P(LayerPaintTest, WindowPixelsEqualTheExactWay)
{
    const TLayerCase& Case = GetParam();
    for (const int Count : { 0, 1, 3000 }) {
        TPointSet Set;
        TRandomSource Source(Count);
        for (int I = 0; I < Count; ++I) {
            // Some beyond every edge.
            const double X = Source.Next() * (Case.Width + 40) - 20;
            Set.Add(TVector(X, Source.Next() * (Case.Height + 40) - 20));
        }
        int NearCount = 0;
        if (Count != 0) {
            const TSinCos SC = ComputeSinCosOfDegrees(Case.Angle);
            for (const TVector& P : NearHalves(Case, 400)) {
                Set.Add(P);
                // The fixture puts them where it says it does.
                const long double DX = static_cast<long double>(P.X()) - Case.Width / 2;
                const long double DY = static_cast<long double>(P.Y()) - Case.Height / 2;
                const long double PX = (DX * SC.C - DY * SC.S) + Case.Width / 2 + Case.DX;
                NearCount += DistanceToHalf(PX) < 1e-12L;
            }
            EXPECT_GT(NearCount, 100);
        }
        const TOutcome Window = PaintAsTheWindow(Set, Case);
        const TOutcome Exact = PaintExactly(Set, Case);
        EXPECT_EQ(Window.Error, Exact.Error) << Count << " points";
        EXPECT_TRUE(Window.Error.empty());
        ASSERT_EQ(Window.Pixels.size(), Exact.Pixels.size());
        int Differences = 0;
        for (std::size_t I = 0; I < Window.Pixels.size(); ++I)
            Differences += Window.Pixels[I] != Exact.Pixels[I];
        EXPECT_EQ(Differences, 0) << Count << " points";
    }
}

// A coordinate that leaves 32 bits ends the paint at that point, in the layer where it happens:
// the same error, with the points before it drawn and none after.
TEST_P(LayerPaintTest, ACoordinateBeyond32BitsEndsThePaintThere)
{
    const TLayerCase& Case = GetParam();
    // Rounded beyond 32 bits, and (2147483647.25) just inside, where the dot's edge overflows.
    for (const double Far : { 3e9, -3e9, 2147483648.5, 1e300, 2147483647.25 }) {
        // Beyond in the original layer; and a point inside 32 bits there that the shift or the
        // turn may carry out of them in the transformed layer.
        for (const bool InOriginal : { true, false }) {
            TPointSet Set;
            TRandomSource Source(3);
            for (int I = 0; I < 500; ++I) {
                const double X = Source.Next() * Case.Width;
                Set.Add(TVector(X, Source.Next() * Case.Height));
            }
            if (InOriginal)
                Set.Add(TVector(Case.Width / 2.0 + 0.25, Far));
            else
                Set.Add(TVector(Case.Width / 2.0 + 0.25, 2147483547.0));
            const TOutcome Window = PaintAsTheWindow(Set, Case);
            const TOutcome Exact = PaintExactly(Set, Case);
            EXPECT_EQ(Window.Error, Exact.Error) << Far << (InOriginal ? " original" : "");
            if (InOriginal) {
                EXPECT_NE(Window.Error.find(
                              std::fabs(Far) < 0x1p31 ? "Integer overflow" : "Range check error"),
                    std::string::npos)
                    << Window.Error;
            }
            EXPECT_TRUE(Window.Pixels == Exact.Pixels) << Far << (InOriginal ? " original" : "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerPaintTest,
    ::testing::Values(TLayerCase { "Form", 500, 500, 7, 13, -9 },
        TLayerCase { "FormBackAndUp", 500, 500, -45, -300, 300 },
        TLayerCase { "FormForwardAndDown", 500, 500, 45, 300, -300 },
        TLayerCase { "OddUnturned", 301, 207, 0, 0, 0 },
        TLayerCase { "OddTurned", 301, 207, 45, -300, -300 },
        TLayerCase { "OddBack", 301, 207, -45, 300, 300 },
        TLayerCase { "Small", 64, 48, -30, 5, 2 }, TLayerCase { "OnePixel", 1, 1, 45, 0, 0 },
        TLayerCase { "Thin", 2, 300, -45, 0, 300 }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
} // namespace quorlane
