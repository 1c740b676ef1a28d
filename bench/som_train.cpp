// Training of the self-organizing map as the map program does it: 10^4
// steps on 200 rows of 10 inputs, a 10 x 10 map.

#include <benchmark/benchmark.h>

#include <random>

#include "numerics/kohonen.h"
#include "numerics/matrix.h"
#include "platform/sysutils.h"

namespace {

void TrainMap(benchmark::State& state)
{
  const int steps = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uniform(0, 1);
  vrk::TMatrix data(nullptr);
  data.Resize(10, 200);
  // Each row draws one u and builds its 10 inputs from it plus noise: u above 0.5 gives u*u + 0.5
  // plus up to 0.1, otherwise sqrt(u) plus up to 0.5; for example u = 0.81 gives values between
  // about 1.156 and 1.256.
  for (int r = 1; r <= 200; ++r) {
    const double u = uniform(rng);
    for (int c = 1; c <= 10; ++c)
      data.SetVal(c, r, u > 0.5 ? u * u + 0.5 + 0.1 * uniform(rng) : std::sqrt(u) + 0.5 * uniform(rng));
  }
  for (auto _ : state) {
    // Each run reseeds and makes a fresh map, so no run goes on training from the previous one.
    vrk::SetRandSeed(3);
    vrk::TKohonen map(nullptr);
    map.LoadTrainData(&data);
    map.StandardizeData();
    map.SetSizeX(10);
    map.SetSizeY(10);
    map.SetNrOfTrnSteps(steps);
    map.SetInitialNeighbors(4);
    map.SetInitialAlpha(1.0);
    map.TrainNet();
    benchmark::DoNotOptimize(map);
  }
  state.counters["steps/s"] = benchmark::Counter(static_cast<double>(steps) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}

}  // namespace

// A single run of 10^4 steps; steps/s divides the steps by that run's time.
BENCHMARK(TrainMap)->ArgName("steps")->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
