/*
 * Unit tests for the numerics helpers: axis tick spacing, SI-prefix and degree formatting, a log10
 * that throws, floor and sign, array sorting and sorted insertion, the random generators and polar
 * angles. Most tests are tables of inputs and expected outputs checked in a loop. The sorting
 * tests share the global pass counter ProcStat and the MathFeedBackProc callback, and restore both
 * when they finish. The Gaussian tests depend on GaussRandom keeping one value in reserve across
 * SetRandSeed calls, so they first empty that reserve.
 */
#include "numerics/math1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/sysutils.h"

namespace vrk {
namespace {

// Used only to express the expected PolarAngle results.
constexpr double kMathPi = std::numbers::pi;

TEST(CalcTickSpacing, NiceStepsAndFirstTicks)
{
  // Each case gives a range a..b, a requested interval count n, and the expected first tick, step
  // and minor count. For example, 0..10 over 5 intervals has a raw step of 2 but expects a step of
  // 1, and over 2 intervals a raw step of 5 expects 2. Going by the case names, n of 0 asks for
  // unit steps, a negative n counts by its size, and a descending range gets a negative step.
  struct Case {
    const char* name;
    long double a, b;
    int n;
    double first, step;
    int minor;
  };
  const Case cases[] = {
      {"raw 2 gives mantissa 1", 0, 10, 5, 0, 1, 5},
      {"raw 5 gives mantissa 2", 0, 10, 2, 0, 2, 4},
      {"exact power of ten", 0, 100, 10, 0, 10, 5},
      {"descending", 10, 0, 5, 10, -1, 5},
      {"fraction", 0.05L, 1, 4, 0.2, 0.2, 4},
      {"raw 0.33 gives 0.2", 0, 1, 3, 0, 0.2, 4},
      {"raw 7 gives 5", 0, 35, 5, 0, 5, 5},
      {"raw 0.45 gives 0.2", 0, 1.8L, 4, 0, 0.2, 4},
      {"raw 0.8 gives 0.5", 0, 3.2L, 4, 0, 0.5, 5},
      {"negative start", -7.3L, 12, 4, -6, 2, 4},
      {"first tick up to a thousandth of a step before a", 1.0002L, 9, 4, 1, 1, 5},
      {"unit step", 0, 7, 0, 0, 1, 5},
      {"unit step over a long range", 0, 20, 0, 0, 1, 1},
      {"unit step from a fraction", 0.5L, 7, 0, 1, 1, 5},
      {"unit step descending", 10, 0, 0, 10, -1, 5},
      {"unit step descending from a fraction", 10.5L, 0, 0, 10, -1, 1},
      {"empty range", 3, 3, 4, 3, 0, 1},
      {"negative interval count taken by its size", 0, 10, -5, 0, 1, 5},
  };
  for (const auto& c : cases) {
    // The -99 sentinels make an output the call never writes fail the checks instead of passing by
    // chance.
    long double first = -99, step = -99;
    int minor = -99;
    CalcTickSpacing(c.a, c.b, c.n, first, step, minor);
    EXPECT_NEAR(static_cast<double>(first), c.first, 1e-12) << c.name;
    EXPECT_NEAR(static_cast<double>(step), c.step, 1e-15) << c.name;
    EXPECT_EQ(minor, c.minor) << c.name;
  }
}

TEST(CalcTickSpacing, StepsAreExactMultiplesOfPowersOfTen)
{
  long double first, step;
  int minor;
  CalcTickSpacing(0.05L, 1, 4, first, step, minor);
  // EXPECT_EQ is exact: the step must equal a mantissa divided by a power of ten, bit for bit, not
  // a nearby product.
  EXPECT_EQ(step, 2 / 10.0L);
  CalcTickSpacing(0, 1e-3L, 2, first, step, minor);
  EXPECT_EQ(step, 2 / 1e4L);
}

TEST(CalcTickSpacing, EveryScaleWalksFromItsStartToItsEnd)
{
  struct Case {
    long double a, b;
    int n;
  };
  const Case cases[] = {{0, 10, 0}, {10, 0, 0}, {-3.5L, -20, 0}, {7, -2, 4}, {0.3L, 0.01L, 5}};
  for (const auto& c : cases) {
    long double first, step;
    int minor;
    CalcTickSpacing(c.a, c.b, c.n, first, step, minor);
    int ticks = 0;
    // (b - t) * (b - a) stays non-negative until t passes b in the direction of travel, so one
    // test serves both directions. For 7..-2, the first tick 7 gives (-9)(-9) = 81. The 1000-tick
    // cap turns a zero or wrong-signed step into a failed check instead of an endless loop.
    for (long double t = first; (c.b - t) * (c.b - c.a) >= 0 && ticks < 1000; t += step)
      ++ticks;
    EXPECT_GT(ticks, 0) << c.a << ".." << c.b;
    EXPECT_LT(ticks, 100) << c.a << ".." << c.b << " never ends";
  }
}

TEST(CalcTickSpacing, HugeStartDoesNotHang)
{
  long double first, step;
  int minor;
  // At this magnitude adding a unit step may not change the value, so the test only needs the call
  // to return with a step of 1 and a first tick near a.
  CalcTickSpacing(1e22L, 2e22L, 0, first, step, minor);
  EXPECT_EQ(step, 1);
  EXPECT_NEAR(static_cast<double>(first / 1e22L), 1, 1e-15);
}

TEST(FormatSIPrefix, SignificantDigitsAndPrefixLetters)
{
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // Negative digits put the prefix letter where the decimal point goes ("4k7"). Rounding can carry
  // into the next prefix (999.9 becomes "1.00k"). Values beyond the table clamp to its ends
  // ("1000T", "0.0100a"). Twenty digits come out as nine significant.
  const Case cases[] = {
      {4700, 2, "4.7k"},
      {4700, -2, "4k7"},
      {-4700, -2, "-4k7"},
      {0.0047, 3, "4.70m"},
      {123456, 3, "123k"},
      {250, 3, "250"},
      {1e-20, 3, "0.0100a"},
      {1000, 3, "1.00k"},
      {1e6, 3, "1.00M"},
      {0.001, 3, "1.00m"},
      {999.9, 3, "1.00k"},
      {9.996, 3, "10.0"},
      {999999, 3, "1.00M"},
      {-0.5, 3, "-500m"},
      {4.7e-6, 2, "4.7u"},
      {3.3e-9, 2, "3.3n"},
      {4700, 1, "5k"},
      {12, -3, "12.0"},
      {2.2e-12, -2, "2p2"},
      {1e15, 3, "1000T"},
      {0, 3, "0.00"},
      {0, 1, "0"},
      {1.5, 20, "1.50000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatSIPrefix(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
}

TEST(Log10, ExactAtPowersOfTenAndRefusesNonPositive)
{
  EXPECT_EQ(Log10(1000), 3);
  EXPECT_EQ(Log10(1e-6), -6);
  EXPECT_EQ(Log10(1), 0);
  EXPECT_NEAR(Log10(2), 0.30102999566398120, 1e-16);
  // Zero, negative values and a tiny negative value must each throw EMathError with this exact
  // message; returning any value counts as a failure.
  for (double bad : {0.0, -1.0, -1e-300}) {
    try {
      Log10(bad);
      ADD_FAILURE() << bad << " accepted";
    } catch (const EMathError& e) {
      EXPECT_EQ(e.Message(), "logarithm: invalid argument");
    }
  }
}

TEST(FloorIntAndSignOf, Table)
{
  struct Case {
    double x;
    std::int32_t floor;
    int sign;
  };
  // FloorInt saturates at the int32 limits instead of overflowing, and SignOf gives 1 for both 0
  // and -0.
  const Case cases[] = {
      {2.5, 2, 1},   {-2.5, -3, -1},         {3, 3, 1},         {-0.1, -1, -1},
      {2.999, 2, 1}, {0, 0, 1},              {-0.0, 0, 1},      {3.5, 3, 1},
      {1e300, INT32_MAX, 1}, {-1e300, INT32_MIN, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloorInt(c.x), c.floor) << c.x;
    EXPECT_EQ(SignOf(c.x), c.sign) << c.x;
  }
}

// Counts the passes the comb sort reports.
std::vector<std::int32_t> reported;
// A plain function with global storage, because MathFeedBackProc is assigned a bare function
// pointer.
void Report(std::int32_t procStat)
{
  reported.push_back(procStat);
}

TEST(SortArray, SortsDoublesBothWaysAndReportsPasses)
{
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> dist(-1e3, 1e3);
  for (std::size_t n : {2u, 3u, 10u, 1000u, 10007u}) {
    for (bool ascending : {true, false}) {
      std::vector<double> data(n);
      for (auto& x : data)
        x = std::round(dist(gen));
      std::vector<double> expected = data;
      if (ascending)
        std::sort(expected.begin(), expected.end());
      else
        std::sort(expected.begin(), expected.end(), std::greater<>());

      reported.clear();
      MathFeedBackProc = Report;
      // Each pass must add one to ProcStat and hand the callback the new value, so the reports run
      // before+1, before+2 and so on.
      const std::int32_t before = ProcStat;
      SortArray(data, ascending);
      // Cleared so later tests do not append to reported.
      MathFeedBackProc = nullptr;

      EXPECT_EQ(data, expected) << n;
      ASSERT_FALSE(reported.empty()) << n;
      EXPECT_EQ(ProcStat - before, static_cast<std::int32_t>(reported.size())) << n;
      for (std::size_t i = 0; i < reported.size(); ++i)
        EXPECT_EQ(reported[i], before + static_cast<std::int32_t>(i) + 1) << n;
    }
  }
}

TEST(SortArray, PassCountsOfSmallArrays)
{
  struct Case {
    std::vector<double> data;
    int passes;
  };
  // A sorted pair needs one pass and a reversed pair two: one that exchanges and one that finds
  // nothing left to do. Equal values take one pass. Empty and single-element arrays take none.
  const Case cases[] = {{{}, 0}, {{1}, 0}, {{1, 2}, 1}, {{2, 1}, 2}, {{1, 1}, 1}};
  for (auto c : cases) {
    const std::int32_t before = ProcStat;
    SortArray(c.data, true);
    EXPECT_EQ(ProcStat - before, c.passes) << c.data.size();
    EXPECT_TRUE(std::is_sorted(c.data.begin(), c.data.end()));
  }
}

TEST(SortArray, PassCounterWrapsAtItsLimit)
{
  const std::int32_t saved = ProcStat;
  // With the counter at INT32_MAX, one pass over a sorted pair must wrap it to INT32_MIN.
  ProcStat = INT32_MAX;
  std::vector<double> data = {1, 2};
  SortArray(data, true);
  EXPECT_EQ(ProcStat, INT32_MIN);
  ProcStat = saved;
}

TEST(SortArray, NeverExchangesEqualValues)
{
  // -0 and +0 compare equal, so they keep their order either way.
  for (bool ascending : {true, false}) {
    std::vector<double> data = {0.0, -0.0};
    SortArray(data, ascending);
    EXPECT_FALSE(std::signbit(data[0])) << ascending;
    EXPECT_TRUE(std::signbit(data[1])) << ascending;
  }
}

TEST(SortArray, IntegersDescending)
{
  std::vector<std::int32_t> data = {3, -1, 8, 8, 0, 5, 2, 7};
  SortArray(data, false);
  EXPECT_EQ(data, (std::vector<std::int32_t>{8, 8, 7, 5, 3, 2, 0, -1}));
  SortArray(data, true);
  EXPECT_EQ(data, (std::vector<std::int32_t>{-1, 0, 2, 3, 5, 7, 8, 8}));
}

TEST(SortIntoArray, InsertsKeepingTheOrderAndDropsTheLast)
{
  struct Case {
    const char* name;
    std::vector<double> data;
    double value;
    bool ascending, allowEqual;
    int result;
    std::vector<double> after;
  };
  // The array keeps its size. The value goes to the first slot it belongs before, later elements
  // shift up and the last one falls off. The result is that slot's index, or -1 when the value
  // belongs after the last element, when the array is empty, or when an equal value is refused.
  const Case cases[] = {
      {"between", {1, 2, 3, 4}, 2.5, true, true, 2, {1, 2, 2.5, 3}},
      {"beyond the last", {1, 2, 3, 4}, 9, true, true, -1, {1, 2, 3, 4}},
      {"equal refused", {1, 2, 3, 4}, 3, true, false, -1, {1, 2, 3, 4}},
      {"equal allowed goes first", {1, 2, 3, 4}, 3, true, true, 2, {1, 2, 3, 3}},
      {"before the first", {1, 2, 3, 4}, 0, true, false, 0, {0, 1, 2, 3}},
      {"into the last place", {1, 2, 3, 4}, 3.5, true, false, 3, {1, 2, 3, 3.5}},
      {"descending", {4, 3, 2, 1}, 2.5, false, true, 2, {4, 3, 2.5, 2}},
      {"descending beyond the last", {4, 3, 2, 1}, 0, false, true, -1, {4, 3, 2, 1}},
      {"empty", {}, 1, true, true, -1, {}},
  };
  for (auto c : cases) {
    EXPECT_EQ(SortIntoArray(c.data, c.value, c.ascending, c.allowEqual), c.result) << c.name;
    EXPECT_EQ(c.data, c.after) << c.name;
  }
}

TEST(InsertIntoArray, ShiftsUpFromTheIndex)
{
  struct Case {
    int index;
    std::vector<std::int32_t> after;
  };
  // Index 3 overwrites the last element, since the shifted-out 4 is dropped. Index 4 and -1 leave
  // the array unchanged.
  const Case cases[] = {
      {0, {9, 1, 2, 3}}, {2, {1, 2, 9, 3}}, {3, {1, 2, 3, 9}}, {4, {1, 2, 3, 4}}, {-1, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> data = {1, 2, 3, 4};
    InsertIntoArray(data, 9, c.index);
    EXPECT_EQ(data, c.after) << c.index;
  }
}

// Leaves GaussRandom without a value in reserve, whatever it held.
void EmptyGaussReserve()
{
  SetRandSeed(5);
  // Reference value: the first uniform draw after seeding with 5.
  const double firstDraw = Random();
  SetRandSeed(5);
  GaussRandom();
  if (Random() != firstDraw)  // it drew a fresh pair and keeps one
    GaussRandom();
}

TEST(GaussRandom, ServesTheReserveWithoutDrawing)
{
  EmptyGaussReserve();
  // After the reserve is emptied, a comes from a fresh pair and its partner stays in reserve.
  // Reseeding with 77 does not clear it, so b is that partner.
  SetRandSeed(9);
  const double a = GaussRandom();
  SetRandSeed(77);
  const double b = GaussRandom();
  const double next = Random();
  SetRandSeed(77);
  // b used no uniform draws, so the next Random still matches the first draw after seed 77.
  EXPECT_EQ(next, Random()) << "the second value came from the reserve";

  EmptyGaussReserve();
  SetRandSeed(9);
  // Replaying seed 9 from an empty reserve must give the same pair, a then b.
  EXPECT_EQ(GaussRandom(), a);
  EXPECT_EQ(GaussRandom(), b);
}

TEST(GaussRandom, StandardNormalMoments)
{
  SetRandSeed(2024);
  const int n = 40000;
  double sum = 0, sumSq = 0;
  int within1 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = GaussRandom();
    sum += x;
    sumSq += x * x;
    within1 += std::fabs(x) < 1;
  }
  const double mean = sum / n;
  EXPECT_NEAR(mean, 0, 0.02);
  // The spread is the square root of the mean square minus the squared mean, which should be close
  // to 1 for a standard normal.
  EXPECT_NEAR(std::sqrt(sumSq / n - mean * mean), 1, 0.02);
  EXPECT_NEAR(static_cast<double>(within1) / n, 0.6827, 0.01);
}

TEST(BRandom, Probabilities)
{
  SetRandSeed(11);
  struct Case {
    double p;
    double low, high;
  };
  // A probability of 1 or more must always hit and 0 or less must never hit. A probability of 0.3
  // must land within two points over 10000 draws.
  const Case cases[] = {{1, 1, 1}, {2, 1, 1}, {0, 0, 0}, {-1, 0, 0}, {0.3, 0.28, 0.32}};
  for (const auto& c : cases) {
    int hits = 0;
    for (int i = 0; i < 10000; ++i)
      hits += BRandom(c.p);
    EXPECT_GE(hits / 10000.0, c.low) << c.p;
    EXPECT_LE(hits / 10000.0, c.high) << c.p;
  }
}

TEST(PolarAngle, Quadrants)
{
  struct Case {
    double x, y, angle;
  };
  // Angles lie in [0, 2π). The origin gets the same angle as the negative y-axis.
  const Case cases[] = {
      {0, 0, 3 * kMathPi / 2}, {0, 1, kMathPi / 2},       {0, -1, 3 * kMathPi / 2},  {1, 0, 0},
      {-1, 0, kMathPi},        {1, 1, kMathPi / 4},       {-1, 1, 3 * kMathPi / 4}, {-1, -1, 5 * kMathPi / 4},
      {1, -1, 7 * kMathPi / 4},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(PolarAngle(c.x, c.y), c.angle, 1e-15) << c.x << "," << c.y;
}

TEST(DegreeToStr, Formats)
{
  struct Case {
    double angle;
    TDegreeFormat format;
    int decimals;
    const char* text;
  };
  // Minutes and seconds are padded to two digits and rounding carries upward (59.99999 becomes
  // 60°00'00"). A tiny negative value loses its sign, and dfNumeric prints no degree sign.
  const Case cases[] = {
      {12.5, dfDeg, 2, "12.50\u00B0"},
      {12.5, dfDegMin, 0, "12\u00B030'"},
      {12.5125, dfDegMinSec, 0, "12\u00B030'45\""},
      {47.0, dfDegMinSec, 1, "47\u00B000'00.0\""},
      {3.0 + 5.0 / 60 + 7.25 / 3600, dfDegMinSec, 2, "3\u00B005'07.25\""},
      {8.0 + 30.25 / 60, dfDegMin, 2, "8\u00B030.25'"},
      {0.9999999, dfDegMin, 0, "1\u00B000'"},
      {59.99999, dfDegMinSec, 0, "60\u00B000'00\""},
      {-3.26, dfNumeric, 1, "-3.3"},
      {-0.00001, dfDeg, 2, "0.00\u00B0"},
      {180, dfNumeric, 0, "180"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DegreeToStr(c.angle, c.format, c.decimals), c.text) << c.angle;
}

}  // namespace
}  // namespace vrk
