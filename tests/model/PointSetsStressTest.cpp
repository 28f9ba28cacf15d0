#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUORLANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLANE_ASAN 1
#endif
#endif

#ifdef QUORLANE_ASAN
// From the sanitizers' allocator interface, whose header GCC does not install.
extern "C" void __sanitizer_purge_allocator();
#else
#include <malloc.h>
#endif

// The point set at the sizes a user can reach: a chain of millions of points through every
// operation, and many rounds of filling and clearing without the process growing.
namespace quorlane {
namespace {

constexpr std::int32_t ChainLength = 4'000'000;
constexpr std::int32_t PointsPerRound = 100'000;
constexpr int Rounds = 10;

// Resident memory of the process in bytes, after the allocator has handed back what it holds
// freed (ASan keeps freed blocks in quarantine, glibc at the top of its heap): what remains is
// what is still allocated.
std::int64_t ResidentBytes()
{
#ifdef QUORLANE_ASAN
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
    std::ifstream Statm("/proc/self/statm");
    std::int64_t Size = 0;
    std::int64_t Resident = 0;
    Statm >> Size >> Resident;
    return Resident * sysconf(_SC_PAGESIZE);
}

// A leak of the nodes of one round, summed over the rounds, or of one chain, is far above this;
// the allocator's own bookkeeping stays below it.
constexpr std::int64_t ResidentTolerance = 16 << 20;

// Visit takes a plain procedure; the chain holds 0, 1, 2, ... in x, so each point must carry the
// number of points seen before it.
struct TChainWalk {
    std::int64_t Seen = 0;
    std::int64_t OutOfPlace = 0;
};
TChainWalk Walk;

void FollowChain(const TVector& AVector)
{
    if (AVector.X() != static_cast<double>(Walk.Seen) || AVector.Y() != 0)
        ++Walk.OutOfPlace;
    ++Walk.Seen;
}

TChainWalk WalkOf(const TPointSet& ASet)
{
    Walk = {};
    ASet.Visit(FollowChain);
    return Walk;
}

TEST(PointSetStress, AChainOfMillionsOfPointsThroughEveryOperation)
{
    const std::int64_t ResidentBefore = ResidentBytes();
    {
        TPointSet Set;
        for (std::int32_t I = 0; I < ChainLength; ++I)
            Set.Add({ static_cast<double>(I), 0 });
        // Duplicates at the top, the middle and the bottom of the chain.
        for (const std::int32_t I : { 0, ChainLength / 2, ChainLength - 1 })
            Set.Add({ static_cast<double>(I), 0 });
        EXPECT_EQ(Set.Count(), ChainLength);
        EXPECT_EQ(TreeHeight(&Set), ChainLength);
        EXPECT_THROW((void)AverageRootDistance(&Set), TIntOverflowError);
        const TChainWalk Chain = WalkOf(Set);
        EXPECT_EQ(Chain.Seen, ChainLength);
        EXPECT_EQ(Chain.OutOfPlace, 0);

        // The far end is still known after the duplicates' walks down the chain.
        Set.Add({ static_cast<double>(ChainLength), 0 });
        EXPECT_EQ(Set.Count(), ChainLength + 1);
        EXPECT_EQ(TreeHeight(&Set), ChainLength + 1);

        Set.Clear();
        EXPECT_EQ(Set.Count(), 0);
        EXPECT_EQ(TreeHeight(&Set), 0);
        EXPECT_EQ(AverageRootDistance(&Set), 0.0);
        EXPECT_EQ(WalkOf(Set).Seen, 0);

        // A descending chain this time, left for the destructor to release.
        for (std::int32_t I = ChainLength; I-- > 0;)
            Set.Add({ static_cast<double>(I), 0 });
        EXPECT_EQ(TreeHeight(&Set), ChainLength);
        EXPECT_EQ(WalkOf(Set).OutOfPlace, 0);
    }
    EXPECT_LT(ResidentBytes() - ResidentBefore, ResidentTolerance);
}

TEST(PointSetStress, RoundsOfRandomPointsAndClearGiveTheMemoryBack)
{
    TRandomSource Source(12345);
    const std::int64_t ResidentBefore = ResidentBytes();
    std::int64_t FirstRound = 0;
    TPointSet Set;
    for (int Round = 0; Round < Rounds; ++Round) {
        for (std::int32_t I = 0; I < PointsPerRound; ++I) {
            const double X = Source.Next() * 500;
            Set.Add({ X, Source.Next() * 500 });
        }
        // The generator's period is 2^32, so no point repeats within the test.
        ASSERT_EQ(Set.Count(), PointsPerRound);
        if (Round == 0)
            FirstRound = ResidentBytes() - ResidentBefore;
        Set.Clear();
        ASSERT_EQ(Set.Count(), 0);
    }
    // The probe must see a round's nodes at all, or the comparison below would prove nothing.
    EXPECT_GT(FirstRound, PointsPerRound * std::int64_t { sizeof(TNode) } / 2);
    EXPECT_LT(ResidentBytes() - ResidentBefore, ResidentTolerance);
}

} // namespace
} // namespace quorlane
