// Landmarks on the map control: repainting an 800 x 600 view of a calibrated
// map with 10^5 and 10^6 landmarks (all drawn, and thinned to the default
// sample limit of 20000), and finding the landmark nearest to a click.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "geo/geomap.h"
#include "platform/platforminit.h"

namespace {

// A 2000 x 1500 blank map of 40..50 N, 5..20 E, landmarks spread over it.
struct Scene {
  vrk::TGeoMap map{nullptr};
  explicit Scene(int count, int sampleLimit)
  {
    const std::string base = (std::filesystem::temp_directory_path() / "vrk_bench_landmarks").string();
    map.SetSuppressPaint(true);
    map.CreateAndLoadEmptyMap(base, 40, 5, 50, 20, 1, 1, 2000, 1500, nullptr);
    map.SetBounds(0, 0, 800, 600);
    map.SetTopLeft(vrk::TPoint{600, 450});
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> lat(40, 50), lon(5, 20);
    for (int i = 0; i < count; ++i)
      map.AddLandMark(lat(rng), lon(rng), 0);
    // Raising the limit above the count draws every landmark.
    map.SetRandSampleLimit(sampleLimit);
    map.SetSuppressPaint(false);
  }
};

void Repaint(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  Scene s(count, state.range(1) ? 20001 : count + 1);
  for (auto _ : state)
    s.map.Repaint();
  state.counters["drawn"] = s.map.LandMarksDrawn();
}

void FindNearest(benchmark::State& state)
{
  Scene s(static_cast<int>(state.range(0)), 20001);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> lat(40, 50), lon(5, 20);
  for (auto _ : state)
    benchmark::DoNotOptimize(s.map.FindLandMark(lat(rng), lon(rng), -1));
}

}  // namespace

BENCHMARK(Repaint)->ArgsProduct({{100000, 1000000}, {0, 1}})->ArgNames({"landmarks", "sampled"})->Unit(benchmark::kMillisecond);
BENCHMARK(FindNearest)->Arg(100000)->Arg(1000000)->ArgNames({"landmarks"})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
  vrk::InitPlatform(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  vrk::ShutdownPlatform();
  return 0;
}
