/*
 * Tests for the nearest-neighbour search and the k-nearest-neighbour estimate, run on small sample
 * tables whose answers can be traced by hand. LoadSamples and LoadQuery copy plain vectors into
 * the 1-based TMatrix and TVector, one sample per row. Each test then calls EuclidDistance,
 * FindNearestNeighbors or EstimateByKNN. It reads back either the result matrix, with the row in
 * column 1 and the distance in column 2, or the estimate and the mean distance. The cases fix the
 * order of ties, the cap on neighbours, the clamping of the row range, and each weighting mode
 * with its edge cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "base/vrkbase.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace vrk {
namespace {

// One row per sample, one column per variable.
void LoadSamples(TMatrix& data, const std::vector<std::vector<double>>& rows)
{
  // Resize takes columns first and then rows, and SetVal takes column then row, both counting from
  // 1. rows[0] sets the width, so rows must not be empty and every row must be as long as the
  // first.
  data.Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c)
      data.SetVal(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
}

void LoadQuery(TVector& v, const std::vector<double>& values)
{
  v.Resize(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i)
    v.SetVal(static_cast<int>(i) + 1, values[i]);
}

// ---- Nearest neighbours --------------------------------------------------------------

TEST(EuclidDistance, ComparesTheQuerysVariablesOnly)
{
  // The query has two variables but each sample has three, so the third column (100 in both rows)
  // must be ignored: row 2 lies at sqrt(3^2 + 4^2) = 5.
  TMatrix data(nullptr);
  LoadSamples(data, {{0, 0, 100}, {3, 4, 100}});
  TVector query(nullptr);
  LoadQuery(query, {0, 0});
  EXPECT_EQ(EuclidDistance(data, query, 1), 0);
  EXPECT_EQ(EuclidDistance(data, query, 2), 5);
}

TEST(FindNearestNeighbors, MatchesABruteForceRanking)
{
  // A fixed seed gives the same 300 random samples, and so the same ranking, on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uniform(0, 10);
  std::vector<std::vector<double>> rows(300, std::vector<double>(3));
  for (auto& row : rows)
    for (double& v : row)
      v = uniform(rng);
  TMatrix data(nullptr);
  LoadSamples(data, rows);
  TVector query(nullptr);
  LoadQuery(query, {5, 5, 5});

  std::vector<std::pair<double, int>> ranking;
  for (int r = 1; r <= 300; ++r)
    ranking.push_back({EuclidDistance(data, query, r), r});
  // Sorting the pairs orders them by distance and then by row number; with continuous random
  // values ties are not expected.
  std::sort(ranking.begin(), ranking.end());

  TMatrix result(nullptr);
  result.Resize(2, 12);
  FindNearestNeighbors(12, data, 1, 300, query, result);
  for (int r = 1; r <= 12; ++r) {
    EXPECT_EQ(result.GetVal(1, r), ranking[r - 1].second) << r;
    EXPECT_EQ(result.GetVal(2, r), ranking[r - 1].first) << r;
  }
}

TEST(FindNearestNeighbors, ReturnsAtMostAHundredNeighbours)
{
  std::vector<std::vector<double>> rows;
  for (int i = 1; i <= 120; ++i)
    rows.push_back({static_cast<double>(i)});
  TMatrix data(nullptr);
  LoadSamples(data, rows);
  TVector query(nullptr);
  LoadQuery(query, {0});
  TMatrix result(nullptr);
  result.Resize(2, 150);
  result.Fill(-1);
  // 150 neighbours are asked for among 120 rows, but only the first 100 result rows are filled:
  // row 100 holds sample 100 at distance 100, and row 101 keeps its -1 fill.
  FindNearestNeighbors(150, data, 1, 120, query, result);
  EXPECT_EQ(result.GetVal(1, 100), 100);
  EXPECT_EQ(result.GetVal(2, 100), 100);
  EXPECT_EQ(result.GetVal(1, 101), -1);
}

TEST(FindNearestNeighbors, RanksTheLaterOfTwoEqualDistancesFirst)
{
  TMatrix data(nullptr);
  // The distances from 0 are 5, 1, 1 and 9. Rows 2 and 3 tie at 1, and row 3, the later one, comes
  // first, then row 2, then row 1 at 5.
  LoadSamples(data, {{5}, {-1}, {1}, {9}});
  TVector query(nullptr);
  LoadQuery(query, {0});
  TMatrix result(nullptr);
  result.Resize(2, 3);
  FindNearestNeighbors(3, data, 1, 4, query, result);
  EXPECT_EQ(result.GetVal(1, 1), 3);
  EXPECT_EQ(result.GetVal(1, 2), 2);
  EXPECT_EQ(result.GetVal(1, 3), 1);
}

TEST(FindNearestNeighbors, UsesTheGivenDistanceOverTheGivenRows)
{
  TMatrix data(nullptr);
  // The query stays empty because the distance lambda below takes only the row number.
  LoadSamples(data, {{0}, {0}, {0}, {0}, {0}});
  TVector query(nullptr);
  TMatrix result(nullptr);
  result.Resize(2, 2);
  // Distance 10 - row: the highest rows are nearest, but only 2..4 count.
  FindNearestNeighbors(2, data, 2, 4, query, result, [](int row) { return 10.0 - row; });
  // Row 4 has distance 10 - 4 = 6, below row 3 (7) and row 2 (8); row 5, at 5, lies outside the
  // given range.
  EXPECT_EQ(result.GetVal(1, 1), 4);
  EXPECT_EQ(result.GetVal(2, 1), 6);
  EXPECT_EQ(result.GetVal(1, 2), 3);
}

TEST(FindNearestNeighbors, KeepsToTheRowsOfTheData)
{
  TMatrix data(nullptr);
  LoadSamples(data, {{1}, {2}});
  TVector query(nullptr);
  LoadQuery(query, {0});
  TMatrix result(nullptr);
  result.Resize(2, 5);
  result.Fill(-1);
  // Rows 0 to 9 are asked for over a two-row table; only rows 1 and 2 are found, and the third
  // result row keeps its -1.
  FindNearestNeighbors(5, data, 0, 9, query, result);
  EXPECT_EQ(result.GetVal(1, 1), 1);
  EXPECT_EQ(result.GetVal(1, 2), 2);
  EXPECT_EQ(result.GetVal(1, 3), -1);
}

// One row of the parameter table: k, the mode number passed to EstimateByKNN, the smoothing, a
// one-variable query, and the expected estimate and mean distance.
struct KnnCase {
  const char* name;
  int k;
  std::uint8_t mode;
  double smoothing;
  double query;
  double estimate;
  double meanDistance;
};

class EstimateByKNNCases : public ::testing::TestWithParam<KnnCase> {};

// Samples at 0, 1, 2, 3, 10 with targets 1, 2, 3, 4, 50.
TEST_P(EstimateByKNNCases, EstimatesFromTheNearestSamples)
{
  const KnnCase& c = GetParam();
  TMatrix data(nullptr);
  LoadSamples(data, {{0}, {1}, {2}, {3}, {10}});
  TVector targets(nullptr), query(nullptr);
  LoadQuery(targets, {1, 2, 3, 4, 50});
  LoadQuery(query, {c.query});
  // -99 marks an output the call leaves unwritten; the UnknownModeKeepsTheEstimate case expects it
  // back.
  double estimate = -99, meanDistance = -99;
  EstimateByKNN(data, targets, c.k, c.mode, c.smoothing, query, estimate, meanDistance);
  EXPECT_NEAR(estimate, c.estimate, 1e-12);
  EXPECT_NEAR(meanDistance, c.meanDistance, 1e-12);
}

// Worked cases: MeanOfThree takes samples 1, 0 and 2 (targets 2, 1, 3), giving mean 2 and
// distances 0, 1, 1. MedianOfFour takes targets 1 to 4, giving 2.5. LinearAllCutOff from 5 finds
// samples 3 and 2 at distances 2 and 3, mean 2.5, and both weights come out negative. KZero
// returns sample 10 at distance 1. KBeyondTheRows averages all five targets, 60 / 5 = 12, with
// distances 16 / 5.
INSTANTIATE_TEST_SUITE_P(
    Modes, EstimateByKNNCases,
    ::testing::Values(
        KnnCase{"MeanOfThree", 3, 1, 1, 1, 2, 2.0 / 3},
        KnnCase{"MedianOfFour", 4, 2, 1, 0, 2.5, 1.5},
        // Distances 0, 1, 1 (the later of the equal ones first), mean 2/3;
        // weights exp(-(1.5 d)^2).
        KnnCase{"Gaussian", 3, 0, 1, 1, (2 + 4 * std::exp(-2.25)) / (1 + 2 * std::exp(-2.25)),
                2.0 / 3},
        // Weights 1 - d / (2/3) / 2 = 1, 0.25, 0.25.
        KnnCase{"Linear", 3, 3, 2, 1, (2 + 0.25 * 3 + 0.25 * 1) / 1.5, 2.0 / 3},
        // Linear weights that are all cut off give 0.
        KnnCase{"LinearAllCutOff", 2, 3, 0.5, 5, 0, 2.5},
        // Gaussian weights that all underflow fall back to the nearest sample.
        KnnCase{"GaussianUnderflow", 3, 0, 1e6, 2.6, 4, (0.4 + 0.6 + 1.6) / 3},
        // Without positive smoothing only a sample at the query itself counts.
        KnnCase{"LinearZeroSmoothingExact", 3, 3, 0, 2, 3, 2.0 / 3},
        KnnCase{"LinearZeroSmoothingNoMatch", 3, 3, 0, 2.5, 0, (0.5 + 0.5 + 1.5) / 3},
        // k below 1 takes the nearest sample, k above the rows all of them.
        KnnCase{"KZero", 0, 1, 1, 9, 50, 1},
        KnnCase{"KBeyondTheRows", 500, 1, 1, 0, 12, 16.0 / 5},
        KnnCase{"UnknownModeKeepsTheEstimate", 3, 7, 1, 1, -99, 2.0 / 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EstimateByKNN, AQueryOnTopOfEverySampleWeighsThemAllAlike)
{
  // Three identical samples lie at the query, so every distance is 0, the mean distance is 0 and
  // the Gaussian weights are all equal, giving (1 + 2 + 6) / 3 = 3.
  TMatrix data(nullptr);
  LoadSamples(data, {{4, 4}, {4, 4}, {4, 4}});
  TVector targets(nullptr), query(nullptr);
  LoadQuery(targets, {1, 2, 6});
  LoadQuery(query, {4, 4});
  double estimate = 0, meanDistance = -1;
  EstimateByKNN(data, targets, 3, 0, 1, query, estimate, meanDistance);
  EXPECT_EQ(meanDistance, 0);
  EXPECT_NEAR(estimate, 3, 1e-12);
}


}  // namespace
}  // namespace vrk
