// Nearest-neighbour estimation of a 250 x 250 grid from 1000 scattered
// samples, as the interpolation surface does it.

#include <benchmark/benchmark.h>

#include <random>

#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace {

void EstimateGrid(benchmark::State& state)
{
  const int samples = 1000, grid = 250;
  const int k = static_cast<int>(state.range(0));
  const auto mode = static_cast<std::uint8_t>(state.range(1));
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> uniform(0, 1);
  vrk::TMatrix data(nullptr);
  vrk::TVector targets(nullptr), query(nullptr);
  data.Resize(2, samples);
  targets.Resize(samples);
  for (int r = 1; r <= samples; ++r) {
    data.SetVal(1, r, uniform(rng));
    data.SetVal(2, r, uniform(rng));
    targets.SetVal(r, uniform(rng));
  }
  query.Resize(2);
  for (auto _ : state) {
    double total = 0;
    for (int i = 1; i <= grid; ++i)
      for (int j = 1; j <= grid; ++j) {
        query.SetVal(1, static_cast<double>(i) / grid);
        query.SetVal(2, static_cast<double>(j) / grid);
        double estimate = 0, meanDistance = 0;
        vrk::EstimateByKNN(data, targets, k, mode, 1.0, query, estimate, meanDistance);
        total += estimate;
      }
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

BENCHMARK(EstimateGrid)
    ->ArgNames({"k", "mode"})
    ->Args({10, 0})
    ->Args({10, 2})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
