#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/OrderMirror.h"
#include "tests/support/VisitedPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Batches against one-by-one insertion: after every step of interleaved batches, single adds,
// clears and merges left halfway (a cancelled "Add Random"), the set's walk, every node's depth,
// the height and the average equal those of the oracle, and the set's invariants hold.
namespace quorlane {
namespace {

// Where the points of a step come from.
enum class TKind {
    Fine, // uniform in 500 x 500, nearly never equal
    Coarse, // on a 1000 x 1000 grid: duplicates within a batch and against the set
    Grid, // 16 x 8 values with signed zeros: mostly duplicates
    Ascending, // beyond the largest point: a chain
    Descending, // below the smallest
    OneGap, // all between 1 and 2: one deep subtree below one node
};

struct TStep {
    enum { Batch, Single, Clear } What;
    TKind Kind;
    std::int32_t Count;
    // For a batch: the slices its merge gets before the next step (-1: all it needs).
    int Slices = -1;
};

struct TCase {
    const char* Name;
    std::vector<TStep> Steps;
};

void PrintTo(const TCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TSource {
public:
    TVector Next(TKind AKind)
    {
        constexpr double GridX[8] = { -3, -1, -0.0, 0.0, 5e-324, 0.5, 1, 7 };
        constexpr double GridY[4] = { -1, -0.0, 0.0, 2 };
        switch (AKind) {
        case TKind::Fine: {
            const double X = FRandom.Next() * 500;
            return { X, FRandom.Next() * 500 };
        }
        case TKind::Coarse: {
            const double X = std::floor(FRandom.Next() * 1000);
            return { X, std::floor(FRandom.Next() * 1000) };
        }
        case TKind::Grid: {
            const auto Code = static_cast<unsigned>(FRandom.Next() * 32);
            return { GridX[Code % 8], GridY[Code / 8] };
        }
        case TKind::Ascending:
            return { 2000.0 + FUp++, 0 };
        case TKind::Descending:
            return { -2000.0 - FDown++, 0 };
        case TKind::OneGap:
            return { 1 + FRandom.Next(), FRandom.Next() };
        }
        return { 0, 0 };
    }

private:
    TRandomSource FRandom { 2024 };
    std::int64_t FUp = 0;
    std::int64_t FDown = 0;
};

// The set against the oracle, point by point and depth by depth.
void ExpectSame(const TPointSet& ASet, const testing::TOrderMirror& AMirror, const char* AWhen)
{
    std::vector<std::int32_t> Depths;
    ASSERT_NO_THROW(ASet.CheckInvariants(&Depths)) << AWhen;
    ASSERT_EQ(ASet.Count(), static_cast<std::int32_t>(AMirror.Size())) << AWhen;
    const std::vector<TVector> Points = testing::VisitedPoints(ASet);
    ASSERT_EQ(Points.size(), AMirror.Size()) << AWhen;
    std::size_t I = 0;
    for (const auto& [Point, Depth] : AMirror.Points()) {
        // Bit for bit: of 0 and -0, the first to arrive stays.
        ASSERT_EQ(
            std::bit_cast<std::uint64_t>(Points[I].X()), std::bit_cast<std::uint64_t>(Point.first))
            << AWhen << ", point " << I;
        ASSERT_EQ(
            std::bit_cast<std::uint64_t>(Points[I].Y()), std::bit_cast<std::uint64_t>(Point.second))
            << AWhen << ", point " << I;
        ASSERT_EQ(Depths[I], Depth) << AWhen << ", point " << I;
        ++I;
    }
    ASSERT_EQ(TreeHeight(&ASet), AMirror.Height()) << AWhen;
    if (AMirror.DepthSum() <= INT32_MAX) {
        ASSERT_EQ(AverageRootDistance(&ASet), AMirror.Average()) << AWhen;
    } else {
        ASSERT_THROW((void)AverageRootDistance(&ASet), TIntOverflowError) << AWhen;
    }
}

class BatchTest : public ::testing::TestWithParam<TCase> { };

TEST_P(BatchTest, EveryStepLeavesTheTreeOfOneByOneInsertion)
{
    TPointSet Set;
    testing::TOrderMirror Mirror;
    TSource Source;
    int StepNumber = 0;
    for (const TStep& Step : GetParam().Steps) {
        const std::string When = "after step " + std::to_string(StepNumber++);
        if (Step.What == TStep::Clear) {
            Set.Clear();
            Mirror.Clear();
        } else if (Step.What == TStep::Single) {
            for (std::int32_t I = 0; I < Step.Count; ++I) {
                const TVector P = Source.Next(Step.Kind);
                Set.Add(P);
                Mirror.Add(P.X(), P.Y());
            }
        } else {
            // As "Add Random" goes: lay out what is pending, then batches of what there is room
            // for, each merged in slices.
            std::int32_t Left = Step.Count;
            while (Left > 0) {
                while (!Set.LayOutSlice(std::max(1'000, Set.Count() / 8))) {
                    ASSERT_NO_THROW(Set.CheckInvariants()) << When << ", laying out";
                }
                const std::int32_t Batch = Set.BatchSize(Left);
                if (Batch == 0) {
                    // Too few for a batch to pay.
                    for (; Left > 0; --Left) {
                        const TVector P = Source.Next(Step.Kind);
                        Set.Add(P);
                        Mirror.Add(P.X(), P.Y());
                    }
                    break;
                }
                Set.AddBatch(Batch, [&](std::int32_t) {
                    const TVector P = Source.Next(Step.Kind);
                    Mirror.Add(P.X(), P.Y());
                    return P;
                });
                Left -= Batch;
                for (int Slice = 0; Step.Slices < 0 || Slice < Step.Slices; ++Slice) {
                    ExpectSame(Set, Mirror, (When + ", merging").c_str());
                    if (Set.LayOutSlice(std::max(1'000, Set.Count() / 4)))
                        break;
                }
                if (Step.Slices >= 0)
                    break;
            }
        }
        ExpectSame(Set, Mirror, When.c_str());
    }
}

using enum TKind;

INSTANTIATE_TEST_SUITE_P(Interleavings, BatchTest,
    ::testing::Values(TCase { "OneBatchIntoEmpty", { { TStep::Batch, Fine, 20'000 } } },
        TCase { "BatchesOfManySizes",
            { { TStep::Batch, Fine, 1 }, { TStep::Batch, Fine, 2 }, { TStep::Batch, Fine, 7 },
                { TStep::Batch, Fine, 100 }, { TStep::Batch, Fine, 5'000 },
                { TStep::Batch, Fine, 30'000 }, { TStep::Batch, Fine, 3 } } },
        TCase { "DuplicatesWithinAndAgainstTheSet",
            { { TStep::Batch, Coarse, 40'000 }, { TStep::Batch, Coarse, 40'000 },
                { TStep::Batch, Grid, 200 }, { TStep::Batch, Grid, 200 } } },
        TCase { "SignedZerosFirstArrivalStays",
            { { TStep::Single, Grid, 5 }, { TStep::Batch, Grid, 100 },
                { TStep::Batch, Grid, 100 } } },
        TCase { "SeedsThenBatches",
            { { TStep::Single, Fine, 3 }, { TStep::Batch, Fine, 50'000 },
                { TStep::Batch, Fine, 100 } } },
        TCase { "SinglesBetweenBatches",
            { { TStep::Batch, Fine, 10'000 }, { TStep::Single, Fine, 2'000 },
                { TStep::Batch, Fine, 10'000 }, { TStep::Single, Coarse, 9'000 },
                { TStep::Batch, Coarse, 9'000 } } },
        TCase { "ChainsAtBothEnds",
            { { TStep::Batch, Fine, 1'000 }, { TStep::Batch, Ascending, 3'000 },
                { TStep::Batch, Descending, 3'000 }, { TStep::Single, Ascending, 100 },
                { TStep::Batch, Fine, 2'000 } } },
        TCase { "OneDeepGap",
            { { TStep::Batch, Coarse, 2'000 }, { TStep::Batch, OneGap, 20'000 },
                { TStep::Batch, OneGap, 5'000 } } },
        TCase { "AChainWhoseDepthSumOverflows",
            { { TStep::Batch, Ascending, 65'536 }, { TStep::Batch, Ascending, 1 } } },
        TCase { "ClearsBetweenAndAfter",
            { { TStep::Batch, Fine, 5'000 }, { TStep::Clear, Fine, 0 },
                { TStep::Batch, Coarse, 5'000 }, { TStep::Single, Fine, 10 },
                { TStep::Clear, Fine, 0 }, { TStep::Clear, Fine, 0 }, { TStep::Batch, Fine, 1 } } },
        // A cancelled add leaves a merge halfway: walks, the next add, a single add and a clear
        // all see the whole set.
        TCase { "MergesLeftHalfway",
            { { TStep::Batch, Fine, 20'000 }, { TStep::Batch, Fine, 20'000, 2 },
                { TStep::Batch, Coarse, 20'000, 1 }, { TStep::Single, Fine, 5 },
                { TStep::Batch, Fine, 20'000, 3 }, { TStep::Batch, Fine, 20'000, 0 },
                { TStep::Clear, Fine, 0 }, { TStep::Batch, Fine, 20'000, 1 },
                { TStep::Clear, Fine, 0 } } }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(PointSetBatch, ABatchWithoutRoomIsRefused)
{
    TPointSet Set;
    const auto Message = [&](std::int32_t ACount) -> std::string {
        try {
            Set.AddBatch(ACount, [](std::int32_t) { return TVector(1, 1); });
        } catch (const TAssertionError& E) {
            return E.what();
        }
        return "no assertion";
    };
    EXPECT_EQ(Message(0).rfind("pre.TPointSet.AddBatch failed: ACount out of range", 0), 0u);
    EXPECT_EQ(Message(Set.BatchSize(INT32_MAX) + 1).rfind("pre.TPointSet.AddBatch failed", 0), 0u);
    Set.Add({ 1, 1 });
    EXPECT_FALSE(Set.IsLaidOut());
    EXPECT_EQ(Message(1).rfind("pre.TPointSet.AddBatch failed: the set is not laid out", 0), 0u);
    EXPECT_EQ(Set.Count(), 1);
}

// Near the budget the batches shrink to what is left, and the last points go in one by one: the
// set ends where one-by-one insertion ends, raising at the same point.
TEST(PointSetBatch, BatchesFillTheBudgetExactlyAsSingleAddsDo)
{
    constexpr std::int32_t Room = 20'000;
    TPointSet Set(TPointSet::BudgetFor(Room));
    testing::TOrderMirror Mirror;
    TSource Source;
    std::int32_t Batches = 0;
    std::int32_t Singles = 0;
    try {
        for (;;) {
            while (!Set.LayOutSlice()) { }
            const std::int32_t Batch = Set.BatchSize(INT32_MAX);
            if (Batch == 0) {
                const TVector P = Source.Next(TKind::Coarse);
                Set.Add(P);
                Mirror.Add(P.X(), P.Y());
                ++Singles;
                continue;
            }
            ++Batches;
            Set.AddBatch(Batch, [&](std::int32_t) {
                const TVector P = Source.Next(TKind::Coarse);
                Mirror.Add(P.X(), P.Y());
                return P;
            });
        }
    } catch (const TOutOfMemoryError&) { }
    EXPECT_GT(Batches, 1);
    EXPECT_GT(Singles, 0);
    EXPECT_EQ(Set.Count(), Room);
    EXPECT_LE(Set.MemoryUsed(), TPointSet::BudgetFor(Room));
    ExpectSame(Set, Mirror, "at the budget");
}

// A fault planted in the laid out points, through the references Visit hands out into them, is
// named by CheckInvariants where it lies; the walk alone would go on without a word.
const TVector* Walked = nullptr;

TEST(PointSetBatch, CheckInvariantsNamesAPlantedFault)
{
    for (const bool Swap : { true, false }) {
        TPointSet Set;
        TSource Source;
        Set.AddBatch(1'000, [&](std::int32_t) { return Source.Next(TKind::Fine); });
        while (!Set.LayOutSlice()) { }
        ASSERT_NO_THROW(Set.CheckInvariants());
        Walked = nullptr;
        Set.Visit([](const TVector& APoint) {
            if (Walked == nullptr)
                Walked = &APoint;
        });
        auto* Points = const_cast<TVector*>(Walked);
        if (Swap)
            std::swap(Points[500], Points[501]);
        else
            Points[500] = Points[499];
        try {
            Set.CheckInvariants();
            ADD_FAILURE() << "no fault found";
        } catch (const TAssertionError& E) {
            EXPECT_EQ(std::string(E.what()).rfind(
                          "TPointSet invariant failed: the nodes strictly ascending in order", 0),
                0u)
                << E.what();
        }
        Set.Clear();
    }
}

} // namespace
} // namespace quorlane
