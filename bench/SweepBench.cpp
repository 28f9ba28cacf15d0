// Where the time of `quorlane --render sweep.gif --add 10000 --sweep angle=-45..45` goes, through
// the code the command runs, on the form's 500 x 500 area with both layers drawn (the whole
// command against the loop of 91 renders put together by ImageMagick: bench/sweep):
//  - BM_SweepPaint: the 91 frames painted, each a white picture with both layers on it;
//  - BM_SweepWrite: the same frames painted and encoded as the GIF, into memory;
//  - BM_SweepSave: the same into a file, as the command saves it (written, synced, replaced).
// The difference of the first two is the encoding. No application object, as the command has
// none.

#include "platform/Random.h"
#include "ui/Commands.h"
#include "ui/Main.h"
#include "ui/Sweep.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <string>

namespace quorlane {
namespace {

constexpr std::int32_t Points = 10000;
const TSweep Sweep { TSweptSlider::TrackBarAngle, MinAngle, MaxAngle, 1, DefaultFramesPerSecond };

void FillFromTheStart()
{
    GlobalRandom() = TRandomSource();
    SeedPointSet(FormAreaWidth, FormAreaHeight);
    const std::int32_t Target = AddTarget(std::to_string(Points), FormAreaWidth, FormAreaHeight);
    while (!AddRandomPoints(Target, FormAreaWidth, FormAreaHeight, Target)) { }
}

void BM_SweepPaint(benchmark::State& AState)
{
    FillFromTheStart();
    for (auto _ : AState)
        for (int Frame = 0; Frame < FrameCount(Sweep); ++Frame) {
            const QImage Image = PaintView(FrameView(TView {}, Sweep, Frame));
            benchmark::DoNotOptimize(Image.constBits());
        }
}
BENCHMARK(BM_SweepPaint)->Unit(benchmark::kMillisecond);

void BM_SweepWrite(benchmark::State& AState)
{
    FillFromTheStart();
    qsizetype Bytes = 0;
    for (auto _ : AState) {
        QByteArray Gif;
        QBuffer Buffer(&Gif);
        Buffer.open(QIODevice::WriteOnly);
        if (QString Error; !WriteSweep(Buffer, TView {}, Sweep, Error))
            AState.SkipWithError("cannot encode");
        Bytes = Gif.size();
    }
    AState.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_SweepWrite)->Unit(benchmark::kMillisecond);

void BM_SweepSave(benchmark::State& AState)
{
    FillFromTheStart();
    const QTemporaryDir Folder;
    const QString File = Folder.filePath(QStringLiteral("sweep.gif"));
    for (auto _ : AState)
        SaveSweep(TView {}, Sweep, File);
}
BENCHMARK(BM_SweepSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlane

BENCHMARK_MAIN();
