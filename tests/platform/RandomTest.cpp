/*
 * Holds the random generator to a known sequence, so that the same state gives the same draws, and
 * checks that Random() draws from the one shared source.
 */
#include "platform/Random.h"

#include <gtest/gtest.h>

namespace quorlane {
namespace {

TEST(RandomSource, StartsFromStateZeroWithTheKnownSequence)
{
    // The first draw is 1 / 2^32, about 2.33e-10, which times 500 gives the first value below.
    TRandomSource Source;
    // 500 x the first four draws: the first two random points of a 500 x 500 area.
    EXPECT_NEAR(Source.Next() * 500, 0.000000116415321826934814453125, 1e-21);
    EXPECT_NEAR(Source.Next() * 500, 15.689969, 1e-6);
    EXPECT_NEAR(Source.Next() * 500, 430.524233, 1e-6);
    EXPECT_NEAR(Source.Next() * 500, 101.290482, 1e-6);
}

TEST(RandomSource, StaysBelowOneAndReachesItsKnownStateAfterManyDraws)
{
    TRandomSource Source;
    double Draw = 0;
    for (int I = 0; I < 100000; ++I) {
        Draw = Source.Next();
        ASSERT_GE(Draw, 0.0);
        ASSERT_LT(Draw, 1.0);
    }
    EXPECT_EQ(Source.State(), 331400544u);
    // A draw is the state divided by 2^32, exact in a double, so plain equality holds.
    EXPECT_EQ(Draw, 331400544 / 4294967296.0);
}

TEST(RandomSource, TheProcessWideSourceIsOneSharedGenerator)
{
    // A copy, so the shared source does not move with it; other tests may already have drawn from
    // that source, so no fixed start is assumed.
    const TRandomSource Before = GlobalRandom();
    TRandomSource Expected = Before;
    EXPECT_EQ(Random(), Expected.Next());
    EXPECT_EQ(GlobalRandom().State(), Expected.State());
}

} // namespace
} // namespace quorlane
