// A box plot attached to a table that a program fills cell by cell: 3 columns
// of 10^5 rows, with the chart's repainting suspended around the fill and
// without, and shown after every 1000 rows as a program following a
// recording does. The plot must compute its statistics once per batch of
// changes, not once per cell, and a repaint must not sort the columns anew
// (targets in boxplot_fill.targets: under 1 s suspended or shown every 1000
// rows, under 3 s not suspended).

#include "bench_util.h"

#include <random>

#include "charting/boxplot.h"
#include "numerics/datatable.h"

namespace {

constexpr int kColumns = 3;

// Values from a fixed-seed generator: a skewed column, a normal one, a uniform one.
double Fill(int rows, bool suspend, int repaintEvery)
{
  std::mt19937 rng(40);
  std::lognormal_distribution<double> skewed(0, 0.8);
  std::normal_distribution<double> normal(50, 12);
  std::uniform_real_distribution<double> uniform(-5, 5);
  vrk::TBoxPlot plot(nullptr);
  plot.SetBounds(0, 0, 640, 480);
  vrk::TDataTable table(nullptr);
  plot.SetDataTable(&table);
  table.Resize(kColumns, rows);
  if (suspend)
    plot.SuspendRepaint(true);
  for (int r = 1; r <= rows; ++r) {
    table.SetElem(1, r, skewed(rng));
    table.SetElem(2, r, normal(rng));
    table.SetElem(3, r, uniform(rng));
    if (repaintEvery > 0 && r % repaintEvery == 0)
      plot.Repaint();
  }
  if (suspend)
    plot.SuspendRepaint(false);
  plot.Repaint();  // what the user waits for: the plot showing the filled table
  return table.GetElem(kColumns, rows);
}

void BM_FillWithPlot(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(Fill(static_cast<int>(state.range(0)), state.range(1) != 0,
                                  static_cast<int>(state.range(2))));
}

}  // namespace

BENCHMARK(BM_FillWithPlot)->ArgNames({"rows", "suspended", "repaintEvery"})
    ->Args({4000, 1, 0})->Args({4000, 0, 0})->Args({100000, 1, 0})->Args({100000, 0, 0})
    ->Args({100000, 0, 1000})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksOffscreen(argc, argv, [] {}); }
