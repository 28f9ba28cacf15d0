#include "platform/Format.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorlane {
namespace {

struct TFormatCase {
    double Value;
    const char* Expected;
};

void PrintTo(const TFormatCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Expected;
}

class FormatFixed2Test : public ::testing::TestWithParam<TFormatCase> { };

TEST_P(FormatFixed2Test, Value)
{
    EXPECT_EQ(FormatFixed2(GetParam().Value, "."), GetParam().Expected);
}

const TFormatCase Cases[] = { { 0.0, "0.00" }, { 1.0, "1.00" },
    // Halves round up, where ties-to-even would give 1.62 and 1.12.
    { 1.625, "1.63" }, { 1.125, "1.13" }, { 10.0 / 7, "1.43" }, { 32767.5, "32767.50" },
    { 0.005, "0.01" }, { 0.0049, "0.00" },
    // 2.675 is stored as 2.67499999999999982236...: its 18 digits keep it below the half.
    { 2.675, "2.67" },
    // 1.0049999999999999 is 1.00499999999999989...; at 18 digits still below the half.
    { 1.0049999999999999, "1.00" },
    // 0.01499999999999999944... expands to 0.0149999999999999994 and stays below.
    { 0.015, "0.01" }, { 9.995, "9.99" }, { 9.996, "10.00" }, { 99.999, "100.00" },
    { 2147483647.0, "2147483647.00" }, { 1e20, "100000000000000000000.00" },
    // Only 18 digits survive: the rest of 2^70 reads as zeros.
    { 1180591620717411303424.0, "1180591620717411300000.00" }, { 5e-324, "0.00" },
    { -1.625, "-1.63" }, { -0.001, "0.00" }, { -0.0, "0.00" },
    { std::numeric_limits<double>::quiet_NaN(), "NAN" },
    { std::numeric_limits<double>::infinity(), "INF" },
    { -std::numeric_limits<double>::infinity(), "-INF" } };

INSTANTIATE_TEST_SUITE_P(Table, FormatFixed2Test, ::testing::ValuesIn(Cases));

TEST(FormatFixed2, RoundsTheEighteenthDigitFirst)
{
    // 1000.005 is stored as 1000.00499999999999545...: its 18 digits read 1000.00500000000000,
    // which then rounds up, where a correctly rounded conversion would give 1000.00.
    EXPECT_EQ(FormatFixed2(1000.005, "."), "1000.01");
    EXPECT_EQ(FormatFixed2(1000.255, "."), "1000.26");
    // Just below 0.005 the 18 digits read 0.00499999999999999924, clear of the carry.
    EXPECT_EQ(FormatFixed2(std::nextafter(0.005, 0.0), "."), "0.00");
    EXPECT_EQ(FormatFixed2(std::nextafter(1.125, 0.0), "."), "1.12");
}

TEST(FormatFixed2, UsesTheGivenDecimalSeparator)
{
    EXPECT_EQ(FormatFixed2(1.0, ","), "1,00");
    EXPECT_EQ(FormatFixed2(1.625, "\xD9\xAB"),
        "1\xD9\xAB"
        "63");
}

// The application object sets the C library's locale from the environment, so on a German desktop
// the whole process runs in a comma locale; the texts must not change with it.
TEST(FormatFixed2, GivesTheSameTextsUnderACommaLocale)
{
    const testing::TCommaLocale Comma;
    ASSERT_TRUE(Comma.Available()) << testing::CommaLocaleName
                                   << " is neither on the system nor in the build's locale folder "
                                      "(target quorlane_test_locales)";
    for (const TFormatCase& Case : Cases)
        EXPECT_EQ(FormatFixed2(Case.Value, "."), Case.Expected);
    EXPECT_EQ(FormatFixed2(1000.005, ","), "1000,01");
}

} // namespace
} // namespace quorlane
