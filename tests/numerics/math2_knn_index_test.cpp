#include "numerics/math2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "numerics/matrix.h"
#include "numerics/vector.h"

using namespace vrk;

namespace {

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
    TMatrix data(nullptr);
    data.Resize(c.dims, c.rows);
    TVector targets(nullptr);
    targets.Resize(c.rows);
    for (int r = 1; r <= c.rows; ++r) {
      for (int j = 1; j <= c.dims; ++j) {
        double v = c.lattice ? std::floor(uniform(rng) + 2) : uniform(rng);
        if (std::string(c.name) == "one point")
          v = 1;
        data.SetVal(j, r, v);
      }
      if (c.holes && r % 17 == 0)
        data.SetVal(1 + r % c.dims, r, r % 34 == 0 ? std::numeric_limits<double>::quiet_NaN() : INFINITY);
      targets.SetVal(r, uniform(rng));
    }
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

TEST(NeighborIndex, QueryThatIsNotFiniteIsAnsweredByTheScan)
{
  TMatrix data(nullptr);
  data.Resize(2, 3);
  for (int r = 1; r <= 3; ++r) {
    data.SetVal(1, r, r);
    data.SetVal(2, r, -r);
  }
  const TNeighborIndex index(data);
  TVector query(nullptr);
  query.Resize(2);
  query.SetVal(1, std::numeric_limits<double>::quiet_NaN());
  TMatrix expected(nullptr), got(nullptr);
  expected.Resize(2, 2);
  got.Resize(2, 2);
  FindNearestNeighbors(2, data, 1, 3, query, expected);
  index.Find(2, query, got);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(got.GetVal(1, r), expected.GetVal(1, r));
    EXPECT_EQ(got.GetVal(2, r), expected.GetVal(2, r));
  }
}

}  // namespace
