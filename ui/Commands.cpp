#include "ui/Commands.h"

#include "platform/Checked.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Random.h"
#include "ui/LayerPaint.h"
#include "ui/Main.h"

#include <algorithm>
#include <cmath>

namespace quorlane {

void SeedPointSet(int AWidth, int AHeight)
{
    PointSet = std::make_unique<TPointSet>();
    PointSetChanged();
    CenterX = AWidth / 2;
    CenterY = AHeight / 2;
    PointSet->Add({ static_cast<double>(CenterX), static_cast<double>(CenterY) });
    PointSet->Add({ CenterX + AWidth / 10.0, static_cast<double>(CenterY) });
    PointSet->Add({ static_cast<double>(CenterX), CenterY + AHeight / 10.0 });
}

std::int32_t AddTarget(std::string_view ACount, int AWidth, int AHeight)
{
    const std::int32_t Added = StrToInt(ACount);
    if (Added < 0)
        throw TError("The number of points to add cannot be negative");
    const std::int32_t Target = CheckedAdd(Added, PointSet->Count());
    // Every point of an area without size is (0, 0): the count could never grow by more than one.
    if (Added > 0 && AWidth == 0 && AHeight == 0)
        throw TError("The drawing area has no size, so no points can be added");
    return Target;
}

namespace {

// A batch's temporary memory is about as large as the nodes it adds: batches of at most a quarter
// of the growth keep the add's peak within a third above it. Smaller adds go in one batch.
constexpr std::int32_t GrowthPerBatch = 4;
constexpr std::int32_t SmallAdd = 1 << 14;

// The points added one by one in a step: a fraction of a millisecond's work.
constexpr std::int32_t SinglesPerStep = 512;

[[nodiscard]] TVector RandomPoint(int AWidth, int AHeight) noexcept
{
    const double X = Random() * AWidth;
    const double Y = Random() * AHeight;
    return { X, Y };
}

} // namespace

TRandomAdd::TRandomAdd(
    std::int32_t ATarget, int AWidth, int AHeight, std::int32_t AMaxDraws) noexcept
    : FTarget(ATarget)
    , FWidth(AWidth)
    , FHeight(AHeight)
    , FDrawsLeft(std::max(AMaxDraws, 0))
    , FGrowth(std::max(ATarget - PointSet->Count(), 0))
{ }

bool TRandomAdd::Step()
{
    TPointSet& Set = *PointSet;
    const std::int32_t Draws = std::min(std::max(FTarget - Set.Count(), 0), FDrawsLeft);
    if (Draws == 0)
        return !FBatched || Set.LayOutSlice();
    // A batch's merge goes on in slices, which Add would take all at once.
    if (Set.IsMergingBatch()) {
        (void)Set.LayOutSlice();
        return false;
    }
    const std::int32_t Batch
        = Set.BatchSize(std::min(Draws, std::max(FGrowth / GrowthPerBatch, SmallAdd)));
    if (Batch > 0) {
        if (!Set.IsLaidOut()) {
            (void)Set.LayOutSlice();
            return false;
        }
        Set.AddBatch(Batch, [this](std::int32_t) { return RandomPoint(FWidth, FHeight); });
        FDrawsLeft -= Batch;
        FBatched = true;
        return false;
    }
    for (std::int32_t I = 0; I != SinglesPerStep && FDrawsLeft != 0 && Set.Count() < FTarget; ++I) {
        --FDrawsLeft;
        Set.Add(RandomPoint(FWidth, FHeight));
    }
    return false;
}

bool AddRandomPoints(std::int32_t ATarget, int AWidth, int AHeight, std::int32_t AMaxDraws)
{
    TRandomAdd Add(ATarget, AWidth, AHeight, AMaxDraws);
    while (!Add.Step()) { }
    return PointSet->Count() >= ATarget;
}

void ClearPoints()
{
    PointSet->Clear();
    PointSetChanged();
}

TStatistics CountStatistics()
{
    const std::int32_t Count = PointSet->Count();
    const auto MinHeight = static_cast<std::int32_t>(std::ceil(std::log2(Count + 1.0)));
    return { IntToStr(Count), IntToStr(MinHeight), IntToStr(TreeHeight(PointSet.get())), {} };
}

std::string AverageStatistic(std::string_view ADecimalSeparator)
{
    return FormatFixed2(AverageRootDistance(PointSet.get()), ADecimalSeparator);
}

TStatistics Statistics(std::string_view ADecimalSeparator)
{
    TStatistics Shown = CountStatistics();
    Shown.AvgRootDist = AverageStatistic(ADecimalSeparator);
    return Shown;
}

void CheckPictureSize(int AWidth, int AHeight)
{
    if (AWidth <= 0 || AHeight <= 0)
        throw TError("The drawing area has no size, so it has no picture");
}

} // namespace quorlane
