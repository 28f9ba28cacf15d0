// The window's hot paths against their floors and baselines, side by side in
// one run:
//  - a repaint of the drawing area (both layers, turned and shifted) against
//  the same arithmetic
//    and pixel writes over a flat array of the points in order, and against the
//    same walk drawn with QPainter::drawEllipse per dot;
//  - "Add Random" against inserting the same points into a plain pooled
//  unbalanced tree, and the
//    resident memory it takes per point;
//  - a small "Add Random" on a large set against the statistics alone.

#include "Application.h"
#include "Main.h"
#include "Panel.h"
#include "Random.h"
#include "TransformedPosition.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace quorlane {
namespace {

constexpr int Side = 500; // the drawing area of the form
constexpr std::int32_t BenchAngle = 7;
constexpr std::int32_t BenchXShift = 13;
constexpr std::int32_t BenchYShift = -9;

std::unique_ptr<TForm1> Window;

template <typename T> T *Control(const char *AName) {
  return Window->findChild<T *>(QString::fromLatin1(AName));
}

void AddRandom(std::int64_t ACount) {
  Control<QLineEdit>("EditAddPoints")->setText(QString::number(ACount));
  Control<QPushButton>("AddButton")->click();
}

// The window holding ACount random points (besides the three seeds), turned and
// shifted.
void PrepareWindow(std::int64_t ACount) {
  if (!Window) {
    Window = std::make_unique<TForm1>();
    Window->show();
    QCoreApplication::processEvents();
    Control<QSlider>("TrackBarAngle")->setValue(BenchAngle);
    Control<QSlider>("TrackBarX")->setValue(BenchXShift);
    Control<QSlider>("TrackBarY")->setValue(BenchYShift);
  }
  if (PointSet->Count() != ACount + 3) {
    Control<QPushButton>("ClearButton")->click();
    GlobalRandom() = TRandomSource();
    AddRandom(ACount + 3);
    QCoreApplication::processEvents();
  }
}

std::vector<TVector> RandomPoints(std::int64_t ACount) {
  TRandomSource Source;
  std::vector<TVector> Points;
  Points.reserve(static_cast<std::size_t>(ACount));
  for (std::int64_t I = 0; I < ACount; ++I) {
    const double X = Source.Next() * Side;
    Points.emplace_back(X, Source.Next() * Side);
  }
  return Points;
}

void BM_Repaint_Window(benchmark::State &AState) {
  PrepareWindow(AState.range(0));
  auto *Area = Control<TPanel>("Panel2");
  for (auto _ : AState)
    Area->repaint();
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// The floor: the same arithmetic and the same four-pixel writes, over a flat
// array in order.
void BM_Repaint_FlatFloor(benchmark::State &AState) {
  std::vector<TVector> Points = RandomPoints(AState.range(0) + 3);
  std::sort(Points.begin(), Points.end(),
            [](const TVector &A, const TVector &B) {
              return TVector::Compare(A, B) < 0;
            });
  QImage Image(Side, Side, QImage::Format_RGB32);
  auto *Bits = reinterpret_cast<std::uint32_t *>(Image.bits());
  const std::ptrdiff_t Stride = Image.bytesPerLine() / 4;
  const auto Plot = [&](TPoint P) {
    const std::int64_t X = P.X - 1;
    const std::int64_t Y = P.Y - 1;
    if (X >= 0 && X + 2 <= Side && Y >= 0 && Y + 2 <= Side) {
      std::uint32_t *Row = Bits + Y * Stride + X;
      Row[0] = Row[1] = Row[Stride] = Row[Stride + 1] = 0xFF000000u;
    }
  };
  for (auto _ : AState) {
    Image.fill(Qt::white);
    for (const TVector &P : Points)
      Plot(TransformedPosition(P.X(), P.Y(), 0, 0, 0, 0, 0));
    for (const TVector &P : Points)
      Plot(TransformedPosition(P.X(), P.Y(), BenchXShift, BenchYShift, Side / 2,
                               Side / 2, BenchAngle));
    benchmark::DoNotOptimize(Bits);
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// A canvas that draws every dot with QPainter::drawEllipse, as a naive port
// would.
class TEllipseCanvas final : public TCanvas {
public:
  QPainter *Painter = nullptr;

  void Ellipse(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
               std::int32_t ABottom) override {
    Painter->drawEllipse(QRect(ALeft, ATop, ARight - ALeft, ABottom - ATop));
  }
};

TEllipseCanvas *EllipseCanvas = nullptr;
void DrawOriginalWithEllipses(const TVector &AVector) {
  AVector.Draw(*EllipseCanvas, 0, 0, 0, 0, 0);
}
void DrawTransformedWithEllipses(const TVector &AVector) {
  AVector.Draw(*EllipseCanvas, BenchXShift, BenchYShift, Side / 2, Side / 2,
               BenchAngle);
}

void BM_Repaint_DrawEllipse(benchmark::State &AState) {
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

std::size_t ResidentBytes() {
  std::ifstream Statm("/proc/self/statm");
  std::size_t Size = 0;
  std::size_t Resident = 0;
  Statm >> Size >> Resident;
  return Resident * static_cast<std::size_t>(sysconf(_SC_PAGE_SIZE));
}

void BM_AddRandom_Command(benchmark::State &AState) {
  PrepareWindow(0);
  for (auto _ : AState) {
    AState.PauseTiming();
    Control<QPushButton>("ClearButton")->click();
    GlobalRandom() = TRandomSource();
    AState.ResumeTiming();
    AddRandom(AState.range(0));
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

// The resident memory one "Add Random" takes per point. Memory a process has
// freed may be reused without showing as growth, so bench/memory runs each size
// in a process of its own.
void BM_AddRandom_Memory(benchmark::State &AState) {
  PrepareWindow(0);
  double BytesPerPoint = 0;
  for (auto _ : AState) {
    const std::size_t Before = ResidentBytes();
    AddRandom(AState.range(0));
    BytesPerPoint =
        static_cast<double>(ResidentBytes() - Before) / AState.range(0);
  }
  AState.counters["resident_bytes_per_point"] = BytesPerPoint;
}

// The baseline: the same points inserted into a pooled unbalanced tree and
// nothing else.
void BM_AddRandom_InsertOnlyBaseline(benchmark::State &AState) {
  struct TPlainNode {
    double X, Y;
    std::uint32_t Left, Right;
  };
  constexpr std::uint32_t Nil = UINT32_MAX;
  for (auto _ : AState) {
    AState.PauseTiming();
    TRandomSource Source;
    std::vector<TPlainNode> Nodes;
    Nodes.reserve(static_cast<std::size_t>(AState.range(0)));
    AState.ResumeTiming();
    std::uint32_t Root = Nil;
    while (static_cast<std::int64_t>(Nodes.size()) < AState.range(0)) {
      const double X = Source.Next() * Side;
      const double Y = Source.Next() * Side;
      std::uint32_t *Link = &Root;
      bool Duplicate = false;
      while (*Link != Nil) {
        TPlainNode &N = Nodes[*Link];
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
        *Link = static_cast<std::uint32_t>(Nodes.size());
        Nodes.push_back({X, Y, Nil, Nil});
      }
    }
    benchmark::DoNotOptimize(Nodes.data());
  }
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

void BM_Add100_Command(benchmark::State &AState) {
  PrepareWindow(AState.range(0));
  for (auto _ : AState)
    AddRandom(100);
}

void BM_Statistics(benchmark::State &AState) {
  PrepareWindow(AState.range(0));
  for (auto _ : AState) {
    benchmark::DoNotOptimize(TreeHeight(PointSet.get()));
    benchmark::DoNotOptimize(AverageRootDistance(PointSet.get()));
  }
}

std::int64_t Visits = 0;
void CountVisit(const TVector &) { ++Visits; }

void BM_InOrderWalk(benchmark::State &AState) {
  PrepareWindow(AState.range(0));
  for (auto _ : AState) {
    PointSet->Visit(CountVisit);
    benchmark::DoNotOptimize(Visits);
  }
}

BENCHMARK(BM_Repaint_Window)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_FlatFloor)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Repaint_DrawEllipse)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddRandom_Command)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_AddRandom_Memory)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_AddRandom_InsertOnlyBaseline)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Statistics)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InOrderWalk)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Add100_Command)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorlane

int main(int AArgc, char **AArgv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  quorlane::TApplication Application(AArgc, AArgv);
  Application.SetTitle(QStringLiteral("Quorlane"));
  benchmark::Initialize(&AArgc, AArgv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  quorlane::Window.reset();
  return 0;
}
