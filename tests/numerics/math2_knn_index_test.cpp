#include "numerics/math2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "numerics/matrix.h"
#include "numerics/vector.h"

using namespace vrk;

namespace {

// Rows and their targets: value(row, column) for every element, row by row;
// with holes, every 17th row gets a value that is not finite (NaN or an
// infinity by turns); then target(row).
struct Samples {
  TMatrix data{nullptr};
  TVector targets{nullptr};
  Samples(int rows, int dims, bool holes, const std::function<double(int, int)>& value,
          const std::function<double(int)>& target)
  {
    data.Resize(dims, rows);
    targets.Resize(rows);
    for (int r = 1; r <= rows; ++r) {
      for (int j = 1; j <= dims; ++j)
        data.SetVal(j, r, value(r, j));
      if (holes && r % 17 == 0)
        data.SetVal(1 + r % dims, r, r % 34 == 0 ? std::numeric_limits<double>::quiet_NaN() : INFINITY);
      targets.SetVal(r, target(r));
    }
  }
};

// The index must answer exactly as the scan over every row does, ties (rows
// on a coarse lattice) and rows that are not finite included.
TEST(NeighborIndex, AnswersAsTheScan)
{
  struct Case {
    const char* name;
    int rows, dims;
    bool lattice;  // whole coordinates 0..4: many equal distances
    bool holes;    // some rows not finite
  };
  const Case cases[] = {{"plane", 1000, 2, false, false}, {"lattice plane", 300, 2, true, false},
                        {"line", 200, 1, true, false},    {"space with holes", 500, 3, false, true},
                        {"few rows", 7, 2, false, false}, {"one point", 40, 2, true, false},
                        {"ten dimensions", 400, 10, false, true}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> uniform(-2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples samples(
        c.rows, c.dims, c.holes,
        [&](int, int) {
          const double v = c.lattice ? std::floor(uniform(rng) + 2) : uniform(rng);
          return std::string(c.name) == "one point" ? 1 : v;
        },
        [&](int) { return uniform(rng); });
    const TMatrix& data = samples.data;
    const TVector& targets = samples.targets;
    const TNeighborIndex index(data);
    TVector query(nullptr);
    query.Resize(c.dims);
    for (int trial = 0; trial < 60; ++trial) {
      for (int j = 1; j <= c.dims; ++j)
        query.SetVal(j, c.lattice ? std::round(uniform(rng) * 2) / 2 + 2 : uniform(rng) * 1.2);
      for (int k : {1, 5, 50, 100, 150}) {
        const int kk = std::min({k, 100, c.rows});
        TMatrix expected(nullptr), got(nullptr);
        expected.Resize(2, kk);
        got.Resize(2, kk);
        FindNearestNeighbors(k, data, 1, c.rows, query, expected);
        index.Find(k, query, got);
        for (int r = 1; r <= kk; ++r) {
          ASSERT_EQ(got.GetVal(1, r), expected.GetVal(1, r)) << "k " << k << " place " << r;
          ASSERT_EQ(got.GetVal(2, r), expected.GetVal(2, r)) << "k " << k << " place " << r;
        }
        for (std::uint8_t mode : {0, 1, 2, 3}) {
          double e1 = 0, m1 = 0, e2 = 0, m2 = 0;
          EstimateByKNN(data, targets, k, mode, 1.5, query, e1, m1);
          index.Estimate(targets, k, mode, 1.5, query, e2, m2);
          ASSERT_EQ(e1, e2) << "mode " << int(mode) << " k " << k;
          ASSERT_EQ(m1, m2);
        }
      }
    }
  }
}

// The k nearest by sorting every row: distance as EuclidDistance gives it,
// among equal distances the higher row first.
std::vector<std::pair<double, int>> BruteForce(const TMatrix& data, const TVector& query, int k)
{
  std::vector<std::pair<double, int>> all;
  for (int r = 1; r <= data.NrOfRows(); ++r)
    all.push_back({EuclidDistance(data, query, r), r});
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  all.resize(std::min<std::size_t>(all.size(), std::min(k, 100)));
  return all;
}

// Layouts that trouble a k-d tree: equal rows, rows on the planes it splits
// at, distances that differ in their squares but not in their roots, rows on
// one line or at one point, tight clusters far apart.
TEST(NeighborIndex, AgreesWithSortingEveryRow)
{
  using Rows = std::vector<std::vector<double>>;
  struct Case {
    const char* name;
    std::function<Rows(std::mt19937&)> rows;
    std::function<Rows(std::mt19937&, const Rows&)> queries;
  };
  const auto uniform = [](std::mt19937& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  // Every row itself and 40 random points over the rows' range.
  const auto rowsAndRandom = [&](std::mt19937& rng, const Rows& rows) {
    Rows q(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), 60));
    for (int i = 0; i < 40; ++i) {
      std::vector<double> p;
      for (std::size_t j = 0; j < rows[0].size(); ++j)
        p.push_back(rows[i % rows.size()][j] + uniform(rng, -1.5, 1.5));
      q.push_back(p);
    }
    return q;
  };
  const Case cases[] = {
      {"each row three times",
       [&](std::mt19937& rng) {
         Rows r;
         for (int i = 0; i < 200; ++i) {
           const std::vector<double> p{uniform(rng, 0, 10), uniform(rng, 0, 10)};
           r.insert(r.end(), {p, p, p});
         }
         return r;
       },
       rowsAndRandom},
      {"whole lattice, queries on and between its lines",
       [](std::mt19937&) {
         Rows r;
         for (int x = 0; x < 12; ++x)
           for (int y = 0; y < 12; ++y)
             r.push_back({double(x), double(y)});
         return r;
       },
       [](std::mt19937&, const Rows&) {
         Rows q;
         for (double x = -1; x <= 12; x += 0.5)
           for (double y = -1; y <= 12; y += 1.5)
             q.push_back({x, y});
         return q;
       }},
      {"tenth lattice: equal roots of unequal squares",
       [](std::mt19937&) {
         Rows r;
         for (int x = 0; x < 20; ++x)
           for (int y = 0; y < 20; ++y)
             r.push_back({0.1 * x, 0.3 * y});
         return r;
       },
       [](std::mt19937&, const Rows&) {
         Rows q;
         for (int x = -2; x < 22; x += 3)
           for (int y = -2; y < 22; y += 2)
             q.push_back({0.1 * x + 0.05, 0.3 * y});
         return q;
       }},
      {"fewer rows than asked for",
       [&](std::mt19937& rng) {
         Rows r;
         for (int i = 0; i < 7; ++i)
           r.push_back({uniform(rng, 0, 1), uniform(rng, 0, 1), uniform(rng, 0, 1)});
         return r;
       },
       rowsAndRandom},
      {"every row at one point",
       [](std::mt19937&) { return Rows(60, std::vector<double>{1, 2}); },
       rowsAndRandom},
      {"rows on a slanted line",
       [](std::mt19937&) {
         Rows r;
         for (int i = 0; i < 300; ++i)
           r.push_back({0.1 * (i % 150), 0.2 * (i % 150) + 1});
         return r;
       },
       rowsAndRandom},
      {"one dimension",
       [&](std::mt19937& rng) {
         Rows r;
         for (int i = 0; i < 400; ++i)
           r.push_back({std::round(uniform(rng, 0, 50)) / 4});
         return r;
       },
       rowsAndRandom},
      {"tight clusters far apart",
       [&](std::mt19937& rng) {
         Rows r;
         std::normal_distribution<double> spread(0, 1e-3);
         for (int c = 0; c < 6; ++c)
           for (int i = 0; i < 150; ++i)
             r.push_back({1000.0 * c + spread(rng), -500.0 * c + spread(rng)});
         return r;
       },
       [&](std::mt19937& rng, const Rows& rows) {
         Rows q = rowsAndRandom(rng, rows);
         for (int c = 0; c < 6; ++c)
           q.push_back({1000.0 * c + 500, -500.0 * c - 250});
         return q;
       }},
  };
  std::mt19937 rng(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows rows = c.rows(rng);
    const int dims = static_cast<int>(rows[0].size());
    TMatrix data(nullptr);
    data.Resize(dims, static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (int j = 0; j < dims; ++j)
        data.SetVal(j + 1, static_cast<int>(r) + 1, rows[r][j]);
    const TNeighborIndex index(data);
    TVector query(nullptr);
    query.Resize(dims);
    for (const auto& q : c.queries(rng, rows)) {
      for (int j = 0; j < dims; ++j)
        query.SetVal(j + 1, q[j]);
      for (int k : {1, 5, 50, 100, 150}) {
        const auto expected = BruteForce(data, query, k);
        TMatrix got(nullptr), scanned(nullptr);
        got.Resize(2, static_cast<int>(expected.size()));
        scanned.Resize(2, static_cast<int>(expected.size()));
        index.Find(k, query, got);
        FindNearestNeighbors(k, data, 1, data.NrOfRows(), query, scanned);
        for (std::size_t r = 0; r < expected.size(); ++r) {
          const int place = static_cast<int>(r) + 1;
          ASSERT_EQ(got.GetVal(1, place), expected[r].second) << "k " << k << " place " << place;
          ASSERT_EQ(got.GetVal(2, place), expected[r].first) << "k " << k << " place " << place;
          ASSERT_EQ(scanned.GetVal(1, place), expected[r].second) << "k " << k << " place " << place;
        }
      }
    }
  }
}

// A query that is not finite, or an index without a finite row, answers as
// the scan does (it finds nothing), whatever the source matrix became since.
TEST(NeighborIndex, NothingFiniteToCompareAnswersAsTheScan)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> rows;
    double qx, qy;
  };
  const Case cases[] = {
      {"finite rows, query NaN", {{1, -1}, {2, -2}, {3, -3}}, nan, 0},
      {"rows with holes, query NaN", {{1, -1}, {nan, 4}, {3, -3}, {INFINITY, 0}, {5, 5}}, nan, 1},
      {"rows with holes, query infinite", {{1, -1}, {2, nan}, {-INFINITY, 3}, {4, 4}}, INFINITY, 2},
      {"every row a hole, query finite", {{nan, 1}, {INFINITY, 2}, {3, -INFINITY}}, 0, 0},
      {"every row a hole, query NaN", {{nan, 1}, {INFINITY, 2}}, 0, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.rows.size());
    Samples samples(
        n, 2, false, [&](int r, int j) { return j == 1 ? c.rows[r - 1].first : c.rows[r - 1].second; },
        [](int r) { return 10.0 * r; });
    TMatrix& data = samples.data;
    TVector& targets = samples.targets;
    const TNeighborIndex index(data);
    TVector query(nullptr);
    query.Resize(2);
    query.SetVal(1, c.qx);
    query.SetVal(2, c.qy);
    TMatrix expected(nullptr), got(nullptr);
    expected.Resize(2, 2);
    got.Resize(2, 2);
    FindNearestNeighbors(2, data, 1, n, query, expected);
    double expectedEstimate = 0, expectedMean = 0;
    EstimateByKNN(data, targets, 2, 1, 1.0, query, expectedEstimate, expectedMean);
    data.Fill(0);  // the index keeps the rows it was made from
    index.Find(2, query, got);
    double estimate = 0, mean = 0;
    index.Estimate(targets, 2, 1, 1.0, query, estimate, mean);
    for (int r = 1; r <= 2; ++r) {
      EXPECT_EQ(got.GetVal(1, r), expected.GetVal(1, r)) << "row " << r;
      const double want = expected.GetVal(2, r), have = got.GetVal(2, r);
      EXPECT_TRUE(want == have || (std::isnan(want) && std::isnan(have))) << want << " " << have;
    }
    EXPECT_TRUE(estimate == expectedEstimate || (std::isnan(estimate) && std::isnan(expectedEstimate)));
    EXPECT_TRUE(mean == expectedMean || (std::isnan(mean) && std::isnan(expectedMean)));
  }
}

}  // namespace

// Many queries at once answer as each by itself: along grid lines (where
// neighbouring queries share their search), scattered, repeated, on lattices
// full of ties, with queries that are not finite among them, and at scales
// where squares of distances lose their precision.
TEST(NeighborIndex, EstimatesForManyQueriesAsOneByOne)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int rows, dims;
    double scale;
    enum { kScattered, kLattice, kTenthLattice, kClusters, kOnePoint } layout;
    bool holes;
  };
  const Case cases[] = {{"plane", 1000, 2, 1, Case::kScattered, false},
                        {"lattice", 144, 2, 1, Case::kLattice, false},
                        {"tenth lattice", 400, 2, 1, Case::kTenthLattice, false},
                        {"clusters far apart", 600, 2, 1, Case::kClusters, false},
                        {"one point", 50, 2, 1, Case::kOnePoint, false},
                        {"line", 300, 1, 1, Case::kScattered, false},
                        {"space with holes", 500, 3, 1, Case::kScattered, true},
                        {"ten dimensions", 300, 10, 1, Case::kScattered, false},
                        {"fewer rows than asked for", 7, 2, 1, Case::kScattered, false},
                        {"tiny", 500, 2, 1e-150, Case::kScattered, false},
                        {"huge", 500, 2, 1e150, Case::kScattered, false}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples samples(
        c.rows, c.dims, c.holes,
        [&](int r, int j) {
          double v = uniform(rng);
          if (c.layout == Case::kLattice)
            v = j == 1 ? (r - 1) % 12 / 11.0 : (r - 1) / 12 / 11.0;
          else if (c.layout == Case::kTenthLattice)
            v = j == 1 ? 0.1 * ((r - 1) % 20) / 2 : 0.3 * ((r - 1) / 20) / 6;
          else if (c.layout == Case::kClusters)
            v = (r % 6) * (j == 1 ? 1.0 : -0.5) + 1e-3 * v;
          else if (c.layout == Case::kOnePoint)
            v = 0.5;
          return v * c.scale;
        },
        [](int r) { return std::sin(7.0 * r); });
    const TVector& targets = samples.targets;
    const TNeighborIndex index(samples.data);

    // Lines of a fine grid over the rows' range, one after the other; then
    // scattered queries, one repeated, and queries with a hole amid a line.
    std::vector<std::vector<double>> queries;
    for (int i = 0; i <= 8; ++i)
      for (int t = 0; t <= 60; ++t) {
        std::vector<double> q(c.dims, i / 8.0);
        q[c.dims > 1 ? 1 : 0] = t / 60.0 * 1.2 - 0.1;
        queries.push_back(q);
      }
    for (int i = 0; i < 40; ++i) {
      std::vector<double> q(c.dims);
      for (double& v : q)
        v = uniform(rng) * 1.4 - 0.2;
      queries.push_back(q);
    }
    queries.insert(queries.end(), 9, queries.back());
    for (int t = 0; t < 20; ++t) {
      std::vector<double> q(c.dims, 0.3);
      q[0] = t / 20.0;
      if (t == 7 || t == 15)
        q[0] = t == 7 ? nan : INFINITY;
      queries.push_back(q);
    }
    TMatrix many(nullptr);
    many.Resize(c.dims, static_cast<int>(queries.size()));
    for (std::size_t r = 0; r < queries.size(); ++r)
      for (int j = 0; j < c.dims; ++j)
        many.SetVal(j + 1, static_cast<int>(r) + 1, queries[r][j] * c.scale);

    TVector query(nullptr);
    query.Resize(c.dims);
    std::vector<double> estimates, means;
    for (int k : {1, 5, 50, 150})
      for (std::uint8_t mode : {0, 1, 2, 3}) {
        index.Estimate(targets, k, mode, 1.5, many, estimates, means);
        ASSERT_EQ(estimates.size(), queries.size());
        ASSERT_EQ(means.size(), queries.size());
        for (int r = 1; r <= many.NrOfRows(); ++r) {
          for (int j = 1; j <= c.dims; ++j)
            query.SetVal(j, many.GetVal(j, r));
          double estimate = 0, mean = 0;
          index.Estimate(targets, k, mode, 1.5, query, estimate, mean);
          const double e = estimates[r - 1], m = means[r - 1];
          ASSERT_TRUE(e == estimate || (std::isnan(e) && std::isnan(estimate)))
              << "k " << k << " mode " << int(mode) << " query " << r << ": " << e << " " << estimate;
          ASSERT_TRUE(m == mean || (std::isnan(m) && std::isnan(mean))) << "k " << k << " query " << r;
        }
      }
  }
}

// Queries along lines start each search near where the last one started and
// bound it by the last one's neighbours: the answers must stay those of a
// query by itself where lines cross tight clusters of repeated rows (ties at
// every distance), jump back across the whole space, or meet fewer finite
// rows than asked for.
TEST(NeighborIndex, EstimatesAlongLinesThroughClustersAsOneByOne)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int dims;
    int copies;       // each lattice point of a cluster this many times
    int scattered;    // rows spread over the whole space besides
    int finiteRows;   // rows after these are not finite; 0: all finite
  };
  const Case cases[] = {{"plane, clusters of pairs", 2, 2, 100, 0},
                        {"plane, clusters of triples, rows not finite", 2, 3, 60, 150},
                        {"line", 1, 2, 30, 0},
                        {"space", 3, 2, 80, 0},
                        {"four dimensions", 4, 1, 80, 0},
                        {"fewer finite rows than asked for", 2, 2, 0, 20}};
  // Centres of 6 x 6 lattices with a step of 0.01, far apart.
  const double centres[][2] = {{0.1, 0.1}, {0.1, 0.8}, {0.55, 0.45}, {0.9, 0.2}};
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> uniform(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<double>> points;
    for (const auto& centre : centres)
      for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b)
          for (int copy = 0; copy < c.copies; ++copy) {
            std::vector<double> p(c.dims, centre[1] + 0.01 * b);
            p[0] = centre[0] + 0.01 * a;
            points.push_back(p);
          }
    for (int i = 0; i < c.scattered; ++i) {
      std::vector<double> p(c.dims);
      for (double& v : p)
        v = uniform(rng);
      points.push_back(p);
    }
    std::shuffle(points.begin(), points.end(), rng);
    const int rows = static_cast<int>(points.size());
    const Samples samples(
        rows, c.dims, false,
        [&](int r, int j) { return c.finiteRows > 0 && r > c.finiteRows ? nan : points[r - 1][j - 1]; },
        [](int r) { return std::sin(7.0 * r); });
    const TNeighborIndex index(samples.data);

    // Lines through the clusters on the lattice's points and halfway between
    // them, forth and back; then from one corner of the space to the other
    // and back again in long jumps.
    std::vector<std::vector<double>> queries;
    for (const double x : {0.1, 0.125, 0.55, 0.575, 0.9})
      for (int t = 0; t <= 160; ++t) {
        std::vector<double> q(c.dims, x);
        q[c.dims > 1 ? 1 : 0] = (t <= 80 ? t : 160 - t) * 0.005 + 0.0025 * (x > 0.5);
        queries.push_back(q);
      }
    for (int t = 0; t < 30; ++t) {
      std::vector<double> q(c.dims, t % 2 ? 0.95 : 0.05);
      q[0] = t % 3 ? 0.12 : 0.88;
      queries.push_back(q);
    }
    TMatrix many(nullptr);
    many.Resize(c.dims, static_cast<int>(queries.size()));
    for (std::size_t r = 0; r < queries.size(); ++r)
      for (int j = 0; j < c.dims; ++j)
        many.SetVal(j + 1, static_cast<int>(r) + 1, queries[r][j]);

    TVector query(nullptr);
    query.Resize(c.dims);
    std::vector<double> estimates, means;
    for (int k : {1, 5, 50, rows + 10})
      for (std::uint8_t mode : {0, 2}) {
        index.Estimate(samples.targets, k, mode, 1.5, many, estimates, means);
        ASSERT_EQ(estimates.size(), queries.size());
        for (int r = 1; r <= many.NrOfRows(); ++r) {
          for (int j = 1; j <= c.dims; ++j)
            query.SetVal(j, many.GetVal(j, r));
          double estimate = 0, mean = 0;
          index.Estimate(samples.targets, k, mode, 1.5, query, estimate, mean);
          ASSERT_EQ(estimates[r - 1], estimate) << "k " << k << " mode " << int(mode) << " query " << r;
          ASSERT_EQ(means[r - 1], mean) << "k " << k << " mode " << int(mode) << " query " << r;
        }
      }
  }
}

// Lines of queries over rows in a plane answer as each query by itself and as
// the scan over every row, where rows lie on the edges of the cells the
// index buckets them by, repeat, share one line or one point, span every
// finite value, are fewer than asked for or not all finite, and where the
// lines run outside the rows' box.
TEST(NeighborIndex, LinesOfQueriesInAPlaneAnswerAsTheScan)
{
  using Rows = std::vector<std::pair<double, double>>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Rows rows;
    double from, to;  // the square the lines of queries cover
  };
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> uniform(0, 1);
  Rows lattice, fine, repeated, upright, clustered, holes, cloud;
  // Eleven lines of eleven: in sixteenths of the box, the rows at a half,
  // at 0 and at 1 lie on the edges of cells.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      lattice.push_back({i / 10.0, j / 10.0});
  // Seventeen lines of seventeen, with a query on every row: many rows at
  // the k-th distance, some of them straight across from the query.
  for (int i = 0; i <= 16; ++i)
    for (int j = 0; j <= 16; ++j)
      fine.push_back({i / 16.0, j / 16.0});
  for (int i = 0; i < 80; ++i) {
    const std::pair<double, double> p{uniform(rng), uniform(rng)};
    repeated.insert(repeated.end(), {p, p, p});
  }
  for (int i = 0; i < 90; ++i)
    upright.push_back({0.5, std::round(uniform(rng) * 40) / 40});
  for (int i = 0; i < 400; ++i) {
    const double c = i % 4 * 0.3;
    clustered.push_back(i < 300 ? std::pair{c + 1e-4 * uniform(rng), c + 1e-4 * uniform(rng)}
                                : std::pair{uniform(rng), uniform(rng)});
  }
  // More rows than the first lines of queries pay a grid for, half of them
  // in clusters denser than a query may weigh by cells.
  std::normal_distribution<double> spread(0, 0.004);
  for (int i = 0; i < 4500; ++i) {
    const double c = 0.1 + i % 5 * 0.2;
    cloud.push_back(i % 2 ? std::pair{uniform(rng), uniform(rng)} : std::pair{c + spread(rng), 1 - c + spread(rng)});
  }
  for (int i = 0; i < 30; ++i)
    holes.push_back(i % 3 ? std::pair{uniform(rng), uniform(rng)} : std::pair{nan, uniform(rng)});
  const Case cases[] = {{"lattice on the cells' edges", lattice, -0.05, 1.05},
                        {"queries on the rows of a lattice", fine, 0, 1},
                        {"each row three times", repeated, 0, 1},
                        {"rows on one upright line", upright, 0.2, 0.8},
                        {"every row at one point", Rows(50, {0.25, 0.75}), 0, 1},
                        {"clusters", clustered, 0, 1},
                        {"a cloud with dense clusters", cloud, 0, 1},
                        {"a third of the rows not finite", holes, 0, 1},
                        {"rows at the ends of the finite range", {{-1e308, -1e308}, {1e308, 1e308}, {0, 0}, {1, -1e308}, {-5, 7}}, -10, 10},
                        {"queries outside the rows' box", lattice, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.rows.size());
    Samples samples(
        n, 2, false, [&](int r, int j) { return j == 1 ? c.rows[r - 1].first : c.rows[r - 1].second; },
        [](int r) { return std::sin(7.0 * r); });
    TMatrix& data = samples.data;
    TVector& targets = samples.targets;
    const TNeighborIndex index(data);
    constexpr int kSide = 129;
    TMatrix line(nullptr);
    line.Resize(2, kSide);
    TVector query(nullptr);
    query.Resize(2);
    std::vector<double> estimates, means;
    for (int k : {1, 5, 50, n + 5})
      for (int i = 0; i < kSide; i += 16) {
        for (int j = 0; j < kSide; ++j) {
          line.SetVal(1, j + 1, c.from + (c.to - c.from) * i / (kSide - 1));
          line.SetVal(2, j + 1, c.from + (c.to - c.from) * j / (kSide - 1));
        }
        index.Estimate(targets, k, 0, 1.5, line, estimates, means);
        for (int j = 1; j <= kSide; ++j) {
          query.SetVal(1, line.GetVal(1, j));
          query.SetVal(2, line.GetVal(2, j));
          double estimate = 0, mean = 0, scanned = 0, scannedMean = 0;
          index.Estimate(targets, k, 0, 1.5, query, estimate, mean);
          EstimateByKNN(data, targets, k, 0, 1.5, query, scanned, scannedMean);
          ASSERT_EQ(estimates[j - 1], estimate) << "k " << k << " line " << i << " query " << j;
          ASSERT_EQ(means[j - 1], mean) << "k " << k << " line " << i << " query " << j;
          ASSERT_EQ(estimate, scanned) << "k " << k << " line " << i << " query " << j;
        }
      }
  }
}
