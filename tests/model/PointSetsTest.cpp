#include "model/PointSets.h"

#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/OrderMirror.h"
#include "tests/support/VisitedPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quorlane {
namespace {

TEST(PointSet, AnEmptySetHasNoPointsNoHeightAndZeroAverage)
{
    const TPointSet Set;
    EXPECT_EQ(Set.Count(), 0);
    EXPECT_EQ(TreeHeight(&Set), 0);
    EXPECT_EQ(AverageRootDistance(&Set), 0.0);
    EXPECT_TRUE(testing::VisitedPoints(Set).empty());
}

TEST(PointSet, TheThreeSeedsFormARightLeftChain)
{
    TPointSet Set;
    Set.Add({ 250, 250 });
    Set.Add({ 300, 250 });
    Set.Add({ 250, 300 });
    EXPECT_EQ(Set.Count(), 3);
    EXPECT_EQ(TreeHeight(&Set), 3);
    EXPECT_EQ(AverageRootDistance(&Set), 1.0);
    EXPECT_EQ(testing::VisitedPoints(Set),
        (std::vector<TVector> { { 250, 250 }, { 250, 300 }, { 300, 250 } }));
}

TEST(PointSet, ADuplicateChangesNothing)
{
    TPointSet Set;
    for (const TVector& P : { TVector(2, 1), TVector(1, 1), TVector(3, 1) })
        Set.Add(P);
    Set.Add({ 1, 1 });
    Set.Add({ 2, 1 });
    EXPECT_EQ(Set.Count(), 3);
    EXPECT_EQ(TreeHeight(&Set), 2);
    EXPECT_EQ(testing::VisitedPoints(Set), (std::vector<TVector> { { 1, 1 }, { 2, 1 }, { 3, 1 } }));
}

struct TShapeCase {
    const char* Name;
    std::vector<double> Xs; // added in this order, all with y = 0
    std::int32_t Height;
    double Average;
};

void PrintTo(const TShapeCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class TreeShapeTest : public ::testing::TestWithParam<TShapeCase> { };

TEST_P(TreeShapeTest, HeightAndAverageFollowTheOrderOfArrival)
{
    TPointSet Set;
    for (const double X : GetParam().Xs)
        Set.Add({ X, 0 });
    EXPECT_EQ(TreeHeight(&Set), GetParam().Height);
    EXPECT_DOUBLE_EQ(AverageRootDistance(&Set), GetParam().Average);
    const auto Points = testing::VisitedPoints(Set);
    ASSERT_EQ(static_cast<std::int32_t>(Points.size()), Set.Count());
    for (std::size_t I = 1; I < Points.size(); ++I)
        EXPECT_EQ(TVector::Compare(Points[I - 1], Points[I]), -1);
}

INSTANTIATE_TEST_SUITE_P(Table, TreeShapeTest,
    ::testing::Values(TShapeCase { "Single", { 7 }, 1, 0.0 },
        TShapeCase { "Perfect", { 4, 2, 6, 1, 3, 5, 7 }, 3, 10.0 / 7 },
        // Depths 0, 1, 1, 2, 2, 2, 2, 3: depth sum 13.
        TShapeCase { "CompleteOfEight", { 5, 3, 7, 2, 4, 6, 8, 1 }, 4, 13.0 / 8 },
        TShapeCase { "Descending", { 5, 4, 3, 2, 1 }, 5, 2.0 },
        TShapeCase { "ZigZag", { 1, 5, 2, 4, 3 }, 5, 2.0 }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(PointSet, ClearThenAddBehavesLikeANewSet)
{
    TPointSet Set;
    for (int I = 0; I < 70000; ++I)
        Set.Add({ static_cast<double>(I % 1000), static_cast<double>(I / 1000) });
    Set.Clear();
    EXPECT_EQ(Set.Count(), 0);
    EXPECT_EQ(TreeHeight(&Set), 0);
    EXPECT_TRUE(testing::VisitedPoints(Set).empty());
    Set.Add({ 250, 250 });
    Set.Add({ 300, 250 });
    Set.Add({ 250, 300 });
    EXPECT_EQ(TreeHeight(&Set), 3);
    EXPECT_EQ(AverageRootDistance(&Set), 1.0);
}

TEST(PointSet, BrokenPreconditionsNameTheRoutine)
{
    const TPointSet Set;
    const auto MessageOf = [](auto AThrowing) -> std::string {
        try {
            AThrowing();
        } catch (const TAssertionError& E) {
            return E.what();
        }
        return "no assertion";
    };
    EXPECT_EQ(MessageOf([&] {
        Set.Visit(nullptr);
    }).rfind("pre.TPointSet.Visit failed: AAction not assigned (PointSets.cpp, line ", 0),
        0u);
    EXPECT_EQ(MessageOf([] {
        (void)TreeHeight(nullptr);
    }).rfind("TreeHeight.pre failed: APointSet = nil (PointSets.cpp, line ", 0),
        0u);
    EXPECT_EQ(MessageOf([] {
        (void)AverageRootDistance(nullptr);
    }).rfind("AverageRootDistance.pre failed: APointSet = nil (PointSets.cpp, line ", 0),
        0u);
}

TEST(PointSet, AnErrorFromTheActionLeavesVisit)
{
    TPointSet Set;
    Set.Add({ 1, 1 });
    Set.Add({ 2, 2 });
    EXPECT_THROW(Set.Visit([](const TVector&) { RaiseRangeError(); }), TRangeError);
    EXPECT_EQ(Set.Count(), 2);
}

TEST(PointSet, AChainOf65536PointsIsTheLongestWhoseDepthSumFits)
{
    TPointSet Set;
    for (int I = 0; I < 65536; ++I)
        Set.Add({ static_cast<double>(I), 0 });
    EXPECT_EQ(TreeHeight(&Set), 65536);
    EXPECT_EQ(AverageRootDistance(&Set), 32767.5);
    Set.Add({ 65536, 0 });
    EXPECT_EQ(TreeHeight(&Set), 65537);
    try {
        (void)AverageRootDistance(&Set);
        FAIL() << "no overflow";
    } catch (const TIntOverflowError& E) {
        EXPECT_STREQ(E.what(), "Integer overflow");
    }
}

TEST(PointSet, BeyondItsMemoryBudgetAddRaisesOutOfMemoryAndKeepsWhatItHas)
{
    TPointSet Set(1000 * sizeof(TNode));
    int Added = 0;
    try {
        for (;; ++Added)
            Set.Add({ static_cast<double>(Added), 0 });
    } catch (const TOutOfMemoryError& E) {
        EXPECT_STREQ(E.what(), "Out of memory");
    }
    EXPECT_EQ(Added, 1000);
    EXPECT_EQ(Set.MemoryUsed(), 1000 * sizeof(TNode));
    Set.Add({ 0, 0 }); // a duplicate needs no memory
    EXPECT_THROW(Set.Add({ -1, 0 }), TOutOfMemoryError);
    EXPECT_EQ(Set.Count(), Added);
    EXPECT_EQ(TreeHeight(&Set), Added);
    Set.Clear();
    EXPECT_EQ(Set.MemoryUsed(), 0u);
    Set.Add({ 1, 1 });
    EXPECT_EQ(Set.Count(), 1);
}

TEST(PointSet, RearrangingItsNodesForSpeedChangesNothingItReports)
{
    // Rounds large enough for the walks to lay the nodes out anew several times, with adds of
    // every kind (new, duplicate, beyond either end) in between.
    TPointSet Set;
    testing::TOrderMirror Mirror;
    TRandomSource Source(12345);
    for (int Round = 0; Round < 6; ++Round) {
        for (int I = 0; I < 20000; ++I) {
            const double X = std::floor(Source.Next() * 400) + (Round % 2) * 0.5;
            const double Y = std::floor(Source.Next() * 400);
            for (const auto& [PX, PY] : { std::pair { X, Y }, std::pair { -1.0 - I, Y },
                     std::pair { 1000.0 + Round * 20000 + I, Y } }) {
                if (I % 31 != 0 && PX != X)
                    continue;
                Set.Add({ PX, PY });
                Mirror.Add(PX, PY);
            }
        }
        ASSERT_NO_THROW(Set.CheckInvariants());
        ASSERT_EQ(Set.Count(), static_cast<std::int32_t>(Mirror.Size()));
        ASSERT_EQ(TreeHeight(&Set), Mirror.Height());
        ASSERT_EQ(AverageRootDistance(&Set), Mirror.Average());
        const auto Order = testing::VisitedPoints(Set);
        ASSERT_TRUE(std::equal(Order.begin(), Order.end(), Mirror.Points().begin(),
            Mirror.Points().end(), [](const TVector& A, const auto& B) {
                return A.X() == B.first.first && A.Y() == B.first.second;
            }));
    }
}

// Ascending and descending chains of a million points: every walk must keep its stack on the
// heap, or these exhaust the thread's stack.
class DeepChainTest : public ::testing::TestWithParam<bool> { };

TEST_P(DeepChainTest, EveryOperationWorksOnAMillionLevels)
{
    constexpr int N = 1'000'000;
    const bool Ascending = GetParam();
    {
        TPointSet Set;
        for (int I = 0; I < N; ++I)
            Set.Add({ static_cast<double>(Ascending ? I : N - I), 1 });
        Set.Add({ static_cast<double>(N / 2), 1 }); // a duplicate at the bottom of the chain
        EXPECT_EQ(Set.Count(), N);
        EXPECT_EQ(TreeHeight(&Set), N);
        EXPECT_THROW((void)AverageRootDistance(&Set), TIntOverflowError);
        const auto Points = testing::VisitedPoints(Set);
        ASSERT_EQ(Points.size(), static_cast<std::size_t>(N));
        EXPECT_EQ(Points.front().X(), Ascending ? 0 : 1);
        EXPECT_EQ(Points.back().X(), Ascending ? N - 1 : N);
        Set.Clear();
        EXPECT_EQ(TreeHeight(&Set), 0);
        for (int I = 0; I < N; ++I)
            Set.Add({ 0, static_cast<double>(I) });
        EXPECT_EQ(TreeHeight(&Set), N);
    } // and the destructor releases the second chain
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepChainTest, ::testing::Values(true, false),
    [](const auto& AInfo) { return AInfo.param ? "Ascending" : "Descending"; });

// Whether AOrder holds the mirror's points, in its order.
bool SameOrder(const testing::TOrderMirror& AMirror, const std::vector<TVector>& AOrder)
{
    return std::equal(AOrder.begin(), AOrder.end(), AMirror.Points().begin(),
        AMirror.Points().end(), [](const TVector& A, const auto& B) {
            return A.X() == B.first.first && A.Y() == B.first.second;
        });
}

// Orders of arrival that shape the nodes added between two layouts differently: spread over the
// whole tree, all at one end (a chain below the last node or the first), and all into one gap of
// the order (one deep subtree below a single node).
enum class TArrival { Random, Ascending, Descending, OneGap, ClearHalfway };

struct TArrivalCase {
    const char* Name;
    TArrival Arrival;
};

void PrintTo(const TArrivalCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class LayoutTest : public ::testing::TestWithParam<TArrivalCase> { };

// The I-th of AN points that arrive as AArrival (the clear halfway is the test's own business).
std::pair<double, double> Arrive(TArrival AArrival, int I, int AN, TRandomSource& ASource)
{
    const double Y = std::floor(ASource.Next() * 1000);
    switch (AArrival) {
    case TArrival::Random:
    case TArrival::ClearHalfway:
        return { std::floor(ASource.Next() * 1000), Y };
    case TArrival::Ascending:
        return { I, Y };
    case TArrival::Descending:
        return { -I, Y };
    case TArrival::OneGap:
        // A random tree first, then everything between two of its neighbours, 1 and 2.
        return { I < AN / 4 ? std::floor(ASource.Next() * 1000) : 1 + ASource.Next(), Y };
    }
    return { 0, 0 };
}

TEST_P(LayoutTest, OrderAndStatisticsStayThoseOfTheTreeThroughEveryLayout)
{
    constexpr int N = 60'000;
    TPointSet Set;
    testing::TOrderMirror Mirror;
    TRandomSource Source(4242);
    for (int I = 0; I < N; ++I) {
        const auto [X, Y] = Arrive(GetParam().Arrival, I, N, Source);
        if (GetParam().Arrival == TArrival::ClearHalfway && I == N / 2) {
            Set.Clear();
            Mirror.Clear();
        }
        Set.Add({ X, Y });
        Mirror.Add(X, Y);
        if (I % 4999 != 0 && I != N - 1)
            continue;
        ASSERT_NO_THROW(Set.CheckInvariants()) << "after " << I;
        ASSERT_EQ(Set.Count(), static_cast<std::int32_t>(Mirror.Size())) << "after " << I;
        ASSERT_EQ(TreeHeight(&Set), Mirror.Height()) << "after " << I;
        if (Mirror.DepthSum() <= INT32_MAX) {
            ASSERT_EQ(AverageRootDistance(&Set), Mirror.Average()) << "after " << I;
        } else {
            ASSERT_THROW((void)AverageRootDistance(&Set), TIntOverflowError) << "after " << I;
        }
        ASSERT_TRUE(SameOrder(Mirror, testing::VisitedPoints(Set))) << "after " << I;
    }
}

INSTANTIATE_TEST_SUITE_P(Arrivals, LayoutTest,
    ::testing::Values(TArrivalCase { "Random", TArrival::Random },
        TArrivalCase { "Ascending", TArrival::Ascending },
        TArrivalCase { "Descending", TArrival::Descending },
        TArrivalCase { "OneGap", TArrival::OneGap },
        TArrivalCase { "ClearHalfway", TArrival::ClearHalfway }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A layout runs in slices over many adds; while it does, the set holds the slots of the nodes it
// moves twice (MemoryUsed tells), and every answer must be that of the tree at every add in
// between, also after a Clear in the middle of one.
TEST_P(LayoutTest, EveryAddDuringALayoutSeesTheWholeTree)
{
    constexpr int N = 30'000;
    TPointSet Set;
    testing::TOrderMirror Mirror;
    TRandomSource Source(777);
    int ChecksDuringLayout = 0;
    bool ClearedDuringLayout = false;
    for (int I = 0; I < N; ++I) {
        const auto [X, Y] = Arrive(GetParam().Arrival, I, N, Source);
        Set.Add({ X, Y });
        Mirror.Add(X, Y);
        const bool LayingOut
            = Set.MemoryUsed() > static_cast<std::size_t>(Set.Count()) * sizeof(TNode);
        if (GetParam().Arrival == TArrival::ClearHalfway && I >= N / 2 && LayingOut
            && !ClearedDuringLayout) {
            Set.Clear();
            Mirror.Clear();
            ClearedDuringLayout = true;
            ASSERT_EQ(Set.MemoryUsed(), 0u);
            continue;
        }
        if (!(LayingOut && I % 7 == 0) && I % 997 != 0)
            continue;
        ChecksDuringLayout += LayingOut ? 1 : 0;
        // The invariants in every state a layout goes through, but not at every check: they walk
        // everything.
        if (ChecksDuringLayout % 32 == 1) {
            ASSERT_NO_THROW(Set.CheckInvariants()) << "after " << I;
        }
        ASSERT_EQ(Set.Count(), static_cast<std::int32_t>(Mirror.Size())) << "after " << I;
        ASSERT_EQ(TreeHeight(&Set), Mirror.Height()) << "after " << I;
        if (Mirror.DepthSum() <= INT32_MAX) {
            ASSERT_EQ(AverageRootDistance(&Set), Mirror.Average()) << "after " << I;
        }
        ASSERT_TRUE(SameOrder(Mirror, testing::VisitedPoints(Set))) << "after " << I;
    }
    EXPECT_GT(ChecksDuringLayout, 0) << "no layout was caught in progress";
    if (GetParam().Arrival == TArrival::ClearHalfway) {
        EXPECT_TRUE(ClearedDuringLayout);
    }
    ASSERT_TRUE(SameOrder(Mirror, testing::VisitedPoints(Set)));
}

// The budget covers the nodes and whatever their layout needs, so a set holds exactly the points
// BudgetFor has room for, keeps working at its limit, and one byte less leaves room for one point
// less.
TEST(PointSet, ASetAtItsBudgetHoldsExactlyWhatTheBudgetHasRoomFor)
{
    for (const std::int32_t Room : { 1, 5'000, 8'192, 40'000 }) {
        for (const std::size_t Less : { std::size_t { 0 }, std::size_t { 1 } }) {
            const std::int32_t Expected = Room - static_cast<std::int32_t>(Less);
            TPointSet Set(TPointSet::BudgetFor(Room) - Less);
            testing::TOrderMirror Mirror;
            TRandomSource Source(Room);
            std::vector<TVector> Added;
            try {
                for (;;) {
                    const TVector P(Source.Next() * 500, Source.Next() * 500);
                    Set.Add(P);
                    Mirror.Add(P.X(), P.Y());
                    Added.push_back(P);
                }
            } catch (const TOutOfMemoryError&) { }
            ASSERT_EQ(Set.Count(), Expected) << Room << " less " << Less;
            EXPECT_LE(Set.MemoryUsed(), TPointSet::BudgetFor(Room));
            if (Expected > 0) {
                Set.Add(Added.front()); // a duplicate needs no room
                EXPECT_THROW(Set.Add({ -1, -1 }), TOutOfMemoryError);
            }
            EXPECT_EQ(Set.Count(), Expected);
            EXPECT_EQ(TreeHeight(&Set), Mirror.Height());
            EXPECT_EQ(AverageRootDistance(&Set), Mirror.Average());
            std::sort(Added.begin(), Added.end(),
                [](const TVector& A, const TVector& B) { return TVector::Compare(A, B) < 0; });
            EXPECT_EQ(testing::VisitedPoints(Set), Added);
        }
    }
}

} // namespace
} // namespace quorlane
