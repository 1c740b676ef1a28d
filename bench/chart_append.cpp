// Points added to a chart one call each, as a program that receives them one
// by one does (ours DrawTo), beside the peer's addData of the same random
// walk. A program of its own: its processes last a second or two, so that
// ours and the peer's run back to back (see chart_append.targets) rather
// than minutes apart inside the long chart program, where a slow spell of a
// shared machine met one side only.
#include "bench_util.h"
#include "chart_walk.h"
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "charting/dadive.h"

namespace {

constexpr int kSeed = 12345;

// A new chart each run: its making and dropping are not timed.
void BM_Append(benchmark::State& state)
{
  const Walk& walk = CachedWalk(static_cast<int>(state.range(0)), kSeed);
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
  const Walk& walk = CachedWalk(static_cast<int>(state.range(0)), kSeed);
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

}  // namespace

BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
