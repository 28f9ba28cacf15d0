#pragma once

// A slider's sweep as an animation: the picture of the drawing area with one slider at each value
// of a range in turn, the rest of the view as it stands, kept as a GIF (platform/qt/Animation.h).
// `quorlane --render FILE.gif ... --sweep angle=-10..10` and the window's "Save Animation…" both
// make it here, from the module-level PointSet of Main.
//
// PaintView paints the picture of PointSet as the drawing area shows it at a scale of 1, in a view
// of the given size, sliders and layers: white, then the visible layers over it; it is what the
// window's "Copy Picture" gives and what `--render` writes. Raises "The drawing area has no size,
// so it has no picture" for a view without pixels.
//
// ParseSweep reads a sweep as the command line gives it: "<slider>=<from>..<to>" or
// "<slider>=<from>..<to>:<step>", the slider one of angle, xshift and yshift, the numbers read as
// the count box reads them. CheckSweep then checks it, and raises TError for a range beyond the
// slider's, one that runs backwards, and one with a single value (an empty range, or a step longer
// than the range); a step below 1; and frames per second outside 1 to MaxFramesPerSecond. The
// frames are the values from, from + step, ... up to to (which is the last one when the range is a
// whole number of steps).
//
// SaveSweep and WriteSweep check the sweep and write its animation, one frame per value, each
// PaintView of AView with the slider at that value, each shown for FrameDelay hundredths of a
// second, to a file (by the save rules of SaveAnimation) or to a device; AProgress is told the
// frames done so far and their count, again and again, and cancels the save when it returns false;
// ABeforeCommit is called just before the file takes the target's place, as SavePicture's is.

#include "ui/Commands.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QIODevice;
class QWidget;

namespace quorlane {

inline constexpr int DefaultFramesPerSecond = 10;
// A GIF delay is a whole number of hundredths of a second, and browsers show a delay below 2 as a
// slow 10.
inline constexpr int MaxFramesPerSecond = 50;

struct TView {
    int Width = FormAreaWidth;
    int Height = FormAreaHeight;
    std::int32_t Angle = 0;
    std::int32_t XShift = 0;
    std::int32_t YShift = 0;
    bool ShowOriginal = true;
    bool ShowTransformed = true;
};

// The sliders, by their controls' names.
enum class TSweptSlider { TrackBarAngle, TrackBarX, TrackBarY };

struct TSweep {
    TSweptSlider Slider = TSweptSlider::TrackBarAngle;
    std::int32_t From = 0;
    std::int32_t To = 0;
    std::int32_t Step = 1;
    int FramesPerSecond = DefaultFramesPerSecond;
};

[[nodiscard]] QImage PaintView(const TView& AView);

[[nodiscard]] TSweep ParseSweep(const QString& AText);
void CheckSweep(const TSweep& ASweep);

[[nodiscard]] int FrameCount(const TSweep& ASweep);
// AView with the swept slider at the value of frame AFrame.
[[nodiscard]] TView FrameView(const TView& AView, const TSweep& ASweep, int AFrame);
[[nodiscard]] int FrameDelay(const TSweep& ASweep);

using TSweepProgress = std::function<bool(int ADone, int ACount)>;

bool SaveSweep(const TView& AView, const TSweep& ASweep, const QString& AFileName,
    const TSweepProgress& AProgress = {}, const std::function<void()>& ABeforeCommit = {});
[[nodiscard]] bool WriteSweep(
    QIODevice& ADevice, const TView& AView, const TSweep& ASweep, QString& AError);

// The window's question for "Save Animation…": the angle's sweep, around ACurrentAngle to begin
// with (ten degrees each way, within the slider), in steps of a degree at the default frames per
// second; nothing when the user cancels.
[[nodiscard]] std::optional<TSweep> AskAngleSweep(QWidget* AParent, std::int32_t ACurrentAngle);

} // namespace quorlane
