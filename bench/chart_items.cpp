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
// - View: whole pictures of a view panned a little each frame, on 10^7 and
//   10^8 points from the whole series down to 10 points in view; ratio 1 and
//   2, Smooth on and off. ShortView: the 10^4-point chart they are held
//   against, timed just before each mode's views of a long series.
// - AppendFresh: points added one call each, the first fill of a fresh
//   process and the second (after a first chart was filled and dropped).
// - FillAndDrawFresh: 10^8 points added and first drawn, in a fresh process.
// BytesPerItem: bytes per item at 10^6, 10^7 and 10^8 by the peak resident memory
// of a fresh process, over that of the empty chart.
// Appending one by one has a program of its own (chart_append.cpp).
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "charting/dadive.h"
#include "platform/platforminit.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

constexpr int kSeed = 12345;

const Walk& RandomWalk(int points) { return CachedWalk(points, kSeed); }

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

// ---- Views ---------------------------------------------------------------------------

// 10^8 points take up to 3.5 GB in a process (the points and a chart or plot
// beside them): measured only when VRK_BENCH_1E8 is set and not 0 (bench.sh sets
// it when the machine's free memory allows).
bool HugeWanted()
{
  const char* v = std::getenv("VRK_BENCH_1E8");
  return v != nullptr && *v != '\0' && std::string(v) != "0";
}

constexpr int kHuge = 100000000;
constexpr int kShort = 10000;

// Mode: ratio 1 (0), ratio 2 Smooth (1), ratio 1 Smooth (2), ratio 2 (3).
double ModeRatio(long mode) { return mode == 1 || mode == 3 ? 2 : 1; }
bool ModeSmooth(long mode) { return mode == 1 || mode == 2; }

// The x range of frame i of a view of `visible` points: every frame a new
// range, as while the user drags (a repaint at an unchanged range reuses what
// the chart kept for it, as no pan or zoom frame can). The view pans by 1/64 of its width a frame,
// back and forth across the series; the whole series sways by an eighth.
std::pair<double, double> PanRange(int points, double visible, std::int64_t frame)
{
  const double swing = std::max((points - visible) / 2, visible / 8);
  const double period = 4 * swing / (visible / 64);
  // From the middle: a quarter period in, the wave below is 0.
  const double phase = std::fmod(static_cast<double>(frame) + period / 4, period) / period;
  const double wave = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;  // -1..1..-1
  const double low = points / 2.0 - visible / 2 + swing * wave;
  return {low, low + visible - 1};
}

// The walk of RandomWalk(points), point by point, without keeping it: at 10^8
// the walk's 1.6 GB would stand beside the chart or plot. Returns the y extent.
template <typename F>
std::pair<double, double> EachWalkPoint(int points, F&& f)
{
  vrk::SetRandSeed(kSeed + points % 1000003);
  double y = 0, yMin = 1e300, yMax = -1e300;
  for (int i = 0; i < points; ++i) {
    y += vrk::Random() - 0.5;
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    f(static_cast<double>(i), y);
  }
  return {yMin, yMax};
}

// One view size's chart or plot, kept while its views run (they run size by size).
template <typename T>
struct ViewOf {
  int points = 0;
  double yMin = 0, yMax = 0;
  std::unique_ptr<T> shown;
};

// Slot 0 holds the long series' views, slot 1 the 10^4-point chart timed
// beside them.
template <typename T, int Slot = 0>
ViewOf<T>& ViewSlot()
{
  static ViewOf<T> view;
  return view;
}

// Before a fresh process of 10^8 points: the views' memory goes back.
void DropViews()
{
  ViewSlot<vrk::TDAdive>() = {};
  ViewSlot<vrk::TDAdive, 1>() = {};
  ViewSlot<QCustomPlot>() = {};
}

std::unique_ptr<vrk::TDAdive> ViewChart(int points, double& yMin, double& yMax)
{
  if (points < kHuge) {
    const Walk& walk = RandomWalk(points);
    yMin = walk.yMin;
    yMax = walk.yMax;
    return WalkChart(walk, kWidth, kHeight);
  }
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, kWidth, kHeight);
  bool first = true;
  std::tie(yMin, yMax) = EachWalkPoint(points, [&](double x, double y) {
    if (first)
      chart->MoveTo(x, y);
    else
      chart->DrawTo(x, y);
    first = false;
  });
  return chart;
}

// The peer's graph shares a vector of its own points: setData's copies of the
// keys and values would not fit beside it at 10^8.
std::unique_ptr<QCustomPlot> ViewPeer(int points, double& yMin, double& yMax)
{
  auto plot = std::make_unique<QCustomPlot>();
  plot->resize(kWidth, kHeight);
  QCPGraph* graph = plot->addGraph();
  {
    QVector<QCPGraphData> data;
    data.reserve(points);
    if (points < kHuge) {
      const Walk& walk = RandomWalk(points);
      for (std::size_t i = 0; i < walk.x.size(); ++i)
        data.append(QCPGraphData(walk.x[i], walk.y[i]));
      yMin = walk.yMin;
      yMax = walk.yMax;
    } else {
      std::tie(yMin, yMax) = EachWalkPoint(points, [&](double x, double y) { data.append(QCPGraphData(x, y)); });
    }
    graph->data()->set(data, true);
  }
  plot->xAxis->setRange(0, static_cast<double>(points - 1));
  plot->yAxis->setRange(yMin, yMax);
  return plot;
}

template <typename T, int Slot = 0, typename Make>
ViewOf<T>& ViewFor(int points, Make&& make)
{
  ViewOf<T>& view = ViewSlot<T, Slot>();
  if (view.points != points) {
    view = {};
    view.shown = make(points, view.yMin, view.yMax);
    view.points = points;
  }
  return view;
}

// Frames of `visible` points of the chart in `view`, each a whole picture at a
// new range (see PanRange).
void ShowFrames(benchmark::State& state, ViewOf<vrk::TDAdive>& view, int points, double visible, long mode)
{
  vrk::TDAdive& chart = *view.shown;
  chart.ControlBitmap()->SetDevicePixelRatio(ModeRatio(mode));
  chart.SetSmooth(ModeSmooth(mode));
  std::int64_t frame = 0;
  for (auto _ : state) {
    const auto [low, high] = PanRange(points, visible, frame++);
    // With AutoRedraw on (the default) the new range paints the frame, as a
    // pan by the mouse does; a Repaint after it would draw the frame twice.
    chart.SetRange(1, low, view.yMin, high, view.yMax);
  }
}

// Arguments: points, points in view (about the middle), mode.
void BM_View(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  ShowFrames(state, ViewFor<vrk::TDAdive>(points, ViewChart), points, static_cast<double>(state.range(1)),
             state.range(2));
}

// The 10^4-point chart a long series' views are held against, timed just
// before them in the same process: a reference timed minutes apart would meet
// another spell of a shared machine. Arguments: the long series' points (only
// the name), points in view, mode.
void BM_ShortView(benchmark::State& state)
{
  ShowFrames(state, ViewFor<vrk::TDAdive, 1>(kShort, ViewChart), kShort, static_cast<double>(state.range(1)),
             state.range(2));
}

void BM_PeerView(benchmark::State& state)
{
  const int points = static_cast<int>(state.range(0));
  const double visible = static_cast<double>(state.range(1));
  auto& view = ViewFor<QCustomPlot>(points, ViewPeer);
  QCustomPlot& plot = *view.shown;
  const bool smooth = ModeSmooth(state.range(2));
  plot.setNotAntialiasedElements(QCP::aeAll);
  if (smooth)
    plot.setAntialiasedElements(QCP::aeAll);
  plot.graph(0)->setAntialiased(smooth);
  QImage image = PeerImage(ModeRatio(state.range(2)));
  std::int64_t frame = 0;
  for (auto _ : state) {
    const auto [low, high] = PanRange(points, visible, frame++);
    plot.xAxis->setRange(low, high);
    DrawPeer(plot, image);
  }
}

// Each size's views one after the other (one size's points in memory at a
// time): the whole series, a tenth, a thousandth, 1000 points and 10.
void LongViews(benchmark::internal::Benchmark* b)
{
  for (const int points : {10000000, kHuge}) {
    if (points == kHuge && !HugeWanted())
      continue;
    for (const int mode : {0, 1, 2, 3})
      for (const int visible : {points, points / 10, points / 1000, 1000, 10})
        b->Args({points, visible, mode});
  }
}

// ---- Pens and axes ---------------------------------------------------------------------

// A 10^7-point walk drawn with a wide pen or on logarithmic axes, its frames
// panned as the views' are (no figure: run when the program is named).
// Arguments: pen (0: 2 pixels wide; 1: 3 wide, logarithmic y; 2: thin,
// logarithmic x; 3: 2 wide, Smooth), points in view.
void BM_PenView(benchmark::State& state)
{
  constexpr int kPoints = 10000000;
  const long pen = state.range(0);
  static long shownPen = -1;
  static std::unique_ptr<vrk::TDAdive> chart;
  // Positive x and y, for the logarithmic axes.
  const Walk& walk = RandomWalk(kPoints);
  const double yHigh = walk.yMax - walk.yMin + 1;
  if (shownPen != pen) {
    chart.reset();
    chart = std::make_unique<vrk::TDAdive>(nullptr);
    chart->SetBounds(0, 0, kWidth, kHeight);
    chart->SetLineWidth(pen == 2 ? 1 : pen == 1 ? 3 : 2);
    chart->SetSmooth(pen == 3);
    chart->SetRange(1, 1, 1, kPoints, yHigh);
    chart->Scale1X()->SetLogarithmic(pen == 2);
    chart->Scale1Y()->SetLogarithmic(pen == 1);
    chart->MoveTo(1, walk.y[0] - walk.yMin + 1);
    for (std::size_t i = 1; i < walk.x.size(); ++i)
      chart->DrawTo(walk.x[i] + 1, walk.y[i] - walk.yMin + 1);
    shownPen = pen;
  }
  std::int64_t frame = 0;
  for (auto _ : state) {
    const auto [low, high] = PanRange(kPoints, static_cast<double>(state.range(1)), frame++);
    chart->SetRange(1, low + 1, 1, high + 1, yHigh);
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

// Argument: points. The CPU time of filling a chart set up as WalkChart sets
// it up and drawing its first whole picture.
double OursFillAndDraw(long points)
{
  const Walk& walk = RandomWalk(static_cast<int>(points));
  auto chart = std::make_unique<vrk::TDAdive>(nullptr);
  chart->SetBounds(0, 0, kWidth, kHeight);
  chart->SetRange(1, 0, walk.yMin, static_cast<double>(points - 1), walk.yMax);
  const double t0 = ThreadCpuSeconds();
  chart->MoveTo(walk.x[0], walk.y[0]);
  for (std::size_t i = 1; i < walk.x.size(); ++i)
    chart->DrawTo(walk.x[i], walk.y[i]);
  chart->Repaint();
  return ThreadCpuSeconds() - t0;
}

const bool kFillsRegistered = [] {
  FreshTasks()["ours_fill_draw"] = OursFillAndDraw;
  FreshTasks()["ours_fill"] = OursFill;
  FreshTasks()["peer_fill"] = PeerFill;
  return true;
}();

void FreshFill(benchmark::State& state, const char* task)
{
  DropViews();
  TimeFresh(state, task, static_cast<long>(state.range(0) * 10 + state.range(1)));
}

// Arguments: points, fill (1 first, 2 second). The time is the child's fill.
void BM_AppendFresh(benchmark::State& state) { FreshFill(state, "ours_fill"); }
void BM_PeerAppendFresh(benchmark::State& state) { FreshFill(state, "peer_fill"); }

// Argument: points. Beside the peer's first fill of the same points (BM_PeerAppendFresh).
void BM_FillAndDrawFresh(benchmark::State& state)
{
  DropViews();
  TimeFresh(state, "ours_fill_draw", static_cast<long>(state.range(0)));
}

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
  DropViews();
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
BENCHMARK(BM_RenderAfterRepaint)->RangeMultiplier(10)->Range(10, 10000000)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRender)->RangeMultiplier(10)->Range(10, 10000000)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderAtRatio)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRenderAtRatio)->Arg(2)->Unit(benchmark::kMillisecond);
// A fixed count of fresh charts: the untimed filling would take most of the run.
BENCHMARK(BM_FirstRender)->Arg(1000000)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFirstRender)->Arg(1000000)->Arg(10000000)->Iterations(5)->Unit(benchmark::kMillisecond);
// A quarter second a view. Each mode of a long series runs right after the
// 10^4-point chart's views (all of it, 1000 points and 10) in that mode.
const bool kViewsRegistered = [] {
  for (const int points : {10000000, kHuge}) {
    if (points == kHuge && !HugeWanted())
      continue;
    for (const long mode : {0, 1, 2, 3}) {
      for (const long visible : {kShort, 1000, 10})
        benchmark::RegisterBenchmark("BM_ShortView", BM_ShortView)
            ->Args({points, visible, mode})->MinTime(0.25)->Unit(benchmark::kMillisecond);
      for (const long visible : {points, points / 10, points / 1000, 1000, 10})
        benchmark::RegisterBenchmark("BM_View", BM_View)
            ->Args({points, visible, mode})->MinTime(0.25)->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();
BENCHMARK(BM_PeerView)->Apply(LongViews)->MinTime(0.25)->Unit(benchmark::kMillisecond);
// Pen by pen, so that each chart is filled once.
BENCHMARK(BM_PenView)
    ->Apply([](benchmark::internal::Benchmark* b) {
      for (const int pen : {0, 1, 2, 3})
        for (const int visible : {10000000, 100000, 1000})
          b->Args({pen, visible});
    })
    ->MinTime(0.25)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFresh)->Args({1000000, 1})->Args({1000000, 2})->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppendFresh)->Args({1000000, 1})->Args({1000000, 2})->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesPerItem)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerBytesPerPoint)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// 10^8 points, each run in a fresh process (the points and one chart or plot
// in it, about 3.5 GB): one run a process and round.
const bool kHugeRegistered = [] {
  if (!HugeWanted())
    return false;
  benchmark::RegisterBenchmark("BM_FillAndDrawFresh", BM_FillAndDrawFresh)
      ->Arg(kHuge)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_PeerAppendFresh", BM_PeerAppendFresh)
      ->Args({kHuge, 1})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_BytesPerItem", BM_BytesPerItem)
      ->Arg(kHuge)->Iterations(1)->Unit(benchmark::kMillisecond);
  return true;
}();

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv, {}, FreshMain); }
