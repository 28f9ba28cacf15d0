#pragma once

// The picture without the window:
//
//   quorlane --render FILE [--size WxH] [--clear] [--add N]... [--angle A] [--shift X,Y]
//            [--hide original|transformed]... [--stats] [--sweep SLIDER=FROM..TO[:STEP] [--fps N]]
//
// The window's own commands, on the window's point set and canvas, applied to a fresh start: the
// three seeds a start shows (those of the form's 500 x 500 area, as the window seeds before it is
// laid out), then every --clear ("Clear All") and --add N ("Add Random" with the count text N) in
// the order given, on a drawing area of WxH pixels (500x500 unless given, 0 allowed as the window
// allows it); then the sliders (--angle, --shift, clamped to the sliders' ranges) and the layer
// switches. The picture is what the window's "Copy Picture" gives after the same commands at a
// scale of 1, written as "Save Picture…" writes it; FILE "-" writes PNG to standard output.
// --stats prints the four statistics boxes' texts, one per line, to standard output, or to
// standard error when the picture goes to standard output; into a file they are written just
// before the picture takes the file's place, so that a failure to write them leaves no picture.
// A format's limit on the size (PictureFile.h) is told before any point is added.
//
// --sweep makes FILE an animation (Sweep.h) instead: a GIF of the picture with the slider (angle,
// xshift or yshift) at each value of the range in turn, at --fps frames per second (10 unless
// given), each frame what --render gives with the slider at that value; "-" writes it to standard
// output. A sweep to a file shows its frames on standard error while that is a terminal. A sweep
// that goes beyond its slider's range, runs backwards or has one frame only, --fps without a sweep
// and a FILE whose suffix is no animation format are errors, found before any command runs.
//
// No window system is needed: no application object but QCoreApplication, and the canvas draws
// into an image.
//
// --clear and --add may be given any number of times, --hide twice (both layers hidden, as the
// window can), every other option once; an option may be written with one dash or two, and its
// value after "=" or as the next argument.

#include "ui/Commands.h"
#include "ui/Sweep.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlane {

// A command line the program cannot make sense of; its message is shown with the usage.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRenderJob {
    // One "Clear All" (Clear) or one "Add Random" with the count text Count.
    struct TStep {
        bool Clear = false;
        std::string Count;
    };

    QString FileName; // "-" for standard output
    int Width = FormAreaWidth;
    int Height = FormAreaHeight;
    std::vector<TStep> Steps;
    std::int32_t Angle = 0;
    std::int32_t XShift = 0;
    std::int32_t YShift = 0;
    bool ShowOriginal = true;
    bool ShowTransformed = true;
    bool PrintStatistics = false;
    // --sweep (with --fps): an animation of the slider's values, which replace its own.
    std::optional<TSweep> Sweep;
};

// Whether the command line asks for a picture: one of its arguments is an option above. One with
// --help-all does not, so that Qt's own options can be listed.
[[nodiscard]] bool AsksForRender(int AArgc, char** AArgv);

// The job of a command line that asks for a picture. Raises TUsageError for an unknown or repeated
// option, a missing or unwanted value, an argument that is no option, and a missing --render; and
// TError for a size, angle, shift, layer, sweep or frame rate that cannot be read or is refused
// (counts are read as they are added).
[[nodiscard]] TRenderJob ParseRenderCommandLine(const QStringList& AArguments);

// Carries out AJob's commands (the start, --clear and --add) on PointSet, from a fresh start of it
// and the random sequence as it stands. Raises the window's errors.
void RunCommands(const TRenderJob& AJob);
// The sliders, layers and size that AJob's picture shows.
[[nodiscard]] TView ViewOf(const TRenderJob& AJob);

// Carries out AJob's commands, from a fresh start of PointSet and the random sequence as it stands
// (a run starts it at its beginning), and returns the picture. Raises the window's errors.
[[nodiscard]] QImage RenderPicture(const TRenderJob& AJob);

// The whole run of such a command line, from main: returns the exit status, 0 when the picture
// (and the statistics) are written, 1 otherwise, with the message on standard error, prefixed
// with the program's name (and followed by the usage for a usage error), the user's text in it
// shown as TerminalText shows it; no file is left then (into a device, a FIFO or /dev/stdout,
// what went out before the failure stays there). A standard stream the caller closed is a failure
// to write to it, never a number that a file the program opens takes.
[[nodiscard]] int RunRender(int& AArgc, char** AArgv);

} // namespace quorlane
