#include "Random.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(RandomSource, StartsFromStateZeroWithTheKnownSequence)
{
    TRandomSource Source;
    // 500 x the first four draws: the first two random points of a 500 x 500 area.
    EXPECT_NEAR(Source.Next() * 500, 0.000000116415321826934814453125, 1e-21);
    EXPECT_NEAR(Source.Next() * 500, 15.689969, 1e-6);
    EXPECT_NEAR(Source.Next() * 500, 430.524233, 1e-6);
    EXPECT_NEAR(Source.Next() * 500, 101.290482, 1e-6);
}

TEST(RandomSource, FollowsTheCongruenceBitForBit)
{
    TRandomSource Source;
    std::uint32_t State = 0;
    for (int I = 0; I < 100000; ++I) {
        State = static_cast<std::uint32_t>((State * 134775813ull + 1ull) & 0xFFFFFFFFull);
        const double Draw = Source.Next();
        ASSERT_EQ(Source.State(), State);
        ASSERT_EQ(Draw, State / 4294967296.0);
        ASSERT_GE(Draw, 0.0);
        ASSERT_LT(Draw, 1.0);
    }
}

TEST(RandomSource, TheProcessWideSourceIsOneSharedGenerator)
{
    const TRandomSource Before = GlobalRandom();
    TRandomSource Expected = Before;
    EXPECT_EQ(Random(), Expected.Next());
    EXPECT_EQ(GlobalRandom().State(), Expected.State());
}

} // namespace
} // namespace quorlane
