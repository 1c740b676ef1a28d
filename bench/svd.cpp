// Singular value decomposition of a square and of a tall matrix, beside
// Eigen's one-sided Jacobi and divide-and-conquer decompositions computing the
// same thin factors.

#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/SVD>

#include <random>

#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace {

// The fixed seed makes every call with the same shape return the same matrix, so the suite and
// both Eigen solvers decompose identical entries.
Eigen::MatrixXd RandomMatrix(int rows, int cols)
{
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> uniform(-1, 1);
  Eigen::MatrixXd m(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i)
      m(i, j) = uniform(rng);
  return m;
}

void SingValDecomp(benchmark::State& state)
{
  const int rows = static_cast<int>(state.range(0));
  const int cols = static_cast<int>(state.range(1));
  const Eigen::MatrixXd source = RandomMatrix(rows, cols);
  vrk::TMatrix a(nullptr), v(nullptr);
  vrk::TVector w(nullptr);
  // Cells are addressed (column, row) from 1, so a is sized cols by rows and source(i, j) goes to
  // (j + 1, i + 1).
  a.Resize(cols, rows);
  for (auto _ : state) {
    // Refilling a, untimed, before each call makes every timed decomposition start from the source
    // values, whatever the previous call left in a.
    state.PauseTiming();
    for (int j = 0; j < cols; ++j)
      for (int i = 0; i < rows; ++i)
        a.SetVal(j + 1, i + 1, source(i, j));
    state.ResumeTiming();
    benchmark::DoNotOptimize(vrk::SingValDecomp(a, v, w));
  }
}

template <typename Solver>
void EigenSvd(benchmark::State& state)
{
  const Eigen::MatrixXd source =
      RandomMatrix(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // Thin factors: for 1000 x 50, U is 1000 x 50, V is 50 x 50 and there are 50 singular values.
    Solver svd(source, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues().data());
  }
}

}  // namespace

// Args are {rows, cols}: a square 200 x 200 and a tall 1000 x 50, the same pairs for the two Eigen
// solvers below.
BENCHMARK(SingValDecomp)->Args({200, 200})->Args({1000, 50})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EigenSvd, Eigen::JacobiSVD<Eigen::MatrixXd>)
    ->Name("EigenJacobiSVD")
    ->Args({200, 200})
    ->Args({1000, 50})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(EigenSvd, Eigen::BDCSVD<Eigen::MatrixXd>)
    ->Name("EigenBDCSVD")
    ->Args({200, 200})
    ->Args({1000, 50})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
