// Comb sort of a million doubles, fill and statistics of a 1000 x 1000 matrix,
// quartiles of a million-element vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"

namespace {

constexpr int kElems = 1000000;
constexpr int kSide = 1000;

// Seeds the suite's generator with 1 before drawing, so BM_SortArray and BM_VectorQuartiles both
// start from the same seed whatever drew from it earlier.
std::vector<double> RandomData()
{
  vrk::SetRandSeed(1);
  std::vector<double> data(kElems);
  for (auto& x : data)
    x = vrk::Random();
  return data;
}

// range(0): 0 random input, 1 input already in order.
void BM_SortArray(benchmark::State& state)
{
  std::vector<double> input = RandomData();
  // For range(0) == 1 the input is sorted once, before timing and by the same call, so every timed
  // sort gets data already in order.
  if (state.range(0) == 1)
    vrk::SortArray(input, true);
  std::vector<double> data;
  for (auto _ : state) {
    // The copy back from input is left out of the time; without it, every iteration after the
    // first would sort what the previous one already sorted.
    state.PauseTiming();
    data = input;
    state.ResumeTiming();
    vrk::SortArray(data, true);
    benchmark::DoNotOptimize(data.data());
  }
  // Items are elements, so the rate reads as elements sorted per second.
  state.SetItemsProcessed(state.iterations() * kElems);
}

void BM_MatrixFill(benchmark::State& state)
{
  vrk::TMatrix m(nullptr);
  m.Resize(kSide, kSide);
  double value = 0;
  for (auto _ : state) {
    // Each pass fills with a new value (1, then 2, ...), and reading the last cell, (kSide,
    // kSide), keeps the fill from being dropped.
    m.Fill(value += 1);
    benchmark::DoNotOptimize(m.GetVal(kSide, kSide));
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_MatrixMeanVar(benchmark::State& state)
{
  vrk::TMatrix m(nullptr);
  m.Resize(kSide, kSide);
  vrk::SetRandSeed(2);
  // Cells are addressed (column, row) from 1, and seed 2 gives values other than RandomData's.
  for (int c = 1; c <= kSide; ++c)
    for (int r = 1; r <= kSide; ++r)
      m.SetVal(c, r, vrk::Random());
  double mean = 0, variance = 0;
  for (auto _ : state) {
    // The rectangle from (1, 1) to (kSide, kSide) is the whole matrix.
    m.MeanVar(1, 1, kSide, kSide, mean, variance);
    benchmark::DoNotOptimize(variance);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_VectorQuartiles(benchmark::State& state)
{
  vrk::TVector v(nullptr);
  v.Resize(kElems);
  const std::vector<double> data = RandomData();
  // The vector counts from 1, so element i takes data[i - 1].
  for (int i = 1; i <= kElems; ++i)
    v.SetVal(i, data[static_cast<std::size_t>(i - 1)]);
  double q1 = 0, q2 = 0, q3 = 0;
  for (auto _ : state) {
    v.Quartiles(1, kElems, q1, q2, q3);
    benchmark::DoNotOptimize(q2);
  }
  state.SetItemsProcessed(state.iterations() * kElems);
}

}  // namespace

BENCHMARK(BM_SortArray)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixMeanVar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorQuartiles)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
