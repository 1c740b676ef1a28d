// Chart figures: an 800 x 600 chart of 10^5 consecutive draw-to points (x
// rising, y a random walk) saved as SVG (target: under 1 s), as PDF and as a
// 300 dpi PNG, beside a peer plot library writing the same points as one
// graph through Qt's SVG generator.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QBuffer>
#include <QSvgGenerator>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "charting/dadive.h"
#include "platform/sysutils.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kPoints = 100000;

const Walk& RandomWalk()
{
  // Built once on the first call and kept for the process, so every benchmark and PrintRatio draw
  // exactly the same walk.
  static const Walk walk = MakeWalk(kPoints, 4242);
  return walk;
}

std::unique_ptr<vrk::TDAdive> MakeChart()
{
  return WalkChart(RandomWalk(), kWidth, kHeight);
}

std::unique_ptr<QCustomPlot> MakePeer()
{
  return WalkPeer(RandomWalk(), kWidth, kHeight);
}

std::string TempName(const char* ext)
{
  // The process id keeps concurrent runs apart: pid 1234 with ".svg" gives
  // vrk_chart_export_1234.svg in the system temp directory.
  return (std::filesystem::temp_directory_path() / ("vrk_chart_export_" + std::to_string(::getpid()) + ext)).string();
}

void PeerSvg(QCustomPlot& plot)
{
  // The peer's SVG goes into a buffer in memory, so nothing is written to disk on its side.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(kWidth, kHeight));
  // Size and view box are both 800 x 600, so one SVG unit matches one pixel of the plot.
  svg.setViewBox(QRect(0, 0, kWidth, kHeight));
  QCPPainter painter(&svg);
  plot.toPainter(&painter, kWidth, kHeight);
  // The painter must end before the buffer is read, so the finished document is counted.
  painter.end();
  // Using the size keeps the compiler from discarding the work as unused.
  benchmark::DoNotOptimize(buffer.data().size());
}

void BM_SaveToSvg(benchmark::State& state)
{
  auto chart = MakeChart();
  const std::string name = TempName(".svg");
  // Each iteration overwrites the same file, which is removed once after the loop.
  for (auto _ : state)
    chart->SaveToSvg(name);
  std::remove(name.c_str());
}

void BM_SaveToPdf(benchmark::State& state)
{
  auto chart = MakeChart();
  const std::string name = TempName(".pdf");
  for (auto _ : state)
    chart->SaveToPdf(name);
  std::remove(name.c_str());
}

void BM_SaveToPng300Dpi(benchmark::State& state)
{
  auto chart = MakeChart();
  const std::string name = TempName(".png");
  for (auto _ : state)
    chart->SaveToPng(name, 300.0 / 96);
  std::remove(name.c_str());
}

void BM_PeerSvg(benchmark::State& state)
{
  auto plot = MakePeer();
  for (auto _ : state)
    PeerSvg(*plot);
}

void PrintRatio()
{
  auto chart = MakeChart();
  auto plot = MakePeer();
  const std::string name = TempName(".svg");
  const double ours = BestMs<5>([&] { chart->SaveToSvg(name); });
  const double peer = BestMs<5>([&] { PeerSvg(*plot); });
  std::remove(name.c_str());
  // A ratio above 1 means our chart is slower: 600 ms against 300 ms prints 2.00, and the target
  // is still met.
  std::printf("SVG of a chart of %d points: %.1f ms (target under 1000 ms: %s); peer graph: %.1f ms; "
              "ours / peer = %.2f\n",
              kPoints, ours, ours < 1000 ? "met" : "missed", peer, ours / peer);
}

}  // namespace

BENCHMARK(BM_SaveToSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToPng300Dpi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerSvg)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv, PrintRatio); }
