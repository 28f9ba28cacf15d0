#pragma once

// The window's commands on the one point set, without the window: the start's seeds, "Add Random",
// "Clear All" and the statistics boxes' texts. The window's handlers call them with their controls'
// values, and so does the picture made from the command line, so that both give the same points.
// All of them work on the module-level PointSet of Main; errors are raised as TError with the
// messages the window shows.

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

// Adds random points scaled to AWidth x AHeight until PointSet holds ATarget, drawing at most
// AMaxDraws times (a duplicate that the set rejects costs a draw). Returns whether it got there.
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
