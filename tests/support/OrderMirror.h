#pragma once

// The point set's answers without a tree, for tests and fuzzers to hold it against: an unbalanced
// search tree hangs a new point below the deeper of its two neighbours in order, so its depth is
// one more than theirs. Fast for chains too, since nothing is walked.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

namespace quorlane::testing {

class TOrderMirror {
public:
    // The points in ascending order, each with its depth.
    using TPoints = std::map<std::pair<double, double>, std::int64_t>;

    void Add(double AX, double AY)
    {
        const auto [Where, Inserted] = FPoints.try_emplace({ AX, AY }, 0);
        if (!Inserted)
            return;
        std::int64_t Depth = 0;
        if (Where != FPoints.begin())
            Depth = std::prev(Where)->second + 1;
        if (const auto After = std::next(Where); After != FPoints.end())
            Depth = std::max(Depth, After->second + 1);
        Where->second = Depth;
        FDepthSum += Depth;
        FHeight = std::max(FHeight, Depth + 1);
    }
    void Clear() { *this = {}; }

    [[nodiscard]] const TPoints& Points() const noexcept { return FPoints; }
    [[nodiscard]] std::size_t Size() const noexcept { return FPoints.size(); }
    [[nodiscard]] std::int64_t Height() const noexcept { return FHeight; }
    [[nodiscard]] std::int64_t DepthSum() const noexcept { return FDepthSum; }
    [[nodiscard]] double Average() const noexcept
    {
        return FPoints.empty() ? 0.0 : static_cast<double>(FDepthSum) / FPoints.size();
    }

private:
    TPoints FPoints;
    std::int64_t FDepthSum = 0;
    std::int64_t FHeight = 0;
};

} // namespace quorlane::testing
