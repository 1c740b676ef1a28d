/*
 * Checks the vector through its public calls, with 1-based indices. The areas covered are sizing
 * and clamping, out-of-range access, quartiles interpolated at (n + 1)p of the sorted range, and
 * SortElems. WatchedVector counts change events and records sort exchanges. The random tests
 * compare results with std::sort and with a reference quartile, and replay the reported exchanges
 * onto a copy.
 */
#include "numerics/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "common/sortevents.h"

namespace vrk {
namespace {

using testsupport::Exchange;

// A vector with counted events and recorded exchanges.
struct WatchedVector : testsupport::EventLog {
  TVector v{nullptr};

  // With an empty list the vector keeps its default single 0. Listening starts only after the
  // fill, so the fill's stores are not counted.
  explicit WatchedVector(std::vector<double> values = {})
  {
    if (!values.empty()) {
      v.Resize(static_cast<int>(values.size()));
      for (std::size_t i = 0; i < values.size(); ++i)
        v.SetVal(static_cast<int>(i) + 1, values[i]);
    }
    Listen(v);
  }

  std::vector<double> Values() const { return testsupport::Values(v); }
};

TEST(Vector, StartsWithOneZero)
{
  TVector v(nullptr);
  EXPECT_EQ(v.NrOfElem(), 1);
  EXPECT_EQ(v.GetVal(1), 0);
}

TEST(Vector, SetVecSizeIgnoresCountsBelowOneAndTheCurrentCount)
{
  // 0 and -5 are refused, and 3 is already the count; none of the three fires.
  for (int count : {0, -5, 3}) {
    WatchedVector w({1, 2, 3});
    w.v.SetVecSize(count);
    EXPECT_EQ(w.v.NrOfElem(), 3) << count;
    EXPECT_EQ(w.changes, 0) << count;
  }
  WatchedVector w({1, 2, 3});
  w.v.SetVecSize(4);
  EXPECT_EQ(w.v.NrOfElem(), 4);
  EXPECT_EQ(w.changes, 1);
}

TEST(Vector, ResizeKeepsLeadingValuesAndZeroesNewOnes)
{
  struct Case {
    int count;
    bool result;
    std::vector<double> values;
    int changes;
  };
  // Unlike the dense matrix, a resize to the current count returns true but fires nothing. Counts
  // below one return false.
  const Case cases[] = {
      {5, true, {1, 2, 3, 0, 0}, 1},
      {2, true, {1, 2}, 1},
      {3, true, {1, 2, 3}, 0},
      {0, false, {1, 2, 3}, 0},
      {-1, false, {1, 2, 3}, 0},
  };
  for (const auto& c : cases) {
    WatchedVector w({1, 2, 3});
    EXPECT_EQ(w.v.Resize(c.count), c.result) << c.count;
    EXPECT_EQ(w.Values(), c.values) << c.count;
    EXPECT_EQ(w.changes, c.changes) << c.count;
  }
}

TEST(Vector, OutOfRangeReadsZeroAndDropsWritesSilently)
{
  WatchedVector w({1, 2, 3});
  for (int index : {0, -1, 4, 1000}) {
    EXPECT_EQ(w.v.GetVal(index), 0) << index;
    w.v.SetVal(index, 9);
  }
  EXPECT_EQ(w.changes, 0);
  EXPECT_EQ(w.Values(), (std::vector<double>{1, 2, 3}));

  w.v.SetVal(2, 7);
  w.v.SetVal(2, 7);
  // Each in-range store fires, even when it repeats the same value.
  EXPECT_EQ(w.changes, 2) << "every store fires";
  w.v.Fill(4);
  EXPECT_EQ(w.changes, 3) << "Fill fires once";
  EXPECT_EQ(w.Values(), (std::vector<double>{4, 4, 4}));
}

TEST(Vector, QuartilesInterpolateBetweenSortedValues)
{
  struct Case {
    const char* name;
    std::vector<double> values;
    int first, last;
    double q1, q2, q3;
  };
  // For n = 2, the first-quartile position 0.75 is below 1 and takes the smallest value; 3 * 0.75
  // = 2.25 lies past the last index and takes the largest. A reversed range 5..2 covers the
  // elements 4, 3, 2, 1. A range clamped to the vector covers the whole vector.
  const Case cases[] = {
      {"two values", {2, 1}, 1, 2, 1, 1.5, 2},
      {"three values, upper is the largest", {3, 1, 2}, 1, 3, 1, 2, 3},
      {"seven values", {7, 1, 6, 2, 5, 3, 4}, 1, 7, 2, 4, 6},
      {"eight values", {8, 1, 7, 2, 6, 3, 5, 4}, 1, 8, 2.25, 4.5, 6.75},
      {"one value", {5, 9}, 2, 2, 9, 9, 9},
      {"reversed range", {10, 4, 3, 2, 1, 10, 10, 10, 10, 10}, 5, 2, 1.25, 2.5, 3.75},
      {"range clamped to the vector", {4, 3, 2, 1}, -3, 100, 1.25, 2.5, 3.75},
      {"equal values", {2, 2, 2, 2}, 1, 4, 2, 2, 2},
  };
  for (const auto& c : cases) {
    WatchedVector w(c.values);
    double q1 = -1, q2 = -1, q3 = -1;
    EXPECT_TRUE(w.v.Quartiles(c.first, c.last, q1, q2, q3)) << c.name;
    EXPECT_DOUBLE_EQ(q1, c.q1) << c.name;
    EXPECT_DOUBLE_EQ(q2, c.q2) << c.name;
    EXPECT_DOUBLE_EQ(q3, c.q3) << c.name;
    EXPECT_EQ(w.Values(), c.values) << c.name << ": the vector itself stays unsorted";
  }
}

// The quartile at (n + 1) p of the sorted values, by the definition.
double QuartileByDefinition(std::vector<double> x, double p)
{
  std::sort(x.begin(), x.end());
  const int n = static_cast<int>(x.size());
  const double position = (n + 1) * p;
  int k = static_cast<int>(position);
  double f = position - k;
  // A position below 1 is read as the first value; for n = 2 and p = 0.25 the position is 0.75.
  if (k == 0) {
    k = 1;
    f = 0;
  }
  if (k >= n)
    return x[n - 1];
  return x[k - 1] + (x[k] - x[k - 1]) * f;
}

TEST(Vector, QuartilesAgreeWithTheDefinitionOnRandomData)
{
  std::mt19937 gen(12345);
  std::normal_distribution<double> normal(10, 3);
  for (int n : {2, 3, 4, 5, 10, 11, 97, 1000}) {
    TVector v(nullptr);
    v.Resize(n + 4);
    std::vector<double> values;
    // Elements 1..2 and n + 3..n + 4 are padding outside the measured range 3..n + 2, so an
    // off-by-one would pull them in. Rounding to quarters makes ties.
    for (int i = 1; i <= n + 4; ++i) {
      const double x = std::round(normal(gen) * 4) / 4;  // with ties
      v.SetVal(i, x);
      if (i > 2 && i <= n + 2)
        values.push_back(x);
    }
    double q1, q2, q3;
    v.Quartiles(3, n + 2, q1, q2, q3);
    EXPECT_DOUBLE_EQ(q1, QuartileByDefinition(values, 0.25)) << n;
    EXPECT_DOUBLE_EQ(q2, QuartileByDefinition(values, 0.5)) << n;
    EXPECT_DOUBLE_EQ(q3, QuartileByDefinition(values, 0.75)) << n;
  }
}

TEST(Vector, SortElemsReportsEachExchange)
{
  WatchedVector w({3, 1, 2});
  w.v.SortElems(true, 1, 3);
  EXPECT_EQ(w.Values(), (std::vector<double>{1, 2, 3}));
  // Sorting 3 1 2 swaps 1-2 to give 1 3 2, then 2-3 to give 1 2 3. A vector exchange is reported
  // with a 0 first field and zeros in the last two fields.
  EXPECT_EQ(w.exchanges, (std::vector<Exchange>{{0, 1, 2, 0, 0}, {0, 2, 3, 0, 0}}));
  EXPECT_EQ(w.changes, 1);
}

TEST(Vector, SortElemsKeepsTheCombSortOrderOfEqualKeys)
{
  // Payload follows the keys through the exchanges; which of two equal keys
  // ends first is the comb sort's and callers see it.
  WatchedVector w({2, 1, 2, 1});
  std::vector<char> payload = {'A', 'B', 'C', 'D'};
  // Swaps the payload at the same 1-based indices the event reports.
  w.v.OnSortExchange = [&](TObject*, std::uint8_t, int i1, int i2, int, int) {
    std::swap(payload[static_cast<std::size_t>(i1 - 1)], payload[static_cast<std::size_t>(i2 - 1)]);
  };
  w.v.SortElems(true, 1, 4);
  EXPECT_EQ(w.Values(), (std::vector<double>{1, 1, 2, 2}));
  EXPECT_EQ(payload, (std::vector<char>{'B', 'D', 'A', 'C'}));
}

TEST(Vector, SortElemsRanges)
{
  struct Case {
    const char* name;
    bool ascending;
    int first, last;
    std::vector<double> sorted;
    int changes;
  };
  const std::vector<double> start = {5, 4, 3, 2, 1};
  // The range 4..2 sorts elements 2..4, turning 4 3 2 into 2 3 4. A descending sort of values
  // already in descending order moves nothing but still fires once. A range of one element, or one
  // past the end, fires nothing.
  const Case cases[] = {
      {"one element does nothing", true, 2, 2, start, 0},
      {"range beyond the end does nothing", true, 6, 9, start, 0},
      {"reversed range", true, 4, 2, {5, 2, 3, 4, 1}, 1},
      {"clamped range", true, -3, 99, {1, 2, 3, 4, 5}, 1},
      {"descending, nothing moves, still one event", false, 1, 5, start, 1},
  };
  for (const auto& c : cases) {
    WatchedVector w(start);
    w.v.SortElems(c.ascending, c.first, c.last);
    EXPECT_EQ(w.Values(), c.sorted) << c.name;
    EXPECT_EQ(w.changes, c.changes) << c.name;
  }
}

TEST(Vector, SortElemsAgreesWithTheReportedExchangesOnRandomData)
{
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> dist(0, 50);
  for (bool ascending : {true, false}) {
    std::vector<double> values(300);
    for (auto& x : values)
      x = dist(gen);
    WatchedVector w(values);
    std::vector<double> replay = values;
    // Replaying every reported exchange on a copy must give the same order as the sorted vector
    // and as std::sort.
    w.v.OnSortExchange = [&](TObject*, std::uint8_t, int i1, int i2, int, int) {
      std::swap(replay[static_cast<std::size_t>(i1 - 1)], replay[static_cast<std::size_t>(i2 - 1)]);
    };
    w.v.SortElems(ascending, 1, 300);
    std::vector<double> expected = values;
    if (ascending)
      std::sort(expected.begin(), expected.end());
    else
      std::sort(expected.begin(), expected.end(), std::greater<>());
    EXPECT_EQ(w.Values(), expected);
    EXPECT_EQ(replay, expected);
  }
}

}  // namespace
}  // namespace vrk
