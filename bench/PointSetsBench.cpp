#include "model/PointSets.h"
#include "platform/Errors.h"
#include "platform/Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorlane {
namespace {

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
    using TClock = std::chrono::steady_clock;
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
