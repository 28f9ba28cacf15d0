// The window's hot paths against their floors and baselines. Each benchmark times the window and
// its baseline alternately within every iteration, so that a change in the machine's speed touches
// both alike; the iteration time is the window's, and the counters give both times (ms) and their
// ratio:
//  - BM_Repaint: a repaint of the drawing area (both layers, turned and shifted) against the floor,
//    the same points in order in a flat array with the same arithmetic and the same pixel writes,
//    clipped at the image's edge pixel by pixel as the canvas clips; the floor's image is checked
//    to equal the window's before anything is timed;
//  - BM_AddRandom: "Add Random" of N points against inserting the same points into a plain pooled
//    unbalanced tree;
//  - BM_Statistics: TreeHeight and AverageRootDistance against one Visit with an empty action;
//  - BM_NearBudget: "Add Random" of 0 points (the statistics) and a repaint, on a set filled up to
//    its memory budget against the same points in a set far below its budget;
//  - BM_Repaint_DrawEllipse: the same walks drawing each dot with QPainter::drawEllipse;
//  - BM_AddRandom_Memory: the resident growth and the peak of one "Add Random" per point.

#include "model/TransformedPosition.h"
#include "platform/Errors.h"
#include "platform/Memory.h"
#include "platform/Random.h"
#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"
#include "tests/support/VisitedPoints.h"
#include "ui/Main.h"

#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace quorlane {
namespace {

constexpr int Side = 500; // the drawing area of the form
constexpr std::int32_t BenchAngle = 7;
constexpr std::int32_t BenchXShift = 13;
constexpr std::int32_t BenchYShift = -9;

std::unique_ptr<TForm1> Window;

template <typename T> T* Control(const char* AName)
{
    return Window->findChild<T*>(QString::fromLatin1(AName));
}

void AddRandom(std::int64_t ACount)
{
    Control<QLineEdit>("EditAddPoints")->setText(QString::number(ACount));
    Control<QPushButton>("AddButton")->click();
}

void ClearAll()
{
    Control<QPushButton>("ClearButton")->click();
    GlobalRandom() = TRandomSource();
}

// The window holding ACount random points, turned and shifted.
void PrepareWindow(std::int64_t ACount)
{
    if (!Window) {
        Window = std::make_unique<TForm1>();
        // The progress dialog would repaint the window while points are added.
        Window->SetProgressDelay(std::chrono::hours(1));
        Window->show();
        QCoreApplication::processEvents();
        Control<QSlider>("TrackBarAngle")->setValue(BenchAngle);
        Control<QSlider>("TrackBarX")->setValue(BenchXShift);
        Control<QSlider>("TrackBarY")->setValue(BenchYShift);
    }
    if (PointSet->Count() != ACount) {
        ClearAll();
        AddRandom(ACount);
        QCoreApplication::processEvents();
    }
}

double Seconds(std::chrono::steady_clock::duration ADuration)
{
    return std::chrono::duration<double>(ADuration).count();
}

// Times AFirst and ASecond alternately, in turn first within an iteration; reports the first as
// the iteration's time and both (ms, per iteration) with their ratio as counters.
template <typename TFirst, typename TSecond>
void Interleave(benchmark::State& AState, const char* AFirstName, TFirst&& AFirst,
    const char* ASecondName, TSecond&& ASecond)
{
    using TClock = std::chrono::steady_clock;
    double First = 0;
    double Second = 0;
    bool FirstGoesFirst = true;
    for (auto _ : AState) {
        double ThisFirst = 0;
        for (int Turn = 0; Turn < 2; ++Turn) {
            const auto Start = TClock::now();
            if ((Turn == 0) == FirstGoesFirst) {
                AFirst();
                ThisFirst = Seconds(TClock::now() - Start);
                First += ThisFirst;
            } else {
                ASecond();
                Second += Seconds(TClock::now() - Start);
            }
        }
        AState.SetIterationTime(ThisFirst);
        FirstGoesFirst = !FirstGoesFirst;
    }
    const double Iterations = static_cast<double>(AState.iterations());
    AState.counters[std::string(AFirstName) + "_ms"] = 1e3 * First / Iterations;
    AState.counters[std::string(ASecondName) + "_ms"] = 1e3 * Second / Iterations;
    AState.counters["ratio"] = Second > 0 ? First / Second : 0;
}

// The same with two baselines, the three taking turns at going first: ratio is the first's time
// over the second's, and ratio_<third> over the third's.
template <typename TFirst, typename TSecond, typename TThird>
void Interleave(benchmark::State& AState, const char* AFirstName, TFirst&& AFirst,
    const char* ASecondName, TSecond&& ASecond, const char* AThirdName, TThird&& AThird)
{
    using TClock = std::chrono::steady_clock;
    double Times[3] = { 0, 0, 0 };
    int Rotation = 0;
    for (auto _ : AState) {
        double ThisFirst = 0;
        for (int Turn = 0; Turn < 3; ++Turn) {
            const int Which = (Turn + Rotation) % 3;
            const auto Start = TClock::now();
            if (Which == 0)
                AFirst();
            else if (Which == 1)
                ASecond();
            else
                AThird();
            const double Time = Seconds(TClock::now() - Start);
            Times[Which] += Time;
            if (Which == 0)
                ThisFirst = Time;
        }
        AState.SetIterationTime(ThisFirst);
        Rotation = (Rotation + 1) % 3;
    }
    const double Iterations = static_cast<double>(AState.iterations());
    AState.counters[std::string(AFirstName) + "_ms"] = 1e3 * Times[0] / Iterations;
    AState.counters[std::string(ASecondName) + "_ms"] = 1e3 * Times[1] / Iterations;
    AState.counters[std::string(AThirdName) + "_ms"] = 1e3 * Times[2] / Iterations;
    AState.counters["ratio"] = Times[1] > 0 ? Times[0] / Times[1] : 0;
    AState.counters[std::string("ratio_") + AThirdName] = Times[2] > 0 ? Times[0] / Times[2] : 0;
}

// Paints the points of both layers into a Side x Side image as the window does.
class TFlatPaint {
public:
    explicit TFlatPaint(const std::vector<TVector>& APoints)
        : FPoints(APoints)
        , FImage(Side, Side, QImage::Format_RGB32)
    { }

    [[nodiscard]] const QImage& Image() const noexcept { return FImage; }

protected:
    // The dot of P, clipped pixel by pixel at the image's edge.
    void PlotClipped(TPoint P) noexcept
    {
        const std::int64_t X = static_cast<std::int64_t>(P.X) - 1;
        const std::int64_t Y = static_cast<std::int64_t>(P.Y) - 1;
        for (std::int64_t R = std::max<std::int64_t>(Y, 0); R < std::min<std::int64_t>(Y + 2, Side);
             ++R)
            for (std::int64_t C = std::max<std::int64_t>(X, 0);
                 C < std::min<std::int64_t>(X + 2, Side); ++C)
                Bits()[R * Stride() + C] = 0xFF000000u;
    }
    std::uint32_t* Bits() noexcept { return reinterpret_cast<std::uint32_t*>(FImage.bits()); }
    std::ptrdiff_t Stride() const noexcept { return FImage.bytesPerLine() / 4; }

    const std::vector<TVector>& FPoints;
    QImage FImage;
};

// The floor: the same points in order in a flat array, both layers with the arithmetic prepared
// once per layer and one branch per dot (rounding clear of a half and the four pixels inside);
// every other dot at its exact position, clipped pixel by pixel.
class TFloor final : public TFlatPaint {
public:
    using TFlatPaint::TFlatPaint;

    // Both layers on white; or one of them.
    void Paint(bool AOriginal = true, bool ATransformed = true)
    {
        FImage.fill(Qt::white);
        std::uint32_t* const Pixels = Bits();
        const std::ptrdiff_t Pitch = Stride();
        // Dots at (1, 1) to (Side - 1, Side - 1) lie inside.
        constexpr std::uint64_t Last = Side - 2;
        const auto Write = [Pixels, Pitch](std::int64_t AX, std::int64_t AY) {
            std::uint32_t* Row = Pixels + (AY - 1) * Pitch + (AX - 1);
            Row[0] = Row[1] = Row[Pitch] = Row[Pitch + 1] = 0xFF000000u;
        };
        for (const TVector& P : FPoints) {
            if (!AOriginal)
                break;
            const auto [X, Y] = detail::RoundToNearest(P.X(), P.Y());
            if ((static_cast<std::uint64_t>(X - 1) <= Last)
                & (static_cast<std::uint64_t>(Y - 1) <= Last)) [[likely]]
                Write(X, Y);
            else
                PlotClipped(ExactTransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0));
        }
        const TLayerTransform L = PrepareLayerTransform(
            BenchXShift, BenchYShift, Side / 2, Side / 2, BenchAngle, 1, Side - 1, 1, Side - 1);
        for (const TVector& P : FPoints) {
            if (!ATransformed)
                break;
            const auto [X, Y] = L.RoundClear(P.X(), P.Y());
            if ((static_cast<std::uint64_t>(X - 1) <= Last)
                & (static_cast<std::uint64_t>(Y - 1) <= Last)) [[likely]]
                Write(X, Y);
            else
                PlotClipped(ExactTransformedPosition(
                    P.X(), P.Y(), BenchXShift, BenchYShift, Side / 2, Side / 2, BenchAngle));
        }
        benchmark::DoNotOptimize(Pixels);
    }
};

// Counts the paints of the widgets it watches.
class TPaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// The pixels of the window's drawing area (inside its frame) as a repaint leaves them.
QImage WindowPixels()
{
    auto* Area = Control<TPanel>("Panel2");
    QImage Shot(Area->size(), QImage::Format_RGB32);
    Area->render(&Shot);
    return Shot.copy(Control<QWidget>("PaintBox1")->geometry());
}

void BM_Repaint(benchmark::State& AState)
{
    PrepareWindow(AState.range(0));
    if (Control<QWidget>("PaintBox1")->size() != QSize(Side, Side)) {
        AState.SkipWithError("the drawing area is not 500 x 500");
        return;
    }
    const std::vector<TVector> Points = testing::VisitedPoints(*PointSet);
    TFloor Floor(Points);
    Floor.Paint();
    if (WindowPixels() != Floor.Image()) {
        AState.SkipWithError("the floor's pixels differ from the window's");
        return;
    }
    // As a slider's move asks for it: the transformed layer's box, and what lies beneath it.
    auto* Box = Control<QWidget>("PaintBox2");
    TPaintCounter Counter;
    Box->installEventFilter(&Counter);
    Interleave(
        AState, "window",
        [Box] {
            Box->update();
            QCoreApplication::processEvents();
        },
        "floor", [&Floor] { Floor.Paint(); });
    Box->removeEventFilter(&Counter);
    if (Counter.Paints != AState.iterations())
        AState.SkipWithError("a timed repaint did not paint the layers");
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// One layer's paint as the window's box paints it, into a Side x Side image on white (the original
// layer's without its kept picture, so that it walks the set every time), against the floor's
// same layer; the pixels checked equal first.
void BM_LayerWalk(benchmark::State& AState)
{
    PrepareWindow(AState.range(0));
    const bool Original = AState.range(1) == 0;
    const std::vector<TVector> Points = testing::VisitedPoints(*PointSet);
    TFloor Floor(Points);
    QImage Image(Side, Side, QImage::Format_RGB32);
    TLayerPicture Memory;
    const auto PaintLayer = [&] {
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TQtCanvas Canvas;
        Canvas.Begin(Painter, Side, Side);
        if (Original)
            PaintOriginalLayer(Canvas);
        else
            PaintTransformedLayer(
                Canvas, Memory, nullptr, BenchXShift, BenchYShift, Side, Side, BenchAngle);
        Canvas.End();
    };
    PaintLayer();
    Floor.Paint(Original, !Original);
    if (Image != Floor.Image()) {
        AState.SkipWithError("the floor's pixels differ from the layer's");
        return;
    }
    Interleave(AState, Original ? "original" : "transformed", PaintLayer, "floor",
        [&Floor, Original] { Floor.Paint(Original, !Original); });
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// A canvas that draws every dot with QPainter::drawEllipse, as a naive port would.
class TEllipseCanvas final : public TCanvas {
public:
    QPainter* Painter = nullptr;

    void Ellipse(
        std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight, std::int32_t ABottom) override
    {
        Painter->drawEllipse(QRect(ALeft, ATop, ARight - ALeft, ABottom - ATop));
    }
};

TEllipseCanvas* EllipseCanvas = nullptr;
void DrawOriginalWithEllipses(const TVector& AVector)
{
    AVector.Draw(*EllipseCanvas, 0, 0, 0, 0, 0);
}
void DrawTransformedWithEllipses(const TVector& AVector)
{
    AVector.Draw(*EllipseCanvas, BenchXShift, BenchYShift, Side / 2, Side / 2, BenchAngle);
}

void BM_Repaint_DrawEllipse(benchmark::State& AState)
{
    PrepareWindow(AState.range(0));
    QImage Image(Side, Side, QImage::Format_RGB32);
    TEllipseCanvas Canvas;
    EllipseCanvas = &Canvas;
    for (auto _ : AState) {
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        Painter.setPen(Qt::black);
        Painter.setBrush(Qt::black);
        Canvas.Painter = &Painter;
        PointSet->Visit(DrawOriginalWithEllipses);
        PointSet->Visit(DrawTransformedWithEllipses);
    }
    AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// The same points as "Add Random" into an empty set, into a pooled unbalanced tree and nothing
// else.
void InsertOnly(std::int64_t ACount)
{
    struct TPlainNode {
        double X, Y;
        std::uint32_t Left, Right;
    };
    constexpr std::uint32_t Nil = UINT32_MAX;
    TRandomSource Source;
    // The same kind of memory as the set's pool (pages of its own, large ones where offered).
    const std::size_t Bytes = static_cast<std::size_t>(ACount) * sizeof(TPlainNode);
    auto* Nodes = static_cast<TPlainNode*>(MapPages(Bytes));
    if (Nodes == nullptr)
        throw std::bad_alloc();
    std::int64_t Size = 0;
    std::uint32_t Root = Nil;
    while (Size < ACount) {
        const double X = Source.Next() * Side;
        const double Y = Source.Next() * Side;
        std::uint32_t* Link = &Root;
        bool Duplicate = false;
        while (*Link != Nil) {
            TPlainNode& N = Nodes[*Link];
            if (X < N.X || (X == N.X && Y < N.Y))
                Link = &N.Left;
            else if (X > N.X || Y > N.Y)
                Link = &N.Right;
            else {
                Duplicate = true;
                break;
            }
        }
        if (!Duplicate) {
            *Link = static_cast<std::uint32_t>(Size);
            Nodes[Size++] = { X, Y, Nil, Nil };
        }
    }
    benchmark::DoNotOptimize(Nodes);
    UnmapPages(Nodes, Bytes);
}

void BM_AddRandom(benchmark::State& AState)
{
    PrepareWindow(0);
    const std::int64_t Count = AState.range(0);
    Interleave(
        AState, "command",
        [Count] {
            ClearAll();
            AddRandom(Count);
        },
        "insert_only", [Count] { InsertOnly(Count); });
    ClearAll();
    AState.SetItemsProcessed(AState.iterations() * Count);
}

void Nothing(const TVector&) { }

void BM_Statistics(benchmark::State& AState)
{
    PrepareWindow(AState.range(0));
    Interleave(
        AState, "statistics",
        [] {
            benchmark::DoNotOptimize(TreeHeight(PointSet.get()));
            benchmark::DoNotOptimize(AverageRootDistance(PointSet.get()));
        },
        "walk", [] { PointSet->Visit(Nothing); });
}

void BM_Add100(benchmark::State& AState)
{
    PrepareWindow(AState.range(0));
    for (auto _ : AState)
        AddRandom(100);
}

// A set filled up to a budget of about 40 bytes per point of the benchmark's size, against the
// same points in a set with the default budget, each put in the window in turn.
void BM_NearBudget(benchmark::State& AState)
{
    PrepareWindow(0);
    ClearAll();
    auto Near = std::make_unique<TPointSet>(static_cast<std::size_t>(AState.range(0)) * 40);
    auto Far = std::make_unique<TPointSet>();
    TRandomSource Source;
    try {
        for (;;) {
            const double X = Source.Next() * Side;
            const TVector P(X, Source.Next() * Side);
            Near->Add(P);
            Far->Add(P);
        }
    } catch (const TOutOfMemoryError&) { }
    const auto ShowAndMeasure = [](std::unique_ptr<TPointSet>& ASet) {
        std::swap(PointSet, ASet);
        AddRandom(0);
        // "Add Random" asks for the repaint of both layers.
        QCoreApplication::processEvents();
        std::swap(PointSet, ASet);
    };
    Interleave(
        AState, "near_budget", [&] { ShowAndMeasure(Near); }, "far_below",
        [&] { ShowAndMeasure(Far); });
    AState.counters["points"] = Near->Count();
}

// Resident memory of the process (VmRSS) and its peak since the last reset (VmHWM), in bytes.
struct TMemory {
    std::int64_t Resident = 0;
    std::int64_t Peak = 0;
};

TMemory ReadMemory()
{
    std::ifstream Status("/proc/self/status");
    TMemory Result;
    std::string Key;
    std::int64_t Kilobytes = 0;
    while (Status >> Key) {
        if (Key == "VmRSS:" && Status >> Kilobytes)
            Result.Resident = Kilobytes * 1024;
        else if (Key == "VmHWM:" && Status >> Kilobytes)
            Result.Peak = Kilobytes * 1024;
    }
    return Result;
}

// The memory one "Add Random" of N points into an empty set takes, per point: what stays resident
// and the peak on the way. The set is cleared and the allocator made to give back what it holds
// freed before each run, and the peak is reset, so every repetition measures fresh growth.
void BM_AddRandom_Memory(benchmark::State& AState)
{
    PrepareWindow(0);
    const double Count = static_cast<double>(AState.range(0));
    double Resident = 0;
    double Peak = 0;
    for (auto _ : AState) {
        ClearAll();
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const TMemory Before = ReadMemory();
        AddRandom(AState.range(0));
        const TMemory After = ReadMemory();
        Resident = static_cast<double>(After.Resident - Before.Resident) / Count;
        Peak = static_cast<double>(After.Peak - Before.Resident) / Count;
    }
    ClearAll();
    AState.counters["resident_bytes_per_point"] = Resident;
    AState.counters["peak_bytes_per_point"] = Peak;
    AState.counters["peak_over_resident"] = Resident > 0 ? Peak / Resident : 0;
}

BENCHMARK(BM_Repaint)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerWalk)
    ->Args({ 1'000'000, 0 })
    ->Args({ 1'000'000, 1 })
    ->ArgNames({ "points", "transformed" })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_DrawEllipse)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AddRandom)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Statistics)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    // The statistics are read, not computed: without a fixed count the benchmark would walk the
    // set for as many iterations as fit its minimum time at their cost.
    ->Iterations(300);
BENCHMARK(BM_Add100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearBudget)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_AddRandom_Memory)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    quorlane::TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    benchmark::Initialize(&AArgc, AArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quorlane::Window.reset();
    return 0;
}
