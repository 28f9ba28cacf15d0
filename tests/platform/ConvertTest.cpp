/*
 * Fixes the grammar of StrToInt and the output of IntToStr. One table lists accepted texts with
 * their values, another lists refused texts, each of which must raise TConvertError quoting the
 * input. The last tests repeat conversions under a comma locale and check a text with an embedded
 * NUL.
 */
#include "platform/Convert.h"

#include "platform/Errors.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

struct TAccepted {
    const char* Text;
    std::int32_t Value;
};

void PrintTo(const TAccepted& ACase, std::ostream* AOut)
{
    *AOut << '"' << ACase.Text << '"';
}

class StrToIntAccepts : public ::testing::TestWithParam<TAccepted> { };

TEST_P(StrToIntAccepts, Text)
{
    EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value);
}

// Leading spaces, a sign before decimal digits and leading zeros are allowed. Hexadecimal digits
// after $, x or 0x fill the 32 bits as a pattern, so $80000000 is INT32_MIN and $FFFFFFFF is -1.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntAccepts,
    ::testing::Values(TAccepted { "0", 0 }, TAccepted { "100", 100 }, TAccepted { "   25", 25 },
        TAccepted { "+25", 25 }, TAccepted { "-25", -25 }, TAccepted { "-0", 0 },
        TAccepted { "0025", 25 }, TAccepted { "2147483647", INT32_MAX },
        TAccepted { "-2147483648", INT32_MIN }, TAccepted { "00000000002147483647", INT32_MAX },
        TAccepted { "$19", 25 }, TAccepted { "x19", 25 }, TAccepted { "X19", 25 },
        TAccepted { "0x19", 25 }, TAccepted { "0X19", 25 }, TAccepted { "  $ff", 255 },
        TAccepted { "$FfFf", 65535 }, TAccepted { "$7FFFFFFF", INT32_MAX },
        TAccepted { "$80000000", INT32_MIN }, TAccepted { "$FFFFFFFF", -1 },
        TAccepted { "0x000000000001", 1 }, TAccepted { "$0", 0 }));

class StrToIntRefuses : public ::testing::TestWithParam<const char*> { };

TEST_P(StrToIntRefuses, TextWithItsOwnMessage)
{
    const std::string Text = GetParam();
    try {
        (void)StrToInt(Text);
        FAIL() << "accepted '" << Text << "'";
    } catch (const TConvertError& E) {
        EXPECT_EQ(std::string(E.what()), "'" + Text + "' is not a valid integer value");
    }
}

// Spaces may only lead, and a sign may not precede a hexadecimal prefix. Decimal 2147483648 is
// refused although $80000000 passes, and $100000000 needs a 33rd bit. Digits outside ASCII do not
// count as digits.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntRefuses,
    ::testing::Values("", " ", "25 ", "\t25", "-$10", "+$10", "abc", "+", "-", "$", "0x", "x",
        "- 5", "2 5", "25a", "2147483648", "-2147483649", "99999999999999999999", "$100000000",
        "0x1FFFFFFFF", "$G", "0y19", "1e3", "1.5", "\xEF\xBC\x91", "25\n", "٣"));

TEST(IntToStr, WritesDecimalIntegers)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-300), "-300");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
}

TEST(Conversions, AreTheSameUnderACommaLocale)
{
    const testing::TCommaLocale Comma;
    // Fails instead of skipping, so that a machine lacking the locale cannot pass without having
    // tested anything.
    ASSERT_TRUE(Comma.Available()) << testing::CommaLocaleName
                                   << " is neither on the system nor in the build's locale folder "
                                      "(target quorlane_test_locales)";
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    EXPECT_EQ(StrToInt("  1234567"), 1234567);
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    // Neither the locale's decimal comma nor a dot between digits may be taken as part of an
    // integer.
    EXPECT_THROW((void)StrToInt("1,5"), TConvertError);
    EXPECT_THROW((void)StrToInt("1.234"), TConvertError);
}

// The literal is split because \0 followed directly by 5 would read as the single octal escape
// \05. The check uses Message(), since a C string from what() would end at the NUL.
TEST(StrToInt, KeepsTheWholeTextInItsMessage)
{
    // A pasted text may hold a NUL; the message quotes all of it.
    const std::string Text("2\0"
                           "5",
        3);
    try {
        (void)StrToInt(Text);
        FAIL() << "accepted a NUL";
    } catch (const TConvertError& E) {
        EXPECT_EQ(E.Message(), "'" + Text + "' is not a valid integer value");
    }
}

} // namespace
} // namespace quorlane
