// The interpolation of the surface program: a 250 x 250 grid estimated from
// 1000 scattered samples with Gaussian weights of the k nearest, through the
// suite's estimator and through a k-d tree query of the same neighbours
// followed by the same weighting. who: 0 the estimator's scan of every row,
// 1 the neighbour index the program uses, 2 the peer. Ratio = index / peer.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace {

constexpr int kSamples = 1000;
constexpr int kGrid = 250;
constexpr double kSmoothing = 1.5;

struct Samples {
  std::vector<double> x, y, z;
  Samples()
  {
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> uniform(-1.7, 1.7);
    for (int i = 0; i < kSamples; ++i) {
      x.push_back(uniform(rng));
      y.push_back(uniform(rng));
      z.push_back(std::sin(3 * x.back()) * std::cos(2 * y.back()));
    }
  }
  std::size_t kdtree_get_point_count() const { return x.size(); }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const { return dim == 0 ? x[i] : y[i]; }
  template <class BBox>
  bool kdtree_get_bbox(BBox&) const
  {
    return false;
  }
};

const Samples& Data()
{
  static const Samples samples;
  return samples;
}

double QueryX(int i) { return -1.7 + 3.4 * i / kGrid; }

double Ours(int k, bool indexed)
{
  const Samples& s = Data();
  vrk::TMatrix data(nullptr);
  vrk::TVector targets(nullptr), query(nullptr);
  data.Resize(2, kSamples);
  targets.Resize(kSamples);
  for (int r = 1; r <= kSamples; ++r) {
    data.SetVal(1, r, s.x[r - 1]);
    data.SetVal(2, r, s.y[r - 1]);
    targets.SetVal(r, s.z[r - 1]);
  }
  query.Resize(2);
  // The program's way: an index made once per fill; the plain estimator scans every row.
  const std::unique_ptr<vrk::TNeighborIndex> index(indexed ? new vrk::TNeighborIndex(data) : nullptr);
  double total = 0;
  for (int i = 1; i <= kGrid; ++i)
    for (int j = 1; j <= kGrid; ++j) {
      query.SetVal(1, QueryX(i));
      query.SetVal(2, QueryX(j));
      double estimate = 0, meanDistance = 0;
      if (index)
        index->Estimate(targets, k, 0, kSmoothing, query, estimate, meanDistance);
      else
        vrk::EstimateByKNN(data, targets, k, 0, kSmoothing, query, estimate, meanDistance);
      total += estimate;
    }
  return total;
}

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Samples>, Samples, 2>;

double Peer(int k)
{
  const Samples& s = Data();
  Tree tree(2, s, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  std::vector<unsigned> index(static_cast<std::size_t>(k));
  std::vector<double> dist2(static_cast<std::size_t>(k));
  double total = 0;
  for (int i = 1; i <= kGrid; ++i)
    for (int j = 1; j <= kGrid; ++j) {
      const double q[2] = {QueryX(i), QueryX(j)};
      tree.knnSearch(q, static_cast<std::size_t>(k), index.data(), dist2.data());
      double sum = 0;
      for (int r = 0; r < k; ++r)
        sum += std::sqrt(dist2[r]);
      double m = sum / k;
      if (m == 0)
        m = 0.001;
      double sv = 0, sw = 0;
      for (int r = 0; r < k; ++r) {
        const double t = kSmoothing * std::sqrt(dist2[r]) / m;
        const double w = std::exp(-t * t);
        sv += s.z[index[r]] * w;
        sw += w;
      }
      total += sw > 0 ? sv / sw : s.z[index[0]];
    }
  return total;
}

void GridFill(benchmark::State& state)
{
  const int k = static_cast<int>(state.range(0));
  const int who = static_cast<int>(state.range(1));  // 0 scan, 1 index, 2 peer
  double total = 0;
  for (auto _ : state) {
    total = who == 2 ? Peer(k) : Ours(k, who == 1);
    benchmark::DoNotOptimize(total);
  }
  state.counters["sum"] = total;  // the same in both rows: the same output
}

// The ratio ours / peer of one fill of each, timed once more after the runs.
void Ratio(benchmark::State& state)
{
  const int k = static_cast<int>(state.range(0));
  double ratio = 0;
  for (auto _ : state) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    benchmark::DoNotOptimize(Ours(k, true));
    const auto t1 = clock::now();
    benchmark::DoNotOptimize(Peer(k));
    const auto t2 = clock::now();
    ratio = std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ours/peer"] = ratio;
}

}  // namespace

BENCHMARK(GridFill)->ArgNames({"k", "who"})->Args({5, 0})->Args({5, 1})->Args({5, 2})->Args({50, 0})->Args({50, 1})
    ->Args({50, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->ArgName("k")->Arg(5)->Arg(50)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
