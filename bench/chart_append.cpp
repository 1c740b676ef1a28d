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

// Each run a fresh chart or plot from make(), filled by fill(it) with the
// walk of `points`; only the filling is timed.
template <typename Make, typename Fill>
void TimeFills(benchmark::State& state, Make&& make, Fill&& fill)
{
  const Walk& walk = CachedWalk(static_cast<int>(state.range(0)), kSeed);
  for (auto _ : state) {
    state.PauseTiming();
    auto shown = make();
    state.ResumeTiming();
    benchmark::DoNotOptimize(fill(*shown, walk));
    state.PauseTiming();
    shown.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(walk.x.size()));
}

void BM_Append(benchmark::State& state)
{
  TimeFills(
      state, [] { return std::make_unique<vrk::TDAdive>(nullptr); },
      [](vrk::TDAdive& chart, const Walk& walk) {
        chart.MoveTo(walk.x[0], walk.y[0]);
        for (std::size_t i = 1; i < walk.x.size(); ++i)
          chart.DrawTo(walk.x[i], walk.y[i]);
        return chart.NumItems();
      });
}

void BM_PeerAppend(benchmark::State& state)
{
  TimeFills(
      state,
      [] {
        auto plot = std::make_unique<QCustomPlot>();
        plot->addGraph();
        return plot;
      },
      [](QCustomPlot& plot, const Walk& walk) {
        QCPGraph* graph = plot.graph(0);
        for (std::size_t i = 0; i < walk.x.size(); ++i)
          graph->addData(walk.x[i], walk.y[i]);
        return graph->dataCount();
      });
}

}  // namespace

BENCHMARK(BM_Append)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerAppend)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv); }
