#include "numerics/wavelet.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

namespace vrk {
namespace {

const long double kSqrt2 = std::sqrt(2.0L);

const long double* Filter(int order) { return DaubechiesCoeffs + order * (order - 1); }

std::vector<double> RandomSignal(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (auto& v : x) v = value(gen);
  return x;
}

void LoadWavelet(TWavelet1D& w, const std::vector<double>& x) {
  w.SetSize(static_cast<int>(x.size()));
  for (int i = 1; i <= w.Size(); ++i) w.SetElem(i, x[i - 1]);
}

double MaxDifference(const TWavelet1D& w, const std::vector<double>& x) {
  double diff = 0;
  for (int i = 1; i <= w.Size(); ++i) diff = std::max(diff, std::abs(w.GetElem(i) - x[i - 1]));
  return diff;
}

// The tables are checked by what defines them, order by order: sum sqrt(2),
// orthonormal under even shifts, and N vanishing moments of the wavelet
// (sum of (-1)^k k^p h_k = 0 for p < N, measured against the size of its terms).
TEST(DaubechiesCoeffs, EveryOrderIsAnOrthonormalFilterWithNVanishingMoments) {
  for (int order = 1; order <= kDaubechiesMaxOrder; ++order) {
    SCOPED_TRACE(order);
    const long double* h = Filter(order);
    const int taps = 2 * order;
    long double sum = 0;
    for (int k = 0; k < taps; ++k) sum += h[k];
    EXPECT_NEAR(static_cast<double>(sum), static_cast<double>(kSqrt2), 1e-15);
    for (int shift = 0; shift < order; ++shift) {
      long double dot = 0;
      for (int k = 0; k + 2 * shift < taps; ++k) dot += h[k] * h[k + 2 * shift];
      EXPECT_NEAR(static_cast<double>(dot), shift == 0 ? 1.0 : 0.0, 1e-15) << "shift " << shift;
    }
    for (int p = 0; p < order; ++p) {
      long double moment = 0;
      long double scale = 0;
      for (int k = 0; k < taps; ++k) {
        const long double term = std::pow(static_cast<long double>(k), p) * h[k];
        moment += (k % 2 == 0 ? term : -term);
        scale += std::abs(term);
      }
      EXPECT_LT(static_cast<double>(std::abs(moment) / scale), 1e-14) << "moment " << p;
    }
  }
}

TEST(DaubechiesCoeffs, ListedInTheClassicOrder) {
  struct Case {
    int order, index;
    double value;
  };
  const Case cases[] = {
      {1, 0, 0.7071067811865475},  {1, 1, 0.7071067811865475},  {2, 0, 0.4829629131445341},
      {2, 1, 0.8365163037378079},  {2, 2, 0.2241438680420134},  {2, 3, -0.1294095225512604},
      {10, 0, 0.0266700579},       {10, 1, 0.1881768001},       {10, 2, 0.5272011889},
      {10, 3, 0.6884590395},
  };
  for (const auto& c : cases) {
    const double tolerance = c.order == 10 ? 1e-10 : 1e-15;
    EXPECT_NEAR(static_cast<double>(Filter(c.order)[c.index]), c.value, tolerance)
        << c.order << ":" << c.index;
  }
}

TEST(TWavelet1D, StartsWithDefaults) {
  TWavelet1D w(nullptr);
  EXPECT_EQ(w.Size(), 256);
  EXPECT_EQ(w.Order(), 2);
  EXPECT_EQ(w.SignalExtMode(), wseWrap);
  EXPECT_EQ(w.WaveletFamily(), wlfDaubechies);
  for (int i = 1; i <= 256; ++i) ASSERT_EQ(w.GetElem(i), 0.0);
}

TEST(TWavelet1D, SizeMustBeAPowerOfTwo) {
  const int bad[] = {0, -2, 3, 100, 1 << 24, (1 << 24) + 8, INT_MIN + 8};
  TWavelet1D w(nullptr);
  w.SetName("DWT1");
  w.SetSize(16);
  w.SetElem(2, 1.5);
  for (int size : bad) {
    SCOPED_TRACE(size);
    try {
      w.SetSize(size);
      ADD_FAILURE() << "accepted";
    } catch (const EVRKWaveletError& e) {
      EXPECT_EQ(e.Message(), "Component \"DWT1\": data length must be power of 2");
    }
    EXPECT_EQ(w.Size(), 16);
    EXPECT_EQ(w.GetElem(2), 1.5);
  }
  w.SetSize(16);
  EXPECT_EQ(w.GetElem(2), 0.0);
  w.SetSize(1);
  EXPECT_EQ(w.Size(), 1);
}

TEST(TWavelet1D, OrderMustLieBetweenOneAndThirty) {
  TWavelet1D w(nullptr);
  w.SetName("DWT1");
  for (int order : {0, 31, -1}) {
    SCOPED_TRACE(order);
    try {
      w.SetOrder(order);
      ADD_FAILURE() << "accepted";
    } catch (const EVRKWaveletError& e) {
      EXPECT_EQ(e.Message(), "Component \"DWT1\": invalid order of Daubechies wavelet family");
    }
    EXPECT_EQ(w.Order(), 2);
  }
  w.SetOrder(30);
  EXPECT_EQ(w.Order(), 30);
  EXPECT_THROW(w.SetOrder(31), EVRKError);
}

TEST(TWavelet1D, ElementsOutOfRangeReadZeroAndAreIgnored) {
  TWavelet1D w(nullptr);
  w.SetSize(4);
  for (int i : {-1, 0, 5}) {
    w.SetElem(i, 9.0);
    EXPECT_EQ(w.GetElem(i), 0.0);
  }
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(w.GetElem(i), 0.0);
  w.SetElem(4, 9.0);
  w.Clear();
  EXPECT_EQ(w.GetElem(4), 0.0);
}

TEST(TWavelet1D, HaarStepOfAConstant) {
  TWavelet1D w(nullptr);
  w.SetOrder(1);
  LoadWavelet(w, {1, 1, 1, 1});
  w.SingleStep(false);
  const double s = std::sqrt(2.0);
  const double expected[] = {s, s, 0, 0};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(w.GetElem(i), expected[i - 1], 1e-15) << i;
}

// The first outputs of a step read before the start of the segment; each
// mode supplies those values its own way. For 1, 2, 3, 4 and four taps the
// first output reads positions -2..1.
TEST(TWavelet1D, ExtensionModesSupplyTheValuesBeforeTheStart) {
  struct Case {
    const char* name;
    TWLSigExtMode mode;
    double read[4];
  };
  const Case cases[] = {
      {"wrap", wseWrap, {3, 4, 1, 2}},
      {"zero padding", wseZeroPad, {0, 0, 1, 2}},
      {"mirror", wseSymmetric, {2, 1, 1, 2}},
  };
  const long double* h = Filter(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWavelet1D w(nullptr);
    w.SetSignalExtMode(c.mode);
    LoadWavelet(w, {1, 2, 3, 4});
    w.SingleStep(false);
    long double approx = 0;
    long double detail = 0;
    for (int k = 0; k < 4; ++k) {
      approx += h[k] * c.read[k];
      // g[2N - d] = (-1)^d h[d - 1]
      detail += ((4 - k) % 2 == 0 ? 1 : -1) * h[3 - k] * c.read[k];
    }
    EXPECT_NEAR(w.GetElem(1), static_cast<double>(approx), 1e-15);
    EXPECT_NEAR(w.GetElem(3), static_cast<double>(detail), 1e-15);
    // The second output lies inside the segment in every mode.
    EXPECT_NEAR(w.GetElem(2), static_cast<double>(h[0] + 2 * h[1] + 3 * h[2] + 4 * h[3]), 1e-15);
  }
}

// Two taps never reach before the start, so the modes agree for order 1.
TEST(TWavelet1D, ModesAgreeForHaar) {
  const auto x = RandomSignal(16, 2);
  std::vector<double> wrapped;
  for (auto mode : {wseWrap, wseZeroPad, wseSymmetric}) {
    TWavelet1D w(nullptr);
    w.SetOrder(1);
    w.SetSignalExtMode(mode);
    LoadWavelet(w, x);
    w.TransformLevels(4, false);
    std::vector<double> out;
    for (int i = 1; i <= 16; ++i) out.push_back(w.GetElem(i));
    if (wrapped.empty()) wrapped = out;
    EXPECT_EQ(out, wrapped);
  }
}

// Filters longer than the segment wrap or mirror as often as needed: a
// constant stays constant under both, at every level and for every order.
TEST(TWavelet1D, LongFiltersOnShortSegmentsSeeAConstantSignal) {
  for (auto mode : {wseWrap, wseSymmetric}) {
    for (int order : {3, 10, 30}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " order " << order);
      TWavelet1D w(nullptr);
      w.SetOrder(order);
      w.SetSignalExtMode(mode);
      LoadWavelet(w, std::vector<double>(8, 1.0));
      w.TransformLevels(3, false);
      // Three levels of the low pass multiply a constant by sqrt(2)^3.
      EXPECT_NEAR(w.GetElem(1), std::pow(std::sqrt(2.0), 3), 1e-12);
      for (int i = 2; i <= 8; ++i) EXPECT_NEAR(w.GetElem(i), 0.0, 1e-12) << i;
    }
  }
}

TEST(TWavelet1D, StepLengthMustBeEvenAndWithinTheSignal) {
  TWavelet1D w(nullptr);
  w.SetName("DWT1");
  w.SetSize(8);
  w.SetElem(1, 1.0);
  for (int n : {3, 7, 16}) {
    SCOPED_TRACE(n);
    for (bool inverse : {false, true}) {
      try {
        w.Step(n, inverse);
        ADD_FAILURE() << "accepted";
      } catch (const EVRKWaveletError& e) {
        EXPECT_EQ(e.Message(), "Component \"DWT1\": invalid length of transform step");
      }
    }
  }
  for (int n : {-4, 0, 1}) w.Step(n, false);  // nothing to do
  EXPECT_EQ(w.GetElem(1), 1.0);
}

// Forward then inverse over every level restores the signal for every order.
TEST(TWavelet1D, FullTransformRoundTripsForEveryOrder) {
  const auto x = RandomSignal(1024, 1);
  for (int order = 1; order <= kDaubechiesMaxOrder; ++order) {
    SCOPED_TRACE(order);
    TWavelet1D w(nullptr);
    w.SetOrder(order);
    LoadWavelet(w, x);
    w.TransformLevels(10, false);
    w.InverseTransform(10);
    EXPECT_LT(MaxDifference(w, x), 1e-13);
  }
}

// A partial forward transform stops at a coarser length than 2; the inverse
// of the same levels must start there.
TEST(TWavelet1D, InverseUndoesTheLevelsItIsGiven) {
  struct Case {
    int size, order, levels;
  };
  const Case cases[] = {
      {1024, 2, 1},  {1024, 4, 3},  {1024, 20, 5}, {8, 2, 3},
      {8, 30, 2},    {64, 3, 6},    {64, 7, 40},   // more levels than the size has
      {2, 5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << "/" << c.order << "/" << c.levels);
    const auto x = RandomSignal(c.size, static_cast<unsigned>(c.levels));
    TWavelet1D w(nullptr);
    w.SetOrder(c.order);
    LoadWavelet(w, x);
    w.TransformLevels(c.levels, false);
    w.TransformLevels(c.levels, true);
    EXPECT_LT(MaxDifference(w, x), 1e-13);
  }
}

TEST(TWavelet1D, LevelsBelowOneMeanOne) {
  const auto x = RandomSignal(16, 9);
  TWavelet1D once(nullptr);
  LoadWavelet(once, x);
  once.SingleStep(false);
  TWavelet1D w(nullptr);
  LoadWavelet(w, x);
  w.TransformLevels(0, false);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(w.GetElem(i), once.GetElem(i)) << i;
  w.TransformLevels(-3, true);
  EXPECT_LT(MaxDifference(w, x), 1e-15);
}

// The scaling coefficient of a full 1024-point transform is the constant
// 1/sqrt(1024) for every order.
TEST(TWavelet1D, UnitScalingCoefficientInvertsToAConstant) {
  for (int order = 1; order <= kDaubechiesMaxOrder; ++order) {
    SCOPED_TRACE(order);
    TWavelet1D w(nullptr);
    w.SetSize(1024);
    w.SetOrder(order);
    w.SetElem(1, 1.0);
    w.InverseTransform(10);
    for (int i = 1; i <= 1024; ++i) ASSERT_NEAR(w.GetElem(i), 1.0 / 32, 1e-14) << i;
  }
}

TEST(TWavelet1D, CoarsestHaarWaveletIsAStep) {
  TWavelet1D w(nullptr);
  w.SetSize(1024);
  w.SetOrder(1);
  w.SetElem(2, 1.0);
  w.InverseTransform(10);
  for (int i = 1; i <= 1024; ++i) ASSERT_NEAR(w.GetElem(i), i <= 512 ? 1.0 / 32 : -1.0 / 32, 1e-15);
}

// A detail coefficient inverts to a wavelet: unit energy, zero mean, and
// the forward transform gives the coefficient back.
TEST(TWavelet1D, DetailCoefficientInvertsToAWavelet) {
  TWavelet1D w(nullptr);
  w.SetSize(8);
  w.SetElem(3, 1.0);
  w.InverseTransform(3);
  double sum = 0;
  double energy = 0;
  for (int i = 1; i <= 8; ++i) {
    sum += w.GetElem(i);
    energy += w.GetElem(i) * w.GetElem(i);
  }
  EXPECT_NEAR(sum, 0.0, 1e-15);
  EXPECT_NEAR(energy, 1.0, 1e-15);
  w.TransformLevels(3, false);
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(w.GetElem(i), i == 3 ? 1.0 : 0.0, 1e-15) << i;
}

}  // namespace
}  // namespace vrk
