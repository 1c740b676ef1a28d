// Forward and inverse wavelet transforms over all levels of 2^20 points.
#include <benchmark/benchmark.h>

#include "numerics/wavelet.h"
#include "platform/sysutils.h"

namespace {

constexpr int kSize = 1 << 20;
constexpr int kLevels = 20;

void Fill(vrk::TWavelet1D& w, int order) {
  w.SetSize(kSize);
  w.SetOrder(order);
  for (int i = 1; i <= kSize; ++i) w.SetElem(i, vrk::Random() - 0.5);
}

// Orthonormal steps keep the values bounded, so the signal is reused.
void BM_Forward(benchmark::State& state) {
  vrk::TWavelet1D w(nullptr);
  Fill(w, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.TransformLevels(kLevels, false);
    benchmark::DoNotOptimize(w.GetElem(1));
  }
  state.SetItemsProcessed(state.iterations() * kSize);
}

void BM_Inverse(benchmark::State& state) {
  vrk::TWavelet1D w(nullptr);
  Fill(w, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    w.InverseTransform(kLevels);
    benchmark::DoNotOptimize(w.GetElem(1));
  }
  state.SetItemsProcessed(state.iterations() * kSize);
}

}  // namespace

BENCHMARK(BM_Forward)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inverse)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
