// Chart figures: an 800 x 600 chart of 10^5 consecutive draw-to points (x
// rising, y a random walk) saved as SVG (target: under 1 s), as PDF and as a
// 300 dpi PNG, beside a peer plot library writing the same points as one
// graph through Qt's SVG generator.
#include "bench_util.h"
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

struct Walk {
  std::vector<double> x, y;
  double yMin = 0, yMax = 0;
};

const Walk& RandomWalk()
{
  static const Walk walk = [] {
    Walk w;
    vrk::SetRandSeed(4242);
    double y = 0;
    for (int i = 0; i < kPoints; ++i) {
      y += vrk::Random() - 0.5;
      w.x.push_back(i);
      w.y.push_back(y);
    }
    const auto [lo, hi] = std::minmax_element(w.y.begin(), w.y.end());
    w.yMin = *lo;
    w.yMax = *hi;
    return w;
  }();
  return walk;
}

std::unique_ptr<vrk::TDAdive> MakeChart()
{
  const Walk& w = RandomWalk();
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, kWidth, kHeight);
  chart->SetRange(1, 0, w.yMin, kPoints - 1, w.yMax);
  chart->MoveTo(w.x[0], w.y[0]);
  for (int i = 1; i < kPoints; ++i)
    chart->DrawTo(w.x[static_cast<std::size_t>(i)], w.y[static_cast<std::size_t>(i)]);
  return chart;
}

std::unique_ptr<QCustomPlot> MakePeer()
{
  const Walk& w = RandomWalk();
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(kWidth, kHeight);
  QCPGraph* graph = plot->addGraph();
  graph->setData(QVector<double>(w.x.begin(), w.x.end()), QVector<double>(w.y.begin(), w.y.end()), true);
  plot->xAxis->setRange(0, kPoints - 1);
  plot->yAxis->setRange(w.yMin, w.yMax);
  return plot;
}

std::string TempName(const char* ext)
{
  return (std::filesystem::temp_directory_path() / ("vrk_chart_export_" + std::to_string(::getpid()) + ext)).string();
}

void PeerSvg(QCustomPlot& plot)
{
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(kWidth, kHeight));
  svg.setViewBox(QRect(0, 0, kWidth, kHeight));
  QCPPainter painter(&svg);
  plot.toPainter(&painter, kWidth, kHeight);
  painter.end();
  benchmark::DoNotOptimize(buffer.data().size());
}

void BM_SaveToSvg(benchmark::State& state)
{
  auto chart = MakeChart();
  const std::string name = TempName(".svg");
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
