#pragma once

// The points a point set's Visit yields, in the order it yields them. Visit takes a plain procedure
// without context, so they are gathered in a variable of this header's own: one gathering at a
// time, on one thread.

#include "model/PointSets.h"

#include <utility>
#include <vector>

namespace quorlane::testing {

[[nodiscard]] inline std::vector<TVector>& GatheredPoints()
{
    static std::vector<TVector> Points;
    return Points;
}

[[nodiscard]] inline std::vector<TVector> VisitedPoints(const TPointSet& ASet)
{
    GatheredPoints().clear();
    ASet.Visit([](const TVector& AVector) { GatheredPoints().push_back(AVector); });
    return std::exchange(GatheredPoints(), {});
}

} // namespace quorlane::testing
