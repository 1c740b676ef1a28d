// Nearest neighbours two ways. EstimateGrid: the plain estimator (a scan of
// every row per query) filling a 250 x 250 grid from 1000 scattered samples.
// BM_IndexFind against BM_PeerKnnSearch: the neighbour search alone, the
// suite's neighbour index against nanoflann's k-d tree, on 10^5 points (half
// scattered, half in tight clusters) and 10^5 queries over the same area, the
// tree built inside the timed run on both sides; BM_IndexFindGrid and
// BM_PeerKnnGrid the same with the cells of a 316 x 316 grid as queries. The
// counter "sum" (the sum of every distance found) is the same in both.
// BM_EstimateBatch against BM_EstimateSingle: the grid's estimates from the
// same points a line of queries at a time and one query at a time.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <cmath>
#include <random>
#include <vector>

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

constexpr int kPoints = 100000;
constexpr int kQueries = 100000;

// Points and queries in plain arrays, x and y side by side.
struct Cloud {
  std::vector<double> points, queries;
  Cloud()
  {
    std::mt19937 rng(40);
    std::uniform_real_distribution<double> uniform(0, 100);
    std::normal_distribution<double> spread(0, 0.3);
    for (int i = 0; i < kPoints / 2; ++i) {
      points.push_back(uniform(rng));
      points.push_back(uniform(rng));
    }
    while (points.size() < 2u * kPoints) {
      const double cx = uniform(rng), cy = uniform(rng);
      for (int i = 0; i < 500 && points.size() < 2u * kPoints; ++i) {
        points.push_back(cx + spread(rng));
        points.push_back(cy + spread(rng));
      }
    }
    for (int i = 0; i < 2 * kQueries; ++i)
      queries.push_back(uniform(rng));
  }
  std::size_t kdtree_get_point_count() const { return points.size() / 2; }
  double kdtree_get_pt(std::size_t i, std::size_t dim) const { return points[2 * i + dim]; }
  template <class BBox>
  bool kdtree_get_bbox(BBox&) const
  {
    return false;
  }
};

const Cloud& TheCloud()
{
  static const Cloud cloud;
  return cloud;
}

// The points as the suite holds them: one row per point.
struct OurPoints {
  vrk::TMatrix xy{nullptr};
  OurPoints()
  {
    const Cloud& c = TheCloud();
    xy.Resize(2, kPoints);
    for (int r = 1; r <= kPoints; ++r) {
      xy.SetVal(1, r, c.points[2 * (r - 1)]);
      xy.SetVal(2, r, c.points[2 * (r - 1) + 1]);
    }
  }
};

const vrk::TMatrix& OurCloud()
{
  static const OurPoints points;
  return points.xy;
}

// The cells of a surface grid over the cloud's square, a line at a time.
constexpr int kGridSide = 316;
double GridAt(int i) { return 100.0 * (i + 0.5) / kGridSide; }

// The grid's cells as queries, x and y side by side.
const std::vector<double>& GridQueries()
{
  static const std::vector<double> queries = [] {
    std::vector<double> q;
    for (int i = 0; i < kGridSide; ++i)
      for (int j = 0; j < kGridSide; ++j) {
        q.push_back(GridAt(i));
        q.push_back(GridAt(j));
      }
    return q;
  }();
  return queries;
}

void IndexFind(benchmark::State& state, const std::vector<double>& queries)
{
  const int k = static_cast<int>(state.range(0));
  const vrk::TMatrix& points = OurCloud();
  vrk::TVector query(nullptr);
  query.Resize(2);
  vrk::TMatrix result(nullptr);
  result.Resize(2, k);
  double sum = 0;
  for (auto _ : state) {
    const vrk::TNeighborIndex index(points);
    sum = 0;
    for (std::size_t i = 0; i < queries.size(); i += 2) {
      query.SetVal(1, queries[i]);
      query.SetVal(2, queries[i + 1]);
      index.Find(k, query, result);
      for (int r = 1; r <= k; ++r)
        sum += result.GetVal(2, r);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
}

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 2>;

void PeerKnn(benchmark::State& state, const std::vector<double>& queries)
{
  const int k = static_cast<int>(state.range(0));
  const Cloud& c = TheCloud();
  std::vector<unsigned> index(static_cast<std::size_t>(k));
  std::vector<double> dist2(static_cast<std::size_t>(k));
  double sum = 0;
  for (auto _ : state) {
    Tree tree(2, c, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    sum = 0;
    for (std::size_t i = 0; i < queries.size(); i += 2) {
      tree.knnSearch(&queries[i], static_cast<std::size_t>(k), index.data(), dist2.data());
      for (int r = 0; r < k; ++r)
        sum += std::sqrt(dist2[r]);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
}

void BM_IndexFind(benchmark::State& state) { IndexFind(state, TheCloud().queries); }
void BM_PeerKnnSearch(benchmark::State& state) { PeerKnn(state, TheCloud().queries); }
void BM_IndexFindGrid(benchmark::State& state) { IndexFind(state, GridQueries()); }
void BM_PeerKnnGrid(benchmark::State& state) { PeerKnn(state, GridQueries()); }

// A value at every point of the cloud, for the estimates.
struct OurValues {
  vrk::TVector z{nullptr};
  OurValues()
  {
    const Cloud& c = TheCloud();
    z.Resize(kPoints);
    for (int r = 1; r <= kPoints; ++r)
      z.SetVal(r, std::sin(c.points[2 * (r - 1)] / 7) * std::cos(c.points[2 * (r - 1) + 1] / 5));
  }
};

const vrk::TVector& OurTargets()
{
  static const OurValues values;
  return values.z;
}

// The grid's estimates a line at a time (the batch) or a cell at a time,
// from an index made once per fill; "sum" is the same both ways.
void BM_EstimateBatch(benchmark::State& state)
{
  const int k = static_cast<int>(state.range(0));
  const vrk::TVector& targets = OurTargets();
  vrk::TMatrix queries(nullptr);
  queries.Resize(2, kGridSide);
  std::vector<double> estimates, meanDistances;
  double sum = 0;
  for (auto _ : state) {
    const vrk::TNeighborIndex index(OurCloud());
    sum = 0;
    for (int i = 0; i < kGridSide; ++i) {
      for (int j = 0; j < kGridSide; ++j) {
        queries.SetVal(1, j + 1, GridAt(i));
        queries.SetVal(2, j + 1, GridAt(j));
      }
      index.Estimate(targets, k, 0, 1.5, queries, estimates, meanDistances);
      for (const double e : estimates)
        sum += e;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
}

void BM_EstimateSingle(benchmark::State& state)
{
  const int k = static_cast<int>(state.range(0));
  const vrk::TVector& targets = OurTargets();
  vrk::TVector query(nullptr);
  query.Resize(2);
  double sum = 0;
  for (auto _ : state) {
    const vrk::TNeighborIndex index(OurCloud());
    sum = 0;
    for (int i = 0; i < kGridSide; ++i)
      for (int j = 0; j < kGridSide; ++j) {
        query.SetVal(1, GridAt(i));
        query.SetVal(2, GridAt(j));
        double estimate = 0, meanDistance = 0;
        index.Estimate(targets, k, 0, 1.5, query, estimate, meanDistance);
        sum += estimate;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["sum"] = sum;
}

}  // namespace

BENCHMARK(EstimateGrid)
    ->ArgNames({"k", "mode"})
    ->Args({10, 0})
    ->Args({10, 2})
    ->Args({50, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFind)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerKnnSearch)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexFindGrid)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerKnnGrid)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateBatch)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateSingle)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
