/*
 * Checks the dense matrix, the integer matrix in dense and sparse mode, and the three-dimensional
 * matrix through their public calls, with 1-based indices throughout. The areas covered are sizing
 * and clamping, out-of-range access, block statistics, standardization, copying, and row sorting.
 * Change events are counted through the Watched helper or a counting OnChange lambda. Row-sort
 * exchanges are recorded and compared, or replayed onto a separate permutation to prove they
 * describe the real moves. Several tests pin exact event counts, so a change in how often a call
 * fires will show here.
 */
#include "numerics/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "common/sortevents.h"
#include "numerics/vector.h"

namespace vrk {
namespace {

using testsupport::Exchange;
using testsupport::Values;

// A matrix filled with 10 * column + row, with counted events.
struct Watched : testsupport::EventLog {
  // Built with a null owner, so nothing else holds or frees this matrix.
  TMatrix m{nullptr};

  // Fills every cell with 10 * column + row, so each value tells where it came from: cell (2, 3)
  // holds 23.
  Watched(int columns, int rows)
  {
    m.Resize(columns, rows);
    for (int c = 1; c <= columns; ++c)
      for (int r = 1; r <= rows; ++r)
        m.SetVal(c, r, 10 * c + r);
    // Listening starts only after the fill, so the fill's stores are not counted and every test
    // starts with changes and exchanges at zero.
    Listen(m);
  }

  // Reads column c top to bottom into a plain vector so whole columns can be compared at once.
  std::vector<double> Column(int c) const
  {
    std::vector<double> out;
    for (int r = 1; r <= m.NrOfRows(); ++r)
      out.push_back(m.GetVal(c, r));
    return out;
  }
};

// A fresh matrix is 1 x 1 holding 0 with an empty DataID. Column and row counts below one are
// raised to 1, not refused.
TEST(Matrix, StartsAsOneZeroAndClampsCountsBelowOne)
{
  TMatrix m(nullptr);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(m.DataID(), "");
  m.Resize(3, 3);
  m.SetNrOfColumns(0);
  m.SetNrOfRows(-4);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
}

TEST(Matrix, ResizeKeepsTheOverlappingBlock)
{
  struct Case {
    int columns, rows;
  };
  // Starting from 2 x 3, these cases shrink, grow and mix the two. A cell keeps 10 * column + row
  // only if it lies inside both the old and the new size; every other cell reads 0.
  const Case cases[] = {{3, 3}, {2, 2}, {1, 4}, {4, 1}, {2, 5}, {5, 2}, {1, 1}, {6, 6}};
  for (const auto& c : cases) {
    Watched w(2, 3);
    EXPECT_TRUE(w.m.Resize(c.columns, c.rows));
    // One resize gives exactly one change event, however many cells are kept or zeroed.
    EXPECT_EQ(w.changes, 1);
    ASSERT_EQ(w.m.NrOfColumns(), c.columns);
    ASSERT_EQ(w.m.NrOfRows(), c.rows);
    for (int col = 1; col <= c.columns; ++col)
      for (int row = 1; row <= c.rows; ++row) {
        const double expected = col <= 2 && row <= 3 ? 10 * col + row : 0;
        EXPECT_EQ(w.m.GetVal(col, row), expected) << c.columns << "x" << c.rows;
      }
  }
}

// Unlike the integer and three-dimensional matrices, resizing to the current size still returns
// true and fires. A zero or negative count returns false, fires nothing and leaves the size as it
// was.
TEST(Matrix, ResizeToTheSameSizeStillFiresAndBadCountsAreRefused)
{
  Watched w(2, 2);
  EXPECT_TRUE(w.m.Resize(2, 2));
  EXPECT_EQ(w.changes, 1);
  EXPECT_EQ(w.m.GetVal(2, 2), 22);
  EXPECT_FALSE(w.m.Resize(0, 5));
  EXPECT_FALSE(w.m.Resize(5, -1));
  EXPECT_EQ(w.changes, 1);
  EXPECT_EQ(w.m.NrOfColumns(), 2);
}

TEST(Matrix, OutOfRangeReadsZeroAndDropsWritesSilently)
{
  Watched w(3, 3);
  // Column or row 0, negative indices and one past the end are all outside a 3 x 3 matrix.
  const int outside[][2] = {{0, 1}, {1, 0}, {4, 1}, {1, 4}, {-1, -1}, {4, 4}};
  for (const auto& idx : outside) {
    EXPECT_EQ(w.m.GetVal(idx[0], idx[1]), 0);
    w.m.SetVal(idx[0], idx[1], 99);
  }
  EXPECT_EQ(w.changes, 0);
  // Storing the same value twice fires twice: each in-range SetVal fires, whether or not the value
  // changed.
  w.m.SetVal(3, 3, 1);
  w.m.SetVal(3, 3, 1);
  EXPECT_EQ(w.changes, 2);
  // Fill fires once for the whole matrix, not once per cell.
  w.m.Fill(7);
  EXPECT_EQ(w.changes, 3);
  EXPECT_EQ(w.Column(2), (std::vector<double>{7, 7, 7}));
  // Changed fires on demand, without touching any value.
  w.m.Changed();
  EXPECT_EQ(w.changes, 4);
}

TEST(Matrix, MinMaxScansTheClampedOrderedBlock)
{
  Watched w(3, 3);  // column 1 holds 11..13, column 3 holds 31..33
  w.m.SetVal(1, 2, -100);
  double min = 0, max = 0;
  // The corners (5, 5) and (2, 1) are clamped to (3, 3) and put in order, which scans columns 2..3
  // over rows 1..3. That gives 21..23 and 31..33, so min 21 and max 33. The -100 in column 1 stays
  // outside.
  w.m.MinMax(5, 5, 2, 1, min, max);
  EXPECT_EQ(min, 21);
  EXPECT_EQ(max, 33);
  // Column 1 over rows 1..3 holds 11, -100 and 13.
  w.m.MinMax(1, 1, 1, 3, min, max);
  EXPECT_EQ(min, -100);
  EXPECT_EQ(max, 13);
}

TEST(Matrix, MinMaxBeyondTheCustomaryLimits)
{
  struct Case {
    const char* name;
    std::vector<double> values;
    double min, max;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values far beyond plus or minus 1.7e38 are still found, and NaNs are skipped. A block holding
  // only NaNs reports min 1.7e38 and max -1.7e38, so the caller sees min greater than max.
  const Case cases[] = {
      {"above 1.7e38", {1e300, 2e300}, 1e300, 2e300},
      {"below -1.7e38", {-1e300, -2e300}, -2e300, -1e300},
      {"missing values are passed over", {nan, 3, nan}, 3, 3},
      {"nothing comparable", {nan, nan}, 1.7e38, -1.7e38},
  };
  for (const auto& c : cases) {
    TMatrix m(nullptr);
    m.Resize(1, static_cast<int>(c.values.size()));
    for (std::size_t i = 0; i < c.values.size(); ++i)
      m.SetVal(1, static_cast<int>(i) + 1, c.values[i]);
    double min = 0, max = 0;
    m.MinMax(1, 1, 1, m.NrOfRows(), min, max);
    EXPECT_EQ(min, c.min) << c.name;
    EXPECT_EQ(max, c.max) << c.name;
  }
}

TEST(Matrix, MeanVar)
{
  struct Case {
    const char* name;
    std::vector<double> values;
    double mean, variance;
  };
  // From three elements on, the variance divides by n - 1. For 1..4, the squared deviations 2.25 +
  // 0.25 + 0.25 + 2.25 = 5, divided by 3, give 5/3. The case near 1e9 must give the same 5/3, with
  // no loss from subtracting large numbers. A constant column must give exactly 0.
  const Case cases[] = {
      {"one element", {5}, 5, 1.0},
      {"two elements", {1, 3}, 2, 1.0},
      {"three", {1, 2, 3}, 2, 1.0},
      {"four", {1, 2, 3, 4}, 2.5, 5.0 / 3},
      {"far from zero", {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4}, 1e9 + 2.5, 5.0 / 3},
      {"seven", {1, 2, 3, 4, 5, 6, 7}, 4, 28.0 / 6},
      {"constant", std::vector<double>(1000, 0.1), 0.1, 0},
      {"missing value", {1, std::numeric_limits<double>::quiet_NaN(), 1}, NAN, NAN},
  };
  for (const auto& c : cases) {
    TMatrix m(nullptr);
    const int n = static_cast<int>(c.values.size());
    // Column 1 is filled with 1e6, so any read that strays into it would wreck the mean.
    m.Resize(2, n);
    for (int r = 1; r <= n; ++r) {
      m.SetVal(1, r, 1e6);
      m.SetVal(2, r, c.values[static_cast<std::size_t>(r - 1)]);
    }
    double mean = 0, variance = 0;
    // The corners (2, n) and (2, 1) come in reverse and must cover the whole of column 2.
    m.MeanVar(2, n, 2, 1, mean, variance);
    if (std::isnan(c.mean)) {
      EXPECT_TRUE(std::isnan(mean)) << c.name;
      EXPECT_TRUE(std::isnan(variance)) << c.name << ": a constant rest is no proof of no spread";
      continue;
    }
    EXPECT_DOUBLE_EQ(mean, c.mean) << c.name;
    if (c.variance == 0)
      EXPECT_EQ(variance, 0) << c.name;
    else
      EXPECT_NEAR(variance, c.variance, 1e-9) << c.name;
  }
}

TEST(Matrix, QuartilesOfABlock)
{
  TMatrix m(nullptr);
  m.Resize(3, 4);
  m.Fill(100);
  const double values[] = {8, 1, 7, 2, 6, 3, 5, 4};
  // k / 4 sends the first four values to column 2 and the rest to column 3, filling rows 1..4.
  // Column 2 holds 8, 1, 7, 2 and column 3 holds 6, 3, 5, 4, while column 1 keeps 100.
  for (int k = 0; k < 8; ++k)
    m.SetVal(2 + k / 4, 1 + k % 4, values[k]);
  double q1, q2, q3;
  // The reversed corners cover columns 2..3, giving the sorted values 1..8 with n = 8. The
  // quartile positions (n + 1)p are 2.25, 4.5 and 6.75, and each interpolates between neighbours:
  // q1 = 2 + 0.25 * (3 - 2) = 2.25.
  EXPECT_TRUE(m.Quartiles(3, 4, 2, 1, q1, q2, q3));
  EXPECT_DOUBLE_EQ(q1, 2.25);
  EXPECT_DOUBLE_EQ(q2, 4.5);
  EXPECT_DOUBLE_EQ(q3, 6.75);
  EXPECT_EQ(m.GetVal(2, 1), 8) << "the matrix stays unsorted";

  // A block of the single cell (2, 3), which holds 7, gives 7 for all three quartiles.
  m.Quartiles(2, 3, 2, 3, q1, q2, q3);
  EXPECT_EQ(q1, 7);
  EXPECT_EQ(q2, 7);
  EXPECT_EQ(q3, 7);
}

TEST(Matrix, QuartilesAgreeWithTheDefinitionOnRandomData)
{
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> dist(-5, 5);
  TMatrix m(nullptr);
  m.Resize(13, 41);
  for (int c = 1; c <= 13; ++c)
    for (int r = 1; r <= 41; ++r)
      m.SetVal(c, r, dist(gen));
  struct Block {
    int loCol, loRow, hiCol, hiRow;
  };
  // The blocks hold 533 values for the whole matrix, 6 values in a 3 x 2 patch, and 39 values in a
  // single column.
  for (const Block& b : {Block{1, 1, 13, 41}, Block{3, 7, 5, 8}, Block{12, 2, 12, 40}}) {
    std::vector<double> x;
    for (int c = b.loCol; c <= b.hiCol; ++c)
      for (int r = b.loRow; r <= b.hiRow; ++r)
        x.push_back(m.GetVal(c, r));
    std::sort(x.begin(), x.end());
    const int n = static_cast<int>(x.size());
    // Reference quartile: take the value at the 1-based position (n + 1)p and interpolate toward
    // the next one. At or past the last index it returns the largest value.
    auto quartile = [&](double p) {
      const double position = (n + 1) * p;
      const int k = static_cast<int>(position);
      if (k >= n)
        return x[static_cast<std::size_t>(n - 1)];
      return x[static_cast<std::size_t>(k - 1)] +
             (x[static_cast<std::size_t>(k)] - x[static_cast<std::size_t>(k - 1)]) * (position - k);
    };
    double q1, q2, q3;
    m.Quartiles(b.loCol, b.loRow, b.hiCol, b.hiRow, q1, q2, q3);
    EXPECT_DOUBLE_EQ(q1, quartile(0.25)) << n;
    EXPECT_DOUBLE_EQ(q2, quartile(0.5)) << n;
    EXPECT_DOUBLE_EQ(q3, quartile(0.75)) << n;
  }
}

TEST(Matrix, StandardizeColumns)
{
  TMatrix m(nullptr);
  m.Resize(3, 4);
  const double column1[] = {1, 2, 3, 4};
  for (int r = 1; r <= 4; ++r) {
    m.SetVal(1, r, column1[r - 1]);
    m.SetVal(2, r, 0.1);                // constant: left as it is
    // 10, 10, 20, 20 has mean 15 and squared deviations totalling 100; divided by 3 that is 100/3.
    m.SetVal(3, r, r <= 2 ? 10 : 20);   // variance 400/12
  }
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  TVector means(nullptr), stdDevs(nullptr);
  means.Resize(3);
  // A vector too short for a column does not receive that column and is not resized.
  stdDevs.Resize(2);  // too short for column 3: that one is not received
  m.StandardizeColumns(&means, &stdDevs);
  // The whole standardization fires a single change event.
  EXPECT_EQ(changes, 1);

  // Column 1 has mean 2.5 and a variance of 5/3 with n - 1, so each value becomes (x - 2.5) /
  // sqrt(5/3).
  const double sd1 = std::sqrt(5.0 / 3);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_NEAR(m.GetVal(1, r), (column1[r - 1] - 2.5) / sd1, 1e-12);
    // The constant column has a standard deviation of 0 and is left unscaled, so it keeps 0.1
    // rather than being centred.
    EXPECT_EQ(m.GetVal(2, r), 0.1);
  }
  EXPECT_NEAR(m.GetVal(3, 1), -5 / std::sqrt(100.0 / 3), 1e-12);
  EXPECT_NEAR(means.GetVal(1), 2.5, 1e-15);
  EXPECT_DOUBLE_EQ(means.GetVal(2), 0.1);
  EXPECT_DOUBLE_EQ(means.GetVal(3), 15);
  EXPECT_NEAR(stdDevs.GetVal(1), sd1, 1e-15);
  EXPECT_EQ(stdDevs.GetVal(2), 0);
  EXPECT_EQ(stdDevs.NrOfElem(), 2);

  // Null vectors are accepted; the columns are still standardized.
  m.StandardizeColumns(nullptr, nullptr);  // no vectors is fine
}

TEST(Matrix, StandardizeShiftsColumnsOfTwoRowsOnly)
{
  TMatrix m(nullptr);
  m.Resize(1, 2);
  m.SetVal(1, 1, 1);
  m.SetVal(1, 2, 5);
  // With two rows the column is only centred, not divided. The values 1 and 5 around a mean of 3
  // become -2 and 2, where scaling would have given about plus or minus 1.41.
  m.StandardizeColumns(nullptr, nullptr);
  EXPECT_EQ(m.GetVal(1, 1), -2);
  EXPECT_EQ(m.GetVal(1, 2), 2);
}

TEST(Matrix, CopyColAndRowToVector)
{
  Watched w(4, 10);
  struct Case {
    const char* name;
    bool column;
    int index, first, last, size;
    std::vector<double> values;
  };
  // Row order is first..last but comes out ascending in every case. Indices are clamped to the
  // matrix, copying stops at the vector's length, and leftover vector elements are zeroed. For
  // example, row -3 clamps to row 1 and columns 0..9 clamp to 1..4, giving 11, 21, 31 and 41.
  const Case cases[] = {
      {"segment cut to the vector", true, 2, 2, 10, 3, {22, 23, 24}},
      {"reversed segment, rest zeroed", true, 1, 3, 1, 5, {11, 12, 13, 0, 0}},
      {"column clamped", true, 9, 9, 12, 2, {49, 50}},
      {"row segment", false, 5, 4, 2, 4, {25, 35, 45, 0}},
      {"row clamped", false, -3, 0, 9, 4, {11, 21, 31, 41}},
  };
  for (const auto& c : cases) {
    TVector v(nullptr);
    v.Resize(c.size);
    // Fill(-1) makes any element the copy fails to write or zero stand out.
    v.Fill(-1);
    if (c.column)
      w.m.CopyColToVec(&v, c.index, c.first, c.last);
    else
      w.m.CopyRowToVec(&v, c.index, c.first, c.last);
    EXPECT_EQ(Values(v), c.values) << c.name;
  }
  // A null vector is accepted with no effect.
  w.m.CopyColToVec(nullptr, 1, 1, 2);
  w.m.CopyRowToVec(nullptr, 1, 1, 2);
}

TEST(Matrix, CopyFromDropsTargetsOutsideAndFiresPerStore)
{
  Watched source(3, 3);
  TMatrix m(nullptr);
  m.Resize(3, 3);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // The corners (3, 3) and (2, 1) give source columns 2..3 over rows 1..3, placed from target (2,
  // 2). Target row 4 is outside the 3 x 3 matrix, so only 2 x 2 stores land. Target (2, 2) gets
  // source (2, 1), which is 21, and target (3, 3) gets source (3, 2), which is 32.
  m.CopyFrom(&source.m, 3, 3, 2, 1, 2, 2);  // block 2..3 x 1..3 to (2, 2)
  EXPECT_EQ(m.GetVal(2, 2), 21);
  EXPECT_EQ(m.GetVal(3, 3), 32);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  EXPECT_EQ(changes, 4 + 1) << "four stores land inside, then one more";
  // A null source stores nothing and fires nothing.
  m.CopyFrom(nullptr, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(changes, 5);
  // No target lands inside the matrix, but the closing event still fires once.
  m.CopyFrom(&source.m, 1, 1, 3, 3, INT_MAX, INT_MAX - 1);
  EXPECT_EQ(changes, 6) << "targets beyond the integer range do not wrap round";
  EXPECT_EQ(m.GetVal(1, 1), 0);
}

TEST(Matrix, CopyFromAnOverlappingPartOfItself)
{
  Watched w(4, 1);  // 11 21 31 41
  // Source columns 1..3 of row 1 are copied one column to the right within the same matrix. The
  // result 11 11 21 31 shows each source value is read before it is overwritten, so 11 is not
  // smeared along the row.
  w.m.CopyFrom(&w.m, 1, 1, 3, 1, 2, 1);
  EXPECT_EQ(w.m.GetVal(1, 1), 11);
  EXPECT_EQ(w.m.GetVal(2, 1), 11);
  EXPECT_EQ(w.m.GetVal(3, 1), 21);
  EXPECT_EQ(w.m.GetVal(4, 1), 31);
}

TEST(Matrix, CloneCopiesSizeAndValues)
{
  Watched source(2, 3);
  TMatrix m(nullptr);
  m.Resize(5, 1);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // The count is one event for the resize to 2 x 3, one per stored cell (6), and one at the end. A
  // null source adds none.
  m.Clone(&source.m);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 3);
  EXPECT_EQ(m.GetVal(2, 3), 23);
  EXPECT_EQ(changes, 1 + 6 + 1);
  m.Clone(nullptr);
  EXPECT_EQ(changes, 8);
}

TEST(Matrix, SortRowsMovesTheKeyColumnAndReportsIt)
{
  Watched w(4, 3);
  for (int r = 1; r <= 3; ++r)
    w.m.SetVal(1, r, 4 - r);  // keys 3 2 1
  w.exchanges.clear();
  w.changes = 0;
  // The key is column 1, columns 2..3 are moved, and rows 1..3 are sorted. The keys 3 2 1 are
  // sorted by swapping rows 1-2, then 2-3, then 1-2.
  w.m.SortRows(1, true, 2, 1, 3, 3);
  EXPECT_EQ(w.Column(1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(w.Column(2), (std::vector<double>{23, 22, 21}));
  EXPECT_EQ(w.Column(3), (std::vector<double>{33, 32, 31}));
  EXPECT_EQ(w.Column(4), (std::vector<double>{41, 42, 43})) << "outside the range";
  // Each row exchange is reported twice: first with the column span 2..3, then with the key column
  // 1..1. The key column moves with the rows even though it lies outside the span.
  EXPECT_EQ(w.exchanges, (std::vector<Exchange>{{2, 1, 2, 2, 3},
                                                {2, 1, 2, 1, 1},
                                                {2, 2, 3, 2, 3},
                                                {2, 2, 3, 1, 1},
                                                {2, 1, 2, 2, 3},
                                                {2, 1, 2, 1, 1}}));
  EXPECT_EQ(w.changes, 1);
}

TEST(Matrix, SortRowsWithinARange)
{
  Watched w(2, 6);
  const double keys[] = {5, 9, 1, 7, 3, 0};
  for (int r = 1; r <= 6; ++r)
    w.m.SetVal(2, r, keys[r - 1]);
  // The corners are reversed and cover columns 1..2, rows 2..5. Rows 2..5 hold keys 9, 1, 7, 3,
  // which sort descending to 9, 7, 3, 1. Column 1 follows them, so 12, 13, 14, 15 become 12, 14,
  // 15, 13, while rows 1 and 6 stay put.
  w.m.SortRows(2, false, 2, 5, 1, 2);  // rows 2..5, descending
  EXPECT_EQ(w.Column(2), (std::vector<double>{5, 9, 7, 3, 1, 0}));
  EXPECT_EQ(w.Column(1), (std::vector<double>{11, 12, 14, 15, 13, 16}));

  w.changes = 0;
  w.m.SortRows(1, true, 1, 4, 2, 4);
  // Rows 9 and 7 both clamp to 6, leaving a range of one row.
  w.m.SortRows(1, true, 1, 9, 2, 7);  // both rows clamped to 6
  EXPECT_EQ(w.changes, 0) << "a single row is left alone";
}

TEST(Matrix, SortRowsKeepsRowsTogetherOnRandomData)
{
  // Column 1 holds the row's original number, column 3 a key with ties;
  // every row must arrive whole, with its exchanges reported faithfully.
  std::mt19937 gen(5);
  std::uniform_int_distribution<int> key(0, 20);
  for (bool ascending : {true, false}) {
    Watched w(3, 500);
    for (int r = 1; r <= 500; ++r) {
      w.m.SetVal(1, r, r);
      w.m.SetVal(3, r, key(gen));
    }
    // replay holds, at each row number, the original row that is there. Applying every reported
    // exchange to it must reproduce the matrix's final order.
    std::vector<int> replay(501);
    for (int r = 1; r <= 500; ++r)
      replay[static_cast<std::size_t>(r)] = r;
    w.m.OnSortExchange = [&](TObject*, std::uint8_t, int i1, int i2, int, int) {
      std::swap(replay[static_cast<std::size_t>(i1)], replay[static_cast<std::size_t>(i2)]);
    };
    std::vector<double> keys = w.Column(3);
    w.m.SortRows(3, ascending, 1, 1, 3, 500);
    for (int r = 1; r <= 500; ++r) {
      const int from = static_cast<int>(w.m.GetVal(1, r));
      EXPECT_EQ(replay[static_cast<std::size_t>(r)], from);
      // Column 2 still holds Watched's 20 + row, so it shows that each row's payload travelled
      // with the row.
      EXPECT_EQ(w.m.GetVal(2, r), 20 + from);
      EXPECT_EQ(w.m.GetVal(3, r), keys[static_cast<std::size_t>(from - 1)]);
      if (r > 1) {
        const double previous = w.m.GetVal(3, r - 1);
        EXPECT_TRUE(ascending ? previous <= w.m.GetVal(3, r) : previous >= w.m.GetVal(3, r));
      }
    }
  }
}

TEST(Matrix, SortRowsRefusesColumnsOutsideTheMatrix)
{
  struct Case {
    int key, loCol, hiCol;
  };
  // Each case puts the key column or one column bound outside 1..3; the last has loCol 5 with
  // hiCol 2.
  const Case cases[] = {{0, 1, 2}, {4, 1, 2}, {1, 0, 2}, {1, 1, 4}, {1, 5, 2}};
  for (const auto& c : cases) {
    Watched w(3, 3);
    try {
      w.m.SortRows(c.key, true, c.loCol, 1, c.hiCol, 3);
      ADD_FAILURE() << "accepted key " << c.key << " columns " << c.loCol << ".." << c.hiCol;
    } catch (const EVRKMatrixError& e) {
      // The error message must contain the text Component followed by a quote, and the refused
      // sort fires nothing.
      EXPECT_NE(e.Message().find("Component \""), std::string::npos);
    }
    EXPECT_EQ(w.changes, 0);
  }
}

TEST(Matrix, FreeReleasesOwnedAndNullMatrices)
{
  TComponent owner(nullptr);
  // The constructor argument makes owner hold the matrix, which raises owner's component count.
  auto* m = new TMatrix(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  // Free both deletes the matrix and removes it from its owner. A null pointer is accepted.
  TMatrix::Free(m);
  EXPECT_EQ(owner.ComponentCount(), 0);
  TMatrix::Free(nullptr);
}

// ---- Integer matrix ---------------------------------------------------------

TEST(IntMatrix, DenseResize)
{
  TIntMatrix m(nullptr);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // Unlike the dense matrix, resizing to the current 1 x 1 returns false and fires nothing.
  EXPECT_FALSE(m.Resize(0, 5));
  EXPECT_FALSE(m.Resize(1, 1));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(m.Resize(2, 3));
  EXPECT_EQ(changes, 1);
  m.SetVal(2, 3, 23);
  m.SetVal(1, 1, 11);
  // After the resize to 3 x 2, row 3 is gone, so (2, 3) reads 0 while (1, 1) keeps 11.
  EXPECT_TRUE(m.Resize(3, 2));
  EXPECT_EQ(m.GetVal(1, 1), 11);
  EXPECT_EQ(m.GetVal(2, 3), 0);
  // A row count of 0 is raised to 1, and the values in row 1 survive.
  m.SetNrOfRows(0);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.GetVal(1, 1), 11);
}

TEST(IntMatrix, ResizeKeepsTheOverlappingBlockInBothModes)
{
  struct Case {
    int columns, rows;
  };
  const Case cases[] = {{3, 3}, {2, 2}, {1, 4}, {4, 1}, {2, 5}, {5, 2}, {1, 1}};
  for (bool sparse : {false, true}) {
    for (const auto& c : cases) {
      TIntMatrix m(nullptr, sparse);
      m.Resize(2, 3);
      for (int col = 1; col <= 2; ++col)
        for (int row = 1; row <= 3; ++row)
          m.SetVal(col, row, 10 * col + row);
      int changes = 0;
      m.OnChange = [&](TObject*) { ++changes; };
      EXPECT_TRUE(m.Resize(c.columns, c.rows));
      EXPECT_EQ(changes, 1);
      ASSERT_EQ(m.NrOfColumns(), c.columns);
      ASSERT_EQ(m.NrOfRows(), c.rows);
      // Reads run to 6 x 6, past the new size, where both modes must give 0.
      for (int col = 1; col <= 6; ++col)
        for (int row = 1; row <= 6; ++row) {
          const bool kept = col <= std::min(2, c.columns) && row <= std::min(3, c.rows);
          EXPECT_EQ(m.GetVal(col, row), kept ? 10 * col + row : 0)
              << (sparse ? "sparse " : "dense ") << c.columns << "x" << c.rows;
        }
    }
  }
}

TEST(IntMatrix, OutOfRangeReadsZeroAndDropsWritesSilently)
{
  for (bool sparse : {false, true}) {
    TIntMatrix m(nullptr, sparse);
    m.Resize(3, 3);
    int changes = 0;
    m.OnChange = [&](TObject*) { ++changes; };
    // Only zero or negative indices are written here. In sparse mode a write past the size grows
    // the matrix instead of being dropped.
    const int outside[][2] = {{0, 1}, {1, 0}, {-2, -2}};
    for (const auto& idx : outside) {
      m.SetVal(idx[0], idx[1], 5);
      EXPECT_EQ(m.GetVal(idx[0], idx[1]), 0) << sparse;
    }
    EXPECT_EQ(m.GetVal(4, 4), 0) << sparse;
    EXPECT_EQ(changes, 0) << sparse;
  }
}

TEST(IntMatrix, SparseKeepsCellsInOrderAndGrows)
{
  TIntMatrix m(nullptr, true);
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  // These writes go past the 1 x 1 default, and the sparse matrix grows to 3 columns and 7 rows.
  // Rewriting (3, 7) replaces its value. Each of the four writes fires once.
  m.SetVal(3, 7, 37);
  m.SetVal(1, 2, 12);
  m.SetVal(3, 1, 31);
  m.SetVal(3, 7, -37);
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(m.NrOfColumns(), 3);
  EXPECT_EQ(m.NrOfRows(), 7);
  struct Cell {
    int column, row, value;
  };
  // Cells never written read 0, inside the size and beyond it.
  const Cell cells[] = {{3, 7, -37}, {1, 2, 12}, {3, 1, 31}, {1, 1, 0}, {2, 2, 0},
                        {3, 2, 0},   {1, 7, 0},  {3, 8, 0},  {9, 9, 0}};
  for (const auto& c : cells)
    EXPECT_EQ(m.GetVal(c.column, c.row), c.value) << c.column << "," << c.row;
}

TEST(IntMatrix, SparseWriteNeverShrinksTheMatrix)
{
  TIntMatrix m(nullptr, true);
  m.Resize(10, 10);
  // A write inside the size leaves it as it was, rather than cutting it to the written cell.
  m.SetVal(2, 2, 5);
  EXPECT_EQ(m.NrOfColumns(), 10);
  EXPECT_EQ(m.NrOfRows(), 10);
}

TEST(IntMatrix, DenseAndSparseBehaveAlike)
{
  std::mt19937 gen(17);
  std::uniform_int_distribution<int> index(0, 13);
  std::uniform_int_distribution<int> value(-1000, 1000);
  std::uniform_int_distribution<int> size(1, 12);
  TIntMatrix dense(nullptr), sparse(nullptr, true);
  int denseChanges = 0, sparseChanges = 0;
  dense.OnChange = [&](TObject*) { ++denseChanges; };
  sparse.OnChange = [&](TObject*) { ++sparseChanges; };
  dense.Resize(12, 12);
  sparse.Resize(12, 12);
  for (int step = 0; step < 3000; ++step) {
    if (step % 250 == 249) {
      const int columns = size(gen), rows = size(gen);
      // Every 250th step resizes both matrices to the same new size. Equal return values cover
      // same-size refusals, which return false.
      ASSERT_EQ(dense.Resize(columns, rows), sparse.Resize(columns, rows)) << step;
    } else {
      // Writes inside the current size, as the dense matrix takes them.
      const int c = std::min(index(gen), dense.NrOfColumns());
      const int r = std::min(index(gen), dense.NrOfRows());
      const int v = value(gen);
      dense.SetVal(c, r, v);
      sparse.SetVal(c, r, v);
    }
    ASSERT_EQ(dense.NrOfColumns(), sparse.NrOfColumns()) << step;
    ASSERT_EQ(dense.NrOfRows(), sparse.NrOfRows()) << step;
    ASSERT_EQ(denseChanges, sparseChanges) << step;
  }
  for (int c = -1; c <= 14; ++c)
    for (int r = -1; r <= 14; ++r)
      EXPECT_EQ(dense.GetVal(c, r), sparse.GetVal(c, r)) << c << "," << r;
}

TEST(IntMatrix, SparseResizeRemovesCellsBeyondTheNewSize)
{
  TIntMatrix m(nullptr, true);
  m.SetVal(2, 2, 22);
  m.SetVal(5, 1, 51);
  m.SetVal(1, 6, 16);
  // Resizing to 3 x 3 drops (5, 1) and (1, 6).
  EXPECT_TRUE(m.Resize(3, 3));
  EXPECT_EQ(m.GetVal(2, 2), 22);
  EXPECT_EQ(m.GetVal(5, 1), 0);
  EXPECT_EQ(m.GetVal(1, 6), 0);
  // Growing back does not restore the dropped cells, but the freed cells can be written again.
  EXPECT_TRUE(m.Resize(6, 6));
  EXPECT_EQ(m.GetVal(5, 1), 0) << "removed cells do not come back";
  m.SetVal(1, 6, 7);
  EXPECT_EQ(m.GetVal(1, 6), 7);
}

// ---- Three-dimensional matrix -------------------------------------------------

TEST(Mat3D, SetValFiresNothingAndOutOfRangeIsIgnored)
{
  // A fresh three-dimensional matrix is 1 x 1 x 1 holding 0, with an empty DataID.
  TMat3D m(nullptr);
  EXPECT_EQ(m.GetVal(1, 1, 1), 0);
  EXPECT_EQ(m.DataID(), "");
  int changes = 0;
  m.OnChange = [&](TObject*) { ++changes; };
  m.Resize(2, 2, 2);
  // Resize fires, but SetVal does not, inside or outside the range.
  EXPECT_EQ(changes, 1);
  m.SetVal(2, 1, 2, 5.5);
  EXPECT_EQ(m.GetVal(2, 1, 2), 5.5);
  const int outside[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}};
  for (const auto& idx : outside) {
    m.SetVal(idx[0], idx[1], idx[2], 9);
    EXPECT_EQ(m.GetVal(idx[0], idx[1], idx[2]), 0);
  }
  EXPECT_EQ(changes, 1);
  // A same-size resize returns true yet fires nothing. A zero count returns false and leaves the
  // size unchanged.
  EXPECT_TRUE(m.Resize(2, 2, 2));
  EXPECT_EQ(changes, 1) << "same size fires nothing";
  EXPECT_FALSE(m.Resize(2, 0, 2));
  EXPECT_EQ(m.NrOfRows(), 2);
}

TEST(Mat3D, ResizeKeepsTheOverlappingPart)
{
  struct Case {
    int columns, rows, layers;
  };
  // Each case resizes from 2 x 3 x 4. A cell keeps 100 * i + 10 * j + k only where it lies inside
  // both the old and the new size.
  const Case cases[] = {{3, 3, 3}, {2, 4, 1}, {1, 1, 5}, {4, 2, 3}, {1, 1, 1}};
  for (const auto& c : cases) {
    TMat3D m(nullptr);
    m.Resize(2, 3, 4);
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 4; ++k)
          m.SetVal(i, j, k, 100 * i + 10 * j + k);
    ASSERT_TRUE(m.Resize(c.columns, c.rows, c.layers));
    for (int i = 1; i <= c.columns; ++i)
      for (int j = 1; j <= c.rows; ++j)
        for (int k = 1; k <= c.layers; ++k) {
          const double expected = i <= 2 && j <= 3 && k <= 4 ? 100 * i + 10 * j + k : 0;
          EXPECT_EQ(m.GetVal(i, j, k), expected) << c.columns << "x" << c.rows << "x" << c.layers;
        }
  }
}

TEST(Mat3D, WritersClampCountsBelowOne)
{
  TMat3D m(nullptr);
  m.Resize(3, 3, 3);
  // Counts below one are raised to 1; valid counts are set as given.
  m.SetNrOfColumns(0);
  m.SetNrOfRows(-1);
  m.SetNrOfLayers(2);
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.NrOfLayers(), 2);
}

}  // namespace
}  // namespace vrk
