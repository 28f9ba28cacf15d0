// Runs a sequence of point-set operations and checks TPointSet against an oracle that keeps the
// points in a std::map together with each point's depth. The depth comes from a property of
// unbalanced search trees, not from a tree: a new key hangs below whichever of its in-order
// neighbours is deeper (its predecessor or its successor), so its depth is one more than theirs.
// Count, the in-order walk (bit for bit, so the first of two equal points such as 0 and -0 stays),
// every node's depth, TreeHeight and AverageRootDistance, with its overflow, must all agree, and
// the set's own invariants (CheckInvariants) must hold. Points go in one by one or in batches
// (AddBatch), which must give the same tree.
//
// Each input byte is one operation:
//   00-7F  add a grid point: x from 16 values (low four bits), y from 8 values (next three bits),
//          signed zeros and a subnormal among them, so duplicates and equal-but-distinct points
//          come up often;
//   80-BF  add a run of points (bits 4-5 the kind, low four bits the length): ascending beyond
//          the largest point or descending below the smallest, 1-16 points; or 1-16 points into
//          the middle of the order. 8F 8F and 9F 9F add 65,536 points at one end: such a chain
//          under one more point is the smallest tree whose depth sum overflows, while the chain
//          alone just fits. A chain that long costs a thousand short inputs, hence the two bytes;
//   C0-CF  Clear;  D0-DF  destroy the set and start a new one;  E0-EF  compare with the oracle;
//   F0-FF  the grid points of the 4 (low three bits + 1) bytes of 00-7F that follow go in as one
//          batch (one by one where the set says a batch does not pay); with bit 3 set its merge
//          is left halfway, as a cancelled "Add Random" leaves it, for what follows to find.
// The set is compared once more at the end. Budgets keep any one input fast.

#include "fuzz/FuzzSupport.h"
#include "model/PointSets.h"
#include "platform/Errors.h"
#include "tests/support/OrderMirror.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorlane {
namespace {

constexpr double GridX[16]
    = { -3, -2, -1, -0.5, -0.0, 0.0, 5e-324, 0.25, 0.5, 1, 1.5, 2, 3, 4, 5, 7 };
constexpr double GridY[8] = { -1, -0.0, 0.0, 0.5, 1, 2, 3, 1e-300 };

// Runs lie outside the grid: ascending ones above x = 1000, descending ones below x = -1000 (so
// they stay at the ends of the order and the set takes them in constant time), middle ones at
// x = 7.25 and 7.5, between the grid and the ascending runs, so that below an ascending run they
// walk down the whole tree.
constexpr std::int64_t RunPointBudget = 70'000;
constexpr std::int64_t MiddlePointBudget = 4'096;
constexpr std::int64_t CompareBudget = 100'000; // points walked by intermediate comparisons

std::vector<TVector> Visited;
void Collect(const TVector& AVector)
{
    Visited.push_back(AVector);
}

std::string PointText(double AX, double AY)
{
    return "(" + std::to_string(AX) + ", " + std::to_string(AY) + ")";
}

void Compare(const TPointSet& ASet, const testing::TOrderMirror& AMirror)
{
    std::vector<std::int32_t> Depths;
    try {
        ASet.CheckInvariants(&Depths);
    } catch (const TAssertionError& E) {
        Mismatch(E.what());
    }
    const auto& Points = AMirror.Points();
    const auto Count = static_cast<std::int64_t>(Points.size());
    if (ASet.Count() != Count)
        Mismatch("Count " + std::to_string(ASet.Count()) + ", expected " + std::to_string(Count));

    Visited.clear();
    ASet.Visit(Collect);
    if (static_cast<std::int64_t>(Visited.size()) != Count)
        Mismatch("Visit gave " + std::to_string(Visited.size()) + " points, expected "
            + std::to_string(Count));
    auto Expected = Points.begin();
    for (const TVector& Point : Visited) {
        const auto [X, Y] = Expected->first;
        if (std::bit_cast<std::uint64_t>(Point.X()) != std::bit_cast<std::uint64_t>(X)
            || std::bit_cast<std::uint64_t>(Point.Y()) != std::bit_cast<std::uint64_t>(Y))
            Mismatch(
                "Visit gave " + PointText(Point.X(), Point.Y()) + ", expected " + PointText(X, Y));
        ++Expected;
    }
    auto Depth = Depths.begin();
    for (const auto& [Point, Wanted] : Points) {
        if (*Depth != Wanted)
            Mismatch("depth " + std::to_string(*Depth) + " of "
                + PointText(Point.first, Point.second) + ", expected " + std::to_string(Wanted));
        ++Depth;
    }

    if (TreeHeight(&ASet) != AMirror.Height())
        Mismatch("TreeHeight " + std::to_string(TreeHeight(&ASet)) + ", expected "
            + std::to_string(AMirror.Height()));

    const bool Overflows = AMirror.DepthSum() > INT32_MAX;
    try {
        const double Average = AverageRootDistance(&ASet);
        if (Overflows)
            Mismatch("AverageRootDistance gave " + std::to_string(Average) + " for a depth sum of "
                + std::to_string(AMirror.DepthSum()));
        const double Wanted = Count == 0
            ? 0.0
            : static_cast<double>(AMirror.DepthSum()) / static_cast<double>(Count);
        if (Average != Wanted)
            Mismatch("AverageRootDistance " + std::to_string(Average) + ", expected "
                + std::to_string(Wanted));
    } catch (const TIntOverflowError& E) {
        if (!Overflows)
            Mismatch("AverageRootDistance overflowed for a depth sum of "
                + std::to_string(AMirror.DepthSum()));
        if (std::string(E.what()) != "Integer overflow")
            Mismatch(std::string("overflow message ") + E.what());
    }
}

class TSession {
public:
    void Run(const std::uint8_t* AData, std::size_t ASize)
    {
        for (std::size_t I = 0; I < ASize; ++I) {
            if (AData[I] >= 0xF0) {
                I = AddBatch(AData, ASize, I);
                continue;
            }
            const bool Long = (AData[I] == 0x8F || AData[I] == 0x9F) && I + 1 < ASize
                && AData[I + 1] == AData[I];
            Step(AData[I], Long);
            I += Long;
        }
        Compare(*FSet, FMirror);
    }

private:
    // The batch that the byte at AAt starts; returns the index of its last byte.
    std::size_t AddBatch(const std::uint8_t* AData, std::size_t ASize, std::size_t AAt)
    {
        const bool Halfway = (AData[AAt] & 8) != 0;
        const std::size_t Wanted = 4 * ((AData[AAt] & 7) + 1);
        std::vector<TVector> Batch;
        std::size_t Last = AAt;
        while (Batch.size() < Wanted && Last + 1 < ASize && AData[Last + 1] < 0x80) {
            ++Last;
            Batch.emplace_back(GridX[AData[Last] & 0xF], GridY[(AData[Last] >> 4) & 7]);
        }
        if (Batch.empty())
            return Last;
        while (!FSet->LayOutSlice(64)) { }
        const auto Count = static_cast<std::int32_t>(Batch.size());
        if (FSet->BatchSize(Count) != Count) {
            for (const TVector& Point : Batch)
                Add(Point.X(), Point.Y());
            return Last;
        }
        FSet->AddBatch(Count,
            [&Batch](std::int32_t AIndex) { return Batch[static_cast<std::size_t>(AIndex)]; });
        for (const TVector& Point : Batch)
            FMirror.Add(Point.X(), Point.Y());
        if (!Halfway)
            while (!FSet->LayOutSlice(64)) { }
        else
            (void)FSet->LayOutSlice(1);
        return Last;
    }

    void Add(double AX, double AY)
    {
        FSet->Add({ AX, AY });
        FMirror.Add(AX, AY);
    }

    void AddRun(std::uint8_t AOp, bool ALong)
    {
        const int Kind = (AOp >> 4) & 3;
        const int Code = AOp & 0xF;
        if (Kind >= 2) {
            const int Length = Code + 1;
            if (FMiddlePoints + Length > MiddlePointBudget)
                return;
            FMiddlePoints += Length;
            for (int I = 0; I < Length; ++I) {
                if (Kind == 2)
                    Add(7.5, static_cast<double>(FMiddleUp++));
                else
                    Add(7.25, static_cast<double>(-FMiddleDown++));
            }
            return;
        }
        const std::int64_t Length = ALong ? 65'536 : Code + 1;
        if (FRunPoints + Length > RunPointBudget)
            return;
        FRunPoints += Length;
        for (std::int64_t I = 0; I < Length; ++I) {
            if (Kind == 0)
                Add(static_cast<double>(1000 + FUp++), 0);
            else
                Add(static_cast<double>(-1000 - FDown++), 0);
        }
    }

    void Step(std::uint8_t AOp, bool ALong)
    {
        if (AOp < 0x80) {
            Add(GridX[AOp & 0xF], GridY[(AOp >> 4) & 7]);
        } else if (AOp < 0xC0) {
            AddRun(AOp, ALong);
        } else if (AOp < 0xD0) {
            FSet->Clear();
            FMirror.Clear();
        } else if (AOp < 0xE0) {
            FSet.reset();
            FSet.emplace();
            FMirror.Clear();
        } else {
            const auto Size = static_cast<std::int64_t>(FMirror.Points().size());
            if (FCompared + Size > CompareBudget)
                return;
            FCompared += Size;
            Compare(*FSet, FMirror);
        }
    }

    std::optional<TPointSet> FSet { std::in_place };
    testing::TOrderMirror FMirror;
    // Counters of the runs; never reset, so a run after Clear starts afresh beyond the old ones.
    std::int64_t FUp = 0;
    std::int64_t FDown = 0;
    std::int64_t FMiddleUp = 0;
    std::int64_t FMiddleDown = 0;
    std::int64_t FRunPoints = 0;
    std::int64_t FMiddlePoints = 0;
    std::int64_t FCompared = 0;
};

} // namespace
} // namespace quorlane

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize)
{
    quorlane::TSession().Run(AData, ASize);
    return 0;
}
