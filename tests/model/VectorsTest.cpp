/*
 * Checks how vectors are ordered, how a transformed point is rounded to whole pixels, and the dot
 * drawn there. Named tables feed the parameterised tests; single tests cover pen width, precision
 * and range errors. Drawing is judged on a bitmap canvas by its pixels, its pen position and its
 * count of ellipse calls. Draw has to round the position first, then move the pen, then work out
 * the box, so after an error the pen shows how far the call came.
 */
#include "model/Vectors.h"

#include "model/TransformedPosition.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/BitmapCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorlane {
namespace {

using testing::TBitmapCanvas;

struct TCompareCase {
    const char* Name;
    TVector A;
    TVector B;
    std::int32_t Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case by its name instead
// of as raw bytes.
void PrintTo(const TCompareCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class CompareTest : public ::testing::TestWithParam<TCompareCase> { };

TEST_P(CompareTest, OrdersByXThenY)
{
    const auto& Case = GetParam();
    EXPECT_EQ(TVector::Compare(Case.A, Case.B), Case.Expected);
    EXPECT_EQ(TVector::Compare(Case.B, Case.A), -Case.Expected);
}

// NoTolerance sets 1 against the next double above it, 2^-52 away, and still expects -1, so an
// epsilon in the comparison would fail here.
INSTANTIATE_TEST_SUITE_P(Table, CompareTest,
    ::testing::Values(TCompareCase { "Same", { 1.5, 2.5 }, { 1.5, 2.5 }, 0 },
        TCompareCase { "EqualXByY", { 5, 1 }, { 5, 2 }, -1 },
        TCompareCase { "XDecidesBeforeY", { 4, 100 }, { 5, 0 }, -1 },
        TCompareCase { "NoTolerance", { 1.0, 0 }, { std::nextafter(1.0, 2.0), 0 }, -1 },
        TCompareCase { "NegativeAndZeroY", { 0, -0.5 }, { 0, 0 }, -1 },
        TCompareCase { "SignedZerosAreEqual", { -0.0, 0.0 }, { 0.0, -0.0 }, 0 }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

struct TDrawCase {
    const char* Name;
    TVector Point;
    std::int32_t DX, DY, CX, CY, Angle;
    TPoint Expected;
};

void PrintTo(const TDrawCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class DrawTest : public ::testing::TestWithParam<TDrawCase> { };

TEST_P(DrawTest, MovesThePenAndDrawsTheTwoByTwoDot)
{
    const auto& Case = GetParam();
    EXPECT_EQ(TransformedPosition(
                  Case.Point.X(), Case.Point.Y(), Case.DX, Case.DY, Case.CX, Case.CY, Case.Angle),
        Case.Expected);
    TBitmapCanvas Canvas(700, 700);
    Canvas.SetBrushColor(Black);
    Case.Point.Draw(Canvas, Case.DX, Case.DY, Case.CX, Case.CY, Case.Angle);
    EXPECT_EQ(Canvas.PenPos(), Case.Expected);
    const auto [X, Y] = Case.Expected;
    // The strings follow the order of Marked, row by row: for (10, 12) they are (9, 11), (10, 11),
    // (9, 12), (10, 12).
    const std::vector<std::string> Block { "(" + std::to_string(X - 1) + ", "
            + std::to_string(Y - 1) + ")",
        "(" + std::to_string(X) + ", " + std::to_string(Y - 1) + ")",
        "(" + std::to_string(X - 1) + ", " + std::to_string(Y) + ")",
        "(" + std::to_string(X) + ", " + std::to_string(Y) + ")" };
    // A block partly off the canvas cannot show all four pixels. ShiftOnly ends at (550, -50), so
    // there only the pen and the call count are checked.
    if (X >= 1 && Y >= 1 && X < 700 && Y < 700) {
        EXPECT_EQ(Canvas.Marked(), Block);
    }
    EXPECT_EQ(Canvas.EllipseCalls, 1);
}

// The offset from (CX, CY) is turned by Angle degrees, then the centre and the shift (DX, DY) are
// added. FortyFive: offset (100, 0) becomes about (70.71, 70.71), and 250 + 70.71 = 320.71 rounds
// to 321.
INSTANTIATE_TEST_SUITE_P(Table, DrawTest,
    ::testing::Values(TDrawCase { "RoundsTiesToEven", { 10.5, 11.5 }, 0, 0, 0, 0, 0, { 10, 12 } },
        TDrawCase { "Quarter", { 300, 250 }, 0, 0, 250, 250, 90, { 250, 300 } },
        TDrawCase { "QuarterBack", { 300, 250 }, 0, 0, 250, 250, -90, { 250, 200 } },
        TDrawCase { "CentreStaysPut", { 250, 250 }, 7, -3, 250, 250, 37, { 257, 247 } },
        TDrawCase { "ShiftOnly", { 250, 250 }, 300, -300, 250, 250, 0, { 550, -50 } },
        TDrawCase { "FortyFive", { 350, 250 }, 0, 0, 250, 250, 45, { 321, 321 } },
        TDrawCase { "SmallAngle", { 400.25, 100.75 }, 10, 20, 250, 250, 5, { 423, 134 } }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(Draw, ThePenWidthIsTheRadius)
{
    TBitmapCanvas Canvas(20, 20);
    Canvas.SetPenWidth(3);
    // The box runs from 10 - 3 = 7 to 10 + 3 = 13 with the far edge left out, so columns 7 to 12
    // are painted.
    TVector(10, 10).Draw(Canvas, 0, 0, 0, 0, 0);
    EXPECT_EQ(Canvas.Pixel(7, 10), Black);
    EXPECT_EQ(Canvas.Pixel(12, 10), Black);
    EXPECT_EQ(Canvas.Pixel(13, 10), White);
    EXPECT_EQ(Canvas.Pixel(6, 10), White);
}

TEST(Draw, CarriesTheSumsWithSixtyFourBitSignificand)
{
    // In plain doubles (0.5 - 2^-54) + 1 becomes 1.5 and rounds to 2, and (1.5 + 2^-52) + 1
    // becomes 2.5 and rounds to 2; carried exactly they round to 1 and 3.
    const TVector P(0.5 - 0x1p-54, 1.5 + 0x1p-52);
    EXPECT_EQ(TransformedPosition(P.X(), P.Y(), 1, 1, 0, 0, 0), (TPoint { 1, 3 }));
    volatile double Plain = P.X(); // keep the compiler from folding this into extended precision
    // Proves that the point tells the two precisions apart: doubles just above 1 lie 2^-52 apart,
    // so the missing 2^-54 is lost and the tie goes to 2.
    EXPECT_EQ(std::nearbyint(Plain + 1.0), 2.0);
}

// The position Draw uses is computed in doubles where that cannot change it; it must agree with the
// 64-bit-significand computation everywhere, above all next to half-integers.
TEST(TransformedPosition, AgreesBitForBitWithTheExtendedComputation)
{
    TRandomSource Source(7);
    const std::int32_t Angles[] = { 0, 1, -1, 5, 7, -13, 30, 45, -45, 90 };
    const std::int32_t Shifts[] = { 0, 13, -9, 300, -300 };
    int Compared = 0;
    for (int I = 0; I < 20000; ++I) {
        const std::int32_t Angle = Angles[I % std::size(Angles)];
        const std::int32_t DX = Shifts[I % std::size(Shifts)];
        const std::int32_t DY = Shifts[(I / 5) % std::size(Shifts)];
        const std::int32_t CX = 250 + static_cast<std::int32_t>(Source.Next() * 200) - 100;
        const std::int32_t CY = 250;
        // Random points, and points whose transformed coordinate lies within 10^-12 of a
        // half-integer: found by moving a random point so that its image lands there.
        TVector P(Source.Next() * 500, Source.Next() * 500);
        // The solution below divides by the cosine, which all but vanishes at 90 degrees, so that
        // angle keeps its random point.
        if (I % 2 == 1 && std::abs(Angle) < 60) {
            const long double Target
                = std::floor(Source.Next() * 600) + 0.5L + (Source.Next() - 0.5) * 2e-12;
            const TSinCos SC = ComputeSinCosOfDegrees(Angle);
            // Solve for X so that the x image is Target (y held), in extended precision.
            const long double DYl = static_cast<long double>(P.Y()) - CY;
            // Inverts Target = (X - CX) * C - (Y - CY) * S + CX + DX.
            const long double X = (Target - CX - DX + DYl * SC.S) / SC.C + CX;
            // Narrowing to double shifts the image a little, but between 256 and 512 doubles lie
            // about 5.7e-14 apart, well inside the 10^-12 band.
            P = TVector(static_cast<double>(X), P.Y());
        }
        ASSERT_EQ(TransformedPosition(P.X(), P.Y(), DX, DY, CX, CY, Angle),
            ExactTransformedPosition(P.X(), P.Y(), DX, DY, CX, CY, Angle))
            << "point (" << P.X() << ", " << P.Y() << ") angle " << Angle;
        ++Compared;
    }
    // Exact half-integers, the ties that round to even.
    for (const double X : { 0.5, 1.5, 2.5, 249.5, 250.5, -0.5, -1.5 }) {
        const TVector P(X, X);
        EXPECT_EQ(TransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0),
            ExactTransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0));
        // Compares with the library's own rounding too, since an error shared by both computations
        // would pass the check above.
        EXPECT_EQ(TransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0).X,
            static_cast<std::int32_t>(std::nearbyint(X)));
    }
    EXPECT_EQ(Compared, 20000);
}

TEST(Draw, ACoordinateBeyondThirtyTwoBitsIsARangeErrorAndDrawsNothing)
{
    TBitmapCanvas Canvas(4, 4);
    Canvas.MoveTo(1, 1);
    // 2147483647.5 is a tie that goes to the even 2147483648, one past the largest 32-bit value.
    // NaN and infinity have no integer result at all.
    for (const TVector& P : { TVector(3e9, 0), TVector(0, -3e9), TVector(2147483647.5, 0),
             TVector(NAN, 0), TVector(0, INFINITY) }) {
        EXPECT_THROW(P.Draw(Canvas, 0, 0, 0, 0, 0), TRangeError);
    }
    EXPECT_EQ(Canvas.EllipseCalls, 0);
    EXPECT_EQ(Canvas.PenPos(), (TPoint { 1, 1 }));
}

TEST(Draw, ADotThatCrossesThe32BitEdgeIsAnIntegerOverflow)
{
    TBitmapCanvas Canvas(4, 4);
    // The position itself fits, but the right edge would be 2147483647 + 1; in the next case the
    // top edge would be -2147483648 - 1.
    EXPECT_THROW(TVector(2147483647, 0).Draw(Canvas, 0, 0, 0, 0, 0), TIntOverflowError);
    EXPECT_THROW(TVector(0, -2147483648.0).Draw(Canvas, 0, 0, 0, 0, 0), TIntOverflowError);
    EXPECT_EQ(Canvas.EllipseCalls, 0);
    // The pen has moved: the position was valid, only the box was not.
    EXPECT_EQ(Canvas.PenPos(), (TPoint { 0, INT32_MIN }));
    // A large shift can push the rounded position itself out of range.
    EXPECT_THROW(TVector(1, 0).Draw(Canvas, INT32_MAX, 0, 0, 0, 0), TRangeError);
    // The sum -1 + INT32_MIN is carried in floating point, so it does not wrap; the rounding step
    // then finds -2147483649 out of range.
    EXPECT_THROW(TVector(0, -1).Draw(Canvas, 0, INT32_MIN, 0, 0, 0), TRangeError);
}

} // namespace
} // namespace quorlane
