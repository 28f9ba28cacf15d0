#include "PointSets.h"
#include "Random.h"

#include <benchmark/benchmark.h>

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
