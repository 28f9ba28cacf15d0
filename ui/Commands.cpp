#include "ui/Commands.h"

#include "platform/Checked.h"
#include "platform/Convert.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Random.h"
#include "ui/LayerPaint.h"
#include "ui/Main.h"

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

bool AddRandomPoints(std::int32_t ATarget, int AWidth, int AHeight, std::int32_t AMaxDraws)
{
    for (std::int32_t I = 0; I != AMaxDraws && PointSet->Count() < ATarget; ++I) {
        const double X = Random() * AWidth;
        const double Y = Random() * AHeight;
        PointSet->Add({ X, Y });
    }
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
