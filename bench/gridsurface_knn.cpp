// The interpolation of the surface program: a 250 x 250 grid estimated from
// 1000 scattered samples with Gaussian weights of the k nearest. Ours is the
// neighbour index the program fills its grid through, asked as the program
// asks it, for a line of the grid at a time; the peer is a k-d tree of
// nanoflann asked for the same neighbours, followed by the same weighting.
// Both build their tree inside the timed fill, from samples already in their
// own form; the counter "sum" (the sum of the estimates) is the same in both.
// For scale: BM_QueryFill asks our index for one cell at a time, BM_ScanFill
// is the estimator's scan of every row.

#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <cmath>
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

// The samples as the program holds them: a matrix of positions, a vector of values.
struct OurSamples {
  vrk::TMatrix xy{nullptr};
  vrk::TVector z{nullptr};
  OurSamples()
  {
    const Samples& s = Data();
    xy.Resize(2, kSamples);
    z.Resize(kSamples);
    for (int r = 1; r <= kSamples; ++r) {
      xy.SetVal(1, r, s.x[r - 1]);
      xy.SetVal(2, r, s.y[r - 1]);
      z.SetVal(r, s.z[r - 1]);
    }
  }
};

const OurSamples& OurData()
{
  static const OurSamples samples;
  return samples;
}

double QueryX(int i) { return -1.7 + 3.4 * i / kGrid; }

// The program's way: an index made once per fill, asked a line of the grid at a time.
double OurLineFill(int k)
{
  const OurSamples& s = OurData();
  const vrk::TNeighborIndex index(s.xy);
  vrk::TMatrix queries(nullptr);
  queries.Resize(2, kGrid);
  std::vector<double> estimates, meanDistances;
  double total = 0;
  for (int i = 1; i <= kGrid; ++i) {
    for (int j = 1; j <= kGrid; ++j) {
      queries.SetVal(1, j, QueryX(i));
      queries.SetVal(2, j, QueryX(j));
    }
    index.Estimate(s.z, k, 0, kSmoothing, queries, estimates, meanDistances);
    for (const double e : estimates)
      total += e;
  }
  return total;
}

// One cell at a time, through the index or the estimator's scan.
double OurFill(int k, bool indexed)
{
  const OurSamples& s = OurData();
  vrk::TVector query(nullptr);
  query.Resize(2);
  // An index made once per fill; the plain estimator scans every row.
  std::unique_ptr<vrk::TNeighborIndex> index;
  if (indexed)
    index = std::make_unique<vrk::TNeighborIndex>(s.xy);
  double total = 0;
  for (int i = 1; i <= kGrid; ++i)
    for (int j = 1; j <= kGrid; ++j) {
      query.SetVal(1, QueryX(i));
      query.SetVal(2, QueryX(j));
      double estimate = 0, meanDistance = 0;
      if (index)
        index->Estimate(s.z, k, 0, kSmoothing, query, estimate, meanDistance);
      else
        vrk::EstimateByKNN(s.xy, s.z, k, 0, kSmoothing, query, estimate, meanDistance);
      total += estimate;
    }
  return total;
}

using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Samples>, Samples, 2>;

double PeerFill(int k)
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

template <typename Fill>
void Run(benchmark::State& state, Fill fill)
{
  const int k = static_cast<int>(state.range(0));
  double total = 0;
  for (auto _ : state) {
    total = fill(k);
    benchmark::DoNotOptimize(total);
  }
  state.counters["sum"] = total;
}

void BM_IndexFill(benchmark::State& state) { Run(state, OurLineFill); }
void BM_QueryFill(benchmark::State& state) { Run(state, [](int k) { return OurFill(k, true); }); }
void BM_PeerFill(benchmark::State& state) { Run(state, PeerFill); }
void BM_ScanFill(benchmark::State& state) { Run(state, [](int k) { return OurFill(k, false); }); }

}  // namespace

BENCHMARK(BM_IndexFill)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFill)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerFill)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFill)->ArgName("k")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
