// Forward transform of N complex points, ours beside a peer library's
// estimate-planned transform of the same sign and scaling.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "numerics/fourier.h"
#include "platform/sysutils.h"

namespace {

// Each transform of its own output grows the values by about sqrt(N); fresh
// input every few calls keeps them far from overflow at every size.
constexpr int kCallsPerFill = 32;

void FillRandom(vrk::TFastFourier& fft) {
  for (int i = 1; i <= fft.SpectrumSize(); ++i) {
    fft.SetRealInput(i, vrk::Random() - 0.5);
    fft.SetImagInput(i, vrk::Random() - 0.5);
  }
}

void FillRandom(fftw_complex* x, int n) {
  for (int i = 0; i < n; ++i) {
    x[i][0] = vrk::Random() - 0.5;
    x[i][1] = vrk::Random() - 0.5;
  }
}

void BM_Transform(benchmark::State& state) {
  vrk::TFastFourier fft(nullptr);
  fft.SetSpectrumSize(static_cast<int>(state.range(0)));
  int calls = 0;
  for (auto _ : state) {
    if (calls++ % kCallsPerFill == 0) {
      state.PauseTiming();
      FillRandom(fft);
      state.ResumeTiming();
    }
    fft.Transform();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PeerEstimate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* x = fftw_alloc_complex(static_cast<std::size_t>(n));
  // The backward direction is the positive exponent; neither side scales.
  fftw_plan plan = fftw_plan_dft_1d(n, x, x, FFTW_BACKWARD, FFTW_ESTIMATE);
  int calls = 0;
  for (auto _ : state) {
    if (calls++ % kCallsPerFill == 0) {
      state.PauseTiming();
      FillRandom(x, n);
      state.ResumeTiming();
    }
    fftw_execute(plan);
    benchmark::DoNotOptimize(x[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
  fftw_destroy_plan(plan);
  fftw_free(x);
}

}  // namespace

BENCHMARK(BM_Transform)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerEstimate)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
