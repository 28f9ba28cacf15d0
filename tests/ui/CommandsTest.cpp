// "Add Random" step by step (TRandomAdd) against the same points added one at a time: whole adds of
// many sizes, adds stopped between two steps as Cancel stops them and then continued, and an add
// that reaches the budget. After each, the set holds what one-by-one insertion of the points drawn
// so far holds (every point and depth in order), and the random sequence stands right after them.

#include "ui/Commands.h"

#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/Random.h"
#include "tests/support/VisitedPoints.h"
#include "ui/Main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorlane {
namespace {

constexpr int Side = 500;

// The set one-by-one insertion gives for the draws from state 0 to AState, on the same area.
std::unique_ptr<TPointSet> OneByOne(std::uint32_t AState, std::size_t ABudget)
{
    auto Set = std::make_unique<TPointSet>(ABudget);
    TRandomSource Source;
    // Far more draws than any case makes: a sequence that stands between a point's two draws is
    // never met by whole points.
    for (std::int64_t Draws = 0; Source.State() != AState; ++Draws) {
        if (Draws == 2'000'000) {
            ADD_FAILURE() << "the random sequence does not stand after a point's draws";
            break;
        }
        const double X = Source.Next() * Side;
        const double Y = Source.Next() * Side;
        Set->Add({ X, Y });
    }
    return Set;
}

void ExpectSameSet(const TPointSet& ASet, const TPointSet& AExpected, const std::string& AWhen)
{
    std::vector<std::int32_t> Depths;
    std::vector<std::int32_t> ExpectedDepths;
    ASSERT_NO_THROW(ASet.CheckInvariants(&Depths)) << AWhen;
    AExpected.CheckInvariants(&ExpectedDepths);
    ASSERT_EQ(testing::VisitedPoints(ASet), testing::VisitedPoints(AExpected)) << AWhen;
    ASSERT_EQ(Depths, ExpectedDepths) << AWhen;
    ASSERT_EQ(TreeHeight(&ASet), TreeHeight(&AExpected)) << AWhen;
}

struct TAddCase {
    const char* Name;
    // Each add's count, and the steps it may take before it is stopped (-1: to its end).
    std::vector<std::pair<std::int32_t, int>> Adds;
};

void PrintTo(const TAddCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class RandomAddTest : public ::testing::TestWithParam<TAddCase> { };

TEST_P(RandomAddTest, TheSetIsThatOfThePointsDrawnAddedOneByOne)
{
    GlobalRandom() = TRandomSource();
    PointSet = std::make_unique<TPointSet>();
    int AddNumber = 0;
    for (const auto& [Count, Steps] : GetParam().Adds) {
        const std::string When = "after add " + std::to_string(AddNumber++);
        const std::int32_t Target = PointSet->Count() + Count;
        TRandomAdd Add(Target, Side, Side);
        bool Over = false;
        for (int Step = 0; !Over && (Steps < 0 || Step < Steps); ++Step)
            Over = Add.Step();
        if (Steps < 0) {
            EXPECT_EQ(PointSet->Count(), Target) << When;
        }
        ExpectSameSet(*PointSet, *OneByOne(GlobalRandom().State(), DefaultMemoryBudget()), When);
        if (Over && Count > 50'000) {
            EXPECT_TRUE(PointSet->IsLaidOut()) << When;
        }
    }
    PointSet.reset();
}

INSTANTIATE_TEST_SUITE_P(Adds, RandomAddTest,
    ::testing::Values(TAddCase { "Small", { { 1, -1 }, { 10, -1 }, { 100, -1 } } },
        TAddCase { "OneLarge", { { 200'000, -1 } } },
        TAddCase { "LargeThenSmall", { { 100'000, -1 }, { 100, -1 }, { 30'000, -1 } } },
        // Stopped as Cancel stops an add: after a batch, halfway through its merge, among single
        // adds; and the next add goes on with the sequence.
        TAddCase { "StoppedAndContinued",
            { { 300'000, 1 }, { 300'000, 2 }, { 300'000, 3 }, { 1'000, 1 }, { 50'000, -1 } } }),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// At the budget an add raises where adding one at a time raises, with the same points in the set
// and the random sequence right after the point that found no room.
TEST(RandomAdd, AtTheBudgetRaisesWhereOneByOneRaises)
{
    constexpr std::int32_t Room = 100'000;
    GlobalRandom() = TRandomSource();
    PointSet = std::make_unique<TPointSet>(TPointSet::BudgetFor(Room));
    TRandomAdd Add(2 * Room, Side, Side);
    EXPECT_THROW(
        {
            while (!Add.Step()) { }
        },
        TOutOfMemoryError);
    EXPECT_EQ(PointSet->Count(), Room);
    auto Expected = std::make_unique<TPointSet>(TPointSet::BudgetFor(Room));
    TRandomSource Source;
    try {
        for (;;) {
            const double X = Source.Next() * Side;
            const double Y = Source.Next() * Side;
            Expected->Add({ X, Y });
        }
    } catch (const TOutOfMemoryError&) { }
    EXPECT_EQ(GlobalRandom().State(), Source.State());
    ExpectSameSet(*PointSet, *Expected, "at the budget");
    PointSet.reset();
}

} // namespace
} // namespace quorlane
