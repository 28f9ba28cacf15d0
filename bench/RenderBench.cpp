// Where the time of `quorlane --render FILE --add 1000000` goes, on the form's 500 x 500 area with
// both layers drawn (angle 7, shifts 13 and -9), each phase through the code the command runs:
//  - BM_RenderAdd: the fresh start and "Add Random" of 10^6 points from the start of the random
//    sequence;
//  - BM_RenderDraw: a white picture and both layers painted on it, the 10^6 points in place;
//  - BM_RenderEncode: that picture encoded as PNG in memory, as standard output gets it;
//  - BM_RenderSave: that picture saved as a file (encoding, writing, syncing, replacing the
//    target);
//  - BM_RenderCommand: the whole command, the built program run as a child process, from its start
//    to its end.
// No application object, as the command has none.

#include "platform/Random.h"
#include "platform/qt/Picture.h"
#include "platform/qt/PictureFile.h"
#include "platform/qt/QtCanvas.h"
#include "ui/Commands.h"
#include "ui/LayerPaint.h"
#include "ui/Main.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace quorlane {
namespace {

constexpr int Side = FormAreaWidth;
constexpr std::int32_t Points = 1000000;

void FillFromTheStart()
{
    GlobalRandom() = TRandomSource();
    SeedPointSet(FormAreaWidth, FormAreaHeight);
    const std::int32_t Target = AddTarget(std::to_string(Points), Side, Side);
    while (!AddRandomPoints(Target, Side, Side, Target)) { }
}

QImage Draw()
{
    QImage Image = BlankPicture(QSize(Side, Side), 1);
    QPainter Painter(&Image);
    TQtCanvas Canvas;
    Canvas.Begin(Painter, Side, Side);
    PaintOriginalLayer(Canvas);
    Canvas.End();
    Canvas.Begin(Painter, Side, Side);
    PaintTransformedLayer(Canvas, 13, -9, Side, Side, 7);
    Canvas.End();
    return Image;
}

void BM_RenderAdd(benchmark::State& AState)
{
    for (auto _ : AState) {
        FillFromTheStart();
        benchmark::DoNotOptimize(PointSet->Count());
    }
}
BENCHMARK(BM_RenderAdd)->Unit(benchmark::kMillisecond);

void BM_RenderDraw(benchmark::State& AState)
{
    FillFromTheStart();
    for (auto _ : AState) {
        QImage Image = Draw();
        benchmark::DoNotOptimize(Image.constBits());
    }
}
BENCHMARK(BM_RenderDraw)->Unit(benchmark::kMillisecond);

void BM_RenderEncode(benchmark::State& AState)
{
    FillFromTheStart();
    const QImage Image = Draw();
    std::int64_t Bytes = 0;
    for (auto _ : AState) {
        QByteArray Png;
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        QImageWriter Writer(&Buffer, QByteArrayLiteral("png"));
        if (!Writer.write(Image))
            AState.SkipWithError("cannot encode");
        Bytes = Png.size();
    }
    AState.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_RenderEncode)->Unit(benchmark::kMillisecond);

void BM_RenderSave(benchmark::State& AState)
{
    FillFromTheStart();
    const QImage Image = Draw();
    const QTemporaryDir Folder;
    const QString File = Folder.filePath(QStringLiteral("render.png"));
    for (auto _ : AState)
        SavePicture(Image, File);
}
BENCHMARK(BM_RenderSave)->Unit(benchmark::kMillisecond);

void BM_RenderCommand(benchmark::State& AState)
{
    const QTemporaryDir Folder;
    const std::string File = Folder.filePath(QStringLiteral("render.png")).toStdString();
    std::string Program = QUORLANE_BINARY;
    std::string Render = "--render";
    std::string Add = "--add";
    std::string Count = std::to_string(Points);
    char* Arguments[] = { Program.data(), Render.data(), const_cast<char*>(File.c_str()),
        Add.data(), Count.data(), nullptr };
    for (auto _ : AState) {
        pid_t Child = 0;
        int Status = 0;
        if (posix_spawn(&Child, Program.c_str(), nullptr, nullptr, Arguments, environ) != 0
            || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)
            || WEXITSTATUS(Status) != 0) {
            AState.SkipWithError("the command failed");
            break;
        }
    }
}
BENCHMARK(BM_RenderCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quorlane

BENCHMARK_MAIN();
