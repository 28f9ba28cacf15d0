#pragma once

// The window's commands on the one point set, without the window: the start's seeds, "Add Random",
// "Clear All" and the statistics boxes' texts. The window's handlers call them with their controls'
// values, and so does the picture made from the command line, so that both give the same points.
// All of them work on the module-level PointSet of Main; errors are raised as TError with the
// messages the window shows.

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlane {

// The drawing area's size in the window's form: the size a start seeds the set for when the form
// is not scaled to the font.
inline constexpr int FormAreaWidth = 500;
inline constexpr int FormAreaHeight = 500;

// The sliders' ranges; a position outside is clamped to them, as a slider clamps it.
inline constexpr std::int32_t MinAngle = -45;
inline constexpr std::int32_t MaxAngle = 45;
inline constexpr std::int32_t MinShift = -300;
inline constexpr std::int32_t MaxShift = 300;

// Replaces PointSet with a new one holding the three seeds about the centre of an area of AWidth x
// AHeight, and sets CenterX and CenterY to that centre.
void SeedPointSet(int AWidth, int AHeight);

// The count PointSet is to reach for "Add Random" with the count text ACount on an area of AWidth x
// AHeight. Raises "'<text>' is not a valid integer value", "The number of points to add cannot be
// negative", "Integer overflow", or "The drawing area has no size, so no points can be added", in
// that order of checks; nothing changes.
[[nodiscard]] std::int32_t AddTarget(std::string_view ACount, int AWidth, int AHeight);

// "Add Random" in steps: random points scaled to AWidth x AHeight go into PointSet until it holds
// ATarget, at most AMaxDraws of them drawn (a duplicate that the set rejects costs a draw), the
// same points as if each were added on its own: in batches where they pay, else one by one. An add
// that went in batches ends with the set laid out. Each step does a bounded amount of work (some
// tens of milliseconds at most, at any size), so that the caller can show progress and stop
// between two: the set then holds the points drawn so far, and the random sequence goes on after
// them. A step raises what TPointSet::Add raises, with the set holding the points drawn until the
// one that failed.
class TRandomAdd {
public:
    TRandomAdd(
        std::int32_t ATarget, int AWidth, int AHeight, std::int32_t AMaxDraws = INT32_MAX) noexcept;

    // Does the next step; returns whether the add is over (then a step does nothing).
    [[nodiscard]] bool Step();

private:
    std::int32_t FTarget;
    int FWidth;
    int FHeight;
    std::int32_t FDrawsLeft;
    // What the add is to grow the set by, on which the size of its batches depends.
    std::int32_t FGrowth;
    bool FBatched = false;
};

// The whole of a TRandomAdd at once. Returns whether PointSet holds ATarget.
[[nodiscard]] bool AddRandomPoints(
    std::int32_t ATarget, int AWidth, int AHeight, std::int32_t AMaxDraws);

void ClearPoints();

// The four statistics boxes' texts for PointSet, the average with ADecimalSeparator. Raises
// "Integer overflow" when the average cannot be had: the sum of the depths leaves 32 bits.
struct TStatistics {
    std::string Points;
    std::string MinHeight;
    std::string Height;
    std::string AvgRootDist;
};
[[nodiscard]] TStatistics Statistics(std::string_view ADecimalSeparator);

// The same in two steps, for a display that shows what it can: the first three texts, which
// cannot fail (AvgRootDist left empty), and the average's, which raises as above.
[[nodiscard]] TStatistics CountStatistics();
[[nodiscard]] std::string AverageStatistic(std::string_view ADecimalSeparator);

// Raises "The drawing area has no size, so it has no picture" for an area without pixels.
void CheckPictureSize(int AWidth, int AHeight);

} // namespace quorlane
