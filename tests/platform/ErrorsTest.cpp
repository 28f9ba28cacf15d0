/*
 * Checks that Assert throws only on a false condition and reports where it was called, and that
 * the error types carry their fixed texts.
 */
#include "platform/Errors.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(Assert, PassesSilentlyWhenTheConditionHolds)
{
    EXPECT_NO_THROW(Assert(true, "never shown"));
}

TEST(Assert, NamesTheTextTheSourceFileAndTheLine)
{
    // The Assert call must stay exactly two lines below this one, or the expected line number no
    // longer matches.
    const unsigned Line = __LINE__ + 2;
    try {
        Assert(false, "Thing.pre failed: AThing = nil");
        FAIL() << "no assertion raised";
    } catch (const TAssertionError& E) {
        EXPECT_EQ(std::string(E.what()),
            "Thing.pre failed: AThing = nil (ErrorsTest.cpp, line " + std::to_string(Line) + ")");
    }
}

TEST(Errors, CarryTheirFixedMessages)
{
    EXPECT_STREQ(TIntOverflowError().what(), "Integer overflow");
    EXPECT_STREQ(TRangeError().what(), "Range check error");
    EXPECT_STREQ(TOutOfMemoryError().what(), "Out of memory");
    EXPECT_THROW(RaiseOutOfMemory(), TOutOfMemoryError);
    // Caught as TError, which shows that a handler for that type also receives range errors.
    EXPECT_THROW(RaiseRangeError(), TError);
}

} // namespace
} // namespace quorlane
