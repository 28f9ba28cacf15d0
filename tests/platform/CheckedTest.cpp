/*
 * Exercises 32-bit addition and subtraction that raise an error instead of wrapping, and the
 * rounding of a long double to a 32-bit integer. Values on both sides of each limit show that
 * results at the limit pass and the next one raises.
 */
#include "platform/Checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorlane {
namespace {

constexpr std::int32_t Max = INT32_MAX;
constexpr std::int32_t Min = INT32_MIN;

TEST(CheckedArithmetic, AddsAndSubtractsWithinRange)
{
    EXPECT_EQ(CheckedAdd(Max - 1, 1), Max);
    EXPECT_EQ(CheckedAdd(Min, Max), -1);
    EXPECT_EQ(CheckedSub(Min + 1, 1), Min);
    // -1 - 2147483647 is exactly -2147483648, the lowest value that still fits.
    EXPECT_EQ(CheckedSub(-1, Max), Min);
}

TEST(CheckedArithmetic, RaisesIntegerOverflowAtTheEdges)
{
    EXPECT_THROW((void)CheckedAdd(Max, 1), TIntOverflowError);
    EXPECT_THROW((void)CheckedAdd(Min, -1), TIntOverflowError);
    EXPECT_THROW((void)CheckedSub(Min, 1), TIntOverflowError);
    // Negating the minimum has no 32-bit result.
    EXPECT_THROW((void)CheckedSub(0, Min), TIntOverflowError);
    EXPECT_THROW((void)CheckedSub(Max, -1), TIntOverflowError);
    try {
        (void)CheckedAdd(Max, Max);
        // Reached only if nothing was thrown. FAIL returns from the test and throws nothing, so
        // the handler below cannot swallow it.
        FAIL() << "no overflow raised";
    } catch (const TIntOverflowError& E) {
        EXPECT_STREQ(E.what(), "Integer overflow");
    }
}

struct TRoundCase {
    long double Value;
    std::int32_t Expected;
};

void PrintTo(const TRoundCase& ACase, std::ostream* AOut)
{
    *AOut << static_cast<double>(ACase.Value) << " -> " << ACase.Expected;
}

class RoundToInt32Test : public ::testing::TestWithParam<TRoundCase> { };

TEST_P(RoundToInt32Test, RoundsToNearestWithTiesToEven)
{
    EXPECT_EQ(RoundToInt32(GetParam().Value), GetParam().Expected);
}

// The range applies to the rounded result, not to the input: -2147483648.5 lies below the minimum,
// but its tie goes to the even -2147483648 and is accepted.
INSTANTIATE_TEST_SUITE_P(Table, RoundToInt32Test,
    ::testing::Values(TRoundCase { 2.5L, 2 }, TRoundCase { 3.5L, 4 }, TRoundCase { -2.5L, -2 },
        TRoundCase { -3.5L, -4 }, TRoundCase { 0.5L, 0 }, TRoundCase { -0.5L, 0 },
        TRoundCase { 10.5L, 10 }, TRoundCase { 11.5L, 12 }, TRoundCase { 2.4999999999L, 2 },
        TRoundCase { 2.5000000001L, 3 },
        // Just below a half: the 64-bit significand keeps it apart from the half itself.
        TRoundCase { 0.5L - 0x1p-60L, 0 }, TRoundCase { 2147483647.4L, Max },
        TRoundCase { -2147483648.5L, Min }, TRoundCase { 2147483646.5L, 2147483646 }));

TEST(RoundToInt32, RaisesRangeCheckErrorWhenTheResultDoesNotFit)
{
    // The first two values round to 2147483648 and -2147483649, each one step outside the range.
    for (const long double Value : { 2147483647.5L, -2147483648.6L, 1e12L, -1e19L, 1e300L,
             std::numeric_limits<long double>::infinity(),
             std::numeric_limits<long double>::quiet_NaN() }) {
        try {
            (void)RoundToInt32(Value);
            // Unlike FAIL, this records the failure and lets the loop go on to the remaining
            // values.
            ADD_FAILURE() << "no error for " << static_cast<double>(Value);
        } catch (const TRangeError& E) {
            EXPECT_STREQ(E.what(), "Range check error");
        }
    }
}

} // namespace
} // namespace quorlane
