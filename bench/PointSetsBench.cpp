// The point set alone, and "Add Random" on it as the window and the command line run it:
//  - BM_AddRandomCommand: "Add Random" of N points into an empty set (TRandomAdd, step by step)
//    against a bare pooled unbalanced tree taking the same points one by one, timed in turns; the
//    trees are checked equal (every point and depth in order) before the timing;
//  - BM_WalkAfterAdd: a Visit of the set right after "Add Random" of N points (into the seeds,
//    then once more into that set) against a walk over the same points in one flat array;
//  - BM_AddStepMaxLatency: the longest step of "Add Random" of N points (0: up to the budget of a
//    machine with 4 GiB), where its progress dialog stands still;
//  - BM_AddRandom, BM_AddMaxLatency, BM_AddAscending: Add of one point at a time;
//  - BM_TreeHeight, BM_AverageRootDistance, BM_Visit.

#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/Memory.h"
#include "platform/Random.h"
#include "ui/Commands.h"
#include "ui/Main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <stdexcept>
#include <vector>

namespace quorlane {
namespace {

using TClock = std::chrono::steady_clock;

[[nodiscard]] double Seconds(TClock::duration ADuration)
{
    return std::chrono::duration<double>(ADuration).count();
}

// Runs AFirst and ASecond in turns, each going first every other iteration, so that a change of
// the machine's speed touches both alike. The time reported is AFirst's; the counters give both
// in ms and the ratio of the first over the second.
template <typename TFirst, typename TSecond>
void Interleave(benchmark::State& AState, const char* AFirstName, TFirst&& AFirst,
    const char* ASecondName, TSecond&& ASecond)
{
    std::vector<double> First;
    std::vector<double> Second;
    bool FirstFirst = true;
    for (auto _ : AState) {
        for (int Turn = 0; Turn < 2; ++Turn) {
            const bool RunFirst = (Turn == 0) == FirstFirst;
            const TClock::time_point Start = TClock::now();
            if (RunFirst)
                AFirst();
            else
                ASecond();
            (RunFirst ? First : Second).push_back(Seconds(TClock::now() - Start));
        }
        AState.SetIterationTime(First.back());
        FirstFirst = !FirstFirst;
    }
    const auto Median = [](std::vector<double> ATimes) {
        std::sort(ATimes.begin(), ATimes.end());
        return ATimes[ATimes.size() / 2];
    };
    AState.counters[std::string(AFirstName) + "_ms"] = Median(First) * 1e3;
    AState.counters[std::string(ASecondName) + "_ms"] = Median(Second) * 1e3;
    AState.counters["ratio"] = Median(First) / Median(Second);
}

// The same points as "Add Random" of ACount on a 500 x 500 area into an empty set, into a pooled
// unbalanced tree and nothing else: a node of two doubles and two links in pages of its own
// (large ones where offered), as the set's pools are.
class TBareTree {
public:
    explicit TBareTree(std::int64_t ACount)
        : FBytes(static_cast<std::size_t>(ACount) * sizeof(TPlainNode))
        , FNodes(static_cast<TPlainNode*>(MapPages(FBytes)))
    {
        if (FNodes == nullptr)
            throw std::bad_alloc();
        TRandomSource Source;
        while (FSize < ACount) {
            const double X = Source.Next() * 500;
            const double Y = Source.Next() * 500;
            std::uint32_t* Link = &FRoot;
            bool Duplicate = false;
            while (*Link != Nil) {
                TPlainNode& N = FNodes[*Link];
                if (X < N.X || (X == N.X && Y < N.Y))
                    Link = &N.Left;
                else if (X > N.X || Y > N.Y)
                    Link = &N.Right;
                else {
                    Duplicate = true;
                    break;
                }
            }
            if (!Duplicate) {
                *Link = static_cast<std::uint32_t>(FSize);
                FNodes[FSize++] = { X, Y, Nil, Nil };
            }
        }
        benchmark::DoNotOptimize(FNodes);
    }
    TBareTree(const TBareTree&) = delete;
    TBareTree& operator=(const TBareTree&) = delete;
    ~TBareTree() { UnmapPages(FNodes, FBytes); }

    // Every point in order with its depth, by an explicit stack.
    void InOrder(std::vector<TVector>& APoints, std::vector<std::int32_t>& ADepths) const
    {
        std::vector<std::pair<std::uint32_t, std::int32_t>> Pending;
        std::uint32_t Current = FRoot;
        std::int32_t Depth = 0;
        for (;;) {
            for (; Current != Nil; ++Depth) {
                Pending.emplace_back(Current, Depth);
                Current = FNodes[Current].Left;
            }
            if (Pending.empty())
                return;
            const auto [Node, NodeDepth] = Pending.back();
            Pending.pop_back();
            APoints.emplace_back(FNodes[Node].X, FNodes[Node].Y);
            ADepths.push_back(NodeDepth);
            Current = FNodes[Node].Right;
            Depth = NodeDepth + 1;
        }
    }

private:
    struct TPlainNode {
        double X, Y;
        std::uint32_t Left, Right;
    };
    static constexpr std::uint32_t Nil = UINT32_MAX;

    std::size_t FBytes;
    TPlainNode* FNodes;
    std::int64_t FSize = 0;
    std::uint32_t FRoot = Nil;
};

// "Add Random" of ACount points on a 500 x 500 area into PointSet, step by step as the window
// takes it, the random sequence from its start.
void AddRandomCommand(std::int64_t ACount)
{
    GlobalRandom() = TRandomSource();
    PointSet->Clear();
    TRandomAdd Add(static_cast<std::int32_t>(ACount), 500, 500);
    while (!Add.Step()) { }
}

std::vector<TVector> Walked;
void Collect(const TVector& AVector)
{
    Walked.push_back(AVector);
}

void BM_AddRandomCommand(benchmark::State& AState)
{
    const std::int64_t Count = AState.range(0);
    {
        AddRandomCommand(Count);
        const TBareTree Bare(Count);
        std::vector<TVector> Points;
        std::vector<std::int32_t> Depths;
        Bare.InOrder(Points, Depths);
        std::vector<std::int32_t> SetDepths;
        PointSet->CheckInvariants(&SetDepths);
        Walked.clear();
        PointSet->Visit(Collect);
        if (Walked != Points || SetDepths != Depths || !PointSet->IsLaidOut()) {
            AState.SkipWithError("the set is not the tree of one-by-one insertion, laid out");
            return;
        }
        Walked = {};
    }
    Interleave(
        AState, "command", [Count] { AddRandomCommand(Count); }, "bare_tree",
        [Count] { benchmark::DoNotOptimize(TBareTree(Count)); });
    PointSet->Clear();
    AState.SetItemsProcessed(AState.iterations() * Count);
}
BENCHMARK(BM_AddRandomCommand)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::int64_t Seen = 0;
double Sum = 0;
void Tally(const TVector& AVector)
{
    ++Seen;
    Sum += AVector.X();
}

void BM_WalkAfterAdd(benchmark::State& AState)
{
    // As the window holds the set: the seeds, then two adds.
    GlobalRandom() = TRandomSource();
    PointSet = std::make_unique<TPointSet>();
    for (const TVector& Seed : { TVector(250, 250), TVector(300, 250), TVector(250, 300) })
        PointSet->Add(Seed);
    for (int Add = 0; Add < 2; ++Add)
        (void)AddRandomPoints(static_cast<std::int32_t>(PointSet->Count() + AState.range(0) / 2),
            500, 500, INT32_MAX);
    Walked.clear();
    PointSet->Visit(Collect);
    const std::vector<TVector> Flat = std::exchange(Walked, {});
    Interleave(
        AState, "walk", [] { PointSet->Visit(Tally); }, "flat",
        [&Flat] {
            for (const TVector& Point : Flat)
                Tally(Point);
        });
    benchmark::DoNotOptimize(Sum);
    AState.counters["laid_out"] = PointSet->IsLaidOut() ? 1 : 0;
    PointSet->Clear();
}
BENCHMARK(BM_WalkAfterAdd)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The longest step of "Add Random" of the benchmark's number of points into an empty set; with 0,
// up to the budget of a machine with 4 GiB (half of it, as the default budget takes).
void BM_AddStepMaxLatency(benchmark::State& AState)
{
    const std::int64_t Count = AState.range(0);
    for (auto _ : AState) {
        GlobalRandom() = TRandomSource();
        PointSet = std::make_unique<TPointSet>(
            Count == 0 ? std::size_t { 2 } << 30 : DefaultMemoryBudget());
        TRandomAdd Add(Count == 0 ? INT32_MAX : static_cast<std::int32_t>(Count), 500, 500);
        TClock::duration Longest {};
        TClock::duration Total {};
        try {
            for (bool Done = false; !Done;) {
                const TClock::time_point Start = TClock::now();
                Done = Add.Step();
                const TClock::duration Took = TClock::now() - Start;
                Longest = std::max(Longest, Took);
                Total += Took;
            }
        } catch (const TOutOfMemoryError&) {
            if (Count != 0)
                throw;
        }
        AState.SetIterationTime(Seconds(Total));
        AState.counters["max_step_ms"] = Seconds(Longest) * 1e3;
        AState.counters["points"] = PointSet->Count();
        PointSet->Clear();
    }
}
BENCHMARK(BM_AddStepMaxLatency)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Arg(50'000'000)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The points "Add Random" would draw on a 500 x 500 area, from a fixed seed.
std::vector<TVector> RandomPoints(std::int64_t ACount)
{
    TRandomSource Source;
    std::vector<TVector> Points;
    Points.reserve(static_cast<std::size_t>(ACount));
    for (std::int64_t I = 0; I < ACount; ++I) {
        const double X = Source.Next() * 500;
        Points.emplace_back(X, Source.Next() * 500);
    }
    return Points;
}

void BM_AddRandom(benchmark::State& AState)
{
    const auto Points = RandomPoints(AState.range(0));
    for (auto _ : AState) {
        TPointSet Set;
        for (const TVector& P : Points)
            Set.Add(P);
        benchmark::DoNotOptimize(Set.Count());
        AState.PauseTiming();
        Set.Clear();
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}
BENCHMARK(BM_AddRandom)
    ->RangeMultiplier(10)
    ->Range(10'000, 10'000'000)
    ->Unit(benchmark::kMillisecond);

// The longest single Add while N random points (drawn as "Add Random" draws them) go into an empty
// set, each Add timed on its own; with N = 0 the set is filled up to the budget of a machine with
// 4 GiB (half of it, as the default budget takes). The progress dialog of "Add Random" stands
// still for at least that long. With a second argument of 1 the points ascend instead, so that
// everything added between two layouts is one chain.
void BM_AddMaxLatency(benchmark::State& AState)
{
    const std::int64_t Count = AState.range(0);
    const bool Ascending = AState.range(1) != 0;
    const std::size_t Budget = Count == 0 ? std::size_t { 2 } << 30 : DefaultMemoryBudget();
    for (auto _ : AState) {
        TPointSet Set(Budget);
        TRandomSource Source;
        TClock::duration Longest {};
        TClock::duration Total {};
        try {
            for (std::int64_t I = 0; Count == 0 || I < Count; ++I) {
                const double X = Ascending ? static_cast<double>(I) : Source.Next() * 500;
                const TVector P(X, Ascending ? 0.0 : Source.Next() * 500);
                const TClock::time_point Start = TClock::now();
                Set.Add(P);
                const TClock::duration Took = TClock::now() - Start;
                Longest = std::max(Longest, Took);
                Total += Took;
            }
        } catch (const TOutOfMemoryError&) {
            if (Count != 0)
                throw;
        }
        const auto Ms = [](TClock::duration ADuration) {
            return std::chrono::duration<double, std::milli>(ADuration).count();
        };
        AState.SetIterationTime(std::chrono::duration<double>(Total).count());
        AState.counters["max_add_ms"] = Ms(Longest);
        AState.counters["points"] = Set.Count();
    }
}
BENCHMARK(BM_AddMaxLatency)
    ->Args({ 1'000'000, 0 })
    ->Args({ 10'000'000, 0 })
    ->Args({ 50'000'000, 0 })
    ->Args({ 0, 0 })
    ->Args({ 50'000'000, 1 })
    ->Args({ 0, 1 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_AddAscending(benchmark::State& AState)
{
    for (auto _ : AState) {
        TPointSet Set;
        for (std::int64_t I = 0; I < AState.range(0); ++I)
            Set.Add({ static_cast<double>(I), 0 });
        benchmark::DoNotOptimize(Set.Count());
    }
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}
BENCHMARK(BM_AddAscending)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Times AMeasure on a set of the benchmark's number of random points, built outside the timing.
template <typename TMeasure> void OnRandomSet(benchmark::State& AState, TMeasure AMeasure)
{
    TPointSet Set;
    for (const TVector& P : RandomPoints(AState.range(0)))
        Set.Add(P);
    for (auto _ : AState)
        AMeasure(Set);
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// The sizes of the walks over a whole set.
void WalkSizes(benchmark::internal::Benchmark* ABenchmark)
{
    ABenchmark->RangeMultiplier(100)->Range(10'000, 1'000'000)->Unit(benchmark::kMillisecond);
}

void BM_TreeHeight(benchmark::State& AState)
{
    OnRandomSet(AState, [](const TPointSet& ASet) { benchmark::DoNotOptimize(TreeHeight(&ASet)); });
}
BENCHMARK(BM_TreeHeight)->Apply(WalkSizes);

void BM_AverageRootDistance(benchmark::State& AState)
{
    OnRandomSet(AState,
        [](const TPointSet& ASet) { benchmark::DoNotOptimize(AverageRootDistance(&ASet)); });
}
BENCHMARK(BM_AverageRootDistance)->Apply(WalkSizes);

std::int64_t Visits = 0;
void CountVisit(const TVector&)
{
    ++Visits;
}

void BM_Visit(benchmark::State& AState)
{
    OnRandomSet(AState, [](const TPointSet& ASet) {
        ASet.Visit(CountVisit);
        benchmark::DoNotOptimize(Visits);
    });
}
BENCHMARK(BM_Visit)->Apply(WalkSizes);

} // namespace
} // namespace quorlane

BENCHMARK_MAIN();
