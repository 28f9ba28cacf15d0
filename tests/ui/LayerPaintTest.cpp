// The two layers as the paint handlers draw them (the layers' paints of PointSet, on the canvas of
// a paint) against the exact way: every point at its position in extended precision, drawn as the
// plain ellipse of the canvas, in ascending order, and the first error ending it.

#include "ui/LayerPaint.h"

#include "model/TransformedPosition.h"
#include "platform/Checked.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/BitmapCanvas.h"
#include "tests/support/VisitedPoints.h"
#include "ui/Commands.h"
#include "ui/Main.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// What a paint of both layers left, the error that ended it (its type and message), and where
// each layer left the pen.
struct TOutcome {
    std::vector<TColor> Pixels;
    std::string Error;
    TPoint OriginalPen;
    TPoint TransformedPen;
};

std::string Describe(const TError& AError)
{
    return std::string(typeid(AError).name()) + ": " + AError.what();
}

// ASet is PointSet while this lives.
class TShownSet {
public:
    explicit TShownSet(std::unique_ptr<TPointSet>& ASet)
        : FSet(ASet)
    {
        std::swap(PointSet, FSet);
    }
    ~TShownSet() { std::swap(PointSet, FSet); }
    TShownSet(const TShownSet&) = delete;
    TShownSet& operator=(const TShownSet&) = delete;

private:
    std::unique_ptr<TPointSet>& FSet;
};

// The window's way: both layers on one image, as the drawing area paints them.
TOutcome PaintAsTheWindow(std::unique_ptr<TPointSet>& ASet, const TLayerCase& ACase)
{
    QImage Image(ACase.Width, ACase.Height, QImage::Format_RGB32);
    Image.fill(Qt::white);
    TOutcome Result;
    {
        const TShownSet Shown(ASet);
        QPainter Painter(&Image);
        TQtCanvas Canvas;
        Canvas.Begin(Painter, ACase.Width, ACase.Height);
        try {
            PaintOriginalLayer(Canvas);
            PaintTransformedLayer(
                Canvas, ACase.DX, ACase.DY, ACase.Width, ACase.Height, ACase.Angle);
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

// The exact way, on a plain grid, of the layers shown.
TOutcome PaintExactly(
    const TPointSet& ASet, const TLayerCase& ACase, bool AOriginal = true, bool ATransformed = true)
{
    testing::TBitmapCanvas Canvas(ACase.Width, ACase.Height);
    Canvas.SetPenColor(Black);
    Canvas.SetBrushColor(Black);
    TOutcome Result;
    const std::vector<TVector> Points = testing::VisitedPoints(ASet);
    try {
        for (const TVector& P : Points) {
            if (!AOriginal)
                break;
            const TPoint At = ExactTransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0);
            Result.OriginalPen = At;
            DrawDot(Canvas, At);
        }
        for (const TVector& P : Points) {
            if (!ATransformed)
                break;
            const TPoint At = ExactTransformedPosition(
                P.X(), P.Y(), ACase.DX, ACase.DY, ACase.Width / 2, ACase.Height / 2, ACase.Angle);
            Result.TransformedPen = At;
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
        auto Set = std::make_unique<TPointSet>();
        TRandomSource Source(Count);
        for (int I = 0; I < Count; ++I) {
            // Some beyond every edge.
            const double X = Source.Next() * (Case.Width + 40) - 20;
            Set->Add(TVector(X, Source.Next() * (Case.Height + 40) - 20));
        }
        int NearCount = 0;
        if (Count != 0) {
            const TSinCos SC = ComputeSinCosOfDegrees(Case.Angle);
            for (const TVector& P : NearHalves(Case, 400)) {
                Set->Add(P);
                // The fixture puts them where it says it does.
                const long double DX = static_cast<long double>(P.X()) - Case.Width / 2;
                const long double DY = static_cast<long double>(P.Y()) - Case.Height / 2;
                const long double PX = (DX * SC.C - DY * SC.S) + Case.Width / 2 + Case.DX;
                NearCount += DistanceToHalf(PX) < 1e-12L;
            }
            EXPECT_GT(NearCount, 100);
        }
        const TOutcome Window = PaintAsTheWindow(Set, Case);
        const TOutcome Exact = PaintExactly(*Set, Case);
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
            auto Set = std::make_unique<TPointSet>();
            TRandomSource Source(3);
            for (int I = 0; I < 500; ++I) {
                const double X = Source.Next() * Case.Width;
                Set->Add(TVector(X, Source.Next() * Case.Height));
            }
            if (InOriginal)
                Set->Add(TVector(Case.Width / 2.0 + 0.25, Far));
            else
                Set->Add(TVector(Case.Width / 2.0 + 0.25, 2147483547.0));
            const TOutcome Window = PaintAsTheWindow(Set, Case);
            const TOutcome Exact = PaintExactly(*Set, Case);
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

// The drawing area as the window repaints it, into one image that it keeps, as a window's backing
// store, at a whole scale: each layer's paint box with its own canvas, the original layer's picture
// kept from paint to paint, the transformed layer's paint writing both where both show, and white
// beneath where the original layer is hidden.
class TRepaints {
public:
    TRepaints(int AWidth, int AHeight, int AScale) { Resize(AWidth, AHeight, AScale); }

    // A new image (a resize), every pixel in a colour no paint gives.
    void Resize(int AWidth, int AHeight, int AScale)
    {
        FWidth = AWidth;
        FHeight = AHeight;
        FScale = AScale;
        FImage = QImage(AWidth * AScale, AHeight * AScale, QImage::Format_RGB32);
        FImage.setDevicePixelRatio(AScale);
        Scribble();
    }
    void Scribble() { FImage.fill(qRgb(255, 0, 255)); }

    // A repaint of AClip (device pixels; all of the area when empty); the error that ended it.
    std::string Paint(const TLayerCase& ACase, bool AOriginal, bool ATransformed, QRect AClip = {})
    {
        if (!AOriginal)
            FOriginal.Forget();
        if (!AClip.isEmpty())
            FImage.paintEngine()->setSystemClip(QRegion(AClip));
        std::string Error;
        {
            QPainter Painter(&FImage);
            FOriginalCanvas.Begin(Painter, FWidth, FHeight);
            FTransformedCanvas.Begin(Painter, FWidth, FHeight);
            try {
                if (AOriginal)
                    PaintOriginalLayer(FOriginalCanvas, FOriginal, !ATransformed);
                else
                    Painter.fillRect(0, 0, FWidth, FHeight, Qt::white);
                if (ATransformed)
                    PaintTransformedLayer(FTransformedCanvas, FTransformed,
                        AOriginal ? &FOriginal : nullptr, ACase.DX, ACase.DY, FWidth, FHeight,
                        ACase.Angle);
            } catch (const TError& AError) {
                Error = Describe(AError);
            }
            FOriginalCanvas.End();
            FTransformedCanvas.End();
        }
        FImage.paintEngine()->setSystemClip(QRegion());
        return Error;
    }

    [[nodiscard]] const QImage& Image() const noexcept { return FImage; }
    [[nodiscard]] TPoint OriginalPen() const noexcept { return FOriginalCanvas.PenPos(); }
    [[nodiscard]] TPoint TransformedPen() const noexcept { return FTransformedCanvas.PenPos(); }

private:
    int FWidth = 0;
    int FHeight = 0;
    int FScale = 1;
    QImage FImage;
    TLayerPicture FOriginal;
    TLayerPicture FTransformed;
    TQtCanvas FOriginalCanvas;
    TQtCanvas FTransformedCanvas;
};

// How many device pixels of AImage differ from AExact scaled up, inside AClip (all when empty);
// outside it they must be AOutside.
int Differences(const QImage& AImage, const TOutcome& AExact, int AWidth, int AScale,
    QRect AClip = {}, QRgb AOutside = 0)
{
    int Result = 0;
    for (int Y = 0; Y < AImage.height(); ++Y)
        for (int X = 0; X < AImage.width(); ++X) {
            const QRgb Shown = AImage.pixel(X, Y);
            if (!AClip.isEmpty() && !AClip.contains(X, Y)) {
                Result += Shown != AOutside;
                continue;
            }
            const TColor Expected
                = AExact.Pixels[static_cast<std::size_t>((Y / AScale) * AWidth + X / AScale)];
            Result += (Shown & 0xFFFFFF) != Expected || qAlpha(Shown) != 255;
        }
    return Result;
}

class RetainedPictureTest : public ::testing::TestWithParam<int> { };

// The pictures kept between repaints never show what has changed: after every kind of change,
// each repaint gives the exact way's pixels, its error and its pens.
TEST_P(RetainedPictureTest, EveryRepaintShowsTheExactWay)
{
    const int Scale = GetParam();
    TLayerCase Case { "Window", 301, 207, 7, 13, -9 };
    auto Set = std::make_unique<TPointSet>();
    TRandomSource Source(11);
    const auto AddPoints = [&](TPointSet& ASet, int ACount) {
        for (int I = 0; I < ACount; ++I) {
            const double X = Source.Next() * (Case.Width + 40) - 20; // some beyond every edge
            ASet.Add(TVector(X, Source.Next() * (Case.Height + 40) - 20));
        }
    };
    AddPoints(*Set, 3000);
    const TShownSet Shown(Set);
    TRepaints Window(Case.Width, Case.Height, Scale);

    struct TStep {
        const char* Name;
        std::function<void()> Change;
        bool Original = true;
        bool Transformed = true;
        QRect Clip = {};
    };
    const QRect Part(37 * Scale, 23 * Scale, 101 * Scale + 1, 77 * Scale - 1);
    const std::vector<TStep> Steps {
        { "the first repaint", [] {} },
        { "the same again", [] {} },
        { "the angle and a shift moved", [&] { Case.Angle = -30, Case.DX = 5; } },
        { "a part repainted", [&] { Window.Scribble(); }, true, true, Part },
        { "the original layer hidden", [] {}, false, true },
        { "the original layer shown again", [] {} },
        { "the transformed layer hidden", [] {}, true, false },
        { "a part of the original layer alone", [&] { Window.Scribble(); }, true, false, Part },
        { "the transformed layer shown again", [] {} },
        { "points added", [&] { AddPoints(*PointSet, 200); } },
        { "cleared and refilled to the same count",
            [&] {
                const std::int32_t Count = PointSet->Count();
                ClearPoints();
                while (PointSet->Count() < Count)
                    AddPoints(*PointSet, 1);
            } },
        { "a new set", [&] { SeedPointSet(Case.Width, Case.Height); } },
        { "more points", [&] { AddPoints(*PointSet, 3000); } },
        { "resized",
            [&] {
                Case.Width = 250, Case.Height = 180;
                Window.Resize(Case.Width, Case.Height, Scale);
            } },
        { "and back",
            [&] {
                Case.Width = 301, Case.Height = 207;
                Window.Resize(Case.Width, Case.Height, Scale);
            } },
        { "a point beyond 32 bits", [&] { PointSet->Add(TVector(Case.Width / 2.0 + 0.25, 3e9)); } },
        { "and again", [&] { Window.Scribble(); } },
    };
    for (const TStep& Step : Steps) {
        Step.Change();
        const std::string Error = Window.Paint(Case, Step.Original, Step.Transformed, Step.Clip);
        const TOutcome Exact = PaintExactly(*PointSet, Case, Step.Original, Step.Transformed);
        EXPECT_EQ(Error, Exact.Error) << Step.Name;
        EXPECT_EQ(
            Differences(Window.Image(), Exact, Case.Width, Scale, Step.Clip, qRgb(255, 0, 255)), 0)
            << Step.Name;
        if (Exact.Error.empty() && Step.Original) {
            EXPECT_EQ(Window.OriginalPen(), Exact.OriginalPen) << Step.Name;
        }
        if (Exact.Error.empty() && Step.Transformed) {
            EXPECT_EQ(Window.TransformedPen(), Exact.TransformedPen) << Step.Name;
        }
    }
    EXPECT_NE(PointSet->Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, RetainedPictureTest, ::testing::Values(1, 2),
    [](const auto& AInfo) { return "Scale" + std::to_string(AInfo.param); });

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
