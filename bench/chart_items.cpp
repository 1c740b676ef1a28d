// Chart items beside a peer plot library, on consecutive draw-to points (x
// rising, y a random walk from a fixed seed) in one layer of an 800 x 600
// chart, the peer drawing the same points as one graph into an image of the
// same size; neither side antialiases.
// - Render: the items shown again (ShowItems), from 2 to 10^7 points, and at
//   10^6 at device pixel ratio 2 (four times the pixels); RenderWhole: the
//   whole picture again, frame and scales too, as the peer always draws;
//   RenderAfterRepaint: the items shown once after each whole picture, as a
//   program draws (the picture's memory no longer hot from the frame before).
// - FirstRender: the first whole picture of a chart just filled.
// - Append: points added one call each, as a program that receives them one
//   by one does (ours DrawTo, the peer's addData).
// - View: a whole picture after a zoom, on 10^7 points, from the whole series
//   down to 1000 points in view, at ratio 1 and at ratio 2 antialiased.
// - AppendFresh: points added one call each, the first fill of a fresh
//   process and the second (after a first chart was filled and dropped).
// BytesPerItem: bytes per item at 10^6 and 10^7 by the peak resident memory
// of a fresh process, over that of the empty chart.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "charting/dadive.h"
#include "platform/platforminit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

const Walk& RandomWalk(int points) { return CachedWalk(points, 12345); }

// Drawn without antialiasing, as our chart draws.
std::unique_ptr<QCustomPlot> MakePeer(const Walk& walk)
{
  auto plot = WalkPeer(walk, kWidth, kHeight);
  plot->setNotAntialiasedElements(QCP::aeAll);
  plot->graph(0)->setAntialiased(false);
  return plot;
}

// The peer's image at a device pixel ratio: it draws in the same logical size.
QImage PeerImage(double ratio)
{
  QImage image(static_cast<int>(kWidth * ratio), static_cast<int>(kHeight * ratio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  return image;
}

void DrawPeer(QCustomPlot& plot, QImage& image)
{
  QCPPainter painter(&image);
  plot.toPainter(&painter, kWidth, kHeight);
}

// whole: frame and scales too, as after a change of range.
void Render(benchmark::State& state, int points, double ratio, bool whole = false)
{
  auto chart = WalkChart(RandomWalk(points), kWidth, kHeight, ratio);
  chart->Repaint();  // the first picture of a chart has a figure of its own
  for (auto _ : state) {
    if (whole)
      chart->Repaint();
    else
      chart->ShowItems();
  }
  state.SetItemsProcessed(state.iterations() * points);
}

// Only ShowItems timed, each after a Repaint.
void BM_RenderAfterRepaint(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  auto chart = WalkChart(RandomWalk(points), kWidth, kHeight);
  chart->Repaint();
  for (auto _ : state) {
    state.PauseTiming();
    chart->Repaint();
    state.ResumeTiming();
    chart->ShowItems();
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void PeerRender(benchmark::State& state, int points, double ratio)
{
  auto plot = MakePeer(RandomWalk(points));
  QImage image = PeerImage(ratio);
  DrawPeer(*plot, image);
  for (auto _ : state)
    DrawPeer(*plot, image);
  state.SetItemsProcessed(state.iterations() * points);
}

// Argument: the number of points.
void BM_Render(benchmark::State& state) { Render(state, static_cast<int>(state.range(0)), 1); }
void BM_RenderWhole(benchmark::State& state) { Render(state, static_cast<int>(state.range(0)), 1, true); }
void BM_PeerRender(benchmark::State& state) { PeerRender(state, static_cast<int>(state.range(0)), 1); }

// Argument: the device pixel ratio, at 10^6 points.
void BM_RenderAtRatio(benchmark::State& state) { Render(state, 1000000, static_cast<double>(state.range(0))); }
void BM_PeerRenderAtRatio(benchmark::State& state)
{
  PeerRender(state, 1000000, static_cast<double>(state.range(0)));
}

// Building the chart and dropping it are not timed: only its first picture.
void BM_FirstRender(benchmark::State& state)
{
  const Walk& walk = RandomWalk(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = WalkChart(walk, kWidth, kHeight);
    state.ResumeTiming();
    chart->Repaint();
    state.PauseTiming();
    chart.reset();
    state.ResumeTiming();
  }
}

void BM_PeerFirstRender(benchmark::State& state)
{
  const Walk& walk = RandomWalk(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto plot = MakePeer(walk);
    QImage image = PeerImage(1);
    state.ResumeTiming();
    DrawPeer(*plot, image);
    state.PauseTiming();
    plot.reset();
    state.ResumeTiming();
  }
}

// Making and dropping the empty chart or plot are not timed: only the appends.
void BM_Append(benchmark::State& state)
{
  const Walk& walk = RandomWalk(static_cast<int>(state.range(0)));
  const std::size_t n = walk.x.size();
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = std::make_unique<vrk::TDAdive>(nullptr);
    state.ResumeTiming();
    chart->MoveTo(walk.x[0], walk.y[0]);
    for (std::size_t i = 1; i < n; ++i)
      chart->DrawTo(walk.x[i], walk.y[i]);
    benchmark::DoNotOptimize(chart->NumItems());
    state.PauseTiming();
    chart.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

void BM_PeerAppend(benchmark::State& state)
{
  const Walk& walk = RandomWalk(static_cast<int>(state.range(0)));
  const std::size_t n = walk.x.size();
  for (auto _ : state) {
    state.PauseTiming();
    auto plot = std::make_unique<QCustomPlot>();
    QCPGraph* graph = plot->addGraph();
    state.ResumeTiming();
    for (std::size_t i = 0; i < n; ++i)
      graph->addData(walk.x[i], walk.y[i]);
    benchmark::DoNotOptimize(graph->dataCount());
    state.PauseTiming();
    plot.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}

// ---- Views ---------------------------------------------------------------------------

// Arguments: points, points in view (the middle ones), mode (0: ratio 1;
// 1: ratio 2 antialiased). One chart per size and mode stays for the process.
void BM_View(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  const double visible = static_cast<double>(state.range(1));
  const bool smooth = state.range(2) == 1;
  static std::map<std::pair<int, bool>, std::unique_ptr<vrk::TDAdive>> charts;
  auto& chart = charts[{points, smooth}];
  const Walk& walk = RandomWalk(points);
  if (!chart) {
    chart = WalkChart(walk, kWidth, kHeight, smooth ? 2 : 1);
    chart->SetSmooth(smooth);
  }
  const double mid = points / 2.0;
  chart->SetRange(1, mid - visible / 2, walk.yMin, mid + visible / 2 - 1, walk.yMax);
  for (auto _ : state)
    chart->Repaint();
}

void BM_PeerView(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  const double visible = static_cast<double>(state.range(1));
  const bool smooth = state.range(2) == 1;
  static std::map<std::pair<int, bool>, std::unique_ptr<QCustomPlot>> plots;
  auto& plot = plots[{points, smooth}];
  if (!plot) {
    plot = MakePeer(RandomWalk(points));
    if (smooth) {
      plot->setAntialiasedElements(QCP::aeAll);
      plot->graph(0)->setAntialiased(true);
    }
  }
  const double mid = points / 2.0;
  plot->xAxis->setRange(mid - visible / 2, mid + visible / 2 - 1);
  QImage image = PeerImage(smooth ? 2 : 1);
  for (auto _ : state)
    DrawPeer(*plot, image);
}

// VRK_BENCH_1E8 set: 10^8 points too (about 3.5 GB in each process).
void ViewArgs(benchmark::internal::Benchmark* b)
{
  for (const int mode : {0, 1}) {
    for (const int visible : {10000000, 1000000, 10000, 1000})
      b->Args({10000000, visible, mode});
    b->Args({10000, 10000, mode});  // the small chart every view is held against
    if (std::getenv("VRK_BENCH_1E8") != nullptr)
      for (const int visible : {100000000, 1000000, 10000, 1000})
        b->Args({100000000, visible, mode});
  }
}

// ---- Fresh fills -----------------------------------------------------------------------

// Argument: points * 10 + fill (1: the first of the process, 2: the second).
// The CPU time of the fill, page faults included: the machine's load stays out.
double OursFill(long arg)
{
  const Walk& walk = RandomWalk(static_cast<int>(arg / 10));
  double seconds = 0;
  for (long fill = 1; fill <= arg % 10; ++fill) {
    auto chart = std::make_unique<vrk::TDAdive>(nullptr);
    const double t0 = ThreadCpuSeconds();
    chart->MoveTo(walk.x[0], walk.y[0]);
    for (std::size_t i = 1; i < walk.x.size(); ++i)
      chart->DrawTo(walk.x[i], walk.y[i]);
    benchmark::DoNotOptimize(chart->NumItems());
    seconds = ThreadCpuSeconds() - t0;
  }
  return seconds;
}

double PeerFill(long arg)
{
  const Walk& walk = RandomWalk(static_cast<int>(arg / 10));
  double seconds = 0;
  for (long fill = 1; fill <= arg % 10; ++fill) {
    auto plot = std::make_unique<QCustomPlot>();
    QCPGraph* graph = plot->addGraph();
    const double t0 = ThreadCpuSeconds();
    for (std::size_t i = 0; i < walk.x.size(); ++i)
      graph->addData(walk.x[i], walk.y[i]);
    benchmark::DoNotOptimize(graph->dataCount());
    seconds = ThreadCpuSeconds() - t0;
  }
  return seconds;
}

const bool kFillsRegistered = [] {
  FreshTasks()["ours_fill"] = OursFill;
  FreshTasks()["peer_fill"] = PeerFill;
  return true;
}();

void FreshFill(benchmark::State& state, const char* task)
{
  TimeFresh(state, task, static_cast<long>(state.range(0) * 10 + state.range(1)));
}

// Arguments: points, fill (1 first, 2 second). The time is the child's fill.
void BM_AppendFresh(benchmark::State& state) { FreshFill(state, "ours_fill"); }
void BM_PeerAppendFresh(benchmark::State& state) { FreshFill(state, "peer_fill"); }

// Bytes per item by the peak resident memory, each figure from a fresh
// process: one forked from this one would inherit its pooled blocks and
// freed heap and fill memory already counted. The empty chart or plot is
// made first (its size is the construction benchmark's figure), the peak is
// reset, n items or points are added one at a time, and the growth of the
// peak over the empty chart is divided by n.
template <typename Make, typename Fill>
double GrowthPerItem(long n, Make&& make, Fill&& fill)
{
  auto chart = make();
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const double before = StatusBytes("VmRSS:");
  fill(*chart, n);
  return (StatusBytes("VmHWM:") - before) / static_cast<double>(n);
}

double OursBytes(long n)
{
  return GrowthPerItem(
      n, [] { return std::make_unique<vrk::TDAdive>(nullptr); },
      [](vrk::TDAdive& chart, long count) {
        chart.MoveTo(0, 0);
        for (long i = 1; i < count; ++i)
          chart.DrawTo(static_cast<double>(i), static_cast<double>(i % 1000));
      });
}

double PeerBytes(long n)
{
  return GrowthPerItem(
      n, [] { return std::make_unique<QCustomPlot>(); },
      [](QCustomPlot& plot, long count) {
        QCPGraph* graph = plot.addGraph();
        for (long i = 0; i < count; ++i)
          graph->addData(static_cast<double>(i), static_cast<double>(i % 1000));
      });
}

const bool kBytesRegistered = [] {
  FreshTasks()["ours_bytes"] = OursBytes;
  FreshTasks()["peer_bytes"] = PeerBytes;
  return true;
}();

// Bytes per item (or per point of the peer's graph) at 10^6 and 10^7, shown
// as a counter.
void Bytes(benchmark::State& state, const char* task)
{
  double bytes = 0;
  for (auto _ : state)
    bytes = RunFresh(task, static_cast<long>(state.range(0)));
  state.counters["bytes_per_item"] = bytes;
}

void BM_BytesPerItem(benchmark::State& state) { Bytes(state, "ours_bytes"); }
void BM_PeerBytesPerPoint(benchmark::State& state) { Bytes(state, "peer_bytes"); }

}  // namespace

BENCHMARK(BM_Render)->RangeMultiplier(10)->Range(10, 10000000)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWhole)->RangeMultiplier(10)->Range(10, 10000000)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAfterRepaint)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRender)->RangeMultiplier(10)->Range(10, 10000000)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtRatio)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRenderAtRatio)->Arg(2)->Unit(benchmark::kMillisecond);
// A fixed count of fresh charts: the untimed filling would take most of the run.
BENCHMARK(BM_FirstRender)->Arg(1000000)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFirstRender)->Arg(1000000)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View)->Apply(ViewArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerView)->Apply(ViewArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFresh)->Args({1000000, 1})->Args({1000000, 2})->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppendFresh)->Args({1000000, 1})->Args({1000000, 2})->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesPerItem)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerBytesPerPoint)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv, {}, FreshMain); }
