// Forward transform of N complex points, ours beside a peer library's
// transform of the same sign and scaling, planned both ways a user would:
// a quick estimate and a measured plan. Set-up is timed beside the peer's
// estimate planning. Every ratio is printed as ours / peer.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <string>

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

void PeerTransform(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  fftw_complex* x = fftw_alloc_complex(static_cast<std::size_t>(n));
  // The backward direction is the positive exponent; neither side scales.
  // Plans share what earlier measured plans learnt; an estimate starts afresh.
  if (flags == FFTW_ESTIMATE) fftw_forget_wisdom();
  fftw_plan plan = fftw_plan_dft_1d(n, x, x, FFTW_BACKWARD, flags);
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

void BM_PeerEstimate(benchmark::State& state) { PeerTransform(state, FFTW_ESTIMATE); }
void BM_PeerMeasure(benchmark::State& state) { PeerTransform(state, FFTW_MEASURE); }

// Preparing a size: ours allocates the block and builds its tables.
void BM_SetUp(benchmark::State& state) {
  for (auto _ : state) {
    vrk::TFastFourier fft(nullptr);
    fft.SetSpectrumSize(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(fft.GetRealInput(1));
  }
}

// The peer's quick plan, with its block allocated and freed the same way.
void BM_PeerSetUp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fftw_forget_wisdom();
    state.ResumeTiming();
    fftw_complex* x = fftw_alloc_complex(static_cast<std::size_t>(n));
    fftw_plan plan = fftw_plan_dft_1d(n, x, x, FFTW_BACKWARD, FFTW_ESTIMATE);
    benchmark::DoNotOptimize(plan);
    fftw_destroy_plan(plan);
    fftw_free(x);
  }
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int bits = 6; bits <= 20; bits += 1) b->Arg(1 << bits);
  b->Unit(benchmark::kMicrosecond);
}

// Prints ours / peer for each pair of runs of the same size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // Processor time: on a shared machine the wall clock also counts the
      // time other programs held the core.
      times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const struct {
      const char* ours;
      const char* peer;
      const char* label;
    } pairs[] = {{"BM_Transform", "BM_PeerMeasure", "transform / peer measured"},
                 {"BM_Transform", "BM_PeerEstimate", "transform / peer estimated"},
                 {"BM_SetUp", "BM_PeerSetUp", "set-up / peer estimate plan"}};
    for (const auto& p : pairs) {
      std::printf("ratio (ours / peer) %s:\n", p.label);
      for (int bits = 6; bits <= 20; ++bits) {
        const std::string arg = "/" + std::to_string(1 << bits);
        const auto a = times_.find(p.ours + arg);
        const auto b = times_.find(p.peer + arg);
        if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
        std::printf("  2^%-2d %6.2f\n", bits, a->second / b->second);
      }
    }
  }

private:
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(BM_Transform)->Apply(Sizes);
BENCHMARK(BM_PeerMeasure)->Apply(Sizes);
BENCHMARK(BM_PeerEstimate)->Apply(Sizes);
BENCHMARK(BM_SetUp)->Apply(Sizes);
BENCHMARK(BM_PeerSetUp)->Apply(Sizes);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
